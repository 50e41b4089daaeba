/*
 * Collects the passwords and permissions for protecting the active sheet. Each edit goes straight
 * into the editor's ProtectionState, so the Protect and Unprotect buttons call their
 * ProtectionCommands methods without arguments. Messages come back through protectMessage, and a
 * password emptied in the state empties its field. What the form offers is settled when it is
 * built: a current password field only for a sheet that has a password, and an unprotect button
 * only for a sheet that is protected.
 */
#include "tools/ProtectSheetDialog.h"

#include "editor/EditorController.h"
#include "model/PasswordVerifier.h"
#include "themes/SuiteTheme.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A titled group of check boxes on a light rounded box, in `columns` columns
// filled top to bottom.
QWidget* checkBoxGroup(const QString& title, QWidget* parent, QList<QCheckBox*> boxes, int columns = 1) {
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel* caption = ToolDialogFrame::caption(title, section);
    caption->setFont(dialogFont(10, QFont::Medium));
    column->addWidget(caption);
    auto* box = new QFrame(section);
    box->setObjectName(QStringLiteral("protectOptionBox"));
    box->setStyleSheet(QStringLiteral("QFrame#protectOptionBox { background: rgba(128,128,128,24); border-radius: 4px; }"));
    auto* inner = new QGridLayout(box);
    inner->setContentsMargins(8, 4, 8, 4);
    inner->setHorizontalSpacing(16);
    inner->setVerticalSpacing(8);
    // Rounds up, so the last column may be short. Eight boxes in two columns give (8 + 2 - 1) / 2
    // = 4 rows, and the box at index 5 lands in row 1 of column 1. With no boxes rows is 0, but
    // then the loop that divides by it doesn't run.
    const int rows = (int(boxes.size()) + columns - 1) / columns;
    for (int i = 0; i < boxes.size(); ++i) {
        // The boxes arrive as children of the dialog; from here on the frame owns them.
        boxes[i]->setParent(box);
        inner->addWidget(boxes[i], i % rows, i / rows);
    }
    // An empty column after the last takes the spare width and keeps the others together at the
    // left.
    inner->setColumnStretch(columns, 1);
    column->addWidget(box);
    return section;
}

} // namespace

QLineEdit* ProtectSheetDialog::passwordField(const QString& placeholder, const QString& objectName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    field->setEchoMode(QLineEdit::Password);
    // Typing stops at PasswordVerifier's limit, so a longer password can't be entered here.
    field->setMaxLength(PasswordVerifier::kMaxLength);
    field->setFont(dialogFont(12));
    return field;
}

// What the user types goes into the value. The other way only emptiness is passed on, so a
// password cleared in the state also leaves the screen; clear() doesn't emit textEdited, so no
// write follows. state and value are held by reference and have to outlive the field.
void ProtectSheetDialog::bindPassword(QLineEdit* field, Observable<QString>& value, EditorState& state) {
    QObject::connect(field, &QLineEdit::textEdited, field, [&state, &value](const QString& text) {
        auto action = state.action();
        value = text;
    });
    value.onChange(field, [field, &value] {
        if (value().isEmpty() && !field->text().isEmpty())
            field->clear();
    });
}

QWidget* ProtectSheetDialog::lockBand(const QString& text, QWidget* parent) {
    auto* band = new QFrame(parent);
    band->setObjectName(QStringLiteral("protectBand"));
    band->setStyleSheet(QStringLiteral("QFrame#protectBand { background: rgba(128,128,128,20); border-radius: 4px; }"));
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    auto* icon = new QLabel(band);
    const QIcon lock = QIcon::fromTheme(QStringLiteral("object-locked"),
                                        band->style()->standardIcon(QStyle::SP_MessageBoxInformation));
    icon->setPixmap(lock.pixmap(14, 14));
    // Top alignment keeps the icon beside the first line when the text wraps.
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLabel(text, band);
    label->setObjectName(QStringLiteral("protectBandText"));
    label->setFont(dialogFont(11));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return band;
}

