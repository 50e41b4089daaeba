/*
 * Each command is an edit function on one CellFormat, which apply runs over the selection. The
 * selection is first checked against sheet protection; then whole columns go to applyToColumns,
 * while other selections become a list of CellChange that commit writes. Formats are interned, so
 * equal formats share one pointer, and comparing pointers tells whether anything changed. Changes
 * are worked out in full against the unmodified sheet, then written in one modify call, and the
 * undo step is pushed after it. Merging does not go through apply and keeps sheet snapshots for
 * undo.
 */
#include "editor/FormatCommands.h"

#include "editor/CellEditStep.h"
#include "editor/CellWriter.h"
#include "editor/DecimalStep.h"
#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "formatkit/NumberText.h"
#include "editor/SheetProtection.h"
#include "editor/SheetSnapshotStep.h"
#include "editor/ValueCommands.h"
#include "model/ArrayRanges.h"

#include <QCoreApplication>
#include <QHash>

namespace {

// A cell carrying only a format: what format undo steps keep per side.
Cell formatOnly(const CellFormat* format) {
    // The content stays that of a fresh Cell, so changes built from two of these must be written
    // with CellFields::format(). clearAll uses one as its after side with contentAndFormat(), and
    // that is how the contents go.
    Cell cell;
    cell.setFormatPointer(format);
    return cell;
}

// What the cell displays decides, not what it stores: the display value has to parse as a number.
bool showsNumber(const Cell& cell) {
    return NumberText::parse(QStringView(cell.displayValue())).has_value();
}

// Whether a column of `rect` has a look: its empty cells show it, so an
// edit that leaves plain cells as they are still changes them.
bool columnLooksIn(const Sheet& sheet, const QRect& rect) {
    // Both ends are inclusive: a run over columns 2 to 5 meets a rect over columns 5 to 8, because
    // 2 <= 8 and 5 >= 5.
    for (const auto& run : sheet.columnFormats)
        if (run.first <= rect.right() && run.last >= rect.left())
            return true;
    return false;
}

// General cells take the fixed format with decimals when stepped.
void stepIdentifier(CellFormat& f) {
    // Only identifier 0 is replaced; a cell that already has another number format keeps its
    // identifier.
    if (f.numberFormatId == 0)
        f.numberFormatId = 2;
}

} // namespace

// The context must not be null, as m_access is built from the object it points to. The shared
// pointer is kept because the undo steps are given it too.
FormatCommands::FormatCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

std::optional<QRect> FormatCommands::selectedRect() const {
    // Columns are x and rows are y. A QRect made from two corner points includes both, so columns
    // 1 to 3 give right() == 3 and width() == 3, and bottom() is the last selected row.
    if (const std::optional<SelectionRange> r = m_access.selectionRange())
        return QRect(QPoint(r->minCol, r->minRow), QPoint(r->maxCol, r->maxRow));
    // Without a range the selected cell counts as a block of one by one, so the commands work on
    // it in the same way.
    if (const OptionalAddress cell = m_context->state.selection.selectedCell())
        return QRect(cell->col, cell->row, 1, 1);
    return std::nullopt;
}

// The result is none both when there is nothing to format and when protection refuses, but only a
// refusal is reported through SheetProtection::refused. Callers just return.
std::optional<QRect> FormatCommands::allowedRect(ProtectedAction action) const {
    const std::optional<QRect> rect = selectedRect();
    if (!m_access.hasActiveSheet() || !rect)
        return std::nullopt;
    if (!SheetProtection::allows(m_access.activeSheet(), action, *rect)) {
        qCDebug(lcEditor) << "formatting refused: locked cells on a protected sheet";
        SheetProtection::refused(*m_context, action);
        return std::nullopt;
    }
    return rect;
}

