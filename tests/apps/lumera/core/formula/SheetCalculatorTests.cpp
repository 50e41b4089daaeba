#include "formula/functions/FunctionArgs.h"
#include "formula/functions/FunctionLibrary.h"
#include "model/GridLimits.h"
#include "model/LumeraDocument.h"
#include "support/QtPrinters.h"
#include "formula/SheetCalculator.h"
#include "formula/WorkbookRecalc.h"
#include "formula/EvaluationBudget.h"
#include "platform/ParallelFor.h"

#include <QRandomGenerator>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// ARRAYOF(rows, cols, ...): a rows x cols array of the remaining arguments (or
// 1, 2, 3 ... when there are none), standing in for the array functions.
FormulaValue fnArrayOf(FunctionArgs& a) {
    const auto rows = a.integer(0), cols = a.integer(1);
    if (!rows.ok() || !cols.ok())
        return FormulaError::InvalidValue;
    FormulaArray out(*rows, *cols);
    int next = 2;
    for (qint64 r = 0; r < *rows; ++r) {
        for (qint64 c = 0; c < *cols; ++c)
            out.set(r, c, a.count() > 2 ? a.value(next++) : FormulaValue(double(r * *cols + c + 1)));
    }
    return FormulaValue::array(out);
}
// TICK(x): x, counting the evaluations.
std::atomic<int> g_ticks{0};
FormulaValue fnTick(FunctionArgs& a) {
    ++g_ticks;
    return a.value(0);
}
constexpr BuiltinFunction kTestFunctions[] = {{u"ARRAYOF", 2, BuiltinFunction::kAnyCount, fnArrayOf, u"v"},
                                              {u"TICK", 1, 1, fnTick, u"v"}};
const bool kRegistered = (FunctionLibrary::registerFamily(kTestFunctions), true);

class Script {
public:
    explicit Script(int rows = 12, int cols = 8) {
        m_doc.sheets = {LumeraDocument::newSheet(QStringLiteral("Sheet 1"), rows, cols)};
    }
    // Raw text into the grid before the full recalculation.
    Script& set(const char* ref, const char* text) {
        const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
        m_doc.sheets[0].cellPtr(p->row, p->col)->setValue(QString::fromUtf8(text));
        return *this;
    }
    void recalculateAll() {
        m_calc.setSheet(m_doc.sheets[0]);
        m_calc.setWorkbook(m_doc.sheets, m_doc.sheets[0].name, m_doc.namedRanges);
        m_calc.recalculateAll();
    }
    // A value typed into one cell and committed.
    void commit(const char* ref, const char* text) { commit({{ref, text}}); }
    // Values written into several cells and committed at once (a paste).
    void commit(std::initializer_list<std::pair<const char*, const char*>> edits) {
        QList<CellRef> changed;
        for (const auto& [ref, text] : edits) {
            const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
            Cell cell = m_calc.sheet().cellAt(p->row, p->col);
            cell.clearFormula();
            // A formula typed anew holds no result until it is computed, as
            // the window's commit writes it.
            if (text[0] == '=')
                cell.clearComputedValue();
            cell.setValue(QString::fromUtf8(text));
            m_calc.setCell(p->row, p->col, cell);
            changed.append(CellRef{p->col, p->row, {}});
        }
        m_calc.recalculate(changed);
    }
    const Cell& cell(const char* ref) const {
        const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
        return m_calc.sheet().cellAt(p->row, p->col);
    }
    QString shown(const char* ref) const { return cell(ref).displayValue(); }

    LumeraDocument m_doc;
    SheetCalculator m_calc;
};

} // namespace

TEST(SheetCalculator, PromotesAndComputes) {
    Script s;
    s.set("A1", "=1+2").set("A2", "=SUM(A1:A1)*2").set("A3", "=*1").set("A4", "=SUM(A1:A2");
    s.recalculateAll();
    EXPECT_EQ(s.cell("A1").formula(), "1+2");
    EXPECT_EQ(s.cell("A1").value(), "");
    EXPECT_EQ(s.cell("A1").computedValue(), "3");
    EXPECT_EQ(s.shown("A2"), "6");
    EXPECT_EQ(s.shown("A3"), "#ERROR: Unexpected token in formula");
    EXPECT_EQ(s.shown("A4"), "#ERROR: Unexpected token");

    s.commit("B1", "=A2+1");
    EXPECT_EQ(s.shown("B1"), "7");
    s.commit("A1", "=10");
    EXPECT_EQ(s.shown("A2"), "20");
    EXPECT_EQ(s.shown("B1"), "21");
    // A formula that stops parsing shows its error and no longer depends on A1.
    s.commit("B1", "=A1+");
    EXPECT_EQ(s.shown("B1"), "#ERROR: Unexpected end of formula");
    EXPECT_TRUE(s.m_calc.graph().dependents(DependencyGraph::key(0, 0)) ==
                QList<DependencyGraph::Key>{DependencyGraph::key(0, 1)});
    s.commit("C1", "7");
    EXPECT_EQ(s.cell("C1").computedValue(), "7");
    s.commit("C1", "");
    EXPECT_EQ(s.cell("C1").computedValue(), "");
}

TEST(SheetCalculator, FormulasKnowTheirOwnCell) {
    Script s;
    s.set("C5", "=ROW()*100+COLUMN()");
    s.recalculateAll();
    EXPECT_EQ(s.shown("C5"), "503");
    s.commit("B2", "=ROW()");
    EXPECT_EQ(s.shown("B2"), "2");
}

// ISFORMULA tells a formula and a spilled value apart from typed values, and
// follows a cell typed over. A range where one value is asked is its cell in
// the formula's row (none outside, which holds no formula); SUMPRODUCT reads
// it whole.
TEST(SheetCalculator, IsFormulaTellsFormulasFromValues) {
    Script s;
    s.set("A1", "=1+2").set("A2", "3").set("A3", "=SEQUENCE(2)");
    s.set("B1", "=ISFORMULA(A1)").set("B2", "=ISFORMULA(A2)").set("B3", "=ISFORMULA(A4)");
    s.set("B4", "=ISFORMULA(A1:A2)").set("B5", "=ISFORMULA(C9)").set("B6", "=ISFORMULA(1)");
    s.set("C1", "=ISFORMULA(A1:A4)").set("C2", "=ISFORMULA(A1:A4)").set("C4", "=SUM(ISFORMULA(A1:A4)*1)");
    s.set("C5", "=SUMPRODUCT(ISFORMULA(A1:A4)*1)").set("C6", "=SUM(ISFORMULA(A1:A4)*1)");
    s.recalculateAll();
    const std::pair<const char*, const char*> expected[] = {
        {"B1", "TRUE"}, {"B2", "FALSE"}, {"B3", "TRUE"}, {"B4", "FALSE"}, {"B5", "FALSE"}, {"B6", "FALSE"},
        {"C1", "TRUE"}, {"C2", "FALSE"}, {"C4", "1"},    {"C5", "3"},     {"C6", "0"}};
    for (const auto& [ref, shown] : expected)
        EXPECT_EQ(s.shown(ref), shown) << ref;
    s.commit("A1", "3");
    EXPECT_EQ(s.shown("B1"), "FALSE");
}

TEST(SheetCalculator, ErrorsTravelAcrossCells) {
    Script s;
    s.set("A1", "=1/0").set("B1", "=A1+1").set("C1", "=SUM(A1,5)").set("D1", "=FOO(1)").set("E1", "=D1");
    s.recalculateAll();
    EXPECT_EQ(s.shown("B1"), "#DIV/0!");
    EXPECT_EQ(s.shown("C1"), "#DIV/0!");
    EXPECT_EQ(s.shown("E1"), "#NAME? (FOO)");
}

TEST(SheetCalculator, Cycles) {
    Script s;
    s.set("A1", "=A1+1").set("B1", "=C1").set("C1", "=B1").set("D1", "=B1").set("E1", "=5");
    s.recalculateAll();
    for (const char* ref : {"A1", "B1", "C1", "D1"})
        EXPECT_EQ(s.shown(ref), "#CIRC!") << ref;
    EXPECT_EQ(s.shown("E1"), "5");
    // Breaking the cycle releases the cells behind it; closing one marks them.
    s.commit("C1", "3");
    EXPECT_EQ(s.shown("B1"), "3");
    EXPECT_EQ(s.shown("D1"), "3");
    s.commit("C1", "=D1");
    for (const char* ref : {"B1", "C1", "D1"})
        EXPECT_EQ(s.shown(ref), "#CIRC!") << ref;
}

TEST(SheetCalculator, CommitsEvaluateInDependencyOrder) {
    Script s;
    // C1 reads A1 directly and through B1; it must see B1's new value.
    s.set("A1", "1").set("B1", "=A1*10").set("C1", "=A1+B1");
    s.recalculateAll();
    EXPECT_EQ(s.shown("C1"), "11");
    s.commit("A1", "2");
    EXPECT_EQ(s.shown("C1"), "22");
}

