#include "model/LumeraDocument.h"
#include "support/QtPrinters.h"
#include "formula/ArraySpills.h"
#include "formula/WorkbookCalculator.h"
#include "formula/WorkbookRecalc.h"
#include "formatkit/InputBudget.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <algorithm>
#include <malloc.h>
#include <memory>
#include <thread>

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

// Names that each read the one before twice are computed once each in a
// formula, not once for each path to them (2^25 readings of the first).
TEST(WorkbookCalculator, NamesReadThroughNamesAreComputedOncePerFormula) {
    Book book;
    QList<NamedRange> names;
    NamedRange first;
    first.name = QStringLiteral("Chain_A");
    first.formula = QStringLiteral("1");
    names.append(first);
    for (char c = 'B'; c <= 'Z'; ++c) {
        NamedRange next;
        next.name = QStringLiteral("Chain_") + QChar(c);
        next.formula = QStringLiteral("Chain_%1+Chain_%1").arg(QChar(c - 1));
        names.append(next);
    }
    book.m_doc.namedRanges = names;
    book.commit(0, {{"A1", "=Chain_Z"}, {"B1", "=Chain_Z-Chain_Y*2"}});
    EXPECT_EQ(book.shown(0, "A1"), "33554432");
    EXPECT_EQ(book.shown(0, "B1"), "0");
}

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
    EXPECT_EQ(b.shown(0, "A1"), "#CIRC!");
    EXPECT_EQ(b.shown(1, "A1"), "#CIRC!");
    // Breaking the cycle brings the numbers back.
    b.commit(0, {{"A1", "5"}});
    EXPECT_EQ(b.shown(1, "A1"), "6");
    EXPECT_EQ(b.shown(1, "B1"), "12");
}

// A cycle through sheets is a cycle whatever its formulas give: one that
// would settle (each cell reading the other as it stands, an IFERROR on the
// way, a range taking the cell in, three sheets round) shows "#CIRC!" on every
// cell of it after commits in either order and after a fresh calculation, as
// the same cells on one sheet would; what reads it from outside reads the
// error, and breaking any link brings the numbers back.
TEST(WorkbookCalculator, ACycleThroughSheetsIsCircularWhetherOrNotItSettles) {
    struct Link {
        int sheet;
        const char* ref;
        const char* formula;
    };
    struct Case {
        const char* what;
        std::vector<Link> cycle;
    };
    const Case cases[] = {
        {"two cells reading each other", {{0, "A1", "=Two!A1"}, {1, "A1", "=One!A1"}}},
        {"through an IFERROR", {{0, "A1", "=IFERROR(Two!A1,3)"}, {1, "A1", "=One!A1*2"}}},
        {"through a range and a cell of the same sheet",
         {{0, "A1", "=SUM(Two!A1:B2)"}, {1, "B2", "=C3"}, {1, "C3", "=One!A1"}}},
        {"round three sheets", {{0, "A1", "=Three!A1"}, {2, "A1", "=Two!A1"}, {1, "A1", "=One!A1"}}},
    };
    for (const Case& c : cases) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (reversed ? ", typed last to first" : ""));
            Book b;
            // D1 reads the cycle from another sheet, One!B5 from its own:
            // behind a cycle, as on one sheet.
            b.set(1, "A1", "7").set(2, "D1", "=IFERROR(One!A1,-1)").set(0, "B5", "=COUNTA(A:A)");
            b.m_calc.recalculateAll(b.m_doc);
            std::vector<Link> links = c.cycle;
            if (reversed)
                std::reverse(links.begin(), links.end());
            for (const Link& link : links)
                b.commit(link.sheet, {{link.ref, link.formula}});
            for (const Link& link : links)
                EXPECT_EQ(b.shown(link.sheet, link.ref), "#CIRC!") << link.ref;
            EXPECT_EQ(b.shown(2, "D1"), "-1");
            EXPECT_EQ(b.shown(0, "B5"), "#CIRC!");
            // A fresh calculation from cleared results finds the same.
            LumeraDocument fresh = b.m_doc;
            for (Sheet& sheet : fresh.sheets)
                for (int r = 0; r < sheet.rowCount(); ++r)
                    for (int col = 0; col < sheet.columnCount(); ++col)
                        sheet.cellPtr(r, col)->clearComputedValue();
            WorkbookCalculator again;
            again.recalculateAll(fresh);
            for (const Link& link : links) {
                const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(link.ref));
                EXPECT_EQ(fresh.sheets[link.sheet].cellAt(p->row, p->col).displayValue(), "#CIRC!") << link.ref;
            }
            EXPECT_EQ(fresh.sheets[0].cellAt(4, 1).displayValue(), "#CIRC!");
            // The first link becomes a number: nothing is circular any more.
            b.commit(links.front().sheet, {{links.front().ref, "4"}});
            for (const Link& link : links)
                EXPECT_NE(b.shown(link.sheet, link.ref), "#CIRC!") << link.ref;
            EXPECT_NE(b.shown(2, "D1"), "-1");
            EXPECT_EQ(b.shown(0, "B5"), "1");
        }
    }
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

