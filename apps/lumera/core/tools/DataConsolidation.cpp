#include "tools/DataConsolidation.h"

#include "model/LumeraDocument.h"
#include "tools/ToolInput.h"

#include <algorithm>
#include <limits>

namespace DataConsolidation {

QList<QRect> acceptedRanges(const QStringList& rangeTexts) {
    QList<QRect> ranges;
    for (const QString& text : rangeTexts) {
        if (text.contains(u'!'))
            continue;
        if (const std::optional<QRect> range = ToolInput::parseRange(text))
            ranges.append(*range);
    }
    return ranges;
}

std::optional<Plan> plan(const Sheet& sheet, const QString& function, const QStringList& rangeTexts,
                         const QString& destination) {
    if (destination.contains(u'!'))
        return std::nullopt;
    const std::optional<CellPosition> origin = LumeraDocument::parseCellRef(destination);
    if (!origin)
        return std::nullopt;
    const QList<QRect> ranges = acceptedRanges(rangeTexts);
    if (ranges.isEmpty())
        return std::nullopt;

    Plan result;
    qint64 blockHeight = 0;
    qint64 blockWidth = 0;
    for (const QRect& r : ranges) {
        if (qint64(r.width()) * r.height() > kMaxCells) {
            result.refusal = QStringLiteral("A range holds more than 5,000,000 cells.");
            return result;
        }
        blockHeight = std::max<qint64>(blockHeight, r.height());
        blockWidth = std::max<qint64>(blockWidth, r.width());
    }
    if (blockHeight * blockWidth > kMaxCells) {
        result.refusal = QStringLiteral("The consolidated block would hold more than 5,000,000 cells.");
        return result;
    }

    const qint64 positions = blockHeight * blockWidth;
    int top = std::numeric_limits<int>::max(), left = top, bottom = -1, right = -1;
    for (qint64 k = 0; k < positions; ++k) {
        double sum = 0, low = 0, high = 0;
        int count = 0;
        for (const QRect& r : ranges) {
            const qint64 width = r.width();
            if (k >= width * r.height())
                continue;
            const double v = ToolInput::numberOf(sheet.cellAt(r.top() + int(k / width), r.left() + int(k % width)));
            low = count == 0 ? v : std::min(low, v);
            high = count == 0 ? v : std::max(high, v);
            sum += v;
            ++count;
        }
        if (count == 0)
            continue;
        const qint64 row = origin->row + k / blockWidth;
        const qint64 col = origin->col + k % blockWidth;
        if (row >= kMaxRows || col >= kMaxColumns)
            continue;
        double value = sum;
        if (function == u"COUNT")
            value = count;
        else if (function == u"AVERAGE")
            value = sum / count;
        else if (function == u"MIN")
            value = low;
        else if (function == u"MAX")
            value = high;
        result.cells.append({int(row), int(col), ToolInput::twoDecimals(value)});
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
