/*
 * Stands between a grid view and the editor core, carrying traffic both ways. What the user does
 * in the grid arrives through the callbacks and the small setters, which pass it to the editor's
 * commands or write it into the editor's state. What the grid shows goes back as one whole
 * GridRecord, which buildRecord assembles and publish hands over. A document change raises
 * m_revision and refits the row heights before publishing, while a settled state publishes
 * directly. The filter range, the not calculated cells and the font heights are kept between
 * records and measured again when what they were made from differs.
 */
#include "grid/EditorGridHost.h"

#include "model/RowAutoHeight.h"
#include "grid/GridPainter.h"
#include "grid/CellPopupMenus.h"
#include "editor/EditorController.h"
#include "grid/GridView.h"
#include "editor/EntryValidation.h"
#include "editor/FormulaEntryRule.h"
#include "editor/ValidationChoices.h"

// The view takes this host in the initializer list, before the callbacks below are assigned. They
// reach the editor through m_editor without a null check, so the editor has to outlive the view.
EditorGridHost::EditorGridHost(EditorController* editor, QWidget* parentWidget)
    : m_editor(editor), m_view(new GridView(this, parentWidget)) {
    setParent(m_view); // lives exactly as long as its view
    m_view->setObjectName(QStringLiteral("gridView"));
    EditorState& state = editor->state();

    m_callbacks.onCellValueCommit = [this](CellPosition cell, const QString& text) {
        return m_editor->values().commitEdit(cell, text);
    };
    m_callbacks.onDeleteSelection = [this] { m_editor->values().clearContents(); };
    m_callbacks.onRecalculate = [this] { m_editor->values().recalculateAllFormulas(); };
    // A sheet without rows or columns has no line to select.
    m_callbacks.onSelectEntireRow = [this](int row) {
        const int cols = m_editor->access().visibleCols();
        if (cols < 1 || m_editor->access().visibleRows() < 1)
            return;
        EditorState& s = m_editor->state();
        // Held to the end of the lambda, so both ends of the selection are written within one
        // action.
        const auto action = s.action();
        s.selection.selectedCell = CellAddress{0, row};
        // CellAddress takes the column first, unlike cellAt, which takes the row first. With 26
        // visible columns, row 4 is selected from {0, 4} to {25, 4}.
        s.selection.selectionEnd = CellAddress{cols - 1, row};
    };
    m_callbacks.onSelectEntireColumn = [this](int col) {
        const int rows = m_editor->access().visibleRows();
        if (rows < 1 || m_editor->access().visibleCols() < 1)
            return;
        EditorState& s = m_editor->state();
        const auto action = s.action();
        s.selection.selectedCell = CellAddress{col, 0};
        s.selection.selectionEnd = CellAddress{col, rows - 1};
    };
    // Sizes show while a border is dragged and are kept with the sheet when
    // the drag ends; a row grown for wrapped text is only shown.
    m_callbacks.onColumnResize = [this](int col, double width) {
        // A drag reports many widths, but the set holds the column once, so onResizeEnd writes it
        // back once.
        m_resizedColumns.insert(col);
        m_editor->state().view.columnWidths.update([&](QMap<int, double>& w) { w.insert(col, width); });
    };
    m_callbacks.onRowResize = [this](int row, double height) {
        // Besides listing what onResizeEnd has to keep, this set tells fitRowsToFonts to leave the
        // row alone. A row whose fonts ask for 30 can so be dragged to 18 and shows 18 during the
        // drag.
        m_resizedRows.insert(row);
        m_editor->state().view.rowHeights.update([&](QMap<int, double>& h) { h.insert(row, height); });
    };
    // The row does not join m_resizedRows: onResizeEnd would otherwise store a height the user
    // never chose.
    m_callbacks.onRowGrowth = [this](int row, double height) {
        m_editor->state().view.rowHeights.update([&](QMap<int, double>& h) { h.insert(row, height); });
    };
    m_callbacks.onResizeEnd = [this] {
        // The set is emptied before the first size is kept, so whatever a write sets off finds no
        // column still marked as dragged, and the next drag starts with an empty set. The rows
        // below go the same way.
        for (int col : std::exchange(m_resizedColumns, {}))
            m_editor->writeBack().keepColumnWidth(col);
        for (int row : std::exchange(m_resizedRows, {}))
            m_editor->writeBack().keepRowHeight(row);
    };
    m_callbacks.onFilterColumn = [this](int col) {
        CellPopupMenus::popUp(CellPopupMenus::filterMenu(*m_editor, col, m_view));
    };
    m_callbacks.onValidationDropdown = [this](CellPosition cell, const QStringList& items) {
        // A list computed from a formula is computed at the cell it opens on.
        const int sheet = m_editor->state().selection.activeSheetIndex();
        // The rule is looked up afresh at the cell, and its choices are read for that cell. The
        // items the grid sent serve where no rule is found.
        const DataValidationRule* rule = EntryValidation::ruleAt(document(), sheet, cell);
        const ValidationChoices::Choices choices = rule ? ValidationChoices::read(document(), sheet, *rule, cell)
                                                        : ValidationChoices::read(document(), sheet, items);
        CellPopupMenus::popUp(CellPopupMenus::validationMenu(*m_editor, cell, choices, m_view));
    };
    m_callbacks.onExpandGrid = [this](int rows, int cols) {
        const int index = m_editor->access().activeSheetIndex();
        const Sheet& sheet = m_editor->access().activeSheet();
        // A request is dropped when both counts already fit. On a sheet of 100 rows and 26
        // columns, 80 by 20 stops here, while 50 by 30 goes on because of its columns.
        if (rows <= sheet.rowCount() && cols <= sheet.columnCount())
            return;
        // Described before the change is made, because sheet refers to the live document and its
        // counts here must be the old ones.
        const DocumentChange grown =
            DocumentChange::grown(sheet.id, sheet.rowCount(), sheet.columnCount(), rows, cols);
        m_editor->binding().modify([&](LumeraDocument& d) { d.ensureGridSize(index, rows, cols); }, grown);
    };
    m_callbacks.onFormulaReferenceInsert = [this](CellPosition start, std::optional<CellPosition> end) {
        m_editor->pointing().pointToCell(start, end);
    };
    m_callbacks.onFormulaLinesInsert = [this](bool columns, int first, int last) {
        m_editor->pointing().pointToLines(columns, first, last);
    };
    m_callbacks.onFormulaPointAtCaret = [this](int caret) { return m_editor->pointing().pointAtCaret(caret); };
    m_callbacks.onStoredContentEdited = [this] { FormulaEntryRule::storedContentEdited(m_editor->state()); };
    m_callbacks.onFunctionArgCellSelect = [this](CellPosition start, std::optional<CellPosition> end) {
        m_editor->functions().functionArgsCellSelect(start, end);
    };
    m_callbacks.onFillHandle = [this](CellPosition target) { m_editor->fillHandle().fillTo(target); };
    m_callbacks.onCommitFunctionArgs = [this] { m_editor->functions().commitFunctionArgs(); };
    m_callbacks.onCancelFunctionArgs = [this] { m_editor->functions().cancelFunctionArgs(); };

    // The order matters: buildRecord compares its kept results with m_revision, so the number has
    // to rise first, and the row heights must be refitted before publish reads them.
    connect(&editor->binding(), &DocumentBinding::changed, this, [this](const DocumentChange& change) {
        ++m_revision;
        refitRows(change);
        publish();
    });
    connect(&state, &EditorState::settled, this, &EditorGridHost::publish);
    // The sizes are loaded before the first record is built, since buildRecord takes widths and
    // heights from the state.
    editor->sheetView().loadSheetDimensions();
    publish();
}

