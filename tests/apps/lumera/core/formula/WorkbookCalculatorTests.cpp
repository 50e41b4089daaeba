#include "model/LumeraDocument.h"
#include "support/QtPrinters.h"
#include "formula/WorkbookCalculator.h"

#include <gtest/gtest.h>
#include <malloc.h>

namespace {

// A workbook of sheets "One", "Two" and "Three" driven like the editor does:
// cells written into the document, then the calculator told which changed.
class Book {
public:
    Book() {
        m_doc = LumeraDocument({LumeraDocument::newSheet(QStringLiteral("One"), 6, 4),
                                LumeraDocument::newSheet(QStringLiteral("Two"), 6, 4),
                                LumeraDocument::newSheet(QStringLiteral("Three"), 6, 4)});
    }
    Book& set(int sheet, const char* ref, const char* text) {
        const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
        Cell& cell = *m_doc.sheets[sheet].cellPtr(p->row, p->col);
        cell.clearFormula();
        cell.setValue(QString::fromUtf8(text));
        return *this;
    }
    void commit(int sheet, std::initializer_list<std::pair<const char*, const char*>> edits) {
        QList<CellRef> changed;
        for (const auto& [ref, text] : edits) {
            set(sheet, ref, text);
            const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
            changed.append(CellRef{p->col, p->row, {}});
        }
        m_calc.recalculate(m_doc, sheet, changed);
    }
    QString shown(int sheet, const char* ref) const {
        const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
        return m_doc.sheets[sheet].cellAt(p->row, p->col).displayValue();
    }

    LumeraDocument m_doc;
    WorkbookCalculator m_calc;
};

} // namespace

TEST(WorkbookCalculator, EvaluatesSheetsInTheOrderTheirReferencesAsk) {
    Book b;
    b.set(0, "A1", "=Two!A1*2").set(1, "A1", "=Three!B2+1").set(2, "B2", "=5*2");
    b.set(0, "A2", "=One!A1+1"); // naming its own sheet
    b.m_calc.recalculateAll(b.m_doc);
    EXPECT_EQ(b.shown(2, "B2"), "10");
    EXPECT_EQ(b.shown(1, "A1"), "11");
    EXPECT_EQ(b.shown(0, "A1"), "22");
    EXPECT_EQ(b.shown(0, "A2"), "23");
}

TEST(WorkbookCalculator, SheetsThatReadOneAnother) {
    Book b;
    // One -> Two -> One -> Two, with no cycle between cells.
    b.set(0, "A1", "3").set(1, "A1", "=One!A1*10").set(0, "A2", "=Two!A1+1").set(1, "A2", "=One!A2*2");
    b.m_calc.recalculateAll(b.m_doc);
    EXPECT_EQ(b.shown(1, "A1"), "30");
    EXPECT_EQ(b.shown(0, "A2"), "31");
    EXPECT_EQ(b.shown(1, "A2"), "62");

    // A commit reaches other sheets and comes back.
    b.commit(0, {{"A1", "4"}});
    EXPECT_EQ(b.shown(1, "A1"), "40");
    EXPECT_EQ(b.shown(0, "A2"), "41");
    EXPECT_EQ(b.shown(1, "A2"), "82");

    // A batch, a new reader on a third sheet, and a range read across sheets.
    b.commit(2, {{"C1", "=SUM(One!A1:A2)"}, {"C2", "=Two!A2/2"}});
    EXPECT_EQ(b.shown(2, "C1"), "45");
    EXPECT_EQ(b.shown(2, "C2"), "41");
    b.commit(0, {{"A1", "1"}, {"B1", "x"}});
    EXPECT_EQ(b.shown(2, "C1"), "12");
    EXPECT_EQ(b.shown(2, "C2"), "11");
}

// A sheet named in any case, many times over, is the one sheet: its readers
// follow a commit whichever way they wrote its name.
TEST(WorkbookCalculator, ASheetNamedInAnyCaseIsOneSheet) {
    Book b;
    b.set(1, "A1", "2").set(1, "A2", "3");
    const char* formulas[][2] = {{"A1", "=Two!A1*10"}, {"A2", "=TWO!A1+two!A2"}, {"A3", "='tWo'!A2*Two!A1"},
                                 {"A4", "=SUM(two!A1:A2)"},  {"B1", "=TWO!A2+Two!A2"}};
    for (const auto& f : formulas)
        b.set(0, f[0], f[1]);
    b.m_calc.recalculateAll(b.m_doc);
    const char* before[][2] = {{"A1", "20"}, {"A2", "5"}, {"A3", "6"}, {"A4", "5"}, {"B1", "6"}};
    for (const auto& e : before)
        EXPECT_EQ(b.shown(0, e[0]), e[1]) << e[0];
    b.commit(1, {{"A1", "4"}, {"A2", "7"}});
    const char* after[][2] = {{"A1", "40"}, {"A2", "11"}, {"A3", "28"}, {"A4", "11"}, {"B1", "14"}};
    for (const auto& e : after)
        EXPECT_EQ(b.shown(0, e[0]), e[1]) << e[0];
}

