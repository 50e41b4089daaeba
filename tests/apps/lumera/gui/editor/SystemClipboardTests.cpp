/*
 * Checks that copies reach the desktop clipboard and that what is put there later is read back
 * from it. The second test runs two windows over that one clipboard, so what a paste gives depends
 * on who copied last and on which window pastes. The order of copies and pastes therefore matters
 * within each test.
 */
#include "editor/ClipboardCommands.h"
#include "app/DocumentController.h"
#include "app/DocumentWindow.h"
#include "editor/EditorController.h"
#include "support/GuiTestEnvironment.h"
#include "editor/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

TEST(SystemClipboard, WritesTextAndFormsAndReadsWhatOthersCopy) {
    SystemClipboard clipboard;
    clipboard.write(QStringLiteral("a\tb\n"), {{QStringLiteral("text/html"), QByteArray("<table></table>")}});
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->text(), QStringLiteral("a\tb\n"));
    EXPECT_EQ(mime->html(), QStringLiteral("<table></table>"));
    EXPECT_EQ(clipboard.text(), QStringLiteral("a\tb\n"));

    // New content replaces the old as a whole, so the HTML form written above must be gone along
    // with its text.
    QGuiApplication::clipboard()->setText(QStringLiteral("other"));
    EXPECT_EQ(clipboard.text(), QStringLiteral("other"));
    EXPECT_TRUE(clipboard.data(QStringLiteral("text/html")).isEmpty());
}

TEST(SystemClipboard, WindowsCopyAndPasteThroughTheDesktopClipboard) {
    DocumentController controller;
    DocumentWindow* first = controller.newDocument();
    DocumentWindow* second = controller.newDocument();
    EditorController* a = first->editor();
    a->values().setCellValue(CellAddress{0, 0}, QStringLiteral("2"));
    a->values().setCellValue(CellAddress{1, 0}, QStringLiteral("=A1*2"));
    a->state().selection.selectedCell = CellAddress{1, 0};
    a->state().editorActions.copyCell();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("=A1*2"));

    // In its own window the copy moves; in another it is typed as copied.
    a->state().selection.selectedCell = CellAddress{1, 1};
    a->state().editorActions.pasteCell();
    // From B1 to B2 is one row down, so A1 becomes A2.
    EXPECT_EQ(first->document().sheets[0].cellAt(1, 1).formula(), QStringLiteral("A2*2"));
    EditorController* b = second->editor();
    b->state().selection.selectedCell = CellAddress{1, 1};
    b->state().editorActions.pasteCell();
    // The target is B2 here too, but the text "=A1*2" is entered unchanged and still refers to A1.
    EXPECT_EQ(second->document().sheets[0].cellAt(1, 1).formula(), QStringLiteral("A1*2"));

    // Once another program copies, the first window pastes its text.
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    a->state().selection.selectedCell = CellAddress{2, 2};
    a->state().editorActions.pasteCell();
    EXPECT_EQ(first->document().sheets[0].cellAt(2, 2).displayValue(), QStringLiteral("x"));
}

} // namespace
