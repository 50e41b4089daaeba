#pragma once

#include <QObject>

// The one object that undo registrations of the suite's views name as their
// target. Each window keeps its own undo stack; the box only gives commands a
// common, long-lived owner identity.
class UndoBox : public QObject {
    Q_OBJECT
public:
    // The same instance on every call, made on first use.
    static UndoBox* shared();

private:
    UndoBox() = default;
};