// Builds a full record each time instead of patching the last one. Though const, it may refresh
// the kept filter range, not calculated cells and font heights on the way.
GridRecord EditorGridHost::buildRecord() const {
    const EditorState& s = m_editor->state();
    const Sheet& sheet = GridHost::activeSheet(document(), s.selection.activeSheetIndex());
    GridRecord r;
    r.activeSheetIndex = s.selection.activeSheetIndex();
    r.documentRevision = m_revision;
    r.selectedCell = s.selection.selectedCell();
    r.selectionEnd = s.selection.selectionEnd();
    // The anchor is passed on when it differs from the selected cell. With both at B2 rangeAnchor
    // stays as the record was made; with the anchor at B2 and the selected cell at C3 it becomes
    // B2.
    if (const OptionalAddress anchor = s.selection.anchor(); anchor != r.selectedCell)
        r.rangeAnchor = anchor;
    r.editingCell = s.editing.editingCell();
    // Compared by sheet id, not by index. An entry with a null sheet id counts as being on the
    // sheet shown.
    r.editingOnOtherSheet = r.editingCell && !s.editing.editingSheetId().isNull() && sheet.id != s.editing.editingSheetId();
    r.formulaBarText = s.editing.formulaBarText();
    r.columnWidths = s.view.columnWidths();
    r.rowHeights = s.view.rowHeights();
    r.hiddenColumns = s.view.hiddenColumns();
    r.hiddenRows = s.view.hiddenRows();
    r.shownRows = m_editor->access().shownRows();
    r.zoomLevel = s.view.zoomLevel();
    r.gridLineColorHex = s.view.gridLineColorHex();
    r.showFormulasMode = s.view.showFormulasMode();
    r.cellComments = s.view.cellComments();
    // Other sheets than the filter's show all their rows and no buttons.
    r.autoFilterEnabled = m_editor->access().autoFilterOnActiveSheet();
    if (r.autoFilterEnabled) {
        r.autoFilterValues = s.view.autoFilterValues();
        r.autoFilterShownRows = s.view.autoFilterShownRows();
    }
    // A range set in the view state goes before one worked out from the sheet's content.
    if (r.autoFilterEnabled && s.view.autoFilterRange()) {
        r.autoFilterRange = s.view.autoFilterRange();
    } else if (r.autoFilterEnabled) {
        // Records are also built for changes of state alone, such as a moved selection, so the
        // range is worked out again just when the sheet index or the document revision has
        // changed.
        if (m_filterRangeSheet != r.activeSheetIndex || m_filterRangeRevision != m_revision) {
            m_filterRange = RowFilter::range(sheet);
            m_filterRangeSheet = r.activeSheetIndex;
            m_filterRangeRevision = m_revision;
        }
        r.autoFilterRange = m_filterRange;
    }
    r.formulaMode = s.editing.formulaMode();
    r.pointingRangeStart = s.editing.pointingRangeStart();
    r.pointingRangeEnd = s.editing.pointingRangeEnd();
    r.pointedTail = s.editing.pointedRefTail().size();
    r.showFunctionArgsDialog = s.functions.showFunctionArgs();
    r.functionArgHighlightStart = s.functions.functionArgHighlightStart();
    r.functionArgHighlightEnd = s.functions.functionArgHighlightEnd();
    r.dataValidations = sheet.dataValidations;
    r.notCalculated = notCalculatedOn(sheet);
    r.frozenRows = sheet.frozenRows;
    r.frozenColumns = sheet.frozenColumns;
    // The outline shows around the whole copied block, on its own sheet, until
    // a paste or Escape ends it.
    if (s.clipboard.copiedCellEnd() && s.clipboard.copiedSheetId() == sheet.id) {
        r.copiedRangeOrigin = s.clipboard.copiedCellOrigin();
        r.copiedRangeEnd = s.clipboard.copiedCellEnd();
    }
    r.marchingAntsPhase = s.clipboard.marchingAntsPhase();
    // The sheet's own default width comes first, then the view's. The row height below falls back
    // in the same way to the base cell height.
    r.defaultColumnWidth = s.view.sheetColumnWidth().value_or(s.view.defaultColumnWidth());
    r.baseCellHeight = EditorState::baseCellHeight;
    r.defaultRowHeight = s.view.sheetRowHeight().value_or(EditorState::baseCellHeight);
    r.baseRowHeaderWidth = EditorState::baseRowHeaderWidth;
    r.showGridLines = s.view.showGridLines();
    r.showHeaders = s.view.showRowColHeaders();
    r.defaultFontSize = document().defaultFontSize.value_or(CellFormat::standardFontSize);
    r.defaultFontName = document().defaultFontName;
    // Has to follow the lines above: it reads the default font, the default row height and the row
    // heights already in the record, and raises those heights in place.
    fitRowsToFonts(r, sheet);
    return r;
}

