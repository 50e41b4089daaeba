#include "editor/SortCommands.h"

#include "editor/DataBesideQuestion.h"
#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "tools/CellOrder.h"
#include "tools/RowMoves.h"
#include "editor/SheetProtection.h"
#include "editor/SheetSnapshotStep.h"
#include "editor/SheetViewIndexes.h"
#include "editor/ValueCommands.h"
#include "model/ArrayRanges.h"

#include <QCoreApplication>
#include <QRect>
#include <algorithm>
#include <numeric>

namespace {

// The last row from `first` to `limit` holding content in any of columns
// left..right; `first` when there is none.
int lastContentRow(const Sheet& sheet, int first, int limit, int left, int right) {
    for (int r = std::min({sheet.storedRowEnd(), sheet.rowCount(), limit + 1}) - 1; r > first; --r) {
        const Sheet::RowView row = sheet.storedRow(r);
        for (size_t c = size_t(std::max(left, 0)); c <= size_t(right) && c < row.size(); ++c) {
            if (CellOrder::hasContent(row[c]))
                return r;
        }
    }
    return first;
}

// Rows first..last of columns left..right move in blocks of this many rows:
// the height of the merged cells among them (1 without merges spanning rows).
// None when a merge reaches out of the rows, the merges differ in height, a
// block would cut one, or a block holds no merge joining its rows (rows that
// nothing joins would travel together, ordered by the first one's key).
std::optional<int> mergedBlockHeight(const Sheet& sheet, int first, int last, int left, int right) {
    const auto beside = [&](const MergedRegion& m) {
        return std::max(m.startCol, m.endCol) < left || std::min(m.startCol, m.endCol) > right;
    };
    int height = 1;
    for (const MergedRegion& m : sheet.mergedRegions) {
        if (m.endRow < first || m.startRow > last || beside(m))
            continue;
        if (m.startRow < first || m.endRow > last)
            return std::nullopt;
        const int h = m.endRow - m.startRow + 1;
        if (h == 1)
            continue;
        if (height != 1 && h != height)
            return std::nullopt;
        height = h;
    }
    if (height == 1)
        return 1;
    if ((last - first + 1) % height != 0)
        return std::nullopt;
    std::vector<bool> joined(size_t((last - first + 1) / height), false);
    for (const MergedRegion& m : sheet.mergedRegions) {
        if (m.startRow < first || m.endRow > last || m.endRow == m.startRow || beside(m))
            continue;
        if ((m.startRow - first) % height != 0)
            return std::nullopt;
        joined[size_t((m.startRow - first) / height)] = true;
    }
    if (std::find(joined.begin(), joined.end(), false) != joined.end())
        return std::nullopt;
    return height;
}

} // namespace

SortCommands::SortCommands(const std::shared_ptr<EditorContext>& context) : m_context(context), m_access(*context) {}

void SortCommands::sortColumn(bool ascending) {
    const OptionalAddress cell = m_context->state.selection.selectedCell();
    if (!cell || !m_access.dataBlock() || !DataBesideQuestion::settle(*m_context))
        return;
    const std::optional<DataBlock> data = m_access.dataBlock();
    if (!data)
        return;
    const Sheet& sheet = m_access.activeSheet();
    // The rows run to the block's last row holding anything, so a line whose
    // key is empty moves with the others (to the end).
    const DataBlock::Range& r = data->range;
    const int first = r.headerRow + (data->hasHeader(sheet) ? 1 : 0);
    sortRows(first, lastContentRow(sheet, first, r.lastRow, r.left, r.right), {SortKey{cell->col, ascending}},
             false, r.left, r.right);
}

bool SortCommands::multiSortMayOpen() {
    return DataBesideQuestion::settle(*m_context);
}

