#include "ClipboardFixture.h"
#include "support/CoreApplication.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

// A command recalculates what it changed and what reads it, nothing else: on
// a workbook where two-key lookups over whole columns read a list of units,
// each command a landlord gives it evaluates a few formulas, never the large
// sheet nothing of it reads, and leaves every value as a full recalculation.

namespace {

constexpr int kLedgerRows = 3000;

// Units: A unit, B building, C rent, D tenant (12 rows under a header).
// Payments: A unit, B building, C the tenant found by both keys over whole
// columns. Summary: totals over whole columns of both. Ledger: 3,000 rows of
// a number and a formula reading its own row, which no command here touches.
struct Landlord : ClipboardEditor {
    Landlord() : ClipboardEditor(nullptr, 13, 6) {
        binding.modify([](LumeraDocument& d) {
            d.sheets[0].name = QStringLiteral("Units");
            d.sheets.append(LumeraDocument::newSheet(QStringLiteral("Payments"), 9, 4));
            d.sheets.append(LumeraDocument::newSheet(QStringLiteral("Summary"), 6, 4));
            Sheet ledger(QStringLiteral("Ledger"), kLedgerRows, 2);
            for (int r = 0; r < kLedgerRows; ++r) {
                ledger.cellPtr(r, 0)->setNumber(r);
                ledger.cellPtr(r, 1)->setFormula(QStringLiteral("A%1*2").arg(r + 1));
            }
            d.sheets.append(ledger);
        });
        set("A1", "Unit");
        set("B1", "Building");
        set("C1", "Rent");
        set("D1", "Tenant");
        const char* buildings[] = {"Mill", "Dock", "Yard"};
        for (int k = 0; k < 12; ++k) {
            const QByteArray row = QByteArray::number(k + 2);
            set("A" + row, QByteArray("U" + QByteArray::number(k / 3 + 1)));
            set("B" + row, buildings[k % 3]);
            set("C" + row, QByteArray::number(500 + 10 * k));
            set("D" + row, QByteArray("Tenant " + QByteArray::number(k + 1)));
        }
        on("Payments");
        for (int p = 0; p < 8; ++p) {
            const int k = (p * 5) % 12;
            const QByteArray row = QByteArray::number(p + 1);
            set("A" + row, QByteArray("U" + QByteArray::number(k / 3 + 1)));
            set("B" + row, buildings[k % 3]);
            set("C" + row, "=INDEX(Units!D:D,MATCH(1,(Units!A:A=A" + row + ")*(Units!B:B=B" + row + "),0))");
        }
        on("Summary");
        set("A1", "=SUM(Units!C:C)");
        set("A2", "=COUNTIF(Payments!C:C,\"Tenant*\")+COUNTA(Payments!C:C)");
        set("A3", "=Payments!C1");
        set("B3", "=MATCH(\"U3\",Units!A:A,0)");
        on("Units");
    }
    void set(const char* ref, const QByteArray& text) { ClipboardEditor::set(ref, text.constData()); }
    void set(const QByteArray& ref, const QByteArray& text) { ClipboardEditor::set(ref.constData(), text.constData()); }
    int indexOf(const QString& name) const {
        for (int i = 0; i < doc().sheets.size(); ++i)
            if (doc().sheets[i].name == name)
                return i;
        return -1;
    }
    void on(const char* name) {
        auto action = state().action();
        state().selection.activeSheetIndex = indexOf(QString::fromUtf8(name));
    }
    qint64 evaluated() { return editor.context().calculators.progress().evaluated(); }
};

struct Command {
    const char* name;
    std::function<void(Landlord&)> run;
};

} // namespace

