#include "CommentCommands.h"

#include "DocumentBinding.h"
#include "EditorContext.h"
#include "EditorState.h"

CommentCommands::CommentCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

std::optional<QString> CommentCommands::selectedComment() const {
    const OptionalAddress cell = m_context->state.selection.selectedCell();
    if (!cell)
        return std::nullopt;
    const QHash<CellAddress, QString>& comments = m_context->state.view.cellComments();
    const auto found = comments.constFind(*cell);
    if (found == comments.constEnd())
        return std::nullopt;
    return *found;
}

void CommentCommands::loadSelectedComment() {
    auto action = m_context->state.action();
    m_context->state.dialogs.commentEditorText = selectedComment().value_or(QString());
}

void CommentCommands::saveComment() {
    const OptionalAddress cell = m_context->state.selection.selectedCell();
    if (!cell)
        return;
    const QString text = m_context->state.dialogs.commentEditorText();
    write(*cell, text.isEmpty() ? std::nullopt : std::optional<QString>(text));
}

void CommentCommands::deleteComment(const CellAddress& cell) {
    write(cell, std::nullopt);
}

void CommentCommands::write(const CellAddress& cell, const std::optional<QString>& text) {
    EditorContext& ctx = *m_context;
    auto action = ctx.state.action();
    QHash<CellAddress, QString> comments = ctx.state.view.cellComments();
    if (text)
        comments.insert(cell, *text);
    else
        comments.remove(cell);
    ctx.state.view.cellComments = comments;
    if (!m_access.hasActiveSheet())
        return;
    const int index = m_access.activeSheetIndex();
    const QString key = Sheet::commentKey(cell.col, cell.row);
    const Sheet& sheet = ctx.binding.document().sheets[index];
    if (!text && !sheet.cellComments.contains(key))
        return;
    ctx.binding.modify(
        [&](LumeraDocument& doc) {
            QMap<QString, QString>& stored = doc.sheets[index].cellComments;
            if (text)
                stored.insert(key, *text);
            else
                stored.remove(key);
        },
        DocumentChange::sheet(sheet.id));
}
