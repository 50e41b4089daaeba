/*
 * Builds a form whose fields write straight into the editor's ProtectionState and whose buttons
 * call ProtectionCommands without arguments, so typed passwords travel through the state and not
 * through the click handlers. Outcomes come back the same way: a change of wbMessage is shown in
 * the dialog. Which parts appear is decided once, while the constructor runs.
 */
#include "tools/WorkbookProtectDialog.h"

#include "editor/EditorController.h"
#include "tools/ProtectSheetDialog.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

WorkbookProtectDialog::WorkbookProtectDialog(EditorController& editor, QWidget* parent)
    : ToolDialogFrame(tr("Protect Workbook Structure"), tr("Prevent adding, deleting, or reordering sheets."), 8, 12,
                      parent) {
    EditorState& state = editor.state();
    ProtectionState& p = state.protection;
    ProtectionCommands& commands = editor.protection();

    auto* band = new QWidget(this);
    auto* bandColumn = new QVBoxLayout(band);
    bandColumn->setContentsMargins(0, 0, 0, 4);
    bandColumn->setSpacing(12);
    auto* text = new QLabel(tr("Workbook protection prevents structural changes like adding, deleting, renaming, "
                               "moving, or hiding sheets. Cell content is not affected - use Sheet Protection for "
                               "that."),
                            band);
    text->setObjectName(QStringLiteral("workbookBandText"));
    text->setFont(dialogFont(11));
    text->setWordWrap(true);
    bandColumn->addWidget(text);
    auto* divider = new QFrame(band);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // A plain line frame is drawn in the foreground colour, so `color` tints it; alpha 60 of 255
    // is grey at about 24%.
    divider->setStyleSheet(QStringLiteral("color: rgba(128,128,128,60);"));
    bandColumn->addWidget(divider);
    setBand(band);

    const auto bind = [&state](QLineEdit* field, Observable<QString>& value) {
        ProtectSheetDialog::bindPassword(field, value, state);
    };

    // Stays null when the workbook has no password; the message handler below tests for that.
    QLineEdit* currentField = nullptr;
    if (commands.workbookHasPassword()) {
        formLayout()->addWidget(caption(tr("Current password"), form()));
        QLineEdit* current = ProtectSheetDialog::passwordField(tr("Password the workbook is protected with"),
                                                              QStringLiteral("wbCurrentPassword"), form());
        bind(current, p.wbCurrentPassword);
        current->setFocus();
        currentField = current;
        formLayout()->addWidget(current);
    }
    formLayout()->addWidget(caption(tr("Password"), form()));
    QLineEdit* first = ProtectSheetDialog::passwordField(tr("Password (optional)"), QStringLiteral("wbProtectPassword"), form());
    QLineEdit* confirm = ProtectSheetDialog::passwordField(tr("Confirm password"), QStringLiteral("wbProtectConfirm"), form());
    bind(first, p.wbProtectPassword);
    bind(confirm, p.wbProtectConfirm);
    // With a current password to enter, the focus set on that field above must stay there.
    if (!commands.workbookHasPassword())
        first->setFocus();
    formLayout()->addWidget(first);
    formLayout()->addWidget(confirm);
    auto* mismatch = new QLabel(ProtectionCommands::mismatchMessage(), form());
    mismatch->setObjectName(QStringLiteral("wbMismatch"));
    mismatch->setFont(dialogFont(11));
    QPalette red = mismatch->palette();
    // QLabel draws its text in the WindowText role; the other roles keep their inherited colours.
    red.setColor(QPalette::WindowText, QColor(0xD7, 0x26, 0x1E));
    mismatch->setPalette(red);
    formLayout()->addWidget(mismatch);
    formLayout()->addStretch(1);

    // Captures the commands object itself, not the local name, so the editor must outlive this
    // dialog. Editing either field can start or end a mismatch, hence two observers; the direct
    // call sets the label's first visibility.
    const auto refreshMismatch = [mismatch, &commands] { mismatch->setVisible(commands.workbookPasswordsDiffer()); };
    p.wbProtectPassword.onChange(mismatch, refreshMismatch);
    p.wbProtectConfirm.onChange(mismatch, refreshMismatch);
    refreshMismatch();

    // Protection and password are separate: a workbook protected without a password gets this
    // button but no current-password field.
    if (editor.document().isWorkbookProtected) {
        QPushButton* unprotect = addLeadingButton(tr("Unprotect Workbook"));
        unprotect->setObjectName(QStringLiteral("unprotectWorkbook"));
        connect(unprotect, &QPushButton::clicked, this, [&commands] { commands.unprotectWorkbook(); });
    }
    QPushButton* protect = addConfirmButton(tr("Protect"));
    connect(protect, &QPushButton::clicked, this, [&commands] { commands.applyWorkbookProtection(); });
    // A wrong password is recognised by comparing message texts, so the command must report
    // exactly incorrectPasswordMessage() for the focus to return to that field.
    p.wbMessage.onChange(this, [this, &p, currentField] {
        setMessage(p.wbMessage());
        if (currentField && p.wbMessage() == ProtectionCommands::incorrectPasswordMessage())
            currentField->setFocus();
    });
    // Shows what the state already holds when the dialog opens.
    setMessage(p.wbMessage());
}
