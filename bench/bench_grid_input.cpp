/*
 * Times what the grid does on user input, at two levels. Pointer, auto-fit and editor cases send
 * events or calls to a shown view, set up by one fixture over a shared workbook that its host
 * never changes. Edge jumps and fills call their functions directly on a sheet, with no view;
 * those that write use a sheet of their own, so the shared one stays as built.
 */
#include "editor/EdgeJump.h"
#include "editor/FillHandle.h"
#include "grid/GridHost.h"
#include "grid/GridView.h"
#include "OffscreenApplication.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

// The grid's input on a sheet of a million rows: a press, drag step and
// pointer move near the top and near the end, Ctrl+Down over a filled column
// (and the first time after every block of it changed),
// auto-fit over long texts, a fill of 10,000 x 10 values and a keystroke in
// the in-cell editor.
namespace {

constexpr int kRows = 1'000'000;

// Column A filled all the way down; column B long texts in its first rows.
const LumeraDocument& bigWorkbook() {
    // Column A has no gap, so a jump down from its first cell has no blank to stop at before the
    // last row.
    static const LumeraDocument doc = [] {
        Sheet sheet(QStringLiteral("Big"), kRows, 26);
        for (int r = 0; r < kRows; ++r)
            sheet.cellPtr(r, 0)->setValue(QString::number(r % 1000));
        for (int r = 0; r < 1000; ++r)
            sheet.cellPtr(r, 1)->setValue(QStringLiteral("A rather long text of row %1 that needs a wide column").arg(r));
        return LumeraDocument({sheet});
    }();
    return doc;
}

// A host whose document stays fixed: edits and selection changes are dropped, and the callbacks
// set here do nothing, except that a commit reports success.
class BenchHost : public GridHost {
public:
    BenchHost() {
        m_callbacks.onCellValueCommit = [](CellPosition, const QString&) { return true; };
        m_callbacks.onSelectEntireRow = [](int) {};
        m_callbacks.onSelectEntireColumn = [](int) {};
        m_callbacks.onColumnResize = [](int, double) {};
    }
    const LumeraDocument& document() const override { return bigWorkbook(); }
    void modifyDocument(const std::function<void(LumeraDocument&)>&) override {}
    void setSelectedCell(std::optional<CellPosition>) override {}
    void setSelectionEnd(std::optional<CellPosition>) override {}
    void setEditingCell(std::optional<CellPosition>) override {}
    void setFormulaBarText(const QString&) override {}
    const GridCallbacks& callbacks() const override { return m_callbacks; }

private:
    GridCallbacks m_callbacks;
};

// A shown view with A1 selected, ready for events once constructed.
struct ShownGrid {
    ShownGrid() : app(offscreenApplication()), view(&host) {
        view.resize(1200, 800);
        GridRecord record;
        record.selectedCell = CellPosition{0, 0};
        view.setRecord(record);
        view.show();
        QApplication::processEvents();
    }
    void scrollToRow(int row) { view.setScrollOffset({0, view.geometry().rowY(row) - view.geometry().headerHeight()}); }
    void mouse(QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
        // A move names no button as its cause, while press and release name the left one; the
        // buttons argument tells which are still held, so a drag passes the left button and a
        // release passes none.
        QMouseEvent e(type, p, view.viewport()->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &e);
    }
    // Members are built in this order and destroyed in reverse: the application must exist before
    // the view, and the host must outlive it.
    QApplication& app;
    BenchHost host;
    GridView view;
};

void BM_PressDragAndMove(benchmark::State& state) {
    ShownGrid g;
    g.scrollToRow(int(state.range(0)));
    for (auto _ : state) {
        g.mouse(QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton);
        g.mouse(QEvent::MouseMove, {420, 300}, Qt::LeftButton);
        g.mouse(QEvent::MouseButtonRelease, {420, 300}, Qt::NoButton);
        // With no button held this is a plain hover. The release before it ends the drag, so each
        // round starts with the button up.
        g.mouse(QEvent::MouseMove, {500, 400}, Qt::NoButton);
    }
}
BENCHMARK(BM_PressDragAndMove)->Arg(10)->Arg(kRows - 100);

void BM_CtrlDownOverFilledColumn(benchmark::State& state) {
    const Sheet& sheet = bigWorkbook().sheets[0];
    for (auto _ : state)
        benchmark::DoNotOptimize(EdgeJump::target(sheet, {0, 0}, 0, 1));
}
BENCHMARK(BM_CtrlDownOverFilledColumn)->Unit(benchmark::kMillisecond);

// The same jump the first time after every block of rows was written (as a
// recalculation writes its results), on a table of nine filled columns.
void BM_CtrlDownAfterEveryBlockChanged(benchmark::State& state) {
    // A sheet of its own, because the rounds write to it.
    Sheet sheet(QStringLiteral("Table"), kRows, 9);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < 9; ++c)
            sheet.cellPtr(r, c)->setNumber(r + c);
    int round = 0;
    for (auto _ : state) {
        // The writes are kept out of the time; only the jump that follows them counts.
        state.PauseTiming();
        ++round;
        // One write per block is enough to touch every block. It goes to the last column, not to
        // column A where the jump runs, and the new round number makes the value differ each time.
        for (int r = 0; r < kRows; r += CellGrid::kRowsPerBlock)
            sheet.cellPtr(r, 8)->setNumber(round);
        state.ResumeTiming();
        benchmark::DoNotOptimize(EdgeJump::target(sheet, {0, 0}, 0, 1));
    }
}
// CPU time is taken over all the process's threads, while elapsed time decides how many rounds
// run.
BENCHMARK(BM_CtrlDownAfterEveryBlockChanged)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_AutoFitLongTexts(benchmark::State& state) {
    ShownGrid g;
    for (auto _ : state)
        g.view.autoFitColumnWidth(1);
}
BENCHMARK(BM_AutoFitLongTexts)->Unit(benchmark::kMillisecond);

void BM_Fill10000x10(benchmark::State& state) {
    // Two seed rows and 10,000 rows to fill.
    Sheet source(QStringLiteral("Fill"), 10'002, 10);
    for (int c = 0; c < 10; ++c) {
        source.cellPtr(0, c)->setValue(QString::number(c));
        source.cellPtr(1, c)->setValue(QString::number(c + 2));
    }
    for (auto _ : state) {
        // The fill changes its sheet, so each round starts from a fresh copy, whose cost is
        // included.
        Sheet sheet = source;
        // The rectangles are left, top, width, height: rows 0 and 1 are the source, rows 2 to
        // 10,001 the target, ending on the sheet's last row.
        FillHandle::fill(sheet, QRect(0, 0, 10, 2), QRect(0, 2, 10, 10'000));
        benchmark::DoNotOptimize(sheet);
    }
}
BENCHMARK(BM_Fill10000x10)->Unit(benchmark::kMillisecond);

void BM_EditorKeystroke(benchmark::State& state) {
    ShownGrid g;
    g.scrollToRow(kRows - 100);
    g.view.setFocus();
    QKeyEvent open(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    // Typing into the focused grid opens the editor, so the field is fetched only after this key
    // and its events are handled.
    QApplication::sendEvent(&g.view, &open);
    QApplication::processEvents();
    QWidget* field = g.view.editField();
    for (auto _ : state) {
        // Nothing empties the field between rounds, so later keystrokes meet a longer text.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
        QApplication::sendEvent(field, &key);
        // Runs the work the key has queued, so that it counts towards the keystroke.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_EditorKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace
