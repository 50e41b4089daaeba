/*
 * Carries a cell comment between the view's comment map and the dialog's text. Reading goes
 * straight to the map, while saving and deleting go through SheetViewWriteBack.
 */
#include "editor/CommentCommands.h"

#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "editor/SheetViewWriteBack.h"

CommentCommands::CommentCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context) {}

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
    // A cell without a comment clears the text, so one loaded for another cell does not linger.
    m_context->state.dialogs.commentEditorText = selectedComment().value_or(QString());
}

void CommentCommands::saveComment() {
    // The target is the cell selected now, which need not be the one the text was loaded for.
    const OptionalAddress cell = m_context->state.selection.selectedCell();
    if (!cell)
        return;
    const QString text = m_context->state.dialogs.commentEditorText();
    if (text.isEmpty())
        deleteComment(*cell);
    else
        SheetViewWriteBack(m_context).keepComment(*cell, text);
}

void CommentCommands::deleteComment(const CellAddress& cell) {
    SheetViewWriteBack(m_context).deleteComment(cell);
}
