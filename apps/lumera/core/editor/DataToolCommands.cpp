/*
 * Carries out the spreadsheet editor's data tools: names, pivot tables, consolidation, duplicates,
 * number formats, validation, sparklines, subtotals and text splitting. Opening a tool fills its
 * fields in the shared DataToolState; applying it reads those fields back, builds a plan or
 * request, and leaves a message in the state when it refuses. Checks for protection, cut arrays
 * and torn merges come before the edit, because nothing here rolls back a half-made one. Sheet
 * edits go through changeSheet, changeSheetCells or moveSheetRows, which differ in what they
 * recalculate and save for undo. Name edits and new pivot sheets modify the document directly and
 * save a sheet list snapshot instead.
 */
#include "editor/DataToolCommands.h"

#include "editor/DataBesideQuestion.h"
#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "editor/SheetCellsStep.h"
#include "editor/SheetListStep.h"
#include "editor/SheetProtection.h"
#include "editor/SheetSwitch.h"
#include "editor/FormatCommands.h"
#include "editor/SheetSnapshotStep.h"
#include "editor/SheetViewIndexes.h"
#include "formula/ValidationFormulas.h"
#include "model/ArrayRanges.h"
#include "model/CellTextFormatter.h"
#include "model/RowFilter.h"
#include "tools/DataConsolidation.h"
#include "tools/NumberFormatPresets.h"
#include "tools/Subtotals.h"
#include "tools/TextToColumns.h"
#include "tools/ValidationRuleInput.h"
#include "tools/DuplicateRows.h"
#include "tools/NamedRangeInput.h"
#include "tools/PivotTableBuilder.h"
#include "tools/ToolInput.h"

#include <algorithm>

namespace {

// The rules with `block` (columns as x, rows as y) cut out of them: a rule
// that covers part of it keeps the bands above, below, left and right of it,
// each reading its formulas' relative references from its own first cell as
// the rule read them from its.
QList<DataValidationRule> rulesOutside(const QList<DataValidationRule>& rules, const QRect& block) {
    // With a rule over A1:C10 and a block of B3:B5, the cut is B3:B5 and the pieces are A1:C2
    // above, A3:A5 left, C3:C5 right and A6:C10 below. A rule lying wholly inside the block leaves
    // no piece and so disappears.
    QList<DataValidationRule> kept;
    // Both corners are inclusive, so a range of one cell is a 1 by 1 rectangle. The piece
    // arithmetic below relies on this when it steps one row or column past the cut.
    const auto rectOf = [](const RuleRange& r) {
        return QRect(QPoint(r.startCol, r.startRow), QPoint(r.endCol, r.endRow));
    };
    for (const DataValidationRule& rule : rules) {
        const QList<RuleRange> ranges = ruleRanges(rule);
        // A rule that misses the block is kept whole, with its id and its list of ranges. Once one
        // of its ranges is touched, the rule is split into one rule per piece, and its untouched
        // ranges become rules of their own too.
        if (std::none_of(ranges.begin(), ranges.end(), [&](const RuleRange& r) { return rectOf(r).intersects(block); })) {
            kept.append(rule);
            continue;
        }
        // Every piece is rebased from the first cell of the rule's first range, including pieces
        // that come from its later ranges, since that is the cell the rule's formulas were written
        // for.
        const QRect base = rectOf(ranges.front());
        bool first = true;
        // Adds one remaining rectangle as a rule. A cut along the edge of the area gives a
        // rectangle whose right or bottom lies before its left or top; QRect calls that empty and
        // it is dropped here, so the callers need no edge tests.
        const auto piece = [&](const QRect& r) {
            if (r.isEmpty())
                return;
            // The first piece added keeps the rule's id and later ones get fresh ids, so no two
            // records share one. The flag is cleared only for a piece that is really added, so an
            // empty band does not use up the original id.
            DataValidationRule part = rule;
            if (!first)
                part.id = freshRecordId();
            first = false;
            // The new range is set before the formulas are rewritten, because they are rewritten
            // for the part's own first cell. A bound of D1 in a rule starting at A1 has to read D6
            // in the piece that starts at A6.
            setRuleRanges(part, {RuleRange{r.left(), r.top(), r.right(), r.bottom()}});
            ValidationFormulas::writeFrom(part, base.top(), base.left());
            kept.append(part);
        };
        for (const RuleRange& range : ranges) {
            const QRect area = rectOf(range);
            if (!area.intersects(block)) {
                piece(area);
                continue;
            }
            // The bands above and below take the full width of the area, while the left and right
            // ones take only the rows of the cut. The corners therefore belong to one piece each
            // and no cell ends up under two pieces of the same range.
            const QRect cut = area.intersected(block);
            piece(QRect(QPoint(area.left(), area.top()), QPoint(area.right(), cut.top() - 1)));
            piece(QRect(QPoint(area.left(), cut.top()), QPoint(cut.left() - 1, cut.bottom())));
            piece(QRect(QPoint(cut.right() + 1, cut.top()), QPoint(area.right(), cut.bottom())));
            piece(QRect(QPoint(area.left(), cut.bottom() + 1), QPoint(area.right(), area.bottom())));
        }
    }
    return kept;
}


QString protectedMessage() {
    return QStringLiteral("The sheet is protected: its locked cells cannot be changed.");
}

QString mergeAcrossMessage() {
    return QStringLiteral("Merged cells reach across the edge of the block below its first row. Unmerge them, or "
                          "select the columns they span.");
}

QString structureLockedMessage() {
    return QStringLiteral("The workbook's structure is protected: sheets cannot be added.");
}

} // namespace

// The context is dereferenced while the members are set up, so it must not be null. The shared
// pointer is kept because the undo steps made here are given it as well.
DataToolCommands::DataToolCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

// For edits that leave cell values alone, such as validation rules and sparklines: it recalculates
// nothing. A change that writes cells belongs in changeSheetCells, or the formulas reading them
// would keep their old results.
void DataToolCommands::changeSheet(int index, const QString& actionName,
                                   const std::function<void(LumeraDocument&)>& change) {
    EditorContext& ctx = *m_context;
    const Sheet& sheet = ctx.binding.document().sheets[index];
    // The sheet is copied before modify runs, as the reference above follows the document and
    // would show the edited sheet afterwards. The two empty members are the named ranges and the
    // view restorer, which only moveSheetRows fills.
    SheetsSnapshot before{{sheet}, {}, {}};
    ctx.binding.modify(
        [&](LumeraDocument& doc) {
            change(doc);
            ++doc.changeCount;
        },
        DocumentChange::sheet(sheet.id));
    if (ctx.undo)
        ctx.undo->push(std::make_unique<SheetSnapshotStep>(m_context, actionName, std::move(before),
                                                           SheetsSnapshot{{ctx.binding.document().sheets[index]}, {}, {}}));
}

