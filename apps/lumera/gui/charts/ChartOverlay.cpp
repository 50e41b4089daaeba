/*
 * Keeps a card widget on the grid's viewport for each chart of the active sheet and turns mouse
 * and key events on the cards into selection, moves, resizes and deletion. The central pass is
 * refresh(): document changes, settled editor state, scrolling and viewport resizes run it, and it
 * matches widgets to charts, places them and drops the stale ones. A chart anchored in frozen
 * cells can reach into other panes, where piece widgets mirror its main card and hand their events
 * to it. A press stores a gesture that drag and release work from, and an active gesture overrides
 * the anchor's position. The grid paints the shadows beneath the cards.
 */
#include "charts/ChartOverlay.h"

#include "charts/ChartRenderer.h"
#include "charts/LumeraChartView.h"
#include "editor/EditorController.h"
#include "grid/GridView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {

// A one-point outline of a rounded rectangle in `ink`: its sides filled as
// strips (a ring on pixel centres needs no smoothing) and its corners as
// smoothed arcs, so a long card's ring costs its length and little more.
void strokeRoundedRect(QPainter& painter, const QRectF& r, double radius, const QColor& ink) {
    const double d = 2 * radius;
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The strips are centred on the outline, half a point to either side, and stop a radius short
    // of the corners, so translucent ink is not laid twice where the arcs go.
    painter.fillRect(QRectF(r.left() + radius, r.top() - 0.5, r.width() - d, 1), ink);
    ChartRenderer::fillStrip(painter, QRectF(r.right() - 0.5, r.top() + radius, 1, r.height() - d), ink);
    painter.fillRect(QRectF(r.left() + radius, r.bottom() - 0.5, r.width() - d, 1), ink);
    ChartRenderer::fillStrip(painter, QRectF(r.left() - 0.5, r.top() + radius, 1, r.height() - d), ink);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(ink, 1));
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock: a start
    // of 90 * 16 with a span of 90 * 16 is the top-left quarter.
    painter.drawArc(QRectF(r.left(), r.top(), d, d), 90 * 16, 90 * 16);
    painter.drawArc(QRectF(r.right() - d, r.top(), d, d), 0, 90 * 16);
    painter.drawArc(QRectF(r.right() - d, r.bottom() - d, d, d), 270 * 16, 90 * 16);
    painter.drawArc(QRectF(r.left(), r.bottom() - d, d, d), 180 * 16, 90 * 16);
}

} // namespace

// The grid is the parent and so owns the overlay, while the editor is held by reference and has to
// outlive it.
ChartOverlay::ChartOverlay(EditorController& editor, GridView* grid) : QObject(grid), m_editor(editor), m_grid(grid) {
    EditorState& state = editor.state();
    connect(&editor.binding(), &DocumentBinding::changed, this, [this](const DocumentChange& change) {
        // Counted first, because refresh hands the chart's revision to the data cache together
        // with the chart.
        noteChange(change);
        refresh();
    });
    connect(&state, &EditorState::settled, this, &ChartOverlay::refresh);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ChartOverlay::refresh);
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, &ChartOverlay::refresh);
    // A click into the grid, or the keyboard going back to it, ends a chart's selection.
    grid->installEventFilter(this);
    m_gridViewport = grid->viewport();
    m_gridViewport->installEventFilter(this);
    grid->setUnderlay([this](QPainter& painter, const QRegion& exposed) { paintShadows(painter, exposed); });
    refresh();
}

void ChartOverlay::deselect() {
    EditorState& state = m_editor.state();
    // With nothing selected no action is opened, so ordinary clicks into the grid leave the editor
    // state alone.
    if (!state.charts.selectedChartId())
        return;
    auto action = state.action();
    state.charts.selectedChartId = std::nullopt;
}

ChartOverlay::~ChartOverlay() = default;

LumeraChartView* ChartOverlay::viewFor(const QUuid& id) const {
    return m_views.value(id, nullptr);
}

