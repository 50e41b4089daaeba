/*
 * Checks formulas that live outside cells, in conditional formats, data validations and defined
 * names, and how they follow edits to the workbook. The command tests load a small workbook into
 * an editor, run one command, flatten the rules into text lines and compare them after the
 * command, after undoing it and after redoing it. Other tests go straight to the document to cover
 * the escaping of rule elements, lists computed from a formula, and several rows leaving at once.
 * Relative references in a rule are read from the first cell of its range, which explains many of
 * the expected strings.
 */
#include "ClipboardFixture.h"
#include "editor/EntryValidation.h"
#include "editor/ValidationChoices.h"
#include "formula/RecordFormulas.h"
#include "support/QtPrinters.h"
#include "tools/RowMoves.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

// The literals must be decoded as UTF-8, since one expected message holds curly quotes.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// "Settings" holds the colours A1:A3 and the limit B1 = 100; "Orders" holds
// amounts D2:D6 under a header, and every kind of formula a record keeps:
// a bound reading the limit, a rule kept as a file wrote it ("highlight the
// row"), a list reading the colours, a custom rule, a whole-number rule
// between its row's amount and twice the limit, and two names.
LumeraDocument ordersWorkbook() {
    // Rows and columns count from zero, and cellPtr takes the row first: (0, 1) is B1 and (1, 3)
    // is D2. Rule ranges are zero-based too, so startRow 1 means row 2.
    Sheet settings = LumeraDocument::newSheet(s("Settings"), 10, 6);
    const char* colours[] = {"red", "green", "blue"};
    for (int r = 0; r < 3; ++r)
        settings.cellPtr(r, 0)->setValue(s(colours[r]));
    settings.cellPtr(0, 1)->setValue(s("100"));
    Sheet orders = LumeraDocument::newSheet(s("Orders"), 10, 6);
    orders.cellPtr(0, 3)->setValue(s("Amount"));
    const char* amounts[] = {"50", "150", "90", "200", "120"};
    for (int r = 0; r < 5; ++r)
        orders.cellPtr(r + 1, 3)->setValue(s(amounts[r]));

    ConditionalFormatRule bound;
    bound.ruleType = ConditionalRuleType::plain(ConditionalRuleType::Kind::GreaterThan);
    // Only the formula is given here. The number that kept() prints for this rule is the one it
    // holds after the editor fixture has recalculated.
    bound.ruleType.formula1 = s("Settings!$B$1");
    bound.format.fillColor = s("FFC7CE");
    bound.startCol = bound.endCol = 3;
    bound.startRow = 1;
    bound.endRow = 5;
    ConditionalFormatRule row;
    // This rule stays as raw XML, so its formula is escaped inside the text and has to be
    // unescaped, adjusted and escaped again when references move.
    row.ruleType = ConditionalRuleType::kept(s("<cfRule type=\"expression\"><formula>$D2&gt;100</formula></cfRule>"));
    row.startCol = 0, row.startRow = 1, row.endCol = 3, row.endRow = 5;
    orders.conditionalFormats = {bound, row};

    DataValidationRule list;
    list.validationType.kind = ValidationType::Kind::List;
    list.validationType.listValues = {s("Settings!$A$1:$A$3")};
    list.startCol = list.endCol = 1;
    list.startRow = 1;
    list.endRow = 5;
    DataValidationRule custom;
    custom.validationType.kind = ValidationType::Kind::Custom;
    custom.validationType.formula = s("$D2>0");
    custom.startCol = custom.endCol = 2;
    custom.startRow = 1;
    custom.endRow = 5;
    DataValidationRule bounds;
    bounds.validationType.kind = ValidationType::Kind::WholeNumber;
    // Both bounds are formulas, one relative to the row and one pointing at another sheet, so one
    // rule has to follow edits on either sheet.
    bounds.validationType.minFormula = s("$D2");
    bounds.validationType.maxFormula = s("Settings!$B$1*2");
    bounds.startCol = bounds.endCol = 4;
    bounds.startRow = 1;
    bounds.endRow = 5;
    orders.dataValidations = {list, custom, bounds};

    LumeraDocument doc({settings, orders});
    NamedRange limit;
    // The two names are held differently: this one as a sheet name with cell indices, the next as
    // formula text. A command has to update both forms.
    limit.name = s("Limit");
    limit.sheetName = s("Settings");
    limit.workbookScope = true;
    limit.startCol = limit.endCol = 1;
    NamedRange items;
    items.name = s("Items");
    items.formula = s("Settings!$A$1:$A$3");
    doc.namedRanges = {limit, items};
    return doc;
}

