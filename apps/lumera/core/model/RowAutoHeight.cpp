/*
 * Works out which rows without a stored height must grow for their text, and to what height.
 * forFonts() walks the stored cells, keeps the tallest line of each row and passes it through
 * grown(). textRows() leaves the work to a measure held in a function-local static; until
 * setTextRowsMeasure() installs one, it returns an empty map.
 */
#include "model/RowAutoHeight.h"

#include "model/Sheet.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace RowAutoHeight {

// For a row of 20, a text of 16 still fits and gives none, while one of 17 grows the row to 23. A
// height that is not finite gives none.
std::optional<double> grown(double textHeight, double rowHeight) {
    if (!std::isfinite(textHeight) || textHeight <= rowHeight - kPadding)
        return std::nullopt;
    const double needed = textHeight + kGrowth;
    if (needed <= rowHeight)
        return std::nullopt;
    return needed;
}

QMap<int, double> forFonts(const Sheet& sheet, int top, int bottom, double defaultPoints, double rowHeight,
                           const LineHeight& lineHeight) {
    QMap<int, double> out;
    top = std::max(top, 0);
    bottom = std::min(bottom, sheet.rowCount() - 1);
    // Written as a negated "greater than" so that a NaN size also ends here.
    if (top > bottom || !(CellFormat::largestFontSize() > defaultPoints))
        return out;
    // Each format is measured once; 0 marks one of no larger font. Neighbours
    // mostly share a format: the last one answers without a lookup.
    QHash<const CellFormat*, double> lines;
    const CellFormat* last = nullptr;
    double lastLine = 0;
    const auto lineOf = [&](const CellFormat* format) {
        if (format == last)
            return lastLine;
        last = format;
        if (const auto it = lines.constFind(format); it != lines.constEnd())
            return lastLine = *it;
        const bool larger = format->fontSize && std::isfinite(*format->fontSize) && *format->fontSize > defaultPoints;
        return lastLine = *lines.insert(format, larger ? lineHeight(*format) : 0.0);
    };
    int lastRow = -1;
    double tallest = 0;
    // Closes the row gathered so far. It relies on the runs of one row arriving together, since
    // tallest restarts whenever the row changes.
    const auto flush = [&] {
        if (lastRow < 0 || tallest <= 0)
            return;
        if (const std::optional<double> height = grown(tallest, rowHeight))
            out.insert(lastRow, std::min(*height, kMaxHeight));
    };
    sheet.forEachStoredRunIn(top, 0, bottom, sheet.columnCount() - 1,
                             [&](int row, int first, std::span<const Cell> cells) {
                                 if (row != lastRow) {
                                     flush();
                                     lastRow = row;
                                     tallest = 0;
                                 }
                                 // lastRow is already set and tallest is 0 here, so the next flush
                                 // adds nothing for a row with its own height.
                                 if (sheet.rowHeights.contains(row))
                                     return;
                                 for (size_t i = 0; i < cells.size(); ++i)
                                     tallest = std::max(
                                         tallest, lineOf(sheet.shownFormat(cells[i], first + int(i))));
                             });
    // No later row follows to close the last one.
    flush();
    return out;
}

namespace {

TextRows& installed() {
    static TextRows measure;
    return measure;
}

} // namespace

void setTextRowsMeasure(TextRows measure) {
    installed() = std::move(measure);
}

QMap<int, double> textRows(const LumeraDocument& document, const Sheet& sheet) {
    const TextRows& measure = installed();
    return measure ? measure(document, sheet) : QMap<int, double>();
}

} // namespace RowAutoHeight
