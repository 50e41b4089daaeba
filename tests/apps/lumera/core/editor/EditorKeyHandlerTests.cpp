/*
 * Sends key presses to the editor's key handler and reads the outcome back from the editor state
 * and the sheet. The answer Handled or Ignored matters as much as the state, since Ignored leaves
 * the key to whoever holds the edited text. The Keys fixture wires the formula mode to the text
 * and the edited cell and swaps the clipboard actions for counters, so a test can run a whole edit
 * through key presses alone. Tests that loop over a table of starting cells or typed texts build a
 * new fixture for each row, because a press changes the selection, the edit or the size of the
 * sheet.
 */
#include "editor/EditorActionTable.h"
#include "EditorFixture.h"
#include "editor/FormulaEntryRule.h"

#include <gtest/gtest.h>

namespace {

using Mode = FormulaEntryMode;

// Modifiers are given as letters, c for ctrl, s for shift, a for alt and m for meta, so "cs" is
// Ctrl+Shift. Each flag is or-ed in, so the s in "cs" leaves the ctrl set by the c before it. The
// auto-repeat flag has no letter; a test that needs it sets it on the result.
KeyPress key(int k, const char* mods = "", const QString& text = {}) {
    KeyPress p;
    p.key = k;
    p.text = text;
    for (const char* m = mods; *m; ++m) {
        p.ctrl |= *m == 'c';
        p.shift |= *m == 's';
        p.alt |= *m == 'a';
        p.meta |= *m == 'm';
    }
    return p;
}

// An editor whose formula mode follows its text, as the window wires it, and
// whose clipboard actions are counted.
struct Keys : EditorFixture {
    // The observers are registered before any test types, so the first text already sets the
    // formula mode. The three counters are assigned after fill(), so they are what the copy, cut
    // and paste slots end up holding, while the other slots keep what fill() gave them.
    explicit Keys(int rows = 5, int cols = 4) : EditorFixture(workbook(rows, cols)) {
        state().editing.formulaBarText.onChange(&context, [this] { FormulaEntryRule::textChanged(state()); });
        state().editing.editingCell.onChange(&context,
                                             [this] { FormulaEntryRule::editingCellChanged(state()); });
        EditorActionTable::fill(state().editorActions, editor);
        state().editorActions.copyCell = [this] { ++copies; };
        state().editorActions.cutCell = [this] { ++cuts; };
        state().editorActions.pasteCell = [this] { ++pastes; };
    }
    static LumeraDocument workbook(int rows, int cols) {
        LumeraDocument doc({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), rows, cols)});
        return doc;
    }
    KeyResult press(const KeyPress& p) { return editor.keys().handleKeyPress(p); }
    KeyResult press(int k, const char* mods = "") { return press(key(k, mods)); }
    // Sends key code 0 with the text, so no key code can match a shortcut and the text and
    // modifiers alone decide the result.
    KeyResult typeText(const QString& text, const char* mods = "") { return press(key(0, mods, text)); }
    OptionalAddress selected() { return state().selection.selectedCell(); }
    OptionalAddress end() { return state().selection.selectionEnd(); }
    // Both fields are written while the object from action() is alive, and the end is written even
    // without a second corner, so a range left by an earlier step can't survive into the next one.
    void select(const char* cell, const char* to = nullptr) {
        const auto action = state().action();
        state().selection.selectedCell = addressOf(cell);
        state().selection.selectionEnd = to ? OptionalAddress(addressOf(to)) : std::nullopt;
    }
    void set(const char* cell, const char* text) {
        editor.values().setCellValue(addressOf(cell), QString::fromUtf8(text));
    }
    Mode mode() { return state().editing.formulaMode(); }

    // Passed to onChange() as the context of both observers. As a member of Keys it is destroyed
    // before the EditorFixture base.
    QObject context;
    int copies = 0, cuts = 0, pastes = 0;
};