// Finds the cells whose look the edit changes and hands them to commit. An edit that returns false
// leaves its cell out of the changes.
void FormatCommands::apply(const QString& actionName, const FormatEdit& edit, bool perCell,
                           bool emptyCellsStay) {
    const std::optional<QRect> rect = allowedRect(ProtectedAction::FormatCells);
    if (!rect)
        return;
    const Sheet& sheet = m_access.activeSheet();
    // Rows the filter hides keep their looks, as they keep their values.
    const std::optional<RowFilter::Active> filter = m_access.activeRowFilter();
    // Column formats cover every row, so this path needs an edit that depends on the format alone
    // and no filter whose hidden rows must be spared. With 100 rows laid out, the selection has to
    // run from row 0 to at least row 99.
    if (!perCell && !emptyCellsStay && !filter && rect->top() == 0 && rect->bottom() >= sheet.rowCount() - 1) {
        // The whole sheet selected is every column, those past the laid-out
        // ones too: a cell typed there later shows the format as well.
        QRect columns = *rect;
        // With 26 columns laid out, a selection of columns 0 to 25 is widened to the last possible
        // column, while one of columns 0 to 24 keeps its right edge.
        if (rect->left() == 0 && rect->right() >= sheet.columnCount() - 1)
            columns.setRight(kMaxColumns - 1);
        applyToColumns(actionName, edit, columns);
        return;
    }
    // Formats repeat across cells: each distinct one is edited and interned once.
    QHash<const CellFormat*, const CellFormat*> edited;
    QList<CellChange> changes;
    const auto visit = [&](int row, int col, const Cell& cell) {
        if (filter && filter->hides(row))
            return;
        // The edit starts from the look the cell shows, its column's when it
        // has none of its own; undo gives back its own. What it gives is the
        // cell's own look, the plain one included.
        const CellFormat* shown = sheet.shownFormat(cell, col);
        // The cache is passed over for perCell edits, since two cells of one format can get
        // different results by their position or content.
        const CellFormat* after = perCell ? nullptr : edited.value(shown);
        if (!after) {
            CellFormat f = *shown;
            if (!edit(f, cell, row, col))
                return;
            after = CellFormat::intern(f);
            if (!perCell)
                edited.insert(shown, after);
        }
        after = sheet.ownFormat(after, col);
        // The address takes the column first, while visit and the edit take the row first; mixing
        // them up would format the mirrored cell.
        if (after != shown)
            changes.append({{col, row}, formatOnly(cell.formatPointer()), formatOnly(after)});
    };
    // Empty cells take the format too, unless the edit leaves them as they
    // are: then only the cells that hold something are visited.
    if (!emptyCellsStay && !perCell) {
        // A trial run on the default cell shows whether empty cells would change. Bold changes it,
        // so empty cells are visited; Clear Formatting gives the default format back, so only
        // stored cells are. The trial says nothing about empty cells that show a column's look,
        // hence the check of columnLooksIn first.
        const Cell& empty = Sheet::defaultCell();
        CellFormat f = empty.format();
        emptyCellsStay = !columnLooksIn(sheet, *rect) &&
                         (!edit(f, empty, rect->top(), rect->left()) || CellFormat::intern(f) == empty.formatPointer());
    }
    // Only the part inside the laid-out grid is counted, in 64 bits so that the product cannot
    // overflow an int. A block of 1024 by 1024 cells is exactly the limit and still gets its empty
    // cells formatted; one more row takes it over.
    const QRect inGrid = rect->intersected(QRect(0, 0, sheet.columnCount(), sheet.rowCount()));
    if (emptyCellsStay || qint64(inGrid.width()) * inGrid.height() > kMaxFormattedCells) {
        sheet.forEachStoredCellIn(rect->top(), rect->left(), rect->bottom(), rect->right(), visit);
        if (!emptyCellsStay) {
            // Formatting every empty cell of a selection this large would
            // fill memory with them; the cells that hold something are done.
            auto action = m_context->state.action();
            // The message is set even if no stored cell changes, in which case commit returns
            // without an edit.
            m_context->state.dialogs.commandRefusal = QCoreApplication::translate(
                "FormatCommands",
                "The selection is too large to format its empty cells: only the cells that hold "
                "something were formatted. Select fewer rows or columns to format empty cells.");
        }
    } else {
        m_access.forEachSelectedCell([&](int row, int col) { visit(row, col, sheet.cellAt(row, col)); });
    }
    commit(actionName, CellFields::format(), *rect, std::move(changes));
}