// For edits that write cells of one sheet without moving rows. The recalculation runs inside the
// same modify call as the change, so the sheet copied for the undo step afterwards already holds
// the new results.
void DataToolCommands::changeSheetCells(int index, const QString& actionName,
                                        const std::function<void(LumeraDocument&)>& change) {
    EditorContext& ctx = *m_context;
    // A full copy, not a reference: it is compared with nothing here but handed to the undo step
    // as the state to go back to, and its id names the changed sheet.
    const Sheet before = ctx.binding.document().sheets[index];
    ctx.binding.modify(
        [&](LumeraDocument& doc) {
            change(doc);
            // The cells the tool wrote, and what reads them.
            ctx.calculators.recalculateChanged(doc);
            ++doc.changeCount;
        },
        DocumentChange::sheet(before.id));
    if (ctx.undo)
        ctx.undo->push(
            std::make_unique<SheetCellsStep>(m_context, before, ctx.binding.document().sheets[index], actionName));
}

// Runs a tool that shifts rows. The change callback edits a copy of the document, reports its
// moves in the second argument and returns what it touched, or nothing to give up; in that case
// this returns false with no edit and no undo step. The optional viewChange adjusts the filter
// records after they have followed the moves.
bool DataToolCommands::moveSheetRows(const QString& actionName, const RowsChange& change,
                                     const std::function<void(SheetViewIndexes&)>& viewChange) {
    EditorContext& ctx = *m_context;
    const QList<Sheet> sheetsBefore = ctx.binding.document().sheets;
    const QList<NamedRange> namesBefore = ctx.binding.document().namedRanges;
    std::optional<RowMoves::Result> result;
    // The edit is made on a copy first: a tool that moves nothing changes nothing.
    LumeraDocument edited = ctx.binding.document();
    RowMoves moves;
    result = change(edited, moves);
    if (!result)
        return false;
    // The editor's records of the sheet follow: the filter's block grows with
    // the rows inserted in it, so its condition holds for them too.
    const SheetViewIndexes viewBefore = SheetViewIndexes::of(ctx);
    SheetViewIndexes viewAfter = viewBefore.moved(moves);
    if (viewChange)
        viewChange(viewAfter);
    ctx.binding.modify(
        [&](LumeraDocument& doc) {
            // Only the sheets listed in the result, and the names when flagged, are carried over
            // from the copy. Whatever else a callback alters in its copy is lost, so it has to
            // list every sheet it changed.
            for (int i : std::as_const(result->sheets))
                doc.sheets[i] = edited.sheets[i];
            // This comes after the sheets are replaced, since replacing the active sheet would
            // overwrite what keepFilterIn writes to it.
            if (m_access.hasActiveSheet())
                viewAfter.keepFilterIn(doc.sheets[m_access.activeSheetIndex()]);
            if (result->namesChanged)
                doc.namedRanges = edited.namedRanges;
            // The rows moved and what reads them; formulas may read other
            // cells by a name that moved with them.
            if (result->namesChanged)
                ctx.calculators.recalculateAll(doc);
            else
                ctx.calculators.recalculateChanged(doc);
            ++doc.changeCount;
        },
        DocumentChange::workbook());
    viewAfter.applyTo(ctx);
    if (ctx.undo) {
        // Picks the touched sheets out of a full list in the order of result->sheets. Both
        // snapshots are built with it, so their entries line up one to one.
        const auto sheetsAt = [&](const QList<Sheet>& all) {
            QList<Sheet> out;
            for (int i : std::as_const(result->sheets))
                out.append(all[i]);
            return out;
        };
        // Left unset when no name changed, so the undo step does not carry a list of names it has
        // no reason to put back.
        std::optional<QList<NamedRange>> namesSaved, namesAfter;
        if (result->namesChanged) {
            namesSaved = namesBefore;
            namesAfter = ctx.binding.document().namedRanges;
        }
        ctx.undo->push(std::make_unique<SheetSnapshotStep>(
            m_context, actionName, SheetsSnapshot{sheetsAt(sheetsBefore), namesSaved, viewBefore.restorer()},
            SheetsSnapshot{sheetsAt(ctx.binding.document().sheets), namesAfter, viewAfter.restorer()}));
    }
    return true;
}

std::optional<QString> DataToolCommands::selectionRangeText() const {
    // Nothing is returned without a selection range, and the callers treat that differently: the
    // name manager then empties its field, while the sparkline dialog keeps the range typed
    // earlier.
    const std::optional<SelectionRange> range = m_access.selectionRange();
    if (!range)
        return std::nullopt;
    return ToolInput::rangeText(QRect(QPoint(range->minCol, range->minRow), QPoint(range->maxCol, range->maxRow)));
}

// Name manager -------------------------------------------------------------

void DataToolCommands::nameManagerOnAppear() {
    auto action = m_context->state.action();
    // The form is cleared first because clearing also empties the range field. The other way
    // round, the selection proposed on the next line would be wiped.
    stopEditingNamedRange();
    m_context->state.dataTools.nmRefersTo = selectionRangeText().value_or(QString());
}

// Loads a name into the form and marks it as the one being edited, which makes saveNamedRange
// replace it instead of adding. An id that is no longer in the workbook leaves the form as it was.
void DataToolCommands::editNamedRange(const QUuid& id) {
    const QList<NamedRange>& names = m_context->binding.document().namedRanges;
    const auto it = std::find_if(names.begin(), names.end(), [&](const NamedRange& n) { return n.id == id; });
    if (it == names.end())
        return;
    DataToolState& tools = m_context->state.dataTools;
    auto action = m_context->state.action();
    tools.nmEditingId = id;
    tools.nmName = it->name;
    // A workbook name's range shows its sheet: what is typed back reads the same.
    tools.nmRefersTo = NamedRangeInput::referenceText(*it);
    // A name without a scope is shown as an empty text, the same value stopEditingNamedRange
    // leaves for a new name.
    tools.nmScope = it->scope().value_or(QString());
    tools.nmMessage = QString();
}

// Puts the form back to adding a new name. The editing id has to go along with the texts, or the
// next save would overwrite the name edited last.
void DataToolCommands::stopEditingNamedRange() {
    DataToolState& tools = m_context->state.dataTools;
    auto action = m_context->state.action();
    tools.nmEditingId = std::nullopt;
    tools.nmName = QString();
    tools.nmRefersTo = QString();
    tools.nmScope = QString();
    tools.nmMessage = QString();
}

