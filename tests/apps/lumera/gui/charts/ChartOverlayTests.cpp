#include "app/DocumentWindow.h"
#include "charts/ChartOverlay.h"
#include "charts/LumeraChartView.h"
#include "editor/EditorController.h"
#include "grid/GridView.h"
#include "support/GuiTestEnvironment.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>

namespace {

struct OverlayWindow {
    OverlayWindow()
        : window(nullptr, LumeraDocument(QList<Sheet>{Sheet(QStringLiteral("S"), 200, 40)}), {}, std::nullopt,
                 QStringLiteral("Untitled")) {
        window.resize(1400, 900);
        showActive(&window);
        overlay = window.grid()->findChild<ChartOverlay*>();
    }
    EditorController& editor() { return *window.editor(); }
    const QList<EmbeddedChart>& charts() { return editor().document().sheets[0].charts; }
    EmbeddedChart add(int col, int row, int widthCols = 8, int heightRows = 15) {
        EmbeddedChart chart;
        chart.anchorCol = col;
        chart.anchorRow = row;
        chart.widthCols = widthCols;
        chart.heightRows = heightRows;
        editor().charts().insertChart(chart);
        QApplication::processEvents();
        return chart;
    }
    LumeraChartView* view(const EmbeddedChart& chart) { return overlay->viewFor(chart.id); }
    bool undo() {
        QAction* action = window.findChild<QAction*>(QStringLiteral("actionUndo"));
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
        QApplication::processEvents();
        return true;
    }

