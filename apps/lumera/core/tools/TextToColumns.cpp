#include "tools/TextToColumns.h"

#include "model/Sheet.h"
#include "model/TextUnits.h"
#include "tools/ToolInput.h"

#include <algorithm>

namespace TextToColumns {

namespace {

// The text a row gives, or none when the cell is a formula's and stays.
std::optional<QString> sourceText(const Sheet& sheet, int row, int col) {
    const Cell& cell = sheet.cellAt(row, col);
    if (cell.hasFormula())
        return std::nullopt;
    return cell.value();
}

} // namespace

QStringList split(const QString& text, const Options& options) {
    QStringList parts = options.delimiter.isEmpty() ? QStringList{text} : text.split(options.delimiter);
    if (options.consecutiveAsOne)
        parts.removeAll(QString());
    return parts;
}

QList<QStringList> preview(const Sheet& sheet, int col, int firstRow, const Options& options, int rows) {
    QList<QStringList> out;
    if (col < 0 || firstRow < 0)
        return out;
    // Rows past the last one holding anything preview nothing.
    const int end = std::min(firstRow + rows, ToolInput::usedRowEnd(sheet));
    for (int r = firstRow; r < end; ++r)
        out.append(split(sheet.cellAt(r, col).value(), options));
    return out;
}

QRect writtenCells(const Sheet& sheet, int col, int top, int bottom, const Options& options) {
    top = std::max(top, 0);
    bottom = std::min(bottom, sheet.rowCount() - 1);
    int first = -1;
    int last = -1;
    int widest = 0;
    for (int r = top; r <= bottom; ++r) {
        const std::optional<QString> text = sourceText(sheet, r, col);
        if (!text)
            continue;
        const int parts = int(split(*text, options).size());
        if (parts == 0)
            continue;
        if (first < 0)
            first = r;
        last = r;
        widest = std::max(widest, parts);
    }
    if (first < 0 || col < 0)
        return {};
    return QRect(col, first, widest, last - first + 1);
}

int apply(Sheet& sheet, int col, int top, int bottom, const Options& options) {
    if (col < 0)
        return 0;
    top = std::max(top, 0);
    bottom = std::min(bottom, sheet.rowCount() - 1);
    int rewritten = 0;
    for (int r = top; r <= bottom; ++r) {
        const std::optional<QString> text = sourceText(sheet, r, col);
        if (!text)
            continue;
        const QStringList parts = split(*text, options);
        if (parts.isEmpty())
            continue;
        const int needed = std::min(col + int(parts.size()), kMaxColumns);
        if (needed > sheet.columnCount())
            sheet.ensureSize(sheet.rowCount(), needed);
        for (int i = 0; i < parts.size() && col + i < kMaxColumns; ++i) {
            Cell cell;
            const QString part = TextUnits::trimBlanks(parts[i]).toString();
            // Data stays data: a part that starts with "=" is not made a formula.
            if (part.startsWith(u'='))
                cell.setText(part);
            else
                cell.setValue(part);
            sheet.setCell(r, col + i, cell);
        }
        ++rewritten;
    }
    return rewritten;
}

} // namespace TextToColumns
