/*
 * Works the dialogs for subtotals, text splitting, sparklines, validation, number formats and row
 * or column sizes in a live window, then checks the sheet, the undo stack and the message shown.
 * Each test builds its own Window, fills cells, sets the selection and only then opens a dialog,
 * because the dialogs take their target and first values from the selection. Controls are found by
 * object name under the open dialog, so those names are part of what the tests hold fixed. An
 * accepted confirm closes the dialog and changes the document; a refused one leaves the dialog
 * open with a reason and the document as it was.
 */
#include "ToolDialogTestWindow.h"
#include "editor/EntryValidation.h"
#include "dialogs/ColorSwatchButton.h"
#include "grid/GridView.h"
#include "tools/ToolDialogFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QUndoStack>

namespace {

// Adds a way to set the selection and to reach menu actions to the shared test window. Cell
// addresses are column first, then row, both from zero: {2, 1} is C2.
struct Window : ToolDialogTestWindow {
    // Without an end, the selection is written as a single cell, so a range left by an earlier
    // call in the same test is cleared as well.
    void select(CellAddress anchor, OptionalAddress end = std::nullopt) {
        // Held until the function returns, so both selection writes fall within its lifetime and
        // it has ended before the caller opens a dialog.
        auto action = state().action();
        state().selection.selectedCell = anchor;
        state().selection.selectionEnd = end;
    }
    // findChild searches the whole tree below the window and gives null for an unknown name, so a
    // renamed action shows up as a null pointer here and not as a build error.
    QAction* menuAction(const char* name) { return window.findChild<QAction*>(QString::fromLatin1(name)); }
};

TEST(DataEntryToolDialogs, FramesHaveTheirWidthsTitlesAndEscapeChangesNothing) {
    struct Case {
        PresentedSheet sheet;
        const char* title;
        int width;
        const char* confirm;
    };
    const Case cases[] = {
        {PresentedSheet::CustomNumberFormat, "Custom Number Format", 520, "Apply"},
        {PresentedSheet::DataValidation, "Data Validation", 440, "Apply"},
        {PresentedSheet::Sparkline, "Insert Sparkline", 400, "Insert"},
        {PresentedSheet::Subtotals, "Subtotals", 420, "OK"},
        {PresentedSheet::TextToColumns, "Text to Columns", 480, "Apply"},
    };
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    // One table serves all five dialogs. "x,y" in A2 is text that a split would cut in two, so
    // reading it back whole after each Escape shows that nothing was applied.
    w.table({{"H", "N"}, {"x,y", "1"}, {"x,z", "2"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // ASSERT and not EXPECT: the lines after it go through w.d and the frame, which need an
        // open dialog.
        ASSERT_NE(w.open(c.sheet), nullptr);
        EXPECT_EQ(w.frame()->titleLabel()->text(), QString::fromLatin1(c.title));
        EXPECT_FALSE(w.frame()->subtitleLabel()->text().isEmpty());
        EXPECT_EQ(w.d->width(), c.width);
        EXPECT_EQ(w.frame()->confirmButton()->text(), QString::fromLatin1(c.confirm));
        // Counted once the dialog is up, so the comparison below covers the Escape and nothing
        // that came before it.
        const int steps = w.window.undoStack()->count();
        QTest::keyClick(w.d, Qt::Key_Escape);
        EXPECT_TRUE(w.closed());
        EXPECT_EQ(w.window.undoStack()->count(), steps);
        EXPECT_EQ(w.text(0, 1), QStringLiteral("x,y"));
    }
    // Every one of them is on a menu (the custom format is the format bar's "Other…").
    for (const char* name : {"actionDataValidation", "actionSparkline", "actionSubtotals", "actionTextToColumns"}) {
        QAction* action = w.menuAction(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(action->isEnabled()) << name;
    }
}

// A month's number (=MONTH(A2)) and a running total read as numbers but add
// up to nothing: Subtotals does not tick them and the pivot sums the amounts.
TEST(DataEntryToolDialogs, MonthNumbersAndRunningTotalsAreNotProposedForSums) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    // The first column holds date serials: 45292 is 1 January 2024 and 45324 is 32 days later, 2
    // February, so MONTH gives 1, 1, 2, 2. Both running columns, one built on the cell above and
    // one on a growing SUM range, give 10, 15, 35, 42.
    w.table({{"Day", "Month", "Region", "Amount", "Running", "Total so far"},
             {"45292", "=MONTH(A2)", "East", "10", "=D2", "=SUM($D$2:D2)"},
             {"45293", "=MONTH(A3)", "West", "5", "=E2+D3", "=SUM($D$2:D3)"},
             {"45324", "=MONTH(A4)", "East", "20", "=E3+D4", "=SUM($D$2:D4)"},
             {"45325", "=MONTH(A5)", "West", "7", "=E4+D5", "=SUM($D$2:D5)"}});
    // Makes sure the formulas have been worked out. With Month still empty or in error, an
    // unticked box below would prove nothing about numbers that look like amounts.
    ASSERT_EQ(w.text(1, 3), u"2");
    w.select(CellAddress{2, 1});
    ASSERT_NE(w.open(PresentedSheet::Subtotals), nullptr);
    EXPECT_EQ(w.child<QComboBox>(w.d, "stGroupByCol")->currentText(), u"Region");
    // The number in a box's name is the sheet column from zero: 1 is Month, 3 is Amount, 4 and 5
    // are the two running totals. Only Amount may be ticked.
    const struct {
        const char* box;
        bool ticked;
    } columns[] = {{"stColumn1", false}, {"stColumn3", true}, {"stColumn4", false}, {"stColumn5", false}};
    for (const auto& c : columns) {
        QCheckBox* box = w.child<QCheckBox>(w.d, c.box);
        ASSERT_NE(box, nullptr) << c.box;
        EXPECT_EQ(box->isChecked(), c.ticked) << c.box;
    }
    QTest::keyClick(w.d, Qt::Key_Escape);
    ASSERT_TRUE(w.closed());
    ASSERT_NE(w.open(PresentedSheet::PivotTable), nullptr);
    // Month stands to the left of Amount and is numeric too, so simply taking the first column of
    // numbers would give Month here.
    EXPECT_EQ(w.child<QComboBox>(w.d, "ptValueField")->currentText(), u"Amount");
    QTest::keyClick(w.d, Qt::Key_Escape);
}

TEST(DataEntryToolDialogs, SubtotalsFromTheDialogAndUndoneAtOnce) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    // The two East rows are apart on purpose: the result below has one East summary, so rows of a
    // group must be brought together before they are summed.
    w.table({{"Region", "Sales"}, {"East", "10"}, {"West", "5"}, {"East", "20"}});
    ASSERT_NE(w.open(PresentedSheet::Subtotals), nullptr);
    EXPECT_EQ(w.child<QComboBox>(w.d, "stGroupByCol")->currentText(), u"Region");
    EXPECT_EQ(w.child<QComboBox>(w.d, "stFunction")->currentText(), u"SUM");
    // Replace is ticked and cannot be changed at this point; the second run further down counts on
    // it.
    EXPECT_FALSE(w.child<QCheckBox>(w.d, "stReplace")->isEnabled());
    EXPECT_TRUE(w.child<QCheckBox>(w.d, "stReplace")->isChecked());
    EXPECT_FALSE(w.child<QCheckBox>(w.d, "stBelow")->isEnabled());
    QCheckBox* sales = w.child<QCheckBox>(w.d, "stColumn1");
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(sales->text(), u"Sales");
    // The column of numbers beside the group is proposed.
    EXPECT_TRUE(sales->isChecked());
    w.frame()->confirmButton()->click();
    EXPECT_TRUE(w.closed());
    // The rows are now the header, East 10, East 20, East SUM, West 5, West SUM and Grand SUM.
    // That puts the first summary in row index 3 with 10 + 20 = 30 and the last in row index 6
    // with 30 + 5 = 35.
    EXPECT_EQ(w.text(0, 3), u"East SUM");
    EXPECT_EQ(w.text(1, 3), u"30");
    EXPECT_EQ(w.text(0, 6), u"Grand SUM");
    EXPECT_EQ(w.text(1, 6), u"35");
    // cellAt takes the row first, the reverse of text: this is the same cell as text(1, 6), the
    // grand total.
    EXPECT_TRUE(w.sheet().cellAt(6, 1).isBold());
    EXPECT_EQ(w.sheet().outlineGroups.size(), 2);
    EXPECT_TRUE(w.window.isWindowModified());
    // A second run replaces the summaries of the first: nothing counts twice.
    ASSERT_NE(w.open(PresentedSheet::Subtotals), nullptr);
    w.frame()->confirmButton()->click();
    EXPECT_EQ(w.text(0, 6), u"Grand SUM");
    EXPECT_EQ(w.text(1, 6), u"35");
    EXPECT_EQ(w.text(0, 7), u"");
    // Each run is one undo step. The first undo goes back to the outcome of the first run, which
    // looks the same, so 35 is still there; the second brings back the unsorted source rows
    // without any outline group.
    w.window.undoStack()->undo();
    EXPECT_EQ(w.text(1, 6), u"35");
    w.window.undoStack()->undo();
    EXPECT_EQ(w.text(0, 3), u"East");
    EXPECT_EQ(w.text(0, 6), u"");
    EXPECT_TRUE(w.sheet().outlineGroups.isEmpty());
}

TEST(DataEntryToolDialogs, TextToColumnsPreviewsAndSplits) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.table({{"a, b ,c"}, {"d,e"}});
    w.select(CellAddress{0, 0}, CellAddress{0, 1});
    ASSERT_NE(w.open(PresentedSheet::TextToColumns), nullptr);
    auto* preview = w.child<QTableWidget>(w.d, "ttcPreview");
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    // The widest row sets the number of columns: A1 splits into three pieces, A2 into only two.
    ASSERT_EQ(preview->columnCount(), 3);
    // The preview shows a piece as it was cut, spaces included. The cells written on apply are
    // trimmed, as the check for "a|b|c" shows.
    EXPECT_EQ(preview->item(0, 1)->text(), u" b ");
    EXPECT_EQ(preview->horizontalHeaderItem(2)->text(), u"C");
    QLineEdit* custom = w.child<QLineEdit>(w.d, "ttcCustomDelimiter");
    EXPECT_FALSE(custom->isVisible());
    auto* delimiter = w.child<QComboBox>(w.d, "ttcDelimiter");
    // Setting the index from code does not send activated, which Qt keeps for a choice made by the
    // user. The signal is sent by hand so that the dialog reacts as it would to a click.
    delimiter->setCurrentIndex(delimiter->findData(QStringLiteral("CUSTOM")));
    emit delimiter->activated(delimiter->currentIndex());
    EXPECT_TRUE(custom->isVisible());
    EXPECT_EQ(preview->columnCount(), 1); // nothing typed: no split
    // Apply with nothing typed asks for the delimiter.
    QTest::keyClick(custom, Qt::Key_Return);
    EXPECT_FALSE(w.closed());
    EXPECT_TRUE(w.frame()->messageLabel()->isVisible());
    EXPECT_EQ(w.frame()->messageLabel()->text(), u"Enter a custom delimiter.");
    w.type("ttcCustomDelimiter", QStringLiteral(","));
    EXPECT_EQ(preview->columnCount(), 3);
    QTest::keyClick(custom, Qt::Key_Return);
    EXPECT_TRUE(w.closed());
    // Reads A1, B1 and C1 in one go; the bars keep a stray space or a shifted piece visible in the
    // failure text.
    EXPECT_EQ(w.text(0, 0) + u'|' + w.text(1, 0) + u'|' + w.text(2, 0), u"a|b|c");
    EXPECT_EQ(w.text(1, 1), u"e");
}

TEST(DataEntryToolDialogs, TextToColumnsPreviewNamesTheColumnsItWrites) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    // The text is in C1, so its three pieces go to C, D and E. Headers counted from A would pass
    // for a source in column A and be wrong here.
    w.set(2, 0, QStringLiteral("a,b,c"));
    w.select(CellAddress{2, 0});
    ASSERT_NE(w.open(PresentedSheet::TextToColumns), nullptr);
    auto* preview = w.child<QTableWidget>(w.d, "ttcPreview");
    ASSERT_EQ(preview->columnCount(), 3);
    EXPECT_EQ(preview->horizontalHeaderItem(0)->text(), u"C");
    EXPECT_EQ(preview->horizontalHeaderItem(2)->text(), u"E");
}

