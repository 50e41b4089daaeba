/*
 * Drives a document window through mouse, keyboard, context menu and direct grid callbacks, then
 * checks what reached the sheet, the view state and the undo stack. A small fixture builds the
 * window around a generated sheet and offers helpers that set the selection, read it back as a
 * label and turn a cell into a viewport point. Expected values rest on the generated cell contents
 * and on zero-based indexes. Sizes are compared twice, in pixels in the view and in file units in
 * the sheet, since the two are stored apart.
 */
#include "dialogs/DialogHost.h"
#include "app/DocumentWindow.h"
#include "app/EditorStatusBar.h"
#include "editor/EditorController.h"
#include "app/GridContextMenu.h"
#include "grid/GridView.h"
#include "support/GuiTestEnvironment.h"
#include "support/MenuPath.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QMenu>
#include <QUndoStack>

namespace {

// Numbers at most the top left 3 by 3 block and leaves the rest blank: row r, column c holds r *
// 10 + c + 1, so A1 is 1, B2 is 12 and C3 is 23. The std::min bounds keep smaller sheets from
// being written past their edge.
LumeraDocument sheetOf(int rows, int cols) {
    Sheet sheet(QStringLiteral("S"), rows, cols);
    for (int r = 0; r < std::min(rows, 3); ++r)
        for (int c = 0; c < std::min(cols, 3); ++c)
            sheet.cellPtr(r, c)->setValue(QString::number(r * 10 + c + 1));
    return LumeraDocument(QList<Sheet>{sheet});
}

struct Window {
    // With show false the window is built and sized but not shown or activated, so a test can
    // reach its callbacks without the grid reacting to a visible area.
    explicit Window(LumeraDocument doc = sheetOf(500, 26), bool show = true)
        : window(nullptr, std::move(doc), {}, std::nullopt, QStringLiteral("Untitled")) {
        window.resize(1000, 700);
        if (show) {
            EXPECT_TRUE(showActive(&window));
        }
    }
    DocumentWindow window;
    EditorState& state() { return window.editor()->state(); }
    GridView* grid() { return window.grid(); }
    const Sheet& sheet() { return window.document().sheets[0]; }
    // The action object lives until the function returns, so both selection fields change within
    // one action. Leaving out the end clears an earlier range. The cell cannot be empty here;
    // clearing it needs a direct write.
    void select(CellAddress cell, OptionalAddress end = std::nullopt) {
        auto action = state().action();
        state().selection.selectedCell = cell;
        state().selection.selectionEnd = end;
    }
    // Gives "A1:C3" for a range, "B2" for a single cell and "none" when no cell is selected.
    QString selection() {
        const OptionalAddress a = state().selection.selectedCell();
        const OptionalAddress b = state().selection.selectionEnd();
        return (a ? a->label() : QStringLiteral("none")) + (b ? QStringLiteral(":") + b->label() : QString());
    }
    // Takes the column first, while cellAt and cellPtr take the row first. The geometry's
    // rectangle is mapped through viewportRect because mouse events are sent to the viewport.
    QPointF centre(int col, int row) {
        return grid()->viewportRect(col, row, grid()->geometry().cellRect(col, row)).center();
    }
    // Separators become "-", so one list comparison checks the grouping and order as well as the
    // texts.
    QStringList menuItems(QMenu* menu) {
        QStringList items;
        for (QAction* a : menu->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return items;
    }
    QAction* item(QMenu* menu, const QString& path) { return menuAction(menu, path); }
};

} // namespace

TEST(GridWiring, HeaderClicksSelectWholeLinesAndNothingOnAnEmptySheet) {
    Window w;
    const GridGeometry& g = w.grid()->geometry();
    // Halfway across the row header, level with the middle of row index 4, which is labelled 5.
    // The 26 columns make the expected range end at Z.
    const QPointF row5(g.rowHeaderWidth() / 2, w.centre(0, 4).y());
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, row5.toPoint());
    EXPECT_EQ(w.selection(), QStringLiteral("A5:Z5"));
    const QPointF columnC(w.centre(2, 0).x(), g.headerHeight() / 2);
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, columnC.toPoint());
    EXPECT_EQ(w.selection(), QStringLiteral("C1:C500"));
    // Selecting lines must not leave anything to undo.
    EXPECT_EQ(w.window.undoStack()->count(), 0);

    // Hidden, so that the grid does not grow the sheet to fill its view.
    Window empty(LumeraDocument(QList<Sheet>{Sheet(QStringLiteral("E"), 0, 0)}), false);
    // B2 lies outside a sheet of no rows and no columns, so it serves as a marker: if either
    // callback wrote a selection, the label would change.
    empty.select(CellAddress{1, 1});
    empty.window.grid()->host()->callbacks().onSelectEntireRow(0);
    empty.window.grid()->host()->callbacks().onSelectEntireColumn(0);
    EXPECT_EQ(empty.selection(), QStringLiteral("B2"));
}