TEST(CommandRecalculation, EachCommandEvaluatesWhatItChangedAndWhatReadsIt) {
    const Command commands[] = {
        {"insert a row among the units", [](Landlord& f) { f.select("A5"); f.editor.rowsAndColumns().insertRowAbove(); }},
        {"delete a column of the units", [](Landlord& f) { f.select("E1"); f.editor.rowsAndColumns().deleteSelectedColumn(); }},
        {"delete a row of the units", [](Landlord& f) { f.select("A4"); f.editor.rowsAndColumns().deleteSelectedRow(); }},
        {"rename the units",
         [](Landlord& f) { EXPECT_TRUE(f.editor.sheetTabs().renameSheet(f.doc().sheets[0].id, QStringLiteral("Flats"))); }},
        {"cut and paste on the summary",
         [](Landlord& f) {
             f.on("Summary");
             f.select("A1", "B3");
             f.editor.clipboard().cutCell();
             f.paste("C2");
         }},
        {"sort the units", [](Landlord& f) { f.select("C3"); f.editor.sorting().sortColumn(false); }},
        {"type a tenant", [](Landlord& f) { f.set("D2", "Someone else"); }},
        {"subtotals on a copy of the payments",
         [](Landlord& f) {
             const std::optional<QUuid> copy = f.editor.sheetTabs().duplicateSheet(f.doc().sheets[1].id);
             ASSERT_TRUE(copy);
             f.editor.sheetTabs().selectSheet(*copy);
             f.select("B2");
             f.editor.dataTools().subtotalsOnAppear();
             {
                 auto action = f.state().action();
                 f.state().dataTools.stGroupByCol = 1;
                 f.state().dataTools.stSubtotalCols = QSet<int>{0};
             }
             EXPECT_TRUE(f.editor.dataTools().performSubtotals());
         }},
        {"delete the summary", [](Landlord& f) { EXPECT_TRUE(f.editor.sheetTabs().deleteSheet(f.doc().sheets[2].id)); }},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        Landlord f;
        ASSERT_EQ(f.sheet(1).cellAt(0, 2).displayValue(), u"Tenant 1");
        ASSERT_EQ(f.sheet(1).cellAt(2, 2).displayValue(), u"Tenant 11");
        const size_t steps = f.undo.done;
        c.run(f);
        ASSERT_GT(f.undo.done, steps);
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("done")));
        // Neither the command nor its undo reads the ledger's formulas again.
        EXPECT_LT(f.evaluated(), kLedgerRows / 10);
        while (f.undo.done > steps) {
            ASSERT_TRUE(f.undo.undo());
            ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("undone")));
            EXPECT_LT(f.evaluated(), kLedgerRows / 10);
        }
        // A unit typed afterwards reaches the lookups reading it, and only them.
        f.on("Units");
        f.set("D2", "Next tenant");
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("then typed")));
        EXPECT_LT(f.evaluated(), kLedgerRows / 10);
    }
}