// Takes the column before the row, unlike cellPtr: cells(3, 1, 3, 5) gives D2:D6.
QString cells(int c1, int r1, int c2, int r2) {
    return LumeraDocument::cellLabel(c1, r1) + u':' + LumeraDocument::cellLabel(c2, r2);
}

// Every kept formula of the workbook with where it stands, and the number
// the bound gives.
QStringList kept(const LumeraDocument& doc) {
    // The order of the lines is fixed: sheet by sheet, conditional formats before validations,
    // then the names. The expected lists depend on it, and one test picks a line by index.
    QStringList out;
    for (const Sheet& sheet : doc.sheets) {
        for (const ConditionalFormatRule& r : sheet.conditionalFormats) {
            QString line = sheet.name + u' ' + cells(r.startCol, r.startRow, r.endCol, r.endRow) + u' ' +
                           RecordFormulas::of(r).join(u';');
            // A rule kept as XML has no evaluated bound to print, so its line ends with the
            // formula.
            if (r.ruleType.kind != ConditionalRuleType::Kind::Kept)
                line += QStringLiteral(" = ") + QString::number(r.ruleType.value1);
            out.append(line);
        }
        for (const DataValidationRule& r : sheet.dataValidations)
            out.append(sheet.name + u' ' + cells(r.startCol, r.startRow, r.endCol, r.endRow) + u' ' +
                       RecordFormulas::of(r).join(u';'));
    }
    // A name without a formula is printed from its sheet name and indices. Once its sheet is
    // deleted, Limit prints as a bare #REF!, so by then it carries a formula instead of a
    // position.
    for (const NamedRange& n : doc.namedRanges)
        out.append(n.name + u' ' +
                   (n.formula ? *n.formula
                              : n.sheetName.value_or(QString()) + u'!' +
                                    cells(n.startCol, n.startRow, n.endCol, n.endRow)));
    return out;
}

// Starts from the sample workbook with evaluated bounds and an empty history. Steps and done are
// reset together after loading, so the steps counted later belong to the command under test.
struct Editor : ClipboardEditor {
    Editor() {
        binding.modify([](LumeraDocument& d) { d = ordersWorkbook(); });
        editor.values().recalculateAllFormulas(false);
        undo.steps.clear();
        undo.done = 0;
    }
    // Selects the sheet by name; a name that matches none leaves the active sheet as it was.
    void on(const char* sheetName) {
        for (const Sheet& sheet : doc().sheets)
            if (sheet.name == s(sheetName))
                editor.sheetTabs().selectSheet(sheet.id);
    }
    // Gives a null id when no sheet has the name.
    QUuid id(const char* sheetName) const {
        for (const Sheet& sheet : doc().sheets)
            if (sheet.name == s(sheetName))
                return sheet.id;
        return {};
    }
    // Cuts and pastes within one sheet. A null end address stands for a single cell, as in the
    // case that moves B1 to E5.
    void cut(const char* sheetName, const char* from, const char* to, const char* at) {
        on(sheetName);
        select(from, to);
        editor.clipboard().cutCell();
        paste(at);
    }
};

