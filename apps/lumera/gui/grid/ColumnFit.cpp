#include "grid/ColumnFit.h"

#include "model/CellTextFormatter.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <vector>

namespace ColumnFit {

double widestText(GridPainter& painter, const GridPainter::Frame& frame, const Sheet& sheet, int col) {
    const double z = frame.geometry.zoom();
    const CellTextFormatter formatter{QLocale()};
    struct Candidate {
        double bound;
        int row;
    };
    // Per shown format, its font's advance of each character met, measured once.
    struct Advances {
        QFontMetricsF metrics;
        QHash<char16_t, double> of;
    };
    QHash<const CellFormat*, Advances> fonts;
    std::vector<Candidate> candidates;
    // A text merged across columns is laid out over all of them: it asks
    // nothing of this column's width (as in LibreOffice).
    std::vector<std::pair<int, int>> mergedRows;
    for (const MergedRegion& m : sheet.mergedRegions)
        if (m.startCol != m.endCol && std::min(m.startCol, m.endCol) <= col && col <= std::max(m.startCol, m.endCol))
            mergedRows.emplace_back(std::min(m.startRow, m.endRow), std::max(m.startRow, m.endRow));
    const auto merged = [&](int row) {
        return std::any_of(mergedRows.begin(), mergedRows.end(),
                           [row](const std::pair<int, int>& r) { return r.first <= row && row <= r.second; });
    };
    sheet.forEachStoredCellIn(0, col, sheet.rowCount() - 1, col, [&](int row, int, const Cell& stored) {
        if (stored.isEmpty() || (!mergedRows.empty() && merged(row)))
            return;
        const Cell cell = sheet.shownCellAt(row, col);
        const QString text = frame.record.showFormulasMode && cell.hasFormula()
                                 ? QStringLiteral("=") + cell.formula()
                                 : formatter.cellText(cell, frame.date1904);
        if (text.isEmpty())
            return;
        const CellFormat* format = cell.formatPointer();
        auto font = fonts.find(format);
        if (font == fonts.end())
            font = fonts.insert(format, Advances{QFontMetricsF(GridPainter::cellFont(
                                                     *format, frame.record.defaultFontName,
                                                     frame.record.defaultFontSize, z, format->isBold,
                                                     format->isItalic)),
                                                 {}});
        double sum = 0;
        for (const QChar c : text) {
            // Half a pair of another plane: an em for each half is more than any glyph takes.
            if (c.isSurrogate()) {
                sum += font->metrics.height();
                continue;
            }
            auto advance = font->of.constFind(c.unicode());
            if (advance == font->of.constEnd())
                advance = font->of.insert(c.unicode(), font->metrics.horizontalAdvance(c));
            sum += *advance;
        }
        candidates.push_back({sum, row});
    });
    if (candidates.empty())
        return 0;
    // Laid out, a text takes about what its characters add up to: kerning
    // and shaping move it by little, which the margin covers.
    const auto mayPass = [](const Candidate& c, double widest) { return c.bound * 1.02 + 1 > widest; };
    const auto longest = std::max_element(candidates.begin(), candidates.end(),
                                          [](const Candidate& a, const Candidate& b) { return a.bound < b.bound; });
    double widest = painter.textWidth(frame, sheet.shownCellAt(longest->row, col));
    std::erase_if(candidates, [&](const Candidate& c) { return !mayPass(c, widest); });
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.bound > b.bound; });
    for (const Candidate& c : candidates) {
        if (!mayPass(c, widest))
            break;
        widest = std::max(widest, painter.textWidth(frame, sheet.shownCellAt(c.row, col)));
    }
    return widest;
}

} // namespace ColumnFit