TEST(DataEntryToolDialogs, ToolsSayWhatIsWrongAndStayOpen) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.table({{"Region", "Sales"}, {"East", "10"}, {"West", "5"}});
    // D2 lies outside the table, with the empty column C between them. It stays selected for all
    // three dialogs in this test.
    w.select(CellAddress{3, 1});
    ASSERT_NE(w.open(PresentedSheet::Sparkline), nullptr);
    w.type("sparklineDataRange", QStringLiteral("xyz"));
    QTest::keyClick(w.field("sparklineDataRange"), Qt::Key_Return);
    EXPECT_FALSE(w.closed());
    EXPECT_TRUE(w.frame()->messageLabel()->isVisible());
    EXPECT_EQ(w.frame()->messageLabel()->text(), u"Enter the data range as two cells, like A1:E1.");
    EXPECT_TRUE(w.sheet().sparklines.isEmpty());
    // A reason of two lines takes room of its own: the form still shows whole.
    w.field("sparklineDataRange")->clear();
    w.type("sparklineDataRange", QStringLiteral("S!A1:E1"));
    QTest::keyClick(w.field("sparklineDataRange"), Qt::Key_Return);
    // The message has just changed and the layout follows in the event loop, so heights read at
    // once could still be those of the shorter text.
    QTest::qWait(50);
    EXPECT_EQ(w.frame()->messageLabel()->text(), u"S!A1:E1 names a sheet. Use a reference on this sheet, like A1:E1.");
    QLabel* reason = w.frame()->messageLabel();
    // heightForWidth is what the wrapped text needs at the label's present width. A lower label
    // would cut off a line, and a visible scroll bar would mean that the message took its room
    // from the form.
    EXPECT_GE(reason->height(), reason->heightForWidth(reason->width()));
    EXPECT_FALSE(w.child<QScrollArea>(w.d, "toolForm")->verticalScrollBar()->isVisible());
    QTest::keyClick(w.d, Qt::Key_Escape);

    ASSERT_NE(w.open(PresentedSheet::Subtotals), nullptr);
    // Confirmed as it opens: with D2 selected no column has been chosen, so the run is refused and
    // the row under the table stays empty.
    w.frame()->confirmButton()->click();
    EXPECT_FALSE(w.closed());
    EXPECT_EQ(w.frame()->messageLabel()->text(), u"Choose at least one column to subtotal.");
    EXPECT_EQ(w.text(0, 3), u"");
    QTest::keyClick(w.d, Qt::Key_Escape);

    ASSERT_NE(w.open(PresentedSheet::DataValidation), nullptr);
    auto* type = w.child<QComboBox>(w.d, "dvType");
    type->setCurrentIndex(type->findData(QStringLiteral("wholeNumber")));
    emit type->activated(type->currentIndex());
    // Two decimal points make this unreadable as a number, and it does not parse as a formula
    // either, so both readings of a bound have to fail before the message appears.
    w.type("dvMin", QStringLiteral("1.5.2"));
    w.frame()->confirmButton()->click();
    EXPECT_FALSE(w.closed());
    EXPECT_TRUE(w.frame()->messageLabel()->isVisible());
    EXPECT_TRUE(w.frame()->messageLabel()->text().startsWith(u"The minimum “1.5.2” is neither a number nor a formula:"));
    EXPECT_TRUE(w.sheet().dataValidations.isEmpty());
}

