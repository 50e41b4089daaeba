#include "app/DocumentWindow.h"
#include "app/FloatingNote.h"
#include "app/FormulaBar.h"
#include "app/ValidationPrompts.h"
#include "charts/LumeraChartView.h"
#include "dialogs/DialogFrame.h"
#include "dialogs/DialogHost.h"
#include "dialogs/ExportPdfDialog.h"
#include "editor/EditorController.h"
#include "grid/GridCellEditor.h"
#include "grid/GridView.h"
#include "io/pdf/PdfPageSetup.h"
#include "pdf/PdfExport.h"
#include "BenchMemory.h"
#include "OffscreenApplication.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>
#include <ctime>
#include <string>
#include <tuple>

// Hostile cells where the window (or its printed page) is the path: each
// case must finish within the bound a small file may take (30 CPU s, 500 MB
// added), its output checked first. A window that shows a cell's whole text
// in its fields, or measures a long word whole to wrap it, fails here.
namespace {

constexpr double kBoundSeconds = 30;
constexpr double kBoundMB = 500;

double cpuSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// Times `run` once per iteration in CPU seconds and holds it to the bounds;
// `run` answers whether its output was right.
template <typename Run> void holdToBounds(benchmark::State& state, Run run) {
    for (auto _ : state) {
        BenchMemory::resetPeakResident();
        const double startMB = BenchMemory::residentMB();
        const double start = cpuSeconds();
        const bool right = run();
        const double seconds = cpuSeconds() - start;
        const double addedMB = BenchMemory::peakResidentKB() / 1e3 - startMB;
        state.counters["cpu_s"] = seconds;
        state.counters["peak_added_MB"] = addedMB;
        if (!right) {
            state.SkipWithError("wrong output");
            return;
        }
        if (seconds > kBoundSeconds || addedMB > kBoundMB) {
            state.SkipWithError("past the bound");
            return;
        }
    }
}

// One cell holding a text of `length` characters (a file's 10 MB cell):
// the window opens on it, shows it selected in the bar, opens it in the
// in-cell field and commits it a character longer. The bar shows a
// part of it and the whole text, one character longer, is what is kept.
void BM_LongTextCellInTheWindow(benchmark::State& state) {
    QApplication& app = offscreenApplication();
    (void)app;
    const qsizetype length = state.range(0);
    holdToBounds(state, [&] {
        Sheet sheet(QStringLiteral("Long"), 20, 5);
        sheet.cellPtr(0, 0)->setValue(QString(length, u'x'));
        sheet.cellPtr(0, 1)->setValue(QStringLiteral("beside"));
        DocumentWindow window(nullptr, LumeraDocument({sheet}), {}, std::nullopt, QStringLiteral("Long"));
        window.resize(1100, 700);
        window.show();
        QApplication::processEvents();
        EditorState& s = window.editor()->state();
        {
            auto action = s.action();
            s.selection.selectedCell = CellAddress{1, 0};
        }
        QApplication::processEvents();
        {
            auto action = s.action();
            s.selection.selectedCell = CellAddress{0, 0};
        }
        QApplication::processEvents();
        const QImage shown = window.grab().toImage();
        const bool barBounded = window.formulaBar()->formulaField()->text().size() <= 32767;
        // The in-cell field opened on it, as F2 opens it.
        {
            auto action = s.action();
            s.editing.editingCell = CellAddress{0, 0};
            s.editing.formulaBarText = window.document().sheets[0].cellAt(0, 0).value();
        }
        QApplication::processEvents();
        GridCellEditor* field = window.grid()->editField();
        const bool fieldBounded = field && field->text().size() <= 32767;
        window.grab();
        window.editor()->values().commitEdit(CellAddress{0, 0}, s.editing.formulaBarText() + u'y');
        QApplication::processEvents();
        const QString kept = window.document().sheets[0].cellAt(0, 0).value();
        state.counters["bar_bounded"] = barBounded;
        state.counters["field_bounded"] = fieldBounded;
        state.counters["kept_length"] = double(kept.size());
        return !shown.isNull() && barBounded && fieldBounded && kept.size() == length + 1 && kept.endsWith(u'y');
    });
}
BENCHMARK(BM_LongTextCellInTheWindow)->Arg(32767)->Arg(10'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Twenty wrapped cells each holding one word of a million characters: the
// grid paints them and the page prints them, each word measured only as far
// as its line shows.
Sheet longWords() {
    Sheet sheet(QStringLiteral("Words"), 40, 4);
    for (int r = 0; r < 20; ++r) {
        Cell* cell = sheet.cellPtr(r, 0);
        cell->setValue(QString(1'000'000, QChar(u'a' + r % 26)));
        cell->editFormat([](CellFormat& f) { f.wrapText = true; });
    }
    return sheet;
}

void BM_WrappedLongWordsInTheGrid(benchmark::State& state) {
    QApplication& app = offscreenApplication();
    (void)app;
    holdToBounds(state, [&] {
        DocumentWindow window(nullptr, LumeraDocument({longWords()}), {}, std::nullopt, QStringLiteral("Words"));
        window.resize(1100, 700);
        window.show();
        QApplication::processEvents();
        QApplication::processEvents(); // rows grown to their text paint again
        return !window.grab().toImage().isNull();
    });
}
BENCHMARK(BM_WrappedLongWordsInTheGrid)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WrappedLongWordsPrinted(benchmark::State& state) {
    QApplication& app = offscreenApplication();
    (void)app;
    const LumeraDocument doc({longWords()});
    holdToBounds(state, [&] {
        const PdfPageSetup setup = PdfPageSetup::forSheet(doc, doc.sheets[0], QStringLiteral("A4"), false, true, true);
        const std::optional<QByteArray> pdf = PdfExport::render(doc.sheets[0], setup);
        return pdf && pdf->startsWith("%PDF");
    });
}
BENCHMARK(BM_WrappedLongWordsPrinted)->Iterations(1)->Unit(benchmark::kMillisecond);

// The in-cell field open on a cell of `length` characters while nothing
// happens: the caret blinks, and each blink costs what the field shows, not
// the text. The share of a core the idle window takes is the counter.
void BM_IdleInCellFieldOnALongText(benchmark::State& state) {
    QApplication& app = offscreenApplication();
    (void)app;
    const qsizetype length = state.range(0);
    Sheet sheet(QStringLiteral("Long"), 20, 5);
    sheet.cellPtr(0, 0)->setValue(QString(length, u'x'));
    DocumentWindow window(nullptr, LumeraDocument({sheet}), {}, std::nullopt, QStringLiteral("Long"));
    window.resize(1100, 700);
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    EditorState& s = window.editor()->state();
    {
        auto action = s.action();
        s.editing.editingCell = CellAddress{0, 0};
        s.editing.formulaBarText = window.document().sheets[0].cellAt(0, 0).value();
    }
    QApplication::processEvents();
    GridCellEditor* field = window.grid()->editField();
    if (!field) {
        state.SkipWithError("no in-cell field");
        return;
    }
    field->setFocus();
    QApplication::processEvents();
    for (auto _ : state) {
        constexpr qint64 kIdleMs = 3000;
        const double start = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop idle;
        QTimer::singleShot(kIdleMs, &idle, &QEventLoop::quit);
        idle.exec();
        const double share = (cpuSeconds() - start) / (double(wall.elapsed()) / 1e3);
        state.counters["idle_core_percent"] = share * 100;
        state.counters["field_length"] = double(field->text().size());
        if (field->wholeText().size() != length) {
            state.SkipWithError("wrong output");
            return;
        }
    }
}
BENCHMARK(BM_IdleInCellFieldOnALongText)->Arg(32767)->Arg(10'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A validation rule on the first cell whose title, prompt and error texts
// are 10 MB each: the window opens on the cell and paints its prompt as far
// as the note can show it.
void BM_LongValidationPromptInTheWindow(benchmark::State& state) {
    QApplication& app = offscreenApplication();
    (void)app;
    holdToBounds(state, [&] {
        Sheet sheet(QStringLiteral("Prompt"), 20, 5);
        DataValidationRule rule;
        rule.validationType.kind = ValidationType::Kind::WholeNumber;
        rule.validationType.min = 0;
        rule.inputTitle = QString(10'000'000, u't');
        rule.inputMessage = QString(10'000'000, u'm');
        rule.errorTitle = QString(10'000'000, u'e');
        rule.errorMessage = QString(10'000'000, u'r');
        sheet.dataValidations.append(rule);
        DocumentWindow window(nullptr, LumeraDocument({sheet}), {}, std::nullopt, QStringLiteral("Prompt"));
        window.resize(1100, 700);
        window.show();
        QApplication::processEvents();
        const QImage shown = window.grab().toImage();
        const FloatingNote* note = window.validationPrompts()->inputNote();
        const qsizetype noteLength = note ? note->text().size() : -1;
        state.counters["note_length"] = double(noteLength);
        return !shown.isNull() && note && note->isVisible() && noteLength > 0 && noteLength < 100'000;
    });
}
BENCHMARK(BM_LongValidationPromptInTheWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

// Twenty line charts each 100,000 rows tall over rows of heights of their own.
Sheet tallCharts(int charts) {
    Sheet sheet(QStringLiteral("Charts"), 100'100, 12);
    for (int r = 0; r < 100'000; r += 50) {
        sheet.cellPtr(r, 0)->setValue(QString::number(r % 13));
        sheet.rowHeights.insert(r, 10 + r % 20);
    }
    for (int i = 0; i < charts; ++i) {
        EmbeddedChart chart;
        chart.chartType = ChartType::Line;
        chart.dataStartRow = 0;
        chart.dataEndRow = 9;
        chart.hasHeaderRow = false;
        chart.hasCategoryColumn = false;
        chart.anchorCol = i % 4;
        chart.anchorRow = i * 10;
        chart.widthCols = 3;
        chart.heightRows = 100'000;
        sheet.charts.append(chart);
    }
    return sheet;
}

// The window's first paint of them: each card paints what can come into view.
void BM_TallChartsInTheWindow(benchmark::State& state) {
    QApplication& app = offscreenApplication();
    (void)app;
    const int charts = int(state.range(0));
    holdToBounds(state, [&] {
        DocumentWindow window(nullptr, LumeraDocument({tallCharts(charts)}), {}, std::nullopt, QStringLiteral("Charts"));
        window.resize(1100, 700);
        window.show();
        QApplication::processEvents();
        const QImage shown = window.grab().toImage();
        const QList<LumeraChartView*> cards = window.findChildren<LumeraChartView*>();
        int tallest = 0;
        for (const LumeraChartView* card : cards)
            tallest = std::max(tallest, card->height());
        state.counters["cards"] = double(cards.size());
        state.counters["tallest_card_px"] = tallest;
        return !shown.isNull() && cards.size() == charts;
    });
}
BENCHMARK(BM_TallChartsInTheWindow)->Arg(1)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

// Printed as the window prints: every page draws only what it shows.
void BM_TallChartsPrinted(benchmark::State& state) {
    QApplication& app = offscreenApplication();
    (void)app;
    const int charts = int(state.range(0));
    const LumeraDocument doc({tallCharts(charts)});
    holdToBounds(state, [&] {
        const PdfPageSetup setup = PdfPageSetup::forSheet(doc, doc.sheets[0], QStringLiteral("A4"), false, true, true);
        const std::optional<QByteArray> pdf = PdfExport::render(doc.sheets[0], setup);
        state.counters["pages"] = pdf ? double(pdf->count("/Type /Page\n")) : 0;
        return pdf && pdf->startsWith("%PDF");
    });
}
BENCHMARK(BM_TallChartsPrinted)->Arg(1)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

// A key pressed and released on the grid, and the frame it paints, in CPU ms.
double keyWithFrameMs(GridView* grid, int k, Qt::KeyboardModifiers modifiers) {
    const double start = cpuSeconds();
    QKeyEvent press(QEvent::KeyPress, k, modifiers);
    QApplication::sendEvent(grid, &press);
    QKeyEvent release(QEvent::KeyRelease, k, modifiers);
    QApplication::sendEvent(grid, &release);
    grid->viewport()->repaint();
    QApplication::processEvents();
    return (cpuSeconds() - start) * 1e3;
}

// Keys over the window of the tall charts, from the top and from the end of
// the sheet: each key, with the frame it paints, stays within a frame's work
// (16 CPU ms) wherever the charts stand. The cell each key reaches is checked
// first; the counters give each kind of key's costliest press.
void BM_TallChartsKeys(benchmark::State& state) {
    QApplication& app = offscreenApplication();
    (void)app;
    const int charts = int(state.range(0));
    constexpr double kFrameMs = 16;
    DocumentWindow window(nullptr, LumeraDocument({tallCharts(charts)}), {}, std::nullopt, QStringLiteral("Charts"));
    window.resize(1100, 700);
    window.show();
    QApplication::processEvents();
    GridView* grid = window.grid();
    grid->setFocus();
    QApplication::processEvents();
    const EditorState& s = window.editor()->state();
    const auto row = [&] { return s.selection.selectedCell() ? s.selection.selectedCell()->row : -1; };
    for (auto _ : state) {
        const auto key = [&](int k, Qt::KeyboardModifiers modifiers) { return keyWithFrameMs(grid, k, modifiers); };
        const int page = grid->pageStep();
        double pageDown = 0, ctrlEnd = 0, pageUp = 0, ctrlHome = 0;
        bool right = row() == 0;
        for (int i = 1; i <= 5; ++i) {
            pageDown = std::max(pageDown, key(Qt::Key_PageDown, Qt::NoModifier));
            right = right && row() == i * page;
        }
        ctrlEnd = key(Qt::Key_End, Qt::ControlModifier);
        const int last = row();
        right = right && last == 99'950; // the last filled row
        for (int i = 1; i <= 5; ++i) {
            pageUp = std::max(pageUp, key(Qt::Key_PageUp, Qt::NoModifier));
            right = right && row() == last - i * page;
        }
        ctrlHome = key(Qt::Key_Home, Qt::ControlModifier);
        right = right && row() == 0;
        state.counters["page_down_ms"] = pageDown;
        state.counters["ctrl_end_ms"] = ctrlEnd;
        state.counters["page_up_ms"] = pageUp;
        state.counters["ctrl_home_ms"] = ctrlHome;
        if (!right) {
            state.SkipWithError("wrong output");
            return;
        }
        if (std::max({pageDown, ctrlEnd, pageUp, ctrlHome}) > kFrameMs) {
            const std::string why = "past a frame's work: Page Down " + std::to_string(pageDown) + " ms, Ctrl+End " +
                                    std::to_string(ctrlEnd) + " ms, Page Up " + std::to_string(pageUp) +
                                    " ms, Ctrl+Home " + std::to_string(ctrlHome) + " ms";
            state.SkipWithError(why.c_str());
            return;
        }
    }
}
BENCHMARK(BM_TallChartsKeys)->Arg(0)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

// The tall charts printed from the window's Export PDF dialog, as a user
// prints them: A4 with headers and grid lines, the progress shown page by
// page while the window stays open behind it.
void BM_TallChartsExportedFromTheWindow(benchmark::State& state) {
    QApplication& app = offscreenApplication();
    (void)app;
    const int charts = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("charts.pdf"));
    holdToBounds(state, [&] {
        DocumentWindow window(nullptr, LumeraDocument({tallCharts(charts)}), {}, std::nullopt, QStringLiteral("Charts"));
        window.resize(1100, 700);
        window.show();
        QApplication::processEvents();
        EditorState& s = window.editor()->state();
        {
            auto action = s.action();
            s.dialogs.presentedSheet = PresentedSheet::ExportPDF;
        }
        QDialog* dialog = window.dialogs()->dialog();
        auto* exporter = dialog ? dialog->findChild<ExportPdfDialog*>() : nullptr;
        if (!exporter)
            return false;
        exporter->setFileChooser([&](QWidget*, const QString&) { return path; });
        exporter->confirmButton()->click();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray pdf = file.readAll();
        state.counters["pages"] = double(pdf.count("/Type /Page\n"));
        return pdf.startsWith("%PDF") && !s.dialogs.presentedSheet().has_value();
    });
}
BENCHMARK(BM_TallChartsExportedFromTheWindow)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

// Charts that overlap and reach past the window, over rows of LibreOffice's
// default height (12.8 points) and a sheet of a few rows, as LibreOffice
// saves them: two charts 80 rows tall (the 4.6 KB file) and twenty 5,000
// rows tall, each a row below the one before, so that their edges fall
// between pixels.
Sheet overlappingCharts(int charts, int rows) {
    Sheet sheet(QStringLiteral("Charts"), 10, 2);
    sheet.defaultRowHeight = 12.8;
    for (int r = 0; r < 10; ++r) {
        sheet.cellPtr(r, 0)->setValue(QString::number(r % 7));
        sheet.cellPtr(r, 1)->setValue(QString::number(r % 5));
    }
    for (int i = 0; i < charts; ++i) {
        EmbeddedChart chart;
        chart.chartType = ChartType::Line;
        chart.dataStartRow = 0;
        chart.dataEndRow = 9;
        chart.dataEndCol = 1;
        chart.hasHeaderRow = false;
        chart.hasCategoryColumn = false;
        chart.anchorCol = 2 + i % 4;
        chart.anchorRow = i;
        chart.widthCols = 6;
        chart.heightRows = rows;
        sheet.charts.append(chart);
    }
    return sheet;
}

// Counts the paint events of the chart cards.
class CardPaints : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<LumeraChartView*>(watched))
            ++count;
        return false;
    }
};

// The window's first paint of them and the keys after it: the window comes
// to rest (nothing painted again once its frame is out), every card shows,
// and Page Down, Ctrl+End and Page Up each cost a frame's work.
void BM_OverlappingChartsInTheWindow(benchmark::State& state) {
    QApplication& app = offscreenApplication();
    (void)app;
    const int charts = int(state.range(0));
    const int rows = int(state.range(1));
    constexpr double kFrameMs = 16;
    holdToBounds(state, [&] {
        DocumentWindow window(nullptr, LumeraDocument({overlappingCharts(charts, rows)}), {}, std::nullopt,
                              QStringLiteral("Charts"));
        window.resize(1100, 700);
        window.show();
        QApplication::processEvents();
        const QImage shown = window.grab().toImage();
        const QList<LumeraChartView*> cards = window.findChildren<LumeraChartView*>();
        // What the first show posts (the grid taking the keys) settles; then
        // nothing is painted again for a while.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        CardPaints paints;
        for (LumeraChartView* card : cards)
            card->installEventFilter(&paints);
        QElapsedTimer resting;
        resting.start();
        while (resting.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        const int restingPaints = paints.count;
        GridView* grid = window.grid();
        grid->setFocus();
        double worstKeyMs = 0;
        for (const auto& [k, modifiers] : {std::pair{Qt::Key_PageDown, Qt::NoModifier},
                                           std::pair{Qt::Key_End, Qt::ControlModifier},
                                           std::pair{Qt::Key_PageUp, Qt::NoModifier}})
            worstKeyMs = std::max(worstKeyMs, keyWithFrameMs(grid, k, modifiers));
        state.counters["cards"] = double(cards.size());
        state.counters["repaints_at_rest"] = restingPaints;
        state.counters["worst_key_ms"] = worstKeyMs;
        return !shown.isNull() && cards.size() == charts && restingPaints == 0 && worstKeyMs <= kFrameMs;
    });
}
BENCHMARK(BM_OverlappingChartsInTheWindow)
    ->Args({2, 80})
    ->Args({20, 5000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A line or area chart of 20,000 points, 5,000 rows tall, over rows of
// LibreOffice's default height (12.8 points): the window zooms in ten steps
// of Zoom In and back out with Zoom Out, each step with the frame it paints.
// Each card covers its rows at every zoom (checked first); the counters give
// the first step (fonts and caches of a new size made once) and the costliest
// of the others, in CPU ms.
Sheet manyPointChart(ChartType kind) {
    constexpr int kPoints = 20'000;
    Sheet sheet(QStringLiteral("Charts"), kPoints + 1, 12);
    sheet.defaultRowHeight = 12.8;
    for (int r = 0; r < kPoints; ++r)
        sheet.cellPtr(r, 0)->setNumber((r * 37) % 101 - 20);
    EmbeddedChart chart;
    chart.chartType = kind;
    chart.dataEndRow = kPoints - 1;
    chart.hasHeaderRow = false;
    chart.hasCategoryColumn = false;
    chart.anchorCol = 2;
    chart.anchorRow = 1;
    chart.widthCols = 6;
    chart.heightRows = 5'000;
    sheet.charts.append(chart);
    return sheet;
}

void BM_ZoomStepsOverATallManyPointChart(benchmark::State& state) {
    QApplication& app = offscreenApplication();
    (void)app;
    const auto kind = ChartType(state.range(0));
    DocumentWindow window(nullptr, LumeraDocument({manyPointChart(kind)}), {}, std::nullopt,
                          QStringLiteral("Charts"));
    window.resize(1100, 700);
    window.show();
    QApplication::processEvents();
    GridView* grid = window.grid();
    const auto step = [&](const char* action) {
        const double start = cpuSeconds();
        window.findChild<QAction*>(QString::fromLatin1(action))->trigger();
        grid->viewport()->repaint();
        QApplication::processEvents();
        return (cpuSeconds() - start) * 1e3;
    };
    // The card spans its 5,000 rows as the grid lays them out, at any zoom.
    const auto covers = [&] {
        const QList<LumeraChartView*> cards = window.findChildren<LumeraChartView*>();
        const GridGeometry& g = grid->geometry();
        const double rows = g.rowY(5'001) - g.rowY(1);
        return cards.size() == 1 && std::abs(cards[0]->cardFrame().height() - rows) < 1;
    };
    for (auto _ : state) {
        double first = 0, worst = 0;
        bool right = covers();
        for (int i = 0; i < 10; ++i) {
            const double ms = step("actionZoomIn");
            if (i == 0)
                first = ms;
            else
                worst = std::max(worst, ms);
            right = right && covers();
        }
        right = right && window.editor()->state().view.zoomLevel() > 1.9;
        for (int i = 0; i < 10; ++i) {
            worst = std::max(worst, step("actionZoomOut"));
            right = right && covers();
        }
        if (!right) {
            state.SkipWithError("wrong output");
            return;
        }
        state.counters["first_step_ms"] = first;
        state.counters["worst_step_ms"] = worst;
    }
}
BENCHMARK(BM_ZoomStepsOverATallManyPointChart)
    ->ArgName("kind")
    ->Arg(int(ChartType::Line))
    ->Arg(int(ChartType::Area))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A comment of 100,010 characters, in one paragraph or in lines of 100, in
// the comment editor: it opens, Ctrl+End and a typed letter land at the end
// of what the editor holds (the whole comment in lines; the head it says it
// shows of the paragraph), and Save keeps every character. The counter
// gives the costliest of those keys.
void BM_LongCommentInTheEditor(benchmark::State& state) {
    QApplication& app = offscreenApplication();
    (void)app;
    const bool inLines = state.range(0) == 1;
    QString comment;
    if (inLines) {
        while (comment.size() < 100'000)
            comment += QString(99, QChar(char16_t(u'a' + comment.size() % 26))) + u'\n';
        comment += QStringLiteral("0123456789");
    } else {
        comment = QString(100'010, u'c');
    }
    holdToBounds(state, [&] {
        Sheet sheet(QStringLiteral("Notes"), 20, 5);
        sheet.cellComments.insert(Sheet::commentKey(1, 1), comment);
        DocumentWindow window(nullptr, LumeraDocument({sheet}), {}, std::nullopt, QStringLiteral("Notes"));
        window.resize(1100, 700);
        window.show();
        QApplication::processEvents();
        EditorState& s = window.editor()->state();
        {
            auto action = s.action();
            s.selection.selectedCell = CellAddress{1, 1};
            s.dialogs.commentEditorText = comment;
            s.dialogs.presentedSheet = PresentedSheet::CommentEditor;
        }
        QDialog* dialog = window.dialogs()->dialog();
        auto* text = dialog ? dialog->findChild<QPlainTextEdit*>(QStringLiteral("commentText")) : nullptr;
        auto* note = dialog ? dialog->findChild<QLabel*>(QStringLiteral("commentPartNote")) : nullptr;
        if (!text || !note)
            return false;
        QApplication::processEvents();
        text->setFocus();
        double worstKeyMs = 0;
        for (const auto& [key, modifiers, typed] :
             {std::tuple{Qt::Key_End, Qt::ControlModifier, QString()}, std::tuple{Qt::Key_Z, Qt::NoModifier, QStringLiteral("Z")}}) {
            const double start = cpuSeconds();
            QKeyEvent press(QEvent::KeyPress, key, modifiers, typed);
            QApplication::sendEvent(text, &press);
            QKeyEvent release(QEvent::KeyRelease, key, modifiers, typed);
            QApplication::sendEvent(text, &release);
            text->repaint();
            QApplication::processEvents();
            worstKeyMs = std::max(worstKeyMs, (cpuSeconds() - start) * 1e3);
        }
        const bool noted = note->isVisible();
        state.counters["worst_key_ms"] = worstKeyMs;
        state.counters["note_shown"] = noted;
        const qsizetype shown = text->toPlainText().size() - 1;
        dialog->findChild<DialogFrame*>()->confirmButton()->click();
        const QString kept = window.document().sheets[0].cellComments.value(Sheet::commentKey(1, 1));
        const QString expected = comment.left(shown) + u'Z' + comment.mid(shown);
        return kept == expected && noted == !inLines && (!inLines || kept.endsWith(u'Z'));
    });
}
BENCHMARK(BM_LongCommentInTheEditor)->ArgName("in_lines")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