TEST(GridWiring, DeleteOverARangeIsOneStepAndRefusedOverALockedCell) {
    Window w;
    w.select(CellAddress{0, 0}, CellAddress{2, 2});
    w.grid()->setFocus();
    QTest::keyClick(w.grid(), Qt::Key_Delete);
    EXPECT_EQ(w.sheet().cellAt(1, 1).displayValue(), QString());
    EXPECT_EQ(w.window.undoStack()->count(), 1);
    w.window.undoStack()->undo();
    // B2 is row 1, column 1, so it was filled with 1 * 10 + 1 + 1 = 12, and one undo has to
    // restore it.
    EXPECT_EQ(w.sheet().cellAt(1, 1).displayValue(), QStringLiteral("12"));

    // Protection bites on cells whose isLocked is set, so A1 and B1 are unlocked by hand and C1
    // keeps its default. The range A1:C1 then mixes both kinds.
    LumeraDocument locked = sheetOf(10, 5);
    locked.sheets[0].isProtected = true;
    locked.sheets[0].cellPtr(0, 0)->editFormat([](CellFormat& f) { f.isLocked = false; });
    locked.sheets[0].cellPtr(0, 1)->editFormat([](CellFormat& f) { f.isLocked = false; });
    Window p(locked);
    p.select(CellAddress{0, 0}, CellAddress{2, 0}); // C1 stays locked
    p.grid()->setFocus();
    QTest::keyClick(p.grid(), Qt::Key_Delete);
    // A1 is unlocked and could be cleared alone, yet it keeps its 1: one locked cell refuses the
    // whole range, with no undo step and no modified mark.
    EXPECT_EQ(p.sheet().cellAt(0, 0).displayValue(), QStringLiteral("1"));
    EXPECT_EQ(p.window.undoStack()->count(), 0);
    EXPECT_FALSE(p.window.isModified());
}

TEST(GridWiring, BorderDragsAreKeptWithTheSheetAndWrappedRowsAreNot) {
    Window w;
    const GridGeometry& g = w.grid()->geometry();
    const int border = int(g.rowHeaderWidth() + g.columnWidth(0));
    const int y = int(g.headerHeight() / 2);
    // Pressed one pixel inside column A's right border and released at border + 39, the pointer
    // travels 40 pixels, which takes the column from 100 to 140.
    QTest::mousePress(w.grid()->viewport(), Qt::LeftButton, {}, QPoint(border - 1, y));
    QTest::mouseMove(w.grid()->viewport(), QPoint(border + 20, y));
    QTest::mouseMove(w.grid()->viewport(), QPoint(border + 39, y));
    EXPECT_FALSE(w.window.isModified()); // shown while dragging, kept on release
    QTest::mouseRelease(w.grid()->viewport(), Qt::LeftButton, {}, QPoint(border + 39, y));
    EXPECT_DOUBLE_EQ(w.state().view.columnWidths().value(0), 140);
    // At 7 pixels a character, 140 pixels are stored as 20.
    EXPECT_DOUBLE_EQ(w.sheet().columnWidths.value(0), 20); // characters
    EXPECT_TRUE(w.window.isModified());
    EXPECT_EQ(w.window.undoStack()->count(), 1);
    w.window.undoStack()->undo();
    // Undo removes the entry rather than storing the old width, so the column follows the default
    // again, in the sheet and in the view.
    EXPECT_FALSE(w.sheet().columnWidths.contains(0));
    EXPECT_FALSE(w.state().view.columnWidths().contains(0));

    // Saved and opened again, the width comes back.
    w.window.undoStack()->redo();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("widths.xlsx"));
    ASSERT_TRUE(w.window.saveTo(path, DocumentType::Xlsx));
    Result<LumeraDocument> reopened = DocumentIO::openFile(path);
    ASSERT_TRUE(reopened.ok());
    Window again(reopened.take());
    EXPECT_DOUBLE_EQ(again.state().view.columnWidths().value(0), 140);
    EXPECT_DOUBLE_EQ(again.grid()->geometry().columnWidth(0), 140);

    Window grown;
    // Growth reported by the grid goes into the view's heights alone. The sheet has no entry for
    // the row, so the document does not count as modified.
    grown.grid()->host()->callbacks().onRowGrowth(3, 60);
    EXPECT_DOUBLE_EQ(grown.state().view.rowHeights().value(3), 60);
    EXPECT_FALSE(grown.sheet().rowHeights.contains(3));
    EXPECT_FALSE(grown.window.isModified());

    LumeraDocument locked = sheetOf(10, 5);
    locked.sheets[0].isProtected = true;
    Window p(locked);
    // The two calls stand for a drag and its release. The end call matters: it is where the
    // protected sheet's refusal must also drop the 300 from the view.
    p.grid()->host()->callbacks().onColumnResize(1, 300);
    p.grid()->host()->callbacks().onResizeEnd();
    EXPECT_FALSE(p.sheet().columnWidths.contains(1));
    EXPECT_FALSE(p.state().view.columnWidths().contains(1)); // back to the stored width
}

