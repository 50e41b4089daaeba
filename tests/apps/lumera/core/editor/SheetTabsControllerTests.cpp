/*
 * Drives the sheet tab commands (add, duplicate, rename, hide, delete, colour, drag) on small
 * workbooks in memory and checks the document, the active sheet and the undo steps they leave. A
 * test typically builds a window from a list of names, runs commands through tabs(), then compares
 * names() and active(). Setup that is no tab command goes through binding.modify. Commands take a
 * sheet's id, because moves, copies and deletions shift the indexes. Several tests also save and
 * reopen the workbook, so the state in memory has to agree with what a file gives back.
 */
#include "EditorFixture.h"
#include "formula/FormulaAdjuster.h"
#include "io/DocumentIO.h"

#include <gtest/gtest.h>

namespace {

// A window over sheets of these names; "-" before a name hides the sheet.
struct Tabs : EditorFixture {
    // make() is static because its result is the base constructor's argument, needed before this
    // object exists. `active` indexes the whole list, hidden sheets included.
    explicit Tabs(std::initializer_list<const char*> names, int active = 0) : EditorFixture(make(names)) {
        state().selection.activeSheetIndex = active;
    }
    static LumeraDocument make(std::initializer_list<const char*> names) {
        QList<Sheet> sheets;
        for (const char* n : names) {
            QString name = QString::fromUtf8(n);
            // The dash is a marker and not part of the name: "-Sheet 2" becomes a hidden sheet
            // named "Sheet 2". names() puts it back, so the input and the expected strings share
            // one notation.
            const bool hidden = name.startsWith(u'-');
            Sheet s = LumeraDocument::newSheet(hidden ? name.mid(1) : name, 10, 4);
            s.isHidden = hidden;
            sheets.append(s);
        }
        return LumeraDocument(sheets);
    }
    SheetTabsController& tabs() { return editor.sheetTabs(); }
    // The match is by exact case, and an unknown name gives a null id. Take the id before a
    // command that renames or deletes the sheet, since the old name is not found afterwards.
    QUuid id(const char* name) const {
        for (const Sheet& s : doc().sheets)
            if (s.name == QString::fromUtf8(name))
                return s.id;
        return {};
    }
    // Joins the names in document order, so one string checks the order, the names and which
    // sheets are hidden.
    QString names() const {
        QStringList out;
        for (const Sheet& s : doc().sheets)
            out << (s.isHidden ? u'-' + s.name : s.name);
        return out.join(u',');
    }
    // Reads through the selection's index, so it shows whether a command that shifted the sheets
    // also corrected that index.
    QString active() { return doc().sheets[state().selection.activeSheetIndex()].name; }
    // Writes the cell directly, without a tab command. A name that matches no sheet changes
    // nothing.
    void setFormula(const char* sheet, int row, int col, const QString& formula) {
        binding.modify([&](LumeraDocument& d) {
            for (Sheet& s : d.sheets)
                if (s.name == QString::fromUtf8(sheet))
                    s.cellPtr(row, col)->setFormula(formula);
        });
    }
    // An unknown sheet name gives the default cell, so a wrong name shows up as a failed
    // comparison. The result refers into the document: read it at once and don't hold it over an
    // edit.
    const Cell& cell(const char* sheet, int row, int col) const {
        for (const Sheet& s : doc().sheets)
            if (s.name == QString::fromUtf8(sheet))
                return s.cellAt(row, col);
        return Sheet::defaultCell();
    }
};

// The search starts at the number of sheets plus one, hidden sheets counted. Three sheets start at
// 4, which is free here.
TEST(SheetTabsController, AddTakesTheSmallestFreeNumberFromTheCountAndActivates) {
    Tabs three{"Sheet 1", "-Sheet 2", "Sheet 3"};
    const auto added = three.tabs().addNewSheet();
    ASSERT_TRUE(added);
    EXPECT_EQ(three.names(), QStringLiteral("Sheet 1,-Sheet 2,Sheet 3,Sheet 4"));
    EXPECT_EQ(three.active(), QStringLiteral("Sheet 4"));
    // A sheet added by the command has its own size, 100 by 26, whatever the 10 by 4 of the sheets
    // around it.
    EXPECT_EQ(three.doc().sheets.last().rowCount(), 100);
    EXPECT_EQ(three.doc().sheets.last().columnCount(), 26);

    // Two sheets start the search at 3. "sheet 3" takes that number although its case differs, so
    // the result is 4, and the free 2 below the start is not used.
    Tabs gap{"Sheet 1", "sheet 3"};
    gap.tabs().addNewSheet();
    EXPECT_EQ(gap.names(), QStringLiteral("Sheet 1,sheet 3,Sheet 4"));

    Tabs taken{"Sheet 2", "Sheet 3"};
    taken.tabs().addNewSheet();
    EXPECT_EQ(taken.names(), QStringLiteral("Sheet 2,Sheet 3,Sheet 4"));
    // One undo removes the sheet and also brings the selection back to the sheet that was active
    // before.
    EXPECT_TRUE(taken.undo.undo());
    EXPECT_EQ(taken.names(), QStringLiteral("Sheet 2,Sheet 3"));
    EXPECT_EQ(taken.active(), QStringLiteral("Sheet 2"));
}

// A sheet holding every kind of record: looks, sizes, rules reading itself
// and another sheet, a filter, panes, a chart and a name of its own.
void fillBudget(Tabs& f) {
    // The references below spell out "Budget" and "Other", so the first sheet must be named Budget
    // and another one Other for them to mean anything.
    f.binding.modify([](LumeraDocument& d) {
        Sheet& s = d.sheets[0];
        s.cellPtr(0, 0)->setValue(QStringLiteral("Item"));
        s.cellPtr(1, 1)->setValue(QStringLiteral("42"));
        s.frozenRows = 1;
        s.frozenColumns = 1;
        s.columnWidths.insert(0, 20);
        s.rowHeights.insert(2, 30);
        s.hiddenColumns.insert(3, true);
        s.mergedRegions.append({2, 4, 3, 5});
        s.tabColorHex = QStringLiteral("FF3B30");
        s.cellComments.insert(Sheet::commentKey(1, 1), QStringLiteral("note"));
        ConditionalFormatRule above;
        above.ruleType = ConditionalRuleType::number(ConditionalRuleType::Kind::GreaterThan, 0);
        // One formula reads both its own sheet and another one, so a copy has to rewrite the first
        // half and leave the second.
        above.ruleType.formula1 = QStringLiteral("Budget!$C$1+Other!$A$1");
        above.startRow = 1;
        above.endRow = 8;
        above.endCol = 1;
        s.conditionalFormats.append(above);
        DataValidationRule once;
        once.validationType.kind = ValidationType::Kind::WholeNumber;
        once.validationType.minFormula = QStringLiteral("1");
        once.validationType.maxFormula = QStringLiteral("COUNTIF(Budget!$A:$A,A2)");
        once.startRow = 1;
        once.endRow = 8;
        s.dataValidations.append(once);
        DataValidationRule list;
        list.validationType.listValues = {QStringLiteral("a"), QStringLiteral("b")};
        list.startCol = list.endCol = 2;
        list.startRow = 1;
        list.endRow = 8;
        s.dataValidations.append(list);
        s.autoFilter = AutoFilter{FilterRange{0, 8, 0, 2}, {}, {}};
        EmbeddedChart chart;
        chart.dataEndCol = 1;
        chart.dataEndRow = 8;
        s.charts.append(chart);
        // The first name belongs to the sheet and goes with a copy. The second has no sheet name,
        // although its formula reads Budget, and stays single.
        NamedRange own;
        own.name = QStringLiteral("Rate");
        own.sheetName = QStringLiteral("Budget");
        own.formula = QStringLiteral("Budget!$C$1*2");
        d.namedRanges.append(own);
        NamedRange book;
        book.name = QStringLiteral("Book");
        book.formula = QStringLiteral("Budget!$C$2");
        d.namedRanges.append(book);
    });
}

// The records of sheet `index` of `d` as a text that names the sheet "S".
QString recordsOf(const LumeraDocument& d, int index) {
    Sheet s = d.sheets[index];
    for (auto& r : s.conditionalFormats)
        r.id = {};
    for (auto& r : s.dataValidations)
        r.id = {};
    for (auto& r : s.charts)
        r.id = {};
    // Two sheets count as equal when these lines match, so a kind of record that a duplicate or a
    // file could lose needs a line here to be noticed.
    QStringList out;
    for (const ConditionalFormatRule& r : s.conditionalFormats)
        out << QStringLiteral("cf %1:%2 %3 %4").arg(r.startRow).arg(r.endRow).arg(r.ruleType.formula1).arg(int(r.ruleType.kind));
    for (const DataValidationRule& r : s.dataValidations)
        out << QStringLiteral("dv %1:%2 %3 %4 %5 %6")
                   .arg(r.startRow)
                   .arg(r.endRow)
                   .arg(r.validationType.minFormula, r.validationType.maxFormula)
                   .arg(r.validationType.listValues.join(u','))
                   .arg(int(r.validationType.kind));
    out << QStringLiteral("panes %1 %2").arg(s.frozenRows).arg(s.frozenColumns);
    // The -1 tells a missing filter from one that ends at row 0.
    out << QStringLiteral("filter %1").arg(s.autoFilter ? s.autoFilter->range.lastRow : -1);
    out << QStringLiteral("merges %1 charts %2 comments %3").arg(s.mergedRegions.size()).arg(s.charts.size()).arg(s.cellComments.size());
    out << QStringLiteral("hidden D %1 height %2").arg(s.hiddenColumns.find(3) != nullptr).arg(s.rowHeights.value(2));
    // Names of the whole workbook are left out, since they belong to no sheet and would differ
    // from nothing.
    for (const NamedRange& n : d.namedRanges)
        if (!n.workbookScope && n.sheetName == s.name)
            out << n.name + u' ' + n.formula.value_or(QString());
    QString text = out.join(u'\n');
    // "Budget!$C$1" on the source and "'Budget Copy'!$C$1" on the copy both become "S!$C$1". A
    // copy that still read "Budget!" would keep that text and so differ from its source.
    text.replace(FormulaAdjuster::quotedSheetName(s.name) + u'!', QStringLiteral("S!"));
    return text;
}

// A duplicate goes directly after its source, so the second one lands before the first: Budget,
// Budget Copy 2, Budget Copy. The older copy is therefore at index 2 below.
TEST(SheetTabsController, DuplicateCopiesAllTheSheetHoldsAndItsRulesReadTheCopy) {
    Tabs f{"Budget", "Other"};
    fillBudget(f);
    const auto first = f.tabs().duplicateSheet(f.id("Budget"));
    f.tabs().duplicateSheet(f.id("Budget"));
    EXPECT_EQ(f.names(), QStringLiteral("Budget,Budget Copy 2,Budget Copy,Other"));
    EXPECT_EQ(f.active(), QStringLiteral("Budget Copy 2"));
    // Both references point into the live document. They are read before the undo steps further
    // down, which may replace the sheets they refer to.
    const Sheet& source = f.doc().sheets[0];
    const Sheet& copy = f.doc().sheets[2];
    EXPECT_EQ(copy.id, *first);
    // The sheet and its rules get new ids. With a shared id, a lookup such as "rename the sheet
    // with this id" could not tell the copy from its source.
    EXPECT_NE(copy.id, source.id);
    EXPECT_NE(copy.dataValidations[0].id, source.dataValidations[0].id);
    EXPECT_NE(copy.conditionalFormats[0].id, source.conditionalFormats[0].id);
    EXPECT_EQ(copy.cellAt(1, 1).value(), QStringLiteral("42"));
    EXPECT_EQ(copy.rowCount(), 10);
    EXPECT_EQ(copy.columnCount(), 4);
    EXPECT_EQ(copy.columnWidths, source.columnWidths);
    EXPECT_EQ(copy.tabColorHex, source.tabColorHex);
    // Its rules read the copy where they read the source, other sheets as before.
    EXPECT_EQ(copy.conditionalFormats[0].ruleType.formula1, QStringLiteral("'Budget Copy'!$C$1+Other!$A$1"));
    // The bare A2 stays as it is, because a reference without a sheet already reads the sheet its
    // rule is on.
    EXPECT_EQ(copy.dataValidations[0].validationType.maxFormula, QStringLiteral("COUNTIF('Budget Copy'!$A:$A,A2)"));
    EXPECT_EQ(recordsOf(f.doc(), 2), recordsOf(f.doc(), 0));
    EXPECT_EQ(recordsOf(f.doc(), 1), recordsOf(f.doc(), 0));
    // Two names at first, plus one "Rate" for each of the two copies, makes 4.
    EXPECT_EQ(f.doc().namedRanges.size(), 4) << "the workbook name is not copied";
    // The source is as it was.
    EXPECT_EQ(source.conditionalFormats[0].ruleType.formula1, QStringLiteral("Budget!$C$1+Other!$A$1"));

    // One undo step takes the copy and its name away.
    EXPECT_TRUE(f.undo.undo());
    // The undo takes back the newer copy. The names fall from 4 to 3 with it, then to 2 when the
    // older copy goes.
    EXPECT_EQ(f.names(), QStringLiteral("Budget,Budget Copy,Other"));
    EXPECT_EQ(f.doc().namedRanges.size(), 3);
    EXPECT_TRUE(f.undo.undo());
    EXPECT_EQ(f.names(), QStringLiteral("Budget,Other"));
    EXPECT_EQ(f.doc().namedRanges.size(), 2);
    EXPECT_TRUE(f.undo.redo());
    EXPECT_EQ(recordsOf(f.doc(), 1), recordsOf(f.doc(), 0));

    // Writing the copy leaves the source alone.
    f.binding.modify([](LumeraDocument& d) { d.sheets[1].cellPtr(1, 1)->setValue(QStringLiteral("7")); });
    // The cells must not be shared between the two sheets: the copy now holds 7 in this cell.
    EXPECT_EQ(f.doc().sheets[0].cellAt(1, 1).value(), QStringLiteral("42"));
}

// Both formats save the copy's rules, filter, panes and name as the source's.
TEST(SheetTabsController, ADuplicateSavesTheSameRulesAsItsSource) {
    Tabs f{"Budget", "Other"};
    fillBudget(f);
    ASSERT_TRUE(f.tabs().duplicateSheet(f.id("Budget")));
    for (const auto& [type, name] : {std::pair(DocumentType::Xlsx, "t.xlsx"), std::pair(DocumentType::Ods, "t.ods")}) {
        SCOPED_TRACE(name);
        // The copy is compared with the source as both come back from the file, not with the
        // document in memory. A format may write a rule in its own way as long as it treats both
        // sheets alike.
        const Result<QByteArray> saved = DocumentIO::save(f.doc(), type);
        ASSERT_TRUE(saved.ok());
        Result<LumeraDocument> back = DocumentIO::open(saved.value(), QString::fromLatin1(name), type);
        ASSERT_TRUE(back.ok());
        const LumeraDocument doc = back.take();
        ASSERT_EQ(doc.sheets.size(), 3);
        EXPECT_EQ(doc.sheets[1].name, QStringLiteral("Budget Copy"));
        // Guards the comparison below, which would also pass if both sheets had lost their
        // validations.
        EXPECT_EQ(doc.sheets[0].dataValidations.size(), 2);
        EXPECT_EQ(recordsOf(doc, 1), recordsOf(doc, 0));
    }
}

// A rename is refused by the one rule for a sheet's name, whose message
// says why; 31 characters are allowed, as both file formats hold them.
TEST(SheetTabsController, RenameRefusesNamesOutsideTheRuleWithItsMessageAndEscapeChangesNothing) {
    Tabs f{"Budget", "Budget Copy"};
    const QUuid copy = f.id("Budget Copy");
    const struct {
        const char* name;
        const char* message;
    } refused[] = {
        {"", "A sheet needs a name."},
        {"  ", "A sheet needs a name."},
        {"budget", "Another sheet is named \u201Cbudget\u201D."},
        {"BUDGET", "Another sheet is named \u201CBUDGET\u201D."},
        {"Budget for the year 2026 and 2027", "A sheet's name can have at most 31 characters."},
        {"Q1/Q2", "A sheet's name cannot hold any of [ ] : * ? / \\ or a control character."},
        {"'Quoted'", "A sheet's name cannot begin or end with an apostrophe (')."},
    };
    // Each round clears the last refusal first, so a message left from the round before cannot
    // pass for this one. Beginning a rename fills the field with the present name. A refused
    // commit still closes the field, which is why the rename is begun anew each time.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        f.state().dialogs.commandRefusal = QString();
        f.tabs().beginRenaming(copy);
        EXPECT_EQ(f.state().tabs.renameText(), QStringLiteral("Budget Copy"));
        EXPECT_EQ(f.state().tabs.renamingSheetIndex(), std::optional<int>(1));
        f.state().tabs.renameText = QString::fromUtf8(c.name);
        EXPECT_FALSE(f.tabs().commitRenaming());
        EXPECT_FALSE(f.state().tabs.renamingSheetIndex());
        EXPECT_EQ(f.names(), QStringLiteral("Budget,Budget Copy"));
        EXPECT_EQ(f.state().dialogs.commandRefusal(), QString::fromUtf8(c.message));
    }
    f.tabs().beginRenaming(copy);
    f.state().tabs.renameText = QStringLiteral("Other");
    f.tabs().cancelRenaming();
    EXPECT_EQ(f.names(), QStringLiteral("Budget,Budget Copy"));
    // Neither the refused renames nor the cancelled one left an undo step.
    EXPECT_EQ(f.undo.done, 0u);
    // A sheet may take its own name in other case; 31 characters are a name.
    EXPECT_TRUE(f.tabs().renameSheet(copy, QStringLiteral("budget copy")));
    // This name has exactly 31 characters and passes. The refused one above, ending in "2027", has
    // 33.
    EXPECT_TRUE(f.tabs().renameSheet(copy, QStringLiteral("Budget for the year 2026 and 20")));
}

