/*
 * Drives the conditional format dialog with simulated keys and clicks in a document window, then
 * checks what the dialog shows, which rules reach the sheet and what the grid paints. A typical
 * test activates the window, selects cells, opens the dialog, finds widgets by object name and
 * confirms with the button or Return. Dialog and tests meet in the editor state, so a selection
 * made while the dialog is open must show up in it. Cell addresses are zero-based with the column
 * first: CellAddress{1, 2} is B3.
 */
#include "dialogs/ColorSwatchButton.h"
#include "dialogs/DialogFrame.h"
#include "DialogTestWindow.h"
#include "grid/GridView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUndoStack>

namespace {

// Adds to the base window the helpers that need the open dialog. They look widgets up below `d`,
// so open() has to run first, and again after a close, before any of them is used.
struct Window : DialogTestWindow {
    QDialog* d = nullptr;
    QDialog* open() { return d = present(PresentedSheet::ConditionalFormat); }
    template <typename T = QWidget> T* find(const char* name) { return child<T>(d, name); }
    bool shown(const char* name) { return find(name) && find(name)->isVisible(); }
    // Picks a kind by the key stored as item data, so the test does not depend on the visible
    // label or the item order. A failed ASSERT here leaves only this helper, and the calling test
    // runs on.
    void choose(const char* key) {
        auto* kind = find<QComboBox>("cfRuleType");
        const int index = kind->findData(QString::fromLatin1(key));
        ASSERT_GE(index, 0) << key;
        kind->setCurrentIndex(index);
        // Qt emits activated() only for a choice made by the user, so setCurrentIndex() alone
        // would not reach a slot connected to it.
        emit kind->activated(index);
    }
    void type(const char* field, const char* text) {
        auto* edit = find<QLineEdit>(field);
        // Selecting first makes the keys replace the old text. With an empty `text` no key is
        // sent, and the field keeps what it had.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(text));
    }
    void click(const char* name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
    QPushButton* apply() { return d->findChild<DialogFrame*>()->confirmButton(); }
    // The corners may come in any order: the first test passes D7 before B3. `action` lives until
    // the return, so both ends of the selection are written within the same action.
    void select(CellAddress from, CellAddress to) {
        auto action = state().action();
        state().selection.selectedCell = from;
        state().selection.selectionEnd = to;
    }
    // Needs at least one stored rule, because last() may not be called on an empty list.
    const ConditionalFormatRule& lastRule() { return sheet().conditionalFormats.last(); }
    // The colour the grid draws at the top left of the cell in column B of `row`.
    QColor cornerOfB(int row) {
        GridView* grid = window.grid();
        // Runs the event loop briefly, so that pending updates are handled before the picture is
        // taken.
        QTest::qWait(20);
        const QImage shown = grid->viewport()->grab().toImage();
        const QRectF cell = grid->viewportRect(1, row, grid->geometry().cellRect(1, row));
        // Three pixels in from the corner lies inside the cell rather than on its edge, where a
        // grid line could be sampled instead of the fill.
        return shown.pixelColor(cell.topLeft().toPoint() + QPoint(3, 3));
    }
};

TEST(ConditionalFormatDialog, SectionsFollowTheKind) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    // The selection runs backwards, from D7 up to B3. The subtitle must still put the top left
    // corner first and read B3:D7.
    w.select(CellAddress{3, 6}, CellAddress{1, 2});
    ASSERT_NE(w.open(), nullptr);
    EXPECT_TRUE(w.d->findChild<DialogFrame*>()->subtitleLabel()->text().endsWith(QStringLiteral("Apply to: B3:D7")));
    EXPECT_TRUE(w.shown("cfValue"));
    EXPECT_FALSE(w.shown("cfRulesSection")); // the sheet has no rules

    // A kind with two bounds swaps the single value field for the Low and High pair, and a kind
    // without a bound then has to hide both forms.
    w.choose("between");
    EXPECT_FALSE(w.shown("cfValue"));
    EXPECT_TRUE(w.shown("cfLow"));
    EXPECT_TRUE(w.shown("cfHigh"));
    w.choose("isBlank");
    EXPECT_FALSE(w.shown("cfValue"));
    EXPECT_FALSE(w.shown("cfLow"));

