#include "formula/EvaluationBudget.h"
#include "formula/functions/CompensatedSum.h"
#include "support/FakeCellResolver.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

constexpr int kRows = 2600; // past one block of rows

// Columns of every kind a range may hold, mixed down more rows than one block
// of a plan: A numbers, blanks, texts (numeric ones too), logical values and
// an error; B amounts with zeros and fractions; C keys of text in any case;
// D logical values and blanks; E an error far down; G H two columns of
// numbers and blanks.
FakeCellResolver mixedColumns() {
    FakeCellResolver cells;
    static const char* const kinds[] = {"3", "", "abc", "5", "TRUE", "0.1", "-2", "ABC", "7.25", "FALSE", "'5"};
    static const char* const numeric[] = {"3", "", "'5", "TRUE", "0.1", "-2", "7.25", "FALSE", "1E-3", "0.7"};
    for (int r = 1; r <= kRows; ++r) {
        const QString n = QString::number(r);
        const char* a = kinds[(r * 7) % 11];
        if (a[0] == '\'')
            cells.setText("A" + n, QString::fromLatin1(a + 1));
        else if (a[0])
            cells.set("A" + n, QString::fromLatin1(a));
        if (r % 13 != 0)
            cells.set("B" + n, QString::number((r * 37) % 11 * 0.1 + (r % 5 == 0 ? 0 : r % 3)));
        static const char* const keys[] = {"north", "South", "NORTH", "east", "west", "South "};
        cells.set("C" + n, QString::fromLatin1(keys[(r * 5) % 6]));
        if (r % 3 != 0)
            cells.set("D" + n, r % 2 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        cells.set("E" + n, QString::number(r % 4));
        const char* f = numeric[(r * 3) % 10];
        if (f[0] == '\'')
            cells.setText("F" + n, QString::fromLatin1(f + 1));
        else if (f[0])
            cells.set("F" + n, QString::fromLatin1(f));
        if (r % 4 != 1)
            cells.set("G" + n, QString::number(r % 9));
        if (r % 6 != 2)
            cells.set("H" + n, QString::number((r * 3) % 7 - 3));
    }
    cells.setComputed("E2300", "#N/A");
    cells.set("K1", "3").set("K2", "north").set("K3", "TRUE");
    cells.defineName("Amounts", "B1:B2600");
    return cells;
}

// What SUMPRODUCT gives over the evaluator's own arrays of the expressions
// (each computed element by element as an array formula computes it): the
// first error of the first array holding one, else the products of the
// numbers at each position added, the tail's once times its rows; #VALUE!
// for arrays of different shapes. With `asSum`, what SUM gives over the one
// array in an array formula: its numbers added, the tail's one by one.
QString overEvaluatorArrays(const FakeCellResolver& cells, const QStringList& expressions, bool asSum = false) {
    FormulaEvaluator arrays(cells);
    arrays.setElementWise(true);
    QList<FormulaArray> values;
    for (const QString& e : expressions) {
        const ParseResult parsed = FormulaParser::parseFormula(e);
        const FormulaValue v = arrays.evaluate(*parsed.tree());
        if (v.isError())
            return v.description();
        if (!v.isArray())
            return QStringLiteral("not an array: ") + e;
        if (const std::optional<FormulaError> error = v.arrayValue().firstError())
            return FormulaValue(*error).description();
        if (!values.isEmpty() && (v.arrayValue().rowCount() != values[0].rowCount() ||
                                  v.arrayValue().columnCount() != values[0].columnCount()))
            return QStringLiteral("#VALUE!");
        values.append(v.arrayValue());
    }
    const FormulaArray& first = values[0];
    qsizetype held = 0;
    for (const FormulaArray& a : values)
        held = std::max(held, a.heldRows());
    const auto product = [&](qsizetype r, qsizetype c) {
        double p = 1;
        for (const FormulaArray& a : values)
            p *= a.at(r, c).isNumber() ? a.at(r, c).numberValue() : 0;
        return p;
    };
    CompensatedSum total;
    for (qsizetype r = 0; r < (asSum ? first.rowCount() : held); ++r)
        for (qsizetype c = 0; c < first.columnCount(); ++c)
            total.add(product(r, c));
    if (!asSum && held < first.rowCount())
        for (qsizetype c = 0; c < first.columnCount(); ++c)
            total.add(product(held, c) * double(first.rowCount() - held));
    return FormulaValue(total.result()).description();
}

// How many numbers the evaluator's array of the expression holds, the tail's
// once for each of its rows.
QString numbersIn(const FakeCellResolver& cells, const QString& expression) {
    FormulaEvaluator arrays(cells);
    arrays.setElementWise(true);
    const FormulaValue v = arrays.evaluate(*FormulaParser::parseFormula(expression).tree());
    qint64 count = 0;
    v.arrayValue().forEach([&](const FormulaValue& e) { count += e.isNumber() ? 1 : 0; });
    return QString::number(count);
}

} // namespace

