#pragma once

#include "editor/CellAddress.h"

#include <memory>
#include <optional>

struct EditorContext;

// The cell comment dialog: the selected cell's comment loaded into the
// dialog's text, saved back or deleted, each one undo step that keeps the
// editor's comments and the active sheet's together.
class CommentCommands {
public:
    explicit CommentCommands(const std::shared_ptr<EditorContext>& context);

    // The selected cell's comment, or none.
    std::optional<QString> selectedComment() const;
    // Puts the selected cell's comment (else "") into the dialog's text.
    void loadSelectedComment();
    // Stores the dialog's text as the selected cell's comment; an empty text
    // removes it, a text of blanks is kept as it is.
    void saveComment();
    // Removes the comment of `cell`.
    void deleteComment(const CellAddress& cell);

private:
    std::shared_ptr<EditorContext> m_context;
};