namespace {

// A workbook holding every way a formula reads another cell: Data holds a
// small list (item, amount, twice the amount); Summary spills SORT, UNIQUE,
// FILTER, TRANSPOSE and SEQUENCE of it and sums the spill; Calc reads Data
// through INDIRECT with the sheet named in a cell, LET, whole columns, a
// range of sheets (Jan:Feb), names of ranges and of expressions (one an
// OFFSET over a counted column), and Summary's sum in a chain; Data reads
// Calc back.
struct Book : ClipboardEditor {
    Book() : ClipboardEditor(nullptr, 8, 8) {
        binding.modify([](LumeraDocument& d) {
            for (const char* name : {"Summary", "Calc", "Jan", "Feb"})
                d.sheets.append(LumeraDocument::newSheet(QString::fromUtf8(name), 8, 8));
            const auto name = [&](const char* n, const char* formula) {
                NamedRange r;
                r.name = QString::fromUtf8(n);
                r.formula = QString::fromUtf8(formula);
                r.workbookScope = true;
                d.namedRanges.append(r);
            };
            NamedRange amounts;
            amounts.name = QStringLiteral("Amounts");
            amounts.sheetName = QStringLiteral("Data");
            amounts.workbookScope = true;
            amounts.startCol = amounts.endCol = 1;
            amounts.startRow = 1, amounts.endRow = 5; // Data!B2:B6
            d.namedRanges.append(amounts);
            name("Total", "Summary!$B$1");
            name("FebFirst", "Feb!$B$1");
            name("Dyn", "OFFSET(Data!$B$2,0,0,COUNTA(Data!$B:$B)-1,1)");
        });
        const char* cells[][3] = {
            {"Data", "A1", "Item"},
            {"Data", "B1", "Amt"},
            {"Data", "C1", "Twice"},
            {"Data", "A2", "x"},
            {"Data", "B2", "10"},
            {"Data", "C2", "=B2*2"},
            {"Data", "A3", "y"},
            {"Data", "B3", "20"},
            {"Data", "C3", "=B3*2"},
            {"Data", "A4", "x"},
            {"Data", "B4", "30"},
            {"Data", "C4", "=B4*2"},
            {"Data", "A5", "z"},
            {"Data", "B5", "40"},
            {"Data", "C5", "=B5*2"},
            {"Data", "A6", "y"},
            {"Data", "B6", "50"},
            {"Data", "C6", "=B6*2"},
            {"Jan", "B1", "1"},
            {"Feb", "B1", "2"},
            {"Summary", "A1", "=SORT(Data!B2:B6,1,-1)"},
            {"Summary", "B1", "=SUM(A1:A10)"},
            {"Summary", "C1", "=UNIQUE(Data!A2:A6)"},
            {"Summary", "D1", "=FILTER(Data!B2:B6,Data!B2:B6>25)"},
            {"Summary", "E1", "=TRANSPOSE(Data!B2:B4)"},
            {"Summary", "E3", "=SEQUENCE(Data!B2/10+1)"},
            {"Summary", "H1", "=COUNT(A:A)+COUNTA(C:C)"},
            {"Calc", "A1", "Data"},
            {"Calc", "A2", "=SUM(INDIRECT(A1&\"!B2:B6\"))"},
            {"Calc", "A3", "=LET(s,SUM(Data!B:B),n,COUNT(Data!B:B),s/n)"},
            {"Calc", "A4", "=SUM(Jan:Feb!B1)"},
            {"Calc", "A5", "=Summary!B1*2"},
            {"Calc", "A6", "=SUM(Amounts)"},
            {"Calc", "A7", "=Total"},
            {"Calc", "A8", "=FebFirst*10"},
            {"Calc", "A9", "=SUM(Dyn)"},
            {"Calc", "A10", "=COUNTIF(Data!A:A,\"x\")+SUMIF(Data!A:A,\"y\",Data!C:C)"},
            {"Calc", "A11", "=SUBTOTAL(9,Data!B2:B6)"},
            {"Data", "E1", "=Calc!A5+1"},
        };
        // Laid in as a file opens: values hold no result until a formula
        // reads them, and the workbook is calculated once.
        binding.modify([&](LumeraDocument& d) {
            for (const auto& [sheet, ref, text] : cells) {
                Sheet& s = *std::find_if(d.sheets.begin(), d.sheets.end(),
                                         [&](const Sheet& x) { return x.name == QString::fromUtf8(sheet); });
                const CellAddress a = addressOf(ref);
                const QString t = QString::fromUtf8(text);
                s.ensureSize(a.row + 1, a.col + 1);
                t.startsWith(u'=') ? s.cellPtr(a.row, a.col)->setFormula(t.mid(1))
                                   : s.cellPtr(a.row, a.col)->setValue(t);
            }
            editor.context().calculators.recalculateAll(d);
        });
    }
    int indexOf(const char* name) const {
        for (int i = 0; i < doc().sheets.size(); ++i)
            if (doc().sheets[i].name == QString::fromUtf8(name))
                return i;
        return -1;
    }
    QUuid id(const char* name) const { return doc().sheets[indexOf(name)].id; }
    QUuid nameId(const char* name) const {
        for (const NamedRange& n : doc().namedRanges)
            if (n.name == QString::fromUtf8(name))
                return n.id;
        return {};
    }
    void on(const char* name) {
        auto action = state().action();
        state().selection.activeSheetIndex = indexOf(name);
    }
    QString at(const char* sheet, const char* ref) const {
        const CellAddress a = addressOf(ref);
        return doc().sheets[indexOf(sheet)].cellAt(a.row, a.col).displayValue();
    }
    void move(const char* from, const char* to, const char* sheet, const char* target) {
        select(from, to);
        editor.clipboard().cutCell();
        on(sheet);
        paste(target);
    }
    void nameManager(const QUuid& editing, const char* name, const char* refersTo) {
        if (!editing.isNull())
            editor.dataTools().editNamedRange(editing);
        {
            auto action = state().action();
            state().dataTools.nmName = QString::fromUtf8(name);
            state().dataTools.nmRefersTo = QString::fromUtf8(refersTo);
        }
        EXPECT_TRUE(editor.dataTools().saveNamedRange());
    }
};

struct BookCommand {
    const char* name;
    std::function<void(Book&)> run;
};

std::vector<BookCommand> bookCommands() {
    const auto rows = [](const char* sheet, const char* at, bool insert) {
        return [=](Book& f) {
            f.on(sheet);
            f.select(at);
            insert ? f.editor.rowsAndColumns().insertRowAbove()
                   : f.editor.rowsAndColumns().deleteSelectedRow();
        };
    };
    const auto columns = [](const char* sheet, const char* at, bool insert) {
        return [=](Book& f) {
            f.on(sheet);
            f.select(at);
            insert ? f.editor.rowsAndColumns().insertColumnLeft()
                   : f.editor.rowsAndColumns().deleteSelectedColumn();
        };
    };
    return {
        {"type an amount", [](Book& f) { f.set("B3", "25"); }},
        {"type a formula", [](Book& f) { f.set("B4", "=B2+1"); }},
        {"type on Summary under a spill",
         [](Book& f) {
             f.on("Summary");
             f.set("A3", "7");
         }},
        {"type the sheet INDIRECT reads",
         [](Book& f) {
             f.on("Calc");
             f.set("A1", "Jan");
         }},
        {"paste",
         [](Book& f) {
             f.copy("B5", "B6");
             f.paste("B2");
         }},
        {"paste special values",
         [](Book& f) {
             f.copy("C4", "C5");
             f.pasteSpecial("B2", PasteSpecialMode::Values);
         }},
        {"fill down",
         [](Book& f) {
             f.select("B2", "B6");
             f.editor.fills().fillDown();
         }},
        {"clear",
         [](Book& f) {
             f.select("A2", "B3");
             f.editor.values().clearContents();
         }},
        {"cut and paste to Calc", [](Book& f) { f.move("A2", "B3", "Calc", "D1"); }},
        {"cut and paste from Summary to Data",
         [](Book& f) {
             f.on("Summary");
             f.move("B1", nullptr, "Data", "G2");
         }},
        {"insert a row on Data", rows("Data", "A3", true)},
        {"insert a row on Data at the top", rows("Data", "A1", true)},
        {"delete a row on Data", rows("Data", "A3", false)},
        {"delete the row where Dyn starts", rows("Data", "A2", false)},
        {"insert a row on Summary", rows("Summary", "A2", true)},
        {"delete a row on Summary", rows("Summary", "A1", false)},
        {"insert a row on Calc", rows("Calc", "A2", true)},
        {"delete a row on Calc", rows("Calc", "A1", false)},
        {"insert a column on Data", columns("Data", "B1", true)},
        {"delete a column on Data", columns("Data", "B1", false)},
        {"insert a column on Summary", columns("Summary", "B1", true)},
        {"delete a column on Summary", columns("Summary", "A1", false)},
        {"delete a column on Calc", columns("Calc", "A1", false)},
        {"sort",
         [](Book& f) {
             f.select("B3");
             f.editor.sorting().sortColumn(false);
         }},
        // The filter itself is no step: what SUBTOTAL shows follows it, and
        // a value typed and filled under it is the step.
        {"filter, then type and fill",
         [](Book& f) {
             f.select("A2");
             f.editor.panes().toggleAutoFilter();
             f.editor.filters().toggleFilterValue(0, QStringLiteral("x"));
             ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("filtered")));
             f.set("B2", "15");
             f.select("B2", "B6");
             f.editor.fills().fillDown();
         }},
        {"subtotals",
         [](Book& f) {
             f.select("A2");
             f.editor.dataTools().subtotalsOnAppear();
             {
                 auto action = f.state().action();
                 f.state().dataTools.stGroupByCol = 0;
                 f.state().dataTools.stSubtotalCols = QSet<int>{1};
             }
             EXPECT_TRUE(f.editor.dataTools().performSubtotals());
         }},
        {"remove duplicates",
         [](Book& f) {
             f.select("A2");
             f.editor.dataTools().removeDuplicatesOnAppear();
             {
                 auto action = f.state().action();
                 f.state().dataTools.rdSelectedColumns = QSet<int>{0};
             }
             f.editor.dataTools().performRemoveDuplicates();
         }},
        {"replace all",
         [](Book& f) {
             {
                 auto action = f.state().action();
                 f.state().find.findText = QStringLiteral("4");
                 f.state().find.replaceText = QStringLiteral("9");
             }
             f.editor.find().performFind();
             f.editor.find().replaceAllMatches();
         }},
        {"add a sheet", [](Book& f) { EXPECT_TRUE(f.editor.sheetTabs().addNewSheet()); }},
        {"rename Summary",
         [](Book& f) {
             EXPECT_TRUE(f.editor.sheetTabs().renameSheet(f.id("Summary"), QStringLiteral("Sums")));
         }},
        {"rename Feb",
         [](Book& f) { EXPECT_TRUE(f.editor.sheetTabs().renameSheet(f.id("Feb"), QStringLiteral("Mar"))); }},
        {"rename Data",
         [](Book& f) {
             EXPECT_TRUE(f.editor.sheetTabs().renameSheet(f.id("Data"), QStringLiteral("List")));
         }},
        {"move Feb first", [](Book& f) { EXPECT_TRUE(f.editor.sheetTabs().moveSheet(f.id("Feb"), 0)); }},
        {"move Calc between Jan and Feb",
         [](Book& f) { EXPECT_TRUE(f.editor.sheetTabs().moveSheet(f.id("Calc"), 3)); }},
        {"duplicate Data", [](Book& f) { EXPECT_TRUE(f.editor.sheetTabs().duplicateSheet(f.id("Data"))); }},
        {"duplicate Jan", [](Book& f) { EXPECT_TRUE(f.editor.sheetTabs().duplicateSheet(f.id("Jan"))); }},
        {"delete Summary", [](Book& f) { EXPECT_TRUE(f.editor.sheetTabs().deleteSheet(f.id("Summary"))); }},
        {"delete Feb", [](Book& f) { EXPECT_TRUE(f.editor.sheetTabs().deleteSheet(f.id("Feb"))); }},
        {"delete Data", [](Book& f) { EXPECT_TRUE(f.editor.sheetTabs().deleteSheet(f.id("Data"))); }},
        {"add a name",
         [](Book& f) {
             f.nameManager({}, "Extra", "Data!B2:B3");
             f.on("Calc");
             f.set("B1", "=SUM(Extra)");
         }},
        {"edit a name", [](Book& f) { f.nameManager(f.nameId("Amounts"), "Amounts", "Data!B2:B4"); }},
        {"delete a name", [](Book& f) { f.editor.dataTools().deleteNamedRange(f.nameId("Amounts")); }},
        {"goal seek",
         [](Book& f) {
             {
                 auto action = f.state().action();
                 f.state().whatIf.gsTargetCell = QStringLiteral("C2");
                 f.state().whatIf.gsTargetValue = QStringLiteral("30");
                 f.state().whatIf.gsChangingCell = QStringLiteral("B2");
             }
             f.editor.whatIf().performGoalSeek();
         }},
        {"macro",
         [](Book& f) {
             ensureCoreApplication();
             f.editor.macros().setLimits(std::chrono::minutes(10), ScriptEngine::kDefaultMemoryBudget);
             {
                 auto action = f.state().action();
                 f.state().macros.macroScript =
                     QStringLiteral("setRef('B2', 60); setRef('A3', 'w'); recalculate();");
             }
             f.editor.macros().executeMacro();
         }},
    };
}