// The cells a sheet's spills fill share one budget: a result past it spills
// nothing, however few bytes of formulas ask for it.
TEST(SheetCalculator, SpillsShareOneBudgetOfCells) {
    Script s;
    for (const char* origin : {"A1", "B1", "C1", "D1"})
        s.set(origin, "=SEQUENCE(1000000)");
    s.set("E1", "=SEQUENCE(200000)").set("G1", "=SUM(A:D)");
    s.recalculateAll();
    EXPECT_EQ(s.shown("D1000000"), "1000000");
    EXPECT_EQ(s.shown("E1"), "#SPILL!");
    EXPECT_FALSE(s.cell("E2").isSpillResult());
    EXPECT_EQ(s.shown("G1"), "2000002000000");
    // The room a result leaves is there for the next.
    s.commit("A1", "=SEQUENCE(2)");
    s.commit("E1", "=SEQUENCE(200000)");
    EXPECT_EQ(s.shown("E200000"), "200000");
}

TEST(SheetCalculator, Spill) {
    Script s;
    s.set("A1", "=ARRAYOF(3,1)").set("B1", "=SUM(A1:A3)").set("C1", "=A3*2");
    s.recalculateAll();
    EXPECT_EQ(s.shown("A1"), "1");
    EXPECT_EQ(s.shown("A2"), "2");
    EXPECT_EQ(s.shown("A3"), "3");
    EXPECT_FALSE(s.cell("A1").isSpillResult());
    EXPECT_TRUE(s.cell("A2").isSpillResult());
    EXPECT_TRUE(s.cell("A3").isSpillResult());
    EXPECT_EQ(s.shown("B1"), "6");
    EXPECT_EQ(s.shown("C1"), "6");

    s.commit("A3", "x");
    EXPECT_EQ(s.shown("A1"), "#SPILL!");
    EXPECT_FALSE(s.cell("A2").isSpillResult());
    EXPECT_FALSE(s.cell("A2").hasComputedValue());
    EXPECT_EQ(s.shown("C1"), "#VALUE!");
    s.commit("A3", "");
    EXPECT_EQ(s.shown("A3"), "3");
    EXPECT_EQ(s.shown("C1"), "6");

    // Re-spilling into its own area, then changing the origin releases it.
    s.commit("A1", "=ARRAYOF(2,2)");
    EXPECT_EQ(s.shown("A1"), "#SPILL!"); // B1 holds a formula
    s.commit("B1", "");
    EXPECT_EQ(s.shown("B2"), "4");
    EXPECT_FALSE(s.cell("A3").isSpillResult());
    s.commit("A1", "5");
    EXPECT_EQ(s.shown("A1"), "5");
    EXPECT_FALSE(s.cell("B2").hasComputedValue());
    EXPECT_FALSE(s.cell("B2").isSpillResult());
}

// A ragged array spills row by row as it stands: a value beside its short
// row does not block it.
TEST(SheetCalculator, ARaggedArraySpillsAsItStands) {
    Script s;
    s.set("A1", "=TEXTSPLIT(\"a,b;c\", \",\", \";\")").set("B2", "x");
    s.recalculateAll();
    EXPECT_EQ(s.shown("A1"), "a");
    EXPECT_EQ(s.shown("B1"), "b");
    EXPECT_EQ(s.shown("A2"), "c");
    EXPECT_EQ(s.shown("B2"), "x");
    EXPECT_FALSE(s.cell("B2").isSpillResult());
}

TEST(SheetCalculator, SpillGrowsTheGrid) {
    Script s(2, 2);
    s.set("B2", "=ARRAYOF(3,4)");
    s.recalculateAll();
    ASSERT_EQ(s.m_calc.sheet().rowCount(), 4);
    EXPECT_EQ(s.m_calc.sheet().cellAt(3, 4).computedValue(), "12");
    // An empty array shows nothing.
    Script e;
    e.set("A1", "=ARRAYOF(0,0)");
    e.recalculateAll();
    EXPECT_EQ(e.shown("A1"), "");
}

TEST(SheetCalculator, SheetsAndNames) {
    Script s;
    Sheet other = LumeraDocument::newSheet(QStringLiteral("Sheet2"), 5, 5);
    other.cellPtr(0, 0)->setValue(QStringLiteral("40"));
    s.m_doc.sheets.append(other);
    s.m_doc.namedRanges = {NamedRange{{}, QStringLiteral("Total"), std::nullopt, 0, 0, 0, 2, {}, false, {}},
                           NamedRange{{}, QStringLiteral("total"), QStringLiteral("sheet 1"), 1, 0, 1, 2, {}, false, {}},
                           NamedRange{{}, QStringLiteral("Elsewhere"), QStringLiteral("Sheet2"), 0, 0, 0, 0, {}, true, {}},
                           NamedRange{{}, QStringLiteral("Local"), QStringLiteral("Sheet2"), 0, 0, 0, 0, {}, false, {}},
                           NamedRange{{}, QStringLiteral("Twice"), std::nullopt, 0, 0, 0, 0, QStringLiteral("B2*2"), false, {}}};
    s.set("A1", "1").set("A2", "2").set("B1", "10").set("B2", "20");
    s.set("C1", "=TOTAL()").set("C2", "=Elsewhere()").set("C3", "=sheet2!A1+1").set("C4", "=Nowhere!A1");
    s.set("C5", "=SUM(Nowhere!A1:B2)").set("C6", "='Sheet 1'!C8").set("C7", "=SUM(total())").set("C8", "=C1");
    s.set("D1", "=Twice+SUM(Total)").set("D2", "=Local").set("D3", "=Sheet2!Local");
    s.set("E2", "=Total").set("E4", "=Total");
    s.recalculateAll();
    // Where one value is asked, a name of several cells is its cell in the formula's row.
    EXPECT_EQ(s.shown("C1"), "10");
    EXPECT_EQ(s.shown("E2"), "20");
    EXPECT_EQ(s.shown("E4"), "#VALUE!");
    EXPECT_EQ(s.shown("C2"), "40"); // a range name on another sheet reads that sheet
    EXPECT_EQ(s.shown("C3"), "41");
    EXPECT_EQ(s.shown("C4"), "#REF!");
    EXPECT_EQ(s.shown("C5"), "#REF!");
    EXPECT_EQ(s.shown("C8"), "10");
    EXPECT_EQ(s.shown("C6"), "10"); // naming its own sheet reads it as recalculated
    EXPECT_EQ(s.shown("C7"), "30");
    EXPECT_EQ(s.shown("D1"), "70");
    // A name scoped to another sheet needs that sheet's prefix.
    EXPECT_EQ(s.shown("D2"), "#NAME?");
    EXPECT_EQ(s.shown("D3"), "40");
    // The name's cells are precedents, an expression name's too.
    s.commit("B2", "25");
    EXPECT_EQ(s.shown("E2"), "25");
    EXPECT_EQ(s.shown("C7"), "35");
    EXPECT_EQ(s.shown("D1"), "85");
}

// An intersection reads only the cells its sides share: the formula's own
// row beside a named column is no cycle, and an edit of the shared cell reaches it.
TEST(SheetCalculator, IntersectionsReadOnlyTheCellsTheirSidesShare) {
    Script s;
    NamedRange price;
    price.name = QStringLiteral("Price");
    price.startCol = 1;
    price.startRow = 1;
    price.endCol = 1;
    price.endRow = 4;
    s.m_doc.namedRanges = {price};
    s.set("B2", "10").set("B3", "20").set("C3", "=(Price $3:$3)*2").set("D3", "=SUM(B1:B5 B3:D3)");
    s.recalculateAll();
    EXPECT_EQ(s.shown("C3"), "40");
    EXPECT_EQ(s.shown("D3"), "20");
    s.commit("B3", "25");
    EXPECT_EQ(s.shown("C3"), "50");
    EXPECT_EQ(s.shown("D3"), "25");
}

// A name read through many others follows its cells as far as the evaluation
// reads names; one that names another twice is followed once for each.
TEST(SheetCalculator, NamesThroughManyNamesFollowTheirCells) {
    Script s;
    const auto name = [](const QString& n, const QString& formula) {
        NamedRange range;
        range.name = n;
        range.formula = formula;
        return range;
    };
    s.m_doc.namedRanges = {name("N_0", "A1*2"), name("M_0", "A1")};
    for (int i = 1; i <= 12; ++i)
        s.m_doc.namedRanges.append(name(QStringLiteral("N_%1").arg(i), QStringLiteral("N_%1+N_%1").arg(i - 1)));
    for (int i = 1; i <= 40; ++i)
        s.m_doc.namedRanges.append(name(QStringLiteral("M_%1").arg(i), QStringLiteral("M_%1+1").arg(i - 1)));
    s.set("A1", "1").set("B1", "=N_12").set("B2", "=M_40");
    s.recalculateAll();
    EXPECT_EQ(s.shown("B1"), "8192");
    EXPECT_EQ(s.shown("B2"), "41");
    s.commit("A1", "2");
    EXPECT_EQ(s.shown("B1"), "16384");
    EXPECT_EQ(s.shown("B2"), "42");
}

