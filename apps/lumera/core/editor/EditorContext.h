#pragma once

#include "editor/ShownCells.h"
#include "formula/WorkbookCalculator.h"

#include <QLocale>
#include <memory>

class DocumentBinding;
class EditorState;
class EditorUndo;

// What every family of editor commands works over: the window's state, its
// document binding, where undo steps go, the user's locale for reading typed
// numbers and the calculators kept for commits. Shared, so undo steps can tell
// when the window they belong to is gone (they hold it weakly).
struct EditorContext {
    EditorContext(EditorState& state, DocumentBinding& binding, EditorUndo* undo, QLocale locale = QLocale())
        : state(state), binding(binding), undo(undo), locale(std::move(locale)) {}

    EditorState& state;
    DocumentBinding& binding;
    EditorUndo* undo; // none: changes are made without undo steps
    QLocale locale;
    WorkbookCalculator calculators;
    mutable ShownCells::Cache shownRows;
};