    // These kinds bring their own colours, so the shared format and preview sections must go while
    // the section of the kind appears.
    const struct {
        const char* key;
        const char* section;
    } colourKinds[] = {{"colorScale2", "cfScale2Section"}, {"colorScale3", "cfScale3Section"},
                       {"dataBar", "cfDataBarSection"}};
    for (const auto& kind : colourKinds) {
        w.choose(kind.key);
        EXPECT_FALSE(w.shown("cfFormatSection")) << kind.key;
        EXPECT_FALSE(w.shown("cfPreviewSection")) << kind.key;
        EXPECT_TRUE(w.shown(kind.section)) << kind.key;
    }
    // Going back to a plain comparison must undo the last step of the loop: the shared sections
    // return and the data bar section left open by it disappears.
    w.choose("equalTo");
    EXPECT_TRUE(w.shown("cfFormatSection"));
    EXPECT_TRUE(w.shown("cfPreviewSection"));
    EXPECT_FALSE(w.shown("cfDataBarSection"));
}

// Swatch names join a property and a colour, as in "fill:Red". The same colour can thus exist
// under several properties, and a mark on one must not spill over to another.
TEST(ConditionalFormatDialog, SwatchesMarkTheirOwnPropertyAndTheSampleFollows) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    ASSERT_NE(w.open(), nullptr);
    EXPECT_TRUE(w.find<ColorSwatchButton>("fill:Red")->isSelected());
    EXPECT_TRUE(w.find<ColorSwatchButton>("font:None")->isSelected());
    w.click("fill:None");
    EXPECT_EQ(w.state().conditionalFormat.cfFillColor(), QString());
    EXPECT_FALSE(w.find<ColorSwatchButton>("fill:Red")->isSelected());
    EXPECT_TRUE(w.find<ColorSwatchButton>("fill:None")->isSelected());

    w.click("font:Dark Blue");
    // click() toggles the box from its present state, so the checks on the sample below also rely
    // on both boxes starting unticked.
    w.find<QCheckBox>("cfBold")->click();
    w.find<QCheckBox>("cfItalic")->click();
    auto* sample = w.find<QLabel>("cfSample");
    EXPECT_TRUE(sample->font().italic());
    // The sample renders bold as DemiBold, so a comparison with QFont::Bold would fail here.
    EXPECT_EQ(sample->font().weight(), QFont::DemiBold);
    // The colour is written as alpha, red, green, blue: the leading ff is full opacity and 0563c1
    // is the dark blue just clicked.
    EXPECT_TRUE(sample->styleSheet().contains(QStringLiteral("#ff0563c1")));

    // Low and High are marked each for its own property.
    w.choose("colorScale2");
    // Checked before the click, so that the mark seen afterwards can only come from the click.
    EXPECT_FALSE(w.find<ColorSwatchButton>("low2:Yellow")->isSelected());
    w.click("low2:Yellow");
    EXPECT_TRUE(w.find<ColorSwatchButton>("low2:Yellow")->isSelected());
    EXPECT_FALSE(w.find<ColorSwatchButton>("high2:Yellow")->isSelected());
    w.click("high2:Yellow");
    EXPECT_TRUE(w.find<ColorSwatchButton>("low2:Yellow")->isSelected());
    EXPECT_TRUE(w.find<ColorSwatchButton>("high2:Yellow")->isSelected());
}

