#include "formula/InsertFunctionBrowser.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <memory>

// Keystroke to paint in the formula-assistance views, on the offscreen
// platform: the key event is delivered, the views follow, and the window is
// repainted at once.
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
        browser.repaint();
        step = (step + 1) % std::size(steps);
    }
}
BENCHMARK(BM_BrowserSearchKeystrokeToPaint)->Unit(benchmark::kMillisecond);

} // namespace