// A duplicate's name keeps within 31 characters, its source's name cut to
// make room for " Copy" and its number, so a save never renames it.
TEST(SheetTabsController, ADuplicatesNameKeepsWithinTheLengthAFileHolds) {
    // The source already has 31 characters. " Copy" takes 5, so 26 of the source stay: "Summary
    // Copy Copy 2 Copy C" and then " Copy". For the second duplicate " Copy 2" takes 7 and leaves
    // 24, which spells the source's own name again, so the number goes on to 3.
    Tabs f{"Summary Copy Copy 2 Copy Copy 2", "Other"};
    const QUuid source = f.id("Summary Copy Copy 2 Copy Copy 2");
    f.tabs().duplicateSheet(source);
    f.tabs().duplicateSheet(source);
    // The second copy cut to "... Copy Copy 2" would be its source's name.
    EXPECT_EQ(f.names().toStdString(), "Summary Copy Copy 2 Copy Copy 2,Summary Copy Copy 2 Copy Copy 3,"
                                       "Summary Copy Copy 2 Copy C Copy,Other");
    const Result<QByteArray> bytes = DocumentIO::save(f.doc(), DocumentType::Xlsx);
    ASSERT_TRUE(bytes.ok());
    const Result<LumeraDocument> opened = DocumentIO::open(bytes.value(), QStringLiteral("t.xlsx"), DocumentType::Xlsx);
    ASSERT_TRUE(opened.ok());
    // Equal names after reopening show that the file had no need to shorten or renumber them.
    for (int i = 0; i < f.doc().sheets.size(); ++i)
        EXPECT_EQ(opened.value().sheets[i].name.toStdString(), f.doc().sheets[i].name.toStdString());
}