// Raises the revision of the charts whose data a change may have altered. A workbook change raises
// the shared counter, which spares a walk over the charts; a change on the active sheet raises
// those whose data range it touches.
void ChartOverlay::noteChange(const DocumentChange& change) {
    if (change.isWorkbook()) {
        ++m_allRevision;
        return;
    }
    const CellAccess& access = m_editor.access();
    if (!access.hasActiveSheet() || access.activeSheet().id != change.sheetId)
        return;
    for (const EmbeddedChart& chart : access.activeSheet().charts) {
        const QRect range =
            QRect(QPoint(chart.dataStartCol, chart.dataStartRow), QPoint(chart.dataEndCol, chart.dataEndRow)).normalized();
        // A change without a cell range counts for every chart of the sheet.
        if (change.cells.isEmpty() || change.cells.intersects(range))
            ++m_revisions[chart.id];
    }
}

// The width of the columns the chart spans, as the distance between two column edges: anchor 3
// with 5 columns gives position(8) - position(3). The span ends at the last possible column, and a
// negative count gives 0. The minimum card size is not applied here but in frameIn and drag.
double ChartOverlay::baseWidth(const EmbeddedChart& chart) const {
    const GridGeometry& g = m_grid->geometry();
    const int first = std::clamp(chart.anchorCol, 0, kMaxColumns);
    const int last = std::clamp(first + std::max(0, chart.widthCols), first, kMaxColumns);
    return g.columns().position(last) - g.columns().position(first);
}

double ChartOverlay::baseHeight(const EmbeddedChart& chart) const {
    const GridGeometry& g = m_grid->geometry();
    const int first = std::clamp(chart.anchorRow, 0, kMaxRows);
    // Added in 64 bits, so an anchor plus a very large row count cannot overflow before it is
    // clamped.
    const int last = std::clamp(qint64(first) + std::max(0, chart.heightRows), qint64(first), qint64(kMaxRows));
    return g.rows().position(int(last)) - g.rows().position(first);
}

QRectF ChartOverlay::frameOf(const EmbeddedChart& chart) const {
    return frameIn(chart, paneOf(chart));
}

// The card's rectangle in viewport coordinates as the given pane shows it, at least the minimum
// size. The anchor is clamped to an existing cell, so a chart anchored outside the sheet's limits
// still gets a place.
QRectF ChartOverlay::frameIn(const EmbeddedChart& chart, Pane pane) const {
    const GridGeometry& g = m_grid->geometry();
    const GridRecord& record = m_grid->record();
    const int col = std::clamp(chart.anchorCol, 0, kMaxColumns - 1);
    const int row = std::clamp(chart.anchorRow, 0, kMaxRows - 1);
    const QRectF content(g.columns().position(col), g.rows().position(row), std::max(baseWidth(chart), minimumWidth),
                         std::max(baseHeight(chart), minimumHeight));
    // The two indices name a cell of the wanted pane: 0 lies in the frozen part and the frozen
    // count is the first scrolling index. The same content thus gets the position that fits the
    // pane.
    return m_grid->viewportRect(pane.frozenColumns ? 0 : record.frozenColumns, pane.frozenRows ? 0 : record.frozenRows,
                                content);
}

// The anchor cell alone decides the pane. With 2 frozen columns, anchors 0 and 1 are frozen and 2
// scrolls; with none frozen the comparison is false.
ChartOverlay::Pane ChartOverlay::paneOf(const EmbeddedChart& chart) const {
    const GridRecord& record = m_grid->record();
    return {chart.anchorCol < record.frozenColumns, chart.anchorRow < record.frozenRows};
}