// A bound may be a cell or a formula and a list's source a formula, each
// kept whole: the rule reads them where an entry is typed. A formula that
// does not parse, or names what the workbook lacks, is refused with why.
TEST(DataEntryToolDialogs, ValidationTakesCellsAndFormulasAsBoundsAndSources) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.table({{"Red", "", "", "50"}, {"Green"}, {"Blue"}});
    // Selects, opens the dialog, picks the kind by its stored data and fills the named fields. It
    // does not check the outcome, since some callers expect a refusal; they test w.closed()
    // themselves. A failed ASSERT in here leaves only the lambda, not the test.
    const auto apply = [&](CellAddress from, CellAddress to, const char* kind,
                           const QList<std::pair<const char*, QString>>& fields) {
        w.select(from, to);
        ASSERT_NE(w.open(PresentedSheet::DataValidation), nullptr);
        auto* type = w.child<QComboBox>(w.d, "dvType");
        type->setCurrentIndex(type->findData(QString::fromLatin1(kind)));
        emit type->activated(type->currentIndex());
        // Fields may open already filled from a rule or from earlier use, so each is emptied
        // first. An empty text in the list thus means a bound left blank.
        for (const auto& [name, text] : fields) {
            w.field(name)->clear();
            w.type(name, text);
        }
        w.frame()->confirmButton()->click();
    };
    // CHOOSE with 1 picks its first range, A1:A3, so the allowed entries for B2:B5 are Red, Green
    // and Blue. D1:D3 is there to be passed over.
    apply({1, 1}, {1, 4}, "list", {{"dvListValues", QStringLiteral("=CHOOSE(1,$A$1:$A$3,$D$1:$D$3)")}});
    ASSERT_TRUE(w.closed());
    apply({2, 1}, {2, 4}, "wholeNumber", {{"dvMin", QStringLiteral("1")}, {"dvMax", QStringLiteral("$D$1")}});
    ASSERT_TRUE(w.closed());
    ASSERT_EQ(w.sheet().dataValidations.size(), 2);
    // The formula is stored as a single item although it has commas in it; a plain list such as
    // "Yes, No" is divided at them.
    EXPECT_EQ(w.sheet().dataValidations[0].validationType.listValues, QStringList{"=CHOOSE(1,$A$1:$A$3,$D$1:$D$3)"});
    const ValidationType& whole = w.sheet().dataValidations[1].validationType;
    // A bound is held either as a number or as a formula, with the other place empty: 1 goes to
    // min, $D$1 to maxFormula. A formula is stored without the leading "=" that the field shows.
    EXPECT_EQ(std::tuple(whole.min, whole.minFormula, whole.max, whole.maxFormula),
              std::tuple(std::optional<double>(1), QString(), std::optional<double>(), QStringLiteral("$D$1")));

    // Shown again on a cell under it, with "=" before the formula.
    w.select({2, 2});
    ASSERT_NE(w.open(PresentedSheet::DataValidation), nullptr);
    EXPECT_EQ(w.field("dvMax")->text(), u"=$D$1");
    QTest::keyClick(w.d, Qt::Key_Escape);

    // The multiplication has no right-hand side, so the text does not parse. The empty minimum is
    // not what is complained of; the message names the maximum.
    apply({4, 1}, {4, 1}, "wholeNumber", {{"dvMin", QString()}, {"dvMax", QStringLiteral("=$D$1*")}});
    EXPECT_FALSE(w.closed());
    EXPECT_TRUE(w.frame()->messageLabel()->text().startsWith(u"The maximum “=$D$1*” is neither a number nor a formula:"));
    w.field("dvMax")->clear();
    // This one does parse, as a name, but no such name is defined. It is therefore refused by its
    // result, #NAME?, worked out for E2, the cell the rule is for.
    w.type("dvMax", QStringLiteral("Limit"));
    w.frame()->confirmButton()->click();
    EXPECT_FALSE(w.closed());
    EXPECT_EQ(w.frame()->messageLabel()->text(), u"The maximum “=Limit” gives #NAME? in E2.");
    QTest::keyClick(w.d, Qt::Key_Escape);
    EXPECT_EQ(w.sheet().dataValidations.size(), 2);

    // Typed in the grid, entries are held to what the rules read there.
    QStringList refused;
    // Stands in for the question put to the user about an invalid entry: it notes the first
    // message and answers false, after which the cell is expected to stay as it was.
    w.state().answerInvalidEntries = [&](const QList<EntryValidation::Violation>& v) {
        refused << v.first().message;
        return false;
    };
    // Types into a cell as a user would and returns the text the cell then holds: the new entry if
    // it was accepted, the old text if it was refused.
    const auto enter = [&](CellAddress at, const QString& text) {
        w.select(at);
        w.window.grid()->setFocus();
        // The widget with the focus is looked up anew for each character, because typing can move
        // the focus from the grid to an editor; the rest of the text must go there.
        for (QChar c : text) {
            QApplication::processEvents();
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Return has tried to commit the entry; Escape drops an editor that a refusal left open,
        // so the next call begins from the grid.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        return w.text(at.col, at.row);
    };
    // D1 holds 50, so 500 is over the limit while 50 itself is allowed: the upper bound is
    // inclusive.
    EXPECT_EQ(enter({2, 2}, QStringLiteral("500")), u"");
    EXPECT_EQ(enter({2, 2}, QStringLiteral("50")), u"50");
    EXPECT_EQ(enter({1, 2}, QStringLiteral("Pink")), u"");
    EXPECT_EQ(enter({1, 2}, QStringLiteral("Green")), u"Green");
    // Exactly two messages, so the accepted entries raised none. They name the values read from
    // the cells, 50 and the three colours, and not the formulas behind them.
    EXPECT_EQ(refused, (QStringList{"Enter a whole number from 1 to 50.", "Enter one of: Red, Green, Blue."}));
}

