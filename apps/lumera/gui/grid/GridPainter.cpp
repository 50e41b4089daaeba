#include "grid/GridPainter.h"

#include "model/RowAutoHeight.h"

#include "model/CellLook.h"
#include "model/CellTextFit.h"
#include "model/CellTextFormatter.h"
#include "model/RowAutoHeight.h"
#include "model/SheetGeometry.h"
#include "grid/CellTextMeasure.h"
#include "grid/SparklinePainter.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kTextInset = 4;     // unzoomed, as the headers' label inset
// A number wider than the text area may use the cell to this inset, as other
// programs fit numbers (1 point); it then sits as far in as it can.
constexpr double kNumberInset = 4.0 / 3;
constexpr double kHeaderFontSize = 11;

quint64 cellKey(int col, int row) {
    return (quint64(quint32(row)) << 32) | quint32(col);
}

// One visible item of an axis within a pane: its index, content position and size.
struct Span {
    int index;
    double pos;
    double size;
};

// The items of `axis` that cross [lo, hi), in order, from `first` up to `limit`
// (exclusive); items of size 0 are left out.
std::vector<Span> visibleSpans(const GridAxis& axis, double lo, double hi, int first, int limit) {
    std::vector<Span> out;
    int i = first;
    if (lo > axis.origin()) {
        const int at = axis.indexAt(lo);
        i = std::max(first, at >= 0 ? at : (lo >= axis.end() ? std::max(axis.count(), first) : first));
    }
    double pos = axis.position(i);
    while (i < limit && pos < hi) {
        const double size = axis.size(i);
        if (size <= 0) {
            const int next = i < axis.count() ? axis.nextVisible(i) : i + 1;
            i = next > i ? next : i + 1;
            continue;
        }
        if (pos + size > lo)
            out.push_back({i, pos, size});
        pos += size;
        ++i;
    }
    return out;
}

// Hairlines (the 0.5-wide grid and header lines) are one crisp device pixel.
void strokeRect(QPainter& p, const QRectF& r, const QColor& color, double width) {
    p.setPen(QPen(color, width < 1 ? 0 : width));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

void fillTriangle(QPainter& p, QPointF a, QPointF b, QPointF c, const QColor& color) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    p.fillPath(path, color);
}


} // namespace

// What the painter keeps for one revision of the active sheet.
struct GridPainter::SheetIndex {
    const Sheet* sheet = nullptr;
    int sheetIndex = -1;
    quint64 revision = 0;
    // Only for a sheet with rules: the evaluator holds a shared copy of the
    // cells, which would make every later write to the sheet copy the storage
    // it touches and leave the old storage to be freed by the next paint.
    std::unique_ptr<ConditionalFormatEvaluator> conditional;
    std::vector<int> mergedByStart; // merged regions ordered by start row
    std::vector<int> mergedMaxEnd;  // the largest end row among the first i+1 of them
    QHash<quint64, int> sparklineAt;
    // Each sparkline's numbers, read once per revision: a range over whole
    // columns is not walked again on every paint.
    QHash<int, QList<double>> sparklineValues;
    QHash<int, int> outlineAtSummary;

    const QList<double>& sparklineValuesOf(int i) {
        if (const auto it = sparklineValues.constFind(i); it != sparklineValues.constEnd())
            return *it;
        return *sparklineValues.insert(i, SparklinePainter::values(sheet->sparklines[i], *sheet));
    }

    bool isFor(const Frame& f) const {
        return sheet == &f.sheet && sheetIndex == f.record.activeSheetIndex &&
               revision == f.record.documentRevision &&
               (conditional ? conditional->isCurrentFor(f.sheet) : f.sheet.conditionalFormats.isEmpty());
    }