// Adds the name in the form, or replaces the one being edited. It returns true only once the name
// is stored. On a refusal the fields stay as typed with a message beside them, so the user can
// correct them.
bool DataToolCommands::saveNamedRange() {
    EditorContext& ctx = *m_context;
    DataToolState& tools = ctx.state.dataTools;
    auto action = ctx.state.action();
    const QList<NamedRange>& names = ctx.binding.document().namedRanges;
    // Minus one means a new name. When editing, this is the position in the list, and a failed
    // search gives the list's size, which is what the test below looks for.
    qsizetype replaced = -1;
    if (const std::optional<QUuid> editing = tools.nmEditingId()) {
        replaced = std::find_if(names.begin(), names.end(), [&](const NamedRange& n) { return n.id == *editing; }) -
                   names.begin();
        if (replaced == names.size()) {
            // Deleted meanwhile: nothing is left to replace.
            stopEditingNamedRange();
            return false;
        }
    }
    // There are three outcomes: nothing when the reference cannot be read, a text when the name is
    // refused for a stated reason, or the finished record. They are told apart in that order
    // before the record is taken out.
    const auto made =
        NamedRangeInput::make(ctx.binding.document(), tools.nmName(), tools.nmRefersTo(), tools.nmScope(),
                              m_access.hasActiveSheet() ? m_access.activeSheet().name : QString(),
                              replaced >= 0 ? &names[replaced] : nullptr);
    if (!made) {
        tools.nmMessage = QStringLiteral(
            "Enter a cell, a range or whole columns or rows, like $P$5, A1:C10, Data!A1:C10 or Data!D:D.");
        return false;
    }
    if (const QString* refusal = std::get_if<QString>(&*made)) {
        tools.nmMessage = *refusal;
        return false;
    }
    const NamedRange record = std::get<NamedRange>(*made);
    // Taken before modify so that undo can return to the old list of names. The matching snapshot
    // after the edit is taken once the recalculation is done.
    SheetListSnapshot before = SheetListSnapshot::of(ctx.binding.document(), m_access.activeSheetIndex());
    ctx.binding.modify([&](LumeraDocument& doc) {
        if (replaced >= 0)
            doc.namedRanges[replaced] = record;
        else
            doc.namedRanges.append(record);
        // The calculators are reset before recalculating, and everything is recalculated rather
        // than only changed cells: no cell was written, yet any formula may use the name.
        ++doc.changeCount;
        // Formulas may use the name from now on.
        ctx.calculators.reset();
        ctx.calculators.recalculateAll(doc);
    });
    if (ctx.undo)
        ctx.undo->push(std::make_unique<SheetListStep>(
            m_context, replaced >= 0 ? QStringLiteral("Edit Name") : QStringLiteral("Add Name"), std::move(before),
            SheetListSnapshot::of(ctx.binding.document(), m_access.activeSheetIndex())));
    stopEditingNamedRange();
    return true;
}

void DataToolCommands::deleteNamedRange(const QUuid& id) {
    EditorContext& ctx = *m_context;
    const QList<NamedRange>& names = ctx.binding.document().namedRanges;
    // An unknown id returns before a snapshot is made, so it leaves neither a change count nor an
    // undo step that would do nothing.
    if (std::none_of(names.begin(), names.end(), [&](const NamedRange& n) { return n.id == id; }))
        return;
    auto action = ctx.state.action();
    SheetListSnapshot before = SheetListSnapshot::of(ctx.binding.document(), m_access.activeSheetIndex());
    ctx.binding.modify([&](LumeraDocument& doc) {
        doc.namedRanges.removeIf([&](const NamedRange& n) { return n.id == id; });
        ++doc.changeCount;
        // As when a name is saved, the reset comes before the full recalculation, so formulas that
        // used the name are worked out without it.
        ctx.calculators.reset();
        ctx.calculators.recalculateAll(doc);
    });
    if (ctx.undo)
        ctx.undo->push(std::make_unique<SheetListStep>(
            m_context, QStringLiteral("Delete Name"), std::move(before),
            SheetListSnapshot::of(ctx.binding.document(), m_access.activeSheetIndex())));
    // The form no longer edits a name that is gone.
    if (ctx.state.dataTools.nmEditingId() == id)
        stopEditingNamedRange();
}

// Pivot table ---------------------------------------------------------------

void DataToolCommands::pivotTableOnAppear() {
    auto action = m_context->state.action();
    DataToolState& tools = m_context->state.dataTools;
    tools.ptMessage = QString();
    // The field says what Create reads: the selection or the block around
    // the current cell, else the sheet's used cells, never a range left from
    // an earlier opening.
    if (const std::optional<DataBlock> data = m_access.dataBlock()) {
        tools.ptSourceRange = ToolInput::rangeText(data->rect());
        proposePivotFields();
        return;
    }
    QString used;
    if (m_access.hasActiveSheet()) {
        const Sheet& sheet = m_access.activeSheet();
        // The used sizes are counts, not last indexes: 20 rows and 4 columns give QRect(0, 0, 4,
        // 20), shown as A1:D20. A sheet with no used rows leaves the text empty, which
        // createPivotTable takes as the whole sheet.
        const int rows = ToolInput::usedRowEnd(sheet);
        if (rows > 0)
            used = ToolInput::rangeText(QRect(0, 0, std::max(1, ToolInput::usedColumnEnd(sheet, rows)), rows));
    }
    tools.ptSourceRange = used;
    // The fields are proposed only after the source range is stored, because proposePivotFields
    // reads the range back from the state.
    proposePivotFields();
}

// Chooses the row, column and value fields that suit the source range now in the state. Without an
// active sheet or a usable block the earlier choices stay, so a half-typed range does not clear
// them.
void DataToolCommands::proposePivotFields() {
    DataToolState& tools = m_context->state.dataTools;
    if (!m_access.hasActiveSheet())
        return;
    const Sheet& sheet = m_access.activeSheet();
    const std::optional<QRect> block =
        PivotTableBuilder::sourceBlock(sheet, ToolInput::parseRange(tools.ptSourceRange()));
    if (!block)
        return;
    const PivotTableBuilder::Request proposed = PivotTableBuilder::proposedFields(sheet, *block);
    tools.ptRowField = proposed.rowField;
    tools.ptColField = proposed.columnField;
    tools.ptValueField = proposed.valueField;
}

// Lists the columns the pivot fields can be chosen from. The number in each pair is the sheet's
// column index, not the position in the list: for a source of C1:E9 the pairs start at 2.
QList<std::pair<int, QString>> DataToolCommands::pivotColumnChoices() const {
    QList<std::pair<int, QString>> choices;
    if (!m_access.hasActiveSheet())
        return choices;
    const Sheet& sheet = m_access.activeSheet();
    const std::optional<QRect> block =
        PivotTableBuilder::sourceBlock(sheet, ToolInput::parseRange(m_context->state.dataTools.ptSourceRange()));
    // Without a usable source block, the choices fall back to the first row of the sheet, from
    // column A to its last used column, and to at least one column so the list is not empty.
    const QRect columns = block.value_or(QRect(0, 0, std::max(1, ToolInput::usedColumnEnd(sheet, 1)), 1));
    for (int col = columns.left(); col <= columns.right(); ++col) {
        const QString header = sheet.cellAt(columns.top(), col).value();
        choices.append({col, header.isEmpty() ? LumeraDocument::columnLetter(col) : header});
    }
    return choices;
}

