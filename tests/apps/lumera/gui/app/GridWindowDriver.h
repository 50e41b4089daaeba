#pragma once

#include "app/DocumentWindow.h"
#include "app/SheetTabStrip.h"
#include "editor/EditorController.h"
#include "grid/GridView.h"
#include "support/GuiTestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>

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
    const LumeraDocument& doc() { return window.document(); }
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
    // A right click on the tab of sheet `index`, then a click on Delete in its
    // menu, and on Delete in the question that asks first when other sheets
    // read it (its text goes to `question`). The offscreen platform makes the
    // menu the active window and gives that back to no one when it closes; a
    // desktop leaves the document window active all along, which is what is
    // restored here.
    void deleteSheetFromTab(int index, QString* question = nullptr) {
        SheetTabStrip* strip = window.sheetTabs();
        const QPoint p = strip->tabRect(window.document().sheets[index].id)->center().toPoint();
        QContextMenuEvent event(QContextMenuEvent::Mouse, p, strip->mapToGlobal(p));
        QApplication::sendEvent(strip, &event);
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        QAction* remove = menu->findChild<QAction*>(QStringLiteral("deleteSheetAction"));
        ASSERT_TRUE(remove);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
        QApplication::processEvents();
        if (auto* box = window.findChild<QMessageBox*>(QStringLiteral("deleteSheetQuestion"))) {
            if (question)
                *question = box->text();
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("deleteSheetAnyway")), Qt::LeftButton);
            QApplication::processEvents();
        }
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The whole cell shows in the grid's viewport.
    bool inView(int col, int row) {
        const QRectF r = grid()->viewportRect(col, row, grid()->geometry().cellRect(col, row));
        return QRectF(grid()->viewport()->rect()).contains(r);
    }
    QString formula(int col, int row) { return sheet().cellAt(row, col).formula(); }
    QString shown(int col, int row) { return sheet().cellAt(row, col).displayValue(); }
};