// A name of a range is that range wherever a function takes a table, a range
// or an array: workbook and sheet names, whole columns, another sheet's cells,
// and INDIRECT and INDEX giving a reference.
TEST(SheetCalculator, NamesOfRangesServeAsTablesAndArrays) {
    Script s(24, 12);
    Sheet other = LumeraDocument::newSheet(QStringLiteral("Other"), 8, 6);
    for (int r = 0; r < 5; ++r) {
        other.cellPtr(r, 0)->setValue(QString::number(r + 1));
        other.cellPtr(r, 1)->setValue(QString::number(7 * (r + 1)));
        other.cellPtr(6, r)->setValue(QString::number(r + 1));
        other.cellPtr(7, r)->setValue(QString(QChar(u'a' + r)));
    }
    s.m_doc.sheets.append(other);
    const auto range = [](const char* name, std::optional<QString> sheet, int c0, int r0, int c1, int r1,
                          bool workbook) {
        return NamedRange{.name = QString::fromUtf8(name), .sheetName = sheet, .startCol = c0, .startRow = r0,
                          .endCol = c1, .endRow = r1, .formula = {}, .workbookScope = workbook, .base = {}};
    };
    const QString here = QStringLiteral("Sheet 1");
    s.m_doc.namedRanges = {range("Prices", here, 0, 0, 2, 4, true),
                           range("Local", here, 0, 0, 2, 4, false),
                           range("Columns", here, 0, 0, 2, kMaxRows - 1, true),
                           range("Away", QStringLiteral("Other"), 0, 0, 1, 4, true),
                           range("Across", QStringLiteral("Other"), 0, 6, 4, 7, true),
                           range("Keys", here, 4, 0, 4, 4, true)};
    const char* keys[] = {"15", "3", "8", "23", "12"};
    for (int r = 1; r <= 5; ++r) {
        const QByteArray row = QByteArray::number(r);
        s.set(("A" + row).constData(), row.constData());
        s.set(("B" + row).constData(), QByteArray::number(10 * r).constData());
        s.set(("C" + row).constData(), QByteArray::number(100 * r).constData());
        s.set(("E" + row).constData(), keys[r - 1]);
    }
    s.set("G1", "A1:C5");
    const struct {
        const char* formula;
        const char* shown;
    } cases[] = {
        {"=VLOOKUP(3,Prices,2,FALSE)", "30"},
        {"=VLOOKUP(3,Local,3,FALSE)", "300"},
        {"=VLOOKUP(3,Columns,2,FALSE)", "30"},
        {"=VLOOKUP(3.5,Columns,2)", "30"},
        {"=VLOOKUP(3,Away,2,FALSE)", "21"},
        {"=VLOOKUP(3,INDIRECT(G1),3,FALSE)", "300"},
        {"=VLOOKUP(3,INDIRECT(\"Other!A1:B5\"),2,FALSE)", "21"},
        {"=VLOOKUP(4,A1:INDEX(C1:C5,5),2,FALSE)", "40"},
        {"=VLOOKUP(9,Prices,2,FALSE)", "#N/A"},
        {"=VLOOKUP(3,Prices,4,FALSE)", "#REF!"},
        {"=HLOOKUP(3,Across,2,FALSE)", "c"},
        {"=HLOOKUP(3,INDIRECT(\"Other!A7:E8\"),2,FALSE)", "c"},
        // A cell alone is a table of one cell.
        {"=VLOOKUP(2,A2,1,FALSE)", "2"},
        {"=INDEX(SORT(Keys),1)", "3"},
        {"=INDEX(SORT(Keys,1,-1),2)", "15"},
        {"=COLUMNS(TRANSPOSE(Keys))", "5"},
        {"=ROWS(UNIQUE(Keys))", "5"},
        {"=SUM(FILTER(Keys,Keys>10))", "50"},
        {"=SUM(TRANSPOSE(INDIRECT(\"E1:E5\")))", "61"},
    };
    for (int i = 0; i < int(std::size(cases)); ++i)
        s.set(QStringLiteral("K%1").arg(i + 1).toUtf8().constData(), cases[i].formula);
    s.recalculateAll();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].formula);
        EXPECT_EQ(s.shown(QStringLiteral("K%1").arg(i + 1).toUtf8().constData()), cases[i].shown);
    }
}

TEST(SheetCalculator, RelativeNamesReadFromTheCellUsingThem) {
    for (const bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "in parallel" : "on one thread");
        Script s(12, 8);
        s.m_calc.setParallel(parallel, 1);
        Sheet other = LumeraDocument::newSheet(QStringLiteral("Sheet2"), 8, 4);
        other.cellPtr(4, 1)->setValue(QStringLiteral("9"));
        s.m_doc.sheets.append(other);
        const auto name = [](const char* text, const char* formula, std::optional<NameBase> base) {
            return NamedRange{
                .name = QString::fromUtf8(text), .sheetName = {}, .formula = QString::fromUtf8(formula), .base = base};
        };
        s.m_doc.namedRanges = {name("rel", "A1+B1", NameBase{2, 0}),         // written in C1
                               name("mixed", "$A1*B$1", NameBase{2, 0}),     // $ parts stay
                               name("up", "A1", NameBase{2, 2}),             // two up and left of C3
                               name("rng", "A1:A3", NameBase{3, 0}),         // a range from D1
                               name("away", "Sheet2!A1*10", NameBase{2, 0}), // another sheet
                               name("twice", "rel*2", std::nullopt),         // through a relative name
                               name("fixed", "A2", std::nullopt)};           // no base: as written
        for (int r = 1; r <= 6; ++r) {
            s.set(QStringLiteral("A%1").arg(r).toUtf8().constData(), QByteArray::number(r).constData());
            s.set(QStringLiteral("B%1").arg(r).toUtf8().constData(), QByteArray::number(10 * r).constData());
            s.set(QStringLiteral("C%1").arg(r).toUtf8().constData(), "=rel*2"); // one shape down the column
        }
        s.set("D2", "=SUM(rng)").set("E5", "=SUM(rng)").set("D3", "=mixed").set("D4", "=mixed");
        s.set("F5", "=up").set("A8", "=up").set("D5", "=away").set("D6", "=twice").set("F2", "=fixed");
        s.set("D1", "=ROWS(rng)*100+SUM(rng)");
        s.recalculateAll();
        const struct {
            const char* ref;
            const char* shown;
        } cases[] = {{"C1", "22"}, {"C5", "110"}, {"D2", "9"},   {"E5", "110"}, {"D3", "66"}, {"D4", "88"},
                     {"F5", "66"}, {"A8", "0"},   {"D5", "90"},  {"D6", "384"}, {"F2", "2"},  {"D1", "306"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.ref);
            EXPECT_EQ(s.shown(c.ref), c.shown);
        }
        // The cells a relative name reads from a cell are that cell's precedents.
        s.commit("A5", "7");
        EXPECT_EQ(s.shown("C5"), "114");
        EXPECT_EQ(s.shown("C4"), "88");
        EXPECT_EQ(s.shown("E5"), "110");
        s.commit("A4", "1");
        EXPECT_EQ(s.shown("D2"), "6");
        EXPECT_EQ(s.shown("D4"), "22");
        s.commit("D3", "5");
        EXPECT_EQ(s.shown("F5"), "5");
    }
}

TEST(SheetCalculator, WholeColumnsFollowEveryCellOfTheColumn) {
    Script s;
    s.set("A1", "1").set("A2", "2").set("C1", "=SUM(A:A)").set("C2", "=SUM(A:A)*2").set("D5", "=SUM(1:1)");
    s.recalculateAll();
    EXPECT_EQ(s.shown("C1"), "3");
    EXPECT_EQ(s.shown("C2"), "6");
    EXPECT_EQ(s.shown("D5"), "4");
    s.commit("A400", "10");
    EXPECT_EQ(s.shown("C1"), "13");
    EXPECT_EQ(s.shown("C2"), "26");
}

// The columns of a whole-column range past the grid's last one are blank
// columns of it: the range keeps its width, so its positions still meet
// those of the range beside it.
TEST(SheetCalculator, WholeColumnsPastTheGridKeepTheirWidth) {
    Script s(12, 8); // columns A to H
    s.set("F1", "x").set("A1", "100").set("H2", "x").set("C2", "7").set("G3", "y").set("A3", "9");
    s.set("E1", "=SUMIF(F:I,\"x\",A:D)").set("E2", "=SUMIFS(A:D,F:I,\"x\")");
    s.set("E3", "=COUNTBLANK(F:J)").set("E4", "=COUNTIF(H:J,\"\")").set("E5", "=COUNTIF(I:J,\"\")");
    s.set("E6", "=SUMIF(G:J,\"y\",A:D)");
    s.recalculateAll();
    EXPECT_EQ(s.shown("E1"), "107");
    EXPECT_EQ(s.shown("E2"), "107");
    // Five columns of a million rows, less the three cells that hold something.
    EXPECT_EQ(s.shown("E3"), QString::number(5 * 1048576 - 3));
    EXPECT_EQ(s.shown("E4"), QString::number(3 * 1048576 - 1));
    EXPECT_EQ(s.shown("E5"), QString::number(2 * 1048576));
    EXPECT_EQ(s.shown("E6"), "9");
}

// UNIQUE over a whole column holds its blank rows as one blank, however many
// rows the sheet stores: just the data's five, or blank rows below them.
TEST(SheetCalculator, UniqueOverAWholeColumnHoldsItsBlanksWhateverRowsAreStored) {
    const struct {
        const char* formula;
        const char* shown;
    } cases[] = {
        {"=ROWS(UNIQUE(A:A))", "4"},
        {"=INDEX(UNIQUE(A:A),4)", "0"},
        {"=ROWS(UNIQUE(A:A&\"\"))", "4"},
        // The blanks are many: never among the values that occur once.
        {"=ROWS(UNIQUE(A:A,FALSE,TRUE))", "1"},
        {"=ROWS(UNIQUE(A:A&\"\",FALSE,TRUE))", "1"},
        {"=ROWS(UNIQUE(A1:A5))", "3"},
    };
    for (const int rows : {5, 6, 40}) {
        SCOPED_TRACE(rows);
        // The formulas along row 5, each in a column of its own.
        Script s(rows, 8);
        s.set("A1", "a").set("A2", "b").set("A3", "a").set("A4", "c").set("A5", "b");
        const auto at = [](int i) { return QByteArray(1, char('C' + i)) + "5"; };
        for (int i = 0; i < int(std::size(cases)); ++i)
            s.set(at(i).constData(), cases[i].formula);
        s.recalculateAll();
        for (int i = 0; i < int(std::size(cases)); ++i) {
            SCOPED_TRACE(cases[i].formula);
            EXPECT_EQ(s.shown(at(i).constData()), cases[i].shown);
        }
    }
}