// Builds the pivot as a new sheet, appends it and shows it. The sheet is fully built from the
// active sheet before the document is modified, so a refusal leaves the workbook untouched.
bool DataToolCommands::createPivotTable() {
    EditorContext& ctx = *m_context;
    if (!m_access.hasActiveSheet())
        return false;
    DataToolState& tools = ctx.state.dataTools;
    auto action = ctx.state.action();
    tools.ptMessage = QString();
    const LumeraDocument& document = ctx.binding.document();
    // What counts here is the protection of the workbook, not of the sheet: the source is only
    // read, but a sheet is added.
    if (document.isWorkbookProtected) {
        tools.ptMessage = structureLockedMessage();
        return false;
    }
    PivotTableBuilder::Request request;
    request.rowField = tools.ptRowField();
    request.columnField = tools.ptColField();
    request.valueField = tools.ptValueField();
    request.aggregation = tools.ptAggregation();
    request.locale = ctx.locale;
    // An empty field reads the whole sheet; anything else must be a range of it.
    const QString sourceText = tools.ptSourceRange().trimmed();
    // Tested before parsing so that a reference with a sheet name gets its own explanation instead
    // of the general message about two cells.
    if (ToolInput::namesSheet(sourceText)) {
        tools.ptMessage = ToolInput::namesSheetMessage(sourceText, QStringLiteral("A1:D20"));
        return false;
    }
    if (!sourceText.isEmpty()) {
        request.source = ToolInput::parseRange(sourceText);
        if (!request.source) {
            tools.ptMessage = QStringLiteral("Enter the source range as two cells, like A1:D20.");
            return false;
        }
    }
    // Filled by the builder when it has a particular reason to refuse. If it returns no sheet and
    // leaves this empty, the message about missing data rows is used.
    QString refusal;
    std::optional<Sheet> pivot = PivotTableBuilder::build(m_access.activeSheet(), request,
                                                          PivotTableBuilder::freeSheetName(document.sheets), &refusal);
    if (!pivot) {
        tools.ptMessage =
            refusal.isEmpty() ? QStringLiteral("The source range has no data rows below its header row.") : refusal;
        return false;
    }
    SheetListSnapshot before = SheetListSnapshot::of(document, m_access.activeSheetIndex());
    int index = 0;
    ctx.binding.modify([&](LumeraDocument& doc) {
        // The built sheet is moved into the document and must not be read from pivot afterwards.
        // That is why its name is taken from doc.sheets[index] below, and why index is set before
        // that.
        doc.sheets.append(std::move(*pivot));
        index = int(doc.sheets.size()) - 1;
        ++doc.changeCount;
        // Formulas that named a sheet of its name before there was one read it now.
        ctx.calculators.sheetsChanged(doc, {doc.sheets[index].name});
    });
    // The new sheet is shown before the selection is set to its first cell, so the selection made
    // here is the one that remains. The undo snapshot comes last and records the new sheet as the
    // active one.
    SheetSwitch::show(ctx, index);
    ctx.state.selection.selectedCell = CellAddress{0, 0};
    ctx.state.selection.selectionEnd = std::nullopt;
    if (ctx.undo)
        ctx.undo->push(std::make_unique<SheetListStep>(m_context, QStringLiteral("Create Pivot Table"),
                                                       std::move(before),
                                                       SheetListSnapshot::of(ctx.binding.document(), index)));
    return true;
}

// Data consolidation --------------------------------------------------------

void DataToolCommands::consolidationOnAppear() {
    DataToolState& tools = m_context->state.dataTools;
    auto action = m_context->state.action();
    // One empty entry rather than an empty list, so the tool starts with one range to fill in. The
    // chosen function is left as it was last time.
    tools.dcRanges = QStringList{QString()};
    tools.dcDestination = QString();
    tools.dcMessage = QString();
}

// Writes the combined values of several ranges as plain cells. False comes with a message in
// dcMessage; true means it is done or there was nothing to do, as with no active sheet or a plan
// without cells.
bool DataToolCommands::performConsolidation() {
    EditorContext& ctx = *m_context;
    if (!m_access.hasActiveSheet())
        return true;
    DataToolState& tools = ctx.state.dataTools;
    auto action = ctx.state.action();
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    const DataConsolidation::Plan plan =
        DataConsolidation::plan(sheet, tools.dcFunction(), tools.dcRanges(), tools.dcDestination());
    if (!plan.refusal.isEmpty()) {
        tools.dcMessage = plan.refusal;
        return false;
    }
    if (plan.cells.isEmpty())
        return true;
    if (!SheetProtection::allows(sheet, ProtectedAction::EditContents, plan.target)) {
        tools.dcMessage = protectedMessage();
        return false;
    }
    // Results replace an array whole or not at all.
    QList<QRect> written;
    // Each written cell is listed on its own instead of passing plan.target, so an array counts as
    // cut only by cells that really receive a result.
    for (const DataConsolidation::Written& w : plan.cells)
        written.append(QRect(w.col, w.row, 1, 1));
    if (const std::optional<QRect> part = ArrayRanges::cutBy(sheet, written)) {
        tools.dcMessage = ArrayRanges::partMessage(*part);
        return false;
    }
    changeSheetCells(index, QStringLiteral("Consolidate"), [&](LumeraDocument& doc) {
        // The grid is grown before any cell is fetched, and target is bound only after that.
        // Indexes become counts here: a target ending at row index 11 and column index 3 needs 12
        // rows and 4 columns.
        doc.ensureGridSize(index, plan.target.bottom() + 1, plan.target.right() + 1);
        Sheet& target = doc.sheets[index];
        for (const DataConsolidation::Written& w : plan.cells) {
            Cell* cell = target.cellPtr(w.row, w.col);
            if (!cell)
                continue;
            // A result is a plain value: whatever formula stood there goes.
            cell->clearFormula();
            cell->clearComputedValue();
            cell->setSpillResult(false);
            ToolInput::setResult(*cell, w.value);
        }
    });
    qCDebug(lcEditor) << "consolidated into" << plan.cells.size() << "cells";
    return true;
}

// Remove duplicates ---------------------------------------------------------

QRect DataToolCommands::removeDuplicatesArea() const {
    // The block is used when it is the only area or when the user chose to expand; otherwise it is
    // the selection. With neither, the result is an empty rectangle, which the callers take as
    // nothing to do.
    const DataToolState& tools = m_context->state.dataTools;
    if (tools.rdBlock() && (tools.rdExpand() || tools.rdSelection().isEmpty()))
        return *tools.rdBlock();
    return tools.rdSelection();
}

bool DataToolCommands::removeDuplicatesAsksToExpand() const {
    const DataToolState& tools = m_context->state.dataTools;
    // The question makes sense only when both areas are known. removeDuplicatesOnAppear stores a
    // block beside a selection only if the data reaches past the selected columns.
    return tools.rdBlock() && !tools.rdSelection().isEmpty();
}

QList<int> DataToolCommands::removeDuplicatesColumns() const {
    QList<int> columns;
    const QRect area = removeDuplicatesArea();
    for (int col = area.left(); !area.isEmpty() && col <= area.right(); ++col)
        columns.append(col);
    return columns;
}