TEST(ConditionalFormatDialog, ApplyStoresTheRuleOrSaysWhyItCannot) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    {
        // The inner block ends the action before the dialog opens, so the dialog starts from a
        // state in which the selection is already cleared.
        auto action = w.state().action();
        w.state().selection.selectedCell = std::nullopt;
    }
    ASSERT_NE(w.open(), nullptr);
    EXPECT_TRUE(w.d->findChild<DialogFrame*>()->subtitleLabel()->text().endsWith(QStringLiteral("No selection")));
    EXPECT_FALSE(w.apply()->isEnabled());
    EXPECT_EQ(w.find<QLabel>("cfBlocker")->text(), QStringLiteral("Select cells first."));

    // The dialog is already open here. It has to notice the new selection, as the message expected
    // next is about the number and no longer about missing cells.
    w.select(CellAddress{1, 1}, CellAddress{1, 8});
    w.type("cfValue", "abc");
    EXPECT_FALSE(w.apply()->isEnabled());
    EXPECT_TRUE(w.find<QLabel>("cfBlocker")->text().startsWith(QStringLiteral("Enter a number (0.8)")));
    QTest::keyClick(w.find<QLineEdit>("cfValue"), Qt::Key_Return); // Return cannot apply either
    EXPECT_FALSE(w.closed());
    QApplication::processEvents(); // the dialog fits its sections once the change is done
    // Measured while the message is showing, and only after the pending layout work has run.
    // Otherwise the comparison below could pick up a move that has nothing to do with the message.
    const int applyY = w.apply()->mapTo(w.d, QPoint()).y();
    w.type("cfValue", "12");
    EXPECT_TRUE(w.apply()->isEnabled());
    EXPECT_TRUE(w.find<QLabel>("cfBlocker")->text().isEmpty());
    // The emptied line keeps its place: Apply does not jump under the pointer.
    QApplication::processEvents();
    EXPECT_EQ(w.apply()->mapTo(w.d, QPoint()).y(), applyY);

    // "12" left in the shared value is no bar colour: the default is stored.
    w.choose("dataBar");
    QTest::keyClick(w.d, Qt::Key_Return);
    EXPECT_TRUE(w.closed());
    // The two refused attempts, without cells and with "abc", must have left nothing behind, so
    // the data bar is the first and only rule.
    ASSERT_EQ(w.sheet().conditionalFormats.size(), 1);
    EXPECT_EQ(w.lastRule().ruleType.text, QStringLiteral("638EC6"));

    // Reopened, it starts a new rule: Return cannot store the last one again.
    ASSERT_NE(w.open(), nullptr);
    EXPECT_EQ(w.find<QComboBox>("cfRuleType")->currentData().toString(), QStringLiteral("greaterThan"));
    EXPECT_TRUE(w.find<QLineEdit>("cfValue")->text().isEmpty());
    EXPECT_TRUE(w.find<ColorSwatchButton>("fill:Red")->isSelected());
    EXPECT_TRUE(w.shown("cfRulesSection"));
    // The fresh rule is "greaterThan" with an empty bound, which cannot be applied. Return
    // therefore neither closes the dialog nor adds a second rule.
    QTest::keyClick(w.d, Qt::Key_Return);
    EXPECT_FALSE(w.closed());
    EXPECT_EQ(w.sheet().conditionalFormats.size(), 1);
    // A scale with no colour chosen stores the defaults.
    w.choose("colorScale2");
    w.click("dialogConfirm");
    EXPECT_EQ(w.lastRule().ruleType, ConditionalRuleType::colorScale2(QStringLiteral("F8696B"), QStringLiteral("63BE7B")));
    ASSERT_NE(w.open(), nullptr);
    w.choose("colorScale3");
    w.click("dialogConfirm");
    EXPECT_EQ(w.lastRule().ruleType, ConditionalRuleType::colorScale3(QStringLiteral("F8696B"), QStringLiteral("FFEB84"),
                                                                      QStringLiteral("63BE7B")));

    ASSERT_NE(w.open(), nullptr);
    w.choose("topN");
    // The field is already empty after reopening and stays so. Unlike a comparison, "topN" accepts
    // this and falls back to a count of 10.
    w.type("cfValue", "");
    w.click("dialogConfirm");
    EXPECT_EQ(w.lastRule().ruleType.count, 10);
    // The selection B2:B9 made at the start still holds after several openings, which gives the
    // zero-based rows 1 to 8.
    EXPECT_EQ(w.lastRule().startRow, 1);
    EXPECT_EQ(w.lastRule().endRow, 8);

    // Escape stores nothing.
    ASSERT_NE(w.open(), nullptr);
    QTest::keyClick(w.d, Qt::Key_Escape);
    EXPECT_TRUE(w.closed());
    // Four rules were confirmed: the data bar, the two-colour scale, the three-colour scale and
    // the top 10. A fifth would mean that Escape had stored one.
    EXPECT_EQ(w.sheet().conditionalFormats.size(), 4);
}