    explicit SheetIndex(const Frame& f)
        : sheet(&f.sheet), sheetIndex(f.record.activeSheetIndex), revision(f.record.documentRevision),
          conditional(f.sheet.conditionalFormats.isEmpty() ? nullptr
                                                           : std::make_unique<ConditionalFormatEvaluator>(f.sheet)) {
        const QList<MergedRegion>& regions = f.sheet.mergedRegions;
        mergedByStart.resize(size_t(regions.size()));
        for (size_t i = 0; i < mergedByStart.size(); ++i)
            mergedByStart[i] = int(i);
        std::stable_sort(mergedByStart.begin(), mergedByStart.end(),
                         [&](int a, int b) { return regions[a].startRow < regions[b].startRow; });
        int maxEnd = -1;
        for (int i : mergedByStart) {
            maxEnd = std::max(maxEnd, std::max(regions[i].endRow, regions[i].startRow));
            mergedMaxEnd.push_back(maxEnd);
        }
        const QList<Sparkline>& sparklines = f.sheet.sparklines;
        for (qsizetype i = sparklines.size() - 1; i >= 0; --i)
            sparklineAt.insert(cellKey(sparklines[i].locationCol, sparklines[i].locationRow), int(i));
        const QList<OutlineGroup>& groups = f.sheet.outlineGroups;
        for (qsizetype i = groups.size() - 1; i >= 0; --i)
            if (groups[i].level > 0)
                outlineAtSummary.insert(groups[i].summaryRow, int(i));
    }