QRectF ChartOverlay::paneRect(Pane pane) const {
    const GridGeometry& g = m_grid->geometry();
    const GridRecord& record = m_grid->record();
    // QRect's bottom right is the last pixel inside, one short of the edge: 799 for a viewport 800
    // wide, hence the added point.
    const QPointF end = QPointF(m_gridViewport->rect().bottomRight()) + QPointF(1, 1);
    const double columnsEnd = record.frozenColumns > 0 ? g.columnX(record.frozenColumns) : g.rowHeaderWidth();
    const double rowsEnd = record.frozenRows > 0 ? g.rowY(record.frozenRows) : g.headerHeight();
    const double left = pane.frozenColumns ? g.rowHeaderWidth() : columnsEnd;
    const double right = pane.frozenColumns ? columnsEnd : end.x();
    const double top = pane.frozenRows ? g.headerHeight() : rowsEnd;
    const double bottom = pane.frozenRows ? rowsEnd : end.y();
    // Frozen cells wider or taller than the viewport would turn the scrolling pane inside out; the
    // maximum makes it empty instead.
    return QRectF(QPointF(left, top), QPointF(std::max(left, right), std::max(top, bottom)));
}

// The panes besides its own that a chart reaches into. A chart anchored among scrolling cells has
// none, and one anchored in the frozen corner has up to three.
std::vector<ChartOverlay::Pane> ChartOverlay::otherPanes(const EmbeddedChart& chart) const {
    const Pane own = paneOf(chart);
    if (!own.frozenColumns && !own.frozenRows)
        return {};
    // Past the frozen cells in the unscrolled content.
    const GridGeometry& g = m_grid->geometry();
    const GridRecord& record = m_grid->record();
    // Taken as if both directions were frozen, so the scroll position does not enter the
    // comparison with the frozen edges.
    const QRectF content = frameIn(chart, {true, true});
    const bool pastColumns = own.frozenColumns && content.right() > g.columnX(record.frozenColumns);
    const bool pastRows = own.frozenRows && content.bottom() > g.rowY(record.frozenRows);
    std::vector<Pane> panes;
    for (const Pane pane : {Pane{own.frozenColumns, false}, Pane{false, own.frozenRows}, Pane{false, false}}) {
        // The candidates coincide when one direction is not frozen. For a chart frozen in columns
        // alone, the first is its own pane and the third repeats the second.
        if (pane == own || std::find(panes.begin(), panes.end(), pane) != panes.end())
            continue;
        // A pane across a frozen edge counts when the chart passes that edge. From the frozen
        // corner, a chart past the columns but not the rows gets just the pane to the right; the
        // diagonal one needs both.
        if ((pane.frozenColumns != own.frozenColumns && !pastColumns) || (pane.frozenRows != own.frozenRows && !pastRows))
            continue;
        panes.push_back(pane);
    }
    return panes;
}

int ChartOverlay::rowsReaching(int anchorRow, double height) const {
    // The rows from the anchor down to the one the bottom edge lies in (an
    // edge on a row's end ends there), as the grid lays them out.
    const GridAxis& rows = m_grid->geometry().rows();
    const int first = std::clamp(anchorRow, 0, kMaxRows - 1);
    if (height <= 0)
        return 0;
    const double bottom = rows.position(first) + height;
    if (bottom >= rows.end()) {
        // Past the rows laid out, rows of the default height.
        const double beyond = std::ceil((bottom - rows.end()) / std::max(rows.defaultSize(), 1.0) - 1e-9);
        // Compared as doubles before the conversion, so a huge distance cannot overflow the int;
        // the count stops at the sheet's last possible row.
        return int(std::min<double>(rows.count() - first + beyond, kMaxRows - first));
    }
    const int row = rows.indexAt(bottom);
    // With rows 20 high and an anchor at row 4, a height of 50 ends at 130 inside row 6, which
    // starts at 120: 6 - 4 + 1 = 3 rows. A height of 40 ends exactly at 120, so row 6 is not
    // counted and 2 remain.
    return std::max(row - first + (rows.position(row) < bottom ? 1 : 0), 0);
}

