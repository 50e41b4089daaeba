#pragma once

#include <QString>
#include <QUuid>

// One user command's change, able to take itself back and to do itself again.
// A step is pushed after its command has made the change, so the first redo()
// comes only after an undo().
class UndoStep {
public:
    virtual ~UndoStep() = default;
    // The name the Undo and Redo menu items show; empty for a plain "Undo".
    virtual QString actionName() const = 0;
    // The sheet whose cells or records the step changes, shown when it is
    // undone or redone; null for a change of the workbook as a whole (its
    // sheet list, names or scenarios).
    virtual QUuid shownSheet() const { return {}; }
    virtual void undo() = 0;
    virtual void redo() = 0;
};
