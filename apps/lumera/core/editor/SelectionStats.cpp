#include "editor/SelectionStats.h"

#include "editor/CellAccess.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "editor/EditorSheetRead.h"

#include "formatkit/NumberText.h"

#include <QString>
#include <cmath>
#include <span>
#include <string>

namespace {

// The number a cell shows, read from its typed value where that gives the same
// figure as its shown text would (a number kept in its canonical text), else
// from the shown text.
std::optional<double> shownNumber(const Cell& cell) {
    const CellValue value = cell.shownValue();
    switch (value.kind()) {
    case CellKind::Empty:
        return std::nullopt;
    case CellKind::Number:
        // A canonical text reads back to the same double; a typed text
        // ("50%", "$5") is read as shown.
        // Zero's text is "0" whatever its sign.
        if (value.typedText().isEmpty() && std::isfinite(value.numberValue()))
            return value.numberValue() == 0 ? 0.0 : value.numberValue();
        break;
    default:
        break;
    }
    return SelectionStats::numericValue(value.text());
}

} // namespace

std::optional<double> SelectionStats::numericValue(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    // Most texts fail at their first letter: no buffer is made for them.
    char stackBuf[128];
    std::string heapBuf;
    char* buf = stackBuf;
    if (text.size() >= qsizetype(sizeof stackBuf)) {
        heapBuf.resize(size_t(text.size()));
        buf = heapBuf.data();
    }
    size_t n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'$' || u == u'%')
            continue;
        if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u'+' || u == u'-' || u == u'e' || u == u'E'))
            return std::nullopt;
        buf[n++] = char(u);
    }
    return NumberText::parse(std::string_view(buf, n));
}

SelectionStats SelectionStats::compute(const EditorContext& context) {
    SelectionStats stats;
    const CellAccess access(context);
    if (!access.hasActiveSheet())
        return stats;
    SelectionRange range;
    if (const auto r = access.selectionRange()) {
        range = *r;
    } else if (const OptionalAddress cell = context.state.selection.selectedCell()) {
        range = {cell->col, cell->col, cell->row, cell->row};
    } else {
        return stats;
    }
    // Cells past the stored ones are empty defaults: skip them unread.
    const Sheet& sheet = access.activeSheet();
    const int lastRow = qMin(range.maxRow, EditorSheetRead::storedRows(sheet) - 1);
    const int lastCol = qMin(range.maxCol, EditorSheetRead::columnCount(sheet) - 1);
    // Rows the auto filter hides are not counted.
    const std::optional<RowFilter::Active> filter = access.activeRowFilter();
    double sum = 0, low = 0, high = 0;
    sheet.forEachStoredRunIn(range.minRow, range.minCol, lastRow, lastCol,
                             [&](int row, int, std::span<const Cell> cells) {
                                 if (filter && filter->hides(row))
                                     return;
                                 for (const Cell& cell : cells) {
                                     const auto value = shownNumber(cell);
                                     if (!value)
                                         continue;
                                     if (stats.count == 0)
                                         low = high = *value;
                                     sum += *value;
                                     low = qMin(low, *value);
                                     high = qMax(high, *value);
                                     ++stats.count;
                                 }
                             });
    if (stats.count > 0) {
        stats.sum = sum;
        stats.average = sum / stats.count;
        stats.min = low;
        stats.max = high;
    }
    return stats;
}