// Runs `c` on a new Book, undoes and redoes it twice, then types a value on
// each sheet, checking every value against a fresh calculation at each step.
void expectEveryStepComputed(const BookCommand& c) {
    Book f;
    const size_t steps = f.undo.done;
    c.run(f);
    ASSERT_GT(f.undo.done, steps) << "the command made no undo step";
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("done")));
    const size_t done = f.undo.done;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        while (f.undo.done > steps) {
            ASSERT_TRUE(f.undo.undo());
            ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("undone")));
        }
        while (f.undo.done < done) {
            ASSERT_TRUE(f.undo.redo());
            ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("redone")));
        }
    }
    // The calculators are in step: values typed afterwards on each sheet
    // reach every reader.
    for (const auto& [sheet, ref, text] : {std::tuple{"Data", "B5", "45"}, std::tuple{"Feb", "B1", "3"},
                                           std::tuple{"Calc", "A1", "Data"}, std::tuple{"Data", "B2", "5"}}) {
        if (f.indexOf(sheet) < 0)
            continue;
        f.on(sheet);
        f.set(ref, text);
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(
            f.doc(),
            QStringLiteral("then typed %1!%2").arg(QString::fromUtf8(sheet), QString::fromUtf8(ref))));
    }
}

} // namespace

// Every command that changes cells, sheets or names, its undo, its redo, a
// second undo and redo, and a value typed afterwards: after each step every
// value of every sheet equals a fresh calculation of a copy.
TEST(CommandRecalculation, EveryCommandUndoAndRedoEqualAFreshCalculation) {
    {
        Book f;
        EXPECT_EQ(f.at("Summary", "A1"), u"50");
        EXPECT_EQ(f.at("Summary", "B1"), u"150");
        EXPECT_EQ(f.at("Summary", "E4"), u"2");
        EXPECT_EQ(f.at("Calc", "A7"), u"150");
        EXPECT_EQ(f.at("Calc", "A8"), u"20");
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("typed")));
    }
    for (const BookCommand& c : bookCommands()) {
        SCOPED_TRACE(c.name);
        expectEveryStepComputed(c);
    }
}