TEST(SheetTabsController, RenameRewritesFormulasAndNamesAsOneUndoStep) {
    Tabs f{"Budget", "Report"};
    f.setFormula("Report", 0, 0, QStringLiteral("=Budget!A1"));
    // Three lookalikes in one formula. 'budget' is the same sheet in other case and quotes, and is
    // rewritten. "Budget!A1" in double quotes is text, and Budgets is another sheet's name, so
    // both must stay.
    f.setFormula("Report", 0, 1, QStringLiteral("=SUM('budget'!A1:B2)+\"Budget!A1\"&Budgets!A1"));
    f.setFormula("Budget", 0, 2, QStringLiteral("=Budget!B1+A1"));
    f.binding.modify([](LumeraDocument& d) {
        // One name is tied to the sheet by its sheetName field, the other through its formula. A
        // rename has to reach both.
        NamedRange r;
        r.name = QStringLiteral("Total");
        r.sheetName = QStringLiteral("Budget");
        NamedRange e;
        e.name = QStringLiteral("Rate");
        e.formula = QStringLiteral("Budget!$A$1*2");
        d.namedRanges = {r, e};
    });
    // The rename is held by id: a sheet moved meanwhile still gets it.
    f.tabs().beginRenaming(f.id("Budget"));
    // Budget moves from index 0 to 1 here. A rename held by index would now hit Report.
    f.tabs().moveSheet(f.id("Report"), 0);
    f.state().tabs.renameText = QStringLiteral("My Data");
    // Taken after the move, so the difference below counts the rename alone.
    const size_t before = f.undo.done;
    ASSERT_TRUE(f.tabs().commitRenaming());
    EXPECT_EQ(f.names(), QStringLiteral("Report,My Data"));
    EXPECT_EQ(f.cell("Report", 0, 0).formula(), QStringLiteral("='My Data'!A1"));
    EXPECT_EQ(f.cell("Report", 0, 1).formula(), QStringLiteral("=SUM('My Data'!A1:B2)+\"Budget!A1\"&Budgets!A1"));
    EXPECT_EQ(f.cell("My Data", 0, 2).formula(), QStringLiteral("='My Data'!B1+A1"));
    // The field holds the plain name, while the formula below needs it in quotes because of the
    // space.
    EXPECT_EQ(f.doc().namedRanges[0].sheetName, QStringLiteral("My Data"));
    EXPECT_EQ(f.doc().namedRanges[1].formula, QStringLiteral("'My Data'!$A$1*2"));
    EXPECT_EQ(f.undo.done, before + 1);

    // The new name needs no quotes, so the rewrite also drops the ones the earlier rename added.
    f.tabs().renameSheet(f.id("My Data"), QStringLiteral("Plain"));
    EXPECT_EQ(f.cell("Report", 0, 0).formula(), QStringLiteral("=Plain!A1"));
    // Two steps go back from Plain over My Data to Budget. The earlier move is a step of its own
    // and stays, so Report is still first.
    f.undo.undo();
    f.undo.undo();
    EXPECT_EQ(f.names(), QStringLiteral("Report,Budget"));
    EXPECT_EQ(f.cell("Report", 0, 0).formula(), QStringLiteral("=Budget!A1"));
    EXPECT_EQ(f.doc().namedRanges[1].formula, QStringLiteral("Budget!$A$1*2"));
}

