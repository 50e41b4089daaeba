#include "support/QtPrinters.h"
#include "formula/FormulaEvaluator.h"
#include "formula/FormulaParser.h"
#include "formula/SheetCalculator.h"
#include "formula/ValueView.h"
#include "model/LumeraDocument.h"

#include <QRandomGenerator>
#include <bit>
#include <gtest/gtest.h>

#include <functional>

// Criteria functions and lookup indexes read range cells in place (views of
// numbers and texts, no value per cell). They must read every cell exactly
// as FormulaValue::fromCell does, and answer as a plain scan of built values.

// Every form a cell's value can take, beside what readers see of it.
TEST(InPlaceReading, AViewReadsEachFormOfCellAsItsValue) {
    const auto formula = [](Cell& c, const char* text) { c.setFormula(QString::fromLatin1(text)); };
    const std::pair<const char*, std::function<void(Cell&)>> cases[] = {
        {"blank", [](Cell&) {}},
        {"number", [](Cell& c) { c.setValue(QStringLiteral("-2.5")); }},
        {"number typed with zeros", [](Cell& c) { c.setNumber(1.5, QStringLiteral("1.50")); }},
        {"negative zero", [](Cell& c) { c.setNumber(-0.0); }},
        {"text", [](Cell& c) { c.setValue(QStringLiteral("Apple")); }},
        {"number as text", [](Cell& c) { c.setText(QStringLiteral("007")); }},
        {"empty text", [](Cell& c) { c.setText(QString()); }},
        {"logical", [](Cell& c) { c.setValue(QStringLiteral("true")); }},
        {"error content", [](Cell& c) { c.setError(QStringLiteral("#DIV/0!")); }},
        {"unknown error text", [](Cell& c) { c.setError(QStringLiteral("#OOPS")); }},
        {"formula not evaluated", [&](Cell& c) { formula(c, "1+1"); }},
        {"number result", [&](Cell& c) { formula(c, "A1"); c.setResult(CellValue::number(3)); }},
        {"text result", [&](Cell& c) { formula(c, "A1"); c.setResult(CellValue::fromText(QStringLiteral("x"))); }},
        {"empty text result", [&](Cell& c) { formula(c, "A1"); c.setResult(CellValue::fromText(QString())); }},
        {"logical result", [&](Cell& c) { formula(c, "A1"); c.setResult(CellValue::boolean(false)); }},
        {"error result", [&](Cell& c) { formula(c, "A1"); c.setResult(CellValue::error(QStringLiteral("#N/A"))); }},
        {"blank result", [&](Cell& c) { formula(c, "A1"); c.setResult(CellValue()); }},
        {"cached error text", [&](Cell& c) { formula(c, "A1"); c.setComputedValue(QStringLiteral("#N/A")); }},
        {"cached text", [&](Cell& c) { formula(c, "A1"); c.setComputedValue(QStringLiteral("#N/A ")); }},
        {"cached number", [&](Cell& c) { formula(c, "A1"); c.setComputedValue(QStringLiteral("4.50")); }},
        {"result beside content", [&](Cell& c) {
             c.setValue(QStringLiteral("content"));
             formula(c, "A1");
             c.setResult(CellValue::number(8));
         }},
        {"spilled number", [](Cell& c) { c.setResult(CellValue::number(2)); c.setSpillResult(true); }},
        {"spilled empty text", [](Cell& c) {
             c.setValue(QStringLiteral("under"));
             c.setResult(CellValue::fromText(QString()));
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        Cell cell;
        make(cell);
        FormulaValue spare;
        const ValueView view = ValueView::ofCell(cell, spare);
        const FormulaValue expected = FormulaValue::fromCell(cell);
        EXPECT_EQ(view.toValue(), expected);
        EXPECT_EQ(view.type(), expected.type());
        EXPECT_EQ(view.description(), expected.description());
        EXPECT_EQ(view.asNumber(), expected.asNumber());
    }
}

namespace {

// The calculator's cells read through the base resolver's general path:
// values built one per cell, no memo, so no index and no in-place reading.
class GeneralPath : public CellResolver {
public:
    explicit GeneralPath(const SheetCalculator& calc) : m_calc(calc) {}
    FormulaValue cellValue(const CellRef& ref) const override { return m_calc.cellValue(ref); }
    void appendValues(const CellRange& range, QList<FormulaValue>& out) const override {
        m_calc.appendValues(range, out);
    }
    void appendNumbers(const CellRange& range, QList<double>& out) const override {
        m_calc.appendNumbers(range, out);
    }
    std::optional<CellRange> clipToStored(const CellRange& range) const override {
        return m_calc.clipToStored(range);
    }
    std::optional<CellRange> resolveNamedRange(const QString& name) const override {
        return m_calc.resolveNamedRange(name);
    }
    FormulaValue evaluate(const QString& formula) const {
        const ParseResult parsed = FormulaParser::parseFormula(formula);
        return parsed.ok() ? FormulaEvaluator(*this).evaluate(*parsed.tree()) : FormulaValue(parsed.error());
    }

private:
    const SheetCalculator& m_calc;
};

} // namespace

// Columns mixing numbers, numbers as text, texts in any case, texts holding
// "*" and "?", logical values, errors and blanks, held as plain values (A
// stable, B with blanks and values left by a spill), as formula results (C)
// and as numbers out of order with repeats (E, stable): every criteria
// function and lookup over them answers as the general path does.
TEST(InPlaceReading, CriteriaAndLookupsAnswerAsTheGeneralPath) {
    constexpr int kRows = 600;
    QRandomGenerator rng(5150);
    const QStringList plain{QStringLiteral("1"),    QStringLiteral("-1.5"), QStringLiteral("0"),
                            QStringLiteral("7"),    QStringLiteral("apple"), QStringLiteral("Apple"),
                            QStringLiteral("a*"),   QStringLiteral("?"),     QStringLiteral("TRUE"),
                            QStringLiteral("false"), QStringLiteral("x y")};
    const QStringList results{QStringLiteral("=2.5"),     QStringLiteral("=\"apple\""), QStringLiteral("=\"\""),
                              QStringLiteral("=1/0"),     QStringLiteral("=TRUE"),      QStringLiteral("=\"007\""),
                              QStringLiteral("=NA()"),    QStringLiteral("=-7"),        QStringLiteral("=\"7\""),
                              QStringLiteral("=\"A*\""), QStringLiteral("=1=2")};
    const QStringList criteria{
        QStringLiteral("apple"), QStringLiteral("=Apple"), QStringLiteral("<>apple"), QStringLiteral("a*"),
        QStringLiteral("?"),     QStringLiteral("7"),      QStringLiteral("=7"),      QStringLiteral("007"),
        QStringLiteral(">0"),    QStringLiteral("<=-1.5"), QStringLiteral(">=007"),   QStringLiteral("<x"),
        QStringLiteral(""),      QStringLiteral("="),      QStringLiteral("<>"),      QStringLiteral("TRUE"),
        QStringLiteral("false"), QStringLiteral("#N/A"),   QStringLiteral("=#DIV/0!"), QStringLiteral("-0"),
        QStringLiteral("0"),     QStringLiteral("> 0"),    QStringLiteral("= 7")};
    const QStringList ranges{QStringLiteral("A1:A600"), QStringLiteral("B1:B600"), QStringLiteral("C1:C600"),
                             QStringLiteral("B1:B450")};
    QStringList formulas;
    for (const QString& c : criteria) {
        const QString q = u'"' + c + u'"';
        for (const QString& r : ranges) {
            formulas << QStringLiteral("COUNTIF(%1,%2)").arg(r, q) << QStringLiteral("SUMIF(%1,%2,D1:D600)").arg(r, q)
                     << QStringLiteral("AVERAGEIF(%1,%2)").arg(r, q)
                     << QStringLiteral("COUNTIFS(%1,%2,B1:B450,\"<>apple\")").arg(r, q)
                     << QStringLiteral("SUMIFS(D1:D500,%1,%2,A1:A600,\"<>7\")").arg(r, q)
                     << QStringLiteral("MAXIFS(E1:E600,C1:C600,\"<>\",%1,%2)").arg(r, q)
                     << QStringLiteral("MINIFS(D1:D600,%1,%2)").arg(r, q);
        }
        formulas << QStringLiteral("AVERAGEIFS(D1:D600,E1:E600,%1)").arg(q)
                 << QStringLiteral("COUNTIF(E1:E600,%1)").arg(q);
    }
    const QStringList keys{QStringLiteral("7"),     QStringLiteral("\"007\""), QStringLiteral("\"APPLE\""),
                           QStringLiteral("TRUE"),  QStringLiteral("\"\""),    QStringLiteral("-0"),
                           QStringLiteral("12.25"), QStringLiteral("-75"),     QStringLiteral("\"a*\""),
                           QStringLiteral("NA()"),  QStringLiteral("0"),       QStringLiteral("3.1")};
    for (const QString& k : keys) {
        for (const QString& r : {QStringLiteral("A1:A600"), QStringLiteral("E1:E600")}) {
            const QString table = r == QStringLiteral("A1:A600") ? QStringLiteral("A1:D600") : QStringLiteral("E1:F600");
            formulas << QStringLiteral("VLOOKUP(%1,%2,2,FALSE)").arg(k, table)
                     << QStringLiteral("VLOOKUP(%1,%2,2,TRUE)").arg(k, table)
                     << QStringLiteral("MATCH(%1,%2,0)").arg(k, r) << QStringLiteral("MATCH(%1,%2,1)").arg(k, r)
                     << QStringLiteral("MATCH(%1,%2,-1)").arg(k, r) << QStringLiteral("XMATCH(%1,%2)").arg(k, r)
                     << QStringLiteral("XLOOKUP(%1,%2,D1:D600,\"none\",1)").arg(k, r);
        }
    }
    Sheet grid(QStringLiteral("Main"), kRows + int(formulas.size()), 8);
    for (int r = 0; r < kRows; ++r) {
        Cell* a = grid.cellPtr(r, 0);
        switch (rng.bounded(5)) {
        case 0:
            a->setText(QStringLiteral("007")); // a number held as text
            break;
        case 1:
            a->setError(r % 2 ? QStringLiteral("#N/A") : QStringLiteral("#DIV/0!"));
            break;
        default:
            a->setValue(plain[int(rng.bounded(int(plain.size())))]);
        }
        if (rng.bounded(4) != 0)
            grid.cellPtr(r, 1)->setValue(plain[int(rng.bounded(int(plain.size())))]);
        grid.cellPtr(r, 2)->setValue(results[int(rng.bounded(int(results.size())))]);
        grid.cellPtr(r, 3)->setValue(rng.bounded(3) ? QString::number(rng.bounded(-20, 20))
                                                    : plain[int(rng.bounded(int(plain.size())))]);
        grid.cellPtr(r, 4)->setValue(rng.bounded(50) == 0 ? QStringLiteral("-0")
                                                          : QString::number(rng.bounded(-300, 300) / 4.0));
    }
    grid.cellPtr(100, 1)->setValue(QString());
    grid.cellPtr(101, 1)->setValue(QString());
    grid.cellPtr(99, 1)->setValue(QStringLiteral("=SEQUENCE(3)"));
    grid.cellPtr(200, 1)->setComputedValue(QStringLiteral("#N/A"));

    // Formulas below the data, so the ranges above stay plain.
    for (int i = 0; i < formulas.size(); ++i)
        grid.cellPtr(kRows + i, 6)->setValue(u'=' + formulas[i]);
    SheetCalculator calc(grid);
    calc.setWorkbook({grid}, QStringLiteral("Main"), {});
    calc.recalculateAll();
    EXPECT_EQ(calc.sheet().cellAt(200, 1).displayValue(), QStringLiteral("#N/A"));
    EXPECT_EQ(calc.sheet().cellAt(101, 1).displayValue(), QStringLiteral("3"));

    const GeneralPath general(calc);
    for (int i = 0; i < formulas.size(); ++i) {
        SCOPED_TRACE(formulas[i].toStdString());
        const FormulaValue scanned = general.evaluate(u'=' + formulas[i]);
        EXPECT_EQ(FormulaValue::fromCell(calc.sheet().cellAt(kRows + i, 6)).description(),
                  scanned.isEmpty() ? QStringLiteral("0") : scanned.description());
    }
    EXPECT_GT(calc.rangeMemo()->bytes(), 0);
}

// Ranges that grow from one formula to the next (a running total filled
// down) are answered from what the calculation keeps for their corner. Every
// answer must be the one the general path gives by reading the range, to the
// bit.

namespace {

// Equal as values, numbers to the bit.
::testing::AssertionResult sameValue(const FormulaValue& got, const FormulaValue& want) {
    if (got.isNumber() && want.isNumber() &&
        std::bit_cast<quint64>(got.numberValue()) == std::bit_cast<quint64>(want.numberValue()))
        return ::testing::AssertionSuccess();
    if (!(got.isNumber() && want.isNumber()) && got == want)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << got.description().toStdString() << " where the direct reading gives "
           << want.description().toStdString();
}

// A shape's formula in 0-based row r: {r} its row, {h} half way up to it.
QString shapeAt(const char* shape, int r) {
    return QString::fromLatin1(shape)
        .replace(QStringLiteral("{r}"), QString::number(r + 1))
        .replace(QStringLiteral("{h}"), QString::number((r + 2) / 2));
}

} // namespace

// Columns of 1,200 rows (past the size at which ranges are kept): amounts
// that a plain sum adds with rounding errors, numbers among texts and logical
// values, an error, a gap, formula columns (one with blank gaps, one whose
// formulas read the running total of the row above, so that they and the
// totals alternate in the order), categories, and a row read across. Each
// shape, filled down (or right), answers as the direct reading.
TEST(RunningAggregates, GrowingRangesAnswerAsTheGeneralPath) {
    constexpr int kRows = 1200;
    QRandomGenerator rng(117);
    Sheet data = LumeraDocument::newSheet(QStringLiteral("Data"), kRows, 2);
    Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Sheet 1"), kRows + 2, 64);
    const auto put = [](Sheet& s, int row, int col, const QString& text) {
        s.cellPtr(row, col)->setValue(text);
    };
    const QStringList amounts{QStringLiteral("0.1"),          QStringLiteral("55.71"), QStringLiteral("1E15"),
                              QStringLiteral("-1E15"),        QStringLiteral("0.2"),   QStringLiteral("-0.3"),
                              QStringLiteral("3.3333333333"), QStringLiteral("-0")};
    const QStringList mixed{QStringLiteral("7"),    QStringLiteral("text"),  QStringLiteral("TRUE"),
                            QStringLiteral("-2.5"), QStringLiteral("FALSE"), QStringLiteral("12")};
    const QStringList kinds{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("X"),
                            QStringLiteral("7"), QStringLiteral("")};
    for (int r = 0; r < kRows; ++r) {
        put(sheet, r, 0, amounts[int(rng.bounded(amounts.size()))]);                        // A amounts
        put(sheet, r, 1, mixed[int(rng.bounded(mixed.size()))]);                            // B mixed
        put(sheet, r, 2, r == 700 ? QStringLiteral("#N/A") : amounts[r % amounts.size()]);  // C an error
        put(sheet, r, 3, r == 650 ? QString() : QString::number(r % 13 - 6));               // D a gap
        sheet.cellPtr(r, 4)->setFormula(QStringLiteral("A%1*2").arg(r + 1));                // E formulas
        put(sheet, r, 5, kinds[r % 4]);                                                     // F categories
        put(sheet, r, 6, r % 9 == 4 ? QStringLiteral("n/a") : amounts[r % amounts.size()]); // G targets
        put(data, r, 0, amounts[(r * 7) % amounts.size()]);
        put(data, r, 1, r == 900 ? QStringLiteral("#DIV/0!") : QString::number(r));
    }
    // A row read across: 1,000 columns at the foot of a sheet of its own.
    Sheet across = LumeraDocument::newSheet(QStringLiteral("Across"), 3, 1000);
    for (int c = 0; c < 1000; ++c)
        put(across, 0, c, amounts[(c * 3) % amounts.size()]);

    // {r} is the formula's row.
    const char* shapes[] = {
        "SUM($A$1:A{r})",      // anchored top
        "SUM(A$2:A{r})",       // anchored below the top
        "SUM($A$1:B{r})",      // two columns a row
        "SUM(A{r}:$A$1200)",   // shrinking
        "SUM($C$1:C{r})",      // an error from its row on
        "SUM($D$1:D{r})",      // a gap
        "SUM($E$1:E{r})",      // formulas of the same calculation
        "SUM($H$1:H{r})",      // formulas with blank gaps, reading this total a row up
        "SUM($I$1:I{r})",      // formulas with blank gaps, then blanks
        "MAX($I$1:I{r})",
        "COUNTBLANK($I$1:I{r})",
        "SUMIF($F$1:F{r},\"x\",$I$1:I{r})",
        "SUM($D$1:D{r})+COUNT($E$1:E{r})", // two in one formula
        "SUM(Data!$A$1:A{r})", // another sheet
        "AVERAGE($A$1:A{r})",
        "AVERAGE($B$1:B{r})",
        "MAX($B$1:B{r})",
        "MIN($B$1:B{r})",
        "MAX(Data!$B$1:B{r})",
        "COUNT($B$1:B{r})",
        "COUNTA($B$1:B{r})",
        "COUNTBLANK($F$1:F{r})",
        "COUNTIF($F$1:F{r},\"x\")",
        "COUNTIF($B$1:B{r},\">0\")",
        "COUNTIF($F$1:F{r},F{r})",
        "SUMIF($F$1:F{r},\"x\",$G$1:G{r})",
        "SUMIF($A$1:A{r},\">0\")",
        "AVERAGEIF($F$1:F{r},\"<>y\",$A$1:A{r})",
        "COUNTIFS($F$1:F{r},\"x\",$A$1:A{r},\">0\")",
        "SUMIFS($A$1:A{r},$F$1:F{r},\"<>y\",$B$1:B{r},\"<>text\")",
        "SUMIFS($C$1:C{r},$F$1:F{r},\"x\")",
        "AVERAGEIFS($A$1:A{r},$F$1:F{r},\"7\")",
        // windows that shrink or slide
        "SUM(A{h}:A{r})",
        "AVERAGE(A{r}:A$1200)",
        "COUNT(B{r}:B$1200)",
        "SUM(A{r}:B$1200)",
        "SUM(C{h}:C{r})",      // an error in some
        "SUM(D{h}:D{r})",      // a gap in some
        "SUM(E{r}:E$1200)",    // formulas of the same calculation
        "SUM(Data!A{h}:A{r})", // another sheet
        // a key changing from row to row
        "SUMIF($F$1:F{r},F{r},$C$1:C{r})",
        "AVERAGEIFS($G$1:G{r},$F$1:F{r},F{r})",
        "SUMIFS($A$1:A{r},$F$1:F{r},F{r},$B$1:B{r},\"<>text\")",
        "COUNTIFS($F$1:F{r},F{r},$D$1:D{r},D{r})",
        "COUNTIF($D$1:D{r},D{r})", // blank from the gap on
    };
    constexpr int kFirstFormulaColumn = 10;
    static_assert(kFirstFormulaColumn + std::size(shapes) <= 64);
    // H reads the total over H of the row above (blank every 7th row), I the
    // amounts (blank every 5th row and after row 1,000).
    const int chained = kFirstFormulaColumn + 7;
    for (int r = 0; r < kRows; ++r) {
        if (r % 7 != 3)
            sheet.cellPtr(r, 7)->setFormula(r == 0 ? QStringLiteral("A1")
                                                   : QStringLiteral("A%1+%2/1024")
                                                         .arg(r + 1)
                                                         .arg(LumeraDocument::cellLabel(chained, r - 1)));
        if (r % 5 != 2 && r < 1000)
            sheet.cellPtr(r, 8)->setFormula(QStringLiteral("A%1*3").arg(r + 1));
    }
    for (size_t k = 0; k < std::size(shapes); ++k) {
        for (int r = 0; r < kRows; ++r)
            sheet.cellPtr(r, kFirstFormulaColumn + int(k))->setFormula(shapeAt(shapes[k], r));
    }
    for (int c = 0; c < 1000; ++c)
        across.cellPtr(1, c)->setFormula(QStringLiteral("SUM($A1:%1)").arg(LumeraDocument::cellLabel(c, 0)));

    const QList<Sheet> workbook{sheet, data, across};
    for (const bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "on several threads" : "on one thread");
        SheetCalculator calc(sheet);
        calc.setParallel(parallel, 16);
        calc.setWorkbook(workbook, sheet.name, {});
        calc.recalculateAll();
        const GeneralPath direct(calc);
        for (size_t k = 0; k < std::size(shapes); ++k) {
            SCOPED_TRACE(shapes[k]);
            for (int r = 0; r < kRows; ++r) {
                const QString formula = shapeAt(shapes[k], r);
                const FormulaValue got =
                    FormulaValue::fromCell(calc.sheet().cellAt(r, kFirstFormulaColumn + int(k)));
                ASSERT_TRUE(sameValue(got, direct.evaluate(formula))) << "row " << r + 1;
            }
        }

        SheetCalculator acrossCalc(across);
        acrossCalc.setParallel(parallel, 16);
        acrossCalc.setWorkbook(workbook, across.name, {});
        acrossCalc.recalculateAll();
        const GeneralPath acrossDirect(acrossCalc);
        for (int c = 0; c < 1000; ++c) {
            const QString formula = QStringLiteral("SUM($A1:%1)").arg(LumeraDocument::cellLabel(c, 0));
            ASSERT_TRUE(sameValue(FormulaValue::fromCell(acrossCalc.sheet().cellAt(1, c)),
                                  acrossDirect.evaluate(formula)))
                << formula.toStdString();
        }
    }
}

// A value typed into the column a running total reads, of values or of
// formulas: every total below it follows, as a fresh calculation gives it.
TEST(RunningAggregates, AnEditedColumnIsReadAnew) {
    constexpr int kRows = 1000;
    struct Edit {
        int col, row;
        const char* text;
    };
    for (const bool formulas : {false, true}) {
        SCOPED_TRACE(formulas ? "over formulas" : "over values");
        // B totals A; A holds the values, or formulas reading them from C.
        Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Sheet 1"), kRows, 3);
        const int values = formulas ? 2 : 0;
        for (int r = 0; r < kRows; ++r) {
            sheet.cellPtr(r, values)->setValue(QString::number(r % 10));
            if (formulas)
                sheet.cellPtr(r, 0)->setFormula(QStringLiteral("C%1+0").arg(r + 1));
            sheet.cellPtr(r, 1)->setFormula(QStringLiteral("SUM($A$1:A%1)").arg(r + 1));
        }
        SheetCalculator calc(sheet);
        calc.setParallel(true, 16);
        calc.setWorkbook({sheet}, sheet.name, {});
        calc.recalculateAll();
        EXPECT_EQ(calc.sheet().cellAt(kRows - 1, 1).displayValue(), QStringLiteral("4500"));
        std::vector<Edit> edits{{values, 0, "100"}, {values, 600, "text"}, {values, 599, "=1/0"},
                                {values, 599, "5"},  {values, 0, ""}};
        if (formulas)
            edits.insert(edits.end(), {{0, 650, ""}, {0, 650, "=C651*2"}, {0, 3, "=B900"}, {0, 3, "1"}});
        for (const auto& [col, row, text] : edits) {
            SCOPED_TRACE(text);
            Cell cell = calc.sheet().cellAt(row, col);
            cell.clearFormula();
            cell.setValue(QString::fromLatin1(text));
            calc.setCell(row, col, cell);
            calc.recalculate(CellRef{col, row, {}});
            SheetCalculator fresh(calc.sheet());
            fresh.setWorkbook({calc.sheet()}, sheet.name, {});
            fresh.recalculateAll();
            for (int r = 0; r < kRows; ++r)
                ASSERT_EQ(calc.sheet().cellAt(r, 1).displayValue(), fresh.sheet().cellAt(r, 1).displayValue())
                    << r;
        }
    }
}

// Formulas that read nothing stand in the column a running total reads, far
// below its first rows, so they and the totals above them are evaluated at
// once on different threads: the totals gather ahead over plain values only
// and never read a cell another thread writes.
TEST(RunningAggregates, FormulasOfTheSameLevelBelowAreLeftToTheirThreads) {
    constexpr int kRows = 6000;
    Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Sheet 1"), kRows, 2);
    for (int r = 0; r < kRows; ++r) {
        if (r % 3000 == 2999)
            sheet.cellPtr(r, 0)->setFormula(QStringLiteral("1+1"));
        else
            sheet.cellPtr(r, 0)->setValue(QStringLiteral("1"));
        sheet.cellPtr(r, 1)->setFormula(QStringLiteral("SUM($A$1:A%1)").arg(r + 1));
    }
    SheetCalculator calc(sheet);
    calc.setParallel(true, 16);
    calc.setWorkbook({sheet}, sheet.name, {});
    calc.recalculateAll();
    for (int r = 0, total = 0; r < kRows; ++r) {
        total += r % 3000 == 2999 ? 2 : 1;
        ASSERT_EQ(calc.sheet().cellAt(r, 1).displayValue(), QString::number(total)) << "row " << r + 1;
    }
}

// A column of formulas under running totals, with an array spilling into a
// blank of it after the totals below were answered (the array reads a total)
// and totals evaluated after it in the same pass (D, behind the array); and a
// formula closing a cycle through a total below. Each total answers as the
// direct reading of the cells as calculated, on one thread or several.
TEST(RunningAggregates, SpillsAndCyclesInAFormulaColumnAnswerAsTheGeneralPath) {
    constexpr int kRows = 1000;
    for (const bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "on several threads" : "on one thread");
        Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Sheet 1"), kRows, 4);
        for (int r = 0; r < kRows; ++r) {
            sheet.cellPtr(r, 0)->setValue(QString::number(r % 10 + 0.1));
            if (r != 949)
                sheet.cellPtr(r, 1)->setFormula(QStringLiteral("A%1*2").arg(r + 1));
            sheet.cellPtr(r, 2)->setFormula(QStringLiteral("SUM($B$1:B%1)").arg(r + 1));
            sheet.cellPtr(r, 3)->setFormula(QStringLiteral("IF($A$950>0,SUM($B$1:B%1))").arg(r + 1));
        }
        sheet.cellPtr(949, 0)->setFormula(QStringLiteral("SEQUENCE(1,2)+C900*0"));
        sheet.cellPtr(980, 1)->setFormula(QStringLiteral("C990"));
        SheetCalculator calc(sheet);
        calc.setParallel(parallel, 16);
        calc.setWorkbook({sheet}, sheet.name, {});
        calc.recalculateAll();
        EXPECT_EQ(calc.sheet().cellAt(949, 1).displayValue(), QStringLiteral("2"));
        EXPECT_EQ(calc.sheet().cellAt(989, 2).displayValue(), QStringLiteral("#CIRC!"));
        const GeneralPath direct(calc);
        for (int r = 0; r < kRows; ++r) {
            for (const int col : {2, 3}) {
                const QString formula = (col == 2 ? QStringLiteral("SUM($B$1:B%1)")
                                                  : QStringLiteral("IF($A$950>0,SUM($B$1:B%1))"))
                                            .arg(r + 1);
                const FormulaValue got = FormulaValue::fromCell(calc.sheet().cellAt(r, col));
                ASSERT_TRUE(sameValue(got, direct.evaluate(formula))) << "row " << r + 1 << ", column " << col;
            }
        }
    }
}