// Edits a copy of the column formats and collects the cell changes beside it, so the document is
// untouched until both are known. The edit must depend on the format alone, because its result is
// shared by columns and cells.
void FormatCommands::applyToColumns(const QString& actionName, const FormatEdit& edit, const QRect& rect) {
    EditorContext& ctx = *m_context;
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    QHash<const CellFormat*, const CellFormat*> edited;
    const auto editedOf = [&](const CellFormat* before, const Cell& cell, int row, int col) {
        if (const CellFormat* known = edited.value(before))
            return known;
        CellFormat f = *before;
        // A refused edit is remembered as the unchanged format, so the lookup answers for that
        // format next time as well.
        const CellFormat* after = edit(f, cell, row, col) ? CellFormat::intern(f) : before;
        edited.insert(before, after);
        return after;
    };
    // Each stretch of columns of one format takes the edited format; a
    // column left with the default look holds none.
    ColumnRuns<const CellFormat*> columns = sheet.columnFormats;
    const auto editColumns = [&](int first, int last, const CellFormat* before) {
        // The edit sees the default cell at row 0 and the first column of the stretch, which stand
        // for the whole stretch.
        const CellFormat* after = editedOf(before, Sheet::defaultCell(), 0, first);
        if (after == CellFormat::defaultFormat())
            columns.erase(first, last);
        else
            columns.assign(first, last, after);
    };
    // Walks the runs from left to right, with next as the first column not yet edited; this relies
    // on runs in ascending order. For columns 0 to 9 and runs 2 to 4 and 7 to 12, the stretches
    // are 0 to 1, 2 to 4, 5 to 6 and 7 to 9. The gaps start from the default format, and columns
    // 10 to 12 keep theirs. The loop reads the sheet's runs while the edits go to the copy.
    int next = rect.left();
    for (const auto& run : sheet.columnFormats) {
        if (run.last < next)
            continue;
        if (run.first > rect.right())
            break;
        if (run.first > next)
            editColumns(next, run.first - 1, CellFormat::defaultFormat());
        // next moves on before the call, so next - 1 is the last column of this run inside the
        // rect.
        next = std::min(run.last, rect.right()) + 1;
        editColumns(std::max(run.first, rect.left()), next - 1, run.value);
    }
    // Columns to the right of the last run have no format yet; without this step a sheet with no
    // column formats would not change at all.
    if (next <= rect.right())
        editColumns(next, rect.right(), CellFormat::defaultFormat());
    // Cells with a format of their own take the same edit, so what was set
    // shows on them too (a bold column's cells turn bold); cells without
    // one show their column's.
    QList<CellChange> changes;
    // Measures a cell's format against the edited columns. The sheet still holds the old ones
    // here, so asking the sheet would compare with a look that is about to be replaced.
    const auto ownFormat = [&](const CellFormat* format, int col) {
        const CellFormat* const* column = columns.find(col);
        return Sheet::ownFormat(format, column && *column ? *column : CellFormat::defaultFormat());
    };
    sheet.forEachStoredCellIn(rect.top(), rect.left(), rect.bottom(), rect.right(),
                              [&](int row, int col, const Cell& cell) {
                                  if (cell.hasDefaultFormat())
                                      return;
                                  const CellFormat* before = cell.formatPointer();
                                  const CellFormat* after = ownFormat(editedOf(before, cell, row, col), col);
                                  if (after != before)
                                      changes.append({{col, row}, formatOnly(before), formatOnly(after)});
                              });
    // Nothing is written when neither columns nor cells differ, so the change count stays and no
    // empty undo step appears.
    if (columns == sheet.columnFormats && changes.isEmpty())
        return;
    // The copy must be taken before modify, while the sheet still has its old formats. Undo needs
    // the whole sheet because a list of cell changes cannot hold column formats.
    SheetsSnapshot before{{sheet}, {}, {}};
    auto action = ctx.state.action();
    ctx.binding.modify(
        [&](LumeraDocument& doc) {
            // The edited columns are moved into the document here, so neither columns nor the
            // ownFormat helper may be used after this.
            doc.sheets[index].columnFormats = std::move(columns);
            CellWriter::write(ctx, doc, index, CellFields::format(), changes, CellWriter::Side::After);
            ++doc.changeCount;
        },
        DocumentChange::sheet(sheet.id));
    // The after side is read back from the document, so it holds the columns and the cells as
    // written.
    if (ctx.undo)
        ctx.undo->push(std::make_unique<SheetSnapshotStep>(m_context, actionName, std::move(before),
                                                           SheetsSnapshot{{ctx.binding.document().sheets[index]}, {}, {}}));
}

