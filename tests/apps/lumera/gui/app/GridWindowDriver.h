#pragma once

#include "app/DocumentWindow.h"
#include "app/SheetTabStrip.h"
#include "editor/EditorController.h"
#include "grid/GridView.h"
#include "support/GuiTestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>

// A shown document window driven as a user would: clicks, drags and typing
// on its grid.
struct GridWindowDriver {
    explicit GridWindowDriver(LumeraDocument doc = LumeraDocument(QList<Sheet>{Sheet(QStringLiteral("S"), 100, 26)}))
        : window(nullptr, std::move(doc), {}, std::nullopt, QStringLiteral("Untitled")) {
        window.resize(1100, 700);
        EXPECT_TRUE(showActive(&window));
        grid()->setFocus();
    }
    DocumentWindow window;
    GridView* grid() { return window.grid(); }
    EditorController& editor() { return *window.editor(); }
    const Sheet& sheet() { return window.document().sheets[0]; }
    QPoint centre(int col, int row) {
        return grid()->viewportRect(col, row, grid()->geometry().cellRect(col, row)).center().toPoint();
    }
    void click(int col, int row) {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, centre(col, row));
        QApplication::processEvents();
    }
    void drag(int c0, int r0, int c1, int r1) {
        QWidget* v = grid()->viewport();
        const QPoint to = centre(c1, r1);
        QTest::mousePress(v, Qt::LeftButton, {}, centre(c0, r0));
        QMouseEvent move(QEvent::MouseMove, QPointF(to), v->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(v, &move);
        QTest::mouseRelease(v, Qt::LeftButton, {}, to);
        QApplication::processEvents();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), k, m);
    }
    void type(int col, int row, const QString& text) {
        click(col, row);
        for (QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        key(Qt::Key_Return);
    }
    // A menu-bar command by its action's object name.
    void trigger(const char* action) {
        QAction* a = window.findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_TRUE(a) << action;
        a->trigger();
        QApplication::processEvents();
    }
    // A click on the tab of sheet `index`.
    void clickTab(int index) {
        SheetTabStrip* tabs = window.sheetTabs();
        const std::optional<QRectF> r = tabs->tabRect(window.document().sheets[index].id);
        ASSERT_TRUE(r);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, r->center().toPoint());
        QApplication::processEvents();
    }
    // The whole cell shows in the grid's viewport.
    bool inView(int col, int row) {
        const QRectF r = grid()->viewportRect(col, row, grid()->geometry().cellRect(col, row));
        return QRectF(grid()->viewport()->rect()).contains(r);
    }
    QString formula(int col, int row) { return sheet().cellAt(row, col).formula(); }
    QString shown(int col, int row) { return sheet().cellAt(row, col).displayValue(); }
};
