#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

// Installed on the application: quits the event loop when any widget is
// first painted, so a start-up program ends at its first painted window.
class QuitOnFirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            QCoreApplication::exit(0);
        return false;
    }
};