    DocumentWindow window;
    ChartOverlay* overlay = nullptr;
};

// A left-button gesture on a card in global coordinates, as the card moves under it.
void send(QWidget* w, QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
    QMouseEvent e(type, w->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void dragBy(QWidget* w, QPointF local, QPointF by) {
    const QPointF start = w->mapToGlobal(local);
    send(w, QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i)
        send(w, QEvent::MouseMove, start + by * (i / 4.0), Qt::LeftButton);
    send(w, QEvent::MouseButtonRelease, start + by, Qt::NoButton);
    QApplication::processEvents();
}

} // namespace

TEST(ChartOverlay, PlacesChartsFromTheirCellsAndFollowsScrolling) {
    OverlayWindow f;
    ASSERT_TRUE(f.overlay);
    const EmbeddedChart chart = f.add(2, 3);
    LumeraChartView* view = f.view(chart);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->geometry(), QRect(250, 96, 800, 360));
    EXPECT_TRUE(view->isVisible());

    const EmbeddedChart tiny = f.add(0, 20, 0, 0);
    EXPECT_EQ(f.view(tiny)->size(), QSize(120, 80));
    EXPECT_GT(f.view(tiny)->pos().y(), view->pos().y()); // the later chart is above the earlier one
    EXPECT_EQ(f.window.grid()->viewport()->children().indexOf(f.view(tiny)),
              f.window.grid()->viewport()->children().size() - 1);

    // Ten rows down: the chart moves up by their height; a drop lands on the cell under it.
    f.window.grid()->verticalScrollBar()->setValue(240);
    QApplication::processEvents();
    EXPECT_EQ(view->geometry().topLeft(), QPoint(250, 96 - 240));
    EXPECT_TRUE(view->mask().isEmpty() || !view->mask().contains(QPoint(5, 5))); // clipped under the headers
    dragBy(view, QPointF(400, 300), QPointF(100, 24 * 12)); // one column right, twelve rows down
    ASSERT_EQ(f.charts().size(), 2);
    EXPECT_EQ(f.charts()[0].anchorCol, 3);
    EXPECT_EQ(f.charts()[0].anchorRow, 15);
    EXPECT_TRUE(f.window.isModified());
}

// A chart of 100,000 rows is a card of 2.4 million points: the widget (and
// the image it keeps) holds only what can come into view, the card stands
// where its rows put it, and a drag moves the whole card.
TEST(ChartOverlay, ATallChartIsAWidgetOfWhatCanComeIntoView) {
    OverlayWindow f;
    const EmbeddedChart chart = f.add(2, 3, 8, 100'000);
    LumeraChartView* view = f.view(chart);
    ASSERT_TRUE(view);
    const QWidget* viewport = f.window.grid()->viewport();
    const int reach = std::max({viewport->width(), viewport->height(), 1024});
    EXPECT_EQ(view->cardFrame(), f.overlay->frameOf(f.charts()[0]));
    EXPECT_EQ(view->cardFrame().height(), 100'000 * 24);
    EXPECT_LE(view->height(), viewport->height() + reach);
    EXPECT_EQ(view->geometry().topLeft(), QPoint(250, 96));
    EXPECT_EQ(view->grab().size(), view->size());
    EXPECT_EQ(view->cardLayout().card.height(), 100'000 * 24); // laid out whole, painted in part

    f.window.grid()->verticalScrollBar()->setValue(2400);
    QApplication::processEvents();
    EXPECT_EQ(view->cardFrame().top(), 96 - 2400);
    EXPECT_GE(view->geometry().top(), -reach);
    EXPECT_TRUE(view->isVisible());
    dragBy(view, QPointF(400, 300), QPointF(100, 24 * 12)); // one column right, twelve rows down
    EXPECT_EQ(f.charts()[0].anchorCol, 3);
    EXPECT_EQ(f.charts()[0].anchorRow, 15);
    EXPECT_EQ(f.charts()[0].heightRows, 100'000);
}

TEST(ChartOverlay, MovesOnlyPastTheThresholdAndDropsClampToTheFirstCell) {
    OverlayWindow f;
    const EmbeddedChart chart = f.add(2, 3);
    dragBy(f.view(chart), QPointF(100, 100), QPointF(3, 0));
    EXPECT_EQ(f.charts()[0].anchorCol, 2);
    EXPECT_EQ(f.charts()[0].anchorRow, 3);
    EXPECT_EQ(f.editor().state().charts.selectedChartId(), chart.id); // a move under 4 is a click

    dragBy(f.view(chart), QPointF(100, 100), QPointF(-600, -400));
    EXPECT_EQ(f.charts()[0].anchorCol, 0);
    EXPECT_EQ(f.charts()[0].anchorRow, 0);
    EXPECT_EQ(f.view(chart)->geometry().topLeft(), QPoint(50, 24));
    ASSERT_TRUE(f.undo()); // the whole drag is one step
    EXPECT_EQ(f.charts()[0].anchorCol, 2);
    EXPECT_EQ(f.charts()[0].anchorRow, 3);
}

TEST(ChartOverlay, TheHandleResizesWithinLimits) {
    OverlayWindow f;
    const EmbeddedChart chart = f.add(2, 3);
    LumeraChartView* view = f.view(chart);
    const QPointF handle = view->resizeHandleRect().center();
    dragBy(view, handle, QPointF(5000, 24 * 2)); // not selected: no handle, a move
    EXPECT_EQ(f.charts()[0].widthCols, 8);

    {
        auto action = f.editor().state().action();
        f.editor().state().charts.selectedChartId = chart.id;
    }
    QApplication::processEvents();
    dragBy(view, view->resizeHandleRect().center(), QPointF(5000, 24 * 2));
    EXPECT_EQ(f.charts()[0].widthCols, 30);
    EXPECT_EQ(f.charts()[0].heightRows, 17);
    dragBy(view, view->resizeHandleRect().center(), QPointF(-5000, -5000));
    EXPECT_EQ(f.charts()[0].widthCols, 2);
    EXPECT_EQ(f.charts()[0].heightRows, 3);
}

TEST(ChartOverlay, ClickTogglesSelectionAndDeleteRemovesWithUndo) {
    OverlayWindow f;
    const EmbeddedChart chart = f.add(1, 1);
    LumeraChartView* view = f.view(chart);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(200, 200));
    QApplication::processEvents();
    EXPECT_EQ(f.editor().state().charts.selectedChartId(), chart.id);
    EXPECT_TRUE(view->isSelected());
    EXPECT_TRUE(view->deleteButton()->isVisible());
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(200, 200));
    QApplication::processEvents();
    EXPECT_FALSE(f.editor().state().charts.selectedChartId());

    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(200, 200));
    QTest::keyClick(view, Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_TRUE(f.charts().isEmpty());
    EXPECT_FALSE(f.overlay->viewFor(chart.id));
    ASSERT_TRUE(f.undo());
    ASSERT_EQ(f.charts().size(), 1);
    EXPECT_TRUE(f.overlay->viewFor(chart.id));
}

TEST(ChartOverlay, AnActiveSheetIndexNamingNoSheetDrawsNothing) {
    OverlayWindow f;
    const EmbeddedChart chart = f.add(1, 1);
    {
        auto action = f.editor().state().action();
        f.editor().state().selection.activeSheetIndex = 7;
    }
    QApplication::processEvents();
    EXPECT_FALSE(f.overlay->viewFor(chart.id));
}

TEST(ChartOverlay, AMovedChartIsLiftedOnADeeperShadowUntilItIsDropped) {
    OverlayWindow f;
    const EmbeddedChart chart = f.add(2, 3);
    LumeraChartView* view = f.view(chart);
    const auto shadow = [&] { return f.overlay->shadowOf(chart.id); };
    const auto below = [&] {
        // The grid just under the card's bottom edge, where the shadow falls.
        const QImage image = f.window.grid()->viewport()->grab().toImage();
        const QRect r = view->geometry();
        return qGray(image.pixel(r.center().x(), r.bottom() + 3));
    };
    EXPECT_EQ(shadow().opacity, ChartOverlay::restingShadowOpacity);
    EXPECT_EQ(shadow().radius, ChartOverlay::restingShadowRadius);
    const int resting = below();

    const QPointF start = view->mapToGlobal(QPointF(100, 100));
    send(view, QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(view, QEvent::MouseMove, start + QPointF(2, 0), Qt::LeftButton); // under the threshold: at rest
    EXPECT_EQ(shadow().radius, ChartOverlay::restingShadowRadius);
    send(view, QEvent::MouseMove, start + QPointF(30, 0), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(shadow().opacity, ChartOverlay::liftedShadowOpacity);
    EXPECT_EQ(shadow().radius, ChartOverlay::liftedShadowRadius);
    EXPECT_LT(below(), resting); // drawn darker under the lifted card

    send(view, QEvent::MouseButtonRelease, start + QPointF(30, 0), Qt::NoButton);
    QApplication::processEvents();
    EXPECT_EQ(shadow().radius, ChartOverlay::restingShadowRadius);
    EXPECT_EQ(below(), resting);
}

// Scrolling over charts each 100,000 rows tall: a card is drawn only
// where it shows, opaque where no corner of it shows, and each shadow falls
// around its own card; what the window shows is the cards at their places.
TEST(ChartOverlay, TallChartsScrollAsTheyShow) {
    OverlayWindow f;
    for (int i = 0; i < 4; ++i)
        f.add(1 + 3 * i, 1, 2, 100'000);
    QScrollBar* bar = f.window.grid()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    ASSERT_GT(bar->value(), 24 * 60);
    const QImage shown = f.window.grid()->viewport()->grab().toImage();
    for (const EmbeddedChart& chart : f.charts()) {
        LumeraChartView* view = f.view(chart);
        ASSERT_TRUE(view->isVisible());
        EXPECT_TRUE(view->testAttribute(Qt::WA_OpaquePaintEvent)); // a plain middle part
        EXPECT_LE(view->height(), f.window.grid()->viewport()->height());
        const QRect r = view->geometry();
        // White inside the card, the grid beside it, and the card's grey
        // border between them.
        EXPECT_EQ(shown.pixel(r.center()), qRgb(255, 255, 255));
        EXPECT_LT(qGray(shown.pixel(r.left(), r.center().y())), 255);
        EXPECT_LT(qGray(shown.pixel(r.right(), r.center().y())), 255);
    }
    // Back to the top: the cards' rounded tops show again, over the grid.
    bar->setValue(0);
    QApplication::processEvents();
    LumeraChartView* first = f.view(f.charts()[0]);
    EXPECT_FALSE(first->testAttribute(Qt::WA_OpaquePaintEvent));
    const QImage top = f.window.grid()->viewport()->grab().toImage();
    const QRect r = first->geometry();
    EXPECT_NE(top.pixel(r.topLeft()), qRgb(255, 255, 255)); // the rounded corner shows the grid
    EXPECT_EQ(top.pixel(r.center()), qRgb(255, 255, 255));
}

// Growing the grid past its last row (scrolling or stepping there) adds
// empty cells and nothing else: a chart over the cells it had keeps its
// series, one whose range reaches the new rows reads them.
TEST(ChartOverlay, GrowingTheGridReadsOnlyTheChartsReachingTheNewRows) {
    OverlayWindow f;
    EmbeddedChart inside;
    inside.dataEndRow = 9;
    inside.heightRows = 100'000;
    f.editor().charts().insertChart(inside);
    EmbeddedChart reaching;
    reaching.anchorCol = 10;
    reaching.dataEndRow = 250;
    f.editor().charts().insertChart(reaching);
    QApplication::processEvents();
    const quint64 before = f.overlay->extractions();
    f.window.grid()->host()->callbacks().onExpandGrid(300, 40);
    QApplication::processEvents();
    EXPECT_EQ(f.overlay->extractions(), before + 1);
    EXPECT_EQ(f.window.grid()->geometry().rowCount(), 300);
}

TEST(ChartOverlay, ARightClickSelectsTheChartAndOpensNoCellMenu) {
    OverlayWindow f;
    const EmbeddedChart chart = f.add(1, 1);
    LumeraChartView* view = f.view(chart);
    const QPoint at(200, 200);
    QTest::mousePress(view, Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
    QApplication::sendEvent(view, &menu);
    QTest::mouseRelease(view, Qt::RightButton, {}, at);
    QApplication::processEvents();
    EXPECT_EQ(f.editor().state().charts.selectedChartId(), chart.id);
    EXPECT_FALSE(QApplication::activePopupWidget());
    EXPECT_TRUE(f.window.grid()->findChildren<QMenu*>().isEmpty() ||
                std::none_of(f.window.grid()->findChildren<QMenu*>().cbegin(),
                             f.window.grid()->findChildren<QMenu*>().cend(), [](QMenu* m) { return m->isVisible(); }));
    // A second right click keeps it selected.
    QTest::mouseClick(view, Qt::RightButton, {}, at);
    QApplication::processEvents();
    EXPECT_EQ(f.editor().state().charts.selectedChartId(), chart.id);
}

TEST(ChartOverlay, TheTrashButtonGivesTheKeyboardBackToTheGrid) {
    OverlayWindow f;
    const EmbeddedChart chart = f.add(3, 3);
    LumeraChartView* view = f.view(chart);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(200, 200));
    QApplication::processEvents();
    ASSERT_TRUE(view->deleteButton()->isVisible());
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(f.charts().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), f.window.grid());

    // Ctrl+Z brings the chart back; typed digits land in the current cell.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(f.charts().size(), 1);
    const CellAddress cell = *f.editor().state().selection.selectedCell();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("42"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(f.editor().document().sheets[0].cellAt(cell.row, cell.col).displayValue(), QStringLiteral("42"));
}

// A click into the grid beside a selected chart gives the grid the keyboard
// and leaves the chart unselected: no accent frame, no buttons, no handle;
// Delete then clears the cell, not the chart.
TEST(ChartOverlay, AClickIntoTheGridLeavesTheChartUnselected) {
    OverlayWindow f;
    const EmbeddedChart chart = f.add(3, 3);
    LumeraChartView* view = f.view(chart);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(200, 200));
    QApplication::processEvents();
    ASSERT_TRUE(view->isSelected());
    ASSERT_TRUE(view->deleteButton()->isVisible());
    const QImage selected = view->grab().toImage();

    QWidget* cells = f.window.grid()->viewport();
    QTest::mouseClick(cells, Qt::LeftButton, {}, view->geometry().bottomRight() + QPoint(40, 40));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), f.window.grid());
    EXPECT_FALSE(f.editor().state().charts.selectedChartId());
    EXPECT_FALSE(view->isSelected());
    EXPECT_FALSE(view->deleteButton()->isVisible());
    EXPECT_NE(view->grab().toImage(), selected);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(f.charts().size(), 1);

    // Selected again, then the keyboard sent back to the grid another way.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(200, 200));
    QApplication::processEvents();
    ASSERT_TRUE(view->isSelected());
    f.window.grid()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(view->isSelected());
}

TEST(ChartOverlay, TheSelectedChartStandsAboveTheOthers) {
    OverlayWindow f;
    const EmbeddedChart under = f.add(1, 1);
    const EmbeddedChart over = f.add(3, 0); // later, so above, covering the first one's top right
    LumeraChartView* first = f.view(under);
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(20, 60)); // a part the other does not cover
    QApplication::processEvents();
    ASSERT_TRUE(first->isSelected());
    QWidget* viewport = f.window.grid()->viewport();
    const QPoint trash = first->deleteButton()->mapTo(viewport, first->deleteButton()->rect().center());
    ASSERT_TRUE(f.view(over)->geometry().contains(trash)); // the case: the other chart lies over the button
    EXPECT_EQ(viewport->childAt(trash), first->deleteButton());
    // Deselected, it goes back under the later chart.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(20, 60));
    QApplication::processEvents();
    EXPECT_NE(viewport->childAt(trash), first->deleteButton());
}

TEST(ChartOverlay, AProtectedSheetThatForbidsObjectsKeepsItsChartsAndSaysWhy) {
    OverlayWindow f;
    const EmbeddedChart chart = f.add(2, 3);
    f.window.modify([](LumeraDocument& d) { d.sheets[0].isProtected = true; });
    LumeraChartView* view = f.view(chart);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(200, 200)); // selecting is no change
    QApplication::processEvents();
    ASSERT_TRUE(view->isSelected());

    dragBy(view, QPointF(100, 100), QPointF(200, 100));
    QMessageBox* notice = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (notice = f.window.findChild<QMessageBox*>(QStringLiteral("protectionNotice"))); }));
    EXPECT_TRUE(notice->text().contains(QStringLiteral("Charts"))) << notice->text().toStdString();
    notice->accept();
    QApplication::processEvents();
    dragBy(view, view->resizeHandleRect().center(), QPointF(300, 100));
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(f.charts().size(), 1);
    EXPECT_EQ(f.charts()[0].anchorCol, 2);
    EXPECT_EQ(f.charts()[0].anchorRow, 3);
    EXPECT_EQ(f.charts()[0].widthCols, 8);
    EXPECT_EQ(view->geometry().topLeft(), QPoint(250, 96)); // not left where the drag went
    if (QMessageBox* again = f.window.findChild<QMessageBox*>(QStringLiteral("protectionNotice")))
        again->accept();

    // Where the protection allows editing objects, the chart moves.
    f.window.modify([](LumeraDocument& d) { d.sheets[0].protectionOptions.allowEditObjects = true; });
    dragBy(view, QPointF(100, 100), QPointF(100, 0));
    EXPECT_EQ(f.charts()[0].anchorCol, 3);
}