TEST(DataEntryToolDialogs, ValidationOpensOnTheRuleOfTheCellsItIsFor) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.select(CellAddress{0, 0}, CellAddress{0, 2});
    ASSERT_NE(w.open(PresentedSheet::DataValidation), nullptr);
    // No kind is chosen first: on a range without a rule the dialog starts with the list kind, so
    // its field can be typed into directly.
    w.type("dvListValues", QStringLiteral("Yes, No"));
    w.type("dvInputMessage", QStringLiteral("Pick one"));
    w.frame()->confirmButton()->click();
    ASSERT_TRUE(w.closed());

    // Another range without a rule starts empty, not with the last messages.
    w.select(CellAddress{3, 4});
    ASSERT_NE(w.open(PresentedSheet::DataValidation), nullptr);
    EXPECT_EQ(w.field("dvListValues")->text(), u"");
    EXPECT_EQ(w.field("dvInputMessage")->text(), u"");
    QTest::keyClick(w.d, Qt::Key_Escape);

    // A cell under the rule shows it.
    w.select(CellAddress{0, 1});
    ASSERT_NE(w.open(PresentedSheet::DataValidation), nullptr);
    EXPECT_EQ(w.field("dvListValues")->text(), u"Yes, No");
    EXPECT_EQ(w.field("dvInputMessage")->text(), u"Pick one");

    // Applied there, it changes that rule; "Any Value" removes it.
    w.type("dvListValues", QStringLiteral("Yes, No, Maybe"));
    w.frame()->confirmButton()->click();
    ASSERT_TRUE(w.closed());
    // Only the middle cell of a three-cell rule was selected, so the rule is cut into the part
    // above, the changed cell and the part below.
    ASSERT_EQ(w.sheet().dataValidations.size(), 3); // A1, A2 (changed), A3
    // The selection spans all three pieces, so a single apply has to remove them together.
    w.select(CellAddress{0, 0}, CellAddress{0, 2});
    ASSERT_NE(w.open(PresentedSheet::DataValidation), nullptr);
    auto* type = w.child<QComboBox>(w.d, "dvType");
    type->setFocus();
    // A key press in a combo box counts as a choice by the user, so Qt sends activated itself and
    // no signal has to be emitted here.
    QTest::keyClick(type, Qt::Key_Home); // the first choice
    EXPECT_EQ(type->currentText(), u"Any Value");
    w.frame()->confirmButton()->click();
    ASSERT_TRUE(w.closed());
    EXPECT_TRUE(w.sheet().dataValidations.isEmpty());
}

