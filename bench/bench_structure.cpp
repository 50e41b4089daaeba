// Row and column edits and sorting on large sheets, each with its
// recalculation and undo step, as the editor runs them.
#include "BenchEditor.h"
#include "TunedBenchmarkMain.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>

namespace {

struct Editor : BenchEditor {
    explicit Editor(LumeraDocument doc) : BenchEditor(std::move(doc)) {
        editor.values().recalculateAllFormulas(false);
    }
};

// 100,000 rows: a number in A and a formula reading it in B.
LumeraDocument formulaRows() {
    Sheet s(QStringLiteral("Sheet 1"), 100000, 3);
    for (int r = 0; r < 100000; ++r) {
        s.cellPtr(r, 0)->setValue(QString::number(r));
        s.cellPtr(r, 1)->setFormula(QStringLiteral("A") + QString::number(r + 1) + QStringLiteral("*2"));
    }
    return LumeraDocument({s});
}

// 100,000 rows of five columns: a word key in A, numbers and words beside it.
LumeraDocument textRows() {
    Sheet s(QStringLiteral("Sheet 1"), 100000, 5);
    std::mt19937 random(7);
    for (int r = 0; r < 100000; ++r) {
        s.cellPtr(r, 0)->setValue(QStringLiteral("item-") + QString::number(random() % 1000000));
        s.cellPtr(r, 1)->setValue(QString::number(r));
        s.cellPtr(r, 2)->setValue(QString::number(random() % 1000));
        s.cellPtr(r, 3)->setValue(QStringLiteral("note ") + QString::number(r % 97));
        s.cellPtr(r, 4)->setValue(QString::number(r * 0.5));
    }
    return LumeraDocument({s});
}

// Each iteration makes the edit (timed) and undoes it (not timed).
template <typename F> void editAndUndo(benchmark::State& state, Editor& e, F&& edit) {
    for (auto _ : state) {
        edit();
        state.PauseTiming();
        if (!e.undo.steps.empty()) {
            e.undo.steps.back()->undo();
            e.undo.steps.clear();
        }
        state.ResumeTiming();
    }
}

void BM_InsertRowAtTopOf100kFormulas(benchmark::State& state) {
    Editor e(formulaRows());
    e.editor.state().selection.selectedCell = CellAddress{0, 0};
    editAndUndo(state, e, [&] { e.editor.rowsAndColumns().insertRowAbove(); });
}
BENCHMARK(BM_InsertRowAtTopOf100kFormulas)->Unit(benchmark::kMillisecond);

void BM_DeleteRowAtTopOf100kFormulas(benchmark::State& state) {
    Editor e(formulaRows());
    e.editor.state().selection.selectedCell = CellAddress{0, 0};
    editAndUndo(state, e, [&] { e.editor.rowsAndColumns().deleteSelectedRow(); });
}
BENCHMARK(BM_DeleteRowAtTopOf100kFormulas)->Unit(benchmark::kMillisecond);

void BM_Sort100kRowsByTextKey(benchmark::State& state) {
    Editor e(textRows());
    e.editor.state().selection.selectedCell = CellAddress{0, 0};
    editAndUndo(state, e, [&] { e.editor.sorting().sortColumn(true); });
}
BENCHMARK(BM_Sort100kRowsByTextKey)->Unit(benchmark::kMillisecond);

void BM_MultiSort100kRowsByThreeKeys(benchmark::State& state) {
    Editor e(textRows());
    SortState& s = e.editor.state().sort;
    s.sortHasHeader = false;
    s.sortKey1Col = 3;
    s.sortKey2Col = 2;
    s.sortKey2Asc = false;
    s.sortKey3Col = 0;
    editAndUndo(state, e, [&] { e.editor.sorting().performMultiSort(); });
}
BENCHMARK(BM_MultiSort100kRowsByThreeKeys)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tunedBenchmarkMain(argc, argv);
}
