/*
 * Times the stages a formula goes through: text parsed into a tree, the tree evaluated against a
 * sheet, a function called by name, and a formula shifted for filling down. Each benchmark
 * prepares its sheet, formulas or parse result before the timed loop, so that setup stays out of
 * the figures. Evaluation reaches cells through a small resolver that borrows the sheet, so the
 * sheet is declared first and outlives it.
 */
#include "formula/CellResolver.h"
#include "formula/FormulaAdjuster.h"
#include "formula/FormulaEvaluator.h"
#include "formula/FormulaParser.h"
#include "formula/FormulaTokenizer.h"
#include "formatkit/NumberText.h"
#include "model/Sheet.h"

#include <benchmark/benchmark.h>

namespace {

// Formulas of the shapes a workbook holds, each row distinct.
QStringList workbookFormulas(int count, int shape) {
    QStringList out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Rows start at 2, so a count of 100000 ends at row 100001, the last row named in the
        // ranges below.
        const QString r = QString::number(i + 2);
        switch (shape) {
        case 0:
            out << QStringLiteral("=C") + r + QStringLiteral("*D") + r;
            break;
        case 1:
            out << QStringLiteral("=IF(C") + r + QStringLiteral(">50,\"big\",\"small\")");
            break;
        case 2:
            out << QStringLiteral("=VLOOKUP(A") + r + QStringLiteral(",A$2:C$100001,3,FALSE)");
            break;
        default:
            // The range shrinks as the row grows: i = 0 gives E2:E100001, and i = 99999 gives the
            // single cell E100001:E100001.
            out << QStringLiteral("=SUM(E") + r + QStringLiteral(":E100001)");
            break;
        }
    }
    return out;
}

void BM_TokenizeAndParse(benchmark::State& state) {
    // The benchmark argument, 0 to 3, picks the shape; 3 falls to the default case.
    const QStringList formulas = workbookFormulas(100000, int(state.range(0)));
    for (auto _ : state) {
        for (const QString& f : formulas) {
            ParseResult r = FormulaParser::parseFormula(f);
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * formulas.size());
}
BENCHMARK(BM_TokenizeAndParse)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A resolver over one sheet of numbers, reading cells as the calculator does.
class GridResolver : public CellResolver {
public:
    explicit GridResolver(const Sheet& sheet) : m_sheet(sheet) {}
    FormulaValue cellValue(const CellRef& ref) const override {
        return FormulaValue::fromCell(m_sheet.cellAt(ref.row, ref.col));
    }
    void appendValues(const CellRange& range, QList<FormulaValue>& out) const override {
        for (int r = range.top(); r <= range.bottom(); ++r)
            for (int c = range.left(); c <= range.right(); ++c)
                out.append(FormulaValue::fromCell(m_sheet.cellAt(r, c)));
    }
    // Unlike appendValues, cells that yield no number are skipped, so the output can be shorter
    // than the range.
    void appendNumbers(const CellRange& range, QList<double>& out) const override {
        for (int r = range.top(); r <= range.bottom(); ++r)
            for (int c = range.left(); c <= range.right(); ++c)
                if (auto n = FormulaValue::numberFromCell(m_sheet.cellAt(r, c)))
                    out.append(*n);
    }
    // Nothing is clipped, so a range reaching past the sheet is walked cell by cell in full.
    std::optional<CellRange> clipToStored(const CellRange& range) const override { return range; }
    std::optional<CellRange> resolveNamedRange(const QString&) const override { return std::nullopt; }

private:
    // Held by reference: the sheet must outlive the resolver.
    const Sheet& m_sheet;
};

void BM_EvaluateBinaryOperations(benchmark::State& state) {
    Sheet sheet(QStringLiteral("S"), 10, 10);
    // Cell (r, c) holds r * 10 + c + 0.5, so A1 is 0.5, B2 is 11.5 and the product is 5.75.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            sheet.cellPtr(r, c)->setValue(NumberText::format(r * 10 + c + 0.5));
    const GridResolver resolver(sheet);
    const FormulaEvaluator evaluator(resolver);
    const ParseResult parsed = FormulaParser::parseFormula(QStringLiteral("=A1*B2"));
    for (auto _ : state) {
        for (int i = 0; i < 1000000; ++i)
            benchmark::DoNotOptimize(evaluator.evaluate(*parsed.tree()));
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_EvaluateBinaryOperations)->Unit(benchmark::kMillisecond);

void BM_DispatchByName(benchmark::State& state) {
    Sheet sheet(QStringLiteral("S"), 1, 1);
    const GridResolver resolver(sheet);
    const FormulaEvaluator evaluator(resolver);
    // A literal argument keeps cell reads out of the timing.
    const std::vector<FormulaNode> args{FormulaNode::literal(2.0)};
    const QString names[] = {QStringLiteral("ABS"), QStringLiteral("RADIANS"), QStringLiteral("SQRT")};
    for (auto _ : state) {
        for (int i = 0; i < 1000000; ++i)
            benchmark::DoNotOptimize(evaluator.evaluateFunction(names[i % 3], args, 0));
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_DispatchByName)->Unit(benchmark::kMillisecond);

void BM_FillDown100000Rows(benchmark::State& state) {
    const QString formula = QStringLiteral("=IF(C2>50,SUM($E$2:E2)*D2,VLOOKUP(A2,Data!A$2:C$1000,3,FALSE))");
    for (auto _ : state) {
        // Built once per iteration, inside the timing, so its cost is spread over the 100,000
        // shifts.
        const FormulaAdjuster adjuster(formula);
        for (int i = 1; i <= 100000; ++i)
            benchmark::DoNotOptimize(adjuster.shifted(i, 0));
    }
}
BENCHMARK(BM_FillDown100000Rows)->Unit(benchmark::kMillisecond);

} // namespace