// Gives the header text while the first row is marked as headers, and the column letter otherwise.
// An empty header falls back to the letter too, so each column stays recognisable in the list.
QString DataToolCommands::removeDuplicatesColumnName(int col) const {
    if (m_context->state.dataTools.rdHasHeaders() && m_access.hasActiveSheet()) {
        const QString header = m_access.activeSheet().cellAt(removeDuplicatesArea().top(), col).value();
        if (!header.isEmpty())
            return header;
    }
    return LumeraDocument::columnLetter(col);
}

void DataToolCommands::removeDuplicatesOnAppear() {
    DataToolState& tools = m_context->state.dataTools;
    auto action = m_context->state.action();
    QRect selection;
    std::optional<QRect> block;
    if (const std::optional<DataBlock> data = m_access.dataBlock()) {
        if (data->selected) {
            selection = data->rect();
            // Data beside the selected columns: offered to expand to.
            if (const std::optional<DataBlock> wider = data->extension())
                block = wider->rect();
        } else {
            block = data->rect();
        }
    }
    // Selection, block and the expand flag are stored before the columns are asked for, as
    // removeDuplicatesColumns works out its area from these three. The area starts expanded with
    // all of its columns ticked.
    tools.rdSelection = selection;
    tools.rdBlock = block;
    tools.rdExpand = true;
    const QList<int> columns = removeDuplicatesColumns();
    tools.rdSelectedColumns = QSet<int>(columns.cbegin(), columns.cend());
    tools.rdResultMessage = QString();
}

// Switching between the selection and the wider block ticks every column of the new area again.
// Ticks the user had changed are dropped, because they belonged to the other set of columns.
void DataToolCommands::setRemoveDuplicatesExpanded(bool expand) {
    DataToolState& tools = m_context->state.dataTools;
    auto action = m_context->state.action();
    tools.rdExpand = expand;
    const QList<int> columns = removeDuplicatesColumns();
    tools.rdSelectedColumns = QSet<int>(columns.cbegin(), columns.cend());
}

// Finds the duplicate rows of the area and closes the gaps they leave. The outcome goes to
// rdResultMessage, whether it is a refusal or the counts; with no active sheet, no area or no data
// rows it returns without a new message.
void DataToolCommands::performRemoveDuplicates() {
    EditorContext& ctx = *m_context;
    const QRect area = removeDuplicatesArea();
    if (!m_access.hasActiveSheet() || area.isEmpty())
        return;
    DataToolState& tools = ctx.state.dataTools;
    auto action = ctx.state.action();
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    QSet<int> columns;
    // Ticked columns outside the current area are left out, so the comparison uses only columns
    // whose cells the command may move.
    for (int col : tools.rdSelectedColumns())
        if (col >= area.left() && col <= area.right())
            columns.insert(col);
    // Rows the filter hides are neither compared nor written.
    const std::optional<RowFilter::Active> filter = m_access.activeRowFilter();
    // An empty function stands for no filter. With one, the rows it hides are reported in
    // found.skipped and counted separately in the message.
    const DuplicateRows::Found found =
        DuplicateRows::find(sheet, columns, tools.rdHasHeaders(), area,
                            filter ? std::function<bool(int)>([&](int row) { return filter->hides(row); })
                                   : std::function<bool(int)>());
    if (found.rowEnd <= found.firstDataRow)
        return;
    if (!found.duplicates.empty()) {
        // The whole data area is checked, not just the duplicates, since rows after the first
        // duplicate shift up as well. rowEnd is one past the last row: with firstDataRow 1 and
        // rowEnd 10 the rectangle covers rows 1 to 9.
        const QRect changed(area.left(), found.firstDataRow, area.width(), found.rowEnd - found.firstDataRow);
        if (!SheetProtection::allows(sheet, ProtectedAction::EditContents, changed)) {
            tools.rdResultMessage = protectedMessage();
            return;
        }
        // Only the cells of the range move: the rows below close up within
        // its columns, with what reads them; the cells beside stay.
        const RowMoves moves = DuplicateRows::moves(found, area.left(), area.right()).settled(sheet);
        // Merges and arrays are tested on the planned moves before moveSheetRows runs. A move that
        // would split either is refused as a whole, not carried out in part.
        if (moves.tearsMerge(sheet)) {
            tools.rdResultMessage = mergeAcrossMessage();
            return;
        }
        if (const std::optional<QRect> cut = moves.arrays(sheet).cut) {
            tools.rdResultMessage = ArrayRanges::partMessage(*cut);
            return;
        }
        // The planned moves are handed back through made, because moveSheetRows uses them to shift
        // the filter's records along with the cells.
        moveSheetRows(QStringLiteral("Remove Duplicates"), [&](LumeraDocument& doc, RowMoves& made) {
            made = moves;
            return std::optional<RowMoves::Result>(moves.apply(doc, index));
        });
    }
    // The counts come from the search, so they hold after the rows have moved. With firstDataRow 1
    // and rowEnd 11 there are 10 rows; 3 duplicates and 2 hidden ones leave 5 that remain.
    const int removed = int(found.duplicates.size());
    const int hidden = int(found.skipped.size());
    const int remain = found.rowEnd - found.firstDataRow - removed - hidden;
    QString message = QStringLiteral("%1 duplicate row(s) removed, %2 unique row(s) remain.").arg(removed).arg(remain);
    if (hidden > 0)
        message += QStringLiteral(" %1 row(s) hidden by the filter were left as they are.").arg(hidden);
    tools.rdResultMessage = message;
}

// Custom number format ------------------------------------------------------

void DataToolCommands::customFormatOnAppear() {
    auto action = m_context->state.action();
    m_context->state.dataTools.customFormatMessage = QString();
    const OptionalAddress cell = m_context->state.selection.selectedCell();
    if (!cell || !m_access.hasActiveSheet())
        return;
    const std::optional<QString>& code = m_access.activeSheet().formatAt(cell->row, cell->col).numberFormat;
    // A cell without a format of its own gets a two-decimal pattern to start from. With no current
    // cell the method has already returned, and the code typed earlier stays.
    m_context->state.dataTools.customFormatCode = code.value_or(QStringLiteral("#,##0.00"));
}

QString DataToolCommands::customFormatPreview() const {
    const OptionalAddress cell = m_context->state.selection.selectedCell();
    if (!cell)
        return QStringLiteral("No cell selected");
    if (!m_access.hasActiveSheet())
        return QStringLiteral("(empty)");
    return NumberFormatPresets::preview(m_access.activeSheet().cellAt(cell->row, cell->col),
                                        m_context->state.dataTools.customFormatCode());
}

