/*
 * Draws charts off screen and checks them by counted pixels and by the geometry of their layout. A
 * sheet and an EmbeddedChart go through extractChartData to become ChartData, layoutCard turns
 * that into a ChartCardLayout, and paintCard or renderImage draws it. The renderer tests call
 * these steps directly, while the widget tests give the same data to a LumeraChartView, send it
 * mouse and leave events and read its layout back. Pixel checks find their area from the layout,
 * so the layout must be made for the same chart, data and size as the image.
 */
#include "support/GuiTestEnvironment.h"
#include "charts/ChartClip.h"
#include "charts/ChartExtraction.h"
#include "charts/ChartRenderer.h"
#include "charts/LumeraChartView.h"

#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace {

// A small table as a user types it: a header row, categories down column A.
Sheet salesSheet() {
    // Numbers are held as text, since setValue is given what a user would type.
    const std::vector<QStringList> rows = {{"", "Sales", "Costs", "Margin"},
                                           {"Jan", "234.5", "120", "40"},
                                           {"Feb", "180", "95", "-12"},
                                           {"Mar", "260", "140", "55"},
                                           {"Apr", "210", "130", "38"},
                                           {"May", "300", "150", "61"}};
    // The column count is fixed at 4 and must keep up with the widest row above.
    Sheet sheet(QStringLiteral("S"), int(rows.size()), 4);
    // Empty strings are skipped, so the corner cell A1 is never written.
    for (size_t r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty())
                sheet.cellPtr(int(r), int(c))->setValue(rows[r][c]);
    return sheet;
}

// The range ends are zero-based and inclusive: column 3 and row 5 take in Margin and May of
// salesSheet, giving three series of five points. With lastCol 1 only Sales is left.
EmbeddedChart chartOf(ChartType type, int lastCol = 3) {
    EmbeddedChart chart;
    chart.chartType = type;
    chart.title = QStringLiteral("Monthly figures");
    chart.dataEndCol = lastCol;
    chart.dataEndRow = 5;
    // The first entry is the same colour as kRed, and the tests look for the first series by it,
    // so the two have to change together.
    chart.colorPalette = {QStringLiteral("E02020"), QStringLiteral("2040E0"), QStringLiteral("20A040")};
    return chart;
}

// Pixels within `tolerance` of `color` in `area`.
int countNear(const QImage& image, const QColor& color, const QRect& area, int tolerance = 40) {
    int n = 0;
    // Clipping to the image keeps pixelColor within bounds. An area wholly outside becomes an
    // empty rectangle, the loops don't run and the count is 0.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            // The distance is the sum of the three channel differences, and alpha is ignored.
            // White against kRed gives 31 + 223 + 223 = 477, far beyond the default tolerance of
            // 40.
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) <=
                tolerance)
                ++n;
        }
    return n;
}