// A point over or before the row header gives the first column and a point past the columns gives
// the last, so a drop outside the cells still names one. rowAt does the same for rows.
int ChartOverlay::columnAt(double x) const {
    const GridGeometry& g = m_grid->geometry();
    if (x < g.rowHeaderWidth())
        return 0;
    const int c = g.columnAt(x);
    return c < 0 ? std::max(0, g.columnCount() - 1) : c;
}

int ChartOverlay::rowAt(double y) const {
    const GridGeometry& g = m_grid->geometry();
    if (y < g.headerHeight())
        return 0;
    const int r = g.rowAt(y);
    return r < 0 ? std::max(0, g.rowCount() - 1) : r;
}

// Creates a card and enters it in the table that eventFilter looks it up in: m_views holds the one
// main card of a chart, m_pieceOwners maps a piece back to its chart's id. The caller has to add a
// piece to m_pieces itself.
LumeraChartView* ChartOverlay::makeView(const QUuid& id, bool piece) {
    auto* view = new LumeraChartView(m_grid->viewport());
    view->setObjectName(QStringLiteral("chart_") + id.toString(QUuid::WithoutBraces));
    view->setFocusPolicy(Qt::ClickFocus);
    view->setOnEdit([this, id] {
        EditorState& state = m_editor.state();
        auto action = state.action();
        state.charts.editingChartId = id;
        state.dialogs.presentedSheet = PresentedSheet::ChartEdit;
    });
    view->setOnDelete([this, id] {
        // The button goes with its chart: the keyboard goes back to the grid.
        if (m_editor.charts().deleteChart(id))
            m_grid->setFocus(Qt::OtherFocusReason);
    });
    view->installEventFilter(this);
    view->show();
    if (piece)
        m_pieceOwners.insert(view, id);
    else
        m_views.insert(id, view);
    return view;
}

// Matches the number of pieces to the panes the chart reaches into and copies the main card's
// state to them. Call it after the main card has its chart, data, selection and place, since these
// are read from it.
void ChartOverlay::placePieces(const EmbeddedChart& chart, LumeraChartView* view) {
    const std::vector<Pane> panes = otherPanes(chart);
    QList<LumeraChartView*>& pieces = m_pieces[chart.id];
    while (pieces.size() > qsizetype(panes.size())) {
        LumeraChartView* piece = pieces.takeLast();
        m_pieceOwners.remove(piece);
        piece->hide();
        // Deleted later, not at once, because the piece may be the very widget whose mouse event
        // led here.
        piece->deleteLater();
    }
    while (pieces.size() < qsizetype(panes.size()))
        pieces.append(makeView(chart.id, true));
    // While a gesture places the card, the other panes show it where the gesture has it.
    const QPointF moved = view->cardFrame().topLeft() - frameOf(chart).topLeft();
    for (size_t i = 0; i < panes.size(); ++i) {
        LumeraChartView* piece = pieces[qsizetype(i)];
        piece->setChart(chart);
        piece->setSeriesData(view->seriesDataPointer());
        piece->setSelected(view->isSelected());
        piece->setResizeHandle(view->isSelected());
        QRectF frame = frameIn(chart, panes[i]).translated(moved);
        // The main card's size, so a resize under way shows in the pieces too.
        frame.setSize(view->cardFrame().size());
        place(piece, frame, chart, paneRect(panes[i]), true);
        piece->raise();
    }
    // The lookup above created an entry even for a chart that needs no pieces.
    if (pieces.isEmpty())
        m_pieces.remove(chart.id);
}

// Forgets the owners along with the widgets, so eventFilter no longer takes events of pieces that
// are waiting to be deleted.
void ChartOverlay::dropPieces(const QUuid& id) {
    for (LumeraChartView* piece : m_pieces.take(id)) {
        m_pieceOwners.remove(piece);
        piece->hide();
        piece->deleteLater();
    }
}