// Formats the selection range, or just the current cell when there is none. It returns false only
// with a message, for locked cells or a code that cannot be used; with nothing to format it
// returns true.
bool DataToolCommands::applyCustomFormat() {
    const std::optional<SelectionRange> range = m_access.selectionRange();
    const OptionalAddress cell = m_context->state.selection.selectedCell();
    if (!cell || !m_access.hasActiveSheet())
        return true;
    const QRect cells = range ? QRect(QPoint(range->minCol, range->minRow), QPoint(range->maxCol, range->maxRow))
                              : QRect(cell->col, cell->row, 1, 1);
    if (!SheetProtection::allows(m_access.activeSheet(), ProtectedAction::FormatCells, cells)) {
        auto action = m_context->state.action();
        m_context->state.dataTools.customFormatMessage =
            QStringLiteral("The sheet is protected: its locked cells cannot be formatted.");
        return false;
    }
    // A code other programs would read otherwise is not stored.
    if (const auto problem = CellTextFormatter::codeProblem(m_context->state.dataTools.customFormatCode())) {
        auto action = m_context->state.action();
        m_context->state.dataTools.customFormatMessage = *problem;
        return false;
    }
    FormatCommands(m_context).setNumberFormatCode(m_context->state.dataTools.customFormatCode());
    return true;
}

// Data validation -----------------------------------------------------------

std::optional<QRect> DataToolCommands::validationCells() const {
    // Both the form and the apply step take their cells from here, so the rule shown and the rule
    // written refer to the same block. Without a selection end the anchor serves as both corners,
    // giving one cell.
    const OptionalAddress cell = m_context->state.selection.anchor();
    if (!cell || !m_access.hasActiveSheet())
        return std::nullopt;
    const OptionalAddress end = m_context->state.selection.selectionEnd();
    return cellSpan(CellPosition{cell->col, cell->row},
                    end ? CellPosition{end->col, end->row} : CellPosition{cell->col, cell->row});
}

void DataToolCommands::dataValidationOnAppear() {
    auto action = m_context->state.action();
    DataToolState& tools = m_context->state.dataTools;
    tools.dvMessage = QString();
    const std::optional<QRect> cells = validationCells();
    if (!cells)
        return;
    const Sheet& sheet = m_access.activeSheet();
    // The sheet's id is part of the key because the same addresses on another sheet have other
    // rules. The message is cleared before this comparison, so an old refusal goes even when the
    // typed fields stay.
    const std::pair<QUuid, QRect> shownFor{sheet.id, *cells};
    if (tools.dvShownFor == shownFor)
        return; // the same cells again: the fields stay as typed
    tools.dvShownFor = shownFor;
    // The rule in force at the block's first cell, else an empty one.
    ValidationRuleInput::Fields fields;
    // The first rule in the list that applies wins. applyDataValidation searches in the same order
    // at the same cell, so the rule it takes hidden settings from is the one shown here.
    for (const DataValidationRule& rule : sheet.dataValidations) {
        if (rule.applies(cells->left(), cells->top())) {
            fields = ValidationRuleInput::fieldsOf(rule);
            break;
        }
    }
    tools.dvType = fields.type;
    tools.dvListValues = fields.listValues;
    tools.dvMin = fields.min;
    tools.dvMax = fields.max;
    tools.dvInputMessage = fields.inputMessage;
    tools.dvErrorMessage = fields.errorMessage;
    tools.dvErrorStyle = fields.errorStyle;
}

// Checks run from cheap to costly: protection, then the fields, then the bounds evaluated against
// the workbook. The document is modified only after all of them pass, and each refusal leaves its
// reason in dvMessage.
bool DataToolCommands::applyDataValidation() {
    EditorContext& ctx = *m_context;
    const std::optional<QRect> selected = validationCells();
    if (!selected)
        return true;
    const QRect cells = *selected;
    DataToolState& tools = ctx.state.dataTools;
    auto action = ctx.state.action();
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    if (!SheetProtection::allows(sheet, ProtectedAction::FormatCells, cells)) {
        tools.dvMessage = protectedMessage();
        return false;
    }
    ValidationRuleInput::Fields fields;
    fields.type = tools.dvType();
    fields.listValues = tools.dvListValues();
    fields.min = tools.dvMin();
    fields.max = tools.dvMax();
    fields.inputMessage = tools.dvInputMessage();
    fields.errorMessage = tools.dvErrorMessage();
    fields.errorStyle = tools.dvErrorStyle();
    if (const QString problem = ValidationRuleInput::problem(fields); !problem.isEmpty()) {
        tools.dvMessage = problem;
        return false;
    }
    // The rule takes the place of the rules over the block, which keep the
    // cells around it: the block has one rule, or none for any value. The
    // titles the dialog does not show stay those of the rule it showed, and
    // so do its comparison (not between, less than) and blank flag while the
    // rule keeps its kind, and a date's bounds.
    DataValidationRule rule = ValidationRuleInput::make(fields, cells);
    for (const DataValidationRule& old : sheet.dataValidations) {
        if (old.applies(cells.left(), cells.top())) {
            rule.inputTitle = old.inputTitle;
            rule.errorTitle = old.errorTitle;
            ValidationType& type = rule.validationType;
            const ValidationType& was = old.validationType;
            // The comparison and the blank flag are taken over only within the same kind. After a
            // change from one kind to another, the new rule keeps what ValidationRuleInput::make
            // gave it.
            if (was.kind == type.kind) {
                type.comparison = was.comparison;
                rule.allowBlank = old.allowBlank;
            }
            // The old date bounds replace whatever make put there, so dates are not changed
            // through these fields. Their formulas then have to be rebased, since the new block
            // may start at another cell than the old rule.
            if (was.kind == type.kind && type.kind == ValidationType::Kind::Date) {
                type.after = was.after;
                type.before = was.before;
                type.minFormula = was.minFormula;
                type.maxFormula = was.maxFormula;
                // Written from the old rule's first cell, read from the new one's.
                ValidationFormulas::writeFrom(rule, std::min(old.startRow, old.endRow),
                                              std::min(old.startCol, old.endCol));
            }
            break;
        }
    }
    // A bound that gives an error where the rule starts names what the
    // workbook lacks (a name, a sheet): say so rather than refuse every entry.
    for (const auto& [formula, which] : {std::pair{&rule.validationType.minFormula, "minimum"},
                                         std::pair{&rule.validationType.maxFormula, "maximum"}}) {
        // Empty bounds have nothing to evaluate, and date bounds were taken from an existing rule
        // instead of being typed here.
        if (formula->isEmpty() || rule.validationType.kind == ValidationType::Kind::Date)
            continue;
        // The same position is passed twice, as the cell the formula is written for and the cell
        // it is read at, so relative references are taken exactly as typed.
        const ValidationFormulas::Value v = ValidationFormulas::valueAt(ctx.binding.document(), index, *formula,
                                                                        cells.top(), cells.left(), cells.top(),
                                                                        cells.left());
        if (v.value.isError()) {
            tools.dvMessage = QStringLiteral("The %1 “%2” gives %3 in %4.")
                                  .arg(QLatin1String(which), v.written, v.value.description(),
                                       CellAddress{cells.left(), cells.top()}.label());
            return false;
        }
    }
    changeSheet(index, QStringLiteral("Data Validation"), [&](LumeraDocument& doc) {
        QList<DataValidationRule>& rules = doc.sheets[index].dataValidations;
        // The block is cut out of the old rules before the new one is added; in the other order
        // the new rule would be cut away too. For the kind that allows any value nothing is added,
        // so applying it simply clears the block.
        rules = rulesOutside(rules, cells);
        if (rule.validationType.kind != ValidationType::Kind::Any)
            rules.append(rule);
    });
    tools.dvMessage = QString();
    return true;
}

