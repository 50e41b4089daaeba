#pragma once

#include "editor/Observable.h"

#include <QString>

class EditorState;
class QLineEdit;

// Binds a line edit to a text of the editor's state, both ways: the field
// shows the text (of a very long one, its head: see TextFieldPart) and each
// edit writes the whole text back in one action, the part not shown kept.
void bindLineEdit(QLineEdit* edit, Observable<QString>& target, EditorState& state);