void ChartOverlay::place(LumeraChartView* view, const QRectF& frame, const EmbeddedChart& chart, const QRectF& area,
                         bool piece) {
    // A card within a viewport's size (or 1,024) of the viewport is a widget of
    // its own size, which scrolling only moves. A card reaching past that (a
    // chart many rows tall) is a widget of the part in the viewport alone,
    // painted again as it scrolls: at most the viewport, however tall it is.
    const QRectF viewport(m_gridViewport->rect());
    // For a viewport of 800 x 600 the margin is 1,024, so a card lying between -1,024 and 1,824
    // across and -1,024 and 1,624 down keeps a widget of its full size.
    const double margin = std::max({viewport.width(), viewport.height(), 1024.0});
    const QRectF reach = viewport.adjusted(-margin, -margin, margin, margin);
    const QRect rect = (reach.contains(frame) ? frame : frame.intersected(viewport)).toAlignedRect();
    if (rect.isEmpty()) {
        view->hide();
        // The shadow is noted on this way out too, or the rim of a card that has just gone would
        // stay on the grid.
        if (!piece)
            noteShadow(chart.id, view);
        return;
    }
    // A cut widget also gets the whole card's frame in its own coordinates. A card from -3,000 to
    // 2,000 in a viewport 600 high becomes a widget from 0 to 600 whose frame still starts at
    // -3,000.
    view->setPlacement(rect, rect == frame.toAlignedRect() ? std::nullopt
                                                           : std::optional<QRectF>(frame.translated(-rect.topLeft())));
    // Clipped to the cell area of the pane.
    const QRect visible = area.toAlignedRect().intersected(rect);
    // A widget keeps its mask until told otherwise, so it is cleared once the card lies wholly in
    // its pane again. A card with no part in the pane is hidden rather than masked.
    if (visible == rect)
        view->clearMask();
    else if (!visible.isEmpty())
        view->setMask(QRegion(visible.translated(-rect.topLeft())));
    view->setVisible(!visible.isEmpty());
    if (!piece)
        noteShadow(chart.id, view);
}

// The lifted shadow is for a card being moved; a card being resized, or one whose gesture was
// refused, keeps the resting one.
ChartOverlay::Shadow ChartOverlay::shadowOf(const QUuid& id) const {
    const bool lifted = m_gesture && m_gesture->active && !m_gesture->refused && !m_gesture->resizing &&
                        m_gesture->id == id;
    return lifted ? Shadow{liftedShadowOpacity, liftedShadowRadius} : Shadow{restingShadowOpacity, restingShadowRadius};
}

QRegion ChartOverlay::shadowRegion(LumeraChartView* view) const {
    if (!view->isVisible())
        return {};
    // As far as the outermost ring of paintShadows: a radius of 6.5 gives 8 rings, the last
    // centred at 7.5 with its outer side at 8.
    const double reach = std::ceil(shadowOf(view->chart().id).radius) + 1;
    const QRectF card = view->cardFrame();
    const QRectF shaded = card.adjusted(-reach, -reach, reach, reach).intersected(paneArea(view->chart()));
    // The card covers its own part: only the rim around it is the grid's.
    return QRegion(shaded.toAlignedRect()).subtracted(QRegion(card.toAlignedRect().adjusted(1, 1, -1, -1)));
}

// Repaints the grid where a shadow was and where it is now. It reads the widget's current frame
// and visibility, so it has to follow their change; a null view stands for a chart that is gone.
// An unchanged region asks for no repaint.
void ChartOverlay::noteShadow(const QUuid& id, LumeraChartView* view) {
    const QRegion now = view ? shadowRegion(view) : QRegion();
    const QRegion before = m_shadows.value(id);
    if (now == before)
        return;
    m_gridViewport->update(now.united(before));
    if (now.isEmpty())
        m_shadows.remove(id);
    else
        m_shadows.insert(id, now);
}