// What a workbook's formulas fill comes out of one budget sized by the file
// it was read from and the results' own room: the spills of all sheets
// share it (a new workbook's seven columns of a million rows), and past it the calculation stops with a message naming
// the figure, the formulas it did not reach keeping what they showed. A
// text split into more pieces than an array holds is refused before a piece
// is made. Freed cells can be filled again.
TEST(WorkbookCalculator, FormulasOfAllSheetsShareOneBudget) {
    Book b;
    for (const char* ref : {"A1", "B1", "C1"})
        b.set(0, ref, "=SEQUENCE(1000000)");
    b.set(1, "A1", "=SEQUENCE(1000000)");
    const char* twoLevels = "=SUM(MAKEARRAY(30,30,LAMBDA(r,c,SUM(MAKEARRAY(30,30,LAMBDA(i,j,i*j))))))";
    b.set(2, "A2", twoLevels);
    b.set(2, "A3", "=COLUMNS(TEXTSPLIT(REPT(\"a,\",16000),\",\"))");
    // 2,001 rows padded to the widest, of 2,001 pieces.
    b.set(2, "B1", "=IFERROR(COLUMNS(TEXTSPLIT(REPT(\";\",2000)&REPT(\",\",2000),\",\",\";\")),0)");
    b.m_calc.recalculateAll(b.m_doc);
    EXPECT_FALSE(b.m_calc.progress().stopRequested());
    EXPECT_EQ(b.shown(0, "C2"), "2");
    EXPECT_EQ(b.shown(1, "A2"), "2") << "four whole columns fit";
    EXPECT_EQ(b.shown(2, "A2"), "194602500");
    EXPECT_EQ(b.shown(2, "A3"), "16001") << "within the cap";
    EXPECT_EQ(b.shown(2, "B1"), "#NUM!") << "IFERROR does not hide it";

    // Honest spills of a million rows each beside them: seven fit a small file.
    b.commit(1, {{"B1", "=SEQUENCE(1000000)"}, {"C1", "=SEQUENCE(1000000)"}, {"D1", "=SEQUENCE(1000000)"}});
    EXPECT_FALSE(b.m_calc.progress().stopRequested());
    EXPECT_EQ(b.shown(1, "D1000000"), "1000000");
    b.commit(2, {{"C1", "=SEQUENCE(1000000)"}});
    EXPECT_EQ(b.shown(2, "C1"), "#SPILL!") << "the eighth is past what all sheets may fill";
    EXPECT_TRUE(b.m_calc.progress().stopRequested());
    const QString reason = b.m_calc.progress().stopReason();
    EXPECT_TRUE(QString(reason).remove(QLocale().groupSeparator()).contains(QStringLiteral("more than 7340032 cells")))
        << reason.toStdString();
    // Freed cells can be filled again, by the next request.
    b.commit(0, {{"C1", "3"}});
    b.commit(2, {{"C1", "=SEQUENCE(1000000)"}});
    EXPECT_FALSE(b.m_calc.progress().stopRequested());
    EXPECT_EQ(b.shown(2, "C2"), "2");
}

// One formula's value never depends on how many formulas its workbook holds:
// the same formulas beside 0, 10,000 and 1,000,000 others (in a file of a few
// bytes a formula) give the same values, and so do 60 or 70 formulas each
// making a million, and whole columns a far cell makes a million rows long
// read by one formula or by 20. Only what one formula's arrays hold at once
// is bounded (LET values, names' values kept for it): twelve millions give
// the array-limit error, which IFERROR does not hide.
TEST(WorkbookCalculator, AFormulaIsBoundedByWhatItHoldsNotByWhatOthersDo) {
    struct Probe {
        const char* formula;
        const char* expected;
    };
    const Probe probes[] = {
        {"=SUM(SEQUENCE(1000000))", "500000500000"},
        {"=SUMPRODUCT(1/COUNTIF(A1:A400,A1:A400))", "40"},
        {"=SUM(MAKEARRAY(300,300,LAMBDA(r,c,r*c)))", "2038522500"},
        {"=SUMPRODUCT(--(LEFT(A1:A400,3)=\"K00\"))", "100"},
        {"=SUM(LEN(MID(REPT(\"ab\",16000),SEQUENCE(30),SEQUENCE(1,60))))", "54900"},
    };
    for (const qint64 others : {qint64(0), qint64(10000), qint64(1000000)}) {
        SCOPED_TRACE(testing::Message() << others << " other formulas");
        const int rows = int(std::max<qint64>(others, 400));
        LumeraDocument doc({LumeraDocument::newSheet(QStringLiteral("One"), rows, 3)});
        Sheet& sheet = doc.sheets[0];
        for (int r = 0; r < 400; ++r)
            sheet.cellPtr(r, 0)->setValue(QStringLiteral("K%1").arg(r % 40, 3, 10, QLatin1Char('0')));
        for (qint64 r = 0; r < others; ++r)
            sheet.cellPtr(int(r), 1)->setValue(QStringLiteral("=ROW()*2"));
        for (int i = 0; i < int(std::size(probes)); ++i)
            sheet.cellPtr(i, 2)->setValue(QString::fromUtf8(probes[i].formula));
        doc.inputBytes = 12 * (others + 400);
        WorkbookCalculator calc;
        calc.recalculateAll(doc);
        for (int i = 0; i < int(std::size(probes)); ++i)
            EXPECT_EQ(doc.sheets[0].cellAt(i, 2).displayValue(), probes[i].expected) << probes[i].formula;
    }

    for (const int formulas : {60, 70}) {
        SCOPED_TRACE(formulas);
        Book b;
        b.m_doc = LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Many"), 80, 1)});
        for (int r = 1; r <= formulas; ++r)
            b.set(0, qPrintable(QStringLiteral("A%1").arg(r)), "=SUM(SEQUENCE(1000000))");
        b.m_calc.recalculateAll(b.m_doc);
        for (int r = 1; r <= formulas; ++r)
            EXPECT_EQ(b.shown(0, qPrintable(QStringLiteral("A%1").arg(r))), "500000500000") << r;
    }

    for (const int formulas : {1, 20}) {
        SCOPED_TRACE(formulas);
        Book b;
        b.m_doc = LumeraDocument({LumeraDocument::newSheet(QStringLiteral("One"), 1048576, 2),
                                  LumeraDocument::newSheet(QStringLiteral("Two"), 100, 1)});
        for (int r = 1; r <= 10; ++r)
            b.set(0, qPrintable(QStringLiteral("A%1").arg(r)), qPrintable(QString::number(r)))
                .set(0, qPrintable(QStringLiteral("B%1").arg(r)), "1");
        b.set(0, "A1048576", "0");
        for (int r = 1; r <= formulas; ++r)
            b.set(1, qPrintable(QStringLiteral("A%1").arg(r)), "=SUMPRODUCT((One!A:A>3)*(One!B:B))");
        b.m_calc.recalculateAll(b.m_doc);
        EXPECT_EQ(b.shown(1, "A1"), "7");
        EXPECT_EQ(b.shown(1, qPrintable(QStringLiteral("A%1").arg(formulas))), "7");
    }

    Book b;
    const auto computed = [&](int sheet, const char* ref, const QString& formula) {
        b.commit(sheet, {{ref, qPrintable(formula)}});
        return b.shown(sheet, ref);
    };
    QString let = "LET(";
    for (int i = 1; i <= 12; ++i)
        let += QStringLiteral("v_%1,SEQUENCE(1000000)+%1,").arg(i);
    let += "SUM(v_1,v_12))";
    EXPECT_EQ(computed(2, "A1", "=" + let), "#NUM!") << "twelve millions held at once";
    EXPECT_EQ(computed(2, "A2", "=IFERROR(" + let + ",0)"), "#NUM!") << "IFERROR does not hide it";
    EXPECT_EQ(computed(2, "A3", "=LET(x,SEQUENCE(1000000),y,x+1,z,y*2,SUM(x,y,z))"), "2000005000000")
        << "three millions fit";
    b.m_doc.namedRanges.append(NamedRange{.name = QStringLiteral("ar_1"), .sheetName = {},
                                          .formula = QStringLiteral("SEQUENCE(1000000)"), .base = {}});
    for (int i = 2; i <= 12; ++i)
        b.m_doc.namedRanges.append(NamedRange{.name = QStringLiteral("ar_%1").arg(i), .sheetName = {},
                                              .formula = QStringLiteral("ar_%1+1").arg(i - 1), .base = {}});
    EXPECT_EQ(computed(2, "B1", "=SUM(ar_12)"), "#NUM!") << "the names' values held for the formula";
    EXPECT_EQ(computed(2, "B2", "=SUM(ar_3)"), "500002500000");
}