TEST(SheetTabsController, SheetNamesAreQuotedOnlyWhenNeeded) {
    // Quotes are needed where the bare name would read as something else: a space splits it, AB12
    // and R1C1 look like cell references, TRUE is a constant and 2024 a number. An apostrophe
    // inside is doubled. Q1_2024 begins like a cell, but the underscore makes it a plain name.
    const struct {
        const char* name;
        const char* quoted;
    } cases[] = {{"Data", "Data"}, {"My Data", "'My Data'"}, {"AB12", "'AB12'"}, {"R1C1", "'R1C1'"},
                 {"TRUE", "'TRUE'"}, {"It's", "'It''s'"},  {"2024", "'2024'"}, {"Q1_2024", "Q1_2024"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormulaAdjuster::quotedSheetName(QString::fromUtf8(c.name)), QString::fromUtf8(c.quoted));
    }
}

TEST(SheetTabsController, HideMovesTheActiveSheetAndKeepsOneVisible) {
    Tabs f{"A", "B"};
    // B is the last sheet, so hiding it while it is active leaves a visible sheet only on its
    // left.
    f.state().selection.activeSheetIndex = 1;
    EXPECT_TRUE(f.tabs().hideSheet(f.id("B")));
    EXPECT_EQ(f.active(), QStringLiteral("A"));
    // A is now the one visible sheet, so hiding it is refused and nothing changes.
    EXPECT_FALSE(f.tabs().hideSheet(f.id("A")));
    EXPECT_EQ(f.names(), QStringLiteral("A,-B"));
    EXPECT_TRUE(f.tabs().unhideSheet(f.id("B")));
    EXPECT_EQ(f.names(), QStringLiteral("A,B"));
    // Showing a sheet again does not activate it.
    EXPECT_EQ(f.active(), QStringLiteral("A"));
}

