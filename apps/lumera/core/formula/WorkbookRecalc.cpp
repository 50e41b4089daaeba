/*
 * Runs a calculation of the whole workbook on a one-shot WorkbookCalculator, either to its end or
 * against a time limit. The timed form calculates on the calling thread while a second thread
 * sleeps on a condition variable and, past the limit, asks for a stop through the calculator's
 * progress. That thread is joined before the progress is read for the outcome.
 */
#include "formula/WorkbookRecalc.h"

#include "formula/WorkbookCalculator.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace WorkbookRecalc {

bool recalculateAll(LumeraDocument& document) {
    WorkbookCalculator calculator;
    calculator.setOneShot(true);
    calculator.recalculateAll(document);
    return true;
}

std::optional<QString> recalculateWithin(LumeraDocument& document, std::chrono::milliseconds limit) {
    WorkbookCalculator calculator;
    calculator.setOneShot(true);
    CalculationProgress& progress = calculator.progress();
    std::mutex lock;
    std::condition_variable wake;
    bool done = false;
    const QString passed =
        QStringLiteral("The calculation ran past its time limit of %1 s.").arg(double(limit.count()) / 1000.0);
    // Past the limit the watchdog asks again and again until the calculation
    // ends: a request that had not begun yet when it first asked ignores it.
    std::thread watchdog;
    if (limit.count() > 0) {
        watchdog = std::thread([&] {
            std::unique_lock<std::mutex> held(lock);
            if (wake.wait_for(held, limit, [&] { return done; }))
                return;
            while (!wake.wait_for(held, std::chrono::milliseconds(20), [&] { return done; }))
                progress.requestStop(passed);
        });
    }
    calculator.recalculateAll(document);
    if (watchdog.joinable()) {
        {
            // Set under the lock: between the watchdog's test of `done` and its sleep the wake-up
            // would be lost, and the join would wait out the rest of the limit.
            const std::lock_guard<std::mutex> held(lock);
            done = true;
        }
        wake.notify_all();
        watchdog.join();
    }
    if (!progress.stopRequested())
        return std::nullopt;
    const QString reason = progress.stopReason();
    return reason.isEmpty() ? passed : reason;
}

} // namespace WorkbookRecalc