// Long texts count by their size in what a formula's arrays hold at once,
// not by how many it makes: a million 300-character texts made and dropped
// one after another compute, as do a hundred thousand held in one array;
// ten thousand texts of 32,000 characters held together are refused, the
// maker stopping as it passes the bound, element by element or from a
// LAMBDA.
TEST(WorkbookCalculator, LongTextsCountForWhatArraysHoldNotForHowManyAreMade) {
    Book b;
    b.m_doc = LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Texts"), 100000, 2)});
    const QString cell = QStringLiteral("x") + QString(299, u'b');
    for (int r = 0; r < 100000; ++r)
        b.m_doc.sheets[0].cellPtr(r, 0)->setValue(cell);
    b.m_calc.recalculateAll(b.m_doc);
    struct Case {
        const char* formula;
        const char* expected;
    };
    const Case cases[] = {
        {"=SUM(MAKEARRAY(1000,1000,LAMBDA(r,c,LEN(REPT(\"a\",300)&r))))", "302893000"},
        {"=SUMPRODUCT(LEN(SUBSTITUTE(A1:A100000,\"x\",\"\")))", "29900000"},
        // One text every cell shares is held once, however many hold it.
        {"=ROWS(SORT(A1:A100000))", "100000"},
        {"=SUM(LEN(REPT(\"a\",1000)&SEQUENCE(10000)))", "10038894"},
        {"=SUM(LEN(MAKEARRAY(100,100,LAMBDA(r,c,REPT(\"a\",32000)))))", "#NUM!"},
        {"=IFERROR(SUM(LEN(REPT(\"a\",32000)&SEQUENCE(10000))),0)", "#NUM!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        b.commit(0, {{"B1", c.formula}});
        EXPECT_EQ(b.shown(0, "B1"), c.expected);
        EXPECT_FALSE(b.m_calc.progress().stopRequested());
    }
}

// A formula asking hours of work (10^12 LAMBDA calls) is long work, not an
// error: asked to stop from another thread (the window's Stop), the request
// ends part way through that one formula. It and what depends on it keep the
// values they showed and are counted not calculated; a later command
// calculates what it changes without starting the stopped work again, and
// a value typed into the long formula's place calculates everything it left.
TEST(WorkbookCalculator, AStoppedRequestLeavesItsFormulasNotCalculated) {
    Book b;
    b.set(0, "B1", "1").set(0, "A1", "=B1*10").set(0, "B2", "=B1+1").set(1, "A1", "=One!B2*100");
    b.m_calc.recalculateAll(b.m_doc);
    ASSERT_EQ(b.shown(1, "A1"), "200");
    const char* hours = "=SUM(MAKEARRAY(100,100,LAMBDA(r,c,SUM(MAKEARRAY(100,100,LAMBDA(i,j,"
                        "SUM(MAKEARRAY(100,100,LAMBDA(x,y,x+y)))))))))";
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        b.m_calc.progress().requestStop();
    });
    b.commit(0, {{"B1", hours}});
    stopper.join();
    EXPECT_TRUE(b.m_calc.progress().stopRequested());
    EXPECT_TRUE(b.m_calc.progress().stopReason().isEmpty()) << "the user's stop";
    EXPECT_EQ(b.shown(0, "A1"), "10");
    EXPECT_EQ(b.shown(0, "B2"), "2");
    EXPECT_EQ(b.shown(1, "A1"), "200");
    // Two!A1 reads One!B2, left not calculated: it is not calculated either.
    EXPECT_EQ(b.m_calc.notCalculatedCount(), 4);
    EXPECT_EQ(b.m_calc.notCalculated(b.m_doc.sheets[1].id).size(), 1);
    const QList<CellRef> left = b.m_calc.notCalculated(b.m_doc.sheets[0].id);
    ASSERT_EQ(left.size(), 3);
    EXPECT_EQ(std::pair(left[0].row, left[0].col), std::pair(0, 0));

    // Nothing stops this one: it would run for hours if it started the stopped work again.
    b.commit(0, {{"C1", "7"}, {"D1", "=C1+1"}});
    EXPECT_FALSE(b.m_calc.progress().stopRequested());
    EXPECT_EQ(b.shown(0, "D1"), "8");
    EXPECT_EQ(b.m_calc.notCalculatedCount(), 4);

    b.commit(0, {{"B1", "2"}});
    EXPECT_EQ(b.shown(0, "A1"), "20");
    EXPECT_EQ(b.shown(0, "B2"), "3");
    EXPECT_EQ(b.shown(1, "A1"), "300");
    EXPECT_EQ(b.m_calc.notCalculatedCount(), 0);
}

