#include "app/DocumentWindow.h"
#include "editor/EditorController.h"
#include "app/EditorWindowWiring.h"
#include "app/FormulaBar.h"
#include "grid/GridView.h"
#include "OffscreenApplication.h"

#include <QApplication>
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
