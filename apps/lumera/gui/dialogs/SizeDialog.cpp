/*
 * Edits a column's width or a row's height, with the text held by the editor's size commands and
 * the field only mirroring it. Typing goes straight to the commands; the step buttons change the
 * commands' value, and refresh() then copies it back into the field. Auto-fit and OK each yield a
 * refusal text, which closeUnlessRefused() turns into either a message or a cleared presented
 * sheet.
 */
#include "dialogs/SizeDialog.h"

#include "editor/EditorController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Axis = SizeDialogCommands::Axis;

QString titleOf(Axis axis) {
    return axis == Axis::Column ? SizeDialog::tr("Column Width") : SizeDialog::tr("Row Height");
}

QString subtitleOf(const EditorState& state, Axis axis) {
    if (axis == Axis::Column)
        return SizeDialog::tr("Column ") + LumeraDocument::columnLetter(state.dialogs.dialogColumnIndex());
    // Rows are stored from zero and shown from one, so index 4 reads "Row 5". Widening before the
    // addition keeps the largest 32-bit index from overflowing.
    return SizeDialog::tr("Row ") + QString::number(qint64(state.dialogs.dialogRowIndex()) + 1);
}

} // namespace

// The base is constructed before m_editor and m_axis, so the titles are worked out from the
// constructor's arguments by free functions.
SizeDialog::SizeDialog(EditorController& editor, Axis axis, QWidget* parent)
    : DialogFrame(titleOf(axis), subtitleOf(editor.state(), axis), parent), m_editor(editor), m_axis(axis),
      m_field(new QLineEdit(this)), m_message(new QLabel(this)) {
    SizeDialogCommands& commands = editor.sizeDialogs();
    m_field->setObjectName(QStringLiteral("sizeField"));
    m_field->setAccessibleName(axis == Axis::Column ? tr("Width") : tr("Height"));
    // textEdited fires for the user's typing but not for setText(), so refresh() does not feed its
    // own text back to the commands.
    connect(m_field, &QLineEdit::textEdited, this,
            [this, &commands](const QString& text) { commands.setFieldText(m_axis, text); });

    const auto stepButton = [this](const char* name, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setAutoRaise(true);
        return b;
    };
    QToolButton* minus = stepButton("sizeMinus", QStringLiteral("−"));
    QToolButton* plus = stepButton("sizePlus", QStringLiteral("+"));
    // The step changes only the commands' value; the field shows it once refresh() has run.
    connect(minus, &QToolButton::clicked, this, [this, &commands] {
        commands.stepDown(m_axis);
        refresh();
    });
    connect(plus, &QToolButton::clicked, this, [this, &commands] {
        commands.stepUp(m_axis);
        refresh();
    });
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(m_field, 1);
    auto* steps = new QHBoxLayout;
    steps->setSpacing(2);
    steps->addWidget(minus);
    steps->addWidget(plus);
    row->addLayout(steps);

    auto* autoFit = new QPushButton(tr("Auto-fit"), this);
    autoFit->setObjectName(QStringLiteral("sizeAutoFit"));
    // Keeps Enter from picking Auto-fit as the dialog's default button.
    autoFit->setAutoDefault(false);
    connect(autoFit, &QPushButton::clicked, this, [this, &commands] { closeUnlessRefused(commands.autoFit(m_axis)); });

    m_message->setObjectName(QStringLiteral("sizeMessage"));
    m_message->setFont(dialogFont(11));
    m_message->setWordWrap(true);
    m_message->hide();

    auto* body = new QVBoxLayout;
    body->setContentsMargins(0, 14, 0, 12);
    body->setSpacing(10);
    body->addLayout(row);
    body->addWidget(autoFit);
    body->addWidget(m_message);
    addSection(body);

    connect(addConfirmButton(tr("OK")), &QPushButton::clicked, this,
            [this, &commands] { closeUnlessRefused(commands.confirm(m_axis)); });
    refresh();
    m_field->setFocus();
}

// The text is set only when it differs, because setText() moves the cursor to the end and drops
// the field's undo history.
void SizeDialog::refresh() {
    const SizeDialogCommands& commands = m_editor.sizeDialogs();
    if (m_field->text() != commands.fieldText(m_axis))
        m_field->setText(commands.fieldText(m_axis));
    m_field->setPlaceholderText(commands.placeholder(m_axis));
}

// An empty `refusal` means the command was accepted.
void SizeDialog::closeUnlessRefused(const QString& refusal) {
    // A refused size keeps the dialog open and says why above the buttons.
    if (!refusal.isEmpty()) {
        // The message goes in first, so the window grows to content that includes it.
        showDialogMessage(m_message, refusal);
        growWindowToContent(this);
        return;
    }
    close();
}

// Shares its name with QWidget::close() but closes no widget here: it empties the presented sheet
// in the editor's state, inside an action.
void SizeDialog::close() {
    auto action = m_editor.state().action();
    m_editor.state().dialogs.presentedSheet = std::nullopt;
}