TEST(DataEntryToolDialogs, SizeDialogsSayWhyTheyKeepTheSize) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    // The size dialogs are not reached through w.d: present returns the dialog, and the test keeps
    // it in d and looks up each control under it.
    QDialog* d = w.present(PresentedSheet::ColumnWidth);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
    auto* field = w.child<QLineEdit>(d, "sizeField");
    QLabel* message = w.child<QLabel>(d, "sizeMessage");
    EXPECT_FALSE(message->isVisible());
    field->setFocus();
    // Above the upper limit of 1785. The text typed next is no number at all and gets the same
    // message, which states the range in both cases.
    QTest::keyClicks(field, QStringLiteral("5000"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(w.closed());
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), u"Enter a width from 20 to 1785 points.");
    field->clear();
    QTest::keyClicks(field, QStringLiteral("wide"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(message->text(), u"Enter a width from 20 to 1785 points.");
    // Neither refused entry may leave a width behind for column 0.
    EXPECT_FALSE(w.state().view.columnWidths().contains(0));
    QTest::keyClick(d, Qt::Key_Escape);

    // Protection is set straight on the document, since this test is about how the size dialog
    // answers to it and not about the command that turns it on.
    w.editor().binding().modify([](LumeraDocument& doc) { doc.sheets[0].isProtected = true; });
    d = w.present(PresentedSheet::RowHeight);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
    // Both pointers are fetched again because they led to controls of the column dialog, which has
    // been closed.
    field = w.child<QLineEdit>(d, "sizeField");
    message = w.child<QLabel>(d, "sizeMessage");
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("30"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(w.closed());
    EXPECT_EQ(message->text(), u"The sheet is protected: its row heights cannot be changed.");
    QTest::mouseClick(w.child<QPushButton>(d, "sizeAutoFit"), Qt::LeftButton);
    EXPECT_FALSE(w.closed());
    EXPECT_TRUE(message->isVisible());
    // Drawn in full: as tall as its wrapped lines, not squeezed to one.
    QTest::qWait(50);
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    // Shows that the text does need more than one line at this width. Without it, the check above
    // would also pass for a message that never wraps.
    EXPECT_GT(message->heightForWidth(message->width()), QFontMetrics(message->font()).height());
    EXPECT_TRUE(w.sheet().rowHeights.isEmpty());
}

TEST(DataEntryToolDialogs, SparklineKeepsItsChoicesAndDrawsInTheCell) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.table({{"1", "4", "2", "8", "5"}});
    w.select(CellAddress{2, 1});
    ASSERT_NE(w.open(PresentedSheet::Sparkline), nullptr);
    EXPECT_TRUE(w.child<QPushButton>(w.d, "sparklineType0")->isChecked());
    EXPECT_TRUE(w.child<QLineEdit>(w.d, "sparklineDataRange")->text().isEmpty());
    EXPECT_TRUE(w.child<ColorSwatchButton>(w.d, "swatch_4285F4")->isSelected());
    w.click("sparklineType2");
    w.click("swatch_34A853");
    // Escape drops the sparkline but not the choices: the next opening must show the same type and
    // colour again.
    QTest::keyClick(w.d, Qt::Key_Escape);
    ASSERT_NE(w.open(PresentedSheet::Sparkline), nullptr);
    EXPECT_TRUE(w.child<QPushButton>(w.d, "sparklineType2")->isChecked());
    EXPECT_TRUE(w.child<ColorSwatchButton>(w.d, "swatch_34A853")->isSelected());
    w.click("sparklineType0");

    GridView* grid = w.window.grid();
    const QImage before = grid->viewport()->grab().toImage();
    // Typed in lower case to show that the case of a reference does not matter. A1:E1 becomes
    // columns 0 to 4, and the sparkline goes to the selected C2, column 2 and row 1.
    w.type("sparklineDataRange", QStringLiteral("a1:e1"));
    QTest::keyClick(w.child<QLineEdit>(w.d, "sparklineDataRange"), Qt::Key_Return);
    EXPECT_TRUE(w.closed());
    ASSERT_EQ(w.sheet().sparklines.size(), 1);
    const Sparkline& s = w.sheet().sparklines.front();
    EXPECT_EQ(std::tuple(s.dataStartCol, s.dataEndCol, s.locationCol, s.locationRow), std::tuple(0, 4, 2, 1));
    QCoreApplication::processEvents();
    const QImage after = grid->viewport()->grab().toImage();
    // Something green is drawn now that was not.
    int green = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            // The swatch 34A853 is red 52, green 168, blue 83, well within these limits, which
            // leave room for blended edges. A pixel must also differ from the first grab, so green
            // that was there before does not count. Both images need the same size, so the
            // viewport must not be resized in between.
            const QColor c = after.pixelColor(x, y);
            green += c.green() > 140 && c.red() < 120 && c.blue() < 140 && before.pixelColor(x, y) != c;
        }
    EXPECT_GT(green, 5);
}

