/*
 * Checks how a list rule's source turns into the choices a cell offers, and how that source holds
 * up when the sheet it names is edited. The first cases read sources straight from a hand-built
 * document; the next commits picked choices through the editor and undoes them. The last one boils
 * the rules of a two-sheet workbook down to one string with rules(), so a single comparison shows
 * both the rewritten source and what it now offers. Its steps share one editor, so each has to be
 * undone before the next runs.
 */
#include "EditorFixture.h"
#include "editor/ValidationChoices.h"

#include <gtest/gtest.h>

namespace {

// Sheet1 shows Red, nothing, Blue and 2 in A1:A4, and My data shows x and y in B1:B2 with empty
// rows below, so ranges can take in blanks. The 2 is set by hand as the computed value because
// nothing recalculates this document.
LumeraDocument twoSheets() {
    Sheet first(QStringLiteral("Sheet1"), 6, 3);
    first.cellPtr(0, 0)->setValue(QStringLiteral("Red"));
    first.cellPtr(2, 0)->setValue(QStringLiteral("Blue")); // A2 stays empty
    first.cellPtr(3, 0)->setFormula(QStringLiteral("1+1"));
    first.cellPtr(3, 0)->setComputedValue(QStringLiteral("2"));
    Sheet second(QStringLiteral("My data"), 4, 2);
    second.cellPtr(0, 1)->setValue(QStringLiteral("x"));
    second.cellPtr(1, 1)->setValue(QStringLiteral("y"));
    return LumeraDocument(QList<Sheet>{first, second});
}

TEST(ValidationChoices, ARangeSourceOffersTheShownValuesOfItsCells) {
    const LumeraDocument doc = twoSheets();
    // Empty cells are left out and the order is the sheet's, whichever corner comes first: A4:A1
    // still gives Red, Blue, 2. An item that is neither a range nor a formula is itself the
    // choice, while a range on a sheet that does not exist gives none.
    const struct {
        QStringList items;
        QStringList values;
    } cases[] = {
        {{"Yes", "No"}, {"Yes", "No"}},
        {{"$A$1:$A$5"}, {"Red", "Blue", "2"}},
        {{"=A4:A1"}, {"Red", "Blue", "2"}},
        {{"Sheet1!$A$1"}, {"Red"}},
        {{"'My data'!$B$1:$B$4"}, {"x", "y"}},
        {{"'my DATA'!B1:B2"}, {"x", "y"}},
        {{"my DATA!B2"}, {"my DATA!B2"}}, // a bare name holds no space: no range
        {{"Missing!A1:A3"}, {}},
        {{"A1 B2"}, {"A1 B2"}},
        {{"=1+1"}, {"2"}}, // a formula offers what it computes, not its text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items.join(u',').toStdString());
        // The 0 makes Sheet1 the sheet that sources without a sheet name refer to.
        EXPECT_EQ(ValidationChoices::values(doc, 0, c.items), c.values);
    }
}

TEST(ValidationChoices, AChoiceIsCommittedAsTextInOneUndoStep) {
    EditorFixture f(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 5, 3)}));
    const size_t steps = f.undo.done;
    // A picked choice goes in as literal text, so =1+1 is shown as it stands and not computed to
    // 2.
    f.editor.values().setCellChoice({0, 0}, QStringLiteral("=1+1"));
    EXPECT_FALSE(f.sheet().cellAt(0, 0).hasFormula());
    EXPECT_EQ(f.sheet().cellAt(0, 0).displayValue(), QStringLiteral("=1+1"));
    // Addresses give the column first: {1, 0} is B1, which cellAt reads as row 0, column 1.
    f.editor.values().setCellChoice({1, 0}, QStringLiteral("12"));
    EXPECT_EQ(f.sheet().cellAt(0, 1).displayValue(), QStringLiteral("12"));
    EXPECT_EQ(f.undo.done, steps + 2);
    f.undo.undo();
    f.undo.undo();
    EXPECT_EQ(f.sheet().cellAt(0, 0).displayValue(), QString());
}

} // namespace

