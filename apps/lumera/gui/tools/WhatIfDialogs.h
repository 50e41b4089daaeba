#pragma once

#include "editor/Observable.h"

#include <QString>

class DialogHost;
class EditorController;
class EditorState;
class QLineEdit;
class QWidget;

// Registers the what-if dialogs (goal seek, solver, scenario manager) with a
// window's dialog host.
namespace WhatIfDialogs {

void registerAll(DialogHost& host, EditorController& editor);

// A one-line field bound both ways to a text of the editor's state: what the
// user types is stored unchanged, and a change of the state shows at once.
QLineEdit* boundField(EditorState& state, Observable<QString>& text, QWidget* parent, const QString& objectName,
                      const QString& placeholder, double points = 12);

// Lets the dialog around `frame` take the height its form now asks for (a
// result or a row shown), once the layout has settled.
void fitHeight(QWidget* frame);

} // namespace WhatIfDialogs