TEST(DataEntryToolDialogs, CustomNumberFormatPresetsPreviewAndApply) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    {
        // The block ends this object's life before the dialog is opened, as the return from select
        // does elsewhere.
        auto action = w.state().action();
        w.state().selection.selectedCell = std::nullopt;
    }
    ASSERT_NE(w.open(PresentedSheet::CustomNumberFormat), nullptr);
    EXPECT_EQ(w.child<QLabel>(w.d, "customFormatPreview")->text(), u"No cell selected");
    EXPECT_EQ(w.d->findChildren<QPushButton*>(QStringLiteral("preset")).size(), 5);
    w.click("category_Custom");
    QCoreApplication::processEvents();
    QStringList presets;
    // Hidden preset buttons can still be children of the dialog after a change of category, so
    // only those not hidden are gathered. The comparison covers their order too.
    for (QPushButton* b : w.d->findChildren<QPushButton*>(QStringLiteral("preset")))
        if (!b->isHidden())
            presets.append(b->text());
    EXPECT_EQ(presets, (QStringList{"0", "0.00", "#,##0.00", "General"}));
    QTest::keyClick(w.d, Qt::Key_Escape);

    w.set(0, 0, QStringLiteral("0.123"));
    w.select(CellAddress{0, 0});
    ASSERT_NE(w.open(PresentedSheet::CustomNumberFormat), nullptr);
    QLineEdit* code = w.child<QLineEdit>(w.d, "customFormatCode");
    EXPECT_EQ(code->text(), u"#,##0.00");
    code->selectAll();
    w.type("customFormatCode", QStringLiteral("0.0%"));
    // 0.123 times 100 with one decimal. The preview follows the typing, before anything is applied
    // to the cell.
    EXPECT_EQ(w.child<QLabel>(w.d, "customFormatPreview")->text(), u"12.3%");
    const int steps = w.window.undoStack()->count();
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_TRUE(w.closed());
    EXPECT_EQ(w.sheet().cellAt(0, 0).format().numberFormat, u"0.0%");
    EXPECT_EQ(w.window.undoStack()->count(), steps + 1);
}

