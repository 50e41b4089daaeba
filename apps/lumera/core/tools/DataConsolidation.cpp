/*
 * Works out a consolidation without writing it: the destination and source texts are checked
 * first, then the cells at each reading-order position are combined into one result. Any refusal
 * returns before the first result is computed, so a refused plan has no cells. The sheet is only
 * read here, and the caller writes the plan afterwards. Ranges need not share a shape, since each
 * one maps the running position through its own width.
 */
#include "tools/DataConsolidation.h"
#include "formula/functions/CompensatedSum.h"

#include "model/LumeraDocument.h"
#include "tools/ToolInput.h"

#include <algorithm>
#include <limits>

namespace DataConsolidation {

std::variant<QList<QRect>, QString> acceptedRanges(const QStringList& rangeTexts) {
    QList<QRect> ranges;
    for (const QString& text : rangeTexts) {
        // One text that names a sheet ends the whole reading, even when earlier texts were
        // accepted, while a text that is no range is just passed over.
        if (ToolInput::namesSheet(text))
            return ToolInput::namesSheetMessage(text, QStringLiteral("A1:C10"));
        if (const std::optional<QRect> range = ToolInput::parseRange(text))
            ranges.append(*range);
    }
    if (ranges.isEmpty())
        return QStringLiteral("Enter a source range of two cells, like A1:C10.");
    return ranges;
}

Plan plan(const Sheet& sheet, const QString& function, const QStringList& rangeTexts, const QString& destination) {
    Plan result;
    const auto refuse = [&result](const QString& reason) {
        result.refusal = reason;
        return result;
    };
    if (destination.trimmed().isEmpty())
        return refuse(QStringLiteral("Enter a destination cell, like E1."));
    if (ToolInput::namesSheet(destination))
        return refuse(ToolInput::namesSheetMessage(destination, QStringLiteral("E1")));
    const LumeraDocument::TypedReference typed = LumeraDocument::readTypedReference(destination);
    if (!typed.isReference())
        return refuse(QStringLiteral("The destination is no cell reference. Enter one like E1."));
    if (!typed.cell)
        return refuse(QStringLiteral("Destination cell out of range."));
    const CellPosition origin = *typed.cell;
    const std::variant<QList<QRect>, QString> accepted = acceptedRanges(rangeTexts);
    if (const QString* reason = std::get_if<QString>(&accepted))
        return refuse(*reason);
    const QList<QRect>& ranges = std::get<QList<QRect>>(accepted);

    qint64 blockHeight = 0;
    qint64 blockWidth = 0;
    for (const QRect& r : ranges) {
        if (qint64(r.width()) * r.height() > kMaxCells) {
            result.refusal = QStringLiteral("A range holds more than 5,000,000 cells.");
            return result;
        }
        // The block takes the tallest height and the widest width, possibly from different ranges,
        // so it has at least as many positions as the largest range and no source cell is left
        // out.
        blockHeight = std::max<qint64>(blockHeight, r.height());
        blockWidth = std::max<qint64>(blockWidth, r.width());
    }
    // Small ranges can still span a huge block: one of 10,000 by 1 with one of 1 by 1,000 needs
    // 10,000,000 cells.
    if (blockHeight * blockWidth > kMaxCells) {
        result.refusal = QStringLiteral("The consolidated block would hold more than 5,000,000 cells.");
        return result;
    }

    // A block cut at the grid's edge would lose results without a word.
    if (origin.row + blockHeight > kMaxRows || origin.col + blockWidth > kMaxColumns)
        return refuse(QStringLiteral("The results need %1 row(s) and %2 column(s) from %3, past the end of the sheet. "
                                     "Choose a destination further up or to the left.")
                          .arg(blockHeight)
                          .arg(blockWidth)
                          .arg(LumeraDocument::cellLabel(origin.col, origin.row)));

    const qint64 positions = blockHeight * blockWidth;
    int top = std::numeric_limits<int>::max(), left = top, bottom = -1, right = -1;
    for (qint64 k = 0; k < positions; ++k) {
        CompensatedSum sum;
        double low = 0, high = 0;
        int count = 0;
        for (const QRect& r : ranges) {
            const qint64 width = r.width();
            // A range takes part only while it has a cell at position k. With A1:C2 and E1:F4 the
            // block is 4 rows by 3 columns, and k = 4 combines B2 with E3 into its second row,
            // second column. From k = 6 only the second range is left, and from k = 8 none is, so
            // nothing is written there.
            if (k >= width * r.height())
                continue;
            const double v = ToolInput::numberOf(sheet.cellAt(r.top() + int(k / width), r.left() + int(k % width)));
            // The first value seeds both bounds; starting from 0 would give a minimum of 0 for 5
            // and 8.
            low = count == 0 ? v : std::min(low, v);
            high = count == 0 ? v : std::max(high, v);
            sum.add(v);
            ++count;
        }
        if (count == 0)
            continue;
        const qint64 row = origin.row + k / blockWidth;
        const qint64 col = origin.col + k % blockWidth;
        // The sum stands for any function name not matched below. count is the number of ranges
        // that reach this position, at least 1 here, so the average never divides by zero.
        double value = sum.result();
        if (function == u"COUNT")
            value = count;
        else if (function == u"AVERAGE")
            value = value / count;
        else if (function == u"MIN")
            value = low;
        else if (function == u"MAX")
            value = high;
        result.cells.append({int(row), int(col), value});
        top = std::min(top, int(row));
        left = std::min(left, int(col));
        bottom = std::max(bottom, int(row));
        right = std::max(right, int(col));
    }
    if (!result.cells.isEmpty())
        result.target = QRect(QPoint(left, top), QPoint(right, bottom));
    return result;
}

} // namespace DataConsolidation