namespace {

// Form!B2 takes its choices from Lists!$A$1:$A$3, Lists!C1 from its own
// $A$1:$A$2, and Form!B3 from the name Colours (Lists!$A$2:$A$3).
LumeraDocument formAndLists() {
    Sheet form = LumeraDocument::newSheet(QStringLiteral("Form"), 10, 4);
    Sheet lists = LumeraDocument::newSheet(QStringLiteral("Lists"), 10, 4);
    const char* items[] = {"Red", "Green", "Blue"};
    for (int r = 0; r < 3; ++r)
        lists.cellPtr(r, 0)->setValue(QString::fromLatin1(items[r]));
    // Rows and columns count from 0 and each rule covers a single cell, so column 1, row 2 is B3.
    const auto listRule = [](int col, int row, const QString& source) {
        DataValidationRule rule;
        rule.validationType.kind = ValidationType::Kind::List;
        rule.validationType.listValues = {source};
        rule.startCol = rule.endCol = col;
        rule.startRow = rule.endRow = row;
        return rule;
    };
    form.dataValidations = {listRule(1, 1, QStringLiteral("Lists!$A$1:$A$3")),
                            listRule(1, 2, QStringLiteral("=Colours"))};
    lists.dataValidations = {listRule(2, 0, QStringLiteral("$A$1:$A$2"))};
    LumeraDocument doc(QList<Sheet>{form, lists});
    NamedRange colours;
    colours.name = QStringLiteral("Colours");
    colours.sheetName = QStringLiteral("Lists");
    // Zero-based rows 1 and 2 are A2:A3, so the name offers Green and Blue but not Red.
    colours.startRow = 1;
    colours.endRow = 2;
    colours.workbookScope = true;
    doc.namedRanges = {colours};
    return doc;
}

// What the three rules hold and offer, as "source: choices | ...".
QString rules(const LumeraDocument& doc) {
    QStringList out;
    for (int sheet = 0; sheet < doc.sheets.size(); ++sheet) {
        for (const DataValidationRule& rule : doc.sheets[sheet].dataValidations) {
            const QStringList& items = rule.validationType.listValues;
            // The sheet index matters for a source such as $A$1:$A$2 that names no sheet: it is
            // read on the sheet holding the rule. A problem takes the place of the choices in the
            // text.
            const ValidationChoices::Choices c = ValidationChoices::read(doc, sheet, items);
            out << items.join(u',') + QStringLiteral(": ") + (c.problem.isEmpty() ? c.values.join(u' ') : c.problem);
        }
    }
    return out.join(QStringLiteral(" | "));
}

} // namespace

// A list's source follows its sheet as a formula does: renamed, deleted,
// rows and columns inserted and deleted on it, each undone and redone.
TEST(ValidationChoices, AListSourceFollowsItsSheetWithUndoAndRedo) {
    EditorFixture f(formAndLists());
    const QString start = rules(f.doc());
    EXPECT_EQ(start, "Lists!$A$1:$A$3: Red Green Blue | =Colours: Green Blue | $A$1:$A$2: Red Green");
    // Rename and delete take the sheet's id, while the row and column commands work on the active
    // sheet and its selection, which onLists sets up.
    const QUuid lists = f.sheet(1).id;
    const auto onLists = [&](const std::function<void()>& command) {
        auto action = f.state().action();
        f.state().selection.activeSheetIndex = 1;
        f.state().selection.selectedCell = CellAddress{0, 0};
        f.state().selection.selectionEnd = std::nullopt;
        command();
    };
    // A row inserted above A1 moves both ends of $A$1:$A$3, giving $A$2:$A$4; deleting row 1
    // shrinks it to $A$1:$A$2 and drops Red. The cells behind Colours move as well, so its rule
    // keeps its text and still offers Green and Blue.
    const struct {
        const char* what;
        std::function<void()> command;
        const char* after;
    } steps[] = {
        {"rename", [&] { f.editor.sheetTabs().renameSheet(lists, QStringLiteral("Options")); },
         "Options!$A$1:$A$3: Red Green Blue | =Colours: Green Blue | $A$1:$A$2: Red Green"},
        {"row above A1", [&] { onLists([&] { f.editor.rowsAndColumns().insertRowAbove(); }); },
         "Lists!$A$2:$A$4: Red Green Blue | =Colours: Green Blue | $A$2:$A$3: Red Green"},
        {"column left of A", [&] { onLists([&] { f.editor.rowsAndColumns().insertColumnLeft(); }); },
         "Lists!$B$1:$B$3: Red Green Blue | =Colours: Green Blue | $B$1:$B$2: Red Green"},
        // The rule on Lists!C1 goes with its row.
        {"row 1 deleted", [&] { onLists([&] { f.editor.rowsAndColumns().deleteSelectedRow(); }); },
         "Lists!$A$1:$A$2: Green Blue | =Colours: Green Blue"},
        {"column A deleted", [&] { onLists([&] { f.editor.rowsAndColumns().deleteSelectedColumn(); }); },
         "=#REF!: The list's source “=#REF!” names no cells of this workbook. | "
         "=Colours: The list's source “=Colours” names no cells of this workbook. | "
         "=#REF!: The list's source “=#REF!” names no cells of this workbook."},
        {"delete", [&] { f.editor.sheetTabs().deleteSheet(lists); },
         "#REF!$A$1:$A$3: The list's source “=#REF!$A$1:$A$3” names no cells of this workbook. | "
         "=Colours: The list's source “=Colours” names no cells of this workbook."},
    };
    // The last undo brings back the starting workbook, which the next step's expected text counts
    // on.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.command();
        const QString after = rules(f.doc());
        EXPECT_EQ(after.toStdString(), step.after);
        ASSERT_TRUE(f.undo.undo());
        EXPECT_EQ(rules(f.doc()), start);
        ASSERT_TRUE(f.undo.redo());
        EXPECT_EQ(rules(f.doc()), after);
        ASSERT_TRUE(f.undo.undo());
    }
}
