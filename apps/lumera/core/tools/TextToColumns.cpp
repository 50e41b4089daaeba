/*
 * Splits the texts of one column and spreads the parts to the right in two stages. plan() reads
 * and splits without writing, and gives the rectangle that would be filled, so a caller can check
 * it first. apply() then writes exactly those rows, and trims each part only at that point.
 * preview() goes through the same split() for a few rows.
 */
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
    // QString::split() with an empty separator would cut between all characters, so that case is
    // handled apart. "a,,b" at "," gives "a", "" and "b"; consecutiveAsOne leaves "a" and "b".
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

Plan plan(const Sheet& sheet, int col, int top, int bottom, const Options& options) {
    Plan out;
    out.col = col;
    if (col < 0)
        return out;
    top = std::max(top, 0);
    bottom = std::min(bottom, sheet.rowCount() - 1);
    int widest = 0;
    for (int r = top; r <= bottom; ++r) {
        const std::optional<QString> text = sourceText(sheet, r, col);
        if (!text)
            continue;
        QStringList parts = split(*text, options);
        // Only consecutiveAsOne can leave no parts, for a text that is empty or all delimiters.
        // Such a row stays out of the plan and keeps its cell.
        if (parts.isEmpty())
            continue;
        widest = std::max(widest, int(std::min<qsizetype>(parts.size(), kMaxColumns - col)));
        out.rows.emplace_back(r, std::move(parts));
    }
    // Rows were added in ascending order, so the first and last give the height: rows 2 and 5 make
    // it 4, skipped rows between them included.
    if (!out.rows.empty())
        out.written = QRect(col, out.rows.front().first, widest, out.rows.back().first - out.rows.front().first + 1);
    return out;
}

void apply(Sheet& sheet, const Plan& plan) {
    // An empty rectangle stands for a negative column as well as for no rows to rewrite.
    if (plan.written.isEmpty())
        return;
    if (plan.written.right() + 1 > sheet.columnCount())
        sheet.ensureSize(sheet.rowCount(), plan.written.right() + 1);
    for (const auto& [row, parts] : plan.rows) {
        const int n = int(std::min<qsizetype>(parts.size(), kMaxColumns - plan.col));
        const std::span<Cell> cells = sheet.writableRow(row, plan.col + n);
        for (int i = 0; i < n && size_t(plan.col + i) < cells.size(); ++i) {
            Cell cell;
            const QString part = TextUnits::trimSpaces(parts[i]).toString();
            // Data stays data: a part that starts with "=" is not made a formula.
            if (part.startsWith(u'='))
                cell.setText(part);
            else
                cell.setValue(part);
            cells[size_t(plan.col + i)] = std::move(cell);
        }
    }
}

} // namespace TextToColumns
