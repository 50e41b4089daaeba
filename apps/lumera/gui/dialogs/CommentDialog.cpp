/*
 * Loads the comment text held in the dialog state into the editor and writes each edit back there,
 * so Save only has to ask the comments controller to store it. The text passes through a
 * TextFieldPart both ways: it picks what the editor shows and turns the editor's text back into
 * the whole comment. Save and Delete both end by clearing the presented sheet.
 */
#include "dialogs/CommentDialog.h"

#include "editor/EditorController.h"
#include "themes/SuiteTheme.h"
#include "model/TextUnits.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Without a selected cell the text is empty, and DialogFrame then hides the subtitle line.
QString subtitleOf(const EditorState& state) {
    const OptionalAddress cell = state.selection.selectedCell();
    return cell ? CommentDialog::tr("Cell ") + LumeraDocument::cellLabel(cell->col, cell->row) : QString();
}

// The most characters the editor holds whole: laying out a paragraph costs
// the editor the square of its length at every key, the whole text only its
// length.
constexpr qsizetype kWholeComment = 1'000'000;

// Counts UTF-16 units between breaks, the breaks left out: "ab\ncde" gives 3, an empty text 0. The
// last max takes in the final paragraph, which no break ends.
qsizetype longestParagraph(QStringView text) {
    qsizetype longest = 0, run = 0;
    for (const QChar c : text) {
        if (c == u'\n' || c == QChar::ParagraphSeparator) {
            longest = std::max(longest, run);
            run = 0;
        } else {
            ++run;
        }
    }
    return std::max(longest, run);
}

// Both limits must hold, so a short comment with a single overlong paragraph is cut to its head
// too.
TextFieldPart partShown(const QString& comment) {
    if (comment.size() <= kWholeComment && longestParagraph(comment) <= TextFieldPart::kShown)
        return TextFieldPart::entire(comment);
    return TextFieldPart(comment, TextFieldPart::Side::Head);
}

} // namespace

CommentDialog::CommentDialog(EditorController& editor, QWidget* parent)
    : DialogFrame(tr("Cell Comment"), subtitleOf(editor.state()), parent), m_editor(editor),
      m_text(new QPlainTextEdit(this)),
      m_part(partShown(editor.state().dialogs.commentEditorText())), m_count(new QLabel(this)),
      m_partNote(new QLabel(this)) {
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
    // Of a comment longer than the editor holds, the note says how much it shows.
    m_partNote->setObjectName(QStringLiteral("commentPartNote"));
    m_partNote->setFont(small);
    m_partNote->setPalette(secondary);
    m_partNote->setWordWrap(true);
    m_partNote->setVisible(m_part.partial());
    const auto recount = [this, &state] {
        const qsizetype whole = TextUnits::graphemeCount(state.dialogs.commentEditorText());
        m_count->setText(tr("%1 characters").arg(whole));
        if (m_part.partial())
            m_partNote->setText(tr("The editor shows the first %L1 of the comment's %L2 characters; "
                                   "the rest is kept as it is.")
                                    .arg(TextUnits::graphemeCount(m_part.shown()))
                                    .arg(whole));
    };
    recount();
    // Connected after the editor is filled, so that filling it does not count as an edit.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this, &state, recount] {
        {
            // The block ends the action before the labels are recounted.
            auto action = state.action();
            state.dialogs.commentEditorText = m_part.edit(m_text->toPlainText());
        }
        recount();
    });

    auto* body = new QVBoxLayout;
    body->setContentsMargins(0, 12, 0, 12);
    body->setSpacing(8);
    body->addWidget(m_text);
    body->addWidget(m_partNote);
    body->addWidget(m_count);
    addSection(body);

    // The handler keeps its own copy of the cell: Delete acts on the cell the dialog was opened
    // for, even if the selection has moved since.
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

// Hides QWidget::close: no widget is closed here, the state is only told that no sheet is
// presented.
void CommentDialog::close() {
    auto action = m_editor.state().action();
    m_editor.state().dialogs.presentedSheet = std::nullopt;
}
