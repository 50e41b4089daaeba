#include "platform/AllocatorTuning.h"
#include "editor/Clipboard.h"
#include "BenchEditor.h"
#include "HonestWorkloads.h"
#include "LandlordWorkbook.h"
#include "formula/WorkbookRecalc.h"
#include "formatkit/NumberText.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

// One window's editor core over `doc`, with a view-like observer of the
// document and of the selection so notifications are part of each figure.
struct Window : BenchEditor {
    explicit Window(LumeraDocument doc) : BenchEditor(std::move(doc)) {
        QObject::connect(&binding, &DocumentBinding::changed, &observer, [this] { ++repaints; });
        editor.state().selection.selectedCell.onChange(&observer, [this] { ++repaints; });
        editor.values().recalculateAllFormulas(false);
    }
    QObject observer;
    int repaints = 0;
};

// A new workbook's 500 x 26 sheet full of numbers, each row summed in Z.
LumeraDocument smallWorkbook() {
    LumeraDocument doc;
    Sheet& s = doc.sheets[0];
    for (int r = 0; r < 500; ++r) {
        for (int c = 0; c < 25; ++c)
            s.cellPtr(r, c)->setValue(QString::number(r * 25 + c));
        s.cellPtr(r, 25)->setFormula(QStringLiteral("SUM(A%1:Y%1)").arg(r + 1));
    }
    return doc;
}

// 100,000 rows: numbers in A and a formula per row in B; B1:B1000 read A1,
// the rest read their own row.
LumeraDocument largeWorkbook() {
    Sheet s(QStringLiteral("Sheet 1"), 100000, 3);
    for (int r = 0; r < 100000; ++r) {
        const QString row = QString::number(r + 1);
        s.cellPtr(r, 0)->setValue(QString::number(r));
        s.cellPtr(r, 1)->setFormula(r < 1000 ? QStringLiteral("$A$1+A") + row : QStringLiteral("A") + row +
                                                                                 QStringLiteral("*2"));
    }
    return LumeraDocument({s});
}

void commitLoop(benchmark::State& state, Window& w, CellAddress cell) {
    int i = 0;
    for (auto _ : state)
        w.editor.values().setCellValue(cell, QString::number(++i));
    benchmark::DoNotOptimize(w.repaints);
}

void BM_CommitOnANewSheet(benchmark::State& state) {
    Window w(smallWorkbook());
    commitLoop(state, w, CellAddress{0, 0});
}
BENCHMARK(BM_CommitOnANewSheet)->Unit(benchmark::kMillisecond);

void BM_CommitWithAThousandDependentsOf100kFormulas(benchmark::State& state) {
    Window w(largeWorkbook());
    commitLoop(state, w, CellAddress{0, 0});
}
BENCHMARK(BM_CommitWithAThousandDependentsOf100kFormulas)->Unit(benchmark::kMillisecond);

// Clearing A1:A100000 under 100,000 formulas as one step, then its undo;
// what the formulas show is checked after each.
void clearAndUndo(benchmark::State& state, bool timeUndo) {
    Window w(largeWorkbook());
    w.editor.state().selection.selectedCell = CellAddress{0, 0};
    w.editor.state().selection.selectionEnd = CellAddress{0, 99999};
    const Sheet& sheet = w.binding.document().sheets[0];
    for (auto _ : state) {
        if (timeUndo)
            state.PauseTiming();
        w.editor.values().clearContents();
        if (timeUndo)
            state.ResumeTiming();
        else
            state.PauseTiming();
        if (!timeUndo && (!sheet.cellAt(99999, 0).isEmpty() || sheet.cellAt(99999, 1).displayValue() != u"0" ||
                          sheet.cellAt(5, 1).displayValue() != u"0")) {
            state.SkipWithError("the cells were not cleared, or the formulas not computed");
            break;
        }
        w.undo.steps.back()->undo();
        w.undo.steps.pop_back();
        if (!timeUndo)
            state.ResumeTiming();
        else
            state.PauseTiming();
        if (timeUndo &&
            (sheet.cellAt(99999, 1).displayValue() != u"199998" || sheet.cellAt(5, 1).displayValue() != u"5")) {
            state.SkipWithError("the undo did not bring the cells back, or the formulas not computed");
            break;
        }
        if (timeUndo)
            state.ResumeTiming();
    }
}

void BM_ClearContentsOf100kCells(benchmark::State& state) {
    clearAndUndo(state, false);
}
BENCHMARK(BM_ClearContentsOf100kCells)->Unit(benchmark::kMillisecond);