namespace {

// Captures the defaults by value, so the returned function does not depend on the caller's
// variables. The full fit and the refit of changed rows both measure through it and so agree on a
// row's height.
RowAutoHeight::LineHeight lineHeightAt(const std::optional<QString>& defaultFontName, double defaultFontSize) {
    return [defaultFontName, defaultFontSize](const CellFormat& format) {
        return GridPainter::lineHeight(format, defaultFontName, defaultFontSize);
    };
}

} // namespace

// Brings the kept font heights up to date for the changed rows, sparing a fit of the whole sheet
// at each edit. With nothing kept there is nothing to mend, and fitRowsToFonts measures the sheet
// for the next record.
void EditorGridHost::refitRows(const DocumentChange& change) {
    if (!m_fontRows)
        return;
    // Such a change gives no narrower span of rows to refit, so the heights are dropped and
    // measured anew.
    if (change.isWorkbook() || (change.sheetId == m_fontRows->sheet && change.isWholeSheet())) {
        m_fontRows.reset();
        return;
    }
    if (change.sheetId != m_fontRows->sheet)
        return;
    const Sheet& sheet = GridHost::activeSheet(document(), m_editor->state().selection.activeSheetIndex());
    // The changed sheet is the one the heights belong to, but another is active. Measuring here
    // would read the wrong sheet's cells, so the heights are dropped.
    if (sheet.id != m_fontRows->sheet) {
        m_fontRows.reset();
        return;
    }
    const int top = change.cells.top(), bottom = change.cells.bottom();
    QMap<int, double>& heights = m_fontRows->heights;
    // Old heights go first, because the insert below replaces just the rows the new fit returns,
    // and a row missing from it would keep a stale height. With heights kept for rows 2, 4 and 9,
    // a change of rows 3 to 5 erases that of row 4.
    for (auto it = heights.lowerBound(top); it != heights.end() && it.key() <= bottom;)
        it = heights.erase(it);
    // Measured with the defaults the other kept rows were measured with, so the map stays
    // consistent. If the document's defaults have changed since, fitRowsToFonts notices the
    // difference and replaces the whole map.
    const QMap<int, double> fitted = RowAutoHeight::forFonts(
        sheet, top, bottom, m_fontRows->defaultFontSize, m_fontRows->defaultRowHeight,
        lineHeightAt(m_fontRows->defaultFontName, m_fontRows->defaultFontSize));
    heights.insert(fitted);
}

