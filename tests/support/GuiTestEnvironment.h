#pragma once

#include <QApplication>
#include <QPalette>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

// One QApplication for a GUI test executable, made before the first test and
// kept to the end of the process.
class GuiTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (QApplication::instance())
            return;
        static int argc = 1;
        static char name[] = "lumera-tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
};

inline ::testing::Environment* const kGuiTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiTestEnvironment);

// Fixed light and dark palettes, so rendering tests do not depend on the
// desktop's own colours.
inline QPalette lightTestPalette() {
    QPalette p(QColor(0xEF, 0xEF, 0xEF), QColor(0xF5, 0xF5, 0xF7));
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    return p;
}

inline QPalette darkTestPalette() {
    QPalette p(QColor(0x3A, 0x3A, 0x3C), QColor(0x1E, 0x1E, 0x1E));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Base, QColor(0x10, 0x10, 0x10));
    return p;
}

// Spins the event loop until `condition` holds or the time is up; QTest's
// QTRY_ macros report to QTest, not to GoogleTest.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 3000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// Shows a top-level widget and makes it the active window, so that window
// shortcuts and focus behave as on a desktop.
inline bool showActive(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}
