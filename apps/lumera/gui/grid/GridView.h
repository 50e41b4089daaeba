#pragma once

#include "GridGeometry.h"
#include "GridHost.h"
#include "GridPainter.h"
#include "GridRecord.h"
#include "GridSelection.h"

#include <QAbstractScrollArea>
#include <optional>

// The grid of one editor window: a custom-painted scroll area showing the active
// sheet of the host's document from the latest GridRecord. It paints only what
// is visible; its scroll positions are pixels of the content space of
// GridGeometry. It owns no workbook state: everything the user does goes to the
// host's bindings and callbacks, and comes back in the next record.
//
// Scrolling near the far edges asks the host to grow the sheet (100 more rows
// or 10 more columns, never past the grid limits); wrapped text that does not
// fit asks once per row and height for a taller row.
class GridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit GridView(GridHost* host, QWidget* parent = nullptr);
    ~GridView() override;

    // Applies the editor's state after a settled change: lays out again when a
    // geometry input or the sheet's shape changed, and repaints only what
    // changed in the picture (a new dash phase alone repaints the copy
    // outline's band).
    void setRecord(const GridRecord& record);
    const GridRecord& record() const { return m_record; }

    GridHost* host() const { return m_host; }
    const Sheet& activeSheet() const;
    const GridGeometry& geometry() const { return m_geometry; }
    // The selection as drawn: the host's, or the one a mouse drag is making.
    GridSelection effectiveSelection() const;

    QPointF scrollOffset() const;
    void setScrollOffset(QPointF offset);
    // The content point shown at a viewport point, frozen panes respected.
    QPointF contentPoint(QPointF viewportPoint) const;
    // The cell shown at a viewport point, or none over the headers or past the sheet.
    std::optional<CellPosition> cellAtViewport(QPointF viewportPoint) const;
    // Where a content rectangle of the given cell shows in the viewport (its pane's offset applied).
    QRectF viewportRect(int col, int row, const QRectF& contentRect) const;

    static constexpr double growthMargin = 200;
    static constexpr int growthRows = 100;
    static constexpr int growthColumns = 10;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // A selection drag shows its selection live without writing the host's
    // bindings on every move; the mouse handling sets these.
    bool m_isDragging = false;
    std::optional<CellPosition> m_localSelectedCell;
    std::optional<CellPosition> m_localSelectionEnd;

private:
    GridPainter::Frame frame(const GridPalette& palette) const;
    bool sheetShapeChanged(const Sheet& sheet) const;
    void rebuildGeometry();
    void updateScrollBars();
    void checkGrowth();
    void flushRowGrowth();

    GridHost* m_host;
    GridRecord m_record;
    GridGeometry m_geometry;
    GridPainter m_painter;
    bool m_hasRecord = false;
    // The sheet as last laid out.
    const Sheet* m_laidOutSheet = nullptr;
    int m_laidOutRows = -1;
    int m_laidOutColumns = -1;
    QList<OutlineGroup> m_laidOutGroups;
};