TEST(RecordFormulas, KeptFormulasOfEveryKindFollowEveryCommandThroughUndoAndRedo) {
    const QStringList original = {
        "Orders D2:D6 Settings!$B$1 = 100",
        "Orders A2:D6 $D2>100",
        "Orders B2:B6 Settings!$A$1:$A$3",
        "Orders C2:C6 $D2>0",
        "Orders E2:E6 $D2;Settings!$B$1*2",
        "Limit Settings!B1:B1",
        "Items Settings!$A$1:$A$3",
    };
    // Each case gets an editor of its own, and its expected lines stand in the order kept() writes
    // them. After the Settings sheet is deleted the bound reads inf instead of the old 100, and no
    // finite amount is greater than that, so the highlight matches nothing.
    struct Case {
        const char* command;
        std::function<void(Editor&)> run;
        QStringList expected;
    };
    // Renaming puts quotes around the new sheet name in formulas because it holds a space, while
    // Limit shows it bare since kept() prints the stored name. Cutting cells moves the references
    // to them but not the rule ranges: with D2:D6 cut to F2, the formulas read $F2 while the bound
    // still covers D2:D6.
    const Case cases[] = {
        {"insert a row above the limit",
         [](Editor& f) {
             // The limit moves from B1 to B2 and the colours to A2:A4, so references into Settings
             // change while the rule ranges on Orders stay.
             f.on("Settings");
             f.select("A1");
             f.editor.rowsAndColumns().insertRowAbove();
         },
         {"Orders D2:D6 Settings!$B$2 = 100", "Orders A2:D6 $D2>100", "Orders B2:B6 Settings!$A$2:$A$4",
          "Orders C2:C6 $D2>0", "Orders E2:E6 $D2;Settings!$B$2*2", "Limit Settings!B2:B2", "Items Settings!$A$2:$A$4"}},
        {"insert a row above the table",
         [](Editor& f) {
             // The reverse of the case before: the ranges and the row-relative references on
             // Orders move down by one, and references into Settings stay.
             f.on("Orders");
             f.select("A1");
             f.editor.rowsAndColumns().insertRowAbove();
         },
         {"Orders D3:D7 Settings!$B$1 = 100", "Orders A3:D7 $D3>100", "Orders B3:B7 Settings!$A$1:$A$3",
          "Orders C3:C7 $D3>0", "Orders E3:E7 $D3;Settings!$B$1*2", "Limit Settings!B1:B1", "Items Settings!$A$1:$A$3"}},
        {"delete the table's first row",
         [](Editor& f) {
             // The formulas named the very row that goes, yet they don't turn into #REF!. They are
             // read from the next row, as $D3, which then moves up to $D2, and the ranges lose one
             // row.
             f.on("Orders");
             f.select("A2");
             f.editor.rowsAndColumns().deleteSelectedRow();
         },
         {"Orders D2:D5 Settings!$B$1 = 100", "Orders A2:D5 $D2>100", "Orders B2:B5 Settings!$A$1:$A$3",
          "Orders C2:C5 $D2>0", "Orders E2:E5 $D2;Settings!$B$1*2", "Limit Settings!B1:B1", "Items Settings!$A$1:$A$3"}},
        {"insert a column left of the amounts",
         [](Editor& f) {
             // A range that spans the new column widens, so A2:D6 becomes A2:E6, while one
             // starting at D shifts to E. The $ on the column doesn't hold it in place when a
             // column is inserted.
             f.on("Orders");
             f.select("D1");
             f.editor.rowsAndColumns().insertColumnLeft();
         },
         {"Orders E2:E6 Settings!$B$1 = 100", "Orders A2:E6 $E2>100", "Orders B2:B6 Settings!$A$1:$A$3",
          "Orders C2:C6 $E2>0", "Orders F2:F6 $E2;Settings!$B$1*2", "Limit Settings!B1:B1", "Items Settings!$A$1:$A$3"}},
        {"delete the colours' column",
         [](Editor& f) {
             // The limit slides from column B to A and keeps its value. The colours are gone, so
             // the list source becomes =#REF! with an equals sign, while the name Items holds
             // #REF! without one.
             f.on("Settings");
             f.select("A1");
             f.editor.rowsAndColumns().deleteSelectedColumn();
         },
         {"Orders D2:D6 Settings!$A$1 = 100", "Orders A2:D6 $D2>100", "Orders B2:B6 =#REF!",
          "Orders C2:C6 $D2>0", "Orders E2:E6 $D2;Settings!$A$1*2", "Limit Settings!A1:A1", "Items #REF!"}},
        {"rename the settings",
         [](Editor& f) { f.editor.sheetTabs().renameSheet(f.id("Settings"), s("My Settings")); },
         {"Orders D2:D6 'My Settings'!$B$1 = 100", "Orders A2:D6 $D2>100",
          "Orders B2:B6 'My Settings'!$A$1:$A$3", "Orders C2:C6 $D2>0", "Orders E2:E6 $D2;'My Settings'!$B$1*2", "Limit My Settings!B1:B1",
          "Items 'My Settings'!$A$1:$A$3"}},
        {"delete the settings",
         [](Editor& f) { f.editor.sheetTabs().deleteSheet(f.id("Settings")); },
         {"Orders D2:D6 #REF!$B$1 = inf", "Orders A2:D6 $D2>100", "Orders B2:B6 #REF!$A$1:$A$3",
          "Orders C2:C6 $D2>0", "Orders E2:E6 $D2;#REF!$B$1*2", "Limit #REF!", "Items #REF!$A$1:$A$3"}},
        {"cut the colours and paste them beside",
         [](Editor& f) { f.cut("Settings", "A1", "A3", "C1"); },
         {"Orders D2:D6 Settings!$B$1 = 100", "Orders A2:D6 $D2>100", "Orders B2:B6 Settings!$C$1:$C$3",
          "Orders C2:C6 $D2>0", "Orders E2:E6 $D2;Settings!$B$1*2", "Limit Settings!B1:B1", "Items Settings!$C$1:$C$3"}},
        {"cut the limit and paste it lower",
         [](Editor& f) { f.cut("Settings", "B1", nullptr, "E5"); },
         {"Orders D2:D6 Settings!$E$5 = 100", "Orders A2:D6 $D2>100", "Orders B2:B6 Settings!$A$1:$A$3",
          "Orders C2:C6 $D2>0", "Orders E2:E6 $D2;Settings!$E$5*2", "Limit Settings!E5:E5", "Items Settings!$A$1:$A$3"}},
        {"cut the amounts and paste them to the right",
         [](Editor& f) { f.cut("Orders", "D2", "D6", "F2"); },
         {"Orders D2:D6 Settings!$B$1 = 100", "Orders A2:D6 $F2>100", "Orders B2:B6 Settings!$A$1:$A$3",
          "Orders C2:C6 $F2>0", "Orders E2:E6 $F2;Settings!$B$1*2", "Limit Settings!B1:B1", "Items Settings!$A$1:$A$3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Editor f;
        // Asserted for each case, so a failure later on can only come from the command and not
        // from the starting workbook.
        ASSERT_EQ(kept(f.doc()), original);
        c.run(f);
        EXPECT_EQ(kept(f.doc()), c.expected);
        // A cut and its paste are two steps.
        const size_t steps = f.undo.steps.size();
        // Without a recorded step the undo and redo loops would not run at all.
        ASSERT_GE(steps, 1u);
        for (size_t i = 0; i < steps; ++i)
            ASSERT_TRUE(f.undo.undo());
        EXPECT_EQ(kept(f.doc()), original) << "undone";
        for (size_t i = 0; i < steps; ++i)
            ASSERT_TRUE(f.undo.redo());
        EXPECT_EQ(kept(f.doc()), c.expected) << "redone";
        expectFullRecalculation(f.doc(), s("redone"));
    }
}

TEST(RecordFormulas, SortKeepsEveryRuleAndRowDeletionsReadFromTheFirstRowThatStays) {
    Editor f;
    const QStringList before = kept(f.doc());
    f.on("Orders");
    // A single cell inside the table is selected, and the sort takes in the table around it. The
    // header stays in D1, so the largest amount is expected in D2.
    f.select("D3");
    f.editor.sorting().sortColumn(false);
    ASSERT_EQ(f.sheet(1).cellAt(1, 3).displayValue(), s("200"));
    // The rules cover all the sorted rows, so moving rows within them leaves every range and
    // formula as it was.
    EXPECT_EQ(kept(f.doc()), before);
    f.undo.undo();
    EXPECT_EQ(f.sheet(1).cellAt(1, 3).displayValue(), s("50"));
    EXPECT_EQ(kept(f.doc()), before);

    // Rows 2 and 4 of the orders go at once: the kept rule is read from row 3.
    LumeraDocument doc = ordersWorkbook();
    // Describes three rows from index 1, sheet rows 2 to 4, of which only the one at offset 1, row
    // 3, is kept. The five-row range shrinks to A2:D4. Its formula is read from row 3 as $D3 and
    // then moves up with that row to $D2.
    RowMoves moves;
    moves.first = 1;
    moves.oldCount = 3;
    moves.layout = {1};
    moves.apply(doc, 1);
    EXPECT_EQ(kept(doc)[1], s("Orders A2:D4 $D2>100"));
}

TEST(RecordFormulas, KeptRuleFormulasAreReadAndWrittenAsTheFileEscapesThem) {
    const QString element = s("<cfRule type=\"expression\" stopIfTrue=\"1\"><formula>AND($D2&gt;100,$E2&amp;\"x\"=\"&lt;x\")"
                              "</formula><formula>Data!A1</formula></cfRule>");
    EXPECT_EQ(RecordFormulas::keptFormulas(element),
              (QStringList{s("AND($D2>100,$E2&\"x\"=\"<x\")"), s("Data!A1")}));
    // The callback gets each formula unescaped. Shifting by one row turns $D2 into $D3, $E2 into
    // $E3 and Data!A1 into Data!A2; the text in quotes is not a reference and stays.
    const std::optional<QString> moved = RecordFormulas::withKeptFormulas(
        element, [](const QString& f) { return std::optional(FormulaAdjuster::adjustReferences(f, 1, 0)); });
    ASSERT_TRUE(moved);
    // Quotes are written back as &quot; even though the element had them plain. The attributes and
    // the order of the formulas are unchanged.
    EXPECT_EQ(*moved, s("<cfRule type=\"expression\" stopIfTrue=\"1\"><formula>AND($D3&gt;100,$E3&amp;&quot;x&quot;="
                        "&quot;&lt;x&quot;)</formula><formula>Data!A2</formula></cfRule>"));
    // When the callback gives nothing for a formula, the whole result is empty, so a caller
    // doesn't get a half-changed element.
    EXPECT_FALSE(RecordFormulas::withKeptFormulas(element, [](const QString&) { return std::nullopt; }));
}

// Lists whose source is a formula, as templates write them: a list that
// depends on another cell of the row, and one that grows with its data.
TEST(RecordFormulas, AListComputedFromAFormulaOffersWhatItGivesAtTheCellEntered) {
    Sheet lists = LumeraDocument::newSheet(s("Lists"), 10, 3);
    const char* fruit[] = {"apple", "pear"};
    for (int r = 0; r < 2; ++r)
        lists.cellPtr(r, 0)->setValue(s(fruit[r]));
    lists.cellPtr(0, 1)->setValue(s("kale"));
    Sheet form = LumeraDocument::newSheet(s("Form"), 10, 3);
    // These cells hold references as plain text, which INDIRECT turns into ranges: the list at B2
    // comes from A2 and the one at B3 from A3.
    form.cellPtr(1, 0)->setValue(s("Lists!A1:A5"));
    form.cellPtr(2, 0)->setValue(s("Lists!B1"));
    DataValidationRule dependent;
    // Written for the first row of the range. At B3 it is read as $A3, and at B4 as $A4, which is
    // empty and so gives #REF!.
    dependent.validationType.listValues = {s("=INDIRECT($A2)")};
    dependent.startCol = dependent.endCol = 1;
    dependent.startRow = 1;
    dependent.endRow = 4;
    DataValidationRule growing;
    // COUNTA finds two filled cells in column A, so INDEX ends the range at A2. With a third entry
    // the range ends at A3.
    growing.validationType.listValues = {s("=Lists!$A$1:INDEX(Lists!$A:$A,COUNTA(Lists!$A:$A))")};
    growing.startCol = growing.endCol = 2;
    growing.startRow = 1;
    growing.endRow = 4;
    form.dataValidations = {dependent, growing};
    LumeraDocument doc({lists, form});

    // The rule is dereferenced without a check, so the address must lie inside a validated range.
    const auto choices = [&](const char* ref) {
        const CellAddress at = addressOf(ref);
        const DataValidationRule* rule = EntryValidation::ruleAt(doc, 1, at);
        return ValidationChoices::read(doc, 1, *rule, at);
    };
    // The source names A1:A5, but the three blank cells at its end are not offered.
    EXPECT_EQ(choices("B2").values, (QStringList{"apple", "pear"}));
    EXPECT_EQ(choices("B3").values, QStringList{"kale"});
    EXPECT_EQ(choices("C2").values, (QStringList{"apple", "pear"}));
    // A row whose source names nothing offers nothing and says why.
    const ValidationChoices::Choices none = choices("B4");
    EXPECT_TRUE(none.values.isEmpty());
    EXPECT_EQ(none.problem, s("The list's source “=INDIRECT($A4)” gives #REF! here."));

    // Counts the violations for one typed entry. The C locale keeps the reading of typed text
    // independent of the machine.
    const auto violations = [&](const char* ref, const char* typed) {
        return EntryValidation::check(doc, 1, {{addressOf(ref), s(typed)}}, QLocale::c()).size();
    };
    EXPECT_EQ(violations("B2", "pear"), 0);
    // The same word was accepted one row above; here the source is Lists!B1, which offers only
    // kale.
    EXPECT_EQ(violations("B3", "pear"), 1);
    EXPECT_EQ(violations("B3", "kale"), 0);
    EXPECT_EQ(violations("C3", "plum"), 1);
    // No recalculation is asked for before the next check, so the source has to be evaluated when
    // the entry is checked.
    doc.sheets[0].cellPtr(2, 0)->setValue(s("plum")); // the list grows with its data
    EXPECT_EQ(violations("C3", "plum"), 0);
}

// Rules over two blocks apart, as files list them: a whole-number rule over
// E2:E3 and E6:E7 from the amount beside each cell (D2, written from the
// first block's E2) to twice the limit, and a highlight of the amounts
// D2:D3 and D6:D7 above the limit.
// Every command moves each block, drops a block it deletes whole (reading
// the formulas from the first block that stays) and the rule with none left.
TEST(RecordFormulas, RulesOverSeveralRangesFollowEveryCommandThroughUndoAndRedo) {
    const auto workbook = [] {
        LumeraDocument doc = ordersWorkbook();
        Sheet& orders = doc.sheets[1];
        // Adds 60, 70 and 80 in D7:D9. The amounts from D2 down are then 50, 150, 90, 200, 120,
        // 60, 70 and 80.
        for (int r = 6; r < 9; ++r)
            orders.cellPtr(r, 3)->setValue(QString::number(r * 10));
        // The order is start column, start row, end column, end row, so these are E2:E3 and E6:E7.
        const QList<RuleRange> blocks{{4, 1, 4, 2}, {4, 5, 4, 6}};
        DataValidationRule bounds = orders.dataValidations[2];
        // Replaces $D2 with a fully relative reference, so its column, too, is read from the
        // position of the cell.
        bounds.validationType.minFormula = s("D2");
        setRuleRanges(bounds, blocks);
        ConditionalFormatRule above = orders.conditionalFormats[0];
        setRuleRanges(above, {{3, 1, 3, 2}, {3, 5, 3, 6}});
        orders.dataValidations = {bounds};
        orders.conditionalFormats = {above};
        return doc;
    };
    // Like kept(), but it prints every block of a rule and leaves out names and evaluated numbers.
    // Two lines are expected at the start: the highlight, then the validation.
    const auto rules = [](const LumeraDocument& doc) {
        QStringList out;
        const Sheet& orders = doc.sheets[1];
        // Generic, so that one body serves both kinds of rule.
        const auto line = [](const auto& rule) {
            QStringList ranges;
            for (const RuleRange& r : ruleRanges(rule))
                ranges.append(cells(r.startCol, r.startRow, r.endCol, r.endRow));
            return ranges.join(u' ') + u' ' + RecordFormulas::of(rule).join(u';');
        };
        for (const ConditionalFormatRule& r : orders.conditionalFormats)
            out.append(line(r));
        for (const DataValidationRule& r : orders.dataValidations)
            out.append(line(r));
        return out;
    };
    // Builds a command for a case from its addresses. They are captured by value, which copies the
    // pointers; the string literals behind them outlive the lambda.
    const auto rows = [](const char* from, const char* to, bool insert) {
        return [=](Editor& f) {
            f.on("Orders");
            f.select(from, to);
            if (insert)
                f.editor.rowsAndColumns().insertRowAbove();
            else
                f.editor.rowsAndColumns().deleteSelectedRow();
        };
    };
    // An empty expected list means that both rules are gone, not that they remain without ranges.
    struct Case {
        const char* command;
        std::function<void(Editor&)> run;
        QStringList expected;
    };
    // When rows 2 and 3 are deleted, E6 becomes the first cell of the rule, and D2 seen from E2 is
    // D6 seen from E6. Both then move up two rows, giving E4:E5 with D4. When only the second
    // block goes, the first cell is untouched and D2 stays.
    const Case cases[] = {
        {"insert a row between the blocks",
         rows("A5", nullptr, true),
         {"D2:D3 D7:D8 Settings!$B$1", "E2:E3 E7:E8 D2;Settings!$B$1*2"}},
        {"delete the first block's first row",
         rows("A2", nullptr, false),
         {"D2:D2 D5:D6 Settings!$B$1", "E2:E2 E5:E6 D2;Settings!$B$1*2"}},
        {"delete the first block whole",
         rows("A2", "A3", false),
         {"D4:D5 Settings!$B$1", "E4:E5 D4;Settings!$B$1*2"}},
        {"delete the second block whole",
         rows("A6", "A7", false),
         {"D2:D3 Settings!$B$1", "E2:E3 D2;Settings!$B$1*2"}},
        {"delete both blocks",
         rows("A2", "A7", false),
         {}},
        {"insert a column left of the amounts",
         [](Editor& f) {
             // Both blocks move one column right and so does the relative reference, which keeps
             // it on the amount beside each cell.
             f.on("Orders");
             f.select("D1");
             f.editor.rowsAndColumns().insertColumnLeft();
         },
         {"E2:E3 E6:E7 Settings!$B$1", "F2:F3 F6:F7 E2;Settings!$B$1*2"}},
        {"cut the limit and paste it lower",
         [](Editor& f) { f.cut("Settings", "B1", nullptr, "E5"); },
         {"D2:D3 D6:D7 Settings!$E$5", "E2:E3 E6:E7 D2;Settings!$E$5*2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Editor f;
        // Replacing the workbook undoes what the fixture's constructor prepared, so the bounds are
        // recalculated and the history cleared once more.
        f.binding.modify([&](LumeraDocument& d) { d = workbook(); });
        f.editor.values().recalculateAllFormulas(false);
        f.undo.steps.clear();
        f.undo.done = 0;
        const QStringList original = rules(f.doc());
        ASSERT_EQ(original, (QStringList{"D2:D3 D6:D7 Settings!$B$1", "E2:E3 E6:E7 D2;Settings!$B$1*2"}));
        c.run(f);
        EXPECT_EQ(rules(f.doc()), c.expected);
        const size_t steps = f.undo.steps.size();
        ASSERT_GE(steps, 1u);
        for (size_t i = 0; i < steps; ++i)
            ASSERT_TRUE(f.undo.undo());
        // For the case that deletes both blocks, this also shows that removed rules come back, not
        // just their ranges.
        EXPECT_EQ(rules(f.doc()), original) << "undone";
        for (size_t i = 0; i < steps; ++i)
            ASSERT_TRUE(f.undo.redo());
        EXPECT_EQ(rules(f.doc()), c.expected) << "redone";
    }

    // After the first block went, the rule reads from each cell of the
    // block left as from its first: E4 (once E6) takes from its amount D4
    // (120) up, E5 from D5 (60).
    Editor f;
    f.binding.modify([&](LumeraDocument& d) { d = workbook(); });
    rows("A2", "A3", false)(f);
    const auto refused = [&](const char* ref, const char* typed) {
        return EntryValidation::check(f.doc(), 1, {{addressOf(ref), s(typed)}}, QLocale::c()).size();
    };
    // The entries lie right at the lower bounds: 119 and 120 around D4, 59 and 60 around D5. All
    // stay under the upper bound of 200, so only the lower one can refuse them.
    EXPECT_EQ(refused("E4", "119"), 1);
    EXPECT_EQ(refused("E4", "120"), 0);
    EXPECT_EQ(refused("E5", "59"), 1);
    EXPECT_EQ(refused("E5", "60"), 0);

    // A sort of the table moves each block of a rule with its rows, as a
    // rule of one range moves: the validated cells and the highlighted ones
    // stand beside and on the four amounts they stood beside and on.
    Editor sorted;
    // A fresh editor, because the one above has already lost its first block.
    sorted.binding.modify([&](LumeraDocument& d) { d = workbook(); });
    sorted.on("Orders");
    sorted.select("D3");
    sorted.editor.sorting().sortColumn(false);
    QStringList validated, highlighted;
    const Sheet& table = sorted.doc().sheets[1];
    // Walks all ten rows and gathers the amount next to each validated cell in column E and in
    // each highlighted cell in column D, wherever the sort has put them.
    for (int row = 0; row < 10; ++row) {
        for (const DataValidationRule& r : table.dataValidations)
            if (r.applies(4, row))
                validated.append(table.cellAt(row, 3).displayValue());
        for (const ConditionalFormatRule& r : table.conditionalFormats)
            if (r.applies(3, row))
                highlighted.append(table.cellAt(row, 3).displayValue());
    }
    // Put in text order, because the test asks which amounts are covered and not where they stand.
    // The blocks began beside 50 and 150 and beside 120 and 60, and as text 120 comes before 50.
    validated.sort();
    highlighted.sort();
    EXPECT_EQ(validated, (QStringList{"120", "150", "50", "60"}));
    EXPECT_EQ(highlighted, (QStringList{"120", "150", "50", "60"}));
}

} // namespace
