#include "formatkit/NumberText.h"
#include "formula/WorkbookCalculator.h"
#include "model/LumeraDocument.h"
#include "tools/GoalSeek.h"
#include "tools/Solver.h"
#include "tools/WhatIfCells.h"

#include <benchmark/benchmark.h>

// What one trial of goal seek and one evaluation of the solver cost: each
// writes its cells and recalculates only what depends on them, against the
// full recalculation a trial would cost otherwise.
namespace {

QString at(int col, int row) {
    return LumeraDocument::cellLabel(col, row);
}

// Sheet "Model": A1 the changing cell; B1..B100 depend on it (B(r) = A1*r+B(r-1));
// C1..C9900 are formulas over the plain numbers in D. Ten other sheets hold
// 100,000 numbers and formulas each.
LumeraDocument goalSeekWorkbook() {
    QList<Sheet> sheets;
    Sheet model(QStringLiteral("Model"), 10000, 6);
    model.cellPtr(0, 0)->setValue(QStringLiteral("1"));
    for (int r = 0; r < 100; ++r)
        model.cellPtr(r, 1)->setFormula(r == 0 ? QStringLiteral("A1") : QStringLiteral("A1*%1+%2").arg(r).arg(at(1, r - 1)));
    for (int r = 0; r < 9900; ++r) {
        model.cellPtr(r, 3)->setValue(NumberText::format(r % 113));
        model.cellPtr(r, 2)->setFormula(at(3, r) + QStringLiteral("*2+1"));
    }
    sheets.append(model);
    for (int s = 0; s < 10; ++s) {
        Sheet other(QStringLiteral("Data%1").arg(s + 1), 50000, 2);
        for (int r = 0; r < 50000; ++r) {
            other.cellPtr(r, 0)->setValue(NumberText::format(r % 997));
            other.cellPtr(r, 1)->setFormula(at(0, r) + QStringLiteral("+1"));
        }
        sheets.append(other);
    }
    return LumeraDocument(sheets);
}

struct GoalSeekSetup {
    LumeraDocument doc = goalSeekWorkbook();
    WorkbookCalculator calc;
    GoalSeekSetup() { calc.recalculateAll(doc); }
};

GoalSeekSetup& goalSeekSetup() {
    static GoalSeekSetup setup;
    return setup;
}

// One trial: the changing cell written and its 100 dependents recalculated.
void BM_GoalSeekTrial(benchmark::State& state) {
    GoalSeekSetup& s = goalSeekSetup();
    WhatIfCells cells(s.doc, 0, s.calc);
    double x = 0;
    for (auto _ : state) {
        cells.write({{CellPosition{0, 0}, WhatIfCells::numberText(x)}});
        benchmark::DoNotOptimize(cells.numberAt(CellPosition{1, 99}));
        x += 0.5;
    }
}
BENCHMARK(BM_GoalSeekTrial)->Unit(benchmark::kMicrosecond);

// A whole goal seek of 200 trials that never hits.
void BM_GoalSeekRun(benchmark::State& state) {
    GoalSeekSetup& s = goalSeekSetup();
    const auto planned = GoalSeek::plan(s.doc.sheets[0], {QStringLiteral("B100"), QStringLiteral("1e300"),
                                                          QStringLiteral("A1")});
    const GoalSeek::Plan plan = std::get<GoalSeek::Plan>(planned);
    for (auto _ : state) {
        WhatIfCells cells(s.doc, 0, s.calc);
        benchmark::DoNotOptimize(GoalSeek::run(cells, plan));
    }
}
BENCHMARK(BM_GoalSeekRun)->Unit(benchmark::kMillisecond);

// What one trial would cost as a full recalculation of the workbook; a goal
// seek of 200 trials so made costs 200 of these.
void BM_FullRecalculation(benchmark::State& state) {
    GoalSeekSetup& s = goalSeekSetup();
    WorkbookCalculator fresh;
    for (auto _ : state) {
        fresh.reset();
        fresh.recalculateAll(s.doc);
    }
}
BENCHMARK(BM_FullRecalculation)->Unit(benchmark::kMillisecond);

// Ten variables C1..C10 feeding 2,000 formulas; the objective sums them.
struct SolverSetup {
    LumeraDocument doc{QList<Sheet>{Sheet(QStringLiteral("Model"), 2100, 4)}};
    WorkbookCalculator calc;
    Solver::Plan plan;
    SolverSetup() {
        Sheet& sheet = doc.sheets[0];
        for (int v = 0; v < 10; ++v)
            sheet.cellPtr(v, 2)->setValue(QStringLiteral("1"));
        for (int r = 0; r < 2000; ++r)
            sheet.cellPtr(r, 0)->setFormula(QStringLiteral("C%1*%2-C%3").arg(r % 10 + 1).arg(r % 7 + 1).arg((r + 3) % 10 + 1));
        sheet.cellPtr(0, 3)->setFormula(QStringLiteral("SUMSQ(A1:A2000)"));
        calc.recalculateAll(doc);
        const auto planned = Solver::plan(sheet, {QStringLiteral("D1"), Solver::Goal::Min, {},
                                                  QStringLiteral("C1,C2,C3,C4,C5,C6,C7,C8,C9,C10"), {}});
        plan = std::get<Solver::Plan>(planned);
    }
};

// A solver run of a few iterations, reported per evaluation.
void BM_SolverEvaluation(benchmark::State& state) {
    SolverSetup s;
    s.plan.goal = Solver::Goal::Min;
    int evaluations = 0;
    for (auto _ : state) {
        WhatIfCells cells(s.doc, 0, s.calc);
        evaluations += Solver::run(cells, s.plan).evaluations;
    }
    state.counters["evaluation_us"] =
        benchmark::Counter(double(evaluations), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["evaluations"] = double(evaluations) / double(state.iterations());
}
BENCHMARK(BM_SolverEvaluation)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