// Two spills that meet: the one first in reading order wins, whichever is
// typed first, unless it reads the other's cells: its result would then
// change with what it keeps out, with no stable state, so it shows #CIRC!
// and the other spills. A spill over cells it reads is a cycle too. Typed in
// either order, the window equals a fresh calculation.
TEST(CommandRecalculation, ASpillGrowingIntoTheSpillItReadsIsACycleInEitherOrder) {
    struct Case {
        const char* what;
        const char* first;  // B2
        const char* second; // A5
        const char* b2;     // what B2 shows at the end
        const char* a5;
    };
    const Case cases[] = {
        // UNIQUE reads A5:A7, SEQUENCE's cells, and grows into B5:B7.
        {"a reader first in order", "=UNIQUE(A2:A9)", "=SEQUENCE(3,2)", "#CIRC!", "1"},
        // The same reading nothing of SEQUENCE (x, y, z and a blank): the
        // first in order wins, as ever.
        {"a spill reading nothing of the other", "=UNIQUE(C2:C9)", "=SEQUENCE(3,2)", "x", "#SPILL!"},
        // SEQUENCE first in order, read by a later spill that would cover it.
        {"a reader later in order", "=SEQUENCE(4,1)", "=TRANSPOSE(B2:B4)", "1", "#SPILL!"},
        // TRANSPOSE would spill over B5, which it reads: a cycle of its own.
        {"a spill over the cells it reads", "=SEQUENCE(3,1)", "=TRANSPOSE(B2:B5)", "1", "#CIRC!"},
    };
    for (const Case& c : cases) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (reversed ? ", typed the other way round" : ""));
            Sheet s = LumeraDocument::newSheet(QStringLiteral("S"), 12, 6);
            for (int r = 1; r <= 3; ++r) {
                s.cellPtr(r, 0)->setValue(r == 2 ? QStringLiteral("y") : QStringLiteral("x"));
                s.cellPtr(r, 2)->setValue(QString(QChar(u'w' + r)));
            }
            EditorFixture f(LumeraDocument({s}));
            f.editor.values().recalculateAllFormulas(false);
            const char* order[2][2] = {{"B2", c.first}, {"A5", c.second}};
            for (int i = 0; i < 2; ++i) {
                const auto& [ref, formula] = order[reversed ? 1 - i : i];
                f.editor.values().setCellValue(addressOf(ref), QString::fromUtf8(formula));
                ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QString::fromUtf8(ref)));
            }
            EXPECT_EQ(f.sheet().cellAt(1, 1).displayValue(), QString::fromUtf8(c.b2));
            EXPECT_EQ(f.sheet().cellAt(4, 0).displayValue(), QString::fromUtf8(c.a5));
        }
    }
}