void ChartOverlay::paintShadows(QPainter& painter, const QRegion& exposed) {
    const QRectF viewport(m_gridViewport->rect());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // Main cards alone cast shadows; the pieces are not in m_views.
    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
        LumeraChartView* view = it.value();
        if (!view->isVisible() || !exposed.intersects(shadowRegion(view)))
            continue;
        const Shadow shadow = shadowOf(it.key());
        const QRectF pane = paneArea(view->chart()).intersected(viewport);
        // A card of millions of points is shaded as the part near the viewport.
        const int rings = int(std::ceil(shadow.radius)) + 1;
        const double corner = view->cardLayout().cornerRadius;
        // A cut edge has to lie so far outside the pane that its rings and rounded corners are
        // clipped away and do not show as a false border.
        const double trim = rings + corner + 2;
        const QRectF card = view->cardFrame().intersected(pane.adjusted(-trim, -trim, trim, trim));
        if (card.isEmpty())
            continue;
        painter.setClipRect(pane);
        // One-point rings whose darkness falls off as a blur of the card's
        // edge does (half a normal tail, the radius two deviations); rings
        // too faint to change a pixel are left out.
        const double sigma = std::max(shadow.radius / 2, 0.5);
        for (int i = 0; i < rings; ++i) {
            const double d = i + 0.5;
            const double alpha = shadow.opacity * 0.5 * std::erfc(d / (sigma * std::sqrt(2.0)));
            // Darkness falls with distance, so the rings after this one would be fainter still.
            // With radius 8 and opacity 0.1, sigma is 4: the first ring has an alpha of about
            // 0.045, the ninth about 0.43 of one step in 255, and so eight are drawn.
            if (alpha * 255 < 0.5)
                break;
            QColor ink(Qt::black);
            ink.setAlphaF(float(alpha));
            strokeRoundedRect(painter, card.adjusted(-d, -d, d, d), corner + d, ink);
        }
    }
    painter.restore();
}

void ChartOverlay::refresh() {
    const CellAccess& access = m_editor.access();
    // An index that names no sheet draws nothing.
    const QList<EmbeddedChart> charts = access.hasActiveSheet() ? access.activeSheet().charts : QList<EmbeddedChart>();
    // Starts as a copy of the known cards; each chart found takes its own out, and what is left
    // after the loop belongs to charts no longer on the sheet.
    QHash<QUuid, LumeraChartView*> stale = m_views;
    const std::optional<QUuid> selected = m_editor.state().charts.selectedChartId();
    for (const EmbeddedChart& chart : charts) {
        LumeraChartView* view = stale.take(chart.id);
        if (!view)
            view = makeView(chart.id);
        view->setChart(chart);
        view->setSeriesData(m_cache.data(access.activeSheet(), chart, revisionOf(chart.id)));
        view->setSelected(selected == chart.id);
        view->setResizeHandle(selected == chart.id);
        QRectF frame = frameOf(chart);
        const bool gesture = m_gesture && m_gesture->active && !m_gesture->refused && m_gesture->id == chart.id;
        if (gesture)
            frame = view->cardFrame(); // the gesture places it until it ends
        place(view, frame, chart, paneArea(chart));
        // Raised in the sheet's order, so a later chart covers an earlier one where they overlap.
        view->raise();
        placePieces(chart, view);
    }
    // The selected chart above the others: its buttons and handle stay in reach.
    if (selected)
        if (LumeraChartView* view = m_views.value(*selected))
            view->raise();
    for (auto it = stale.begin(); it != stale.end(); ++it) {
        m_views.remove(it.key());
        dropPieces(it.key());
        noteShadow(it.key(), nullptr);
        // A gesture on a chart that is gone has nothing left to move.
        if (m_gesture && m_gesture->id == it.key())
            m_gesture.reset();
        // Deleted later because this can run inside the card's own event, as when the Delete key
        // removes its chart.
        it.value()->deleteLater();
        it.value()->hide();
    }
}