TEST(SheetTabsController, DeleteKeepsTheActiveSheetByIdAndUndoRestoresFormulas) {
    Tabs f{"A", "B", "C", "D"};
    // C is active at index 2. Deleting A moves it to index 1, and the selection must follow the
    // sheet rather than keep the number, which would point to D.
    f.state().selection.activeSheetIndex = 2;
    f.setFormula("B", 0, 0, QStringLiteral("=A!B2*2"));
    f.binding.modify([](LumeraDocument& d) {
        // The result 6 (3*2) is stored by hand, so the undo below has a known computed value to
        // bring back.
        d.sheets[1].cellPtr(0, 0)->setComputedValue(QStringLiteral("6"));
        d.sheets[0].cellPtr(1, 1)->setValue(QStringLiteral("3"));
    });
    const QUuid a = f.id("A");
    ASSERT_TRUE(f.tabs().deleteSheet(a));
    EXPECT_EQ(f.names(), QStringLiteral("B,C,D"));
    EXPECT_EQ(f.active(), QStringLiteral("C"));
    // The deleted sheet's name becomes #REF! while the cell part B2 stays in the formula text.
    EXPECT_EQ(f.cell("B", 0, 0).formula(), QStringLiteral("=#REF!B2*2"));
    EXPECT_EQ(f.cell("B", 0, 0).computedValue(), QStringLiteral("#REF!"));

    f.undo.undo();
    EXPECT_EQ(f.names(), QStringLiteral("A,B,C,D"));
    EXPECT_EQ(f.doc().sheets[0].id, a);
    EXPECT_EQ(f.cell("A", 1, 1).value(), QStringLiteral("3"));
    EXPECT_EQ(f.cell("B", 0, 0).formula(), QStringLiteral("=A!B2*2"));
    // The undo restores the stored result along with the formula, not the formula alone.
    EXPECT_EQ(f.cell("B", 0, 0).computedValue(), QStringLiteral("6"));
    EXPECT_EQ(f.active(), QStringLiteral("C"));
    f.undo.redo();
    EXPECT_EQ(f.names(), QStringLiteral("B,C,D"));
}