// A range between references that functions make reads every cell between
// them: a change there, outside the functions' own arguments, is followed.
TEST(SheetCalculator, RangesBetweenFunctionsFollowTheCellsBetween) {
    Script s;
    for (int r = 1; r <= 6; ++r)
        s.set(QStringLiteral("A%1").arg(r).toUtf8().constData(), QByteArray::number(r).constData());
    s.set("C1", "=SUM(INDEX(A1:A2,2):A6)").set("C2", "=SUM(A1:INDEX(A1:A9,C3))").set("C3", "3");
    s.recalculateAll();
    EXPECT_EQ(s.shown("C1"), "20");
    EXPECT_EQ(s.shown("C2"), "6");
    s.commit("A4", "40");
    EXPECT_EQ(s.shown("C1"), "56");
    s.commit("C3", "4");
    EXPECT_EQ(s.shown("C2"), "46");
}

TEST(SheetCalculator, BlankCellsAddNothing) {
    Script s;
    s.set("A1", "1").set("A2", "2").set("B1", "=SUM(A1:A6)").set("B2", "=PRODUCT(A1:A3)");
    s.set("B3", "=SUBTOTAL(2,A1:A6)")
        .set("B4", "=SUBTOTAL(1,A1:A6)")
        .set("B5", "=A5+1")
        .set("B6", "=A5&\"x\"");
    s.recalculateAll();
    EXPECT_EQ(s.shown("B1"), "3");
    EXPECT_EQ(s.shown("B2"), "2");
    EXPECT_EQ(s.shown("B3"), "2");
    EXPECT_EQ(s.shown("B4"), "1.5");
    EXPECT_EQ(s.shown("B5"), "1");
    EXPECT_EQ(s.shown("B6"), "x");
}

// Random sheets of formulas, random commits: after each commit the kept
// calculator agrees cell by cell with a full recalculation of a copy.
TEST(SheetCalculator, CommitsMatchFullRecalculation) {
    QRandomGenerator rng(20261212);
    const int rows = 20, cols = 15;
    const auto randomRef = [&] {
        return LumeraDocument::cellLabel(int(rng.bounded(cols)), int(rng.bounded(rows)));
    };
    const auto randomText = [&]() -> QString {
        switch (rng.bounded(12)) {
        case 10:
            return QStringLiteral("=Block()*ROW()");
        case 11:
            return QStringLiteral("=") + randomRef() + QStringLiteral("&\"x\"");
        case 0:
            return QString::number(rng.bounded(100));
        case 1:
            return QString();
        case 2:
            return QStringLiteral("=SUM(") + randomRef() + u':' + randomRef() + u')';
        case 3:
            return QStringLiteral("=ARRAYOF(") + QString::number(rng.bounded(1, 4)) + u',' +
                   QString::number(rng.bounded(1, 3)) + u')';
        case 4:
            return QStringLiteral("=") + randomRef() + QStringLiteral("*2");
        case 5:
            return QStringLiteral("=IF(") + randomRef() + QStringLiteral(">3,1,2)");
        case 6:
            return QStringLiteral("=1/") + randomRef();
        default:
            return QStringLiteral("=") + randomRef() + u'+' + randomRef();
        }
    };
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Sheet 1"), rows, cols);
        for (int i = 0; i < 250; ++i) {
            const auto p = LumeraDocument::parseCellRef(randomRef());
            sheet.cellPtr(p->row, p->col)->setValue(randomText());
        }
        const QList<NamedRange> names{NamedRange{{}, QStringLiteral("Block"), std::nullopt, 2, 3, 4, 8, {}, false, {}}};
        SheetCalculator kept(sheet);
        kept.setWorkbook({sheet}, sheet.name, names);
        kept.recalculateAll();
        for (int commit = 0; commit < 25; ++commit) {
            const auto p = LumeraDocument::parseCellRef(randomRef());
            Cell cell = kept.sheet().cellAt(p->row, p->col);
            cell.clearFormula();
            cell.setValue(randomText());
            kept.setCell(p->row, p->col, cell);
            kept.recalculate(CellRef{p->col, p->row, {}});

            SheetCalculator fresh(kept.sheet());
            fresh.setWorkbook({sheet}, sheet.name, names);
            fresh.recalculateAll();
            const Sheet& a = kept.sheet();
            const Sheet& b = fresh.sheet();
            ASSERT_EQ(a.rowCount(), b.rowCount());
            ASSERT_EQ(a.columnCount(), b.columnCount());
            for (int r = 0; r < a.rowCount(); ++r) {
                for (int c = 0; c < a.columnCount(); ++c) {
                    const QString where = LumeraDocument::cellLabel(int(c), int(r)) +
                                          QStringLiteral(" after ") +
                                          LumeraDocument::cellLabel(p->col, p->row) + u'=' + cell.value();
                    ASSERT_EQ(a.cellAt(r, c).displayValue(), b.cellAt(r, c).displayValue()) << where.toStdString();
                    ASSERT_EQ(a.cellAt(r, c).isSpillResult(), b.cellAt(r, c).isSpillResult()) << where.toStdString();
                }
            }
        }
    }
}

// Blocks of cells cleared or overwritten at once (clearing a selection, a
// paste) over random formulas reading cells and ranges of them, with and
// without arrays on the sheet: the results equal a full recalculation's.
TEST(SheetCalculator, BlockCommitsMatchFullRecalculation) {
    QRandomGenerator rng(20261213);
    const int rows = 24, cols = 10;
    const auto randomRef = [&] { return LumeraDocument::cellLabel(int(rng.bounded(cols)), int(rng.bounded(rows))); };
    for (int trial = 0; trial < 16; ++trial) {
        SCOPED_TRACE(trial);
        const bool arrays = trial % 2 == 1;
        const auto randomText = [&]() -> QString {
            switch (rng.bounded(8)) {
            case 0:
            case 1:
                return QString::number(rng.bounded(100));
            case 2:
                return QString();
            case 3:
                return QStringLiteral("=SUM(") + randomRef() + u':' + randomRef() + u')';
            case 4:
                return arrays ? QStringLiteral("=ARRAYOF(2,2)") : QStringLiteral("=COUNT(A1:B30)");
            case 5:
                return QStringLiteral("=") + randomRef() + QStringLiteral("*2");
            default:
                return QStringLiteral("=") + randomRef() + u'+' + randomRef();
            }
        };
        Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Sheet 1"), rows, cols);
        for (int i = 0; i < 160; ++i) {
            const auto p = LumeraDocument::parseCellRef(randomRef());
            sheet.cellPtr(p->row, p->col)->setValue(randomText());
        }
        SheetCalculator kept(sheet);
        kept.setWorkbook({sheet}, sheet.name, {});
        kept.recalculateAll();
        for (int commit = 0; commit < 12; ++commit) {
            const int left = int(rng.bounded(cols)), top = int(rng.bounded(rows));
            const int right = std::min(cols - 1, left + int(rng.bounded(4))),
                      bottom = std::min(rows - 1, top + int(rng.bounded(12)));
            const bool clearing = rng.bounded(2) == 0;
            QList<CellRef> changed;
            for (int c = left; c <= right; ++c) {
                for (int r = top; r <= bottom; ++r) {
                    Cell cell = kept.sheet().cellAt(r, c);
                    cell.clearFormula();
                    cell.setValue(clearing ? QString() : randomText());
                    kept.setCell(r, c, cell);
                    changed.append(CellRef{c, r, {}});
                }
            }
            kept.recalculate(changed);

            SheetCalculator fresh(kept.sheet());
            fresh.setWorkbook({sheet}, sheet.name, {});
            fresh.recalculateAll();
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < cols; ++c) {
                    SCOPED_TRACE(LumeraDocument::cellLabel(c, r).toStdString());
                    ASSERT_EQ(kept.sheet().cellAt(r, c).displayValue(), fresh.sheet().cellAt(r, c).displayValue());
                    ASSERT_EQ(kept.sheet().cellAt(r, c).isSpillResult(), fresh.sheet().cellAt(r, c).isSpillResult());
                }
            }
        }
    }
}

TEST(WorkbookRecalc, RecalculatesEverySheet) {
    LumeraDocument doc;
    doc.sheets.append(LumeraDocument::newSheet(QStringLiteral("Two"), 3, 3));
    doc.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("=2+3"));
    doc.sheets[1].cellPtr(0, 0)->setValue(QStringLiteral("='Sheet 1'!A1*2"));
    doc.sheets[1].cellPtr(0, 1)->setValue(QStringLiteral("=ARRAYOF(1,5)"));
    ASSERT_TRUE(WorkbookRecalc::recalculateAll(doc));
    EXPECT_EQ(doc.sheets[0].cellAt(0, 0).computedValue(), "5");
    // Two comes after Sheet 1 and reads its results.
    EXPECT_EQ(doc.sheets[1].cellAt(0, 0).computedValue(), "10");
    EXPECT_EQ(doc.sheets[1].columnCount(), 6);

    // A sheet that names itself reads its own results.
    LumeraDocument self;
    self.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("=1+1"));
    self.sheets[0].cellPtr(0, 1)->setValue(QStringLiteral("='sheet 1'!A1&\"|\"&A1"));
    ASSERT_TRUE(WorkbookRecalc::recalculateAll(self));
    EXPECT_EQ(self.sheets[0].cellAt(0, 1).computedValue(), "2|2");
}