// A stop while a level of formulas is evaluated on every core keeps what the
// level computed: only the formulas left showing their former values are
// counted and marked not calculated. Meanwhile the window's count grows with
// the formulas computed, though none is written yet. Cells a grid block apart
// are written as they come; a spill beside them makes the level wait to be
// written in order.
TEST(WorkbookCalculator, AStopDuringALevelOnEveryCoreLeavesOnlyWhatItDidNotReach) {
    constexpr int kFormulas = 600; // one level, evaluated on every core
    for (const bool spill : {false, true}) {
        SCOPED_TRACE(spill ? "written in order" : "written as they come");
        LumeraDocument doc({LumeraDocument::newSheet(QStringLiteral("One"), kFormulas, 3)});
        Sheet& sheet = doc.sheets[0];
        sheet.cellPtr(0, 1)->setValue(QStringLiteral("1"));
        for (int r = 0; r < kFormulas; ++r)
            sheet.cellPtr(r, 0)->setValue(QStringLiteral("=SUM(MAKEARRAY(60,60,LAMBDA(r,c,r*c+$B$1)))"));
        if (spill)
            sheet.cellPtr(0, 2)->setValue(QStringLiteral("=SEQUENCE(2)"));
        WorkbookCalculator calc;
        calc.recalculateAll(doc);
        const QString before = QStringLiteral("3352500"), after = QStringLiteral("3356100");
        ASSERT_EQ(sheet.cellAt(kFormulas - 1, 0).displayValue(), before);

        // Stopped once the count shows formulas of the level computed.
        calc.progress().setTiming(0, 0);
        calc.progress().setListener([&](const CalculationProgress::Report& r) {
            if (!r.whole && !r.finished && r.evaluated > 0)
                calc.progress().requestStop();
        });
        sheet.cellPtr(0, 1)->setValue(QStringLiteral("2"));
        calc.recalculate(doc, 0, {CellRef{1, 0, {}}});
        calc.progress().setListener({});
        ASSERT_TRUE(calc.progress().stopRequested()) << "the count grew while the level ran";

        QList<int> left;
        for (const CellRef& ref : calc.notCalculated(sheet.id))
            left.append(ref.row);
        int computed = 0;
        for (int r = 0; r < kFormulas; ++r) {
            const QString shown = sheet.cellAt(r, 0).displayValue();
            ASSERT_TRUE(shown == before || shown == after) << r << ": " << shown.toStdString();
            EXPECT_EQ(left.contains(r), shown == before) << r;
            computed += shown == after;
        }
        EXPECT_GT(computed, 0);
        EXPECT_EQ(calc.notCalculatedCount(), kFormulas - computed);
    }
}

// A whole calculation stopped leaves every formula it did not reach, on every
// sheet, not calculated; the converter's time limit stops it the same way and
// says so, naming the limit. Calculated again to its end, nothing is left.
TEST(WorkbookCalculator, AStoppedWholeCalculationLeavesEverySheet) {
    LumeraDocument doc({LumeraDocument::newSheet(QStringLiteral("One"), 4, 2),
                        LumeraDocument::newSheet(QStringLiteral("Two"), 4, 1)});
    doc.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("=SUM(MAKEARRAY(100,100,LAMBDA(r,c,SUM(MAKEARRAY(100,100,"
                                                         "LAMBDA(i,j,SUM(MAKEARRAY(100,100,LAMBDA(x,y,x+y)))))))))"));
    doc.sheets[0].cellPtr(1, 0)->setValue(QStringLiteral("=A1+1"));
    doc.sheets[0].cellPtr(0, 1)->setValue(QStringLiteral("=2*3"));
    doc.sheets[1].cellPtr(0, 0)->setValue(QStringLiteral("=One!B1*2"));
    const std::optional<QString> stopped = WorkbookRecalc::recalculateWithin(doc, std::chrono::milliseconds(300));
    ASSERT_TRUE(stopped);
    EXPECT_EQ(*stopped, QStringLiteral("The calculation ran past its time limit of 0.3 s."));

    WorkbookCalculator calc;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        calc.progress().requestStop();
    });
    calc.recalculateAll(doc);
    stopper.join();
    EXPECT_GE(calc.notCalculatedCount(), 2);
    EXPECT_EQ(calc.notCalculated(doc.sheets[1].id).size(), 1) << "the sheet after it";

    doc.sheets[0].cellPtr(0, 0)->clearFormula();
    doc.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("5"));
    calc.recalculateAll(doc);
    EXPECT_EQ(calc.notCalculatedCount(), 0);
    EXPECT_EQ(doc.sheets[0].cellAt(1, 0).displayValue(), "6");
    EXPECT_EQ(doc.sheets[1].cellAt(0, 0).displayValue(), "12");
    EXPECT_EQ(WorkbookRecalc::recalculateWithin(doc, std::chrono::milliseconds(0)), std::nullopt);
}

// The cells the file's reader made (an array formula's area filled) come out
// of the allowance the spills of its formulas share (with the results' own
// room): one allowance for all.
TEST(WorkbookCalculator, CellsTheFileMadeShareTheSpillsAllowance) {
    Book b;
    b.m_doc.inputCells = InputBudget::allowance(InputBudget::Kind::Cells, 0) + ArraySpills::kResultCells - 1500000;
    b.set(0, "A1", "=SEQUENCE(1000000)").set(0, "B1", "=SEQUENCE(1000000)");
    b.m_calc.recalculateAll(b.m_doc);
    EXPECT_EQ(b.shown(0, "A2"), "2");
    EXPECT_EQ(b.shown(0, "B1"), "#SPILL!") << "the file's cells took the rest";
}

