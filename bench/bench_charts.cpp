#include "OffscreenApplication.h"
#include "app/DocumentWindow.h"
#include "charts/ChartOverlay.h"
#include "editor/EditorController.h"
#include "grid/GridView.h"
#include "charts/ChartDataCache.h"
#include "charts/ChartExtraction.h"
#include "charts/ChartFonts.h"
#include "charts/ChartRenderer.h"
#include "charts/LumeraChartView.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <new>

// Chart costs per frame: 20 charts over 1,000 x 5 cells each, extracted (from
// the cache or afresh), laid out and painted; one hover move over a 50 x 5 bar
// chart; and the heap allocations of one layout, which must not grow with the
// number of points.

namespace {

std::atomic<long long> g_allocations{0};

} // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// A header row and a category column, then `cols - 1` columns of numbers.
Sheet tableSheet(int rows, int cols) {
    Sheet sheet(QStringLiteral("Data"), rows, cols);
    for (int c = 1; c < cols; ++c)
        sheet.cellPtr(0, c)->setValue(QStringLiteral("Series %1").arg(c));
    for (int r = 1; r < rows; ++r) {
        sheet.cellPtr(r, 0)->setValue(QStringLiteral("Item %1").arg(r));
        for (int c = 1; c < cols; ++c)
            sheet.cellPtr(r, c)->setValue(QString::number((r * 37 + c * 101) % 500 - 50));
    }
    return sheet;
}

std::vector<EmbeddedChart> twentyCharts(int rows, int cols) {
    static const ChartType kinds[] = {ChartType::Bar,     ChartType::Line,  ChartType::Area,     ChartType::Scatter,
                                      ChartType::Pie,     ChartType::Combo, ChartType::Waterfall};
    std::vector<EmbeddedChart> charts(20);
    for (size_t i = 0; i < charts.size(); ++i) {
        charts[i].chartType = kinds[i % 7];
        charts[i].title = QStringLiteral("Chart %1").arg(i);
        charts[i].dataEndCol = cols - 1;
        charts[i].dataEndRow = rows - 1;
        charts[i].showTrendline = i % 2 == 0;
    }
    return charts;
}

