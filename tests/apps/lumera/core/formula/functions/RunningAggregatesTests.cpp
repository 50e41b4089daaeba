#include "formula/FormulaEvaluator.h"
#include "formula/FormulaParser.h"
#include "formula/SheetCalculator.h"
#include "model/LumeraDocument.h"
#include "support/QtPrinters.h"

#include <QRandomGenerator>
#include <bit>
#include <gtest/gtest.h>

// Ranges that grow from one formula to the next (a running total filled
// down) are answered from what the calculation keeps for their corner. Every
// answer must be the one a direct reading of the range gives, to the bit.

namespace {

// The calculator's cells read directly: no memo, so nothing kept.
class DirectReading : public CellResolver {
public:
    explicit DirectReading(const SheetCalculator& calc) : m_calc(calc) {}
    FormulaValue cellValue(const CellRef& ref) const override { return m_calc.cellValue(ref); }
    void appendValues(const CellRange& range, QList<FormulaValue>& out) const override {
        m_calc.appendValues(range, out);
    }
    void appendNumbers(const CellRange& range, QList<double>& out) const override {
        m_calc.appendNumbers(range, out);
    }
    std::optional<FormulaError> firstError(const CellRange& range) const override {
        return m_calc.firstError(range);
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

} // namespace

// Columns of 1,200 rows (past the size at which ranges are kept): amounts
// that a plain sum adds with rounding errors, numbers among texts and logical
// values, an error, a gap, a formula column, categories, and a row read
// across. Each shape, filled down (or right), answers as the direct reading.
TEST(RunningAggregates, GrowingRangesAnswerAsTheDirectReading) {
    constexpr int kRows = 1200;
    QRandomGenerator rng(117);
    Sheet data = LumeraDocument::newSheet(QStringLiteral("Data"), kRows, 2);
    Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Sheet 1"), kRows + 2, 40);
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
    };
    constexpr int kFirstFormulaColumn = 8;
    for (size_t k = 0; k < std::size(shapes); ++k) {
        for (int r = 0; r < kRows; ++r)
            sheet.cellPtr(r, kFirstFormulaColumn + int(k))
                ->setFormula(
                    QString::fromLatin1(shapes[k]).replace(QStringLiteral("{r}"), QString::number(r + 1)));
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
        const DirectReading direct(calc);
        for (size_t k = 0; k < std::size(shapes); ++k) {
            SCOPED_TRACE(shapes[k]);
            for (int r = 0; r < kRows; ++r) {
                const QString formula =
                    QString::fromLatin1(shapes[k]).replace(QStringLiteral("{r}"), QString::number(r + 1));
                const FormulaValue got =
                    FormulaValue::fromCell(calc.sheet().cellAt(r, kFirstFormulaColumn + int(k)));
                ASSERT_TRUE(sameValue(got, direct.evaluate(formula))) << "row " << r + 1;
            }
        }

        SheetCalculator acrossCalc(across);
        acrossCalc.setParallel(parallel, 16);
        acrossCalc.setWorkbook(workbook, across.name, {});
        acrossCalc.recalculateAll();
        const DirectReading acrossDirect(acrossCalc);
        for (int c = 0; c < 1000; ++c) {
            const QString formula = QStringLiteral("SUM($A1:%1)").arg(LumeraDocument::cellLabel(c, 0));
            ASSERT_TRUE(sameValue(FormulaValue::fromCell(acrossCalc.sheet().cellAt(1, c)),
                                  acrossDirect.evaluate(formula)))
                << formula.toStdString();
        }
    }
}

// A value typed into the column a running total reads: every total below it
// follows, as a fresh calculation gives it.
TEST(RunningAggregates, AnEditedColumnIsReadAnew) {
    constexpr int kRows = 1000;
    Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Sheet 1"), kRows, 2);
    for (int r = 0; r < kRows; ++r) {
        sheet.cellPtr(r, 0)->setValue(QString::number(r % 10));
        sheet.cellPtr(r, 1)->setFormula(QStringLiteral("SUM($A$1:A%1)").arg(r + 1));
    }
    SheetCalculator calc(sheet);
    calc.setWorkbook({sheet}, sheet.name, {});
    calc.recalculateAll();
    EXPECT_EQ(calc.sheet().cellAt(kRows - 1, 1).displayValue(), QStringLiteral("4500"));
    const std::pair<int, const char*> edits[] = {
        {0, "100"}, {600, "text"}, {599, "=1/0"}, {599, "5"}, {0, ""}};
    for (const auto& [row, text] : edits) {
        SCOPED_TRACE(text);
        Cell cell = calc.sheet().cellAt(row, 0);
        cell.clearFormula();
        cell.setValue(QString::fromLatin1(text));
        calc.setCell(row, 0, cell);
        calc.recalculate(CellRef{0, row, {}});
        SheetCalculator fresh(calc.sheet());
        fresh.setWorkbook({calc.sheet()}, sheet.name, {});
        fresh.recalculateAll();
        for (int r = 0; r < kRows; ++r)
            ASSERT_EQ(calc.sheet().cellAt(r, 1).displayValue(), fresh.sheet().cellAt(r, 1).displayValue())
                << r;
    }
}