namespace {

// Data feeds Mid through a plain sum; Top reads Mid only through INDIRECT
// (no precedent the graph can see); Far sums Top. Sheets come in tab order
// Top, Far, Mid, Data, so no order of sheets happens to put Mid first.
class IndirectBook {
public:
    IndirectBook() {
        QList<Sheet> sheets;
        for (const char* name : {"Top", "Far", "Mid", "Data"})
            sheets.append(LumeraDocument::newSheet(QString::fromUtf8(name), 8, 4));
        m_doc = LumeraDocument(sheets);
        set(3, "B2", "1").set(3, "B3", "2").set(3, "B4", "3");
        set(2, "A4", "=SUM(Data!B2:B6)");
        set(0, "A3", "=INDIRECT(\"Mid!A4\")*2");
        // A chain of them on one sheet, each read before it is computed.
        set(0, "A1", "=INDIRECT(\"A2\")+1").set(0, "A2", "=INDIRECT(\"A3\")+1");
        set(1, "A2", "=SUM(Top!A1:A3)");
        // And a plain formula on the target's sheet that reads the result.
        set(2, "B1", "=Far!A2*10");
        // A name whose formula computes its reference.
        m_doc.namedRanges = {NamedRange{.name = QStringLiteral("MidTotal"), .sheetName = {},
                                        .formula = QStringLiteral("INDIRECT(\"Mid!A4\")"), .base = {}}};
        set(1, "B1", "=MidTotal*3");
    }
    IndirectBook& set(int sheet, const char* ref, const char* text) {
        const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
        Cell& cell = *m_doc.sheets[sheet].cellPtr(p->row, p->col);
        cell.clearFormula();
        cell.setValue(QString::fromUtf8(text));
        return *this;
    }
    QString shown(int sheet, const char* ref) const {
        const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
        return m_doc.sheets[sheet].cellAt(p->row, p->col).displayValue();
    }
    // The values Data's numbers give, and every cell as a fresh calculation shows it.
    void expectFollows(int dataSum) {
        const int top = 2 * dataSum;
        EXPECT_EQ(shown(2, "A4"), QString::number(dataSum));
        EXPECT_EQ(shown(0, "A3"), QString::number(top));
        EXPECT_EQ(shown(0, "A2"), QString::number(top + 1));
        EXPECT_EQ(shown(0, "A1"), QString::number(top + 2));
        EXPECT_EQ(shown(1, "A2"), QString::number(3 * top + 3));
        EXPECT_EQ(shown(2, "B1"), QString::number(10 * (3 * top + 3)));
        EXPECT_EQ(shown(1, "B1"), QString::number(3 * dataSum));
        LumeraDocument fresh = m_doc;
        WorkbookCalculator().recalculateAll(fresh);
        for (int s = 0; s < m_doc.sheets.size(); ++s)
            m_doc.sheets[s].forEachStoredCell([&](int row, int col, const Cell& cell) {
                EXPECT_EQ(cell.displayValue(), fresh.sheets[s].cellAt(row, col).displayValue())
                    << m_doc.sheets[s].name.toStdString() << " row " << row << " col " << col;
            });
    }

    LumeraDocument m_doc;
    WorkbookCalculator m_calc;
};

} // namespace

// A formula whose reference is computed as it runs is evaluated after the
// cells it reads, and so is what reads it, however the request comes: a full
// calculation, one-shot or kept, a commit on any sheet, a batch, rows moved.
TEST(WorkbookCalculator, IndirectReadsWhatIsComputedNow) {
    for (const bool oneShot : {false, true}) {
        SCOPED_TRACE(oneShot ? "one-shot" : "kept");
        IndirectBook b;
        b.m_calc.setOneShot(oneShot);
        b.m_calc.recalculateAll(b.m_doc);
        b.expectFollows(6);
    }
    IndirectBook b;
    b.m_calc.recalculateAll(b.m_doc);
    const auto commit = [&](int sheet, const char* ref, const char* text) {
        b.set(sheet, ref, text);
        const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
        b.m_calc.recalculate(b.m_doc, sheet, {CellRef{p->col, p->row, {}}});
    };
    commit(3, "B3", "20");
    b.expectFollows(24);
    // A batch of cells, as a paste writes them.
    b.set(3, "B2", "5").set(3, "B5", "10");
    b.m_calc.recalculate(b.m_doc, 3, {CellRef{1, 1, {}}, CellRef{1, 4, {}}});
    b.expectFollows(38);
    // Rows inserted above the data: the sum moves down with it.
    b.m_calc.moveCells(b.m_doc, 3, GridShift{GridShift::Axis::Rows, 0, 1, true}, [](LumeraDocument& d) {
        Sheet& data = d.sheets[3];
        for (int r = 6; r >= 1; --r)
            data.setCell(r + 1, 1, data.cellAt(r, 1));
        data.setCell(1, 1, Cell());
        d.sheets[2].cellPtr(3, 0)->setValue(QStringLiteral("=SUM(Data!B3:B7)"));
    });
    b.expectFollows(38);
    // The sheet Top names through INDIRECT changes by a formula of its own.
    commit(2, "A4", "=SUM(Data!B3:B7)+1");
    EXPECT_EQ(b.shown(0, "A3"), "78");
    EXPECT_EQ(b.shown(1, "A2"), "237");
    // Top's own edit, the text INDIRECT reads changed.
    commit(0, "A3", "=INDIRECT(\"Mid!A\"&4)*2");
    EXPECT_EQ(b.shown(0, "A1"), "80");
}

// A cycle through INDIRECT never settles: it shows #CIRC!, the same after a
// commit as in a fresh calculation, and breaking it brings the numbers back.
TEST(WorkbookCalculator, CycleThroughIndirectIsCircular) {
    IndirectBook b;
    b.set(3, "B2", "=INDIRECT(\"Mid!A4\")+1");
    b.m_calc.recalculateAll(b.m_doc);
    EXPECT_EQ(b.shown(2, "A4"), "#CIRC!");
    EXPECT_EQ(b.shown(1, "A2"), "#CIRC!");
    b.set(3, "B4", "7");
    b.m_calc.recalculate(b.m_doc, 3, {CellRef{1, 3, {}}});
    EXPECT_EQ(b.shown(2, "A4"), "#CIRC!");
    LumeraDocument fresh = b.m_doc;
    WorkbookCalculator().recalculateAll(fresh);
    EXPECT_EQ(fresh.sheets[2].cellAt(3, 0).displayValue(), "#CIRC!");
    b.set(3, "B2", "1");
    b.m_calc.recalculate(b.m_doc, 3, {CellRef{1, 1, {}}});
    b.expectFollows(10);
}

// A running balance where each row reads the one below through INDIRECT (so
// an order by rows is the wrong one), and a cell asking only where
// INDIRECT's cells lie: no cycle, every row follows a change.
TEST(WorkbookCalculator, IndirectChainsFollowInOrder) {
    constexpr int kRows = 300;
    Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Ledger"), kRows, 4);
    for (int r = 0; r < kRows; ++r) {
        sheet.cellPtr(r, 0)->setValue(QStringLiteral("1"));
        sheet.cellPtr(r, 1)->setValue(r == kRows - 1 ? QStringLiteral("=A%1").arg(kRows)
                                                     : QStringLiteral("=INDIRECT(\"B\"&ROW()+1)+A%1").arg(r + 1));
    }
    sheet.cellPtr(0, 2)->setValue(QStringLiteral("=ROWS(INDIRECT(\"C1:C\"&A1+4))"));
    LumeraDocument doc({sheet});
    WorkbookCalculator calc;
    calc.recalculateAll(doc);
    EXPECT_EQ(doc.sheets[0].cellAt(0, 1).displayValue(), QString::number(kRows));
    EXPECT_EQ(doc.sheets[0].cellAt(0, 2).displayValue(), "5");
    doc.sheets[0].cellPtr(kRows - 1, 0)->setValue(QStringLiteral("101"));
    calc.recalculate(doc, 0, {CellRef{0, kRows - 1, {}}});
    EXPECT_EQ(doc.sheets[0].cellAt(0, 1).displayValue(), QString::number(kRows + 100));
    doc.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("11"));
    calc.recalculate(doc, 0, {CellRef{0, 0, {}}});
    EXPECT_EQ(doc.sheets[0].cellAt(0, 1).displayValue(), QString::number(kRows + 110));
    EXPECT_EQ(doc.sheets[0].cellAt(0, 2).displayValue(), "15");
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