// SUMPRODUCT, an array formula's SUM and COUNT over expressions of ranges
// give what they give over the evaluator's arrays: every operator, the blank,
// text, logical and error elements, IF over conditions, names, two columns
// and a whole column's tail.
TEST(ElementPlan, SameAsTheEvaluatorsArrays) {
    const FakeCellResolver cells = mixedColumns();
    const QStringList single = {
        "(A1:A2600=K1)*B1:B2600",
        "(C1:C2600=K2)*B1:B2600",
        "(C1:C2600<>\"south\")*Amounts",
        "(C1:C2600<\"p\")*B1:B2600",
        "(A1:A2600>2)*(A1:A2600<=7.25)",
        "(A1:A2600>=K1)*1",
        "--(A1:A2600=\"abc\")",
        "-A1:A2600",
        "-F1:F2600",
        "F1:F2600%",
        "F1:F2600+B1:B2600",
        "F1:F2600-B1:B2600*0.1",
        "B1:B2600/(F1:F2600-0.1)",
        "B1:B2600/(F1:F2600-3)",
        "F1:F2600^2",
        "(D1:D2600=TRUE)*B1:B2600",
        "D1:D2600*1",
        "(D1:D2600<K3)+(A1:A2600=D1:D2600)",
        "IF(A1:A2600>0,B1:B2600)",
        "IF(A1:A2600,B1:B2600,-1)",
        "IF(C1:C2600=\"north\",A1:A2600,B1:B2600*2)",
        "IF(D1:D2600,1)",
        "(E1:E2600=1)*B1:B2600",
        "(E1:E2200=1)*B1:B2200",
        "G1:H2600*(G1:H2600>2)",
        "(G:G=0)*1",
        "(G:G>4)*H:H+1",
        "1+2*F1:F2600",
        "(A1:A10=1)*B1:B20",
    };
    for (const QString& e : single) {
        SCOPED_TRACE(e.toStdString());
        EXPECT_EQ(cells.display("=SUMPRODUCT(" + e + ")"), overEvaluatorArrays(cells, {e}));
        FormulaEvaluator arrayFormula(cells);
        arrayFormula.setElementWise(true);
        const ParseResult sum = FormulaParser::parseFormula("=SUM(" + e + ")");
        const FormulaValue shown = arrayFormula.evaluate(*sum.tree());
        if (e != u"(A1:A10=1)*B1:B20") {
            EXPECT_EQ(shown.description(), overEvaluatorArrays(cells, {e}, true));
            // COUNT passes over the errors its list meets.
            const ParseResult count = FormulaParser::parseFormula("=COUNT(" + e + ")");
            EXPECT_EQ(arrayFormula.evaluate(*count.tree()).description(), numbersIn(cells, e));
        }
    }
    const QList<QStringList> several = {
        {"A1:A2600>1", "B1:B2600"},
        {"(A1:A2600>1)*1", "B1:B2600", "Amounts"},
        {"B1:B2600", "(E1:E2600=2)*B1:B2600"},
        {"G1:H2600", "H1:H2600-1"},
        {"A1:A2600", "B1:B2700"},
    };
    for (const QStringList& args : several) {
        SCOPED_TRACE(args.join(u',').toStdString());
        EXPECT_EQ(cells.display("=SUMPRODUCT(" + args.join(u',') + ")"), overEvaluatorArrays(cells, args));
    }
}


// A plan reads a block at a time: what the evaluator's arrays would hold at
// once counts against the formula's own bound (EvaluationBudget's tests show
// the bound), never against the memory formulas on other threads share, so a
// plan over a column runs beside them however much they hold.
TEST(ElementPlan, DrawsNothingFromThePoolOfFormulasOnOtherThreads) {
    const FakeCellResolver cells = mixedColumns();
    const ParseResult formula = FormulaParser::parseFormula(u"=SUMPRODUCT((A1:A2600=K1)*B1:B2600)");
    const auto shown = [&] { return FormulaEvaluator(cells).evaluateFormula(*formula.tree()).description(); };
    const QString alone = shown();
    EXPECT_EQ(alone, cells.display("=SUMPRODUCT((A1:A2600=K1)*B1:B2600)"));
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "no room left in the pool" : "an empty pool");
        EvaluationBudget::Pool pool;
        pool.held = full ? EvaluationBudget::Pool::kElements : 0;
        const EvaluationBudget::Share share(pool, 2);
        EXPECT_EQ(shown(), alone);
        EXPECT_FALSE(EvaluationBudget::setAside());
        EXPECT_EQ(pool.held.load(), full ? EvaluationBudget::Pool::kElements : 0);
    }
}