// Renders the widget with its children into an image of its own size. The white fill gives each
// grab the same ground, so that counts from two grabs can be compared.
QImage grab(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

void saveShot(const QImage& image, const QString& name) {
    // LUMERA_CHART_SHOTS=DIR keeps the renders for looking at.
    const QString dir = qEnvironmentVariable("LUMERA_CHART_SHOTS");
    // With the variable unset or empty nothing is written, so a normal run leaves no files behind.
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

const QColor kRed(0xE0, 0x20, 0x20);

} // namespace

// Every kind draws its marks in the palette colours, in light and dark.
TEST(ChartRenderer, EveryKindRendersWithPaletteColours) {
    const Sheet sheet = salesSheet();
    struct Case {
        ChartType type;
        const char* name;
        QColor mark; // a colour its marks must show
    };
    // The waterfall is looked for in a green that isn't in the palette of chartOf. At 0.7 over
    // white that green becomes about (113, 216, 139), which is 128 away from the pure colour: too
    // far for a tolerance of 40, but within 140.
    const Case cases[] = {
        {ChartType::Bar, "bar", kRed},         {ChartType::Line, "line", kRed},
        {ChartType::Area, "area", kRed},       {ChartType::Scatter, "scatter", kRed},
        {ChartType::Pie, "pie", kRed},         {ChartType::Combo, "combo", kRed},
        {ChartType::Waterfall, "waterfall", QColor(0x34, 0xC7, 0x59)},
    };
    for (const Case& c : cases)
        for (bool dark : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
            EmbeddedChart chart = chartOf(c.type);
            // Both options are set for every kind, so each kind is also drawn with a trendline and
            // a second axis asked for.
            chart.showTrendline = true;
            chart.useSecondaryYAxis = true;
            const ChartData data = extractChartData(sheet, chart);
            const ChartTheme theme = dark ? ChartTheme::darkTheme() : ChartTheme::light();
            const QImage image = ChartRenderer::renderImage(chart, data, QSize(480, 300), theme);
            saveShot(image, QStringLiteral("%1-%2").arg(QLatin1String(c.name), dark ? "dark" : "light"));
            // renderImage returns only pixels, so the card is laid out again at the same 480 x 300
            // to learn where the plot frame lies in the image.
            const ChartCardLayout layout = ChartRenderer::layoutCard(chart, data, QRectF(0, 0, 480, 300), false);
            const QRect plot = layout.chart.frame.toAlignedRect();
            // Waterfall bars are drawn at 0.7 over the card: compare loosely.
            EXPECT_GT(countNear(image, c.mark, plot, c.type == ChartType::Waterfall ? 140 : 40), 30);
            // More than a third of the frame has to keep the theme's background within a narrow 6,
            // which fails if the wrong theme is used or the marks flood the plot.
            EXPECT_GT(countNear(image, theme.background, plot, 6), plot.width() * plot.height() / 3);
        }
}

TEST(ChartRenderer, EmptyWaterfallSaysNoDataAndOddShapesDrawSafely) {
    // No categories and no series at all, the emptiest input the renderer can be given.
    const ChartData none;
    const QImage image =
        ChartRenderer::renderImage(chartOf(ChartType::Waterfall), none, QSize(300, 200), ChartTheme::light());
    const ChartCardLayout layout =
        ChartRenderer::layoutCard(chartOf(ChartType::Waterfall), none, QRectF(0, 0, 300, 200), false);
    // Some text pixels in the middle of the chart area.
    const QRect middle = QRectF(layout.chart.frame.center() - QPointF(40, 10), QSizeF(80, 20)).toAlignedRect();
    // The box is about 80 x 20 pixels around the frame's centre. If fewer pixels than the whole
    // box are near white, something was drawn there.
    EXPECT_LT(countNear(image, Qt::white, middle, 30), middle.width() * middle.height());

    // Hundreds of series, zero and tiny sizes, a painter on a null image: no crash.
    ChartData many;
    // Two categories against 400 series leave far less than a pixel for each bar at the small
    // sizes. Series 0 is zero throughout, and each later one has a positive and a negative value.
    many.categories = {QStringLiteral("a"), QStringLiteral("b")};
    for (int i = 0; i < 400; ++i) {
        ChartSeriesData s;
        s.name = QStringLiteral("S%1").arg(i);
        s.values = {double(i), double(-i)};
        // The top byte keeps the colour opaque and the index fills the low bits: series 300 gets
        // 0xFF00012C. Indexes below 400 never reach the alpha byte.
        s.color = 0xFF000000u | quint32(i);
        many.series.push_back(s);
    }
    // An image of size 0 x 0 is null in Qt but still reports that size, so the same size check
    // holds for all four sizes.
    for (ChartType type : {ChartType::Bar, ChartType::Line, ChartType::Pie, ChartType::Area, ChartType::Scatter,
                           ChartType::Combo, ChartType::Waterfall})
        for (QSize size : {QSize(0, 0), QSize(1, 1), QSize(30, 20), QSize(800, 500)})
            EXPECT_EQ(ChartRenderer::renderImage(chartOf(type), many, size, ChartTheme::light()).size(), size);
    // The view is given data but no chart, so it works from whatever chart it starts with.
    LumeraChartView view;
    view.setSeriesData(std::make_shared<const ChartData>(many));
    view.resize(0, 0);
    view.setSelected(true);
    // At zero size the layout must hold no bars, although the data has 400 series.
    EXPECT_TRUE(view.cardLayout().chart.bars.empty());
    view.resize(2, 2);
    (void)grab(view);
}

TEST(LumeraChartView, SelectionShowsButtonsAndTheAccentBorder) {
    LumeraChartView view;
    // The palette is fixed first because the accent colour is later read back from the view and
    // must stand out from the card.
    view.setPalette(lightTestPalette());
    view.setChart(chartOf(ChartType::Bar));
    // The data is extracted for view.chart(), so setChart has to come before this line.
    view.setSeriesData(std::make_shared<const ChartData>(extractChartData(salesSheet(), view.chart())));
    view.resize(480, 300);
    // isVisible is false for any child of a hidden widget, so without show() the button checks
    // would tell nothing about selection.
    view.show();
    EXPECT_FALSE(view.editButton()->isVisible());
    const QColor accent = view.palette().color(QPalette::Highlight);
    // Columns 0 and 1, rows 40 to 239, well away from the card's corners. Unselected, none of
    // these 400 pixels is accent; selected, all of them are.
    const QRect leftEdge(0, 40, 2, 200);
    EXPECT_EQ(countNear(grab(view), accent, leftEdge, 30), 0);

    view.setSelected(true);
    saveShot(grab(view), QStringLiteral("bar-selected"));
    EXPECT_TRUE(view.editButton()->isVisible());
    EXPECT_TRUE(view.deleteButton()->isVisible());
    EXPECT_EQ(view.editButton()->toolTip(), "Edit chart");
    EXPECT_EQ(view.deleteButton()->accessibleName(), "Delete chart");
    // Both columns of the 2-wide border are accent.
    EXPECT_EQ(countNear(grab(view), accent, leftEdge, 30), 2 * leftEdge.height());

    // Without an action the button does nothing; with one it runs it.
    QTest::mouseClick(view.deleteButton(), Qt::LeftButton);
    int deletes = 0, edits = 0;
    view.setOnDelete([&] { ++deletes; });
    view.setOnEdit([&] { ++edits; });
    QTest::mouseClick(view.deleteButton(), Qt::LeftButton);
    QTest::mouseClick(view.editButton(), Qt::LeftButton);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(edits, 1);
    view.setSelected(false);
    EXPECT_FALSE(view.deleteButton()->isVisible());
}

TEST(LumeraChartView, HoverDimsOtherBarsShowsTheTooltipAndLeavingRestores) {
    LumeraChartView view;
    view.setPalette(lightTestPalette());
    EmbeddedChart chart = chartOf(ChartType::Bar, 1); // one series: Sales
    view.setChart(chart);
    view.setSeriesData(std::make_shared<const ChartData>(extractChartData(salesSheet(), chart)));
    view.resize(480, 300);
    view.show();
    // A copy, not a reference: these positions from before the hover are still needed after the
    // view has laid itself out anew.
    const ChartPlotLayout plot = view.cardLayout().chart;
    ASSERT_EQ(plot.bars.size(), 5u);
    // With one series the bars follow the categories, so index 1 is Feb. The inset of 2 pixels
    // leaves out the smoothed edges, where the colour is mixed with the background.
    const QRect febBar = plot.bars[1].rect.toAlignedRect().adjusted(2, 2, -2, -2);
    // The count before any hover, kept to show at the end that leaving brings back the same
    // picture.
    const int fullRed = countNear(grab(view), kRed, febBar);
    EXPECT_GT(fullRed, 50);

    // The pointer over January, just under the chart's top edge.
    const QPoint overJan(int(plot.slotLeft + plot.slotWidth / 2), int(plot.frame.top()) + 5);
    // Half a slot to the right of slotLeft is the middle of the first slot, so the view should
    // report Jan even though the pointer may be above the bar itself.
    QTest::mouseMove(&view, overJan);
    ASSERT_EQ(view.hover().category, QStringLiteral("Jan"));
    const ChartCardLayout& hovered = view.cardLayout();
    ASSERT_TRUE(hovered.tooltip);
    // The cell holds 234.5; the tooltip writes it with two decimals.
    EXPECT_EQ(hovered.tooltip->rows.at(0).label.text, "Sales: 234.50");
    EXPECT_DOUBLE_EQ(hovered.tooltip->rect.top(), plot.frame.top()); // clamped at the top edge
    const QImage hoveredImage = grab(view);
    saveShot(hoveredImage, QStringLiteral("bar-hover"));
    // kRed at 0.4 over white is about (243, 166, 166), some 286 away from kRed, so no dimmed pixel
    // can pass the tolerance of 40.
    EXPECT_EQ(countNear(hoveredImage, kRed, febBar), 0); // February dimmed to 0.4

    // The leave event is sent by hand because no real pointer crosses the widget's edge. sendEvent
    // returns only after the view has handled it, so the checks can follow at once.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.hover().category);
    EXPECT_FALSE(view.cardLayout().tooltip);
    EXPECT_EQ(countNear(grab(view), kRed, febBar), fullRed);
}

TEST(LumeraChartView, LineChartsNeverDim) {
    LumeraChartView view;
    EmbeddedChart chart = chartOf(ChartType::Line);
    view.setChart(chart);
    view.setSeriesData(std::make_shared<const ChartData>(extractChartData(salesSheet(), chart)));
    view.resize(480, 300);
    view.show();
    const ChartPlotLayout plot = view.cardLayout().chart;
    // One and a half slots from slotLeft is the middle of the second slot, Feb. The tooltip then
    // has a row for each of the three series.
    QTest::mouseMove(&view, QPoint(int(plot.slotLeft + plot.slotWidth * 1.5), int(plot.plot.center().y())));
    EXPECT_EQ(view.hover().category, QStringLiteral("Feb"));
    ASSERT_TRUE(view.cardLayout().tooltip);
    EXPECT_EQ(view.cardLayout().tooltip->rows.size(), 3u);
    for (const ChartPath& line : view.cardLayout().chart.lines)
        EXPECT_FLOAT_EQ(line.opacity, 1.0f);
}

// A window of a tall card is drawn as the whole card draws there: its ends
// in bands, its middle as a plain rectangle, the outline and the shadow
// under it where they fall; only the smoothing of a few edge pixels may
// differ.
TEST(ChartRenderer, AWindowOfATallCardDrawsWhatTheWholeCardDrawsThere) {
    const Sheet sheet = salesSheet();
    for (const ChartType type : {ChartType::Line, ChartType::Bar, ChartType::Area}) {
        SCOPED_TRACE(int(type));
        const EmbeddedChart chart = chartOf(type);
        const ChartData data = extractChartData(sheet, chart);
        const QSize size(320, 1600);
        // One layout of the full 320 x 1600 card serves both the whole drawing and each window cut
        // from it.
        const ChartCardLayout layout = ChartRenderer::layoutCard(chart, data, QRectF(QPointF(0, 0), QSizeF(size)), false);
        QImage whole(size, QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::white);
        {
            // The block ends the painter before the image is read.
            QPainter p(&whole);
            ChartRenderer::paintCard(p, layout, ChartTheme::light());
        }
        // The top end with the middle below it, the middle alone, and the
        // bottom end with the middle above it.
        for (const QRect window : {QRect(0, 0, 320, 600), QRect(0, 700, 320, 400), QRect(0, 1000, 320, 600)}) {
            SCOPED_TRACE(window.top());
            QImage part(window.size(), QImage::Format_ARGB32_Premultiplied);
            part.fill(Qt::white);
            {
                QPainter p(&part);
                // Moves the card so that the window's corner lands on the image's origin: for the
                // window at 700, card row 700 is drawn in image row 0. The clip set next is in
                // card coordinates, so it must follow the translation.
                p.translate(-window.topLeft());
                p.setClipRect(window);
                // visiblePart is given the window in card coordinates, the same ones the layout
                // uses.
                ChartRenderer::paintCard(p, ChartClip::visiblePart(layout, QRectF(window)), ChartTheme::light());
            }
            const QImage expected = whole.copy(window);
            // A pixel counts as different when its channel differences add up to more than 24.
            // Fewer than 40 such pixels are allowed, out of 192,000 in a window of 320 x 600.
            int differing = 0;
            for (int y = 0; y < part.height(); ++y)
                for (int x = 0; x < part.width(); ++x) {
                    const QRgb a = part.pixel(x, y), b = expected.pixel(x, y);
                    if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 24)
                        ++differing;
                }
            EXPECT_LT(differing, 40);
        }
    }
}