// Does nothing for an empty list. The fields say which parts of each cell are written, and the
// undo step gets the same fields and the same list.
void FormatCommands::commit(const QString& actionName, const CellFields& fields, const QRect& rect,
                            QList<CellChange> changes) {
    if (changes.isEmpty())
        return;
    EditorContext& ctx = *m_context;
    const int index = m_access.activeSheetIndex();
    const QUuid sheetId = ctx.binding.document().sheets[index].id;
    auto action = ctx.state.action();
    ctx.binding.modify(
        [&](LumeraDocument& doc) {
            // The write uses the list before it is moved into the undo step below; the order
            // cannot be swapped.
            CellWriter::write(ctx, doc, index, fields, changes, CellWriter::Side::After);
            ++doc.changeCount;
        },
        DocumentChange::cellRange(sheetId, rect));
    // The step is given the sheet's id rather than its index in the document.
    if (ctx.undo)
        ctx.undo->push(std::make_unique<CellEditStep>(m_context, sheetId, actionName, fields, std::move(changes)));
}

void FormatCommands::toggleBold() {
    // The comma operator runs the assignment first and then returns true, which tells apply to
    // take the edited format. The one-line edits below work the same way.
    apply(QStringLiteral("Bold"), [](CellFormat& f, const Cell&, int, int) { return f.isBold = !f.isBold, true; });
}

void FormatCommands::toggleItalic() {
    apply(QStringLiteral("Italic"),
          [](CellFormat& f, const Cell&, int, int) { return f.isItalic = !f.isItalic, true; });
}

void FormatCommands::toggleUnderline() {
    apply(QStringLiteral("Underline"),
          [](CellFormat& f, const Cell&, int, int) { return f.isUnderline = !f.isUnderline, true; });
}

void FormatCommands::toggleStrikethrough() {
    apply(QStringLiteral("Strikethrough"),
          [](CellFormat& f, const Cell&, int, int) { return f.isStrikethrough = !f.isStrikethrough, true; });
}

void FormatCommands::toggleWrapText() {
    apply(QStringLiteral("Wrap Text"),
          [](CellFormat& f, const Cell&, int, int) { return f.wrapText = !f.wrapText, true; });
}

void FormatCommands::setLocked(bool locked) {
    // apply alone would let this through on a protected sheet whose options allow formatting, so
    // the check stands before it. It returns without a message.
    if (!m_access.hasActiveSheet() || m_access.activeSheet().isProtected)
        return;
    apply(locked ? QStringLiteral("Lock Cells") : QStringLiteral("Unlock Cells"),
          [locked](CellFormat& f, const Cell&, int, int) { return f.isLocked = locked, true; });
}

void FormatCommands::setAlignment(CellAlignment alignment) {
    apply(QStringLiteral("Alignment"),
          [alignment](CellFormat& f, const Cell&, int, int) { return f.alignment = alignment, true; });
}

void FormatCommands::setFillColor(const std::optional<QString>& hex) {
    // Capturing by reference is enough, because apply runs the edit before it returns and does not
    // keep it.
    apply(QStringLiteral("Fill Color"), [&hex](CellFormat& f, const Cell&, int, int) { return f.fillColor = hex, true; });
}

void FormatCommands::setFontColor(const std::optional<QString>& hex) {
    apply(QStringLiteral("Font Color"), [&hex](CellFormat& f, const Cell&, int, int) { return f.fontColor = hex, true; });
}

void FormatCommands::setFontSize(double points) {
    apply(QStringLiteral("Font Size"), [points](CellFormat& f, const Cell&, int, int) { return f.fontSize = points, true; });
}