TEST(ConditionalFormatDialog, RulesAreListedRemovedAndCleared) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    ConditionalFormatState& cf = w.state().conditionalFormat;
    w.select(CellAddress{1, 1}, CellAddress{3, 9});
    // The rules are set up through the state and the editor rather than the dialog, so this test
    // does not depend on how the dialog applies a rule.
    cf.cfRuleType = QStringLiteral("between");
    cf.cfValue1 = QStringLiteral("1");
    cf.cfValue2 = QStringLiteral("10");
    ASSERT_TRUE(w.editor().conditionalFormats().applyConditionalFormatRule());
    // Column 26 is the first with two letters, AA. A single cell is still listed as a range,
    // AA1:AA1.
    w.select(CellAddress{26, 0}, CellAddress{26, 0});
    cf.cfRuleType = QStringLiteral("isBlank");
    ASSERT_TRUE(w.editor().conditionalFormats().applyConditionalFormatRule());
    cf.cfRuleType = QStringLiteral("textContains");
    cf.cfValue1 = QStringLiteral("abc");
    ASSERT_TRUE(w.editor().conditionalFormats().applyConditionalFormatRule());

    ASSERT_NE(w.open(), nullptr);
    // Looks the labels up again on each call, because removing a rule may replace the rows and
    // leave older pointers dangling.
    const auto texts = [&w] {
        QStringList out;
        for (QLabel* label : w.d->findChildren<QLabel*>(QStringLiteral("cfRuleText")))
            out << label->text();
        return out;
    };
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("B2:D10: 1.0 to 10.0"), QStringLiteral("AA1:AA1: blank"),
                                    QStringLiteral("AA1:AA1: contains \"abc\"")}));
    // Counted after the three rules are in place, so the difference at the end covers only what is
    // done in the dialog.
    const int steps = w.window.undoStack()->count();
    // Index 1 is the middle rule, "blank". Removing it shows that a button acts on its own row and
    // that the neighbours keep their order.
    QTest::mouseClick(w.d->findChildren<QAbstractButton*>(QStringLiteral("cfRemoveRule"))[1], Qt::LeftButton);
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("B2:D10: 1.0 to 10.0"), QStringLiteral("AA1:AA1: contains \"abc\"")}));
    EXPECT_EQ(w.sheet().conditionalFormats.size(), 2);
    // The rules left are shown, not only made: the list has room for them.
    QApplication::processEvents();
    auto* list = w.find<QWidget>("cfRuleList");
    for (QWidget* row : w.d->findChildren<QWidget*>(QStringLiteral("cfRuleRow"))) {
        EXPECT_TRUE(row->isVisible());
        // Maps the bottom left pixel of the row into the list. A row cut off at the lower edge
        // would fall outside and fail, even though isVisible() still reports true.
        EXPECT_TRUE(list->rect().contains(row->mapTo(list, QPoint(0, row->height() - 1))));
    }
    EXPECT_GE(list->height(), 2 * w.d->findChildren<QWidget*>(QStringLiteral("cfRuleRow")).front()->height());
    w.click("cfClearAll");
    EXPECT_TRUE(w.sheet().conditionalFormats.isEmpty());
    EXPECT_FALSE(w.shown("cfRulesSection"));
    EXPECT_FALSE(w.closed());
    // Removing and clearing take effect at once, so Escape has nothing to roll back. The undo
    // stack has grown by exactly two steps, one for the removal and one for the clearing.
    QTest::keyClick(w.d, Qt::Key_Escape);
    EXPECT_TRUE(w.sheet().conditionalFormats.isEmpty());
    EXPECT_EQ(w.window.undoStack()->count(), steps + 2);
}