void SortCommands::multiSortOnAppear() {
    const std::optional<DataBlock> data = m_access.dataBlock();
    if (!data)
        return;
    auto action = m_context->state.action();
    SortState& sort = m_context->state.sort;
    sort.sortHasHeader = data->hasHeader(m_access.activeSheet());
    // The first key is the column the user is in.
    if (const OptionalAddress cell = m_context->state.selection.selectedCell();
        cell && cell->col >= data->range.left && cell->col <= data->range.right)
        sort.sortKey1Col = cell->col;
}

SortCommands::Area SortCommands::multiSortArea() const {
    Area area;
    const std::optional<DataBlock> data = m_access.dataBlock();
    if (!data)
        return area; // nothing around the current cell: no rows to sort
    const RowFilter::Range& block = data->range;
    const Sheet& sheet = m_access.activeSheet();
    const bool header = m_context->state.sort.sortHasHeader();
    if (header)
        area.headerRow = block.headerRow;
    area.first = block.headerRow + (header ? 1 : 0);
    area.leftCol = block.left;
    area.rightCol = block.right;
    area.last = lastContentRow(sheet, area.first, block.lastRow, area.leftCol, area.rightCol);
    return area;
}

void SortCommands::performMultiSort() {
    if (!m_access.hasActiveSheet())
        return;
    const SortState& s = m_context->state.sort;
    QList<SortKey> keys;
    for (const SortKey& k : {SortKey{s.sortKey1Col(), s.sortKey1Asc()}, SortKey{s.sortKey2Col(), s.sortKey2Asc()},
                             SortKey{s.sortKey3Col(), s.sortKey3Asc()}}) {
        if (k.column >= 0)
            keys.append(k);
    }
    const Area area = multiSortArea();
    sortRows(area.first, area.last, keys, s.sortCaseSensitive(), area.leftCol, area.rightCol);
}

std::optional<QString> SortCommands::multiSortBlocker() const {
    if (!m_access.hasActiveSheet() || !m_access.activeSheet().isProtected)
        return std::nullopt;
    const Sheet& sheet = m_access.activeSheet();
    const Area area = multiSortArea();
    const int first = area.first;
    const int last = std::min(area.last, sheet.rowCount() - 1);
    if (last <= first || mayReorder(sheet, first, last, area.leftCol, area.rightCol))
        return std::nullopt;
    return QCoreApplication::translate("SortCommands", "The sheet is protected: its locked cells cannot be sorted.");
}

bool SortCommands::mayReorder(const Sheet& sheet, int first, int last, int left, int right) {
    left = std::max(left, 0);
    right = std::min(right, std::max(left, sheet.columnCount() - 1));
    return SheetProtection::allows(sheet, ProtectedAction::Sort,
                                   QRect(left, first, right - left + 1, last - first + 1));
}

