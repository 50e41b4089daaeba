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

// Notes when a widget has painted for the first time (the end of its first paint event).
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, const QElapsedTimer& timer) : m_widget(widget), m_timer(timer) {
        widget->installEventFilter(this);
    }
    double paintedMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::Paint && paintedMs < 0) {
            m_widget->removeEventFilter(this);
            QApplication::sendEvent(m_widget, event); // the paint itself, timed to its end
            paintedMs = double(m_timer.nsecsElapsed()) / 1e6;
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