// A command that writes cells where they stand and names them keeps the
// calculator in step without a copy of the cells to compare with: the first
// write after a recalculation copies no block, an undo step sharing the cells
// leaves them as they were, and each request evaluates what reads the cells
// written. Cells changed without the calculator are still followed.
TEST(WorkbookCalculator, CellsWrittenInPlaceCopyNoBlock) {
    LumeraDocument doc({LumeraDocument::newSheet(QStringLiteral("One"), 200, 2),
                        LumeraDocument::newSheet(QStringLiteral("Two"), 2, 2)});
    for (int r = 0; r < 200; ++r) {
        doc.sheets[0].cellPtr(r, 0)->setNumber(r);
        doc.sheets[0].cellPtr(r, 1)->setFormula(QStringLiteral("A%1*2").arg(r + 1));
    }
    doc.sheets[1].cellPtr(0, 0)->setFormula(QStringLiteral("SUM(One!B:B)"));
    WorkbookCalculator calculator;
    calculator.recalculateAll(doc);
    const auto write = [&](int row, double value) {
        calculator.writeAndRecalculate(doc, 0, [&](Sheet& sheet) {
            sheet.cellPtr(row, 0)->setNumber(value);
            return QList<DependencyGraph::Key>{DependencyGraph::key(0, row)};
        });
    };
    const auto shown = [&](int sheet, int row, int col) { return doc.sheets[sheet].cellAt(row, col).displayValue(); };

    const void* storage = doc.sheets[0].cellStorageKey();
    write(5, 100);
    EXPECT_EQ(doc.sheets[0].cellStorageKey(), storage);
    EXPECT_EQ(shown(0, 5, 1), u"200");
    EXPECT_EQ(shown(1, 0, 0), u"39990");
    EXPECT_LE(calculator.progress().evaluated(), 2);

    const Sheet held = doc.sheets[0]; // as an undo step holds the cells
    write(7, 50);
    EXPECT_EQ(held.cellAt(7, 0).displayValue(), u"7");
    EXPECT_EQ(shown(0, 7, 1), u"100");
    EXPECT_EQ(shown(1, 0, 0), u"40076");
    EXPECT_LE(calculator.progress().evaluated(), 2);

    Sheet grid = doc.sheets[0];
    grid.cellPtr(9, 0)->setNumber(1000);
    doc.sheets[0].shareCellsOf(grid);
    calculator.recalculateChanged(doc);
    EXPECT_EQ(shown(0, 9, 1), u"2000");
    EXPECT_EQ(shown(1, 0, 0), u"42058");
    EXPECT_LE(calculator.progress().evaluated(), 2);
}

// Most of a sheet's cells changed without its calculator (a sort's undo puts
// the rows back) is recalculated whole rather than followed cell by cell,
// and every formula of other sheets reading it follows, also when the sheet
// is caught up by a commit elsewhere that evaluates its volatile formulas.
TEST(WorkbookCalculator, SheetMostlyChangedElsewhereIsRecalculatedWhole) {
    constexpr int kRows = 100000;
    Sheet one(QStringLiteral("One"), kRows, 2);
    for (int r = 0; r < kRows; ++r)
        one.cellPtr(r, 0)->setNumber(1);
    one.cellPtr(0, 1)->setFormula(QStringLiteral("RAND()"));
    LumeraDocument doc({one, LumeraDocument::newSheet(QStringLiteral("Two"), 2, 2),
                        LumeraDocument::newSheet(QStringLiteral("Three"), 2, 2)});
    doc.sheets[1].cellPtr(0, 0)->setFormula(QStringLiteral("SUM(One!A:A)"));
    WorkbookCalculator calculator;
    calculator.recalculateAll(doc);
    ASSERT_EQ(doc.sheets[1].cellAt(0, 0).displayValue(), QString::number(kRows));

    Sheet grid = doc.sheets[0];
    for (int r = 0; r < kRows; ++r)
        grid.cellPtr(r, 0)->setNumber(2);
    doc.sheets[0].shareCellsOf(grid);
    doc.sheets[2].cellPtr(0, 0)->setNumber(5);
    calculator.recalculate(doc, 2, {CellRef{0, 0, {}}});
    EXPECT_EQ(doc.sheets[1].cellAt(0, 0).displayValue(), QString::number(2 * kRows));
}

namespace {

// Every cell's shown text, sheet by sheet in the order given.
QStringList shownCells(const LumeraDocument& d, const QList<int>& order) {
    QStringList out;
    for (int s : order) {
        const Sheet& sheet = d.sheets[s];
        for (int r = 0; r < sheet.rowCount(); ++r)
            for (int c = 0; c < sheet.columnCount(); ++c)
                if (const QString shown = sheet.cellAt(r, c).displayValue(); !shown.isEmpty())
                    out << QStringLiteral("%1!%2,%3 %4").arg(sheet.name).arg(r).arg(c).arg(shown);
    }
    return out;
}

// What a fresh calculation of a copy shows, the sheets in their order and
// reversed, against what the calculator shows after its requests.
void expectFresh(const LumeraDocument& shown) {
    QList<int> order;
    for (int s = 0; s < shown.sheets.size(); ++s)
        order.append(s);
    LumeraDocument fresh = shown;
    WorkbookCalculator().recalculateAll(fresh);
    EXPECT_EQ(shownCells(shown, order), shownCells(fresh, order));
    LumeraDocument reversed = shown;
    std::reverse(reversed.sheets.begin(), reversed.sheets.end());
    WorkbookCalculator().recalculateAll(reversed);
    QList<int> back(order.crbegin(), order.crend());
    EXPECT_EQ(shownCells(shown, order), shownCells(reversed, back));
}

} // namespace

