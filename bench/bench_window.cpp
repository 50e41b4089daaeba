#include "app/DocumentWindow.h"
#include "editor/EditorController.h"
#include "app/EditorWindowWiring.h"
#include "app/FormulaBar.h"
#include "grid/GridView.h"
#include "LedgerWorkbook.h"
#include "OffscreenApplication.h"
#include "io/DocumentIO.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <cstdio>
#include <ctime>
#include <benchmark/benchmark.h>

// The editor window on large sheets: a keystroke in the formula field and in
// the in-cell editor until it is painted, with a whole column of 100,000
// formulas selected; and a tick of the copy outline on 100,000 x 26, which
// repaints only the outline's band, against a repaint of the whole grid.
namespace {

constexpr int kRows = 100'000;

LumeraDocument formulaSheet() {
    Sheet sheet(QStringLiteral("Formulas"), kRows, 26);
    for (int r = 0; r < kRows; ++r) {
        Cell* cell = sheet.cellPtr(r, 0);
        cell->setFormula(QStringLiteral("B%1*2").arg(r + 1));
        cell->setComputedValue(QString::number(r * 2));
        sheet.cellPtr(r, 1)->setValue(QString::number(r));
    }
    return LumeraDocument({sheet});
}

struct ShownWindow {
    ShownWindow() : app(offscreenApplication()), window(nullptr, formulaSheet(), {}, std::nullopt, QStringLiteral("Big")) {
        window.show();
        QApplication::processEvents();
        EditorState& s = window.editor()->state();
        auto action = s.action();
        s.selection.selectedCell = CellAddress{0, 0};
        s.selection.selectionEnd = CellAddress{0, kRows - 1};
    }
    ~ShownWindow() { QApplication::processEvents(); }
    QApplication& app;
    DocumentWindow window;
};

void key(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void typeAndPaint(QWidget* field, benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        if (i++ % 2)
            key(field, Qt::Key_Backspace, {});
        else
            key(field, Qt::Key_1, QStringLiteral("1"));
        QApplication::processEvents(); // the paints the keystroke asked for
    }
}

void BM_FormulaBarKeystroke(benchmark::State& state) {
    ShownWindow w;
    QLineEdit* field = w.window.formulaBar()->formulaField();
    field->setFocus();
    QApplication::processEvents();
    typeAndPaint(field, state);
}
BENCHMARK(BM_FormulaBarKeystroke)->Unit(benchmark::kMicrosecond);

void BM_InCellEditorKeystroke(benchmark::State& state) {
    ShownWindow w;
    GridView* grid = w.window.grid();
    grid->setFocus();
    key(grid, Qt::Key_Equal, QStringLiteral("="));
    QApplication::processEvents();
    typeAndPaint(grid->editField(), state);
}
BENCHMARK(BM_InCellEditorKeystroke)->Unit(benchmark::kMicrosecond);

// A formula of `length` characters made of references, as a long one is typed:
// "=A1+B2+C3+...".
QString longFormula(int length) {
    QString text = QStringLiteral("=");
    for (int i = 0; text.size() < length; ++i) {
        if (i)
            text += u'+';
        text += LumeraDocument::cellLabel(i % 26, i % 500);
    }
    text.truncate(length);
    if (!text.back().isDigit()) // ends in a whole reference
        text.back() = u'1';
    return text;
}

// A keystroke at the end of a typed formula of 1,000, 8,000 and 30,000
// characters, until painted: argument 1 in the in-cell editor (typing on the
// grid), 0 in the formula bar. The formula arrives as one input-method commit,
// as a paste types it.
void BM_LongFormulaKeystroke(benchmark::State& state) {
    ShownWindow w;
    const QString formula = longFormula(int(state.range(0)));
    GridView* grid = w.window.grid();
    QWidget* field = nullptr;
    if (state.range(1)) {
        grid->setFocus();
        key(grid, Qt::Key_Equal, QStringLiteral("="));
        QApplication::processEvents();
        field = grid->editField();
    } else {
        QLineEdit* bar = w.window.formulaBar()->formulaField();
        bar->setFocus();
        QApplication::processEvents();
        bar->selectAll(); // the cell's formula, replaced by what is typed
        field = bar;
        key(field, Qt::Key_Equal, QStringLiteral("="));
    }
    key(field, Qt::Key_unknown, formula.mid(1));
    QApplication::processEvents();
    const QString& typed = w.window.editor()->state().editing.formulaBarText();
    if (typed != formula) {
        state.SkipWithError("the formula was not typed whole");
        return;
    }
    typeAndPaint(field, state);
}
BENCHMARK(BM_LongFormulaKeystroke)
    ->ArgsProduct({{1000, 8000, 30000}, {1, 0}})
    ->ArgNames({"length", "in_cell"})
    ->Unit(benchmark::kMicrosecond);

// The copy outline around A1:Z100000, its timer stopped so the benchmark ticks.
void showOutline(ShownWindow& w) {
    EditorState& s = w.window.editor()->state();
    {
        auto action = s.action();
        s.clipboard.copiedCellOrigin = CellAddress{0, 0};
        s.clipboard.copiedCellEnd = CellAddress{25, kRows - 1};
        s.clipboard.marchingAntsActive = true;
    }
    w.window.wiring()->outlineTimer().stop();
    QApplication::processEvents();
}

// One tick of the copy outline around A1:Z100000 and the paint it asks for.
void BM_CopyOutlineTick(benchmark::State& state) {
    ShownWindow w;
    showOutline(w);
    for (auto _ : state) {
        w.window.wiring()->tick();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_CopyOutlineTick)->Unit(benchmark::kMicrosecond);

// What each tick would cost if it repainted the whole grid.
void BM_FullGridRepaint(benchmark::State& state) {
    ShownWindow w;
    w.window.wiring()->outlineTimer().stop();
    GridView* grid = w.window.grid();
    for (auto _ : state) {
        grid->viewport()->update();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_FullGridRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {
// The state's part of a tick alone: the phase written and delivered, no paint.
void BM_CopyOutlineTickWithoutPaint(benchmark::State& state) {
    ShownWindow w;
    showOutline(w);
    for (auto _ : state)
        w.window.wiring()->tick();
    QApplication::processEvents();
}
BENCHMARK(BM_CopyOutlineTickWithoutPaint)->Unit(benchmark::kMicrosecond);
} // namespace

namespace {

// Notes when a widget has painted for the first time (the end of its first
// paint event) and how long that paint took.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, const QElapsedTimer& timer) : m_widget(widget), m_timer(timer) {
        widget->installEventFilter(this);
    }
    double paintedMs = -1;
    double paintMs = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::Paint && paintedMs < 0) {
            m_widget->removeEventFilter(this);
            const double start = double(m_timer.nsecsElapsed()) / 1e6;
            QApplication::sendEvent(m_widget, event); // the paint itself, timed to its end
            paintedMs = double(m_timer.nsecsElapsed()) / 1e6;
            paintMs = paintedMs - start;
            return true;
        }
        return false;
    }

private:
    QWidget* m_widget;
    const QElapsedTimer& m_timer;
};

// A million-row workbook opened in the window as a user opens it: the time
// to read the file (what lumera-convert's open phase takes), then to make
// and show the window until the grid is painted; then the frames of scrolling
// to the last row and back, each until painted. The ledger workbook of the
// whole-process benchmarks at 1,000,000 rows (LUMERA_BENCH_XLSX_DIR keeps it).
void BM_MillionRowWorkbookInTheWindow(benchmark::State& state) {
    offscreenApplication();
    QTemporaryDir temporary;
    const QString keep = qEnvironmentVariable("LUMERA_BENCH_XLSX_DIR");
    const QDir dir(keep.isEmpty() ? temporary.path() : keep);
    const QString path = dir.filePath(QStringLiteral("ledger-1000000.xlsx"));
    if (!QFile::exists(path) && !LedgerWorkbook::writeXlsx(path, 1000000)) {
        state.SkipWithError("cannot write the workbook");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Result<LumeraDocument> document = DocumentIO::openFile(path);
        if (!document) {
            state.SkipWithError("the workbook did not open");
            return;
        }
        const double openMs = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        DocumentWindow window(nullptr, document.take(), path, std::nullopt, QStringLiteral("Ledger"));
        window.resize(1400, 900);
        GridView* grid = window.grid();
        PaintWatch watch(grid->viewport(), timer);
        window.show();
        while (watch.paintedMs < 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double firstPaintMs = watch.paintedMs;
        QApplication::processEvents(); // the recalculation that follows the first frame
        const double recalculatedMs = double(timer.nsecsElapsed()) / 1e6;

        // Page Down frames from the top, Ctrl+End to the last row, Ctrl+Home back.
        double worstFrameMs = 0;
        const auto frame = [&](int key, Qt::KeyboardModifiers modifiers) {
            QElapsedTimer t;
            t.start();
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(grid, &press);
            QKeyEvent release(QEvent::KeyRelease, key, modifiers);
            QApplication::sendEvent(grid, &release);
            grid->viewport()->repaint();
            QApplication::processEvents();
            worstFrameMs = std::max(worstFrameMs, double(t.nsecsElapsed()) / 1e6);
        };
        for (int i = 0; i < 20; ++i)
            frame(Qt::Key_PageDown, Qt::NoModifier);
        frame(Qt::Key_End, Qt::ControlModifier);
        for (int i = 0; i < 20; ++i)
            frame(Qt::Key_PageUp, Qt::NoModifier);
        frame(Qt::Key_Home, Qt::ControlModifier);
        state.SetIterationTime(firstPaintMs / 1e3);
        state.counters["open_ms"] = openMs;
        state.counters["first_paint_ms"] = firstPaintMs;
        state.counters["paint_to_open"] = firstPaintMs / openMs;
        state.counters["recalculated_ms"] = recalculatedMs;
        state.counters["worst_scroll_frame_ms"] = worstFrameMs;
    }
}
BENCHMARK(BM_MillionRowWorkbookInTheWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The ledger workbook of 1,000,000 rows, opened once and shown in a window
// until its first frame is painted and the calculation after it has run.
struct LedgerWindow {
    LedgerWindow() : app(offscreenApplication()) {}
    bool open() {
        const QString keep = qEnvironmentVariable("LUMERA_BENCH_XLSX_DIR");
        const QDir dir(keep.isEmpty() ? temporary.path() : keep);
        const QString path = dir.filePath(QStringLiteral("ledger-1000000.xlsx"));
        if (!QFile::exists(path) && !LedgerWorkbook::writeXlsx(path, 1000000))
            return false;
        Result<LumeraDocument> document = DocumentIO::openFile(path);
        if (!document)
            return false;
        window = std::make_unique<DocumentWindow>(nullptr, document.take(), path, std::nullopt,
                                                  QStringLiteral("Ledger"));
        window->resize(1400, 900);
        window->show();
        QElapsedTimer timer;
        timer.start();
        PaintWatch watch(window->grid()->viewport(), timer);
        while (watch.paintedMs < 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The calculation that follows the first frame, then the frame showing its results.
        PaintWatch after(window->grid()->viewport(), timer);
        QApplication::processEvents();
        window->grid()->viewport()->update();
        while (after.paintedMs < 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        paintAfterCalculationMs = after.paintMs;
        return true;
    }
    double paintAfterCalculationMs = 0;
    ~LedgerWindow() {
        window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QApplication& app;
    QTemporaryDir temporary;
    std::unique_ptr<DocumentWindow> window;
};

// Times each step of a walk through the window, from the input event until
// the frame it asked for is painted, and keeps the worst.
class FrameWalk : public QObject {
public:
    explicit FrameWalk(GridView* grid) : m_grid(grid) { grid->viewport()->installEventFilter(this); }

    template <typename Input>
    void frame(const char* step, Input&& input) {
        QElapsedTimer t;
        t.start();
        const double cpuStart = threadCpuMs();
        m_paintMs = 0;
        input();
        QApplication::processEvents(); // layout, the paint the step asked for, what follows it
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const double cpuMs = threadCpuMs() - cpuStart;
        if (cpuMs > m_worstCpuMs) {
            m_worstCpuMs = cpuMs;
            m_worstCpuStep = step;
        }
        if (ms > m_worstMs) {
            m_worstMs = ms;
            m_worstStep = step;
        }
        m_totalMs += ms;
        ++m_frames;
        if (qEnvironmentVariableIsSet("LUMERA_BENCH_FRAMES"))
            std::fprintf(stderr, "%-24s %8.2f ms (this thread's CPU %6.2f, paint %6.2f)  row %d, scrolled to %d\n",
                         step, ms, cpuMs, m_paintMs,
                         m_grid->record().selectedCell ? m_grid->record().selectedCell->row + 1 : 0,
                         m_grid->verticalScrollBar()->value());
    }

    void key(const char* step, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        frame(step, [&] {
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(m_grid, &press);
            QKeyEvent release(QEvent::KeyRelease, key, modifiers);
            QApplication::sendEvent(m_grid, &release);
        });
    }

    // Drags the vertical scroll bar's handle from the top to the bottom in `moves` moves.
    void dragScrollBarToEnd(int moves) {
        QScrollBar* bar = m_grid->verticalScrollBar();
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.subControls = QStyle::SC_All;
        const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
        const QPoint start = handle.center();
        const int travel = groove.bottom() - handle.height() / 2 - start.y() + 2;
        const auto mouse = [bar](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(at), QPointF(bar->mapToGlobal(at)), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(bar, &event);
        };
        frame("scroll bar press", [&] { mouse(QEvent::MouseButtonPress, start, Qt::LeftButton); });
        for (int i = 1; i <= moves; ++i) {
            const QPoint at(start.x(), start.y() + travel * i / moves);
            frame("scroll bar drag", [&] { mouse(QEvent::MouseMove, at, Qt::LeftButton); });
        }
        frame("scroll bar release", [&] {
            mouse(QEvent::MouseButtonRelease, QPoint(start.x(), start.y() + travel), Qt::NoButton);
        });
    }

    double worstMs() const { return m_worstMs; }
    double worstCpuMs() const { return m_worstCpuMs; }
    const char* worstCpuStep() const { return m_worstCpuStep; }
    const char* worstStep() const { return m_worstStep; }
    double meanMs() const { return m_frames ? m_totalMs / m_frames : 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_grid->viewport() || event->type() != QEvent::Paint)
            return false;
        m_grid->viewport()->removeEventFilter(this);
        QElapsedTimer t;
        t.start();
        QApplication::sendEvent(m_grid->viewport(), event);
        m_paintMs += double(t.nsecsElapsed()) / 1e6;
        m_grid->viewport()->installEventFilter(this);
        return true;
    }

private:
    // The CPU time of the window's thread: steadier than the wall clock on a busy machine.
    static double threadCpuMs() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }

    GridView* m_grid;
    double m_paintMs = 0;
    double m_worstCpuMs = 0;
    const char* m_worstCpuStep = "";
    double m_worstMs = 0;
    double m_totalMs = 0;
    int m_frames = 0;
    const char* m_worstStep = "";
};

// Scrolling the ledger workbook of 1,000,000 rows in the window to its last
// row and back, every way a user does: page downs, Ctrl+Down to the end of
// the block and Ctrl+Home, Ctrl+End and Ctrl+Home, dragging the scroll bar's
// handle to the bottom, page ups there, Ctrl+Up and Ctrl+Home. Each frame is
// timed from its input until painted; the worst frame and its step are
// reported (LUMERA_BENCH_FRAMES=1 lists every frame). The time is the worst
// frame's.
void BM_MillionRowScrollWalk(benchmark::State& state) {
    LedgerWindow w;
    if (!w.open()) {
        state.SkipWithError("the workbook did not open");
        return;
    }
    GridView* grid = w.window->grid();
    grid->setFocus();
    QApplication::processEvents();
    for (auto _ : state) {
        FrameWalk walk(grid);
        walk.key("ctrl+home", Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 10; ++i)
            walk.key("page down", Qt::Key_PageDown);
        walk.key("ctrl+down", Qt::Key_Down, Qt::ControlModifier);
        walk.key("down", Qt::Key_Down);
        walk.key("up", Qt::Key_Up);
        for (int i = 0; i < 5; ++i)
            walk.key("page up at the end", Qt::Key_PageUp);
        walk.key("ctrl+home", Qt::Key_Home, Qt::ControlModifier);
        walk.key("ctrl+end", Qt::Key_End, Qt::ControlModifier);
        walk.key("ctrl+up", Qt::Key_Up, Qt::ControlModifier);
        walk.key("ctrl+home", Qt::Key_Home, Qt::ControlModifier);
        walk.dragScrollBarToEnd(30);
        for (int i = 0; i < 5; ++i)
            walk.key("page down at the end", Qt::Key_PageDown);
        walk.key("ctrl+home", Qt::Key_Home, Qt::ControlModifier);
        state.SetIterationTime(walk.worstMs() / 1e3);
        state.counters["worst_frame_ms"] = walk.worstMs();
        state.counters["mean_frame_ms"] = walk.meanMs();
        state.counters["paint_after_calculation_ms"] = w.paintAfterCalculationMs;
        state.counters["worst_frame_thread_cpu_ms"] = walk.worstCpuMs();
        state.SetLabel(std::string(walk.worstStep()) + "; by CPU: " + walk.worstCpuStep());
    }
}
BENCHMARK(BM_MillionRowScrollWalk)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Events for `ms` milliseconds, as while a user pauses.
void pause(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The first Ctrl+Down after a recalculation of the whole workbook, from F2
// down F (the running totals) of the ledger workbook of 1,000,000 rows, a
// column the recalculation wrote in every block. Argument 0: the key comes at
// once after the recalculation's frame; 1: after a pause of 300 ms. The time
// is the frame of the jump (its thread's CPU a counter); Ctrl+Up back and the
// recalculation are not timed.
void BM_FirstJumpAfterRecalculation(benchmark::State& state) {
    LedgerWindow w;
    if (!w.open()) {
        state.SkipWithError("the workbook did not open");
        return;
    }
    GridView* grid = w.window->grid();
    EditorController& editor = *w.window->editor();
    grid->setFocus();
    pause(300);
    double cpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto action = editor.state().action();
            editor.state().selection.selectedCell = CellAddress{5, 1};
        }
        pause(300);
        editor.values().recalculateAllFormulas(false);
        QApplication::processEvents(); // the recalculation's frame
        if (state.range(0) == 1)
            pause(300);
        state.ResumeTiming();
        FrameWalk walk(grid);
        walk.key("ctrl+down", Qt::Key_Down, Qt::ControlModifier);
        state.SetIterationTime(walk.worstMs() / 1e3);
        cpuMs = std::max(cpuMs, walk.worstCpuMs());
        state.PauseTiming();
        walk.key("ctrl+up", Qt::Key_Up, Qt::ControlModifier);
        state.ResumeTiming();
    }
    state.counters["worst_frame_thread_cpu_ms"] = cpuMs;
}
BENCHMARK(BM_FirstJumpAfterRecalculation)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
