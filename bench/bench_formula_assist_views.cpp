#include "app/DocumentWindow.h"
#include "editor/EditorController.h"
#include "formula/FormulaAssistViews.h"
#include "formula/FormulaAutocompleteList.h"
#include "formula/InsertFunctionBrowser.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <memory>

// Keystroke to paint in the formula-assistance views, on the offscreen
// platform: the key event is delivered, the views follow, and the paints they
// asked for run.
namespace {

QApplication& application() {
    static std::unique_ptr<QApplication> app;
    if (!app) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_formula_assist_views";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    return *app;
}

void typeKey(QWidget* target, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// Runs the paints the change asked for, as the event loop would next.
void paintPending() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Typing "sum" and erasing it again in the browser's search field: each step
// refilters the catalogue, relists the rows and repaints the popup.
void BM_BrowserSearchKeystrokeToPaint(benchmark::State& state) {
    application();
    InsertFunctionBrowser browser;
    browser.show();
    QCoreApplication::processEvents();
    auto* search = browser.findChild<QLineEdit*>();
    search->setFocus();
    const struct {
        Qt::Key key;
        const char* text;
    } steps[] = {{Qt::Key_S, "s"},        {Qt::Key_U, "u"},        {Qt::Key_M, "m"},
                 {Qt::Key_Backspace, ""}, {Qt::Key_Backspace, ""}, {Qt::Key_Backspace, ""}};
    size_t step = 0;
    for (auto _ : state) {
        typeKey(search, steps[step].key, QString::fromLatin1(steps[step].text));
        paintPending();
        step = (step + 1) % std::size(steps);
    }
}
BENCHMARK(BM_BrowserSearchKeystrokeToPaint)->Unit(benchmark::kMillisecond);

// A workbook whose sheet holds 100,000 formulas over a column of numbers.
LumeraDocument formulaWorkbook() {
    constexpr int kRows = 100000;
    Sheet sheet(QStringLiteral("Sheet 1"), kRows, 4);
    for (int r = 0; r < kRows; ++r) {
        sheet.cellPtr(r, 0)->setValue(QString::number(r + 1));
        sheet.cellPtr(r, 1)->setFormula(QStringLiteral("A%1*2").arg(r + 1));
    }
    return LumeraDocument({sheet});
}

// Typing a formula into a cell of a window over 100,000 formulas, with the
// autocomplete list showing: each keystroke changes the formula text in the
// editor's state, the grid and the list follow, and the window repaints.
void BM_FormulaKeystrokeWithListToPaint(benchmark::State& state) {
    application();
    DocumentWindow window(nullptr, formulaWorkbook(), QString(), std::nullopt, QStringLiteral("Untitled"));
    window.show();
    QCoreApplication::processEvents();
    EditorState& editor = window.editor()->state();
    editor.editing.editingCell = CellAddress{2, 5};
    const QString typed = QStringLiteral("=IF(A1>0,SUM(B1:B100000)+cou");
    const qsizetype start = typed.size() - 3; // "=IF(A1>0,SUM(B1:B100000)+"
    qsizetype length = start;
    bool listed = false;
    for (auto _ : state) {
        length = length < typed.size() ? length + 1 : start + 1;
        editor.editing.formulaBarText = typed.first(length);
        paintPending();
        listed |= window.formulaAssist()->autocompleteList()->isVisible();
    }
    if (!listed)
        state.SkipWithError("the autocomplete list never showed");
}
BENCHMARK(BM_FormulaKeystrokeWithListToPaint)->Unit(benchmark::kMillisecond);

} // namespace