// What the delete question names: what on each other sheet reads the sheet,
// directly or through a defined name of its cells.
TEST(SheetTabsController, WhatReadsASheetIsNamedByKind) {
    Tabs t({"Lists", "Form", "Report", "Plain"});
    NamedRange colours;
    colours.name = QStringLiteral("Colours");
    colours.sheetName = QStringLiteral("Lists");
    colours.endRow = 2;
    // A name of the whole workbook can be used from the sheet Form without naming Lists.
    colours.workbookScope = true;
    t.binding.modify([&](LumeraDocument& d) {
        d.namedRanges = {colours};
        DataValidationRule list;
        // A single entry beginning with "=" is a reference to a range of choices, not a choice
        // itself. It reads Lists only through the name, so the search has to follow names too.
        list.validationType.listValues = {QStringLiteral("=Colours")};
        DataValidationRule custom;
        custom.validationType.kind = ValidationType::Kind::Custom;
        // A custom rule counts among the validations, apart from the lists, so Form gets both
        // flags.
        custom.validationType.formula = QStringLiteral("A1<Lists!$B$1");
        d.sheets[1].dataValidations = {list, custom};
        ConditionalFormatRule rule;
        rule.ruleType = ConditionalRuleType::plain(ConditionalRuleType::Kind::GreaterOrEqual);
        rule.ruleType.formula1 = QStringLiteral("Lists!$C$1");
        d.sheets[2].conditionalFormats = {rule};
        // This formula is stored without its "=", and its reference must be found all the same.
        d.sheets[2].cellPtr(0, 0)->setFormula(QStringLiteral("SUM(Lists!A1:A3)"));
        d.sheets[3].cellPtr(0, 0)->setFormula(QStringLiteral("1+1"));
    });
    const SheetTabsController::Readers readers = t.tabs().whatReads(t.id("Lists"));
    ASSERT_EQ(readers.sheets.size(), 2);
    const SheetTabsController::Reader& form = readers.sheets[0];
    EXPECT_EQ(form.sheet, u"Form");
    // The flags are compared in the order formulas, lists, validations, conditional formats. Form
    // has no formula that reads Lists.
    EXPECT_EQ(std::tuple(form.formulas, form.lists, form.validations, form.conditionalFormats),
              std::tuple(false, true, true, false));
    const SheetTabsController::Reader& report = readers.sheets[1];
    EXPECT_EQ(report.sheet, u"Report");
    EXPECT_EQ(std::tuple(report.formulas, report.lists, report.validations, report.conditionalFormats),
              std::tuple(true, false, false, true));
    EXPECT_EQ(readers.names, QStringList{"Colours"});
    EXPECT_TRUE(t.tabs().whatReads(t.id("Plain")).isEmpty());
}

// After a sheet's deletion only the reference CHOOSE picks decides: a
// deleted one is #REF!, a live one gives its cells whatever else was deleted.
TEST(SheetTabsController, DeletingASheetLeavesWhatChooseStillPicks) {
    Tabs f{"Jan", "Feb", "Mar", "Sum"};
    f.binding.modify([](LumeraDocument& d) {
        // Column B gets 10, 11, 12 on Jan, 20, 21, 22 on Feb and 30, 31, 32 on Mar, so the sum
        // tells which sheet was picked: 63 is Feb.
        for (int s = 0; s < 3; ++s)
            for (int r = 0; r < 3; ++r)
                d.sheets[s].cellPtr(r, 1)->setValue(QString::number(10 * (s + 1) + r));
    });
    f.setFormula("Sum", 0, 0, QStringLiteral("=SUM(CHOOSE(2,Jan!B:B,Feb!B:B,Mar!B:B))"));
    f.setFormula("Sum", 1, 0, QStringLiteral("=COUNTIF(CHOOSE(1,Jan!B1:B3,Feb!B1:B3),\">3\")"));
    ASSERT_TRUE(f.tabs().deleteSheet(f.id("Mar")));
    EXPECT_EQ(f.cell("Sum", 0, 0).formula(), QStringLiteral("=SUM(CHOOSE(2,Jan!B:B,Feb!B:B,#REF!B:B))"));
    // The third choice is now #REF!, but CHOOSE picks the second, so the sum stays 20+21+22 = 63.
    EXPECT_EQ(f.cell("Sum", 0, 0).computedValue(), QStringLiteral("63"));
    ASSERT_TRUE(f.tabs().deleteSheet(f.id("Jan")));
    EXPECT_EQ(f.cell("Sum", 0, 0).computedValue(), QStringLiteral("63"));
    // This formula picks the first choice, Jan, which has just been deleted, so the error comes
    // through although Feb is still there.
    EXPECT_EQ(f.cell("Sum", 1, 0).computedValue(), QStringLiteral("#REF!"));
}

