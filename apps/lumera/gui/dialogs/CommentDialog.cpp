#include "dialogs/CommentDialog.h"

#include "editor/EditorController.h"
#include "themes/SuiteTheme.h"
#include "model/TextUnits.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString subtitleOf(const EditorState& state) {
    const OptionalAddress cell = state.selection.selectedCell();
    return cell ? CommentDialog::tr("Cell ") + LumeraDocument::cellLabel(cell->col, cell->row) : QString();
}

} // namespace

CommentDialog::CommentDialog(EditorController& editor, QWidget* parent)
    : DialogFrame(tr("Cell Comment"), subtitleOf(editor.state()), parent), m_editor(editor),
      m_text(new QPlainTextEdit(this)),
      m_part(editor.state().dialogs.commentEditorText(), TextFieldPart::Side::Head), m_count(new QLabel(this)) {
    EditorState& state = editor.state();
    m_text->setObjectName(QStringLiteral("commentText"));
    m_text->setPlainText(m_part.shown());
    m_text->setFixedHeight(120);
    QFont textFont = m_text->font();
    textFont.setPointSizeF(12);
    m_text->setFont(textFont);
    m_text->setTabChangesFocus(true);

    m_count->setObjectName(QStringLiteral("commentCount"));
    QFont small = m_count->font();
    small.setPointSizeF(10);
    m_count->setFont(small);
    QPalette secondary = m_count->palette();
    secondary.setColor(QPalette::WindowText, SuiteTheme::textSecondary().resolve(this));
    m_count->setPalette(secondary);
    const auto recount = [this, &state] {
        m_count->setText(tr("%1 characters").arg(TextUnits::graphemeCount(state.dialogs.commentEditorText())));
    };
    recount();
    connect(m_text, &QPlainTextEdit::textChanged, this, [this, &state, recount] {
        {
            auto action = state.action();
            state.dialogs.commentEditorText = m_part.edit(m_text->toPlainText());
        }
        recount();
    });

    auto* body = new QVBoxLayout;
    body->setContentsMargins(0, 12, 0, 12);
    body->setSpacing(8);
    body->addWidget(m_text);
    body->addWidget(m_count);
    addSection(body);

    if (const OptionalAddress cell = state.selection.selectedCell(); cell && editor.comments().selectedComment()) {
        QPushButton* remove = addLeadingButton(tr("Delete"));
        remove->setObjectName(QStringLiteral("commentDelete"));
        connect(remove, &QPushButton::clicked, this, [this, cell = *cell] {
            m_editor.comments().deleteComment(cell);
            close();
        });
    }
    connect(addConfirmButton(tr("Save")), &QPushButton::clicked, this, [this] {
        m_editor.comments().saveComment();
        close();
    });
    m_text->setFocus();
}

void CommentDialog::close() {
    auto action = m_editor.state().action();
    m_editor.state().dialogs.presentedSheet = std::nullopt;
}