// Sparkline -----------------------------------------------------------------

void DataToolCommands::sparklineOnAppear() {
    auto action = m_context->state.action();
    m_context->state.dataTools.sparklineMessage = QString();
    // The selection replaces the data range only if there is one; otherwise the text from the last
    // opening stays.
    if (const std::optional<QString> text = selectionRangeText())
        m_context->state.dataTools.sparklineDataRange = *text;
}

// Adds a sparkline in the current cell for the typed data range. Only the cell that shows it is
// checked for protection, because the data cells are read and not changed.
bool DataToolCommands::insertSparkline() {
    EditorContext& ctx = *m_context;
    const OptionalAddress cell = ctx.state.selection.selectedCell();
    if (!cell || !m_access.hasActiveSheet())
        return true;
    DataToolState& tools = ctx.state.dataTools;
    auto action = ctx.state.action();
    const QString rangeText = tools.sparklineDataRange();
    if (ToolInput::namesSheet(rangeText)) {
        tools.sparklineMessage = ToolInput::namesSheetMessage(rangeText, QStringLiteral("A1:E1"));
        return false;
    }
    // The corners are kept apart instead of being made into a rectangle, which would lose their
    // order. Typing E1:A1 stores start column 4 and end column 0.
    const auto corners = ToolInput::parseCorners(rangeText);
    if (!corners) {
        tools.sparklineMessage = QStringLiteral("Enter the data range as two cells, like A1:E1.");
        return false;
    }
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    if (!SheetProtection::allows(sheet, ProtectedAction::EditContents, QRect(cell->col, cell->row, 1, 1))) {
        tools.sparklineMessage = protectedMessage();
        return false;
    }
    Sparkline record;
    record.type = tools.sparklineType();
    // Stored in the order typed; the renderer walks the range from its smaller corner.
    record.dataStartCol = corners->first.col;
    record.dataStartRow = corners->first.row;
    record.dataEndCol = corners->second.col;
    record.dataEndRow = corners->second.row;
    record.locationCol = cell->col;
    record.locationRow = cell->row;
    record.colorHex = tools.sparklineColor();
    record.lineWidth = 1.5;
    // changeSheet is enough here: a sparkline is a record of the sheet and no cell value changes,
    // so there is nothing to recalculate.
    changeSheet(index, QStringLiteral("Insert Sparkline"),
                [&](LumeraDocument& doc) { doc.sheets[index].sparklines.append(record); });
    return true;
}

// Subtotals -----------------------------------------------------------------

void DataToolCommands::subtotalsOnAppear() {
    DataToolState& tools = m_context->state.dataTools;
    auto action = m_context->state.action();
    tools.stMessage = QString();
    const QList<int> columns = subtotalColumns();
    const std::optional<QRect> rows = subtotalRows();
    if (columns.isEmpty() || !rows)
        return;
    // Each list is proposed from what it holds alone: an earlier list's
    // choices stood at its own columns. The group is the column the user is
    // in, as the sort dialog's first key, else the block's first.
    const OptionalAddress cell = m_context->state.selection.selectedCell();
    // The current column is used only if it is among the offered ones. With columns B to D offered
    // and the cell in F, the group becomes B.
    const int group = cell && columns.contains(cell->col) ? cell->col : columns.front();
    tools.stGroupByCol = group;
    // The columns to total: the columns of numbers beside the group, but for
    // a month's numbers and a running total, whose sums mean nothing.
    QSet<int> totals;
    // The columns are those offered to the user, but the rows come from the block, so number
    // columns are judged on all of its rows even when fewer were selected.
    const QRect offered(QPoint(columns.front(), rows->top()), QPoint(columns.back(), rows->bottom()));
    for (const ToolInput::NumberColumn& c : ToolInput::numberColumns(m_access.activeSheet(), offered))
        if (c.column != group && !c.noAmount())
            totals.insert(c.column);
    tools.stSubtotalCols = totals;
}

bool DataToolCommands::subtotalsMayOpen() {
    return DataBesideQuestion::settle(*m_context);
}

std::optional<QRect> DataToolCommands::subtotalBlock() const {
    // These are the columns the user may choose from, which can be fewer than the columns that
    // move. For a selection of B1:C20 in a block of A1:E20 this gives B1:C20, while subtotalRows
    // gives A1:E20.
    if (const std::optional<DataBlock> data = m_access.dataBlock())
        return data->rect();
    return std::nullopt;
}

std::optional<QRect> DataToolCommands::subtotalRows() const {
    const std::optional<DataBlock> data = m_access.dataBlock();
    if (!data)
        return std::nullopt;
    // A selection narrower than its block, kept as it is, narrows only the
    // columns offered: the rows are the block's, under its header.
    const DataBlock::Range& r = data->extension() ? data->block : data->range;
    return QRect(QPoint(std::min(r.left, data->block.left), r.headerRow),
                 QPoint(std::max(r.right, data->block.right), r.lastRow));
}

QList<int> DataToolCommands::subtotalColumns() const {
    QList<int> columns;
    if (const std::optional<QRect> block = subtotalBlock())
        for (int col = block->left(); col <= block->right(); ++col)
            columns.append(col);
    return columns;
}

QString DataToolCommands::subtotalColumnName(int col) const {
    // The header is read from the top of subtotalRows and not of subtotalBlock. A narrow selection
    // that starts further down thus still shows the block's header texts instead of values from
    // its first row.
    if (const std::optional<QRect> block = subtotalRows()) {
        const QString header = m_access.activeSheet().cellAt(block->top(), col).value();
        if (!header.isEmpty())
            return header;
    }
    return LumeraDocument::columnLetter(col);
}