// ROW, COLUMN, ROWS and COLUMNS read no values: a reference to their own
// cell (the running counter =ROWS($A$2:A2)) is no cycle, alone or in a
// larger formula, typed in or recalculated; a value read beside it still is.
TEST(SheetCalculator, PlaceFunctionsReadingTheirOwnCellAreNoCycle) {
    for (const bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "in parallel" : "on one thread");
        Script s(12, 10);
        s.m_calc.setParallel(parallel, 1);
        s.m_doc.namedRanges = {NamedRange{{}, QStringLiteral("Block"), std::nullopt, 4, 0, 4, 3, {}, false, {}}};
        for (const char* ref : {"A2", "A3", "A4", "A5"})
            s.set(ref, QStringLiteral("=ROWS($A$2:%1)").arg(QString::fromLatin1(ref)).toUtf8().constData());
        s.set("I1", "=ROW(I1)").set("C3", "=COLUMN(C3)*10+COLUMNS(A3:C3)").set("E2", "=ROWS(Block)");
        s.set("F1", "=ROW(F1)+F1").set("G1", "=ROWS(G1:G2)+SUM(G1:G2)");
        s.recalculateAll();
        const struct {
            const char* ref;
            const char* shown;
        } cases[] = {{"A2", "1"}, {"A5", "4"}, {"I1", "1"}, {"C3", "33"}, {"E2", "4"}, {"F1", "#CIRC!"}, {"G1", "#CIRC!"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.ref);
            EXPECT_EQ(s.shown(c.ref), c.shown);
        }
        s.commit("A6", "=ROWS($A$2:A6)");
        EXPECT_EQ(s.shown("A6"), "5");
        s.commit("I2", "=ROW(I2)*2");
        EXPECT_EQ(s.shown("I2"), "4");
    }
}

// A function Lumera lacks is #NAME? without reading its arguments: a range
// holding its own cell is no cycle there, typed in or recalculated; LAMBDA's
// references are still read by the function it is given to.
TEST(SheetCalculator, FunctionsLumeraLacksReadNoCells) {
    Script s;
    s.set("A1", "1").set("A2", "=CELL(\"width\",A:A)").set("B1", "=SHEETS(B1:B3)+B1");
    s.set("C1", "=SUM(MAKEARRAY(1,1,LAMBDA(r,c,A1*2)))");
    s.recalculateAll();
    EXPECT_EQ(s.shown("A2"), "#NAME? (CELL)");
    EXPECT_EQ(s.shown("B1"), "#CIRC!"); // B1 read outside the unknown call
    EXPECT_EQ(s.shown("C1"), "2");
    s.commit("A3", "=CELL(\"width\",A1:A5)");
    EXPECT_EQ(s.shown("A3"), "#NAME? (CELL)");
    s.commit("A1", "4");
    EXPECT_EQ(s.shown("C1"), "8");
}

TEST(SheetCalculator, WholeSheetRangesCostWhatTheSheetHolds) {
    Script s;
    s.set("A1", "1").set("A2", "2").set("B1", "=SUM(A1:A1048576)").set("B2", "=SUM(C1:XFD1048576)*2");
    s.set("B3", "=SUM(A1:XFD1048576)");
    s.recalculateAll();
    EXPECT_EQ(s.shown("B1"), "3");
    EXPECT_EQ(s.shown("B2"), "0");
    EXPECT_EQ(s.shown("B3"), "#CIRC!"); // the range holds its own cell
    s.commit("Z100", "5");
    EXPECT_EQ(s.shown("B2"), "10");
    EXPECT_EQ(s.shown("B1"), "3");
}

// Aggregates pass on the first error of a range in reading order, read from
// the cells themselves; texts that look like errors stay texts.
TEST(SheetCalculator, RangesPassOnTheirFirstError) {
    Script s;
    s.set("A1", "1").set("A2", "=1/0").set("A3", "=NA()").set("A4", "#N/A");
    s.set("C2", "=NA()").set("D1", "=1/0");
    const std::pair<const char*, const char*> cases[] = {
        {"=SUM(A1:A3)", "#DIV/0!"},         {"=SUM(A3:A1048576)", "#N/A"},
        {"=SUM(C1:D2)", "#DIV/0!"},         {"=SUM(A4:A9)", "0"},
        {"=SUM(Nowhere!A1:A3)", "#REF!"},   {"=AVERAGE(A1:A1)", "1"},
        {"=MAX(A1,A3:A1048576)", "#N/A"},
    };
    int row = 0;
    for (const auto& [formula, _] : cases)
        s.set(qPrintable(QStringLiteral("F%1").arg(++row)), formula);
    s.recalculateAll();
    row = 0;
    for (const auto& [formula, shown] : cases)
        EXPECT_EQ(s.shown(qPrintable(QStringLiteral("F%1").arg(++row))), shown) << formula;
    s.commit("A2", "2");
    EXPECT_EQ(s.shown("F1"), "#N/A");
}

// A column of one shape interrupted by others (a lookup every few rows):
// each cell computes its own formula, whichever shape it shares.
TEST(SheetCalculator, InterleavedShapesKeepTheirOwnFormulas) {
    Script s(40, 4);
    for (int r = 1; r <= 40; ++r) {
        const QString n = QString::number(r);
        s.set(qPrintable(QStringLiteral("A") + n), qPrintable(n));
        const QString formula = r % 7 == 0   ? QStringLiteral("=A%1*100").arg(r)
                                : r % 5 == 0 ? QStringLiteral("=A%1+%2").arg(r).arg(r)
                                : r % 3 == 0 ? QStringLiteral("=A%1+2").arg(r)
                                             : QStringLiteral("=A%1+1").arg(r);
        s.set(qPrintable(QStringLiteral("B") + n), qPrintable(formula));
    }
    s.recalculateAll();
    for (int r = 1; r <= 40; ++r) {
        const double expected = r % 7 == 0 ? r * 100.0 : r % 5 == 0 ? 2.0 * r : r % 3 == 0 ? r + 2.0 : r + 1.0;
        EXPECT_EQ(s.shown(qPrintable(QStringLiteral("B%1").arg(r))), QString::number(expected)) << r;
    }
}

// A long column is parsed in pieces on several threads; each shape still
// ends up as one form down the whole column, whichever shape a piece starts
// or ends with.
TEST(SheetCalculator, ALongColumnHoldsOneFormPerShape) {
    constexpr int kRows = 10000;
    for (const bool parallel : {false, true}) {
        SCOPED_TRACE(parallel);
        Script s(kRows, 2);
        s.m_calc.setParallel(parallel);
        for (int r = 1; r <= kRows; ++r) {
            const QString n = QString::number(r);
            s.set(qPrintable(QStringLiteral("A") + n), qPrintable(n));
            // Every 50th row, and a run across the second piece's start, of another shape.
            const bool other = r % 50 == 0 || (r > 4090 && r < 4100);
            s.set(qPrintable(QStringLiteral("B") + n),
                  qPrintable((other ? QStringLiteral("=A%1*2") : QStringLiteral("=A%1+1")).arg(r)));
        }
        s.recalculateAll();
        const SharedFormula* plus = s.cell("B1").sharedFormula();
        const SharedFormula* times = s.cell("B50").sharedFormula();
        ASSERT_NE(plus, nullptr);
        ASSERT_NE(times, nullptr);
        EXPECT_NE(plus, times);
        for (int r = 1; r <= kRows; ++r) {
            const bool other = r % 50 == 0 || (r > 4090 && r < 4100);
            const QByteArray ref = "B" + QByteArray::number(r);
            ASSERT_EQ(s.cell(ref.constData()).sharedFormula(), other ? times : plus) << r;
            ASSERT_EQ(s.shown(ref.constData()), QString::number(other ? 2 * r : r + 1)) << r;
        }
    }
}

TEST(SheetCalculator, ArrayFunctionsSpill) {
    Script s;
    s.set("A1", "=SEQUENCE(3)").set("B1", "=SUM(A1:A3)").set("C1", "=A3+1");
    s.recalculateAll();
    EXPECT_EQ(s.shown("A3"), "3");
    EXPECT_TRUE(s.cell("A3").isSpillResult());
    EXPECT_EQ(s.shown("B1"), "6");
    EXPECT_EQ(s.shown("C1"), "4");
    s.commit("A1", "=SEQUENCE(2)");
    EXPECT_FALSE(s.cell("A3").hasComputedValue());
    EXPECT_EQ(s.shown("B1"), "3");
    EXPECT_EQ(s.shown("C1"), "1");
}