TEST(ConditionalFormatDialog, TheGridShowsAnAppliedRule) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    // B2 holds 7 and B3 holds 3. The dialog opens on "greaterThan", so with the bound 5 only B2
    // may be filled.
    w.set(1, 1, QStringLiteral("7"));
    w.set(1, 2, QStringLiteral("3"));
    w.select(CellAddress{1, 1}, CellAddress{1, 2});
    ASSERT_NE(w.open(), nullptr);
    w.type("cfValue", "5");
    w.click("fill:Green");
    w.click("dialogConfirm");
    ASSERT_TRUE(w.closed());
    // Moves the selection to E9, so that its own highlight cannot tint the pixels sampled in
    // column B.
    w.select(CellAddress{4, 8}, CellAddress{4, 8});

    EXPECT_EQ(w.cornerOfB(1), QColor(0xCC, 0xFF, 0xCC));
    EXPECT_NE(w.cornerOfB(2), QColor(0xCC, 0xFF, 0xCC));
}

// "Equal to" a text typed in quotes, as other programs show texts, matches
// that text; the grid fills it and leaves the other text as it is.
TEST(ConditionalFormatDialog, EqualToATextTypedInQuotesMatchesIt) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.set(1, 1, QStringLiteral("Overdue"));
    w.set(1, 2, QStringLiteral("Paid"));
    w.select(CellAddress{1, 1}, CellAddress{1, 2});
    ASSERT_NE(w.open(), nullptr);
    w.choose("equalTo");
    w.type("cfValue", "\"Overdue\"");
    w.click("fill:Green");
    w.click("dialogConfirm");
    ASSERT_TRUE(w.closed());
    // The quotes only mark the entry as text and are not stored: "\"Overdue\"" becomes the text
    // Overdue, which equals the content of B2.
    EXPECT_EQ(w.lastRule().ruleType, ConditionalRuleType::equalText(ConditionalRuleType::Kind::EqualTo,
                                                                     QStringLiteral("Overdue")));
    w.select(CellAddress{4, 8}, CellAddress{4, 8});
    EXPECT_EQ(w.cornerOfB(1), QColor(0xCC, 0xFF, 0xCC));
    EXPECT_NE(w.cornerOfB(2), QColor(0xCC, 0xFF, 0xCC));
}