TEST(WorkbookCalculator, VolatileFormulasOfEverySheetChangeAtACommit) {
    Book b;
    b.set(1, "A1", "=RAND()").set(2, "A1", "=Two!A1");
    b.m_calc.recalculateAll(b.m_doc);
    const QString first = b.shown(1, "A1");
    EXPECT_EQ(b.shown(2, "A1"), first);
    b.commit(0, {{"D6", "1"}});
    EXPECT_NE(b.shown(1, "A1"), first);
    EXPECT_EQ(b.shown(2, "A1"), b.shown(1, "A1"));
}

TEST(WorkbookCalculator, CycleThroughSheetsIsCircular) {
    Book b;
    b.set(0, "A1", "=Two!A1+1").set(1, "A1", "=One!A1+1").set(1, "B1", "=A1*2").set(2, "A1", "7");
    b.m_calc.recalculateAll(b.m_doc);
    EXPECT_EQ(b.shown(1, "B1").left(6), "#CIRC!");
    EXPECT_TRUE(b.shown(0, "A1") == "#CIRC!" || b.shown(1, "A1") == "#CIRC!");
    // Breaking the cycle brings the numbers back.
    b.commit(0, {{"A1", "5"}});
    EXPECT_EQ(b.shown(1, "A1"), "6");
    EXPECT_EQ(b.shown(1, "B1"), "12");
}

TEST(WorkbookCalculator, GridChangedElsewhereIsRecalculatedWhole) {
    Book b;
    b.set(0, "A1", "2").set(1, "A1", "=One!A1+One!B1");
    b.m_calc.recalculateAll(b.m_doc);
    EXPECT_EQ(b.shown(1, "A1"), "2");
    // Replaced without telling the calculator (a document replaced whole).
    Sheet grid = b.m_doc.sheets[0];
    grid.cellPtr(0, 1)->setValue(QStringLiteral("5"));
    b.m_doc.sheets[0].shareCellsOf(grid);
    b.commit(0, {{"A1", "3"}});
    EXPECT_EQ(b.shown(1, "A1"), "8");
}

// A workbook of many sheets, each reading the one before: what the calculator
// keeps grows with the sheets, not with their pairs (each sheet's calculator
// once kept an index of every sheet), and a sheet that reads one other keeps
// one graph of its readers, not room for dozens.
TEST(WorkbookCalculator, ManySheetsCostWhatEachSheetNeeds) {
    constexpr int kSheets = 2000;
    QList<Sheet> sheets;
    for (int i = 0; i < kSheets; ++i) {
        sheets.append(Sheet(QStringLiteral("Sheet %1").arg(i + 1), 2, 2));
        if (i > 0)
            sheets[i].cellPtr(0, 0)->setValue(QStringLiteral("='Sheet %1'!A1+1").arg(i));
    }
    sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("41"));
    LumeraDocument doc(sheets);
    const auto heapInUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return qint64(info.uordblks + info.hblkhd);
    };
    const qint64 before = heapInUse();
    // As a one-shot recalculation of the whole workbook runs.
    WorkbookCalculator calculator;
    calculator.setOneShot(true);
    calculator.recalculateAll(doc);
    EXPECT_EQ(doc.sheets[kSheets - 1].cellAt(0, 0).displayValue(), QString::number(41 + kSheets - 1));
    // A few kilobytes per sheet; a table per pair of sheets would take hundreds of megabytes.
    EXPECT_LT(heapInUse() - before, qint64(kSheets) * 16 * 1024);
}