// A cell of a spill cleared (or put back blank) stays that spill's until it
// writes the cell again: a later spill kept out by it, evaluated first, does
// not take it, by whichever command and in either place of the two.
TEST(CommandRecalculation, ACellClearedInsideASpillStaysItsWhateverIsEvaluatedFirst) {
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "clear all" : "clear contents");
        Sheet s = LumeraDocument::newSheet(QStringLiteral("S"), 12, 8);
        EditorFixture f(LumeraDocument({s}));
        f.editor.values().setCellValue(addressOf("E3"), QStringLiteral("=SEQUENCE(5)"));
        f.editor.values().setCellValue(addressOf("D6"), QStringLiteral("=SEQUENCE(1,3)"));
        ASSERT_EQ(f.sheet().cellAt(5, 3).displayValue(), "#SPILL!");
        {
            auto action = f.state().action();
            f.state().selection.selectedCell = addressOf("E6");
            f.state().selection.selectionEnd = OptionalAddress(addressOf("F6"));
        }
        if (all)
            f.editor.formats().clearAll();
        else
            f.editor.values().clearContents();
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("cleared")));
        EXPECT_EQ(f.sheet().cellAt(5, 3).displayValue(), "#SPILL!");
        EXPECT_EQ(f.sheet().cellAt(5, 4).displayValue(), "4");
        EXPECT_EQ(f.sheet().cellAt(5, 5).displayValue(), "");
        f.undo.undo();
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("undone")));
    }
}
