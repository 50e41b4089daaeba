#include "support/QtPrinters.h"
#include "formula/FormulaEvaluator.h"
#include "formula/FormulaParser.h"
#include "formula/SheetCalculator.h"
#include "formula/ValueView.h"
#include "model/LumeraDocument.h"

#include <QRandomGenerator>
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
