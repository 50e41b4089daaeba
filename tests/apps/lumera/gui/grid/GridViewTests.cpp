/*
 * Drives a grid view against a fake host and checks when it asks to grow, what it repaints and
 * which sheet it shows. Tests move a scroll bar or hand over an edited record, then read the
 * host's log of requested sizes, the recorded paint regions or the geometry. Both logs accumulate,
 * so a test clears them just before the step it measures.
 */
#include "FakeGridHost.h"
#include "grid/GridView.h"
#include "support/GuiTestEnvironment.h"

#include <QPaintEvent>
#include <QScrollBar>

namespace {

// Records the paint events a widget receives.
class PaintSpy : public QObject {
public:
    explicit PaintSpy(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent*>(e)->region());
        // False lets the event travel on, so the widget still paints while it is being watched.
        return false;
    }
    QList<QRegion> regions;
};

struct ShownGrid {
    explicit ShownGrid(LumeraDocument doc = LumeraDocument(), QSize size = {800, 600})
        : host(std::move(doc)), view(&host) {
        view.resize(size);
        view.setRecord(record);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        QApplication::processEvents();
        // Drops requests made while the window was being laid out, so a test starts from an empty
        // log.
        host.expansions.clear();
    }
    void apply() {
        ++record.documentRevision;
        view.setRecord(record);
    }
    // Must stay declared before the view, which is built with its address and has to be destroyed
    // first.
    FakeGridHost host;
    GridRecord record;
    GridView view;
};

} // namespace

TEST(GridViewFrame, ScrollingNearTheEndAsksToGrow) {
    ShownGrid g; // a new workbook: 500 rows, 26 columns
    QScrollBar* v = g.view.verticalScrollBar();
    QScrollBar* h = g.view.horizontalScrollBar();

    v->setValue(v->maximum() / 2);
    EXPECT_TRUE(g.host.expansions.isEmpty());
    v->setValue(v->maximum());
    ASSERT_FALSE(g.host.expansions.isEmpty());
    // Requests carry the full target size as rows, then columns: 500 + 100 rows, columns
    // untouched.
    EXPECT_EQ(g.host.expansions.last(), std::make_pair(600, 26));
    h->setValue(h->maximum());
    // The vertical bar is still at its end, so the row growth is repeated beside 26 + 10 columns.
    EXPECT_EQ(g.host.expansions.last(), std::make_pair(600, 36));

    v->setValue(0);
    h->setValue(0);
    // Cleared only after both bars are back, since moving one while the other is at its end can
    // log again.
    g.host.expansions.clear();
    v->setValue(v->maximum() / 2);
    h->setValue(h->maximum() / 2);
    EXPECT_TRUE(g.host.expansions.isEmpty());

    g.host.calls.onExpandGrid = nullptr;
    v->setValue(v->maximum());
    EXPECT_EQ(g.view.activeSheet().rowCount(), 500);
}

TEST(GridViewFrame, GrowthStopsAtTheGridLimits) {
    // Only 30 rows remain, less than the usual step of 100, so the request has to be cut to the
    // limit.
    LumeraDocument doc(QList<Sheet>{Sheet(QStringLiteral("S"), kMaxRows - 30, kMaxColumns)});
    ShownGrid g(std::move(doc));
    g.view.verticalScrollBar()->setValue(g.view.verticalScrollBar()->maximum());
    g.view.horizontalScrollBar()->setValue(g.view.horizontalScrollBar()->maximum());
    ASSERT_FALSE(g.host.expansions.isEmpty());
    EXPECT_EQ(g.host.expansions.last(), std::make_pair(kMaxRows, kMaxColumns));

    g.host.modifyDocument([](LumeraDocument& d) { d.ensureGridSize(0, kMaxRows, kMaxColumns); });
    g.apply();
    g.host.expansions.clear();
    g.view.verticalScrollBar()->setValue(g.view.verticalScrollBar()->maximum());
    EXPECT_TRUE(g.host.expansions.isEmpty());
}

TEST(GridViewFrame, RepaintsOnlyWhatChanged) {
    ShownGrid g;
    PaintSpy spy(g.view.viewport());
    // Pending paints must be delivered before the clear; the other order would leave them to be
    // counted later.
    const auto settle = [&] {
        QApplication::processEvents();
        spy.regions.clear();
    };
    settle();

    g.record.cellComments.insert(CellAddress{1, 1}, QStringLiteral("note"));
    const int range = g.view.verticalScrollBar()->maximum();
    spy.regions.clear();
    g.view.setRecord(g.record);
    QApplication::processEvents();
    EXPECT_TRUE(spy.regions.isEmpty());
    EXPECT_EQ(g.view.verticalScrollBar()->maximum(), range);

    g.record.copiedRangeOrigin = CellPosition{1, 1};
    g.record.copiedRangeEnd = CellPosition{2, 3};
    g.view.setRecord(g.record);
    settle();
    g.record.marchingAntsPhase = 1;
    g.view.setRecord(g.record);
    QApplication::processEvents();
    ASSERT_EQ(spy.regions.size(), 1);
    const QRect band = spy.regions.first().boundingRect();
    // Columns start at x 50 and are 100 wide, so x 140 to 360 is columns 1 and 2 with ten pixels
    // to spare on each side.
    EXPECT_TRUE(QRect(140, 40, 220, 110).contains(band))
        << band.x() << "," << band.y() << " " << band.width();
    EXPECT_FALSE(spy.regions.first().contains(QPoint(250, 80))); // inside the outline, off its band

    settle();
    g.record.columnWidths.insert(0, 300);
    g.view.setRecord(g.record);
    QApplication::processEvents();
    EXPECT_FALSE(spy.regions.isEmpty());
    EXPECT_GT(g.view.geometry().contentWidth(), 50 + 26 * 100);
}

TEST(GridViewFrame, AnIndexPastTheLastSheetShowsTheFirst) {
    LumeraDocument doc(
        QList<Sheet>{Sheet(QStringLiteral("One"), 10, 3), Sheet(QStringLiteral("Two"), 20, 4)});
    FakeGridHost host(std::move(doc));
    GridView view(&host);
    GridRecord r;
    r.activeSheetIndex = 1;
    view.setRecord(r);
    EXPECT_EQ(view.activeSheet().name, QStringLiteral("Two"));
    EXPECT_EQ(view.geometry().rowCount(), 20);
    // One past the last index falls back to the first sheet rather than the nearest, which the row
    // counts 10 and 20 tell apart.
    r.activeSheetIndex = 2;
    view.setRecord(r);
    EXPECT_EQ(view.activeSheet().name, QStringLiteral("One"));
    EXPECT_EQ(view.geometry().rowCount(), 10);
}