void BM_UndoClearContentsOf100kCells(benchmark::State& state) {
    clearAndUndo(state, true);
}
BENCHMARK(BM_UndoClearContentsOf100kCells)->Unit(benchmark::kMillisecond);

// A sheet that reaches the grid's last cell, XFD1048576, holding 1,000 cells:
// 999 numbers in A1:AL27 and "end" in the last cell, all of it selected.
LumeraDocument wholeSheetOfAThousandCells() {
    Sheet s(QStringLiteral("Sheet 1"), kMaxRows, kMaxColumns);
    for (int i = 0; i < 999; ++i)
        s.cellPtr(i / 37, i % 37)->setNumber(i);
    s.cellPtr(kMaxRows - 1, kMaxColumns - 1)->setValue(QStringLiteral("end"));
    return LumeraDocument({s});
}

// Delete over A1:XFD1048576 of that sheet, one step, taken back between runs:
// it costs what the 1,000 cells cost, like clearing 100,000 cells or less.
void BM_ClearWholeSheetHoldingAThousandCells(benchmark::State& state) {
    Window w(wholeSheetOfAThousandCells());
    w.editor.navigation().selectAll();
    const Sheet& sheet = w.binding.document().sheets[0];
    for (auto _ : state) {
        w.editor.values().clearContents();
        state.PauseTiming();
        if (!sheet.cellAt(kMaxRows - 1, kMaxColumns - 1).isEmpty() || !sheet.cellAt(26, 0).isEmpty()) {
            state.SkipWithError("the sheet was not cleared");
            break;
        }
        w.undo.steps.back()->undo();
        w.undo.steps.pop_back();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClearWholeSheetHoldingAThousandCells)->Unit(benchmark::kMillisecond);

// Copy of the same selection: the copy buffer and the clipboard's text.
void BM_CopyWholeSheetHoldingAThousandCells(benchmark::State& state) {
    Window w(wholeSheetOfAThousandCells());
    w.editor.navigation().selectAll();
    for (auto _ : state)
        w.editor.clipboard().copyCell();
    const QList<QList<Cell>>& buffer = w.editor.state().clipboard.copiedCellBuffer();
    if (buffer.size() != kMaxRows || buffer.back().size() != kMaxColumns ||
        buffer.back().back().displayValue() != QStringLiteral("end"))
        state.SkipWithError("the sheet was not copied");
}
BENCHMARK(BM_CopyWholeSheetHoldingAThousandCells)->Unit(benchmark::kMillisecond);

// Bold over the same selection: the cells that hold something take it.
void BM_BoldWholeSheetHoldingAThousandCells(benchmark::State& state) {
    Window w(wholeSheetOfAThousandCells());
    w.editor.navigation().selectAll();
    const Sheet& sheet = w.binding.document().sheets[0];
    for (auto _ : state) {
        w.editor.formats().toggleBold();
        state.PauseTiming();
        // Every column takes the look; the cell that holds something shows it.
        const Cell& last = sheet.cellAt(kMaxRows - 1, kMaxColumns - 1);
        if (!sheet.shownFormat(last, kMaxColumns - 1)->isBold) {
            state.SkipWithError("the cells were not made bold");
            break;
        }
        w.undo.steps.back()->undo();
        w.undo.steps.pop_back();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BoldWholeSheetHoldingAThousandCells)->Unit(benchmark::kMillisecond);

// Inserting a row above row 1 of the 100,000-row sheet of 100,000 formulas,
// and deleting it again; each is one step (the other one taken back outside
// the timing).
void rowEditAtTop(benchmark::State& state, bool insert) {
    Window w(largeWorkbook());
    w.editor.state().selection.selectedCell = CellAddress{0, 0};
    for (auto _ : state) {
        if (!insert) {
            state.PauseTiming();
            w.editor.insertRowAbove();
            w.editor.state().selection.selectedCell = CellAddress{0, 0};
            state.ResumeTiming();
            w.editor.deleteSelectedRow();
        } else {
            w.editor.insertRowAbove();
            state.PauseTiming();
            w.editor.state().selection.selectedCell = CellAddress{0, 0};
            w.editor.deleteSelectedRow();
            state.ResumeTiming();
        }
    }
    if (w.binding.document().sheets[0].cellAt(1, 1).displayValue() != QStringLiteral("1"))
        state.SkipWithError("wrong result after the row edits");
}

void BM_InsertRowAtTopOf100kFormulas(benchmark::State& state) {
    rowEditAtTop(state, true);
}
BENCHMARK(BM_InsertRowAtTopOf100kFormulas)->Unit(benchmark::kMillisecond);

void BM_DeleteRowAtTopOf100kFormulas(benchmark::State& state) {
    rowEditAtTop(state, false);
}
BENCHMARK(BM_DeleteRowAtTopOf100kFormulas)->Unit(benchmark::kMillisecond);

// The undo of deleting row 1 of that sheet (the deletion outside the timing):
// the row comes back and every formula below reads its own row again.
void BM_UndoDeleteRowAtTopOf100kFormulas(benchmark::State& state) {
    Window w(largeWorkbook());
    const auto shown = [&](int row) { return w.binding.document().sheets[0].cellAt(row, 1).displayValue(); };
    const QString first = shown(0), second = shown(1);
    for (auto _ : state) {
        state.PauseTiming();
        w.editor.state().selection.selectedCell = CellAddress{0, 0};
        w.editor.deleteSelectedRow();
        state.ResumeTiming();
        w.undo.steps.back()->undo();
        state.PauseTiming();
        w.undo.steps.clear();
        const bool back = shown(0) == first && shown(1) == second;
        state.ResumeTiming();
        if (!back) {
            state.SkipWithError("the undo did not bring the row back");
            break;
        }
    }
}
BENCHMARK(BM_UndoDeleteRowAtTopOf100kFormulas)->Unit(benchmark::kMillisecond);

// An order list of 20,000 rows with the nth order, running totals and the
// like per customer beside it (HonestWorkloads::keyedRunning): a row inserted
// in its middle, each formula below then reading one row more; and the undo
// of that insert. Every figure is checked after each.
void orderListRowEdit(benchmark::State& state, bool timeTheUndo) {
    const HonestWorkloads::Workload list = HonestWorkloads::keyedRunning(20000, 1000);
    Window w(list.build());
    const auto shown = [&](int row) {
        QStringList out;
        for (int c = 3; c < 8; ++c)
            out << w.binding.document().sheets[0].cellAt(row, c).displayValue();
        return out;
    };
    if (const QString fault = list.check(w.binding.document()); !fault.isEmpty()) {
        static std::string message;
        message = fault.toStdString();
        state.SkipWithError(message.c_str());
        return;
    }
    const QStringList lastRow = shown(20000);
    const auto insert = [&] {
        w.editor.state().selection.selectedCell = CellAddress{0, 10000};
        w.editor.rowsAndColumns().insertRowAbove();
    };
    const auto undo = [&] {
        w.undo.steps.back()->undo();
        w.undo.steps.pop_back();
    };
    for (auto _ : state) {
        if (timeTheUndo) {
            state.PauseTiming();
            insert();
        } else {
            insert();
            state.PauseTiming();
        }
        if (shown(20001) != lastRow || !w.binding.document().sheets[0].cellAt(10000, 0).isEmpty()) {
            state.SkipWithError("the figures below the inserted row changed");
            break;
        }
        if (timeTheUndo) {
            state.ResumeTiming();
            undo();
            state.PauseTiming();
        } else {
            undo();
        }
        const bool back = list.check(w.binding.document()).isEmpty();
        state.ResumeTiming();
        if (!back) {
            state.SkipWithError("the undo did not give every figure back");
            break;
        }
    }
}

void BM_InsertRowIntoOrderListOf20kRunningTotalsPerKey(benchmark::State& state) {
    orderListRowEdit(state, false);
}
BENCHMARK(BM_InsertRowIntoOrderListOf20kRunningTotalsPerKey)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_UndoInsertRowIntoOrderListOf20kRunningTotalsPerKey(benchmark::State& state) {
    orderListRowEdit(state, true);
}
BENCHMARK(BM_UndoInsertRowIntoOrderListOf20kRunningTotalsPerKey)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Sorting 100,000 rows of five columns by a text key (one undo step, the
// sheet recalculated), and its undo; with `formulas` the last column holds a
// formula per row reading its own row. The rows' order and what the formulas
// show are checked after each.
void sortByText(benchmark::State& state, bool formulas, bool timeUndo) {
    Sheet s(QStringLiteral("Sheet 1"), 100000, 5);
    for (int r = 0; r < 100000; ++r) {
        const std::span<Cell> row = s.writableRow(r, 5);
        row[0].setValue(QStringLiteral("name %1").arg((qint64(r) * 7919) % 100000));
        for (int c = 1; c < 5; ++c)
            row[c].setValue(QString::number(r * 5 + c));
        if (formulas)
            row[4].setFormula(QStringLiteral("B%1*2").arg(r + 1));
    }
    Window w(LumeraDocument({s}));
    const Sheet& sheet = w.binding.document().sheets[0];
    // A row shows its own B doubled in E (or its own number without formulas).
    const auto rowHolds = [&](int r) {
        const std::optional<double> b = NumberText::parse(sheet.cellAt(r, 1).displayValue());
        return b && sheet.cellAt(r, 4).displayValue() == NumberText::format(formulas ? *b * 2 : *b + 3);
    };
    for (auto _ : state) {
        if (timeUndo)
            state.PauseTiming();
        w.editor.sorting().sortRows(0, 99999, {SortKey{0, true}}, false);
        if (timeUndo)
            state.ResumeTiming();
        else
            state.PauseTiming();
        if (!timeUndo && (sheet.cellAt(1, 0).displayValue() != u"name 1" || !rowHolds(1) || !rowHolds(99999))) {
            state.SkipWithError("the rows were not sorted, or the formulas not computed");
            break;
        }
        w.undo.steps.back()->undo();
        w.undo.steps.pop_back();
        if (!timeUndo)
            state.ResumeTiming();
        else
            state.PauseTiming();
        if (timeUndo && (sheet.cellAt(5, 4).displayValue() != (formulas ? u"52" : u"29") || !rowHolds(1) ||
                         !rowHolds(99999))) {
            state.SkipWithError("the undo did not bring the rows back, or the formulas not computed");
            break;
        }
        if (timeUndo)
            state.ResumeTiming();
    }
}

void BM_SortHundredThousandRowsByText(benchmark::State& state) {
    sortByText(state, false, false);
}
BENCHMARK(BM_SortHundredThousandRowsByText)->Unit(benchmark::kMillisecond);

void BM_SortHundredThousandRowsWithFormulasByText(benchmark::State& state) {
    sortByText(state, true, false);
}
BENCHMARK(BM_SortHundredThousandRowsWithFormulasByText)->Unit(benchmark::kMillisecond);

void BM_UndoSortHundredThousandRowsByText(benchmark::State& state) {
    sortByText(state, false, true);
}
BENCHMARK(BM_UndoSortHundredThousandRowsByText)->Unit(benchmark::kMillisecond);

void BM_UndoSortHundredThousandRowsWithFormulasByText(benchmark::State& state) {
    sortByText(state, true, true);
}
BENCHMARK(BM_UndoSortHundredThousandRowsWithFormulasByText)->Unit(benchmark::kMillisecond);

// The clipboard of the benchmarks: whatever a copy wrote, or another program's text.
class BenchClipboard : public Clipboard {
public:
    void write(const QString& text, const QMap<QString, QByteArray>& forms) override {
        m_text = text;
        m_forms = forms;
    }
    std::optional<QString> text() const override { return m_text; }
    QByteArray data(const QString& mimeType) const override { return m_forms.value(mimeType); }

private:
    QString m_text;
    QMap<QString, QByteArray> m_forms;
};

// A 1,000 x 26 block (25 numbers and a row sum each row) copied from A1:Z1000
// and pasted at A1001, growing the sheet; from the window's own copy or as
// another program's text. Each paste is one step, taken back between runs.
void pasteBlock(benchmark::State& state, bool asText) {
    LumeraDocument doc;
    Sheet& s = doc.sheets[0];
    s.ensureSize(1000, 26);
    for (int r = 0; r < 1000; ++r) {
        for (int c = 0; c < 25; ++c)
            s.cellPtr(r, c)->setValue(QString::number(r * 25 + c));
        s.cellPtr(r, 25)->setFormula(QStringLiteral("SUM(A%1:Y%1)").arg(r + 1));
    }
    Window w(std::move(doc));
    BenchClipboard clipboard;
    w.editor.clipboard().setClipboard(&clipboard);
    SelectionState& selection = w.editor.state().selection;
    selection.selectedCell = CellAddress{0, 0};
    selection.selectionEnd = CellAddress{25, 999};
    w.editor.clipboard().copyCell();
    if (asText)
        clipboard.write(*clipboard.text(), {}); // as another program would leave it
    selection.selectionEnd = OptionalAddress();
    selection.selectedCell = CellAddress{0, 1000};
    for (auto _ : state) {
        w.editor.clipboard().pasteCell();
        state.PauseTiming();
        w.undo.steps.back()->undo();
        w.undo.steps.pop_back();
        state.ResumeTiming();
    }
    w.editor.clipboard().pasteCell();
    const Cell& last = w.binding.document().sheets[0].cellAt(1999, 25);
    if (last.formula() != QStringLiteral("SUM(A2000:Y2000)") || last.displayValue() != QStringLiteral("624675"))
        state.SkipWithError("the block was not pasted");
}

void BM_PasteBlockFromTheCopy(benchmark::State& state) {
    pasteBlock(state, false);
}
BENCHMARK(BM_PasteBlockFromTheCopy)->Unit(benchmark::kMillisecond);

void BM_PasteBlockAsText(benchmark::State& state) {
    pasteBlock(state, true);
}
BENCHMARK(BM_PasteBlockAsText)->Unit(benchmark::kMillisecond);

// 1,000,000 stored cells: 10,000 rows of 100 texts and numbers, one row in
// a hundred holding the word searched for.
LumeraDocument millionCells() {
    Sheet s(QStringLiteral("Sheet 1"), 10000, 100);
    for (int r = 0; r < 10000; ++r) {
        for (int c = 0; c < 100; ++c) {
            Cell* cell = s.cellPtr(r, c);
            if (c % 2)
                cell->setValue(QString::number(r * 100 + c));
            else
                cell->setValue(r % 100 == 0 && c == 0 ? QStringLiteral("Total due")
                                                      : QStringLiteral("item %1").arg(c));
        }
    }
    return LumeraDocument({s});
}

// One keystroke in the find field: a whole pass over the sheet, "total"
// found 100 times.
void findLoop(benchmark::State& state, LumeraDocument doc) {
    Window w(std::move(doc));
    FindState& find = w.editor.state().find;
    find.findText = QStringLiteral("total");
    for (auto _ : state)
        w.editor.find().performFind();
    if (find.findMatches().size() != 100)
        state.SkipWithError("wrong matches");
}

void BM_FindOverAMillionCells(benchmark::State& state) {
    findLoop(state, millionCells());
}
BENCHMARK(BM_FindOverAMillionCells)->Unit(benchmark::kMillisecond);

// 100,000 rows of 26 columns, every other cell filled (1,300,000 cells), one
// row in a thousand holding the word searched for.
LumeraDocument halfFilled100kBy26() {
    Sheet s(QStringLiteral("Sheet 1"), 100000, 26);
    for (int r = 0; r < 100000; ++r) {
        for (int c = r % 2; c < 26; c += 2)
            s.cellPtr(r, c)->setValue(c == 0 && r % 1000 == 0 ? QStringLiteral("Invoice total")
                                                             : QStringLiteral("row %1 item %2").arg(r).arg(c));
    }
    return LumeraDocument({s});
}

void BM_FindKeystrokeOn100kBy26(benchmark::State& state) {
    findLoop(state, halfFilled100kBy26());
}
BENCHMARK(BM_FindKeystrokeOn100kBy26)->Unit(benchmark::kMillisecond);

// A commit while the find bar shows matches: the commit and the refreshed
// match list together.
void BM_CommitWithTheFindBarShownOn100kBy26(benchmark::State& state) {
    Window w(halfFilled100kBy26());
    FindState& find = w.editor.state().find;
    find.showFindBar = true;
    find.findText = QStringLiteral("total");
    w.editor.find().performFind();
    int i = 0;
    for (auto _ : state)
        w.editor.values().setCellValue(CellAddress{1, 0}, QString::number(++i));
    if (find.findMatches().size() != 100)
        state.SkipWithError("wrong matches");
}
BENCHMARK(BM_CommitWithTheFindBarShownOn100kBy26)->Unit(benchmark::kMillisecond);

// The status bar's figures for select-all over 1,000,000 cells.
void BM_StatisticsOfAMillionCells(benchmark::State& state) {
    Window w(millionCells());
    w.editor.navigation().selectAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.editor.selectionStats());
}
BENCHMARK(BM_StatisticsOfAMillionCells)->Unit(benchmark::kMillisecond);

// 100,000 formulas in B, the first 10,000 reading $A$1.
LumeraDocument formulasReadingA1() {
    Sheet s(QStringLiteral("Sheet 1"), 100000, 3);
    for (int r = 0; r < 100000; ++r) {
        const QString row = QString::number(r + 1);
        s.cellPtr(r, 0)->setValue(QString::number(r));
        s.cellPtr(r, 1)->setFormula(r < 10000 ? QStringLiteral("$A$1+A") + row
                                              : QStringLiteral("A") + row + QStringLiteral("*2"));
    }
    return LumeraDocument({s});
}

// Replace All of 10,000 matches among 100,000 formulas, one undo step and one
// recalculation included; taken back between runs.
void BM_ReplaceAllInTenThousandFormulas(benchmark::State& state) {
    Window w(formulasReadingA1());
    FindState& find = w.editor.state().find;
    find.findSearchFormulas = true;
    find.findText = QStringLiteral("$A$1");
    find.replaceText = QStringLiteral("$A$2");
    for (auto _ : state) {
        state.PauseTiming();
        w.editor.find().performFind();
        if (find.findMatches().size() != 10000)
            state.SkipWithError("wrong matches");
        state.ResumeTiming();
        w.editor.find().replaceAllMatches();
        state.PauseTiming();
        w.undo.steps.back()->undo();
        w.undo.steps.pop_back();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReplaceAllInTenThousandFormulas)->Unit(benchmark::kMillisecond);

} // namespace

// The allocator set up as the application sets it up.
int main(int argc, char** argv) {
    AllocatorTuning::applyAtStart(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

namespace {

// A million rows of nine numbers under a header row, as the ledger workbook's
// data sheet, in a grid of 26 columns (the grid grows past the data as the
// window shows more columns).
LumeraDocument millionRowLedger() {
    constexpr int kRows = 1'000'001;
    Sheet s(QStringLiteral("Data"), kRows, 26);
    for (int c = 0; c < 9; ++c)
        s.cellPtr(0, c)->setText(QStringLiteral("Head %1").arg(c));
    for (int r = 1; r < kRows; ++r) {
        std::span<Cell> row = s.writableRow(r, 9);
        for (int c = 0; c < 9; ++c)
            row[size_t(c)].setNumber(double(r) * 9 + c);
    }
    return LumeraDocument({s});
}

// Ctrl+Down from the top of a column of 1,000,001 filled cells to its end, and Ctrl+Up back.
void BM_JumpThroughAMillionRowColumn(benchmark::State& state) {
    BenchEditor w(millionRowLedger());
    NavigationCommands& nav = w.editor.navigation();
    {
        auto action = w.editor.state().action();
        w.editor.state().selection.selectedCell = CellAddress{0, 0};
    }
    int i = 0;
    for (auto _ : state)
        nav.jumpToEdge(0, i++ % 2 ? -1 : 1);
}
BENCHMARK(BM_JumpThroughAMillionRowColumn)->Unit(benchmark::kMillisecond);

// Ctrl+End on the same sheet: the corner of the cells holding something.
void BM_GoToLastUsedCellOfAMillionRows(benchmark::State& state) {
    BenchEditor w(millionRowLedger());
    for (auto _ : state)
        w.editor.navigation().goToLastUsedCell();
}
BENCHMARK(BM_GoToLastUsedCellOfAMillionRows)->Unit(benchmark::kMillisecond);


// Delete over B1:B100000 of the 100,000-row sheet: 100,000 formula cells
// cleared as one step, taken back between runs.
void BM_ClearContentsOf100kFormulaCells(benchmark::State& state) {
    Window w(largeWorkbook());
    w.editor.state().selection.selectedCell = CellAddress{1, 0};
    w.editor.state().selection.selectionEnd = CellAddress{1, 99999};
    for (auto _ : state) {
        w.editor.values().clearContents();
        state.PauseTiming();
        const Sheet& sheet = w.binding.document().sheets[0];
        if (sheet.cellAt(99999, 1).hasFormula() || sheet.cellAt(99999, 0).isEmpty())
            state.SkipWithError("the formulas were not cleared");
        w.undo.steps.back()->undo();
        w.undo.steps.pop_back();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClearContentsOf100kFormulaCells)->Unit(benchmark::kMillisecond);

// 200,000 formulas on two sheets (the second reads the first) and a sheet
// of notes nothing reads; Delete Sheet takes the notes, taken back between runs.
void BM_DeleteSheetUnder200kFormulas(benchmark::State& state) {
    Sheet first(QStringLiteral("Sheet 1"), 100000, 2), second(QStringLiteral("Sheet 2"), 100000, 1),
        notes(QStringLiteral("Notes"), 10, 1);
    for (int r = 0; r < 100000; ++r) {
        const QString row = QString::number(r + 1);
        first.cellPtr(r, 0)->setValue(QString::number(r));
        first.cellPtr(r, 1)->setFormula(QStringLiteral("A") + row + QStringLiteral("*2"));
        second.cellPtr(r, 0)->setFormula(QStringLiteral("'Sheet 1'!B") + row + QStringLiteral("+1"));
    }
    for (int r = 0; r < 10; ++r)
        notes.cellPtr(r, 0)->setValue(QStringLiteral("note %1").arg(r));
    Window w(LumeraDocument({first, second, notes}));
    const QUuid id = w.binding.document().sheets[2].id;
    for (auto _ : state) {
        w.editor.sheetTabs().deleteSheet(id);
        state.PauseTiming();
        const LumeraDocument& doc = w.binding.document();
        if (doc.sheets.size() != 2 || doc.sheets[1].cellAt(99999, 0).displayValue() != QStringLiteral("199999"))
            state.SkipWithError("the sheet was not deleted, or the formulas were not computed");
        w.undo.steps.back()->undo();
        w.undo.steps.pop_back();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteSheetUnder200kFormulas)->Unit(benchmark::kMillisecond);

// The landlord's workbook (LandlordWorkbook.h) in a window: 200 two-key
// lookups over whole columns, and each command a user gives it, one step
// each, taken back between runs outside the timing. What the workbook shows
// is checked after each run.
// The workbook computed as a file of it opens.
LumeraDocument openedLandlordWorkbook() {
    LumeraDocument doc = LandlordWorkbook::workbook();
    WorkbookRecalc::recalculateAll(doc);
    return doc;
}

struct Landlord : Window {
    Landlord() : Window(openedLandlordWorkbook()) {
        editor.clipboard().setClipboard(&clipboard);
    }
    const Sheet* sheet(const QString& name) const {
        for (const Sheet& s : binding.document().sheets)
            if (s.name == name)
                return &s;
        return nullptr;
    }
    void select(const QString& name, CellAddress cell, OptionalAddress end = {}) {
        for (const Sheet& s : binding.document().sheets)
            if (s.name == name)
                editor.sheetTabs().selectSheet(s.id);
        editor.state().selection.selectedCell = cell;
        editor.state().selection.selectionEnd = end;
    }
    // Every tenant looked up, and the Summary's totals (row 5; at `totalsCol`
    // once a paste moved them).
    bool showsItsFigures(int totalsCol = 1) const {
        const Sheet* payments = sheet(QStringLiteral("Payments"));
        const Sheet* summary = sheet(QStringLiteral("Summary"));
        if (!payments || !summary)
            return false;
        const QStringList tenants = LandlordWorkbook::tenants();
        for (int p = 0; p < tenants.size(); ++p)
            if (payments->cellAt(p + 1, 4).displayValue() != tenants[p])
                return false;
        const LandlordWorkbook::Totals t = LandlordWorkbook::totals();
        return summary->cellAt(4, totalsCol).displayValue() == QString::number(t.paid) &&
               summary->cellAt(4, totalsCol + 1).displayValue() == QString::number(t.rentRoll) &&
               summary->cellAt(4, totalsCol + 2).displayValue() == QString::number(t.units);
    }
    void takeBack() {
        while (!undo.steps.empty()) {
            undo.steps.back()->undo();
            undo.steps.pop_back();
        }
    }
    BenchClipboard clipboard;
};

template <typename Command, typename Check>
void landlordLoop(benchmark::State& state, Landlord& w, Command&& command, Check&& check) {
    if (!w.showsItsFigures()) {
        state.SkipWithError("the lookups or totals are wrong before the command");
        return;
    }
    for (auto _ : state) {
        command();
        state.PauseTiming();
        if (!check()) {
            state.SkipWithError("the workbook shows wrong figures after the command");
            break;
        }
        w.takeBack();
        if (!w.showsItsFigures()) {
            state.SkipWithError("the workbook shows wrong figures after the undo");
            break;
        }
        state.ResumeTiming();
    }
}

// The 200 lookups computed as the workbook opens.
void BM_LandlordOpen(benchmark::State& state) {
    for (auto _ : state) {
        Landlord w;
        if (!w.showsItsFigures())
            state.SkipWithError("the lookups or totals are wrong");
    }
}
BENCHMARK(BM_LandlordOpen)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A row inserted among the units.
void BM_LandlordInsertRow(benchmark::State& state) {
    Landlord w;
    landlordLoop(
        state, w,
        [&] {
            w.select(QStringLiteral("Units"), CellAddress{0, 10});
            w.editor.rowsAndColumns().insertRowAbove();
        },
        [&] { return w.sheet(QStringLiteral("Units"))->cellAt(10, 0).isEmpty() && w.showsItsFigures(); });
}
BENCHMARK(BM_LandlordInsertRow)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Units renamed Flats: every lookup reads it by its new name.
void BM_LandlordRenameSheet(benchmark::State& state) {
    Landlord w;
    const QUuid units = w.sheet(QStringLiteral("Units"))->id;
    landlordLoop(
        state, w, [&] { w.editor.sheetTabs().renameSheet(units, QStringLiteral("Flats")); },
        [&] {
            return w.sheet(QStringLiteral("Payments"))->cellAt(1, 4).formula().startsWith(u"INDEX(Flats!D:D") &&
                   w.showsItsFigures();
        });
}
BENCHMARK(BM_LandlordRenameSheet)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The Summary's block cut and pasted two columns to the right.
void BM_LandlordCutPasteOnAnotherSheet(benchmark::State& state) {
    Landlord w;
    landlordLoop(
        state, w,
        [&] {
            w.select(QStringLiteral("Summary"), CellAddress{0, 0}, CellAddress{3, 5});
            w.editor.clipboard().cutCell();
            w.select(QStringLiteral("Summary"), CellAddress{5, 0});
            w.editor.clipboard().pasteCell();
        },
        [&] { return w.sheet(QStringLiteral("Summary"))->cellAt(4, 0).isEmpty() && w.showsItsFigures(6); });
}
BENCHMARK(BM_LandlordCutPasteOnAnotherSheet)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Subtotals of the amounts by building, on a copy of the payments.
void BM_LandlordSubtotalsOnACopy(benchmark::State& state) {
    Landlord w;
    w.editor.sheetTabs().duplicateSheet(w.sheet(QStringLiteral("Payments"))->id);
    w.undo.steps.clear();
    DataToolState& tools = w.editor.state().dataTools;
    landlordLoop(
        state, w,
        [&] {
            w.select(QStringLiteral("Payments Copy"), CellAddress{1, 1});
            w.editor.dataTools().subtotalsOnAppear();
            {
                auto action = w.editor.state().action();
                tools.stGroupByCol = 1;
                tools.stFunction = AggregationType::Sum;
                tools.stSubtotalCols = QSet<int>{3};
            }
            w.editor.dataTools().performSubtotals();
        },
        [&] {
            const Sheet* copy = w.sheet(QStringLiteral("Payments Copy"));
            // Three groups and the grand row; the lookups moved with their rows.
            return copy->rowCount() >= LandlordWorkbook::kPayments + 5 &&
                   copy->cellAt(2, 4).displayValue().startsWith(u"Tenant") && w.showsItsFigures();
        });
}
BENCHMARK(BM_LandlordSubtotalsOnACopy)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Units' column F (the year each tenant came) deleted, and the deletion undone.
void BM_LandlordDeleteColumn(benchmark::State& state) {
    Landlord w;
    landlordLoop(
        state, w,
        [&] {
            w.select(QStringLiteral("Units"), CellAddress{5, 1});
            w.editor.rowsAndColumns().deleteSelectedColumn();
        },
        [&] { return w.sheet(QStringLiteral("Units"))->cellAt(1, 5).isEmpty() && w.showsItsFigures(); });
}
BENCHMARK(BM_LandlordDeleteColumn)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_LandlordUndoDeleteColumn(benchmark::State& state) {
    Landlord w;
    for (auto _ : state) {
        state.PauseTiming();
        w.select(QStringLiteral("Units"), CellAddress{5, 1});
        w.editor.rowsAndColumns().deleteSelectedColumn();
        state.ResumeTiming();
        w.takeBack();
        state.PauseTiming();
        if (w.sheet(QStringLiteral("Units"))->cellAt(1, 5).displayValue() != QStringLiteral("2010") ||
            !w.showsItsFigures()) {
            state.SkipWithError("the undo did not bring the column back, or figures are wrong");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LandlordUndoDeleteColumn)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A new tenant typed into the unit list: the payments of that unit show them.
void BM_LandlordTypeAUnitCell(benchmark::State& state) {
    Landlord w;
    w.select(QStringLiteral("Units"), CellAddress{3, 1});
    int n = 0;
    const int row = LandlordWorkbook::unitOfPayment(3) + 1; // payment 3's unit
    for (auto _ : state) {
        const QString name = QStringLiteral("New tenant %1").arg(++n);
        w.editor.values().setCellValue(CellAddress{3, row}, name);
        state.PauseTiming();
        if (w.sheet(QStringLiteral("Payments"))->cellAt(4, 4).displayValue() != name)
            state.SkipWithError("the lookup did not follow the typed tenant");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LandlordTypeAUnitCell)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