// Inserts summary rows below the groups of the block. It returns false only with a message in
// stMessage; without a sheet, a block or any row under the header there is nothing to do and it
// returns true.
bool DataToolCommands::performSubtotals() {
    EditorContext& ctx = *m_context;
    if (!m_access.hasActiveSheet())
        return true;
    DataToolState& tools = ctx.state.dataTools;
    auto action = ctx.state.action();
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    if (tools.stSubtotalCols().isEmpty()) {
        tools.stMessage = QStringLiteral("Choose at least one column to subtotal.");
        return false;
    }
    const std::optional<QRect> offered = subtotalBlock();
    // The summary rows span the whole block's columns, even where the user
    // kept to part of them: a line's cells stay on one row.
    const std::optional<QRect> block = subtotalRows();
    // A height of 1 is the header row alone, with no data to group.
    if (!offered || !block || block->height() < 2)
        return true;
    // The choice may date from another selection, so it is compared with the columns offered now.
    // Stale columns to total are dropped without a message further down.
    if (tools.stGroupByCol() < offered->left() || tools.stGroupByCol() > offered->right()) {
        tools.stMessage = QStringLiteral("Choose the column to group by among the block's columns.");
        return false;
    }
    // The block's cells move, and every cell below it in its columns is pushed down.
    if (!SheetProtection::allows(sheet, ProtectedAction::EditContents,
                                 QRect(block->left(), block->top() + 1, block->width(),
                                       std::max(1, sheet.rowCount() - block->top() - 1)))) {
        tools.stMessage = protectedMessage();
        return false;
    }
    // A trial move starting just below the header tests the merges while the sheet is still
    // unchanged. A merge reaching past the block's columns would be torn apart when the rows below
    // are pushed down.
    if (RowMoves{block->top() + 1, 1, {0, -1}, block->left(), block->right()}.settled(sheet).tearsMerge(sheet)) {
        tools.stMessage = mergeAcrossMessage();
        return false;
    }
    Subtotals::Request request;
    request.groupColumn = tools.stGroupByCol();
    request.function = tools.stFunction();
    for (int col : tools.stSubtotalCols())
        if (col >= offered->left() && col <= offered->right())
            request.columns.insert(col);
    // The request combines both areas: its group and total columns come from the offered ones,
    // while the block whose rows move is the full width.
    request.block = block;
    // Under a filter on the group column, the summaries of the groups it
    // shows show too (and the grand row), as the filter is applied again
    // over its block grown by them.
    const auto showSummaries = [&](SheetViewIndexes& view) {
        // Nothing is added when the filter belongs elsewhere or has no entry for the group column.
        // The contains test also matters for the next line, where the subscript would otherwise
        // create an entry and start a filter on that column.
        if (view.filterElsewhere || !view.autoFilterValues.contains(request.groupColumn))
            return;
        QSet<QString>& shown = view.autoFilterValues[request.groupColumn];
        // The labels are collected in a second set, because inserting into shown while looping
        // over it would disturb the loop and could add labels of labels.
        QSet<QString> labels;
        for (const QString& group : std::as_const(shown))
            labels.insert(RowFilter::keyOf(Subtotals::label(group, request.function)));
        labels.insert(RowFilter::keyOf(Subtotals::grandLabel(request.function)));
        shown.unite(labels);
    };
    // The refusal text decides the outcome, not the result of moveSheetRows: if nothing was
    // inserted and no reason was given, the command still counts as done.
    QString refusal;
    moveSheetRows(
        QStringLiteral("Subtotals"),
        [&](LumeraDocument& doc, RowMoves& made) { return Subtotals::apply(doc, index, request, &made, &refusal); },
        showSummaries);
    if (!refusal.isEmpty()) {
        tools.stMessage = refusal;
        return false;
    }
    return true;
}

// Text to columns -----------------------------------------------------------

namespace {

// Preview and command both take their options from here, so the preview splits the text the way
// the command will. A custom delimiter may still be empty at this point; performTextToColumns
// refuses that before it plans anything.
TextToColumns::Options splitOptions(const DataToolState& tools) {
    TextToColumns::Options options;
    options.delimiter = tools.ttcDelimiter() == u"CUSTOM" ? tools.ttcCustomDelimiter() : tools.ttcDelimiter();
    options.consecutiveAsOne = tools.ttcConsecutiveAsOne();
    return options;
}

} // namespace

void DataToolCommands::textToColumnsOnAppear() {
    auto action = m_context->state.action();
    m_context->state.dataTools.ttcMessage = QString();
    updateTextToColumnsPreview();
}

void DataToolCommands::updateTextToColumnsPreview() {
    DataToolState& tools = m_context->state.dataTools;
    auto action = m_context->state.action();
    // A changed choice answers an earlier refusal: its reason goes.
    tools.ttcMessage = QString();
    const OptionalAddress cell = m_context->state.selection.selectedCell();
    if (!cell || !m_access.hasActiveSheet()) {
        // Without a current cell the old preview is emptied, so it does not show the split of a
        // cell that is no longer selected.
        tools.ttcPreviewRows = QList<QStringList>();
        return;
    }
    // The preview only reads the sheet, starting at the current cell; it makes no document change
    // and no undo step.
    tools.ttcPreviewRows = TextToColumns::preview(m_access.activeSheet(), cell->col, cell->row, splitOptions(tools));
}

// Splits the texts of one column into the columns from there on. The plan is made first and
// checked as a whole, so either all of its rows are written or none. False comes with a reason in
// ttcMessage.
bool DataToolCommands::performTextToColumns() {
    EditorContext& ctx = *m_context;
    const OptionalAddress cell = ctx.state.selection.selectedCell();
    if (!cell || !m_access.hasActiveSheet())
        return true;
    DataToolState& tools = ctx.state.dataTools;
    auto action = ctx.state.action();
    // The current cell's column, over the rows of the range.
    const CellAddress anchor = ctx.state.selection.anchor().value_or(*cell);
    const OptionalAddress end = ctx.state.selection.selectionEnd();
    // The selection may have been drawn upwards, so the rows are put in order: an anchor at row 7
    // and an end at row 3 give 3 to 7. Without an end both are the anchor's row.
    const int top = std::min(anchor.row, end ? end->row : anchor.row);
    const int bottom = std::max(anchor.row, end ? end->row : anchor.row);
    const TextToColumns::Options options = splitOptions(tools);
    if (options.delimiter.isEmpty()) {
        tools.ttcMessage = QStringLiteral("Enter a custom delimiter.");
        return false;
    }
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    // Only the current cell's column is split, even if the selection is wider. A plan with nothing
    // to write ends the command without an undo step.
    const TextToColumns::Plan plan = TextToColumns::plan(sheet, cell->col, top, bottom, options);
    if (plan.written.isEmpty())
        return true;
    if (!SheetProtection::allows(sheet, ProtectedAction::EditContents, plan.written)) {
        tools.ttcMessage = protectedMessage();
        return false;
    }
    // The parts replace an array whole or not at all.
    QList<QRect> written;
    // Rows can have different numbers of parts, so each gets a rectangle of its own width, cut off
    // at the sheet's last column. With 10 columns left, a row of 12 parts counts as 10 cells wide.
    for (const auto& [row, parts] : plan.rows)
        written.append(QRect(plan.col, row, int(std::min<qsizetype>(parts.size(), kMaxColumns - plan.col)), 1));
    if (const std::optional<QRect> part = ArrayRanges::cutBy(sheet, written)) {
        tools.ttcMessage = ArrayRanges::partMessage(*part);
        return false;
    }
    // The cells change without any row moving, so changeSheetCells fits: it recalculates what
    // reads the split cells and saves the sheet before and after.
    changeSheetCells(index, QStringLiteral("Text to Columns"),
                     [&](LumeraDocument& doc) { TextToColumns::apply(doc.sheets[index], plan); });
    return true;
}
