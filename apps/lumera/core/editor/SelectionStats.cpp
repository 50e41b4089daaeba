#include "editor/SelectionStats.h"

#include "editor/CellAccess.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "editor/EditorSheetRead.h"

#include <QString>
#include <cmath>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// sign? (digits ('.' digits?)? | '.' digits) (('e'|'E') sign? digits)?
bool isPlainDecimal(const QByteArray& s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(s[i]))
        ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && isDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        qsizetype exponent = 0;
        while (i < n && isDigit(s[i]))
            ++i, ++exponent;
        if (exponent == 0)
            return false;
    }
    return i == n;
}

} // namespace

std::optional<double> SelectionStats::numericValue(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    QByteArray plain;
    plain.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'$' || u == u'%')
            continue;
        if (u > 0x7f)
            return std::nullopt;
        plain.append(char(u));
    }
    if (!isPlainDecimal(plain))
        return std::nullopt;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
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
    double sum = 0, low = 0, high = 0;
    for (int row = range.minRow; row <= lastRow; ++row) {
        for (int col = range.minCol; col <= lastCol; ++col) {
            const auto value = numericValue(sheet.cellAt(row, col).displayValue());
            if (!value)
                continue;
            if (stats.count == 0)
                low = high = *value;
            sum += *value;
            low = qMin(low, *value);
            high = qMax(high, *value);
            ++stats.count;
        }
    }
    if (stats.count > 0) {
        stats.sum = sum;
        stats.average = sum / stats.count;
        stats.min = low;
        stats.max = high;
    }
    return stats;
}