void FormatCommands::setFontName(const QString& name) {
    apply(QStringLiteral("Font"), [&name](CellFormat& f, const Cell&, int, int) { return f.fontName = name, true; });
}

// The rectangle is only needed to tell edge cells from inner ones. Protection is not checked here,
// as apply does that itself.
void FormatCommands::setBorders(BorderStyle style) {
    const std::optional<QRect> rect = selectedRect();
    if (!rect)
        return;
    const QRect r = *rect;
    apply(
        QStringLiteral("Borders"),
        [style, r](CellFormat& f, const Cell&, int row, int col) {
            // All and None treat every cell alike, so they can share results and format whole
            // columns. Outside and ThickBottom depend on the cell's place, so they are passed as
            // perCell.
            switch (style) {
            case BorderStyle::All:
            case BorderStyle::None: {
                const bool on = style == BorderStyle::All;
                f.borderTop = f.borderBottom = f.borderLeft = f.borderRight = on;
                f.borderThickBottom = false;
                return true;
            }
            case BorderStyle::Outside:
                // Each flag is assigned, not just set. In a block of rows and columns 1 to 3, cell
                // (1, 1) gets top and left, and cell (2, 2) loses all four.
                f.borderTop = row == r.top();
                f.borderBottom = row == r.bottom();
                f.borderLeft = col == r.left();
                f.borderRight = col == r.right();
                f.borderThickBottom = false;
                return true;
            case BorderStyle::ThickBottom:
                // Rows above the last are left alone, so their borders survive.
                if (row != r.bottom())
                    return false;
                // The thick line takes the place of the thin one, so a cell does not carry both
                // flags.
                f.borderBottom = false;
                f.borderThickBottom = true;
                return true;
            }
            // Reached only by a value that no case handles; the cell is then left as it is.
            return false;
        },
        style == BorderStyle::Outside || style == BorderStyle::ThickBottom);
}

void FormatCommands::setNumberFormat(int id, const QString& code) {
    apply(QStringLiteral("Number Format"), [id, &code](CellFormat& f, const Cell&, int, int) {
        // The identifier and the code are set together so that they describe the same format.
        f.numberFormatId = id;
        f.numberFormat = code;
        return true;
    });
}

void FormatCommands::setNumberFormatCode(const QString& code) {
    apply(QStringLiteral("Number Format"), [&code](CellFormat& f, const Cell&, int, int) {
        f.numberFormat = code;
        return true;
    });
}

// Whether a cell changes depends on its content, so the edit is perCell and two cells of one
// format may differ. Empty cells are not visited, and whole columns are handled cell by cell,
// leaving the column formats as they are.
void FormatCommands::increaseDecimal() {
    apply(
        QStringLiteral("Increase Decimal"),
        [](CellFormat& f, const Cell& cell, int, int) {
            if (!showsNumber(cell))
                return false;
            f.numberFormat = DecimalStep::increased(f.numberFormat);
            stepIdentifier(f);
            return true;
        },
        true, true);
}

void FormatCommands::decreaseDecimal() {
    apply(
        QStringLiteral("Decrease Decimal"),
        [](CellFormat& f, const Cell& cell, int, int) {
            if (!showsNumber(cell))
                return false;
            // When there is no shorter code the present one stays, but a general cell still
            // becomes identifier 2 below.
            if (const std::optional<QString> code = DecimalStep::decreased(f.numberFormat))
                f.numberFormat = code;
            stepIdentifier(f);
            return true;
        },
        true, true);
}

void FormatCommands::clearFormatting() {
    apply(QStringLiteral("Clear Formatting"), [](CellFormat& f, const Cell&, int, int) {
        // The lock is read before the format is overwritten; otherwise an unlocked cell would come
        // back with the lock setting of a new cell.
        const bool locked = f.isLocked;
        f = CellFormat();
        f.isLocked = locked;
        return true;
    });
}