TEST(SheetTabsController, DeletingTheActiveSheetActivatesTheNextVisibleElseThePrevious) {
    // The search goes right first and skips the hidden C, so D becomes active.
    Tabs next{"A", "B", "-C", "D"};
    next.state().selection.activeSheetIndex = 1;
    next.tabs().deleteSheet(next.id("B"));
    EXPECT_EQ(next.active(), QStringLiteral("D"));

    // To the right of B there is only a hidden sheet, so the search turns back to A.
    Tabs previous{"A", "B", "-C"};
    previous.state().selection.activeSheetIndex = 1;
    previous.tabs().deleteSheet(previous.id("B"));
    EXPECT_EQ(previous.active(), QStringLiteral("A"));

    // The only sheet, and the last visible one, stay; a hidden one may go.
    Tabs only{"A"};
    EXPECT_FALSE(only.tabs().deleteSheet(only.id("A")));
    // Two sheets exist, but deleting A would leave a workbook with no visible sheet. Deleting B
    // leaves A to show.
    Tabs lastVisible{"A", "-B"};
    EXPECT_FALSE(lastVisible.tabs().deleteSheet(lastVisible.id("A")));
    EXPECT_TRUE(lastVisible.tabs().deleteSheet(lastVisible.id("B")));
    EXPECT_EQ(lastVisible.names(), QStringLiteral("A"));
}

TEST(SheetTabsController, TabColorsAreStoredAndFreeUnderProtection) {
    Tabs f{"A", "B"};
    // Protection covers the set of sheets and their order, names and visibility. A tab's colour is
    // outside it, so setting and clearing the colour both work here.
    f.binding.modify([](LumeraDocument& d) { d.isWorkbookProtected = true; });
    f.tabs().setTabColor(f.id("A"), SheetTabsController::tabColors()[4].hex);
    EXPECT_EQ(f.doc().sheets[0].tabColorHex, QStringLiteral("007AFF"));
    f.tabs().setTabColor(f.id("A"), std::nullopt);
    EXPECT_FALSE(f.doc().sheets[0].tabColorHex);

    // With two visible sheets each of these commands would otherwise be possible, so it is the
    // protection that refuses them. The drag is refused at its start, before a tab can move.
    EXPECT_FALSE(f.tabs().addNewSheet());
    EXPECT_FALSE(f.tabs().duplicateSheet(f.id("A")));
    EXPECT_FALSE(f.tabs().renameSheet(f.id("A"), QStringLiteral("X")));
    EXPECT_FALSE(f.tabs().hideSheet(f.id("A")));
    EXPECT_FALSE(f.tabs().deleteSheet(f.id("A")));
    EXPECT_FALSE(f.tabs().moveSheet(f.id("A"), 1));
    EXPECT_FALSE(f.tabs().beginDrag(f.id("A")));
    EXPECT_EQ(f.names(), QStringLiteral("A,B"));
}

TEST(SheetTabsController, DragMovesLiveAndTheActiveSheetKeepsItsId) {
    Tabs f{"A", "B", "C", "D"};
    f.state().selection.activeSheetIndex = 1; // B
    // Entering a tab moves the dragged sheet to that tab's place at once. A enters B at index 1
    // and gives B,A,C,D, then enters C at index 2 and gives B,C,A,D. The active B goes from index
    // 1 to 0, so the selection is corrected on the way.
    ASSERT_TRUE(f.tabs().beginDrag(f.id("A")));
    EXPECT_TRUE(f.tabs().dragEnter(f.id("B")));
    EXPECT_EQ(f.names(), QStringLiteral("B,A,C,D"));
    EXPECT_EQ(f.state().tabs.draggedSheetIndex(), std::optional<int>(1));
    EXPECT_TRUE(f.tabs().dragEnter(f.id("C")));
    EXPECT_EQ(f.names(), QStringLiteral("B,C,A,D"));
    EXPECT_EQ(f.active(), QStringLiteral("B"));
    // The release is over the dragged tab itself, where it already stands. The call returns false,
    // yet the drag is over and its state is cleared.
    EXPECT_FALSE(f.tabs().endDrag(f.id("A")));
    EXPECT_FALSE(f.state().tabs.draggedSheetIndex());
    // The whole drag is one step.
    f.undo.undo();
    EXPECT_EQ(f.names(), QStringLiteral("A,B,C,D"));

    // A release beside the tabs ends the drag; later entries move nothing.
    f.tabs().beginDrag(f.id("D"));
    // Dragging to the left works the same way: D takes the place of A, and the others move one to
    // the right.
    f.tabs().dragEnter(f.id("A"));
    f.tabs().endDrag();
    EXPECT_EQ(f.names(), QStringLiteral("D,A,B,C"));
    EXPECT_FALSE(f.tabs().dragEnter(f.id("C")));
    EXPECT_EQ(f.names(), QStringLiteral("D,A,B,C"));
}

} // namespace