TEST(SheetCalculator, AnArrayWithPriorityTakesTheArea) {
    // C1's array reaches C2, where B2's array spilled first; C1 comes first in
    // reading order, so B2 gives way, and D2, which read B2, follows.
    Script s;
    s.set("C1", "=ARRAYOF(C9,1)")
        .set("C9", "=D9")
        .set("D9", "2")
        .set("B2", "=ARRAYOF(1,2)")
        .set("D2", "=B2*10");
    s.recalculateAll();
    EXPECT_EQ(s.shown("C2"), "2");
    EXPECT_EQ(s.shown("B2"), "#SPILL!");
    EXPECT_EQ(s.shown("D2"), "#SPILL!");
    s.commit("D9", "1");
    EXPECT_EQ(s.shown("C1"), "1");
    EXPECT_EQ(s.shown("B2"), "1");
    EXPECT_EQ(s.shown("C2"), "2");
    EXPECT_EQ(s.shown("D2"), "10");
}

// A filled column shares one parsed form; each cell reads relative to itself.
TEST(SheetCalculator, FormulasOfOneShapeReadFromTheirOwnCells) {
    Script s(8, 6);
    for (int r = 1; r <= 6; ++r) {
        const QByteArray n = QByteArray::number(r);
        s.set(("A" + n).constData(), n.constData());
        // $ parts stay, relative ones follow the cell; lower case and a
        // different shape between them do not disturb the sharing.
        const QByteArray b = r == 4 ? "=A4*100" : r == 5 ? "=a5+$A$1*10" : "=A" + n + "+$A$1*10";
        s.set(("B" + n).constData(), b.constData());
        s.set(("C" + n).constData(), ("=SUM(A$1:A" + n + ")").constData());
    }
    s.set("D1", "=B1:B3"); // a range as a value spills
    s.recalculateAll();
    const char* expected[][3] = {{"B1", "11", "1"}, {"B2", "12", "3"}, {"B3", "13", "6"},
                                 {"B4", "400", "10"}, {"B5", "15", "15"}, {"B6", "16", "21"}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e[0]);
        EXPECT_EQ(s.shown(e[0]), e[1]);
        const QByteArray c = "C" + QByteArray(e[0] + 1);
        EXPECT_EQ(s.shown(c.constData()), e[2]);
    }
    s.commit("A1", "2");
    EXPECT_EQ(s.shown("B6"), "26");
    EXPECT_EQ(s.shown("C6"), "22");
    EXPECT_EQ(s.cell("B5").formula(), "a5+$A$1*10");
}

// After a recalculation the cells hold their parsed forms (a filled column one
// form), so no later calculator parses them again; their texts are unchanged.
TEST(SheetCalculator, CellsKeepTheirParsedFormsAcrossCalculators) {
    Script s(6, 3);
    for (int r = 1; r <= 5; ++r) {
        const QByteArray n = QByteArray::number(r);
        s.set(("A" + n).constData(), n.constData());
        s.set(("B" + n).constData(), ("=A" + n + "*$A$1").constData());
    }
    s.set("C1", "=SUM(B1:B5").set("C2", "=b2+1");
    s.recalculateAll();
    const SharedFormula* column = s.cell("B1").sharedFormula();
    ASSERT_NE(column, nullptr);
    for (const char* ref : {"B2", "B3", "B4", "B5"})
        EXPECT_EQ(s.cell(ref).sharedFormula(), column) << ref;
    const SharedFormula* broken = s.cell("C1").sharedFormula();
    ASSERT_NE(broken, nullptr);
    EXPECT_NE(s.cell("C2").sharedFormula(), column);

    Sheet sheet = s.m_calc.sheet();
    SheetCalculator again(sheet);
    again.setWorkbook({sheet}, sheet.name, {});
    again.recalculateAll();
    EXPECT_EQ(again.sheet().cellAt(4, 1).sharedFormula(), column);
    EXPECT_EQ(again.sheet().cellAt(0, 2).sharedFormula(), broken);
    const char* texts[][2] = {{"B4", "A4*$A$1"}, {"C1", "SUM(B1:B5"}, {"C2", "b2+1"}};
    for (const auto& t : texts)
        EXPECT_EQ(s.cell(t[0]).formula(), t[1]) << t[0];
    EXPECT_EQ(again.sheet().cellAt(4, 1).computedValue(), "5");
    EXPECT_EQ(again.sheet().cellAt(1, 2).computedValue(), "3");
}

TEST(SheetCalculator, VolatileFormulasAreEvaluatedAtEveryRecalculation) {
    Script s;
    s.set("A1", "=RAND()").set("A2", "=A1").set("A3", "=RANDBETWEEN(1,1000000000)").set("A4", "=TODAY()>0");
    s.recalculateAll();
    const QString first = s.shown("A1"), third = s.shown("A3");
    EXPECT_EQ(s.shown("A2"), first);
    EXPECT_EQ(s.shown("A4"), "TRUE");
    s.commit("H12", "1"); // unrelated to any of them
    EXPECT_NE(s.shown("A1"), first);
    EXPECT_NE(s.shown("A3"), third);
    EXPECT_EQ(s.shown("A2"), s.shown("A1"));
}

TEST(SheetCalculator, BatchCommitEvaluatesEachDependentOnce) {
    Script s;
    s.set("A1", "1").set("A2", "2").set("B1", "=TICK(A1+A2)").set("B2", "=TICK(B1*A1)");
    s.recalculateAll();
    EXPECT_EQ(s.shown("B2"), "3");
    const int before = g_ticks;
    s.commit({{"A1", "10"}, {"A2", "20"}, {"C1", "=TICK(A2)"}});
    EXPECT_EQ(g_ticks - before, 3);
    EXPECT_EQ(s.shown("B1"), "30");
    EXPECT_EQ(s.shown("B2"), "300");
    EXPECT_EQ(s.shown("C1"), "20");
}

// Random sheets evaluated on many threads (every level split, however small)
// and on one: the same results, after the full recalculation and after each
// batch of commits.
TEST(SheetCalculator, ParallelRecalculationMatchesSerial) {
    QRandomGenerator rng(977);
    const int rows = 60, cols = 12;
    const auto randomRef = [&] {
        return LumeraDocument::cellLabel(int(rng.bounded(cols)), int(rng.bounded(rows)));
    };
    const auto randomText = [&]() -> QString {
        switch (rng.bounded(10)) {
        case 0:
            return QString::number(rng.bounded(100));
        case 1:
            return QStringLiteral("=SUM(") + randomRef() + u':' + randomRef() + u')';
        case 2:
            return QStringLiteral("=ARRAYOF(") + QString::number(rng.bounded(1, 3)) + u',' +
                   QString::number(rng.bounded(1, 3)) + u')';
        case 3:
            return QStringLiteral("=VLOOKUP(") + randomRef() + QStringLiteral(",A1:C20,2,FALSE)");
        case 4:
            return QStringLiteral("=IF(") + randomRef() + QStringLiteral(">3,\"a\",1/") + randomRef() + u')';
        case 5:
            return QStringLiteral("=COUNTIF(A1:D30,\">10\")+ROW()");
        default:
            return QStringLiteral("=") + randomRef() + u'+' + randomRef();
        }
    };
    const auto compare = [](const SheetCalculator& a, const SheetCalculator& b) {
        ASSERT_EQ(a.sheet().rowCount(), b.sheet().rowCount());
        ASSERT_EQ(a.sheet().columnCount(), b.sheet().columnCount());
        for (int r = 0; r < a.sheet().rowCount(); ++r) {
            for (int c = 0; c < a.sheet().columnCount(); ++c) {
                const Cell& x = a.sheet().cellAt(r, c);
                const Cell& y = b.sheet().cellAt(r, c);
                const std::string where = LumeraDocument::cellLabel(int(c), int(r)).toStdString();
                ASSERT_EQ(x.displayValue(), y.displayValue()) << where;
                ASSERT_EQ(x.isSpillResult(), y.isSpillResult()) << where;
            }
        }
    };
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(trial);
        Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Sheet 1"), rows, cols);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                if (rng.bounded(4) != 0)
                    sheet.cellPtr(r, c)->setValue(randomText());
            }
        }
        SheetCalculator parallel(sheet), serial(sheet);
        parallel.setParallel(true, 1);
        serial.setParallel(false);
        for (SheetCalculator* calc : {&parallel, &serial}) {
            calc->setWorkbook({sheet}, sheet.name, {});
            calc->recalculateAll();
        }
        compare(parallel, serial);
        for (int batch = 0; batch < 5; ++batch) {
            QList<CellRef> changed;
            for (int i = 0; i < 8; ++i) {
                const auto p = LumeraDocument::parseCellRef(randomRef());
                Cell cell;
                cell.setValue(randomText());
                for (SheetCalculator* calc : {&parallel, &serial})
                    calc->setCell(p->row, p->col, cell);
                changed.append(CellRef{p->col, p->row, {}});
            }
            for (SheetCalculator* calc : {&parallel, &serial})
                calc->recalculate(changed);
            compare(parallel, serial);
        }
    }
}