// Returns a shared, unchangeable set, so successive records can hold the same one without copying
// it. A null pointer means that no cell is to be marked.
std::shared_ptr<const QSet<CellAddress>> EditorGridHost::notCalculatedOn(const Sheet& sheet) const {
    const qsizetype count = m_editor->context().calculators.notCalculatedCount();
    if (count == 0) {
        m_notCalculated.reset();
        return nullptr;
    }
    // The count is compared as well as the revision, so the set is also rebuilt when cells become
    // calculated without a document change.
    if (!m_notCalculated || m_notCalculatedRevision != m_revision || m_notCalculatedSheet != sheet.id ||
        m_notCalculatedCount != count) {
        QSet<CellAddress> cells;
        for (const CellRef& ref : m_editor->context().calculators.notCalculated(sheet.id)) {
            cells.insert(CellAddress{ref.col, ref.row});
            // What an array left not calculated spilled is as old as it is:
            // the results right of and below its cell.
            if (!sheet.cellAt(ref.row, ref.col).hasFormula())
                continue;
            // The spilled block is sized along its top row and its first column. For a formula in
            // B2 with spill results in C2, D2 and B3, cols becomes 3 and rows 2, which gives
            // B2:D3. The bounds are tested before cellAt, so the walk ends at the sheet's edge.
            int cols = 1, rows = 1;
            while (ref.col + cols < sheet.columnCount() && sheet.cellAt(ref.row, ref.col + cols).isSpillResult())
                ++cols;
            while (ref.row + rows < sheet.rowCount() && sheet.cellAt(ref.row + rows, ref.col).isSpillResult())
                ++rows;
            // The two edges only suggest the rectangle, so each cell inside is tested again and
            // one that holds no spill result stays unmarked.
            for (int r = ref.row; r < ref.row + rows; ++r)
                for (int c = ref.col; c < ref.col + cols; ++c)
                    if (sheet.cellAt(r, c).isSpillResult())
                        cells.insert(CellAddress{c, r});
        }
        m_notCalculated = cells.isEmpty() ? nullptr : std::make_shared<const QSet<CellAddress>>(std::move(cells));
        m_notCalculatedRevision = m_revision;
        m_notCalculatedSheet = sheet.id;
        m_notCalculatedCount = count;
    }
    return m_notCalculated;
}