void FormatCommands::clearAll() {
    // The contents go too, so the permission asked for is editing contents, not formatting cells.
    const std::optional<QRect> rect = allowedRect(ProtectedAction::EditContents);
    if (!rect)
        return;
    const Sheet& sheet = m_access.activeSheet();
    // Empty cells have nothing to clear: the pass costs what the block
    // holds. What the filter hides is not cleared.
    const std::optional<RowFilter::Active> filter = m_access.activeRowFilter();
    // An array is cleared whole or not at all.
    if (const std::optional<QRect> part =
            ArrayRanges::cutBy(sheet, filter ? filter->shownBands(*rect) : QList<QRect>{*rect})) {
        // Returns before any change is collected, so a refusal leaves the other selected cells
        // uncleared as well.
        ValueCommands(m_context).refuseArrayPart(*part);
        return;
    }
    QList<CellChange> changes;
    sheet.forEachStoredCellIn(rect->top(), rect->left(), rect->bottom(), rect->right(),
                              [&](int row, int col, const Cell& cell) {
                                  if (filter && filter->hides(row))
                                      return;
                                  CellFormat cleared;
                                  // The lock kept is the one the cell shows, which may come from
                                  // its column. ownFormat then turns the cleared look into what
                                  // the cell has to store in that column.
                                  cleared.isLocked = sheet.shownFormat(cell, col)->isLocked;
                                  const CellFormat* format = sheet.ownFormat(CellFormat::intern(cleared), col);
                                  // Skips stored cells that are already clear. The formula is
                                  // tested separately, so a cell with one is cleared even when it
                                  // counts as empty.
                                  if (cell.isEmpty() && !cell.hasFormula() && cell.formatPointer() == format)
                                      return;
                                  // The before side is the full cell, since undo has to bring back
                                  // its contents and not just its format.
                                  changes.append({{col, row}, cell, formatOnly(format)});
                              });
    commit(QStringLiteral("Clear All"), CellFields::contentAndFormat(), *rect, std::move(changes));
}

// Needs a range: a single selected cell is not enough here, unlike in selectedRect. Only the list
// of merged regions is edited; the contents of the covered cells are not touched.
void FormatCommands::toggleMergeCells() {
    EditorContext& ctx = *m_context;
    const std::optional<SelectionRange> range = m_access.selectionRange();
    if (!m_access.hasActiveSheet() || !range)
        return;
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    const QRect rect(QPoint(range->minCol, range->minRow), QPoint(range->maxCol, range->maxRow));
    if (!SheetProtection::allows(sheet, ProtectedAction::FormatCells, rect)) {
        qCDebug(lcEditor) << "merge refused: locked cells on a protected sheet";
        SheetProtection::refused(*m_context, ProtectedAction::FormatCells);
        return;
    }
    // The order is start column, start row, end column, end row, and the comparison below needs
    // all four to match.
    const MergedRegion selected{range->minCol, range->minRow, range->maxCol, range->maxRow};
    QList<MergedRegion> regions = sheet.mergedRegions;
    if (const qsizetype same = regions.indexOf(selected); same >= 0) {
        regions.removeAt(same);
    } else {
        // Two blocks overlap unless one ends before the other starts in columns or in rows. With
        // columns and rows 1 to 3 selected, a region starting at column 3, row 3 shares that cell
        // and goes; one starting at column 4 stays.
        regions.removeIf([&](const MergedRegion& m) {
            return !(selected.endCol < m.startCol || m.endCol < selected.startCol || selected.endRow < m.startRow ||
                     m.endRow < selected.startRow);
        });
        regions.append(selected);
    }
    // Copied before modify, so that undo gets the regions as they were, including those the new
    // merge removed.
    SheetsSnapshot before{{sheet}, {}, {}};
    auto action = ctx.state.action();
    ctx.binding.modify([&](LumeraDocument& doc) { doc.sheets[index].mergedRegions = regions; },
                       DocumentChange::sheet(sheet.id));
    if (ctx.undo)
        ctx.undo->push(std::make_unique<SheetSnapshotStep>(m_context, QStringLiteral("Merge Cells"),
                                                           std::move(before),
                                                           SheetsSnapshot{{ctx.binding.document().sheets[index]}, {}, {}}));
}
