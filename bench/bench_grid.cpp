/*
 * Times painting, geometry and scrolling of the grid over a million-row workbook that is built on
 * first use and then shared, read only, by the benchmarks that need its content. The paint and
 * text-width cases call the painter directly, with a frame made from a record, its geometry, a
 * palette and a selection; the scroll case drives a real view through a host that ignores writes.
 * Cases that paint or measure text create the application first, since palettes, fonts and widgets
 * depend on it.
 */
#include "grid/ColumnFit.h"
#include "grid/GridGeometry.h"
#include "grid/GridHost.h"
#include "grid/GridPainter.h"
#include "grid/GridView.h"
#include "OffscreenApplication.h"


#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <memory>

// The grid's costs on a sheet of a million rows: painting a full-HD viewport,
// geometry queries and rebuilds, geometry memory and one scroll step.
namespace {

constexpr int kRows = 1'000'000;
constexpr int kCols = 26;

QApplication& application() {
    return offscreenApplication();
}

// Rows near the top and near the end full of mixed formats; column A numbers
// all the way down for the conditional rules; a merged block every 10 rows.
const LumeraDocument& bigWorkbook() {
    // Column A holds (r * 7919) % 100000. 7919 shares no factor with 100000, so each run of
    // 100,000 rows holds every value from 0 to 99999 once. The product reaches 7.9 billion, hence
    // the 64-bit row.
    static const LumeraDocument doc = [] {
        Sheet sheet(QStringLiteral("Big"), kRows, kCols);
        CellFormat bold;
        bold.isBold = true;
        CellFormat money;
        money.numberFormatId = 4;
        money.numberFormat = QStringLiteral("#,##0.00");
        money.fillColor = QStringLiteral("FFF2CC");
        CellFormat boxed;
        boxed.borderBottom = boxed.borderTop = boxed.borderLeft = boxed.borderRight = true;
        boxed.alignment = CellAlignment::Center;
        CellFormat wrapped;
        wrapped.wrapText = true;
        wrapped.fontSize = 10;
        wrapped.isItalic = true;
        // Cells keep format pointers, so they get the interned ones, not the addresses of the
        // locals above, which end with this lambda.
        const CellFormat* formats[] = {CellFormat::intern(bold), CellFormat::intern(money),
                                       CellFormat::intern(boxed), CellFormat::intern(wrapped)};
        // Other rows hold column A only (short rows read as default cells), to
        // keep the model's memory within reach.
        for (int r = 0; r < kRows; ++r)
            sheet.cellPtr(r, 0)->setValue(QString::number((qint64(r) * 7919) % 100000));
        // Fills rows first to last - 1 from column B on; starting at c = 1 keeps the numbers of
        // column A.
        const auto fill = [&](int first, int last) {
            for (int r = first; r < last; ++r)
                for (int c = 1; c < kCols; ++c) {
                    Cell& cell = *sheet.cellPtr(r, c);
                    // The same texts at both ends, so their pictures cost the same.
                    const int k = r % 97;
                    // Row 98 has k = 1, so column 3 reads "Item 1" and column 4 reads 4.25.
                    cell.setValue((c % 3 == 0) ? QStringLiteral("Item %1").arg(k) : QString::number(k * 0.25 + c));
                    cell.setFormatPointer(formats[(r + c) % 4]);
                }
        };
        fill(0, 60);
        // Rows 998,940 to 999,059. The paint case starts at row 999,000, so it has 60 filled rows
        // from its first row on, as it has at row 0.
        fill(kRows - 1060, kRows - 940);
        // 100,000 blocks starting ten rows apart and reaching one row further down, so none
        // touches the next.
        for (int r = 0; r < kRows; r += 10)
            sheet.mergedRegions.append(MergedRegion{20, r, 21, r + 1});
        ConditionalFormatRule top;
        top.ruleType = ConditionalRuleType::rank(ConditionalRuleType::Kind::TopN, 10);
        top.format.fillColor = QStringLiteral("C6EFCE");
        top.endRow = kRows - 1;
        ConditionalFormatRule bar;
        bar.ruleType = ConditionalRuleType::dataBar(QStringLiteral("638EC6"));
        bar.endRow = kRows - 1;
        ConditionalFormatRule big;
        // In column 4 a filled cell holds k * 0.25 + 4, which passes 20 from k = 65 (20.25) on; k
        // = 64 gives exactly 20 and does not match.
        big.ruleType = ConditionalRuleType::number(ConditionalRuleType::Kind::GreaterThan, 20);
        big.format.fontColor = QStringLiteral("9C0006");
        big.startCol = big.endCol = 4;
        big.endRow = kRows - 1;
        sheet.conditionalFormats = {top, bar, big};
        return LumeraDocument(QList<Sheet>{sheet});
    }();
    return doc;
}

// Serves the shared workbook to a view and drops whatever the view reports back, so no round
// changes what the next one draws.
class BenchHost : public GridHost {
public:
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

void BM_PaintFullHdViewport(benchmark::State& state) {
    application();
    const Sheet& sheet = bigWorkbook().sheets[0];
    GridRecord record;
    // The selection lies three to eight rows below the first row shown, so both arguments paint
    // the same selection at the same place.
    record.selectedCell = CellPosition{2, int(state.range(0)) + 3};
    record.selectionEnd = CellPosition{4, int(state.range(0)) + 8};
    const GridGeometry geometry(record, sheet);
    const GridPalette palette = GridPalette::make(QApplication::palette(), false, record.gridLineColorHex);
    const QSize size(1920, 1080);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    GridPainter painter;
    // Scrolling by the row's top less the header height puts that row directly under the header.
    const QPointF scroll(0, geometry.rowY(int(state.range(0))) - geometry.headerHeight());
    const GridSelection selection = record.selection();
    for (auto _ : state) {
        // Made anew each round and ended by its destructor, as an image takes one active painter
        // at a time; its set-up is part of the time. The GridPainter lives across rounds, so what
        // it keeps is reused.
        QPainter p(&image);
        painter.paint(p, GridPainter::Frame{record, sheet, geometry, palette, selection, scroll, QSizeF(size)});
    }
}
BENCHMARK(BM_PaintFullHdViewport)->Arg(0)->Arg(999'000)->Unit(benchmark::kMillisecond);

// Heights at rows 17, 1017 and on to 999,017, hidden rows at 5, 9005 and on to 891,005. The two
// sets never meet, which gives 1,100 exceptions spread over the sheet.
GridRecord customSizes() {
    GridRecord record;
    for (int i = 0; i < 1000; ++i)
        record.rowHeights.insert(i * 1000 + 17, 40);
    for (int i = 0; i < 100; ++i)
        record.hiddenRows.insert(i * 9000 + 5);
    return record;
}

void BM_GeometryQueries(benchmark::State& state) {
    const Sheet sheet(QStringLiteral("S"), kMaxRows, kCols);
    const GridGeometry geometry(customSizes(), sheet);
    const int row = int(state.range(0));
    // One unit below the row's top, so that rowAt is asked about a point inside the row and not on
    // the edge it shares with the row above.
    const double y = geometry.rowY(row) + 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(geometry.rowY(row));
        benchmark::DoNotOptimize(geometry.rowAt(y));
        benchmark::DoNotOptimize(geometry.cellRect(20, row));
    }
}
// Only hidden row 5 lies above row 10, while all 1,100 exceptions lie above row 1,000,000: the
// pair shows whether a query's cost grows with what precedes the row.
BENCHMARK(BM_GeometryQueries)->Arg(10)->Arg(1'000'000);

void BM_GeometryRebuildAfterFilter(benchmark::State& state) {
    const Sheet& sheet = bigWorkbook().sheets[0];
    GridRecord record;
    record.autoFilterEnabled = true;
    // The multiples of 3 below 100,000 are 33,334 values, and each stands in ten rows of column A,
    // so 333,340 rows match the filter.
    QSet<QString> allowed;
    for (int i = 0; i < 100000; i += 3)
        allowed.insert(QString::number(i));
    record.autoFilterValues.insert(0, allowed);
    for (auto _ : state)
        benchmark::DoNotOptimize(GridGeometry(record, sheet));
}
BENCHMARK(BM_GeometryRebuildAfterFilter)->Unit(benchmark::kMillisecond);

void BM_GeometryMemory(benchmark::State& state) {
    const Sheet sheet(QStringLiteral("S"), kMaxRows, kCols);
    // Argument 0 measures default sizes, 1 the scattered heights and hidden rows.
    const GridRecord record = state.range(0) ? customSizes() : GridRecord{};
    size_t bytes = 0;
    for (auto _ : state) {
        const GridGeometry geometry(record, sheet);
        bytes = geometry.memoryBytes();
    }
    // Set once after the loop: every round builds from the same record and sheet, so the last
    // figure stands for all.
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_GeometryMemory)->Arg(0)->Arg(1);

// Auto-fit's measure of a column of a million numbers: every row counts, few
// are laid out. Checked first against laying out every row.
void BM_WidestTextOfAMillionRows(benchmark::State& state) {
    application();
    const Sheet& sheet = bigWorkbook().sheets[0];
    GridRecord record;
    const GridGeometry geometry(record, sheet);
    const GridPalette palette = GridPalette::make(QApplication::palette(), false, record.gridLineColorHex);
    const GridSelection selection = record.selection();
    const GridPainter::Frame frame{record, sheet, geometry, palette, selection, QPointF(0, 0), QSizeF(1920, 1080)};
    GridPainter painter;
    double everyRow = 0;
    for (int row = 0; row < kRows; ++row)
        everyRow = std::max(everyRow, painter.textWidth(frame, sheet.shownCellAt(row, 0)));
    // Compared exactly: the fast path must arrive at the very same double, not one close to it. On
    // a mismatch the benchmark ends before anything is timed.
    if (ColumnFit::widestText(painter, frame, sheet, 0) != everyRow) {
        state.SkipWithError("the widest text differs from the widest of every row");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ColumnFit::widestText(painter, frame, sheet, 0));
}
BENCHMARK(BM_WidestTextOfAMillionRows)->Unit(benchmark::kMillisecond);

void BM_ScrollStep(benchmark::State& state) {
    application();
    // Declared before the view, which holds its address, so it is destroyed after it.
    BenchHost host;
    GridView view(&host);
    view.resize(1920, 1080);
    view.show();
    // Lets the pending show and layout events run before the scroll bar and geometry are read.
    QApplication::processEvents();
    QScrollBar* bar = view.verticalScrollBar();
    // The same kind of rows at both ends: the filled block near the top or near the end.
    const int base = state.range(0) ? int(view.geometry().rowY(kRows - 1060) - view.geometry().headerHeight()) : 0;
    int step = 0;
    for (auto _ : state) {
        // Walks 40 positions, from base to base + 39 single steps, then jumps back to base, so the
        // view stays near the filled rows.
        bar->setValue(base + (step++ % 40) * bar->singleStep());
        // repaint() draws at once, where update() would only queue the paint and leave it outside
        // the round.
        view.viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
