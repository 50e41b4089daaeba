/*
 * Checks that the comment commands keep the dialog's text, the sheet and the view in step for the
 * selected cell. The fixture's save fills the dialog text and then calls saveComment, so each test
 * stores a comment by the same two steps, on whatever cell is selected at that moment.
 */
#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace {

struct Comments : EditorFixture {
    Comments() : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 10, 6)})) {}
    CommentCommands& c() { return editor.comments(); }
    void save(const QString& text) {
        state().dialogs.commentEditorText = text;
        c().saveComment();
    }
};

TEST(CommentCommands, EveryOpeningLoadsTheSelectedCellsComment) {
    Comments f;
    f.state().selection.selectedCell = addressOf("B2");
    f.save(QStringLiteral("note"));
    f.state().selection.selectedCell = addressOf("C3");
    // C3 has no comment, so loading has to clear the text that B2 left in the field; otherwise the
    // next save would store B2's note on C3.
    f.c().loadSelectedComment();
    EXPECT_EQ(f.state().dialogs.commentEditorText(), QString());
    f.state().selection.selectedCell = addressOf("B2");
    f.c().loadSelectedComment();
    EXPECT_EQ(f.state().dialogs.commentEditorText(), QStringLiteral("note"));
}

TEST(CommentCommands, SaveWritesTheSheetAndEmptyTextRemoves) {
    Comments f;
    f.state().selection.selectedCell = addressOf("B2");
    const quint64 before = f.binding.editGeneration();
    // Only an empty text removes a comment; three spaces are kept as they are, without trimming.
    f.save(QStringLiteral("   "));
    EXPECT_EQ(f.sheet().cellComments.value(QStringLiteral("1,1")), QStringLiteral("   "));
    EXPECT_EQ(f.state().view.cellComments().value(addressOf("B2")), QStringLiteral("   "));
    EXPECT_GT(f.binding.editGeneration(), before);

    f.save(QString());
    EXPECT_FALSE(f.sheet().cellComments.contains(QStringLiteral("1,1")));
    EXPECT_FALSE(f.c().selectedComment());

    f.save(QStringLiteral("x"));
    f.c().deleteComment(addressOf("B2"));
    EXPECT_TRUE(f.sheet().cellComments.isEmpty());
    EXPECT_TRUE(f.state().view.cellComments().isEmpty());
}

TEST(CommentCommands, NothingSelectedStoresNothing) {
    Comments f;
    f.state().selection.selectedCell = std::nullopt;
    f.save(QStringLiteral("x"));
    EXPECT_TRUE(f.sheet().cellComments.isEmpty());
}

} // namespace