// An array whose result would spill over cells it reads is on a cycle: it
// shows #CIRC! with nothing spilled, and so does what reads that area, after a
// commit as after a fresh calculation (in any sheet order), whatever it spilled
// before, and while a value stands in the cells it reads there; a spill that
// misses what it reads is no cycle.
TEST(WorkbookCalculator, AnArraySpillingOverWhatItReadsIsCircularHoweverItCameThere) {
    Book b;
    b.set(0, "B2", "1").set(0, "B3", "2").set(0, "C1", "5").set(0, "C2", "6");
    b.set(1, "A1", "=SUM(One!A4:C4)");
    b.m_calc.recalculateAll(b.m_doc);
    struct Step {
        const char* cell;
        const char* text;
        std::vector<std::pair<const char*, const char*>> shown; // on One
        const char* reader = nullptr; // Two!A1, reading the row A4 spills into
    } steps[] = {
        {"A4", "=TRANSPOSE(B2:B4)", {{"A4", "#CIRC!"}, {"B4", ""}, {"C4", ""}}, "#CIRC!"},
        {"B4", "7", {{"A4", "#CIRC!"}, {"B4", "7"}}},
        {"B4", "", {{"A4", "#CIRC!"}, {"B4", ""}}},
        {"A4", "=TRANSPOSE(B1:B3)", {{"A4", "0"}, {"B4", "1"}, {"C4", "2"}}, "3"},
        // D1 spills over D2, which C3 reads, and D1 reads C3.
        {"D1", "=FILTER(C1:C3,C1:C3>0)", {{"D1", "5"}, {"D2", "6"}}},
        {"C3", "=D2", {{"C3", "#CIRC!"}, {"D1", "#CIRC!"}, {"D2", ""}}},
        // One element left: the spill no longer reaches D2, so no cycle.
        {"C2", "", {{"C3", "0"}, {"D1", "5"}, {"D2", ""}}},
        {"C2", "6", {{"C3", "#CIRC!"}, {"D1", "#CIRC!"}}},
        {"C3", "", {{"D1", "5"}, {"D2", "6"}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QStringLiteral("%1 := %2").arg(step.cell, step.text).toStdString());
        b.commit(0, {{step.cell, step.text}});
        for (const auto& [cell, text] : step.shown)
            EXPECT_EQ(b.shown(0, cell), text) << cell;
        if (step.reader) {
            EXPECT_EQ(b.shown(1, "A1"), step.reader);
        }
        expectFresh(b.m_doc);
    }
}

// An array on a cycle, or behind one, claims the area it would spill: what
// reads that area reads the cycle ("#CIRC!"), on one sheet as through
// several, whether the array spilled before it came to the cycle, was typed
// behind it, or was rewritten while on it, and as a fresh calculation finds.
TEST(WorkbookCalculator, WhatReadsTheAreaOfAnArrayOnACycleIsCircular) {
    struct Commit {
        int sheet;
        const char* cell;
        const char* text;
    };
    struct Case {
        const char* what;
        std::vector<Commit> commits;
        int sheet; // of the reader
        const char* reader;
    };
    const Case cases[] = {
        {"a sort reading the count of its own column, on one sheet",
         {{0, "A1", "=SORT(B1:B5,1,-1)"}, {0, "C3", "=SUM(A3:A5)"}, {0, "B5", "=COUNT(A:A)"}},
         0,
         "C3"},
        {"the same through two sheets, the sort rewritten while on the cycle",
         {{0, "A1", "=SORT(Two!B1:B5,1,-1)"},
          {0, "C3", "=SUM(A3:A5)"},
          {1, "B5", "=COUNT(One!A:A)"},
          {0, "A1", "=SORT(Two!B1:B6,1,-1)"},
          {0, "C3", "=SUM(A3:A6)"}},
         0,
         "C3"},
        {"an array typed behind a cycle through two sheets, its spill read back into it",
         {{0, "A1", "=Two!A1+Two!B1"},
          {1, "A1", "=One!A1"},
          {1, "B1", "=COUNT(One!B:B)"},
          {0, "A5", "=TRANSPOSE(A1:A2)"}},
         1,
         "B1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Book b;
        for (const char* ref : {"B1", "B2", "B3", "B4"})
            b.set(0, ref, "2").set(1, ref, "3");
        b.m_calc.recalculateAll(b.m_doc);
        for (const Commit& commit : c.commits) {
            SCOPED_TRACE(QStringLiteral("%1 := %2").arg(commit.cell, commit.text).toStdString());
            b.commit(commit.sheet, {{commit.cell, commit.text}});
            expectFresh(b.m_doc);
        }
        EXPECT_EQ(b.shown(c.sheet, c.reader), "#CIRC!");
    }
}

namespace {

// Every cell shows what a fresh calculation shows, but the formulas the
// calculator lists not calculated, and the cells their arrays spill onto,
// now or once calculated.
void expectFreshOrNotCalculated(const LumeraDocument& doc, const WorkbookCalculator& calc) {
    LumeraDocument fresh = doc;
    WorkbookCalculator().recalculateAll(fresh);
    for (int s = 0; s < doc.sheets.size(); ++s) {
        const Sheet& sheet = doc.sheets[s];
        const QList<CellRef> left = calc.notCalculated(sheet.id);
        for (int r = 0; r < sheet.rowCount(); ++r)
            for (int c = 0; c < sheet.columnCount(); ++c) {
                if (std::any_of(left.cbegin(), left.cend(), [&](const CellRef& x) { return x.row == r && x.col == c; }))
                    continue;
                const bool spilled =
                    sheet.cellAt(r, c).isSpillResult() || fresh.sheets[s].cellAt(r, c).isSpillResult();
                if (spilled &&
                    std::any_of(left.cbegin(), left.cend(), [&](const CellRef& x) { return x.row <= r && x.col <= c; }))
                    continue;
                EXPECT_EQ(sheet.cellAt(r, c).displayValue(), fresh.sheets[s].cellAt(r, c).displayValue())
                    << sheet.name.toStdString() << " row " << r << " column " << c;
            }
    }
}

} // namespace

// A request stopped after a formula was written, in a long formula evaluated
// after it, leaves not calculated what the pass was to evaluate again once it
// ended: the formulas reading cells a spill came to cover, and a formula whose
// reference is computed, which reads other cells now. Neither shows a stale
// value unmarked, and the next command changing what they read brings every
// value to what a fresh calculation shows.
TEST(WorkbookCalculator, AStopLeavesWhatThePassWasToDoAfterItNotCalculated) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> cells;
        std::pair<const char*, const char*> stopped; // the commit stopped part way
        std::pair<const char*, const char*> writtenFirst; // stopped once this cell shows this
        std::pair<const char*, const char*> next;
        const char* longReads; // what the long formula after it reads
    };
    const char* longAfter = "=SUM(MAKEARRAY(200,200,LAMBDA(r,c,r*c+%1)))";
    const Case cases[] = {
        {"a spill grown over cells others read",
         {{"B1", "1"}, {"A1", "=SEQUENCE(B1)"}, {"D1", "=SUM(A2:A6)"}, {"E1", "=COUNT(A3:A6)"}},
         {"B1", "5"},
         {"A5", "5"},
         {"B1", "6"},
         "A1"},
        {"a computed reference read through a changed text",
         {{"B1", "10"}, {"H1", "1"}, {"G2", "=H1+1"}, {"B2", "=G2*2"}, {"C1", "B1"}, {"D1", "=INDIRECT(C1)"}},
         {"C1", "B2"},
         {"D1", "4"},
         {"H1", "5"},
         "D1"},
    };
    // Written in place as the editor writes a typed value.
    const auto type = [](Book& b, std::pair<const char*, const char*> edit) {
        b.m_calc.writeAndRecalculate(b.m_doc, 0, [&](Sheet& sheet) {
            const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(edit.first));
            Cell& cell = *sheet.cellPtr(p->row, p->col);
            cell.clearFormula();
            cell.setValue(QString::fromUtf8(edit.second));
            return QList<DependencyGraph::Key>{DependencyGraph::key(p->col, p->row)};
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Book b;
        b.m_doc = LumeraDocument({LumeraDocument::newSheet(QStringLiteral("One"), 8, 8)});
        for (const auto& [ref, text] : c.cells)
            b.set(0, ref, text);
        b.set(0, "F1", QString::fromLatin1(longAfter).arg(QLatin1String(c.longReads)).toUtf8().constData());
        b.m_calc.recalculateAll(b.m_doc);
        expectFresh(b.m_doc);

        b.m_calc.progress().setTiming(0, 0);
        b.m_calc.progress().setListener([&](const CalculationProgress::Report&) {
            if (b.shown(0, c.writtenFirst.first) == c.writtenFirst.second)
                b.m_calc.progress().requestStop();
        });
        type(b, c.stopped);
        b.m_calc.progress().setListener({});
        ASSERT_TRUE(b.m_calc.progress().stopRequested()) << "stopped in F1";
        EXPECT_EQ(b.shown(0, c.writtenFirst.first), c.writtenFirst.second);
        EXPECT_GT(b.m_calc.notCalculatedCount(), 0);
        expectFreshOrNotCalculated(b.m_doc, b.m_calc);

        type(b, c.next);
        EXPECT_FALSE(b.m_calc.progress().stopRequested());
        expectFresh(b.m_doc);
        EXPECT_EQ(b.m_calc.notCalculatedCount(), 0);
    }
}

// A formula a later command evaluates while a cell it reads is still left
// not calculated computes from that cell's stale value: it stays not
// calculated, with what reads it, on its sheet and on others. Readers on
// other sheets of a cell a stop left are not calculated either. F9 then
// brings every value to a fresh calculation's.
TEST(WorkbookCalculator, WhatReadsACellLeftNotCalculatedIsNotCalculatedEither) {
    struct Case {
        const char* name;
        std::vector<std::tuple<int, const char*, const char*>> cells;
        std::pair<const char*, const char*> next; // typed on One after the stop
    };
    const Case cases[] = {
        {"read on its sheet", {{0, "A1", "1"}, {0, "C4", "=A1+C1"}, {0, "D4", "=C4*2"}, {1, "A1", "=One!D4"}}, {"A1", "5"}},
        {"read through a computed reference",
         {{0, "A2", "1"}, {0, "A1", "3"}, {0, "A3", "4"}, {0, "C4", "=INDIRECT(\"A\"&A2)+C1"}},
         {"A2", "3"}},
        {"read on another sheet", {{0, "A1", "1"}, {1, "A1", "=One!A1+One!C1"}, {1, "B1", "=A1+1"}}, {"A1", "5"}},
        {"read where a formula left may spill",
         {{0, "D1", "=SEQUENCE(B1)"}, {0, "A6", "=SUM(D2:D4)"}, {1, "A1", "=One!D2"}, {1, "B1", "=A1+1"}},
         {"A1", "5"}},
        {"read on another sheet through its own", {{1, "A1", "=One!C1*100"}, {1, "B1", "=A1+1"}, {0, "D1", "=Two!B1"}}, {"A1", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Book b;
        b.set(0, "B1", "1").set(0, "C1", "=B1*10");
        for (const auto& [sheet, ref, text] : c.cells)
            b.set(sheet, ref, text);
        b.m_calc.recalculateAll(b.m_doc);
        expectFresh(b.m_doc);

        // Stopped before C1 is evaluated again.
        b.m_calc.progress().setTiming(0, 0);
        b.m_calc.progress().setListener([&](const CalculationProgress::Report& r) {
            if (!r.finished)
                b.m_calc.progress().requestStop();
        });
        b.commit(0, {{"B1", "2"}});
        b.m_calc.progress().setListener({});
        ASSERT_TRUE(b.m_calc.progress().stopRequested());
        EXPECT_EQ(b.shown(0, "C1"), "10");
        expectFreshOrNotCalculated(b.m_doc, b.m_calc);

        b.commit(0, {{c.next.first, c.next.second}});
        EXPECT_FALSE(b.m_calc.progress().stopRequested());
        EXPECT_EQ(b.shown(0, "C1"), "10") << "the stopped work is not started again";
        expectFreshOrNotCalculated(b.m_doc, b.m_calc);

        b.m_calc.recalculateAll(b.m_doc);
        expectFresh(b.m_doc);
        EXPECT_EQ(b.m_calc.notCalculatedCount(), 0);
    }
}