// A frame of 20 chart widgets laid out over a window: each frame asks the
// cache for every chart's data (nothing changed, so nothing is read again) and
// repaints the window; the charts repaint from their kept images.
void BM_TwentyChartsFrameCached(benchmark::State& state) {
    offscreenApplication();
    const Sheet sheet = tableSheet(1000, 5);
    const std::vector<EmbeddedChart> charts = twentyCharts(1000, 5);
    ChartDataCache cache;
    QWidget window;
    window.resize(1920, 1200);
    std::vector<LumeraChartView*> views;
    for (size_t i = 0; i < charts.size(); ++i) {
        auto* view = new LumeraChartView(&window);
        view->setGeometry(int(i % 5) * 384, int(i / 5) * 300, 384, 300);
        view->setChart(charts[i]);
        views.push_back(view);
    }
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    for (size_t i = 0; i < charts.size(); ++i)
        views[i]->setSeriesData(cache.data(sheet, charts[i], 1));
    window.render(&image); // the first frame paints every chart
    for (auto _ : state) {
        for (size_t i = 0; i < charts.size(); ++i)
            views[i]->setSeriesData(cache.data(sheet, charts[i], 1));
        window.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TwentyChartsFrameCached)->Unit(benchmark::kMillisecond);

// The same 20 charts with nothing kept: every frame extracts, lays out and
// paints each of them.
void BM_TwentyChartsFrameUncached(benchmark::State& state) {
    offscreenApplication();
    const Sheet sheet = tableSheet(1000, 5);
    const std::vector<EmbeddedChart> charts = twentyCharts(1000, 5);
    const ChartTheme theme = ChartTheme::light();
    QImage image(1920, 1200, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        for (size_t i = 0; i < charts.size(); ++i) {
            const ChartData data = extractChartData(sheet, charts[i]);
            const QRectF rect(double(i % 5) * 384, double(i / 5) * 300, 384, 300);
            ChartRenderer::paintCard(painter, ChartRenderer::layoutCard(charts[i], data, rect, false), theme);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TwentyChartsFrameUncached)->Unit(benchmark::kMillisecond);

// One pointer move over a 50 x 5 bar chart: find the category, re-apply the
// hover to the kept layout, repaint the card.
void BM_BarChartHoverMove(benchmark::State& state) {
    offscreenApplication();
    const Sheet sheet = tableSheet(50, 5);
    EmbeddedChart chart;
    chart.dataEndCol = 4;
    chart.dataEndRow = 49;
    ChartDataCache cache;
    const auto data = cache.data(sheet, chart, 1);
    ChartCardLayout layout = ChartRenderer::layoutCard(chart, *data, QRectF(0, 0, 480, 300), false);
    const ChartTheme theme = ChartTheme::light();
    QImage image(480, 300, QImage::Format_ARGB32_Premultiplied);
    ChartHover hover;
    double x = layout.chart.plot.left();
    for (auto _ : state) {
        x += 3;
        if (x >= layout.chart.plot.right())
            x = layout.chart.plot.left();
        const ChartHover next = ChartLayout::hoverAt(layout, QPointF(x, layout.chart.plot.center().y()), hover);
        if (!(next == hover)) {
            hover = next;
            ChartLayout::applyHover(layout, *cache.data(sheet, chart, 1), hover, ChartFonts::standard());
        }
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ChartRenderer::paintCard(painter, layout, theme);
    }
}
BENCHMARK(BM_BarChartHoverMove)->Unit(benchmark::kMicrosecond);

// Heap allocations of one layout of a bar chart of `rows` x 5 cells: flat
// arrays keep this independent of the number of points.
void BM_LayoutAllocations(benchmark::State& state) {
    offscreenApplication();
    const int rows = int(state.range(0));
    const Sheet sheet = tableSheet(rows, 5);
    EmbeddedChart chart;
    chart.chartType = ChartType::Line;
    chart.dataEndCol = 4;
    chart.dataEndRow = rows - 1;
    const ChartData data = extractChartData(sheet, chart);
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = g_allocations.load();
        ChartCardLayout layout = ChartRenderer::layoutCard(chart, data, QRectF(0, 0, 480, 300), false);
        allocations = g_allocations.load() - before;
        benchmark::DoNotOptimize(layout);
    }
    state.counters["allocations"] = double(allocations);
    state.counters["points"] = double(rows - 1) * 4;
}
BENCHMARK(BM_LayoutAllocations)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// One chart of each kind over 1,000 x 5 cells: layout and paint, data extracted once.
void BM_LayoutAndPaintKind(benchmark::State& state) {
    offscreenApplication();
    const Sheet sheet = tableSheet(1000, 5);
    EmbeddedChart chart = twentyCharts(1000, 5)[size_t(state.range(0))];
    chart.showTrendline = true;
    const ChartData data = extractChartData(sheet, chart);
    const ChartTheme theme = ChartTheme::light();
    QImage image(480, 300, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ChartRenderer::paintCard(painter, ChartRenderer::layoutCard(chart, data, QRectF(0, 0, 480, 300), false), theme);
    }
    state.SetLabel(chartTypeRaw.rawValue(chart.chartType).toStdString());
}
BENCHMARK(BM_LayoutAndPaintKind)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// A window whose sheet holds 20 charts over 1,000-row ranges while one of
// them is dragged: one pointer move and the repaint of the grid with its
// charts per iteration. The counter says how often cells were read meanwhile.
void BM_DragOneOfTwentyCharts(benchmark::State& state) {
    offscreenApplication();
    Sheet sheet = tableSheet(1000, 5);
    for (int i = 0; i < 20; ++i) {
        EmbeddedChart chart = twentyCharts(1000, 5)[size_t(i)];
        chart.anchorCol = 6 + (i % 4) * 5;
        chart.anchorRow = (i / 4) * 12;
        chart.widthCols = 5;
        chart.heightRows = 12;
        sheet.charts.append(chart);
    }
    DocumentWindow window(nullptr, LumeraDocument(QList<Sheet>{sheet}), {}, std::nullopt, QStringLiteral("Bench"));
    window.resize(1600, 1000);
    window.show();
    QApplication::processEvents();
    auto* overlay = window.grid()->findChild<ChartOverlay*>();
    LumeraChartView* view = overlay->viewFor(sheet.charts[0].id);
    QWidget* viewport = window.grid()->viewport();
    viewport->repaint();
    const QPointF start = view->mapToGlobal(QPointF(100, 100));
    const auto send = [&](QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
        QMouseEvent e(type, view->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    const quint64 before = overlay->extractions();
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 200;
        send(QEvent::MouseMove, start + QPointF(step * 2, step), Qt::LeftButton);
        viewport->repaint();
    }
    state.counters["extractions"] = double(overlay->extractions() - before);
    send(QEvent::MouseButtonRelease, start, Qt::NoButton);
}
BENCHMARK(BM_DragOneOfTwentyCharts)->Unit(benchmark::kMillisecond);

} // namespace