bool ChartOverlay::onHandle(LumeraChartView* view, const QPointF& local) const {
    if (!view->isSelected())
        return false;
    const QRectF handle = view->resizeHandleRect();
    // 20 x 20 from the handle's top-left corner with its 2 points of space.
    return QRectF(handle.topLeft() - QPointF(2, 2), QSizeF(20, 20)).contains(local);
}

// Only records where things stand. Nothing moves or gets selected until drag passes the threshold
// or release finds a plain click.
void ChartOverlay::press(LumeraChartView* view, const QPointF& local, const QPointF& global) {
    const QUuid id = m_views.key(view);
    const std::optional<EmbeddedChart> chart = m_editor.charts().chart(id);
    if (!chart)
        return;
    Gesture g;
    g.id = id;
    g.resizing = onHandle(view, local);
    // Screen coordinates, because the card moves under the pointer during a drag and positions
    // inside it would move along.
    g.pressGlobal = global;
    g.startFrame = view->cardFrame();
    // The size by cells, which can be smaller than the card on screen when the minimum size
    // applies; resizing counts from this one.
    g.baseWidth = baseWidth(*chart);
    g.baseHeight = baseHeight(*chart);
    m_gesture = g;
}

void ChartOverlay::drag(const QPointF& global) {
    LumeraChartView* view = m_gesture ? viewFor(m_gesture->id) : nullptr;
    if (!view)
        return;
    const QPointF d = global - m_gesture->pressGlobal;
    const double threshold = m_gesture->resizing ? resizeThreshold : moveThreshold;
    // Tested until the gesture becomes active. After that the card follows the pointer even back
    // to where it started.
    if (!m_gesture->active && std::hypot(d.x(), d.y()) < threshold)
        return;
    if (m_gesture->refused)
        return;
    if (!m_gesture->active) {
        if (!m_editor.charts().mayEditObjects()) {
            // Remembered for the rest of the gesture, so the refusal is reported once and not at
            // each further mouse move.
            m_gesture->refused = true;
            m_editor.charts().refuseObjectEdit();
            return;
        }
        // Set before the selection changes, so a refresh that follows leaves the card to the
        // gesture.
        m_gesture->active = true;
        if (!m_gesture->resizing && !view->isSelected()) {
            EditorState& state = m_editor.state();
            auto action = state.action();
            state.charts.selectedChartId = m_gesture->id; // a move selects the chart
        }
    }
    // Counted from the start frame and the whole distance, not from the last step, so no error
    // adds up.
    QRectF frame = m_gesture->startFrame;
    if (m_gesture->resizing)
        frame.setSize(QSizeF(std::max(m_gesture->baseWidth + d.x(), minimumWidth),
                             std::max(m_gesture->baseHeight + d.y(), minimumHeight)));
    else
        frame.translate(d);
    if (const std::optional<EmbeddedChart> chart = m_editor.charts().chart(m_gesture->id)) {
        place(view, frame, *chart, paneArea(*chart));
        placePieces(*chart, view);
    }
}