// What a workbook's formulas fill and call comes out of one budget sized by
// the file it was read from: the spills of all sheets share it (a new
// workbook's four whole columns), and a LAMBDA builder inside builders runs
// out of the calls the workbook may make whatever each level's cap. A text
// split into more pieces than an array holds is refused before a piece is
// made. Within the budget the same formulas give their values, and each
// request starts the calls afresh.
TEST(WorkbookCalculator, FormulasOfAllSheetsShareOneBudget) {
    Book b;
    for (const char* ref : {"A1", "B1", "C1"})
        b.set(0, ref, "=SEQUENCE(1000000)");
    b.set(1, "A1", "=SEQUENCE(1000000)").set(1, "B1", "=SEQUENCE(1000000)");
    const char* twoLevels = "=SUM(MAKEARRAY(30,30,LAMBDA(r,c,SUM(MAKEARRAY(30,30,LAMBDA(i,j,i*j))))))";
    b.set(2, "A2", twoLevels);
    b.set(2, "A3", "=COLUMNS(TEXTSPLIT(REPT(\"a,\",16000),\",\"))");
    // 2,001 rows padded to the widest, of 2,001 pieces.
    b.set(2, "B1", "=IFERROR(COLUMNS(TEXTSPLIT(REPT(\";\",2000)&REPT(\",\",2000),\",\",\";\")),0)");
    b.m_calc.recalculateAll(b.m_doc);
    EXPECT_EQ(b.shown(0, "C2"), "2");
    EXPECT_EQ(b.shown(1, "A2"), "2") << "four whole columns fit";
    EXPECT_EQ(b.shown(1, "B1"), "#SPILL!") << "the fifth is past what all sheets may fill";
    EXPECT_EQ(b.shown(2, "A2"), "194602500");
    EXPECT_EQ(b.shown(2, "A3"), "16001") << "within the cap";
    EXPECT_EQ(b.shown(2, "B1"), "#NUM!") << "IFERROR does not hide it";

    // Three levels of 100 x 100 ask for 10^12 calls.
    b.commit(2, {{"A1", "=SUM(MAKEARRAY(100,100,LAMBDA(r,c,SUM(MAKEARRAY(100,100,LAMBDA(i,j,"
                        "SUM(MAKEARRAY(100,100,LAMBDA(x,y,x+y)))))))))"}});
    EXPECT_EQ(b.shown(2, "A1"), "#NUM!");
    // Freed cells can be filled again; the calls start afresh.
    b.commit(0, {{"C1", "3"}});
    b.commit(1, {{"B1", "=SEQUENCE(1000000)"}});
    EXPECT_EQ(b.shown(1, "B2"), "2");
    b.commit(2, {{"A2", twoLevels}});
    EXPECT_EQ(b.shown(2, "A2"), "194602500");
}

// The cells the file's reader made (an array formula's area filled) come out
// of the allowance the spills of its formulas share: one allowance for all.
TEST(WorkbookCalculator, CellsTheFileMadeShareTheSpillsAllowance) {
    Book b;
    b.m_doc.inputCells = InputBudget::allowance(InputBudget::Kind::Cells, 0) - 1500000;
    b.set(0, "A1", "=SEQUENCE(1000000)").set(0, "B1", "=SEQUENCE(1000000)");
    b.m_calc.recalculateAll(b.m_doc);
    EXPECT_EQ(b.shown(0, "A2"), "2");
    EXPECT_EQ(b.shown(0, "B1"), "#SPILL!") << "the file's cells took the rest";
}

// A range of sheets reads every sheet between its ends, in the workbook's
// order as it stands: a commit on any of them reaches it, rows inserted on
// one of them leave it reading the same cells, and sheets moved or added
// between its ends change what it reads.
TEST(WorkbookCalculator, RangesOfSheetsReadEverySheetBetweenTheirEnds) {
    Book b;
    b.set(0, "A1", "1").set(1, "A1", "2").set(2, "A1", "4");
    b.set(2, "B1", "=SUM(One:Two!A1)+SUM(two:Three!A1:A2)").set(0, "B1", "=COUNT(Three:One!A:A)");
    b.set(1, "C5", "=SUM(One:Two!A1)");
    b.m_calc.recalculateAll(b.m_doc);
    EXPECT_EQ(b.shown(2, "B1"), "9");
    EXPECT_EQ(b.shown(0, "B1"), "3");

    b.commit(1, {{"A1", "20"}});
    EXPECT_EQ(b.shown(2, "B1"), "45");

    // A row inserted on Two: the ranges still read A1 of it, now blank (the
    // formula moved with its row keeps its text, as the editor keeps it).
    b.m_calc.moveCells(b.m_doc, 1, GridShift{GridShift::Axis::Rows, 0, 1, true}, [](LumeraDocument& d) {
        d.sheets[1].insertRows(0, 1, [](int, int, Cell& cell) { cell.setFormula(cell.formula()); });
    });
    EXPECT_EQ(b.shown(2, "B1"), "25");
    EXPECT_EQ(b.shown(1, "C6"), "1");
    b.commit(1, {{"A1", "100"}});
    EXPECT_EQ(b.shown(2, "B1"), "225");
    EXPECT_EQ(b.shown(1, "C6"), "101");
    EXPECT_EQ(b.shown(0, "B1"), "4");

    // Three moved first: Two:Three now spans every sheet, Three:One two.
    b.m_doc.sheets.move(2, 0);
    b.m_calc.sheetsReordered(b.m_doc);
    EXPECT_EQ(b.shown(0, "B1"), "226");
    EXPECT_EQ(b.shown(1, "B1"), "2");

    // A sheet added between One and Two.
    Sheet four = LumeraDocument::newSheet(QStringLiteral("Four"), 6, 4);
    four.cellPtr(0, 0)->setValue(QStringLiteral("1000"));
    b.m_doc.sheets.insert(2, four);
    b.m_calc.recalculate(b.m_doc, 2, {});
    b.m_calc.sheetsReordered(b.m_doc);
    EXPECT_EQ(b.shown(0, "B1"), "2226");
    b.commit(2, {{"A1", "0"}});
    EXPECT_EQ(b.shown(0, "B1"), "226");
}