// "At least the threshold in E1": the kinds other programs offer, with a
// bound read from a cell, fill what they say and follow the cell.
TEST(ConditionalFormatDialog, ABoundReadFromACellFillsAndFollowsIt) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    // The threshold 300 goes into E1. B2 lies just below it at 299.99, B3 is exactly equal and B4
    // is above at 301, so the equal case is told apart from a plain "greater than".
    w.set(4, 0, QStringLiteral("300"));
    w.set(1, 1, QStringLiteral("299.99"));
    w.set(1, 2, QStringLiteral("300"));
    w.set(1, 3, QStringLiteral("301"));
    w.select(CellAddress{1, 1}, CellAddress{1, 3});
    ASSERT_NE(w.open(), nullptr);
    w.choose("greaterOrEqual");
    // A relative reference is refused for the three selected cells, and the message offers the
    // absolute form $P$5 instead.
    w.type("cfValue", "P5");
    EXPECT_FALSE(w.apply()->isEnabled()); // a relative cell over several cells
    EXPECT_TRUE(w.find<QLabel>("cfBlocker")->text().contains(QStringLiteral("$P$5")));
    w.type("cfValue", "$E$1");
    EXPECT_TRUE(w.apply()->isEnabled());
    w.click("fill:Green");
    QTest::keyClick(w.d, Qt::Key_Return);
    ASSERT_TRUE(w.closed());
    ASSERT_EQ(w.sheet().conditionalFormats.size(), 1);
    EXPECT_EQ(w.lastRule().ruleType.kind, ConditionalRuleType::Kind::GreaterOrEqual);
    EXPECT_EQ(w.lastRule().ruleType.formula1, QStringLiteral("$E$1"));
    w.select(CellAddress{4, 8}, CellAddress{4, 8});
    const QColor green(0xCC, 0xFF, 0xCC);
    EXPECT_NE(w.cornerOfB(1), green);
    EXPECT_EQ(w.cornerOfB(2), green);
    EXPECT_EQ(w.cornerOfB(3), green);
    // Lowering E1 to 299.99 makes B2 equal to the threshold. It must turn green without the rule
    // being touched, which shows that the bound is read from the cell again.
    w.set(4, 0, QStringLiteral("299.99"));
    EXPECT_EQ(w.cornerOfB(1), green);

    // The rule is listed with its cell; the next opening starts afresh on the
    // new range, and "Less than or equal to" takes a formula.
    w.select(CellAddress{1, 1}, CellAddress{1, 3});
    ASSERT_NE(w.open(), nullptr);
    const auto* text = w.d->findChild<QLabel*>(QStringLiteral("cfRuleText"));
    ASSERT_NE(text, nullptr);
    // The tooltip puts an equals sign before the stored reference, although formula1 holds only
    // $E$1.
    EXPECT_EQ(text->toolTip(), QStringLiteral("B2:B4: \u2265 =$E$1"));
    EXPECT_TRUE(w.find<QLineEdit>("cfValue")->text().isEmpty());
    w.choose("lessOrEqual");
    w.type("cfValue", "=$E$1-0.01");
    w.click("dialogConfirm");
    ASSERT_TRUE(w.closed());
    EXPECT_EQ(w.lastRule().ruleType.kind, ConditionalRuleType::Kind::LessOrEqual);
    EXPECT_EQ(w.lastRule().ruleType.formula1, QStringLiteral("$E$1-0.01"));
    // The leading equals sign is dropped from the stored formula, and value1 holds its result:
    // 299.99 in E1 minus 0.01 gives 299.98.
    EXPECT_DOUBLE_EQ(w.lastRule().ruleType.value1, 299.98);
}

} // namespace

// The dialog opens with the keyboard in the bound, so the first keys type
// it; its buttons stay where they were while the bound is typed and the
// reason under the rule comes and goes.
TEST(ConditionalFormatDialog, TheKeyboardStartsInTheBoundAndTheButtonsStayPut) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.select(CellAddress{1, 1}, CellAddress{1, 4});
    ASSERT_NE(w.open(), nullptr);
    // Focus can only be tested once the dialog is the active window; until then focusWidget() may
    // be null or belong to another window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.d));
    QTest::qWait(20);
    EXPECT_EQ(QApplication::focusWidget(), w.find("cfValue"));
    // Position and size are taken with the bound empty and Apply disabled, so they serve as the
    // reference both for the valid entry and for the emptied one.
    const QPoint apply = w.apply()->mapTo(w.d, QPoint(0, 0));
    const QSize size = w.d->size();
    EXPECT_FALSE(w.apply()->isEnabled());
    // The keys go to whatever holds the focus, not to a field looked up by name, so the test fails
    // if the dialog opens with the keyboard elsewhere.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("50"));
    QTest::qWait(20);
    EXPECT_EQ(w.state().conditionalFormat.cfValue1(), QStringLiteral("50"));
    EXPECT_TRUE(w.apply()->isEnabled());
    EXPECT_EQ(w.apply()->mapTo(w.d, QPoint(0, 0)), apply);
    EXPECT_EQ(w.d->size(), size);
    // Two Backspaces remove the two digits of "50". The bound is empty again and Apply must be
    // disabled without having moved.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::qWait(20);
    EXPECT_FALSE(w.apply()->isEnabled());
    EXPECT_EQ(w.apply()->mapTo(w.d, QPoint(0, 0)), apply);
}