// Raises the record's rows to the height their fonts need. The whole sheet is measured when the
// sheet, the default font or the default row height differs from those of the kept heights, or
// when refitRows has dropped them.
void EditorGridHost::fitRowsToFonts(GridRecord& r, const Sheet& sheet) const {
    if (!m_fontRows || m_fontRows->sheet != sheet.id || m_fontRows->defaultFontSize != r.defaultFontSize ||
        m_fontRows->defaultFontName != r.defaultFontName || m_fontRows->defaultRowHeight != r.defaultRowHeight) {
        m_fontRows = FontRows{sheet.id, r.defaultFontSize, r.defaultFontName, r.defaultRowHeight,
                              RowAutoHeight::forFonts(sheet, 0, sheet.rowCount() - 1, r.defaultFontSize,
                                                      r.defaultRowHeight,
                                                      lineHeightAt(r.defaultFontName, r.defaultFontSize))};
    }
    // A row being resized shows the size dragged to; one of a stored height keeps it.
    for (auto it = m_fontRows->heights.cbegin(); it != m_fontRows->heights.cend(); ++it) {
        if (m_resizedRows.contains(it.key()) || sheet.rowHeights.contains(it.key()))
            continue;
        // A height is raised, never lowered. A row without an entry counts as 0 and takes a fitted
        // 24, while one already grown to 40 for wrapped text stays at 40.
        if (r.rowHeights.value(it.key(), 0) < it.value())
            r.rowHeights.insert(it.key(), it.value());
    }
}

void EditorGridHost::publish() {
    m_view->setRecord(buildRecord());
    // A current cell moved where the user did not point comes into view,
    // once the grid is laid out for the rows now shown.
    const SelectionState& selection = m_editor->state().selection;
    // The value last seen is remembered, so one reveal scrolls once. Without that, each later
    // record would pull the view back to the current cell after the user had scrolled away. It is
    // remembered even with no cell selected, so that reveal does not scroll later.
    if (selection.reveals() != m_revealed) {
        m_revealed = selection.reveals();
        if (const OptionalAddress cell = selection.selectedCell())
            m_view->scrollToCell(cell->col, cell->row);
    }
}

const LumeraDocument& EditorGridHost::document() const {
    return m_editor->document();
}

// Gives the binding no description of what changes, unlike onExpandGrid, which names the sheet and
// its old and new size.
void EditorGridHost::modifyDocument(const std::function<void(LumeraDocument&)>& change) {
    m_editor->binding().modify(change);
}

// Written to the state and not to the view, which receives it with a later record. The setters
// below work alike.
void EditorGridHost::setSelectedCell(std::optional<CellPosition> cell) {
    m_editor->state().selection.selectedCell = cell;
}

void EditorGridHost::setSelectionEnd(std::optional<CellPosition> cell) {
    m_editor->state().selection.selectionEnd = cell;
}

void EditorGridHost::setEditingCell(std::optional<CellPosition> cell) {
    m_editor->state().editing.editingCell = cell;
}

void EditorGridHost::setFormulaBarText(const QString& text) {
    m_editor->state().editing.formulaBarText = text;
}

// Points into the editor's state, which keeps ownership; the caller must not delete it.
LumeraEditorActions* EditorGridHost::editorActions() const {
    return &m_editor->state().editorActions;
}

KeyResult EditorGridHost::handleKey(const KeyPress& press) {
    return m_editor->keys().handleKeyPress(press);
}

bool EditorGridHost::endEntry(CellPosition, const QString&) {
    // The grid's record is the editor's state: its cell and text are those.
    return m_editor->values().endEntry();
}