// The sheet has 5 rows and 4 columns, so B5 is in the last row and D1 in the last column; a step
// past either adds a row or column. That growth must not count as an edit, hence changeCount stays
// 0 in each case.
TEST(EditorKeys, StepsMoveAndGrowTheSheetAtItsEdges) {
    struct Case {
        const char* from;
        KeyPress press;
        const char* to;
    };
    // Shift+Return still goes down, while Shift+Tab goes left whether it arrives as Tab or as
    // Backtab. Up from A1 has nowhere to go but is Handled all the same.
    const Case cases[] = {
        {"B5", key(Qt::Key_Return), "B6"},      {"B5", key(Qt::Key_Down), "B6"},
        {"B2", key(Qt::Key_Return, "s"), "B3"}, {"B2", key(Qt::Key_Return, "c"), "B3"},
        {"D1", key(Qt::Key_Tab), "E1"},         {"D1", key(Qt::Key_Right), "E1"},
        {"B2", key(Qt::Key_Tab, "s"), "A2"},    {"B2", key(Qt::Key_Backtab, "s"), "A2"},
        {"A1", key(Qt::Key_Up), "A1"},          {"C3", key(Qt::Key_Home, "c"), "A1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.press.key);
        Keys k;
        // Arrows drop a selected range; Return and Tab go round it (see
        // NavigationSteps), so they start from one cell here.
        const bool roundsARange = c.press.key == Qt::Key_Return || c.press.key == Qt::Key_Tab ||
                                  c.press.key == Qt::Key_Backtab;
        k.select(c.from, roundsARange ? nullptr : "D4");
        EXPECT_EQ(k.press(c.press), KeyResult::Handled);
        EXPECT_EQ(k.selected(), addressOf(c.to));
        EXPECT_EQ(k.end(), std::nullopt);
        EXPECT_EQ(k.doc().changeCount, 0);
    }
    Keys k;
    k.select("B5");
    k.press(Qt::Key_Return);
    EXPECT_EQ(k.sheet().rowCount(), 6);
    k.select("D1");
    k.press(Qt::Key_Tab);
    EXPECT_EQ(k.sheet().columnCount(), 5);
}

TEST(EditorKeys, ExtensionsJumpsAndTheLastUsedCell) {
    Keys k(10, 6);
    // With C2 and A5 filled, Ctrl+End goes to the last used column and the last used row, C5,
    // although C5 itself is empty and the sheet runs on to F10.
    k.set("C2", "1");
    k.set("A5", "2");
    k.select("B2");
    k.press(Qt::Key_End, "c");
    EXPECT_EQ(k.selected(), addressOf("C5"));
    k.select("A1");
    // Shift+arrow moves the end and leaves the selected cell: the end goes from A1 to B1, then to
    // B2. Ctrl+Shift+Down jumps that end on from B2, and as nothing below it in column B is filled
    // it lands in the last row, B10.
    k.press(Qt::Key_Right, "s");
    k.press(Qt::Key_Down, "s");
    EXPECT_EQ(k.selected(), addressOf("A1"));
    EXPECT_EQ(k.end(), addressOf("B2"));
    k.press(Qt::Key_Down, "cs");
    EXPECT_EQ(k.end(), addressOf("B10"));
    k.select("A1");
    k.press(Qt::Key_Down, "c");
    EXPECT_EQ(k.selected(), addressOf("A5"));
    // Select all covers the full 10 by 6 sheet, not just the used part that ends at C5.
    k.press(Qt::Key_A, "c");
    EXPECT_EQ(k.selected(), addressOf("A1"));
    EXPECT_EQ(k.end(), addressOf("F10"));
}

TEST(EditorKeys, TypingStartsAnEditWithTheTypedText) {
    struct Case {
        QString text;
        const char* mods;
        bool starts;
    };
    // Alt doesn't stop typing, since some layouts need it for letters such as é, but Meta does.
    // Control characters, among them tab and delete, and an empty text start nothing.
    const Case cases[] = {
        {"x", "", true},
        {"X", "s", true},
        {QString::fromUtf8("é"), "a", true},
        {QString::fromUtf8("😀"), "", true},
        {QString::fromUtf8("Ａ"), "", true}, // full-width
        {QString(QChar(0xF700)), "", true},  // no function-key range here
        {"=", "", true},
        {"x", "m", false},
        {"\x01", "", false},
        {"\x7f", "", false},
        {"\t", "", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Keys k;
        // The old content makes the later check meaningful: the bar must hold just the typed text,
        // so typing replaces "old" and doesn't append to it.
        k.set("B2", "old");
        k.select("B2");
        EXPECT_EQ(k.typeText(c.text, c.mods), c.starts ? KeyResult::Handled : KeyResult::Ignored);
        EXPECT_EQ(k.state().editing.editingCell().has_value(), c.starts);
        if (c.starts) {
            EXPECT_EQ(k.state().editing.formulaBarText(), c.text);
        }
    }
    Keys k;
    // No select() is needed, as a new window starts on A1. The "=" reaches the text observer,
    // which puts the mode to Enter.
    k.typeText("=");
    EXPECT_EQ(k.mode(), Mode::Enter);
    EXPECT_EQ(k.typeText("y"), KeyResult::Ignored); // already editing
    // The edit has to be ended too; otherwise the press would be ignored because of the open edit
    // and the missing selection would prove nothing.
    k.state().selection.selectedCell = std::nullopt;
    k.state().editing.editingCell = std::nullopt;
    EXPECT_EQ(k.typeText("y"), KeyResult::Ignored); // nothing selected

    KeyPress repeated = key(Qt::Key_Down);
    repeated.autoRepeat = true;
    EXPECT_EQ(k.press(repeated), KeyResult::Ignored);
}

TEST(EditorKeys, TheEditedTextOwnsTheEditingKeys) {
    Keys k;
    // The content of A1 and the range to B2 are there to be harmed: a Delete, Return or Escape
    // acting on the sheet would change one of them. "abc" is no formula, so the arrow keys don't
    // point at cells either.
    k.set("A1", "keep");
    k.select("A1", "B2");
    k.typeText("abc");
    const KeyPress owned[] = {key(Qt::Key_Left),   key(Qt::Key_Down, "c"), key(Qt::Key_Return),
                              key(Qt::Key_Tab),    key(Qt::Key_Escape),    key(Qt::Key_Backspace),
                              key(Qt::Key_Delete), key(Qt::Key_A, "c"),    key(Qt::Key_C, "c"),
                              key(Qt::Key_X, "c"), key(Qt::Key_V, "c"),    key(Qt::Key_Z, "c")};
    for (const KeyPress& p : owned) {
        SCOPED_TRACE(p.key);
        EXPECT_EQ(k.press(p), KeyResult::Ignored);
    }
    EXPECT_EQ(k.copies + k.cuts + k.pastes, 0);
    EXPECT_EQ(k.sheet().cellAt(0, 0).value(), "keep");
    EXPECT_EQ(k.end(), addressOf("B2"));

    EXPECT_EQ(k.press(Qt::Key_Return, "a"), KeyResult::Handled); // a line break in the text
    EXPECT_EQ(k.state().editing.formulaBarText(), "abc\n");
}

TEST(EditorKeys, ClearingAndTheClipboardWhenNotEditing) {
    Keys k;
    k.set("A1", "1");
    k.set("B2", "2");
    k.select("A1", "B2");
    EXPECT_EQ(k.press(Qt::Key_Backspace), KeyResult::Handled);
    EXPECT_EQ(k.sheet().cellAt(0, 0).value(), "");
    EXPECT_EQ(k.sheet().cellAt(1, 1).value(), "");
    k.press(Qt::Key_C, "c");
    k.press(Qt::Key_X, "ca"); // Alt held as well: still cut
    k.press(Qt::Key_V, "c");
    EXPECT_EQ(k.copies, 1);
    EXPECT_EQ(k.cuts, 1);
    EXPECT_EQ(k.pastes, 1);
    EXPECT_EQ(k.press(Qt::Key_V, "cs"), KeyResult::Handled);
    EXPECT_EQ(k.state().dialogs.presentedSheet(), PresentedSheet::PasteSpecial);
    EXPECT_EQ(k.pastes, 1);

    // This handler leaves undo alone, and F4 has no reference to cycle while no edit is open.
    EXPECT_EQ(k.press(Qt::Key_Z, "c"), KeyResult::Ignored);
    EXPECT_EQ(k.press(Qt::Key_F4), KeyResult::Ignored);
    EXPECT_EQ(k.press(Qt::Key_F5), KeyResult::Ignored);
}

TEST(EditorKeys, EscapeDropsTheRangeAndTheCopyOutlineButNotTheBuffer) {
    Keys k;
    k.select("A1", "C3");
    ClipboardState& clip = k.state().clipboard;
    // One row of one cell, so the size of 1 checked at the end counts rows; it need not match the
    // A1:C3 outline.
    clip.copiedCellBuffer = QList<QList<Cell>>{{Cell()}};
    clip.copiedCellOrigin = addressOf("A1");
    clip.copiedCellEnd = addressOf("C3");
    clip.marchingAntsActive = true;
    k.state().editing.formulaBarFocused = true;
    EXPECT_EQ(k.press(Qt::Key_Escape), KeyResult::Handled);
    EXPECT_EQ(k.end(), std::nullopt);
    EXPECT_FALSE(k.state().editing.formulaBarFocused());
    EXPECT_FALSE(clip.marchingAntsActive());
    EXPECT_EQ(clip.copiedCellEnd(), std::nullopt);
    EXPECT_EQ(clip.copiedCellOrigin(), addressOf("A1"));
    EXPECT_EQ(clip.copiedCellBuffer().size(), 1);
}

TEST(EditorKeys, F2CyclesFormulaEntryAndCommitsInModeNone) {
    Keys k;
    k.set("B2", "=1+2");
    k.select("B2");
    k.press(Qt::Key_F2);
    EXPECT_EQ(k.state().editing.editingCell(), addressOf("B2"));
    EXPECT_EQ(k.state().editing.formulaBarText(), "=1+2");
    EXPECT_EQ(k.mode(), Mode::Edit);
    // The text is set before the mode because the text observer runs on the change and may set the
    // mode itself.
    k.state().editing.formulaBarText = QStringLiteral("=1+");
    k.state().editing.formulaMode = Mode::Enter;
    // The text ends in an operator, so Left inserts a reference, the cell left of the edited B2,
    // and the mode turns to Point.
    k.press(Qt::Key_Left); // pointing from the edited cell
    EXPECT_EQ(k.state().editing.formulaBarText(), "=1+A2");
    EXPECT_EQ(k.mode(), Mode::Point);
    // From Point the first F2 goes to Edit, and later ones alternate between Enter and Edit.
    // Leaving Point also clears the start of the pointed range.
    const Mode cycle[] = {Mode::Edit, Mode::Enter, Mode::Edit};
    for (Mode m : cycle) {
        k.press(Qt::Key_F2);
        EXPECT_EQ(k.mode(), m);
    }
    EXPECT_EQ(k.state().editing.pointingRangeStart(), std::nullopt);

    // A text without a leading "=" drops the mode to None through the observer. F2 then commits:
    // "plain" is stored in B2, the edit ends and the selection stays where it is.
    k.state().editing.formulaBarText = QStringLiteral("plain"); // mode none
    ASSERT_EQ(k.mode(), Mode::None);
    k.press(Qt::Key_F2);
    EXPECT_EQ(k.state().editing.editingCell(), std::nullopt);
    EXPECT_EQ(k.sheet().cellAt(1, 1).value(), "plain");
    EXPECT_EQ(k.selected(), addressOf("B2"));

    k.set("C3", "text");
    k.select("C3");
    k.press(Qt::Key_F2); // not a formula: stays in mode none
    EXPECT_EQ(k.mode(), Mode::None);
    EXPECT_EQ(k.state().editing.formulaBarText(), "text");
}

TEST(EditorKeys, F4CyclesTheLastReferenceWhileEditing) {
    Keys k;
    // The edit opens in A1. F4 makes the last reference, B2, absolute in column and row and leaves
    // the earlier A1 alone.
    k.typeText("=A1+B2");
    EXPECT_EQ(k.press(Qt::Key_F4), KeyResult::Handled);
    EXPECT_EQ(k.state().editing.formulaBarText(), "=A1+$B$2");
}

TEST(EditorKeys, ViewShortcutsAndSheetSteps) {
    // Uses EditorFixture directly, because Keys builds a workbook with one sheet and stepping
    // needs a hidden sheet between two visible ones.
    LumeraDocument doc({LumeraDocument::newSheet(QStringLiteral("One"), 5, 5),
                        LumeraDocument::newSheet(QStringLiteral("Two"), 5, 5),
                        LumeraDocument::newSheet(QStringLiteral("Three"), 5, 5)});
    doc.sheets[1].isHidden = true;
    EditorFixture f(doc);
    auto press = [&](int k, const char* mods) { return f.editor.keys().handleKeyPress(key(k, mods)); };
    EXPECT_EQ(press(Qt::Key_QuoteLeft, "c"), KeyResult::Handled);
    EXPECT_TRUE(f.state().view.showFormulasMode());
    press(Qt::Key_QuoteLeft, "c");
    EXPECT_FALSE(f.state().view.showFormulasMode());
    // Stepping doesn't wrap: Ctrl+PageUp on the first sheet and Ctrl+PageDown on the last are
    // Handled but leave the index unchanged. In between, index 0 goes to 2 and back, past the
    // hidden 1.
    EXPECT_EQ(press(Qt::Key_PageUp, "c"), KeyResult::Handled);
    EXPECT_EQ(f.state().selection.activeSheetIndex(), 0);
    press(Qt::Key_PageDown, "c"); // over the hidden sheet
    EXPECT_EQ(f.state().selection.activeSheetIndex(), 2);
    EXPECT_EQ(press(Qt::Key_PageDown, "c"), KeyResult::Handled);
    EXPECT_EQ(f.state().selection.activeSheetIndex(), 2);
    press(Qt::Key_PageUp, "c");
    EXPECT_EQ(f.state().selection.activeSheetIndex(), 0);
    EXPECT_EQ(press(Qt::Key_H, "c"), KeyResult::Handled);
    EXPECT_TRUE(f.state().find.showFindBar());
    EXPECT_TRUE(f.state().find.showReplaceBar());
}

} // namespace
