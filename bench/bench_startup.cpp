#include "app/DocumentController.h"
#include "app/DocumentWindow.h"
#include "app/LumeraApplication.h"
#include "uicomponents/SystemFontPicker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <memory>

// Start-up to the first painted document window, on the offscreen platform.
namespace {

std::unique_ptr<QApplication> g_app;

// Notes the first paint of anything inside a document window.
class FirstPaint : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            qobject_cast<DocumentWindow*>(static_cast<QWidget*>(watched)->window()))
            painted = true;
        return false;
    }
};

QApplication& application() {
    if (!g_app) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_startup";
        static char* argv[] = {name, nullptr};
        g_app = std::make_unique<QApplication>(argc, argv);
        LumeraApplication::configure(*g_app);
    }
    return *g_app;
}

// Starts the document layer and spins the event loop until the first window
// has painted; returns the elapsed seconds.
double startToFirstPaint(QElapsedTimer& timer) {
    FirstPaint watcher;
    qApp->installEventFilter(&watcher);
    auto controller = std::make_unique<DocumentController>();
    controller->start({});
    while (!watcher.painted && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double seconds = timer.nsecsElapsed() / 1e9;
    qApp->removeEventFilter(&watcher);
    controller.reset();
    QCoreApplication::processEvents();
    return seconds;
}

// The whole cold start of a process: the application object, its set-up and
// the first window, once.
void BM_ColdStartToFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        application();
        state.SetIterationTime(startToFirstPaint(timer));
    }
}
BENCHMARK(BM_ColdStartToFirstPaint)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A new window in a running application, to its first paint.
void BM_WarmStartToFirstPaint(benchmark::State& state) {
    application();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        state.SetIterationTime(startToFirstPaint(timer));
    }
}
BENCHMARK(BM_WarmStartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// Opening the font pop-up with every installed family: entries draw their
// preview font only when painted, so this stays near the cost of a plain list.
void BM_FontPickerOpen(benchmark::State& state) {
    application();
    for (auto _ : state) {
        SystemFontPicker picker(QStringLiteral("Sans Serif"));
        picker.show();
        picker.showPopup();
        QCoreApplication::processEvents();
        picker.hidePopup();
        state.counters["families"] = picker.count();
    }
}
BENCHMARK(BM_FontPickerOpen)->Unit(benchmark::kMillisecond);

} // namespace