// Over rows of a file's own heights a chart covers the rows it spans in the
// file. Anchored in frozen rows it keeps its top part there and the rest
// scrolls with the cells it covers, under them; a click on that part selects it.
TEST(ChartOverlay, AChartSpansItsOwnRowsAndScrollsUnderFrozenRows) {
    Sheet sheet(QStringLiteral("S"), 200, 20);
    sheet.frozenRows = 2;
    sheet.defaultRowHeight = 12.8;
    sheet.rowHeights.insert(6, 40);
    EmbeddedChart chart;
    chart.anchorCol = 3;
    chart.anchorRow = 0;
    chart.widthCols = 6;
    chart.heightRows = 15;
    sheet.charts.append(chart);
    DocumentWindow window(nullptr, LumeraDocument(QList<Sheet>{sheet}), {}, std::nullopt, QStringLiteral("Untitled"));
    window.resize(1400, 900);
    showActive(&window);
    GridView* grid = window.grid();
    auto* overlay = grid->findChild<ChartOverlay*>();
    ASSERT_TRUE(overlay);
    LumeraChartView* card = overlay->viewFor(chart.id);
    ASSERT_TRUE(card);
    const GridGeometry& g = grid->geometry();
    EXPECT_NEAR(card->cardFrame().height(), g.rowY(15) - g.rowY(0), 1);
    EXPECT_NEAR(g.rowY(15) - g.rowY(0), (14 * 12.8 + 40) * 4 / 3, 1);
    const QRectF before = card->cardFrame();

    grid->verticalScrollBar()->setValue(100);
    QApplication::processEvents();
    const double boundary = g.rowY(2);
    EXPECT_EQ(card->cardFrame(), before); // the top part stays
    EXPECT_LE(card->mask().boundingRect().translated(card->pos()).bottom(), boundary);
    QList<LumeraChartView*> pieces = grid->viewport()->findChildren<LumeraChartView*>();
    pieces.removeAll(card);
    ASSERT_EQ(pieces.size(), 1);
    LumeraChartView* rest = pieces[0];
    EXPECT_TRUE(rest->isVisible());
    EXPECT_EQ(rest->cardFrame(), before.translated(0, -100));
    EXPECT_GE(rest->mask().boundingRect().translated(rest->pos()).top(), boundary - 1);

    const QPoint inRest = rest->mask().boundingRect().center();
    QTest::mouseClick(rest, Qt::LeftButton, Qt::NoModifier, inRest);
    EXPECT_EQ(window.editor()->state().charts.selectedChartId(), chart.id);

    // Scrolled back, the two parts meet where the chart stood.
    grid->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_EQ(rest->cardFrame(), before);
}