TEST(GridContextMenu, EmptyWithoutASelectionElseTheEditorsItems) {
    Window w;
    w.select(CellAddress{0, 0}, CellAddress{2, 2});
    {
        // Written directly because select() always sets a cell. The inner block ends the action
        // before the menu is asked for.
        auto action = w.state().action();
        w.state().selection.selectedCell = std::nullopt;
    }
    // The test owns the returned menu, and each reset below deletes the one before it.
    std::unique_ptr<QMenu> menu(w.grid()->contextMenuAt({20, 10})); // the corner: selects nothing
    EXPECT_TRUE(menu->actions().isEmpty());

    w.select(CellAddress{0, 0}, CellAddress{2, 2});
    // B2 lies inside A1:C3, so the right click keeps the range instead of shrinking it to one
    // cell.
    menu.reset(w.grid()->contextMenuAt(w.centre(1, 1)));
    EXPECT_EQ(w.selection(), QStringLiteral("A1:C3"));
    EXPECT_EQ(w.menuItems(menu.get()),
              (QStringList{"Cut", "Copy", "Paste", "-", "Insert Row Above", "Insert Column Left", "Delete Row",
                           "Delete Column", "-", "Cell Background", "Clear", "-", "Add Comment"}));
    QMenu* background = w.item(menu.get(), QStringLiteral("Cell Background"))->menu();
    // Asserted rather than expected, since the lines below index into the list.
    ASSERT_EQ(background->actions().size(), 18);
    EXPECT_EQ(background->actions()[2]->text(), QStringLiteral("Light Blue"));
    EXPECT_EQ(background->actions().last()->text(), QStringLiteral("Remove Background"));
    EXPECT_EQ(w.menuItems(w.item(menu.get(), QStringLiteral("Clear"))->menu()),
              (QStringList{"Clear Contents", "Clear Formatting", "Clear All"}));

    // The background goes on every selected cell, as one step.
    w.item(menu.get(), QStringLiteral("Cell Background/Light Blue"))->trigger();
    // A1 and C3 are opposite corners of the range, and D4 is the first cell diagonally outside it.
    EXPECT_EQ(w.sheet().cellAt(0, 0).format().fillColor, QStringLiteral("E3F2FD"));
    EXPECT_EQ(w.sheet().cellAt(2, 2).format().fillColor, QStringLiteral("E3F2FD"));
    EXPECT_FALSE(w.sheet().cellAt(3, 3).format().fillColor.has_value());
    EXPECT_EQ(w.window.undoStack()->count(), 1);

    // A click outside the selection selects that cell first.
    menu.reset(w.grid()->contextMenuAt(w.centre(4, 6)));
    EXPECT_EQ(w.selection(), QStringLiteral("E7"));
}

TEST(GridContextMenu, CommentItemsFollowTheSelectedCellsComment) {
    LumeraDocument doc = sheetOf(10, 5);
    doc.sheets[0].cellComments.insert(Sheet::commentKey(1, 1), QStringLiteral("check this"));
    Window w(doc);
    w.select(CellAddress{1, 1});
    std::unique_ptr<QMenu> menu(w.grid()->contextMenuAt(w.centre(1, 1)));
    QStringList items = w.menuItems(menu.get());
    EXPECT_EQ(items.mid(items.size() - 2), (QStringList{"Edit Comment", "Delete Comment"}));

    w.item(menu.get(), QStringLiteral("Edit Comment"))->trigger();
    EXPECT_EQ(w.state().dialogs.presentedSheet(), PresentedSheet::CommentEditor);
    EXPECT_EQ(w.state().dialogs.commentEditorText(), QStringLiteral("check this"));
    ASSERT_NE(w.window.dialogs()->dialog(), nullptr);
    // The editor is closed before the next command is triggered from the same menu, whose actions
    // are still alive.
    QTest::keyClick(w.window.dialogs()->dialog(), Qt::Key_Escape);

    w.item(menu.get(), QStringLiteral("Delete Comment"))->trigger();
    EXPECT_FALSE(w.sheet().cellComments.contains(Sheet::commentKey(1, 1)));
    // The comment is held in the sheet and in the view's copy, and both must lose it.
    EXPECT_TRUE(w.state().view.cellComments().isEmpty());
    EXPECT_TRUE(w.window.isModified());

    // Asked for again because the old menu was built while the comment was still there.
    menu.reset(w.grid()->contextMenuAt(w.centre(1, 1)));
    items = w.menuItems(menu.get());
    EXPECT_EQ(items.last(), QStringLiteral("Add Comment"));
    w.item(menu.get(), QStringLiteral("Add Comment"))->trigger();
    // The editor opens blank and does not show "check this" left from the earlier edit.
    EXPECT_EQ(w.state().dialogs.commentEditorText(), QString());
}

