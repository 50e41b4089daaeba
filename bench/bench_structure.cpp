// Row and column edits and sorting on large sheets, each with its
// recalculation and undo step, as the editor runs them.
#include "BenchEditor.h"
#include "BenchMemory.h"
#include "TunedBenchmarkMain.h"

#include "editor/EditorState.h"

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

// A ledger of 20,000 lines under a header (A a region, one of four, B an
// amount, C a formula reading it) with a Total below and a filter showing
// the East lines; every row is selected and Delete Row takes the 5,000 shown
// lines as one edit. The first run is checked before any time counts.
LumeraDocument filteredLedger() {
    Sheet s(QStringLiteral("Ledger"), 20003, 4);
    const QString regions[] = {QStringLiteral("East"), QStringLiteral("North"), QStringLiteral("West"),
                               QStringLiteral("South")};
    s.cellPtr(0, 0)->setValue(QStringLiteral("Region"));
    s.cellPtr(0, 1)->setValue(QStringLiteral("Amount"));
    s.cellPtr(0, 2)->setValue(QStringLiteral("Twice"));
    for (int r = 1; r <= 20000; ++r) {
        s.cellPtr(r, 0)->setValue(regions[r % 4]);
        s.cellPtr(r, 1)->setValue(QString::number(r % 100));
        s.cellPtr(r, 2)->setFormula(QStringLiteral("B%1*2").arg(r + 1));
    }
    s.cellPtr(20002, 0)->setValue(QStringLiteral("Total"));
    s.cellPtr(20002, 1)->setFormula(QStringLiteral("SUM(B2:B20001)"));
    return LumeraDocument({s});
}

void BM_DeleteShownRowsUnderFilter20k(benchmark::State& state) {
    Editor e(filteredLedger());
    ViewState& view = e.editor.state().view;
    view.autoFilterEnabled = true;
    view.autoFilterSheetId = e.binding.document().sheets[0].id;
    view.autoFilterRange = RowFilter::Range{0, 20000, 0, 2};
    view.autoFilterValues = QMap<int, QSet<QString>>{{0, {QStringLiteral("East")}}};
    e.editor.state().selection.selectedCell = CellAddress{0, 1};
    e.editor.state().selection.selectionEnd = CellAddress{2, 20000};
    const double before = BenchMemory::residentMB();
    e.editor.rowsAndColumns().deleteSelectedRow();
    const Sheet& sheet = e.binding.document().sheets[0];
    // 5,000 East lines gone; the Total reads the 15,000 left.
    if (sheet.rowCount() != 15003 || sheet.cellAt(15002, 1).formula() != QStringLiteral("SUM(B2:B15001)") ||
        sheet.cellAt(1, 0).value() != QStringLiteral("North") || e.undo.steps.size() != 1) {
        state.SkipWithError("Delete Row under the filter gave the wrong rows");
        return;
    }
    state.counters["addedMB"] = BenchMemory::residentMB() - before;
    e.undo.steps.back()->undo();
    e.undo.steps.clear();
    if (e.binding.document().sheets[0].rowCount() != 20003) {
        state.SkipWithError("undo did not put the rows back");
        return;
    }
    for (auto _ : state) {
        e.editor.state().selection.selectedCell = CellAddress{0, 1};
        e.editor.state().selection.selectionEnd = CellAddress{2, 20000};
        e.editor.rowsAndColumns().deleteSelectedRow();
        state.PauseTiming();
        if (!e.undo.steps.empty()) {
            e.undo.steps.back()->undo();
            e.undo.steps.clear();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteShownRowsUnderFilter20k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tunedBenchmarkMain(argc, argv);
}