ProtectSheetDialog::ProtectSheetDialog(EditorController& editor, QWidget* parent)
    : ToolDialogFrame(tr("Protect Sheet"), tr("Optionally set a password to unprotect later."), 12, 12, parent) {
    EditorState& state = editor.state();
    ProtectionState& p = state.protection;
    ProtectionCommands& commands = editor.protection();

    setBand(lockBand(tr("When a sheet is protected, users can only edit cells that are explicitly unlocked. "
                        "Use Format > Locked to unlock specific cells before protecting."),
                     this));

    const auto bind = [&state](QLineEdit* field, Observable<QString>& value) { bindPassword(field, value, state); };

    // Stays null for a sheet without a password, which the message handler at the end tests for.
    QLineEdit* currentField = nullptr;
    if (commands.activeSheetHasPassword()) {
        auto* current = new QVBoxLayout;
        current->setSpacing(8);
        current->addWidget(caption(tr("Current password"), form()));
        QLineEdit* field = passwordField(tr("Password the sheet is protected with"),
                                         QStringLiteral("protectCurrentPassword"), form());
        bind(field, p.protectCurrentPassword);
        field->setFocus(); // the keyboard starts where the dialog asks first
        currentField = field;
        current->addWidget(field);
        formLayout()->addLayout(current);
    }

    auto* password = new QVBoxLayout;
    password->setSpacing(8);
    password->addWidget(caption(tr("Password"), form()));
    QLineEdit* first = passwordField(tr("Password (optional)"), QStringLiteral("protectPassword"), form());
    QLineEdit* confirm = passwordField(tr("Confirm password"), QStringLiteral("protectConfirmPassword"), form());
    bind(first, p.protectPassword);
    bind(confirm, p.protectConfirmPassword);
    // The opposite of the test above, so just one of the fields asks for the focus.
    if (!commands.activeSheetHasPassword())
        first->setFocus();
    password->addWidget(first);
    password->addWidget(confirm);
    formLayout()->addLayout(password);

    struct Option {
        const char* name;
        QString text;
        // A pointer to member lets one loop read and write the flags without a case for each.
        bool SheetProtectionOptions::*field;
    };
    const QList<Option> selection = {
        {"allowSelectLockedCells", tr("Select locked cells"), &SheetProtectionOptions::allowSelectLockedCells},
        {"allowSelectUnlockedCells", tr("Select unlocked cells"), &SheetProtectionOptions::allowSelectUnlockedCells},
    };
    const QList<Option> editing = {
        {"allowFormatCells", tr("Format cells"), &SheetProtectionOptions::allowFormatCells},
        {"allowFormatColumns", tr("Format columns"), &SheetProtectionOptions::allowFormatColumns},
        {"allowFormatRows", tr("Format rows"), &SheetProtectionOptions::allowFormatRows},
        {"allowInsertRows", tr("Insert rows"), &SheetProtectionOptions::allowInsertRows},
        {"allowDeleteRows", tr("Delete rows"), &SheetProtectionOptions::allowDeleteRows},
        {"allowSort", tr("Sort"), &SheetProtectionOptions::allowSort},
        {"allowAutoFilter", tr("Use AutoFilter"), &SheetProtectionOptions::allowAutoFilter},
        {"allowEditObjects", tr("Edit objects"), &SheetProtectionOptions::allowEditObjects},
    };
    const auto boxes = [this, &state, &p](const QList<Option>& options) {
        QList<QCheckBox*> out;
        for (const Option& o : options) {
            auto* box = new QCheckBox(o.text, this);
            box->setObjectName(QString::fromLatin1(o.name));
            box->setFont(dialogFont(12));
            // Set before the connection is made, so showing the stored flag isn't taken for a
            // change by the user.
            box->setChecked(p.protectOptions().*o.field);
            // Copied because o refers to an entry in a list that is gone by the time the box is
            // clicked.
            const auto field = o.field;
            connect(box, &QCheckBox::toggled, this, [&state, &p, field](bool on) {
                // Reads the current options at each click, changes one flag and stores the whole
                // struct. Ticking Sort after Format cells therefore keeps allowFormatCells as just
                // set, where a copy taken when the box was built would undo it.
                SheetProtectionOptions now = p.protectOptions();
                now.*field = on;
                auto action = state.action();
                p.protectOptions = now;
            });
            out.append(box);
        }
        return out;
    };
    // Editing in two columns: the whole dialog fits without scrolling.
    formLayout()->addWidget(checkBoxGroup(tr("Selection"), form(), boxes(selection)));
    formLayout()->addWidget(checkBoxGroup(tr("Editing"), form(), boxes(editing), 2));
    formLayout()->addStretch(1);

    // Also offered when the sheet is protected without a password, in which case no current
    // password field is shown.
    if (commands.activeSheetProtected()) {
        QPushButton* unprotect = addLeadingButton(tr("Unprotect Sheet"));
        unprotect->setObjectName(QStringLiteral("unprotectSheet"));
        connect(unprotect, &QPushButton::clicked, this, [&commands] { commands.unprotectSheet(); });
    }
    QPushButton* protect = addConfirmButton(tr("Protect"));
    connect(protect, &QPushButton::clicked, this, [&commands] { commands.applySheetProtection(); });
    // A wrong password is recognised by the message's text, so the comparison uses the function
    // that supplies it rather than a literal that could drift from it.
    p.protectMessage.onChange(this, [this, &p, currentField] {
        setMessage(p.protectMessage());
        // A wrong password is typed again where it was asked for.
        if (currentField && p.protectMessage() == ProtectionCommands::incorrectPasswordMessage())
            currentField->setFocus();
    });
    // Shows what the state already holds when the dialog opens.
    setMessage(p.protectMessage());
}