// A code another program would read otherwise is refused with what is wrong
// with it; the dialog stays open and the cell keeps its format.
TEST(DataEntryToolDialogs, CustomNumberFormatRefusesACodeItCannotRead) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.set(0, 0, QStringLiteral("-1234"));
    w.select(CellAddress{0, 0});
    struct Case {
        QString code;
        const char* problem;
    };
    // One case for each way a code can fail: a letter with no meaning, a bracket that holds no
    // known colour, and a quotation that never ends.
    const Case cases[] = {
        {QStringLiteral("zzz"), "“z” is not part of a format code"},
        {QStringLiteral("[Bluee]#,##0"), "“[Bluee]” is not a colour"},
        {QStringLiteral("0.00\"kg"), "quotation mark is not closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        ASSERT_NE(w.open(PresentedSheet::CustomNumberFormat), nullptr);
        QLabel* message = w.child<QLabel>(w.d, "toolMessage");
        // A new dialog starts without a message, so the one seen after Return belongs to this case
        // and not to the one before.
        EXPECT_FALSE(message->isVisible());
        w.field("customFormatCode")->selectAll();
        w.type("customFormatCode", c.code);
        QTest::keyClick(w.field("customFormatCode"), Qt::Key_Return);
        EXPECT_FALSE(w.closed());
        EXPECT_TRUE(message->isVisible());
        // The expected texts hold curly quotes, which are UTF-8 in the source; fromLatin1 would
        // garble them and the search would fail.
        EXPECT_TRUE(message->text().contains(QString::fromUtf8(c.problem))) << message->text().toStdString();
        EXPECT_EQ(w.sheet().cellAt(0, 0).format().numberFormat, std::nullopt);
        QTest::keyClick(w.d, Qt::Key_Escape);
        ASSERT_TRUE(w.closed());
    }
    // A code that reads is applied, and the grid shows the cell by it.
    ASSERT_NE(w.open(PresentedSheet::CustomNumberFormat), nullptr);
    w.field("customFormatCode")->selectAll();
    w.type("customFormatCode", QStringLiteral("#,##0;(#,##0)"));
    // The second section is for negative numbers and shows them without a minus sign, so -1234
    // becomes (1,234).
    EXPECT_EQ(w.child<QLabel>(w.d, "customFormatPreview")->text(), u"(1,234)");
    QTest::keyClick(w.field("customFormatCode"), Qt::Key_Return);
    EXPECT_TRUE(w.closed());
    EXPECT_EQ(w.sheet().cellAt(0, 0).format().numberFormat, u"#,##0;(#,##0)");
}