TEST(GridWiring, ValidationListCommitsTheChosenValue) {
    Window w;
    // The choices are handed straight to the callback, so the sheet needs no validation rule. It
    // returns with the popup still open, which lets the next line find it.
    w.grid()->host()->callbacks().onValidationDropdown(CellAddress{3, 3}, {QStringLiteral("East"), QStringLiteral("West")});
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(w.menuItems(menu), (QStringList{"East", "West"}));
    menu->actions()[1]->trigger();
    // Triggering an action from code does not close its menu, so the popup is closed by hand.
    menu->close();
    EXPECT_EQ(w.sheet().cellAt(3, 3).displayValue(), QStringLiteral("West"));
}

TEST(GridWiring, AClickWhileAFormulaIsTypedPointsAtTheCell) {
    Window w;
    // Column 0, row 5 is A6, away from the B3 that is clicked later.
    w.select(CellAddress{0, 5});
    w.grid()->setFocus();
    QTest::keyClicks(w.grid(), QStringLiteral("="));
    // The "=" typed on the grid opens the in-cell field. The rest is sent to that field, so the
    // test first waits until it holds the keyboard.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == w.grid()->editField(); }));
    // The trailing plus leaves an operand open, which is what lets a click add a reference instead
    // of ending the edit.
    QTest::keyClicks(w.grid()->editField(), QStringLiteral("1+"));
    ASSERT_EQ(w.state().editing.editingCell(), (CellAddress{0, 5}));
    ASSERT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=1+"));
    EXPECT_EQ(w.state().editing.formulaMode(), FormulaEntryMode::Enter);
    // Column 1, row 2 is B3, appended to "=1+" while the mode goes from Enter to Point.
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, w.centre(1, 2).toPoint());
    EXPECT_EQ(w.state().editing.formulaBarText(), QStringLiteral("=1+B3"));
    EXPECT_EQ(w.state().editing.formulaMode(), FormulaEntryMode::Point);
    EXPECT_EQ(w.window.editorStatusBar()->modeText(), QStringLiteral("Point"));
}

TEST(GridWiring, AFilesHiddenLinesAndSizesShowAsInTheProgramThatWroteIt) {
    LumeraDocument doc = sheetOf(20, 6);
    Sheet& s = doc.sheets[0];
    s.defaultColumnWidth = 8.54; // characters of 7 pixels
    s.defaultRowHeight = 15;     // points
    s.rowHeights.insert(1, 48);
    // Zero-based, so column B and row 3 are hidden.
    s.hiddenColumns = {1};
    s.hiddenRows = {2};
    Window w(doc);
    const GridGeometry& g = w.grid()->geometry();
    // 8.54 characters times 7 pixels is 59.78. Heights are scaled by 4/3 from points to pixels: 15
    // becomes 20 and 48 becomes 64.
    EXPECT_NEAR(g.columnWidth(0), 59.78, 0.01);
    // A hidden line keeps its index and gets size 0, so the lines after it close the gap without
    // being renumbered.
    EXPECT_DOUBLE_EQ(g.columnWidth(1), 0);
    EXPECT_DOUBLE_EQ(g.rowHeight(0), 20);
    EXPECT_DOUBLE_EQ(g.rowHeight(1), 64);
    EXPECT_DOUBLE_EQ(g.rowHeight(2), 0);

    // A click just past column A lands in C, and just below row 2 in row 4.
    const QPointF a2 = w.grid()->viewportRect(0, 1, g.cellRect(0, 1)).bottomRight();
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, (a2 + QPointF(3, 3)).toPoint());
    EXPECT_EQ(w.selection(), QStringLiteral("C4"));

    // A row dragged to 40 pixels is kept as 30 points.
    const int edge = int(g.headerHeight() + g.rowHeight(0));
    const int x = int(g.rowHeaderWidth() / 2);
    QTest::mousePress(w.grid()->viewport(), Qt::LeftButton, {}, QPoint(x, edge - 1));
    QTest::mouseMove(w.grid()->viewport(), QPoint(x, edge + 10));
    QTest::mouseMove(w.grid()->viewport(), QPoint(x, edge + 19));
    QTest::mouseRelease(w.grid()->viewport(), Qt::LeftButton, {}, QPoint(x, edge + 19));
    EXPECT_DOUBLE_EQ(w.state().view.rowHeights().value(0), 40);
    EXPECT_DOUBLE_EQ(w.sheet().rowHeights.value(0), 30);
}
