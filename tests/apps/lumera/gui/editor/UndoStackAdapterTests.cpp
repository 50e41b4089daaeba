/*
 * Checks that each cell edit becomes one step on the window's undo stack and marks the window
 * modified. Two undos empty both cells, and two redos bring back the value and then the computed
 * result.
 */
#include "app/DocumentController.h"
#include "app/DocumentWindow.h"
#include "editor/EditorController.h"
#include "support/GuiTestEnvironment.h"

#include <QUndoStack>

namespace {

TEST(WindowUndo, CommitsGoToTheWindowsUndoStackAndMarkTheDocumentModified) {
    DocumentController controller;
    DocumentWindow* window = controller.newDocument();
    EditorController* editor = window->editor();
    ASSERT_TRUE(editor);

    // The first recalculation of a window is no edit.
    editor->values().recalculateAllFormulas(false);
    // Must be checked before the first edit, as the edits below set the flag.
    EXPECT_FALSE(window->isModified());

    editor->values().setCellValue(CellAddress{0, 0}, QStringLiteral("5"));
    editor->values().setCellValue(CellAddress{1, 0}, QStringLiteral("=A1*2"));
    EXPECT_TRUE(window->isModified());
    EXPECT_TRUE(window->isWindowModified());
    QUndoStack* stack = window->undoStack();
    ASSERT_EQ(stack->count(), 2);
    const auto shown = [&](int col) { return window->document().sheets[0].cellAt(0, col).displayValue(); };
    EXPECT_EQ(shown(1), QStringLiteral("10"));

    stack->undo();
    stack->undo();
    EXPECT_TRUE(shown(0).isEmpty());
    EXPECT_TRUE(shown(1).isEmpty());
    // Steps come back in the order they were made: first the 5, then the formula that gives 10
    // from it.
    stack->redo();
    EXPECT_EQ(shown(0), QStringLiteral("5"));
    stack->redo();
    EXPECT_EQ(shown(1), QStringLiteral("10"));
}

} // namespace
