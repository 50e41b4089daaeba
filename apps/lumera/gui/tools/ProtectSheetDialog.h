#pragma once

#include "tools/ToolDialogFrame.h"

#include "editor/Observable.h"

class EditorController;
class EditorState;
class QLineEdit;

// Protect Sheet: an optional password with its confirmation, the permissions
// of the protected sheet, and, while the sheet has a password, the current
// password that Unprotect Sheet and a new Protect ask for. Refusals show in
// red under the form and leave the dialog open.
class ProtectSheetDialog : public ToolDialogFrame {
    Q_OBJECT
public:
    ProtectSheetDialog(EditorController& editor, QWidget* parent = nullptr);

    // A password field: characters hidden, at most the verifier's length.
    static QLineEdit* passwordField(const QString& placeholder, const QString& objectName, QWidget* parent);
    // Keeps `value` as the field's text; the field empties when the commands
    // empty the value after use.
    static void bindPassword(QLineEdit* field, Observable<QString>& value, EditorState& state);
    // The band under the header: a lock and the explanation.
    static QWidget* lockBand(const QString& text, QWidget* parent);
};