// Cells reading a deleted sheet show #REF! again after a save and reopen in
// either format, and a recalculation keeps it.
// Its spills' readers too (A!B1#, and through a name of one, which did not
// parse before), in the window as in a fresh calculation.
TEST(SheetTabsController, ADeletedSheetsReadersKeepTheirErrorThroughASave) {
    Tabs f{"A", "B"};
    f.binding.modify([](LumeraDocument& d) {
        d.sheets[0].cellPtr(1, 1)->setValue(QStringLiteral("3"));
        NamedRange spilled;
        spilled.name = QStringLiteral("Spilled");
        spilled.workbookScope = true;
        spilled.formula = QStringLiteral("A!$B$1#");
        d.namedRanges = {spilled};
    });
    // Four ways to read the deleted sheet: a cell, a range, a spill and a name that stands for a
    // spill. Each must end in #REF!, not in an empty sum of 0.
    f.setFormula("B", 0, 0, QStringLiteral("=A!B2*2"));
    f.setFormula("B", 1, 0, QStringLiteral("=SUM(A!B1:B3)"));
    f.setFormula("B", 2, 0, QStringLiteral("=SUM(A!B1#)"));
    f.setFormula("B", 3, 0, QStringLiteral("=SUM(Spilled)+1"));
    ASSERT_TRUE(f.tabs().deleteSheet(f.id("A")));
    expectFullRecalculation(f.doc(), QStringLiteral("after the delete"));
    // With A gone, B is the first sheet, so its cells are read at index 0.
    for (int row : {0, 1, 2, 3})
        EXPECT_EQ(f.doc().sheets[0].cellAt(row, 0).displayValue(), u"#REF!") << " row " << row;
    for (const auto& [type, name] : {std::pair(DocumentType::Xlsx, "t.xlsx"), std::pair(DocumentType::Ods, "t.ods")}) {
        const Result<QByteArray> saved = DocumentIO::save(f.doc(), type);
        ASSERT_TRUE(saved.ok());
        Result<LumeraDocument> back = DocumentIO::open(saved.value(), QString::fromLatin1(name), type);
        ASSERT_TRUE(back.ok());
        LumeraDocument doc = back.take();
        // The first pass checks the values as the file gave them. The recalculation at its end
        // lets the second pass check that computing them anew gives the same error.
        for (int pass = 0; pass < 2; ++pass) {
            for (int row : {0, 1, 2, 3})
                EXPECT_EQ(doc.sheets[0].cellAt(row, 0).computedValue(), u"#REF!") << name << " row " << row << " pass " << pass;
            WorkbookCalculator().recalculateAll(doc);
        }
    }
}

// A sheet's own names go with it, as a save of the workbook has them; the
// undo gives them back. A workbook name of its cells stays, reading #REF!.
TEST(SheetTabsController, ASheetsOwnNamesGoWithItAndComeBackOnUndo) {
    Tabs f{"A", "B"};
    f.binding.modify([](LumeraDocument& d) {
        d.sheets[0].cellPtr(1, 1)->setValue(QStringLiteral("3"));
        NamedRange own;
        own.name = QStringLiteral("Own");
        own.sheetName = QStringLiteral("A");
        own.formula = QStringLiteral("A!$B$2*2");
        NamedRange wide;
        wide.name = QStringLiteral("Wide");
        wide.sheetName = QStringLiteral("a"); // any case
        wide.workbookScope = true;
        // This name holds its range as row and column numbers and has no formula, unlike the other
        // two.
        wide.startCol = wide.endCol = 1;
        wide.startRow = wide.endRow = 1;
        NamedRange other = own;
        other.name = QStringLiteral("Kept");
        other.sheetName = QStringLiteral("B");
        other.formula = QStringLiteral("7");
        d.namedRanges = {own, wide, other};
    });
    // Writes each name as name, scope and formula, with "*" for the whole workbook. Sorting makes
    // the comparison independent of the order in which a file lists the names.
    const auto names = [](const LumeraDocument& d) {
        QStringList out;
        for (const NamedRange& n : d.namedRanges)
            out << n.name + u' ' + n.scope().value_or(QStringLiteral("*")) + u' ' + n.formula.value_or(QString());
        out.sort();
        return out;
    };
    ASSERT_TRUE(f.tabs().deleteSheet(f.id("A")));
    // "Own" is gone and "Kept" of sheet B is untouched. "Wide" had no formula before, and now has
    // #REF! as one because its cells no longer exist.
    EXPECT_EQ(names(f.doc()), (QStringList{"Kept B 7", "Wide * #REF!"}));
    const Result<QByteArray> saved = DocumentIO::save(f.doc(), DocumentType::Xlsx);
    ASSERT_TRUE(saved.ok());
    const Result<LumeraDocument> back = DocumentIO::open(saved.value(), QStringLiteral("t.xlsx"), DocumentType::Xlsx);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(names(back.value()), names(f.doc()));

    f.undo.undo();
    // "Wide" ends in a blank because its formula is empty again: the undo gives back the range and
    // not just the missing name.
    EXPECT_EQ(names(f.doc()), (QStringList{"Kept B 7", "Own A A!$B$2*2", "Wide * "}));
    f.undo.redo();
    EXPECT_EQ(names(f.doc()), (QStringList{"Kept B 7", "Wide * #REF!"}));
}
