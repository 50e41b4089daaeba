#include "GridView.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <cmath>

GridView::GridView(GridHost* host, QWidget* parent) : QAbstractScrollArea(parent), m_host(host) {
    Q_ASSERT(host);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setRecord(GridRecord{});
}

GridView::~GridView() = default;

const Sheet& GridView::activeSheet() const {
    return GridHost::activeSheet(m_host->document(), m_record.activeSheetIndex);
}

GridSelection GridView::effectiveSelection() const {
    if (m_isDragging)
        return {m_localSelectedCell, m_localSelectionEnd};
    return {m_record.selectedCell, m_record.selectionEnd};
}

bool GridView::sheetShapeChanged(const Sheet& sheet) const {
    return &sheet != m_laidOutSheet || GridGeometry::sheetRows(sheet) != m_laidOutRows ||
           GridGeometry::sheetColumns(sheet) != m_laidOutColumns || sheet.outlineGroups != m_laidOutGroups;
}

void GridView::setRecord(const GridRecord& record) {
    const GridRecord old = std::exchange(m_record, record);
    const bool first = !m_hasRecord;
    m_hasRecord = true;
    const Sheet& sheet = activeSheet();
    const bool filtered = record.autoFilterEnabled && !record.autoFilterValues.isEmpty();
    if (first || GridRecord::geometryInputsDiffer(old, record) || sheetShapeChanged(sheet) ||
        (filtered && old.documentRevision != record.documentRevision)) {
        rebuildGeometry();
        updateScrollBars();
    }
    if (first || GridRecord::drawnStateDiffers(old, record)) {
        viewport()->update();
        return;
    }
    if (old.marchingAntsPhase != record.marchingAntsPhase) {
        const GridPalette palette = GridPalette::forWidget(this, m_record.gridLineColorHex);
        viewport()->update(GridPainter::copyOutlineBand(frame(palette)));
    }
}

void GridView::rebuildGeometry() {
    const Sheet& sheet = activeSheet();
    m_geometry = GridGeometry(m_record, sheet);
    m_laidOutSheet = &sheet;
    m_laidOutRows = GridGeometry::sheetRows(sheet);
    m_laidOutColumns = GridGeometry::sheetColumns(sheet);
    m_laidOutGroups = sheet.outlineGroups;
}

void GridView::updateScrollBars() {
    const QSize view = viewport()->size();
    const auto range = [](double content, int visible) {
        return int(std::max(0.0, std::ceil(content - visible)));
    };
    horizontalScrollBar()->setRange(0, range(m_geometry.contentWidth(), view.width()));
    verticalScrollBar()->setRange(0, range(m_geometry.contentHeight(), view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setSingleStep(int(std::lround(m_record.defaultColumnWidth * m_geometry.zoom() / 2)));
    verticalScrollBar()->setSingleStep(int(std::lround(m_record.baseCellHeight * m_geometry.zoom())));
}

QPointF GridView::scrollOffset() const {
    return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void GridView::setScrollOffset(QPointF offset) {
    horizontalScrollBar()->setValue(int(std::lround(offset.x())));
    verticalScrollBar()->setValue(int(std::lround(offset.y())));
}

QPointF GridView::contentPoint(QPointF p) const {
    const QPointF scroll = scrollOffset();
    const double frozenRight = m_record.frozenColumns > 0 ? m_geometry.columnX(m_record.frozenColumns)
                                                          : m_geometry.rowHeaderWidth();
    const double frozenBottom =
        m_record.frozenRows > 0 ? m_geometry.rowY(m_record.frozenRows) : m_geometry.headerHeight();
    const double x = p.x() < frozenRight ? p.x() : p.x() + scroll.x();
    const double y = p.y() < frozenBottom ? p.y() : p.y() + scroll.y();
    return QPointF(x, y);
}

std::optional<CellPosition> GridView::cellAtViewport(QPointF p) const {
    if (p.x() < m_geometry.rowHeaderWidth() || p.y() < m_geometry.headerHeight())
        return std::nullopt;
    return m_geometry.cellAt(contentPoint(p));
}

QRectF GridView::viewportRect(int col, int row, const QRectF& contentRect) const {
    const QPointF scroll = scrollOffset();
    const double dx = col < m_record.frozenColumns ? 0 : scroll.x();
    const double dy = row < m_record.frozenRows ? 0 : scroll.y();
    return contentRect.translated(-dx, -dy);
}

GridPainter::Frame GridView::frame(const GridPalette& palette) const {
    return GridPainter::Frame{m_record,           activeSheet(), m_geometry, palette, effectiveSelection(),
                              scrollOffset(), QSizeF(viewport()->size())};
}

void GridView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const GridPalette palette = GridPalette::forWidget(this, m_record.gridLineColorHex);
    m_painter.paint(painter, frame(palette));
    flushRowGrowth();
}

void GridView::flushRowGrowth() {
    std::vector<std::pair<int, double>> growth = m_painter.takeRowGrowth();
    if (growth.empty())
        return;
    // Asked after the paint, never during it.
    QTimer::singleShot(0, this, [this, growth = std::move(growth)] {
        if (const auto& grow = m_host->callbacks().onRowResize)
            for (const auto& [row, height] : growth)
                grow(row, height);
    });
}

void GridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    checkGrowth();
}

void GridView::scrollContentsBy(int, int) {
    viewport()->update();
    checkGrowth();
}

void GridView::checkGrowth() {
    const auto& expand = m_host->callbacks().onExpandGrid;
    if (!expand)
        return;
    const Sheet& sheet = activeSheet();
    const int rows = GridGeometry::sheetRows(sheet);
    const int cols = GridGeometry::sheetColumns(sheet);
    const QPointF scroll = scrollOffset();
    const QSize view = viewport()->size();
    int wantRows = rows;
    int wantCols = cols;
    if (scroll.y() + view.height() > m_geometry.contentHeight() - growthMargin)
        wantRows = std::min(rows + growthRows, kMaxRows);
    if (scroll.x() + view.width() > m_geometry.contentWidth() - growthMargin)
        wantCols = std::min(cols + growthColumns, kMaxColumns);
    if (wantRows > rows || wantCols > cols)
        expand(wantRows, wantCols);
}

void GridView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        viewport()->update();
}

void GridView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // Take the keyboard once on screen.
    QTimer::singleShot(0, this, [self = QPointer<GridView>(this)] {
        if (self && self->window()->isVisible())
            self->setFocus(Qt::OtherFocusReason);
    });
}
