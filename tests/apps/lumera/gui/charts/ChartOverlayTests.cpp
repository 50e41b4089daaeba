#include "app/DocumentWindow.h"
#include "charts/ChartOverlay.h"
#include "charts/LumeraChartView.h"
#include "editor/EditorController.h"
#include "grid/GridView.h"
#include "support/GuiTestEnvironment.h"

#include <QScrollBar>
#include <QToolButton>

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