void SortCommands::sortRows(int first, int last, const QList<SortKey>& keys, bool caseSensitive, int left,
                            int right) {
    EditorContext& ctx = *m_context;
    if (!m_access.hasActiveSheet() || keys.isEmpty())
        return;
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    first = std::max(first, 0);
    last = std::min(last, sheet.rowCount() - 1);
    if (last <= first)
        return;
    if (!mayReorder(sheet, first, last, left, right)) {
        qCDebug(lcEditor) << "sort refused on a protected sheet";
        SheetProtection::refused(*m_context, ProtectedAction::Sort);
        return;
    }
    // Sorting rows one by one would pull a merged block's text out of it.
    const auto refuseMerges = [&] {
        auto action = ctx.state.action();
        ctx.state.dialogs.commandRefusal = QCoreApplication::translate(
            "SortCommands", "The rows to sort cut through merged cells. Sort a range that holds whole merged "
                            "cells of the same height, or unmerge them first.");
    };
    const std::optional<int> block = mergedBlockHeight(sheet, first, last, left, right);
    if (!block) {
        refuseMerges();
        return;
    }
    const int h = *block;
    // A key read from an array of several rows would sort rows by results
    // that stay where they are: refused, as is a move that cuts an array.
    const QRect rows(QPoint(std::max(left, 0), first), QPoint(std::min(right, kMaxColumns - 1), last));
    for (const QRect& range : ArrayRanges::meeting(sheet, rows)) {
        if (range.height() > 1 && std::any_of(keys.cbegin(), keys.cend(), [&](const SortKey& k) {
                return k.column >= range.left() && k.column <= range.right();
            })) {
            ValueCommands(m_context).refuseArrayPart(range);
            return;
        }
    }

    // Keys are read once per block (its first row), not at every comparison.
    const int n = last - first + 1;
    const int blocks = n / h;
    // Both sorts, the filter lists and SORT collate texts alike.
    const CellOrder cellOrder(ctx.locale, caseSensitive);
    std::vector<std::vector<CellOrder::Key>> values(size_t(keys.size()));
    for (qsizetype k = 0; k < keys.size(); ++k) {
        std::vector<CellOrder::Key>& column = values[size_t(k)];
        column.reserve(size_t(blocks));
        for (int r = first; r <= last; r += h)
            column.push_back(cellOrder.key(sheet.cellAt(r, keys[k].column)));
    }
    std::vector<int> blockOrder(static_cast<size_t>(blocks));
    std::iota(blockOrder.begin(), blockOrder.end(), 0);
    std::stable_sort(blockOrder.begin(), blockOrder.end(), [&](int a, int b) {
        for (qsizetype k = 0; k < keys.size(); ++k) {
            const std::vector<CellOrder::Key>& column = values[size_t(k)];
            if (column[size_t(a)].empty != column[size_t(b)].empty)
                return column[size_t(b)].empty;
            const int c = CellOrder::compare(column[size_t(a)], column[size_t(b)]);
            if (c != 0)
                return keys[k].ascending ? c < 0 : c > 0;
        }
        return false;
    });
    std::vector<int> order(static_cast<size_t>(n));
    for (int b = 0; b < blocks; ++b)
        for (int j = 0; j < h; ++j)
            order[size_t(b * h + j)] = blockOrder[size_t(b)] * h + j;
    int moved = 0;
    for (int i = 0; i < n; ++i)
        moved += order[size_t(i)] != i;
    if (moved == 0) {
        // Rows already in order: the sort is still the user's last command,
        // the one Undo names and takes back (as in LibreOffice), not the one
        // before it.
        if (ctx.undo)
            ctx.undo->push(std::make_unique<SheetSnapshotStep>(m_context, QStringLiteral("Sort"),
                                                               SheetsSnapshot{{sheet}, {}, {}},
                                                               SheetsSnapshot{{sheet}, {}, {}}));
        return;
    }

    const RowMoves moves = RowMoves{first, n, order, left, right}.settled(sheet);
    if (moves.tearsMerge(sheet)) {
        refuseMerges();
        return;
    }
    if (const std::optional<QRect> part = moves.arrays(sheet).cut) {
        ValueCommands(m_context).refuseArrayPart(*part);
        return;
    }
    const Sheet before = sheet;
    const SheetViewIndexes viewBefore = SheetViewIndexes::of(ctx);
    const SheetViewIndexes viewAfter = viewBefore.moved(moves);
    auto action = ctx.state.action();
    ctx.binding.modify(
        [&](LumeraDocument& doc) {
            // Rows move with their formulas, comments, merges and rules.
            moves.apply(doc, index);
            viewAfter.keepFilterIn(doc.sheets[index]);
            // The grid changed under the kept calculator (the saved copy keeps
            // the old storage): the sheet is evaluated again.
            ctx.calculators.recalculate(doc, index, {});
            ++doc.changeCount;
        },
        DocumentChange::workbook());
    viewAfter.applyTo(ctx);
    qCDebug(lcEditor) << "sorted" << n << "rows on sheet" << index;
    if (ctx.undo)
        ctx.undo->push(std::make_unique<SheetSnapshotStep>(
            m_context, QStringLiteral("Sort"), SheetsSnapshot{{before}, {}, viewBefore.restorer()},
            SheetsSnapshot{{ctx.binding.document().sheets[index]}, {}, viewAfter.restorer()}));
}