void ChartOverlay::release(const QPointF& global) {
    // Cleared before anything else, so the refresh below places the card by its anchor again and
    // gives it the resting shadow.
    const std::optional<Gesture> g = std::exchange(m_gesture, std::nullopt);
    if (!g)
        return;
    const std::optional<EmbeddedChart> chart = m_editor.charts().chart(g->id);
    if (!chart) {
        refresh();
        return;
    }
    if (g->refused)
        return;
    const QPointF d = global - g->pressGlobal;
    if (!g->active) {
        // A click on the resize handle that never became a drag leaves the selection as it is.
        if (!g->resizing) {
            // A click toggles the selection.
            EditorState& state = m_editor.state();
            auto action = state.action();
            state.charts.selectedChartId =
                state.charts.selectedChartId() == g->id ? std::nullopt : std::optional<QUuid>(g->id);
        }
        return;
    }
    const GridGeometry& geometry = m_grid->geometry();
    if (g->resizing) {
        const double target = g->baseWidth + d.x();
        // Stands when even the largest number of columns falls short of the target.
        int columns = maximumColumns;
        double sum = 0;
        for (int n = 1; n <= maximumColumns; ++n) {
            sum += geometry.columnWidth(chart->anchorCol + n - 1);
            // Rounds up to whole columns: with columns 100 wide and a target of 250 the sums run
            // 100, 200, 300, which gives 3.
            if (sum >= target) {
                columns = n;
                break;
            }
        }
        // A chart keeps at least 2 columns and 3 rows, however far the handle was pulled back.
        m_editor.charts().resizeChart(g->id, std::max(columns, 2),
                                      std::max(rowsReaching(chart->anchorRow, g->baseHeight + d.y()), 3));
    } else {
        // The cell under the chart's top-left corner, in the unscrolled content.
        const double x = geometry.columns().position(chart->anchorCol) + d.x();
        const double y = geometry.rows().position(chart->anchorRow) + d.y();
        m_editor.charts().moveChart(g->id, columnAt(x), rowAt(y));
    }
    // Needed even if the chart kept its cells: the card still stands where the pointer left it and
    // has to snap back to them.
    refresh();
}

// Returning true keeps an event from the widget it was meant for. The grid's own events are merely
// observed and pass on.
bool ChartOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid || watched == m_gridViewport) {
        if (watched == m_gridViewport && event->type() == QEvent::Resize)
            refresh(); // the reach of tall charts follows the viewport
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)
            deselect();
        return false;
    }
    auto* view = qobject_cast<LumeraChartView*>(watched);
    // A card of another pane hands its gestures to the card of the anchor's
    // pane, at the same point of the chart.
    QPointF offset;
    if (view && m_pieceOwners.contains(view)) {
        LumeraChartView* owner = m_views.value(m_pieceOwners.value(view));
        if (!owner)
            return QObject::eventFilter(watched, event);
        // Turns a point in the piece into one in the main card. If the card starts at -90 in the
        // piece and at 0 in the owner, the offset is 90, and y = 10 in the piece becomes 100 in
        // the owner.
        offset = owner->cardRect().topLeft() - view->cardRect().topLeft();
        view = owner;
    }
    // A card already taken out of m_views but not yet deleted gives a null id, and its events are
    // left alone.
    if (!view || m_views.key(view).isNull())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            // Focus goes to the widget that was clicked, which may be a piece; its key presses
            // then come back through this filter to the main card.
            static_cast<QWidget*>(watched)->setFocus(Qt::MouseFocusReason);
            press(view, e->position() + offset, e->globalPosition());
        } else if (e->button() == Qt::RightButton) {
            // A right click selects the chart (a click on the selected one keeps it).
            static_cast<QWidget*>(watched)->setFocus(Qt::MouseFocusReason);
            EditorState& state = m_editor.state();
            auto action = state.action();
            // Selects at once and starts no gesture, unlike the left button.
            state.charts.selectedChartId = m_views.key(view);
        }
        return true; // never to the grid under it
    }
    case QEvent::ContextMenu:
        return true; // the cell hidden under the chart has no menu here
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Without a gesture or a held left button the move is just hovering and sets the cursor.
        if (m_gesture && (e->buttons() & Qt::LeftButton)) {
            drag(e->globalPosition());
            return true;
        }
        static_cast<QWidget*>(watched)->setCursor(onHandle(view, e->position() + offset) ? Qt::CrossCursor
                                                                                        : Qt::ArrowCursor);
        return false; // the card's own hover
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton)
            release(e->globalPosition());
        return true;
    }
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        // Without a selected chart the key is left to the card itself.
        if ((e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) && view->isSelected()) {
            m_editor.charts().deleteChart(m_views.key(view));
            // The focused card is about to be deleted, so the keyboard goes to the grid, whose
            // focus event also ends the selection.
            m_grid->setFocus();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}