    // Merged regions crossing rows r0..r1 and columns c0..c1, in the sheet's order.
    std::vector<int> mergedCrossing(const QList<MergedRegion>& regions, int c0, int r0, int c1, int r1) const {
        std::vector<int> out;
        const auto end = std::upper_bound(mergedByStart.begin(), mergedByStart.end(), r1,
                                          [&](int row, int i) { return row < regions[i].startRow; });
        for (auto k = end - mergedByStart.begin() - 1; k >= 0 && mergedMaxEnd[size_t(k)] >= r0; --k) {
            const MergedRegion& m = regions[mergedByStart[size_t(k)]];
            if (std::max(m.endRow, m.startRow) >= r0 && std::min(m.startCol, m.endCol) <= c1 &&
                std::max(m.startCol, m.endCol) >= c0)
                out.push_back(mergedByStart[size_t(k)]);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

GridPainter::GridPainter() = default;
GridPainter::~GridPainter() = default;

std::optional<double> GridPainter::wrapGrowth(double textHeight, double zoom, double rowHeight) {
    const double z = zoom > 0 ? zoom : 1;
    if (const std::optional<double> needed = RowAutoHeight::grown(textHeight, rowHeight * z))
        return *needed / z;
    return std::nullopt;
}

double GridPainter::lineHeight(const CellFormat& format, const std::optional<QString>& defaultFamily,
                               double defaultPoints) {
    return QFontMetricsF(cellFont(format, defaultFamily, defaultPoints, 1, format.isBold, format.isItalic)).height();
}

std::vector<std::pair<int, double>> GridPainter::takeRowGrowth() {
    return std::exchange(m_growth, {});
}

std::vector<GridPainter::Pane> GridPainter::panes(const Frame& f) {
    const GridGeometry& g = f.geometry;
    const double w = g.rowHeaderWidth();
    const double h = g.headerHeight();
    const int fr = std::max(f.record.frozenRows, 0);
    const int fc = std::max(f.record.frozenColumns, 0);
    const double fh = fr > 0 ? g.rowY(fr) - h : 0;
    const double fw = fc > 0 ? g.columnX(fc) - w : 0;
    const double vw = f.viewport.width();
    const double vh = f.viewport.height();
    std::vector<Pane> out;
    out.push_back({QRectF(w + fw, h + fh, vw - w - fw, vh - h - fh), f.scroll, false, false});
    if (fr > 0)
        out.push_back({QRectF(w + fw, h, vw - w - fw, fh), QPointF(f.scroll.x(), 0), true, false});
    if (fc > 0)
        out.push_back({QRectF(w, h + fh, fw, vh - h - fh), QPointF(0, f.scroll.y()), false, true});
    if (fr > 0 && fc > 0)
        out.push_back({QRectF(w, h, fw, fh), QPointF(0, 0), true, true});
    return out;
}

void GridPainter::prepare(const Frame& f) {
    if (!m_formatter || m_formatter->locale() != QLocale())
        m_formatter = std::make_unique<CellTextFormatter>(QLocale());
    if (!m_index || !m_index->isFor(f)) {
        // Growth asked for rows of another sheet says nothing about this one.
        if (m_index && (m_index->sheetIndex != f.record.activeSheetIndex || m_index->sheet != &f.sheet))
            m_requestedGrowth.clear();
        m_index = std::make_unique<SheetIndex>(f);
        m_drawnMerged.clear();
    }
    if (m_fontZoom != f.geometry.zoom() || m_defaultFontSize != f.record.defaultFontSize ||
        m_defaultFontName != f.record.defaultFontName) {
        m_fonts.clear();
        m_cachedLines = 0;
        m_fontZoom = f.geometry.zoom();
        m_defaultFontSize = f.record.defaultFontSize;
        m_defaultFontName = f.record.defaultFontName;
    }
    m_headerFont = QApplication::font();
    m_headerFont.setPixelSize(std::max(1, int(std::lround(kHeaderFontSize * f.geometry.zoom()))));
    m_headerFont.setWeight(QFont::Medium);
}

QString GridPainter::drawnFamily(const CellFormat& format, const std::optional<QString>& defaultFamily) {
    return CellTextMeasure::drawnFamily(format.fontName && !format.fontName->isEmpty() ? format.fontName
                                                                                        : defaultFamily);
}

double GridPainter::cellPixels(const CellFormat& format, double defaultPoints, double zoom) {
    double points = format.fontSize.value_or(defaultPoints);
    if (!std::isfinite(points) || points <= 0)
        points = CellFormat::standardFontSize;
    return SheetGeometry::pixelsOfPoints(points) * (std::isfinite(zoom) ? zoom : 1);
}

QFont GridPainter::cellFont(const CellFormat& format, const std::optional<QString>& defaultFamily,
                            double defaultPoints, double zoom, bool bold, bool italic) {
    QFont font = QApplication::font();
    font.setFamily(drawnFamily(format, defaultFamily));
    const double pixels = cellPixels(format, defaultPoints, zoom);
    // Fonts are laid out at whole pixel sizes; the allowance keeps an exact
    // size (12 points at 100%: 16 pixels) from rounding up a pixel.
    font.setPixelSize(int(std::clamp(std::ceil(pixels - 1e-6), 1.0, 4096.0)));
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(format.isUnderline);
    font.setStrikeOut(format.isStrikethrough);
    return font;
}

GridPainter::FontEntry& GridPainter::fontFor(const CellFormat* format, bool bold, bool italic, double zoom) {
    int id = m_formatIds.value(format, -1);
    if (id < 0) {
        id = int(m_formatIds.size());
        m_formatIds.insert(format, id);
    }
    const quint64 key = (quint64(quint32(id)) << 2) | (bold ? 2 : 0) | (italic ? 1 : 0);
    if (const auto it = m_fonts.constFind(key); it != m_fonts.constEnd())
        return **it;
    const QFont font = cellFont(*format, m_defaultFontName, m_defaultFontSize, zoom, bold, italic);
    auto entry = std::make_shared<FontEntry>(FontEntry{font, QFontMetricsF(font), {}});
    m_fonts.insert(key, entry);
    return *entry;
}

void GridPainter::paint(QPainter& p, const Frame& f) {
    prepare(f);
    const QRectF all(QPointF(0, 0), f.viewport);
    p.fillRect(all, f.palette.sheetBackground);

    const std::vector<Pane> panes = GridPainter::panes(f);
    for (const Pane& pane : panes)
        if (pane.view.width() > 0 && pane.view.height() > 0)
            paintPane(p, f, pane);

    // Column headers over the scrolled and the frozen columns, row headers over
    // the scrolled and the frozen rows.
    const GridGeometry& g = f.geometry;
    const bool headers = f.record.showHeaders;
    if (headers) {
        p.fillRect(QRectF(0, 0, f.viewport.width(), g.headerHeight()), f.palette.headerBackground);
        for (const Pane& pane : panes)
            if (!pane.frozenRows)
                paintColumnHeaders(p, f, pane);
        for (const Pane& pane : panes)
            if (!pane.frozenColumns)
                paintRowHeaders(p, f, pane);
    }

    // Separators along the frozen edges, through the header strips.
    QColor separator = f.palette.accent;
    separator.setAlphaF(0.4f);
    p.setPen(QPen(separator, 2.0));
    if (f.record.frozenRows > 0) {
        const double y = g.rowY(f.record.frozenRows);
        p.drawLine(QPointF(0, y), QPointF(f.viewport.width(), y));
    }
    if (f.record.frozenColumns > 0) {
        const double x = g.columnX(f.record.frozenColumns);
        p.drawLine(QPointF(x, 0), QPointF(x, f.viewport.height()));
    }

    if (!headers)
        return;
    const QRectF corner(0, 0, g.rowHeaderWidth(), g.headerHeight());
    p.fillRect(corner, f.palette.headerBackground);
    strokeRect(p, corner, f.palette.gridLine, 0.5);
}

void GridPainter::paintPane(QPainter& p, const Frame& f, const Pane& pane) {
    const GridGeometry& g = f.geometry;
    const QRectF visible = pane.view.translated(pane.offset);
    const int rowLimit = pane.frozenRows ? f.record.frozenRows : g.rowCount();
    const int colLimit = pane.frozenColumns ? f.record.frozenColumns : g.columnCount();
    const std::vector<Span> rows =
        visibleSpans(g.rows(), visible.top(), visible.bottom(), 0, rowLimit);
    const std::vector<Span> cols =
        visibleSpans(g.columns(), visible.left(), visible.right(), 0, colLimit);

    p.save();
    p.setClipRect(pane.view);
    p.translate(-pane.offset);

    m_passMerged.clear();
    m_passValidation.clear();
    if (!rows.empty() && !cols.empty()) {
        const int r0 = rows.front().index, r1 = rows.back().index;
        const int c0 = cols.front().index, c1 = cols.back().index;
        m_passMerged = m_index->mergedCrossing(f.sheet.mergedRegions, c0, r0, c1, r1);
        const QList<DataValidationRule>& rules = f.record.dataValidations;
        for (qsizetype i = 0; i < rules.size(); ++i) {
            const DataValidationRule& v = rules[i];
            const auto shown = [&](const RuleRange& r) {
                return r.startCol <= c1 && r.endCol >= c0 && r.startRow <= r1 && r.endRow >= r0;
            };
            const QList<RuleRange> ranges = ruleRanges(v);
            if (v.showDropdown && std::any_of(ranges.begin(), ranges.end(), shown))
                m_passValidation.push_back(int(i));
        }
    }
    m_drawnMerged.clear();

    for (const Span& r : rows) {
        for (const Span& c : cols) {
            if (const MergedRegion* m = mergedRegionAt(c.index, r.index)) {
                // A merged block is drawn once, at its first visible cell, over its whole area.
                const int id = int(m - f.sheet.mergedRegions.constData());
                if (std::find(m_drawnMerged.begin(), m_drawnMerged.end(), id) != m_drawnMerged.end())
                    continue;
                m_drawnMerged.push_back(id);
                const QRectF block = g.rangeRect(m->startCol, m->startRow, m->endCol, m->endRow);
                if (block.width() > 0 && block.height() > 0)
                    paintCell(p, f, m->startCol, m->startRow, block);
                continue;
            }
            paintCell(p, f, c.index, r.index, QRectF(c.pos, r.pos, c.size, r.size));
        }
    }
    for (const BorderLine& line : m_passBorders) {
        p.setPen(QPen(f.palette.text, line.width, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(line.from, line.to);
    }
    m_passBorders.clear();
    if (m_passActiveCell)
        strokeRect(p, m_passActiveCell->adjusted(0.5, 0.5, -0.5, -0.5), f.palette.accent, 2.0);
    m_passActiveCell.reset();
    paintOverlays(p, f);
    p.restore();
}

const MergedRegion* GridPainter::mergedRegionAt(int col, int row) const {
    for (int i : m_passMerged) {
        const MergedRegion& m = m_index->sheet->mergedRegions[i];
        if (m.contains(col, row))
            return &m;
    }
    return nullptr;
}

void GridPainter::paintCell(QPainter& p, const Frame& f, int col, int row, const QRectF& rect) {
    const GridRecord& rec = f.record;
    if (rec.editingCell && !rec.editingOnOtherSheet && rec.editingCell->col == col && rec.editingCell->row == row)
        return; // the in-cell editor stands here
    const GridPalette& pal = f.palette;
    const Cell cell = f.sheet.shownCellAt(row, col);
    const std::optional<ConditionalStyle> style =
        m_index->conditional ? m_index->conditional->evaluate(col, row) : std::nullopt;

    const bool showsFormula = rec.showFormulasMode && cell.hasFormula();
    // The number format's section may name a colour ("[Red]").
    const CellLook look = CellLook::of(cell, shownText(f, cell), style, showsFormula,
                                       showsFormula ? std::nullopt : m_formatter->cellColour(cell));

    const bool inSelection = f.selection.contains(col, row);
    const bool isActive = f.selection.isActive(col, row);
    const bool range = f.selection.isRange();
    if (range && isActive)
        p.fillRect(rect, pal.activeRangeCell);
    else if (inSelection)
        p.fillRect(rect, pal.selectionTint);
    else if (look.fill)
        p.fillRect(rect, QColor::fromRgba(*look.fill));

    if (look.conditionalFill && !inSelection && !isActive)
        p.fillRect(rect, QColor::fromRgba(*look.conditionalFill));
    if (look.dataBar)
        if (const std::optional<QColor> bar = gridColorFromHex(look.dataBar->color)) {
            const QRectF inner = rect.adjusted(2, 2, -2, -2);
            const double fraction = std::clamp(look.dataBar->fraction, 0.0, 1.0);
            if (inner.width() > 0 && inner.height() > 0)
                p.fillRect(QRectF(inner.topLeft(), QSizeF(inner.width() * fraction, inner.height())), *bar);
        }

    if (rec.showGridLines)
        strokeRect(p, rect, pal.gridLine, 0.5);

    for (const CellLook::BorderLine& line : look.borderLines(rect))
        m_passBorders.push_back({line.from, line.to, line.width});

    if (isActive && !range)
        m_passActiveCell = rect;

    // The auto filter's button on each header cell of its block; the text
    // keeps clear of it.
    const bool filterButton = rec.autoFilterEnabled && rec.autoFilterRange && row == rec.autoFilterRange->headerRow &&
                              col >= rec.autoFilterRange->left && col <= rec.autoFilterRange->right;
    const double buttonWidth = filterButton ? GridPainter::filterButtonWidth * f.geometry.zoom() : 0;
    paintText(p, f, cell, look, row, rect.adjusted(0, 0, -buttonWidth, 0));

    // A formula a stopped recalculation left: a small corner in the accent
    // colour, clear of the text, until it is calculated.
    if (rec.notCalculated && rec.notCalculated->contains(CellAddress{col, row})) {
        const double side = 6 * f.geometry.zoom();
        const QPointF corner = rect.topLeft() + QPointF(0.5, 0.5);
        fillTriangle(p, corner, corner + QPointF(side, 0), corner + QPointF(0, side), pal.accent);
    }

    if (const auto it = m_index->sparklineAt.constFind(cellKey(col, row)); it != m_index->sparklineAt.constEnd())
        SparklinePainter::paintValues(p, f.sheet.sparklines[*it], rect, m_index->sparklineValuesOf(*it), pal);

    for (int i : m_passValidation) {
        const DataValidationRule& v = rec.dataValidations[i];
        if (!v.applies(col, row))
            continue;
        if (v.validationType.kind == ValidationType::Kind::List) {
            const double z = f.geometry.zoom();
            const QRectF button(rect.right() - 16 * z, rect.top(), 16 * z,
                                std::min(rect.height(), f.geometry.rowHeight(row)));
            p.fillRect(button, pal.controlBackground);
            strokeRect(p, button, pal.separator, 0.5);
            const QPointF m = button.center();
            fillTriangle(p, {m.x() - 2.5 * z, m.y() - 1.5 * z}, {m.x() + 2.5 * z, m.y() - 1.5 * z},
                         {m.x(), m.y() + 1.5 * z}, pal.headerText);
        }
        break;
    }

    if (filterButton) {
        const double z = f.geometry.zoom();
        const QRectF button(rect.right() - buttonWidth, rect.top(), buttonWidth,
                            std::min(rect.height(), f.geometry.rowHeight(row)));
        p.fillRect(button, pal.controlBackground);
        strokeRect(p, button, pal.separator, 0.5);
        const QPointF m = button.center();
        fillTriangle(p, {m.x() - 3.5 * z, m.y() - 2 * z}, {m.x() + 3.5 * z, m.y() - 2 * z}, {m.x(), m.y() + 2.2 * z},
                     rec.autoFilterValues.contains(col) ? pal.accent : pal.headerText);
    }
}

// The formula in show-formulas mode, else the cell's text under its format.
QString GridPainter::shownText(const Frame& f, const Cell& cell) const {
    if (f.record.showFormulasMode && cell.hasFormula())
        return QStringLiteral("=") + cell.formula();
    return m_formatter->cellText(cell, f.date1904);
}

double GridPainter::textWidth(const Frame& f, const Cell& cell) {
    prepare(f);
    const CellFormat& format = cell.format();
    const QString text = shownText(f, cell);
    if (text.isEmpty())
        return 0;
    return fontFor(cell.formatPointer(), format.isBold, format.isItalic, f.geometry.zoom())
        .metrics.horizontalAdvance(text);
}

void GridPainter::paintText(QPainter& p, const Frame& f, const Cell& cell, const CellLook& look, int row,
                            const QRectF& rect) {
    if (look.text.isEmpty())
        return;
    const double z = f.geometry.zoom();
    FontEntry& font = fontFor(cell.formatPointer(), look.bold, look.italic, z);
    const QColor color = look.textColor ? QColor::fromRgba(*look.textColor) : f.palette.text;
    const Qt::Alignment align = look.alignment;

    const QRectF textRect = rect.adjusted(kTextInset, 0, -kTextInset, 0);
    if (textRect.width() <= 0)
        return;
    p.setFont(font.font);
    p.setPen(color);
    if (!look.inLines()) {
        // One line, laid out once per text and font and placed by hand. What
        // fits is measured as the printed page measures it, so both show the
        // same text; a number that fits is drawn whole, a text cut to the room
        // the drawn font leaves.
        const QFontMetricsF& fm = font.metrics;
        const QString family = font.font.family();
        const double pixels = cellPixels(cell.format(), m_defaultFontSize, z);
        const CellTextFit::Measure measure = [&](const QString& t) {
            return CellTextMeasure::width(t, family, pixels, look.bold, look.italic);
        };
        const bool number = look.content != CellLook::Content::Text;
        const QRectF room = rect.adjusted(kNumberInset, 0, -kNumberInset, 0);
        // A text is laid out only as far as its line can show it.
        const QString text = number ? CellTextFit::fitted(look, room.width(), measure)
                                    : CellTextFit::lineStart(CellTextFit::fitted(look, textRect.width(), measure),
                                                             textRect.width(), pixels);
        const QStaticText* line = &cachedLine(font, text);
        if (!number && line->size().width() > textRect.width() && !CellTextFit::fits(text, textRect.width(), measure))
            line = &cachedLine(font, fm.elidedText(text, Qt::ElideRight, textRect.width()));
        const double width = line->size().width();
        double x = textRect.left();
        if (number && measure(text) > textRect.width()) {
            // Wider than the text area: from the aligned edge as far in as it fits.
            const double wide = measure(text);
            x = std::max(room.left(), (align & Qt::AlignLeft) ? std::min(textRect.left(), room.right() - wide)
                                                              : textRect.right() - wide);
        } else if (align & Qt::AlignRight)
            x = textRect.right() - width;
        else if (align & Qt::AlignHCenter)
            x = textRect.left() + (textRect.width() - width) / 2;
        const double top = rect.top() + std::max(0.0, (rect.height() - fm.height()) / 2);
        p.drawStaticText(QPointF(x, top), *line);
        return;
    }
    // Without wrapping, lines end at the text's line breaks alone.
    const int flags = int(align | Qt::AlignTop | (look.wrap ? Qt::TextWordWrap : 0));
    const auto height = [&](const QString& t) {
        return font.metrics.boundingRect(QRectF(0, 0, textRect.width(), 1e9), flags, t).height();
    };
    // Laid out only as far as the tallest row shows it, as the page does.
    const double pixels = cellPixels(cell.format(), m_defaultFontSize, z);
    const QString text =
        look.wrap ? CellTextFit::wrappedPart(CellTextFit::wrappable(look.text, textRect.width(), pixels),
                                             RowAutoHeight::kMaxHeight * z, height)
                  : CellTextFit::boxStart(look.text, textRect.width(), rect.height(), pixels);
    const double th = height(text);
    p.save();
    p.setClipRect(QRectF(rect.left(), rect.top(), rect.width(), look.wrap ? std::max(rect.height(), th + 8) : rect.height()),
                  Qt::IntersectClip);
    if (th > rect.height() - 4) {
        p.drawText(QRectF(textRect.left(), rect.top() + 2, textRect.width(), th + 6), flags, text);
        if (!look.wrap) {
            p.restore();
            return; // the row keeps its height, as the page keeps it
        }
        const double current = f.record.rowHeights.value(row, f.record.defaultRowHeight);
        if (const std::optional<double> needed = wrapGrowth(th, z, current)) {
            const auto asked = m_requestedGrowth.constFind(row);
            if (asked == m_requestedGrowth.constEnd() || *asked < *needed) {
                m_requestedGrowth.insert(row, *needed);
                m_growth.emplace_back(row, *needed);
            }
        }
    } else {
        p.drawText(QRectF(textRect.left(), rect.top() + std::max(0.0, (rect.height() - th) / 2), textRect.width(),
                          th),
                   flags, text);
    }
    p.restore();
}

const QStaticText& GridPainter::cachedLine(FontEntry& font, const QString& text) {
    if (const auto it = font.lines.constFind(text); it != font.lines.constEnd())
        return *it;
    // Texts seen once a long scroll ago are not worth keeping.
    if (m_cachedLines > 20000) {
        for (const std::shared_ptr<FontEntry>& f : std::as_const(m_fonts))
            f->lines.clear();
        m_cachedLines = 0;
    }
    QStaticText line(text);
    line.setTextFormat(Qt::PlainText);
    line.prepare(QTransform(), font.font);
    ++m_cachedLines;
    return *font.lines.insert(text, line);
}

void GridPainter::paintOverlays(QPainter& p, const Frame& f) {
    const GridGeometry& g = f.geometry;
    const GridRecord& rec = f.record;
    const GridPalette& pal = f.palette;
    const double z = g.zoom();

    if (const std::optional<QRect> sel = f.selection.range()) {
        const QRectF r = g.rangeRect(sel->left(), sel->top(), sel->right(), sel->bottom());
        strokeRect(p, r, pal.accent, 2.0);
        const QRectF handle(r.right() - 3.5 * z, r.bottom() - 3.5 * z, 7 * z, 7 * z);
        p.fillRect(handle, pal.accent);
        strokeRect(p, handle, pal.textBackground, 1.0);
    }

    const auto highlight = [&](const std::optional<CellPosition>& start, const std::optional<CellPosition>& end) {
        if (!start)
            return;
        const CellPosition e = end.value_or(*start);
        const QRectF r = g.rangeRect(start->col, start->row, e.col, e.row);
        p.fillRect(r, pal.highlightFill);
        strokeRect(p, r, pal.highlightLine, 2.0);
    };
    highlight(rec.pointingRangeStart, rec.pointingRangeEnd);
    highlight(rec.functionArgHighlightStart, rec.functionArgHighlightEnd);

    if (rec.copiedRangeOrigin) {
        const CellPosition e = rec.copiedRangeEnd.value_or(*rec.copiedRangeOrigin);
        const QRectF r = g.rangeRect(rec.copiedRangeOrigin->col, rec.copiedRangeOrigin->row, e.col, e.row);
        QPen pen(pal.accent, 1.5, Qt::CustomDashLine, Qt::FlatCap);
        // Qt counts dashes and their offset in pen widths.
        pen.setDashPattern({5 / 1.5, 3 / 1.5});
        pen.setDashOffset(rec.marchingAntsPhase / 1.5);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
}

void GridPainter::paintColumnHeaders(QPainter& p, const Frame& f, const Pane& pane) {
    const GridGeometry& g = f.geometry;
    const GridPalette& pal = f.palette;
    const double h = g.headerHeight();
    const QRectF strip(pane.view.left(), 0, pane.view.width(), h);
    if (strip.width() <= 0)
        return;
    const int limit = pane.frozenColumns ? f.record.frozenColumns : g.columnCount();
    const double left = pane.view.left() + pane.offset.x();
    const std::vector<Span> cols = visibleSpans(g.columns(), left, left + pane.view.width(), 0, limit);
    p.save();
    p.setClipRect(strip);
    p.setFont(m_headerFont);
    const QFontMetricsF fm(m_headerFont);
    for (const Span& c : cols) {
        const QRectF cell(c.pos - pane.offset.x(), 0, c.size, h);
        const std::optional<CellPosition> current = f.selection.active();
        const bool active = current && current->col == c.index;
        p.fillRect(cell, pal.headerBackground);
        if (active)
            p.fillRect(cell, pal.selectionTint);
        strokeRect(p, cell, pal.gridLine, 0.5);
        p.setPen(pal.headerText);
        // A column partly hidden under frozen columns shows its letter in the part that shows.
        const QRectF shown = cell.intersected(strip);
        p.drawText(QRectF(shown.left(), (h - fm.height()) / 2, shown.width(), fm.height()),
                   int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine), LumeraDocument::columnLetter(c.index));
    }
    p.restore();
}

void GridPainter::paintRowHeaders(QPainter& p, const Frame& f, const Pane& pane) {
    const GridGeometry& g = f.geometry;
    const GridPalette& pal = f.palette;
    const double z = g.zoom();
    const double w = g.rowHeaderWidth();
    const QRectF strip(0, pane.view.top(), w, pane.view.height());
    if (strip.height() <= 0)
        return;
    const int limit = pane.frozenRows ? f.record.frozenRows : g.rowCount();
    const double top = pane.view.top() + pane.offset.y();
    const std::vector<Span> rows = visibleSpans(g.rows(), top, top + pane.view.height(), 0, limit);
    p.save();
    p.setClipRect(strip);
    p.setFont(m_headerFont);
    const QFontMetricsF fm(m_headerFont);
    for (const Span& r : rows) {
        const QRectF cell(0, r.pos - pane.offset.y(), w, r.size);
        p.fillRect(cell, pal.headerBackground);
        if (const std::optional<CellPosition> current = f.selection.active(); current && current->row == r.index)
            p.fillRect(cell, pal.selectionTint);
        strokeRect(p, cell, pal.gridLine, 0.5);
        if (const auto it = m_index->outlineAtSummary.constFind(r.index);
            it != m_index->outlineAtSummary.constEnd()) {
            const OutlineGroup& group = f.sheet.outlineGroups[*it];
            const QRectF box(w - 18 * z, cell.top() + (r.size - 10 * z) / 2, 10 * z, 10 * z);
            strokeRect(p, box, pal.headerText, 0.5);
            const QPointF c = box.center();
            p.setPen(QPen(pal.headerText, 1.0));
            p.drawLine(QPointF(c.x() - 2.5 * z, c.y()), QPointF(c.x() + 2.5 * z, c.y()));
            if (group.isCollapsed) // a plus opens the group, a minus closes it
                p.drawLine(QPointF(c.x(), c.y() - 2.5 * z), QPointF(c.x(), c.y() + 2.5 * z));
        }
        p.setPen(pal.headerText);
        const QString label = QString::number(r.index + 1);
        const double room = w - 2 * kTextInset;
        const double need = fm.horizontalAdvance(label);
        if (need > room && room > 0) {
            // Row numbers of six or seven digits: the header's font shrinks to
            // fit the number rather than cutting its digits off.
            QFont narrow = m_headerFont;
            narrow.setPixelSize(std::max(1, int(std::floor(m_headerFont.pixelSize() * room / need))));
            const QFontMetricsF nm(narrow);
            p.setFont(narrow);
            p.drawText(QRectF(kTextInset, cell.top() + (r.size - nm.height()) / 2, room, nm.height()),
                       int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine), label);
            p.setFont(m_headerFont);
            continue;
        }
        p.drawText(QRectF(kTextInset, cell.top() + (r.size - fm.height()) / 2, room, fm.height()),
                   int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine), label);
    }
    p.restore();
}

QRegion GridPainter::copyOutlineBand(const Frame& f) {
    if (!f.record.copiedRangeOrigin)
        return {};
    const CellPosition a = *f.record.copiedRangeOrigin;
    const CellPosition e = f.record.copiedRangeEnd.value_or(a);
    const QRectF r = f.geometry.rangeRect(a.col, a.row, e.col, e.row);
    QRegion band;
    for (const Pane& pane : panes(f)) {
        const QRectF v = r.translated(-pane.offset);
        const QRect outer = v.adjusted(-2, -2, 2, 2).toAlignedRect();
        const QRect inner = v.adjusted(2, 2, -2, -2).toAlignedRect();
        QRegion ring(outer);
        if (inner.isValid())
            ring -= QRegion(inner);
        band += ring.intersected(pane.view.toAlignedRect());
    }
    return band;
}
