#pragma once

#include "charts/ChartDataCache.h"
#include "model/SheetRecords.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QUuid>
#include <optional>
#include <vector>

class EditorController;
class GridView;
class LumeraChartView;
class QPainter;
class QWidget;

// The embedded charts of the active sheet over the grid: one chart card per
// chart, a child of the grid's viewport, in list order (later charts above).
// A chart stands at its anchor cell and spans its columns and rows as the
// grid draws them (hidden ones count 0), as on paper, at least 120 by 80. It
// scrolls with the cells it covers: each pane of frozen and scrolled cells
// shows the chart as that pane scrolls, clipped to the pane, as it shows
// cells, so a chart anchored in frozen rows keeps its top part there and its
// rest scrolls under them. The card of the anchor's pane takes the gestures;
// a card of another pane hands them to it. Series come from a cache that
// reads a chart's cells again only after a change touching them.
//
// The mouse: a click selects or deselects a chart, a right click selects it
// (the cell under it gets no menu); a drag of 4 points or more moves it, lifted
// (a deeper shadow) until the drop anchors it at the cell under its top-left
// corner; the selected chart's corner handle resizes it (2 points or more), at
// most 30 columns, at least 2 columns and 3 rows; Delete or the trash button
// removes the selected chart and gives the keyboard back to the grid; a click
// into the grid, or the keyboard going back to it, leaves no chart selected. Each
// gesture is one undo step, made when it ends; a protected sheet that forbids
// editing objects stops them and says why. The selected chart stands above
// the others.
//
// Each chart casts a soft shadow around its card, deeper while it is moved,
// painted by the grid under the cards: a card is never rendered again to
// shade it, so scrolling over many charts costs what they show.
class ChartOverlay : public QObject {
    Q_OBJECT
public:
    ChartOverlay(EditorController& editor, GridView* grid);
    ~ChartOverlay() override;

    // The card of a chart of the active sheet, or null.
    LumeraChartView* viewFor(const QUuid& id) const;
    // Where a chart stands in the viewport with no gesture under way.
    QRectF frameOf(const EmbeddedChart& chart) const;
    // Places every card again from the document, the editor and the grid.
    void refresh();
    // How many times a chart's cells were read since the overlay was made.
    quint64 extractions() const { return m_cache.extractions(); }
    // The shadow a chart casts now: black at this opacity at the card's
    // edge, fading out over the radius.
    struct Shadow {
        double opacity;
        double radius;
    };
    Shadow shadowOf(const QUuid& id) const;

    static constexpr double minimumWidth = 120;
    static constexpr double minimumHeight = 80;
    static constexpr double moveThreshold = 4;
    static constexpr double resizeThreshold = 2;
    static constexpr int maximumColumns = 30;
    static constexpr double handleSize = 12;
    // The shadow under a chart at rest and while it is moved: black at this
    // opacity, blurred over this radius, without offset.
    static constexpr double restingShadowOpacity = 0.05;
    static constexpr double restingShadowRadius = 2;
    static constexpr double liftedShadowOpacity = 0.2;
    static constexpr double liftedShadowRadius = 8;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Gesture {
        QUuid id;
        bool resizing = false;
        bool active = false; // past its threshold
        bool refused = false; // the sheet's protection stopped it
        QPointF pressGlobal;
        QRectF startFrame; // viewport coordinates
        double baseWidth = 0; // W0 and H0, before the minimum size
        double baseHeight = 0;
    };

    // A pane of the grid: among the frozen columns or not, the frozen rows or not.
    struct Pane {
        bool frozenColumns = false;
        bool frozenRows = false;
        bool operator==(const Pane&) const = default;
    };
    LumeraChartView* makeView(const QUuid& id, bool piece = false);
    // Places a card, clipped to `area`; the card of the anchor's pane casts the shadow.
    void place(LumeraChartView* view, const QRectF& frame, const EmbeddedChart& chart, const QRectF& area,
               bool piece = false);
    // The pane of the chart's anchor cell.
    Pane paneOf(const EmbeddedChart& chart) const;
    // The cell area of a pane in the viewport.
    QRectF paneRect(Pane pane) const;
    // The cell area of the chart's pane in the viewport.
    QRectF paneArea(const EmbeddedChart& chart) const { return paneRect(paneOf(chart)); }
    // Where a chart stands as `pane` scrolls.
    QRectF frameIn(const EmbeddedChart& chart, Pane pane) const;
    // The panes other than its anchor's that a chart reaches into.
    std::vector<Pane> otherPanes(const EmbeddedChart& chart) const;
    // Places the cards of a chart's other panes, making or dropping them.
    void placePieces(const EmbeddedChart& chart, LumeraChartView* view);
    void dropPieces(const QUuid& id);
    // The viewport's part a chart's shadow covers (none while its card is hidden).
    QRegion shadowRegion(LumeraChartView* view) const;
    // Repaints the grid where a chart's shadow was and now is.
    void noteShadow(const QUuid& id, LumeraChartView* view);
    void paintShadows(QPainter& painter, const QRegion& exposed);
    void deselect();
    void noteChange(const class DocumentChange& change);
    quint64 revisionOf(const QUuid& id) const { return m_revisions.value(id, 0) + m_allRevision; }
    double baseWidth(const EmbeddedChart& chart) const;
    double baseHeight(const EmbeddedChart& chart) const;
    // How many rows from `anchorRow` a chart `height` tall covers.
    int rowsReaching(int anchorRow, double height) const;
    int columnAt(double contentX) const;
    int rowAt(double contentY) const;
    void press(LumeraChartView* view, const QPointF& local, const QPointF& global);
    void drag(const QPointF& global);
    void release(const QPointF& global);
    bool onHandle(LumeraChartView* view, const QPointF& local) const;

    EditorController& m_editor;
    GridView* m_grid;
    QWidget* m_gridViewport; // kept: the filter sees it while the grid is taken apart
    ChartDataCache m_cache;
    QHash<QUuid, LumeraChartView*> m_views;
    QHash<QUuid, QList<LumeraChartView*>> m_pieces; // the cards of other panes
    QHash<LumeraChartView*, QUuid> m_pieceOwners;
    QHash<QUuid, quint64> m_revisions;
    QHash<QUuid, QRegion> m_shadows; // as last painted
    quint64 m_allRevision = 0;
    std::optional<Gesture> m_gesture;
};