// Formulas evaluated at once on every core draw from one pool of what one
// formula may hold: those that fit together run together; one past the
// pool's room is evaluated again alone and gives the value one thread gives;
// one past the whole bound gives the array-limit error on one thread or
// several. Cells a grid block apart are written as they come, a spill beside
// them makes the level wait to be written in order: the same values either
// way.
TEST(SheetCalculator, FormulasOnEveryCoreShareWhatOneMayHold) {
    const int threads = ParallelFor::threadCount();
    if (threads < 2)
        GTEST_SKIP() << "one thread: nothing is shared";
    // A LET of k names, each a million elements, holds them all at once:
    // five are past the pool's room, nine past the bound; the small ones all
    // fit together.
    static_assert(EvaluationBudget::Pool::kElements < 5000000 && EvaluationBudget::kMaxHeldElements > 6000000);
    const qint64 few = EvaluationBudget::Pool::kElements / (threads * 4000);
    const auto names = [](qint64 rows, int k) {
        const auto name = [](int i) { return QStringLiteral("l") + QChar(u'a' + i); };
        QString let = QStringLiteral("=LET(la,SEQUENCE(%1,1000)+ROW()").arg(rows);
        for (int i = 1; i < k; ++i)
            let += QLatin1Char(',') + name(i) + QLatin1Char(',') + name(i - 1) + QStringLiteral("+1");
        return let + QStringLiteral(",SUM(%1))").arg(name(k - 1));
    };
    constexpr int kFormulas = 12;
    for (const bool spill : {false, true}) {
        SCOPED_TRACE(spill ? "written in order" : "written as they come");
        Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Sheet 1"), kFormulas * Sheet::kRowsPerBlock, 3);
        const auto formulaOf = [&](int i) { return i < 4 ? names(1000, 5) : i == 4 ? names(1000, 9) : names(few, 1); };
        for (int i = 0; i < kFormulas; ++i)
            sheet.cellPtr(i * Sheet::kRowsPerBlock, 0)->setValue(formulaOf(i));
        if (spill)
            sheet.cellPtr(0, 1)->setValue(QStringLiteral("=SEQUENCE(2)"));
        SheetCalculator parallel(sheet), serial(sheet);
        parallel.setParallel(true, 1);
        serial.setParallel(false);
        for (SheetCalculator* calc : {&parallel, &serial}) {
            calc->setWorkbook({sheet}, sheet.name, {});
            calc->recalculateAll();
        }
        for (int i = 0; i < kFormulas; ++i) {
            SCOPED_TRACE(formulaOf(i).toStdString());
            const int row = i * Sheet::kRowsPerBlock;
            const QString shown = parallel.sheet().cellAt(row, 0).displayValue();
            EXPECT_EQ(shown, serial.sheet().cellAt(row, 0).displayValue());
            const qint64 m = (i < 4 ? 1000 : few) * 1000;
            const qint64 more = i < 4 ? 4 : 0;
            EXPECT_EQ(shown,
                      i == 4 ? QStringLiteral("#NUM!") : QString::number(m * (m + 1) / 2 + m * (row + 1 + more)));
        }
        EXPECT_EQ(parallel.sheet().cellAt(1, 1).displayValue(), spill ? "2" : "");
    }
}

// Array formulas read from a file take their place in the dependency order
// like any other formula, on one thread or several: random sheets whose
// formulas give single values, some flagged as one-cell array formulas and
// every formula holding a stale cached result, compute as the same sheets
// without the flags.
TEST(SheetCalculator, ArrayFormulasTakeTheirPlaceInTheOrder) {
    QRandomGenerator rng(4711);
    const int rows = 30, cols = 8;
    const auto randomRef = [&] {
        return LumeraDocument::cellLabel(int(rng.bounded(cols)), int(rng.bounded(rows)));
    };
    const auto randomRange = [&] { return randomRef() + u':' + randomRef(); };
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        Sheet plain = LumeraDocument::newSheet(QStringLiteral("Sheet 1"), rows, cols);
        Sheet flagged = plain;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                QString text;
                switch (rng.bounded(6)) {
                case 0:
                    text = QString::number(rng.bounded(10));
                    break;
                case 1:
                    text = QStringLiteral("=SUM(") + randomRange() + u')';
                    break;
                case 2:
                    text = u'=' + randomRef() + u'+' + randomRef();
                    break;
                case 3:
                    text = QStringLiteral("=AND(") + randomRange() + u')';
                    break;
                case 4:
                    text = QStringLiteral("=COUNT(") + randomRange() + u')';
                    break;
                default:
                    continue;
                }
                const bool array = text.startsWith(u'=') && rng.bounded(3) == 0;
                for (Sheet* sheet : {&plain, &flagged}) {
                    Cell* cell = sheet->cellPtr(r, c);
                    cell->setValue(text);
                    if (cell->hasFormula())
                        cell->setComputedValue(QStringLiteral("777"));
                }
                flagged.cellPtr(r, c)->setArrayFormula(array);
            }
        }
        for (const bool parallel : {false, true}) {
            SheetCalculator expected(plain), arrays(flagged);
            for (SheetCalculator* calc : {&expected, &arrays}) {
                calc->setParallel(parallel, 1);
                calc->setWorkbook({calc->sheet()}, plain.name, {});
                calc->recalculateAll();
            }
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < cols; ++c) {
                    ASSERT_EQ(arrays.sheet().cellAt(r, c).displayValue(), expected.sheet().cellAt(r, c).displayValue())
                        << LumeraDocument::cellLabel(c, r).toStdString() << (parallel ? " in parallel" : "");
                }
            }
        }
    }
}

// One-cell array formulas as other programs' files hold them (a stale cached
// result each): a function of single values given a range takes it element
// by element, blank cells kept blank; the cached result stands only for a
// formula calling a function the engine lacks, not for one reading such an
// error from another cell.
TEST(SheetCalculator, ArrayFormulasLiftFunctionsOfSingleValues) {
    Script s(14, 12);
    const char* words[] = {"apple", "kiwi", "banana", "fig", "cherry", "plum", "mango", "pear", "grape", "lime", "", "date"};
    const char* mixed[] = {"a", "1", "b", "", "c", "2", "d", "TRUE", "e", "", "", ""};
    for (int r = 0; r < 12; ++r) {
        const QByteArray row = QByteArray::number(r + 1);
        s.set("B" + row, words[r]).set("C" + row, mixed[r]);
        s.set("E" + row, r < 7 ? QByteArray::number(r + 1).constData() : r == 7 ? "=NA()" : "");
        if (r < 4)
            s.set("A" + row, "x");
        if (r < 5)
            s.set("G" + row, QByteArray::number(r + 1).constData());
    }
    s.set("F4", "=NOSUCHFN(1)");
    const struct {
        const char* ref;
        const char* formula;
        const char* shown;
    } cases[] = {
        {"H1", "=SUM(LEN(B1:B12))", "50"},
        {"H2", "=SUM(IF(ISTEXT(C1:C12),1,0))", "5"},
        {"H3", "=SUM(IFERROR(E1:E12,0))", "28"},
        {"H4", "=SUM(--ISBLANK(A1:A12))", "8"},
        {"H5", "=SUM(VALUE(G1:G5&\"\"))", "15"},
        {"H6", "=SUM(ROUND(G1:G5/3,0))", "5"},
        {"H7", "=SUM(LEN(B1:B12)*(LEFT(B1:B12,1)=\"p\"))", "8"},
        {"H8", "=LEN(B3)", "6"},
        {"H9", "=NOSUCHFN(B1:B12)", "7"},
        {"H10", "=AND(F4:F65536)", "#NAME? (NOSUCHFN)"},
    };
    for (const auto& c : cases) {
        s.set(c.ref, c.formula);
        Cell* cell = s.m_doc.sheets[0].cellPtr(LumeraDocument::parseCellRef(QString::fromLatin1(c.ref))->row, 7);
        cell->setComputedValue(QStringLiteral("7"));
        cell->setArrayFormula(true);
    }
    s.recalculateAll();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(s.shown(c.ref), c.shown);
    }
}