TEST(ChartRenderer, AStripFilledInBandsCoversTheRowsOfOneFill) {
    // Translucent strips of a card's outline and shadow, under clips and
    // offsets that fall between pixels as the window's do.
    for (const QRectF strip : {QRectF(10.5, 3.25, 1, 900.6), QRectF(20, -50, 2, 5000), QRectF(4.5, 100.5, 1, 31)})
        for (const QRectF clip : {QRectF(0, 0, 40, 700), QRectF(0.5, 64.7, 40, 300.6)}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(strip.top()).arg(clip.top()).toStdString());
            // Paints the strip either way under the same offset and clip, so the two images may
            // differ only through the banding.
            const auto paint = [&](bool inBands) {
                QImage image(40, 720, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::white);
                QPainter p(&image);
                p.translate(0, 7.5);
                p.setClipRect(clip);
                // The ink is translucent so that mistakes at the seams show: black at 40 of 255
                // turns white into about 215, and a row covered twice would fall to about 181,
                // while a missed row would stay white.
                const QColor ink(0, 0, 0, 40);
                if (inBands)
                    ChartRenderer::fillStrip(p, strip, ink);
                else
                    p.fillRect(strip, ink);
                return image;
            };
            EXPECT_EQ(paint(true), paint(false));
        }
}