TEST(DataEntryToolDialogs, ValidationFromTheMenuAndSizesFromTheHeaders) {
    Window w;
    ASSERT_TRUE(showActive(&w.window));
    w.select(CellAddress{1, 1}, CellAddress{1, 3});
    w.window.grid()->setFocus();
    w.menuAction("actionDataValidation")->trigger();
    // The dialog came from a menu action and not through open, so w.d is set here by hand before
    // the helpers that use it are called.
    w.d = w.window.dialogs()->dialog();
    ASSERT_NE(w.d, nullptr);
    EXPECT_TRUE(w.child<QLineEdit>(w.d, "dvListValues")->isVisible());
    EXPECT_FALSE(w.child<QLineEdit>(w.d, "dvMin")->isVisible());
    // Five pieces between the commas, two of them empty. Pieces are trimmed and empty ones
    // dropped, which leaves three values.
    w.type("dvListValues", QStringLiteral("Red, Green,,Blue ,"));
    w.click("dvErrorStyleWarning");
    w.frame()->confirmButton()->click();
    EXPECT_TRUE(w.closed());
    ASSERT_EQ(w.sheet().dataValidations.size(), 1);
    const DataValidationRule& rule = w.sheet().dataValidations.front();
    EXPECT_EQ(rule.validationType.listValues, (QStringList{"Red", "Green", "Blue"}));
    EXPECT_EQ(rule.errorStyle, ValidationErrorStyle::Warning);
    EXPECT_EQ(std::tuple(rule.startRow, rule.endRow), std::tuple(1, 3));

    GridView* grid = w.window.grid();
    // Builds the menu for a point without showing it. The texts are copied out first, since the
    // menu is handed to deleteLater and must not be used afterwards.
    const auto headerMenu = [&](QPointF at) {
        QMenu* menu = grid->contextMenuAt(at);
        QStringList texts;
        for (QAction* a : menu->actions())
            texts.append(a->text());
        menu->deleteLater();
        return texts;
    };
    // A header's menu holds that header's commands, with its size at the end;
    // the header clicked is selected first.
    struct Case {
        QPointF at;
        const char* insert;
        const char* remove;
        const char* size;
    };
    // The first point falls on a column header, the second on a row header. Their order matters:
    // the check after the loop expects the selection left by the row header.
    for (const Case& c : {Case{QPointF(120, 10), "Insert Column Left", "Delete Column", "Column Width…"},
                          Case{QPointF(10, 60), "Insert Row Above", "Delete Row", "Row Height…"}}) {
        SCOPED_TRACE(c.size);
        const QStringList texts = headerMenu(c.at);
        for (const char* item : {"Cut", "Copy", "Paste", c.insert, c.remove, "Cell Background", "Clear"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(item))) << item;
        // A header offers the delete command of its own direction; both in one menu would mean the
        // two kinds were mixed.
        EXPECT_FALSE(texts.contains(QStringLiteral("Delete Row")) && texts.contains(QStringLiteral("Delete Column")));
        EXPECT_EQ(texts.last(), QString::fromUtf8(c.size));
    }
    EXPECT_EQ(w.state().selection.selectedCell()->col, 0); // the row header clicked last
    // The size command is taken by its position, last in the menu, as the loop has just checked.
    // The menu may be disposed of only after the action has been triggered.
    QMenu* menu = grid->contextMenuAt(QPointF(120, 10));
    menu->actions().last()->trigger();
    menu->deleteLater();
    EXPECT_EQ(w.state().dialogs.presentedSheet(), PresentedSheet::ColumnWidth);
}

} // namespace