// A formula's result keeps its type in the cells that read it; a value typed
// in keeps the typing it had.
TEST(SheetCalculator, ResultsKeepTheirTypeInDependents) {
    Script s;
    s.set("A1", "=\"123\"").set("A2", "=\"#N/A\"").set("A3", "=\"TRUE\"").set("A4", "123");
    s.set("B1", "=ISNUMBER(A1)").set("B2", "=ISERROR(A2)").set("B3", "=ISLOGICAL(A3)").set("B4", "=ISNUMBER(A4)");
    s.set("C1", "=SUM(A1:A4)").set("C2", "=ISTEXT(A2)").set("C3", "=AND(A3)").set("C4", "=COUNT(A1:A4)");
    s.recalculateAll();
    const struct {
        const char* ref;
        const char* shown;
    } cases[] = {{"B1", "FALSE"}, {"B2", "FALSE"}, {"B3", "FALSE"}, {"B4", "TRUE"},
                 {"C1", "123"},   {"C2", "TRUE"},  {"C4", "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ref);
        EXPECT_EQ(s.shown(c.ref), c.shown);
    }
    EXPECT_EQ(s.cell("A1").result().kind(), CellKind::Text);
    // The same after a commit that changes the formula.
    s.commit("A1", "=\"7\"&\"\"");
    EXPECT_EQ(s.shown("B1"), "FALSE");
    EXPECT_EQ(s.shown("C1"), "123");
    s.commit("A1", "=7");
    EXPECT_EQ(s.shown("B1"), "TRUE");
    EXPECT_EQ(s.shown("C1"), "130");
}

// What the grid keeps of each block's filled rows survives the writing of
// results (a formula cell holds something whatever its result) and follows
// the cells a spill fills or leaves: after every recalculation each kept
// answer is what reading the cells one by one gives, and the column bound of
// every block still lies past its cells.
TEST(SheetCalculator, KeptFilledRowsFollowResultsAndSpills) {
    constexpr int kRows = 200, kCols = 7;
    Script s(kRows, kCols);
    s.set("F1", "2").set("E1", "3");
    for (int r = 0; r < 150; ++r) {
        const QByteArray n = QByteArray::number(r + 1);
        s.set(("A" + n).constData(), QByteArray::number(r % 9).constData());
        s.set(("B" + n).constData(), ("=A" + n + "*$F$1").constData());
        s.set(("C" + n).constData(), ("=IF(B" + n + ">$F$1*4,\"high\",\"low\")").constData());
    }
    s.set("D1", "=ARRAYOF($E$1,1)");
    s.recalculateAll();
    const Sheet& sheet = s.m_calc.sheet();
    const int blocks = (kRows + Sheet::kRowsPerBlock - 1) / Sheet::kRowsPerBlock;
    const auto learnAll = [&] {
        for (int b = 0; b < blocks; ++b)
            sheet.learnFilledRows(b);
    };
    const auto expectCellByCell = [&](const char* step) {
        SCOPED_TRACE(step);
        for (int b = 0; b < blocks; ++b) {
            const int top = b * Sheet::kRowsPerBlock;
            const int bottom = std::min(top + Sheet::kRowsPerBlock, kRows) - 1;
            for (int c = 0; c < kCols; ++c) {
                quint64 bits = 0;
                for (int r = top; r <= bottom; ++r) {
                    if (!sheet.cellAt(r, c).isEmpty()) {
                        bits |= quint64(1) << (r - top);
                        EXPECT_LT(c, sheet.storedColumnBound(top, bottom)) << "row " << r;
                    }
                }
                EXPECT_EQ(sheet.filledRows(b, c), bits) << "block " << b << " column " << c;
            }
        }
    };
    learnAll();
    s.commit("F1", "3"); // every result of B and C changes, "high" and "low" trade places
    for (int b = 0; b < blocks; ++b)
        EXPECT_TRUE(sheet.knowsFilledRows(b, 1) && sheet.knowsFilledRows(b, 2)) << "block " << b;
    EXPECT_EQ(s.shown("B9"), "24");
    EXPECT_EQ(s.shown("C9"), "high");
    EXPECT_EQ(s.shown("C2"), "low");
    expectCellByCell("results changed");
    const struct {
        const char* cell;
        const char* value;
    } edits[] = {
        {"E1", "140"}, // the spill grows across blocks
        {"E1", "70"},  // and shrinks back into the second
        {"D100", "x"}, // is blocked: only its origin shows, #SPILL!
        {"D100", ""},
        {"E1", "0"}, // an empty array: no spill at all
        {"E1", "65"},
    };
    for (const auto& edit : edits) {
        learnAll();
        s.commit(edit.cell, edit.value);
        expectCellByCell((QByteArray(edit.cell) + " = " + edit.value).constData());
    }
    EXPECT_EQ(s.shown("D65"), "65");
    EXPECT_TRUE(s.cell("D65").isSpillResult());
    // A full recalculation over a copy of the grid: the blocks written are
    // copies, which take the answers along.
    learnAll();
    const Sheet before = sheet;
    s.m_calc.setSheet(before);
    s.m_calc.recalculateAll();
    for (int b = 0; b < blocks; ++b)
        EXPECT_TRUE(sheet.knowsFilledRows(b, 1)) << "block " << b;
    expectCellByCell("full recalculation");
    EXPECT_EQ(s.shown("D65"), "65");
}

// Levels spread over many grid blocks are written by the threads that
// evaluate them, a block each: the results, their types and the cells
// reported changed are those of a serial run, with and without an array
// spilling among them, after the full recalculation and after commits.
TEST(SheetCalculator, ResultsWrittenBlockByBlockMatchSerial) {
    constexpr int kRows = 1500;
    QRandomGenerator rng(31337);
    for (const bool withArray : {false, true}) {
        SCOPED_TRACE(withArray ? "with an array" : "single values");
        Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Sheet 1"), kRows, 7);
        for (int r = 0; r < kRows; ++r) {
            const QString n = QString::number(r + 1);
            sheet.cellPtr(r, 0)->setValue(QString::number(rng.bounded(100)));
            sheet.cellPtr(r, 1)->setValue(QStringLiteral("=A") + n + QStringLiteral("*2"));
            sheet.cellPtr(r, 2)->setValue(QStringLiteral("=IF(B") + n + QStringLiteral(">100,\"high\",\"low\")"));
            sheet.cellPtr(r, 3)->setValue(QStringLiteral("=IF(MOD(A") + n + QStringLiteral(",7)=0,1/0,IF(A") + n +
                                          QStringLiteral(">50,C") + n + QStringLiteral("=\"high\",C") + n +
                                          QStringLiteral("&\"!\"))"));
            sheet.cellPtr(r, 4)->setValue(r == 0 ? QStringLiteral("=B1")
                                                 : QStringLiteral("=E") + QString::number(r) + QStringLiteral("+B") + n);
            if (r % 40 == 0)
                sheet.cellPtr(r, 5)->setValue(QStringLiteral("=VLOOKUP(") + QString::number(rng.bounded(100)) +
                                              QStringLiteral(",A$1:D$1500,3,FALSE)"));
        }
        if (withArray)
            sheet.cellPtr(3, 6)->setValue(QStringLiteral("=ARRAYOF(B1/10,1)"));
        SheetCalculator parallel(sheet), serial(sheet);
        parallel.setParallel(true, 1);
        serial.setParallel(false);
        const auto compare = [&](const char* step) {
            SCOPED_TRACE(step);
            for (int r = 0; r < kRows; ++r) {
                for (int c = 0; c < 7; ++c) {
                    const Cell& x = parallel.sheet().cellAt(r, c);
                    const Cell& y = serial.sheet().cellAt(r, c);
                    const std::string where = LumeraDocument::cellLabel(c, r).toStdString();
                    ASSERT_EQ(x.result(), y.result()) << where;
                    ASSERT_EQ(x.isSpillResult(), y.isSpillResult()) << where;
                }
            }
            EXPECT_EQ(parallel.takeChanged(), serial.takeChanged());
        };
        for (SheetCalculator* calc : {&parallel, &serial}) {
            calc->setWorkbook({sheet}, sheet.name, {});
            calc->recalculateAll();
        }
        compare("full recalculation");
        for (int batch = 0; batch < 3; ++batch) {
            QList<CellRef> changed;
            for (int i = 0; i < 200; ++i) {
                const int row = int(rng.bounded(kRows));
                Cell cell;
                cell.setValue(QString::number(rng.bounded(100)));
                for (SheetCalculator* calc : {&parallel, &serial})
                    calc->setCell(row, 0, cell);
                changed.append(CellRef{0, row, {}});
            }
            for (SheetCalculator* calc : {&parallel, &serial})
                calc->recalculate(changed);
            compare("commits");
        }
    }
}

// Exact lookups over whole columns and rows read only as far as the sheet
// stores cells, and find or miss as the other programs do: the empty text
// matches an empty text, never a blank cell (inside the used rows or past
// them), and a blank key matches nothing. A key column holding a formula or
// a blank (so no index is kept for it) is searched the same way, and MATCH
// of each element of a computed array searches it through one index.
TEST(SheetCalculator, ExactLookupsOverWholeColumns) {
    Script s(24, 8);
    s.set("A1", "a").set("B1", "1").set("A3", "=\"\"").set("B3", "3").set("A4", "=A1&\"b\"").set("B4", "4");
    s.set("E1", "2").set("E2", "1").set("E3", "2");
    const struct {
        const char* formula;
        const char* shown;
    } cases[] = {
        {"=VLOOKUP(\"ab\",A:B,2,FALSE)", "4"},
        {"=VLOOKUP(\"zz\",A:B,2,FALSE)", "#N/A"},
        {"=VLOOKUP(\"\",A:B,2,FALSE)", "3"},
        {"=VLOOKUP(\"\",A1:B2,2,FALSE)", "#N/A"},
        {"=VLOOKUP(\"\",A5:B1000000,2,FALSE)", "#N/A"},
        {"=VLOOKUP(H12,A:B,2,FALSE)", "#N/A"},
        {"=HLOOKUP(\"\",1:2,2,FALSE)", "#N/A"},
        {"=HLOOKUP(\"a\",1:2,2,FALSE)", "0"},
        {"=MATCH(\"ab\",A:A,0)", "4"},
        {"=MATCH(\"\",A:A,0)", "3"},
        {"=MATCH(\"\",A5:A1000000,0)", "#N/A"},
        {"=MATCH(\"\",2:2,0)", "#N/A"},
        {"=XMATCH(\"zz\",A1:A1000000)", "#N/A"},
        {"=MATCH(H12,A:A,0)", "#N/A"},
        {"=SUMPRODUCT(MATCH(E1:E3*2,E1:E3*2,0))", "4"},
        // 1 + 2 + 1, then row 4 for each blank row (0 twice over).
        {"=SUMPRODUCT(MATCH(E:E*2,E:E*2,0))", "4194296"},
        {"=SUMPRODUCT(--ISNA(MATCH(E1:E3,A1:A3&\"\",0)))", "3"},
    };
    for (int i = 0; i < int(std::size(cases)); ++i)
        s.set(QStringLiteral("G%1").arg(i + 1).toUtf8().constData(), cases[i].formula);
    s.recalculateAll();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].formula);
        EXPECT_EQ(s.shown(QStringLiteral("G%1").arg(i + 1).toUtf8().constData()), cases[i].shown);
    }
}