// A line of many more points than pixels that rises and falls in every
// column is inked from its lowest to its highest point in each column, in
// the window of a tall card as in the whole.
TEST(ChartRenderer, ADenseLineInksEachColumnsWholeRise) {
    ChartData data;
    ChartSeriesData series;
    series.name = QStringLiteral("S");
    series.color = 0xFFE02020;
    // The card is 320 pixels wide, so 4000 points put at least 12 into each column of the plot,
    // and every step goes from 0 to 100 or back.
    for (int i = 0; i < 4000; ++i) {
        data.categories.append(QString::number(i));
        series.values.push_back(i % 2 ? 100 : 0);
    }
    data.series.push_back(series);
    const EmbeddedChart chart = chartOf(ChartType::Line);
    const ChartCardLayout layout = ChartRenderer::layoutCard(chart, data, QRectF(0, 0, 320, 1600), false);
    const ChartPlotLayout& plot = layout.chart;
    // Gives the card row of a value. The bottom is passed before the top because rows grow
    // downwards while values grow upwards.
    const auto y = [&](double v) { return plot.yScale.map(v, plot.plot.bottom(), plot.plot.top()); };
    const QRect window(0, 600, 320, 400); // within the rise, between 0 and 100
    // Makes sure that the window lies strictly between the rows of 100 and 0. Only then does each
    // rise cross the window from edge to edge, as the last check assumes.
    ASSERT_LT(y(100), window.top());
    ASSERT_GT(y(0), window.bottom());
    QImage part(window.size(), QImage::Format_ARGB32_Premultiplied);
    part.fill(Qt::white);
    {
        QPainter p(&part);
        p.translate(-window.topLeft());
        p.setClipRect(window);
        ChartRenderer::paintCard(p, ChartClip::visiblePart(layout, QRectF(window)), ChartTheme::light());
    }
    // The window starts at column 0, so a column of the card is the same column in the image. All
    // three probes lie around the middle, away from the line's ends.
    const int middle = int(plot.plot.center().x());
    for (const int x : {middle - 40, middle, middle + 40}) {
        SCOPED_TRACE(x);
        // Each probe is one pixel wide, and all 400 of its rows must be near red: a single gap in
        // the rise fails the test.
        EXPECT_EQ(countNear(part, kRed, QRect(x, 0, 1, part.height())), part.height());
    }
}
