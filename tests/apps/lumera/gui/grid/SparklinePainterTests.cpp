#include "support/GuiTestEnvironment.h"
#include "grid/SparklinePainter.h"

#include <QImage>
#include <QPainter>
#include <limits>

namespace {

Sheet rowOf(const QStringList& texts) {
    Sheet sheet(QStringLiteral("S"), 2, int(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i)
        sheet.cellPtr(0, i)->setValue(texts[i]);
    return sheet;
}

Sparkline over(const Sheet& sheet, SparklineType type = SparklineType::Line) {
    Sparkline s;
    s.type = type;
    s.dataEndCol = sheet.columnCount() - 1;
    s.colorHex = QStringLiteral("0000FF");
    s.lineWidth = 1;
    return s;
}

const GridPalette kPalette = GridPalette::make(lightTestPalette(), false, QStringLiteral("D2D2D7"));

// A sparkline painted into a 104 x 54 cell at (0, 0): the inner area is 2..102 x 2..52.
QImage paint(const Sparkline& s, const QList<double>& values, QSizeF cell = {104, 54}) {
    QImage image(110, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    SparklinePainter::paintValues(p, s, QRectF(QPointF(0, 0), cell), values, kPalette);
    return image;
}

bool isBlank(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                return false;
    return true;
}

bool bluish(const QColor& c) {
    return c.blue() > 150 && c.blue() - c.red() > 60;
}

// Some pixel next to (x, y) is mostly green, or mostly red.
bool markerNear(const QImage& image, int x, int y, bool green) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = image.pixelColor(std::clamp(x + dx, 0, image.width() - 1),
                                              std::clamp(y + dy, 0, image.height() - 1));
            const int mine = green ? c.green() : c.red();
            const int other = green ? std::max(c.red(), c.blue()) : std::max(c.green(), c.blue());
            if (mine - other > 80)
                return true;
        }
    return false;
}

} // namespace

TEST(SparklinePainter, ValuesAreTheFiniteDecimalNumbersOfTheRange) {
    struct Case {
        const char* name;
        QStringList texts;
        QList<double> values;
    };
    const Case cases[] = {
        {"numbers among text and blanks", {"1", "2", "text", ""}, {1, 2}},
        {"errors and leading blanks skipped", {"#DIV/0!", " 5", "7"}, {7}},
        {"exponent", {"1e3"}, {1000}},
        {"no infinities, not-a-number or hexadecimal", {"inf", "nan", "0x10", "-3"}, {-3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sheet sheet = rowOf(c.texts);
        EXPECT_EQ(SparklinePainter::values(over(sheet), sheet), c.values);
    }

    Sheet sheet = rowOf({"1", "2", "3"});
    sheet.cellPtr(0, 1)->setComputedValue(QStringLiteral("20")); // shown text counts
    Sparkline reversed = over(sheet);
    std::swap(reversed.dataStartCol, reversed.dataEndCol);
    reversed.dataEndRow = 500; // past the stored rows
    EXPECT_EQ(SparklinePainter::values(reversed, sheet), SparklinePainter::values(over(sheet), sheet));
    EXPECT_EQ(SparklinePainter::values(reversed, sheet), (QList<double>{1, 20, 3}));
}

TEST(SparklinePainter, LineChart) {
    const Sheet sheet = rowOf({"3"});
    Sparkline s = over(sheet);
    EXPECT_TRUE(isBlank(paint(s, {5}))); // one value: no line
    EXPECT_TRUE(isBlank(paint(s, {})));  // none
    QImage flat = paint(s, {3, 3, 3});   // along the bottom of the inner area
    EXPECT_TRUE(bluish(flat.pixelColor(50, 52)));
    EXPECT_FALSE(bluish(flat.pixelColor(50, 27)));

    s.showHighPoint = s.showLowPoint = true;
    s.colorHex = QStringLiteral("#000000");
    const QImage marked = paint(s, {1, 5, 5, 0});
    // Points at x = 2, 35.3, 68.7, 102: high (green) on the second, low (red) on the fourth.
    EXPECT_TRUE(markerNear(marked, 35, 2, true));
    EXPECT_FALSE(markerNear(marked, 69, 2, true)); // the equal third value has none
    EXPECT_TRUE(markerNear(marked, 102, 52, false));
}

TEST(SparklinePainter, BarsAroundTheMiddle) {
    Sparkline s;
    s.type = SparklineType::Bar;
    s.colorHex = QStringLiteral("0000FF");
    EXPECT_TRUE(isBlank(paint(s, {0, 0})));
    // -2, 1, 4: M is 4; slots of 33.3 from x 2; the middle is y 27, inner height 50.
    const QImage image = paint(s, {-2, 1, 4});
    EXPECT_TRUE(bluish(image.pixelColor(15, 37))); // -2 hangs 12.5 below the middle
    EXPECT_FALSE(bluish(image.pixelColor(15, 41)));
    EXPECT_FALSE(bluish(image.pixelColor(15, 24))); // and nothing above it
    EXPECT_TRUE(bluish(image.pixelColor(85, 4)));   // 4 rises 25 above the middle
    EXPECT_TRUE(bluish(image.pixelColor(50, 22)));  // 1 rises 6.25
    EXPECT_FALSE(bluish(image.pixelColor(50, 18)));
}

TEST(SparklinePainter, WinLossBlocks) {
    Sparkline s;
    s.type = SparklineType::WinLoss;
    s.colorHex = QStringLiteral("0000FF");
    const QImage image = paint(s, {5, -1, 0});
    EXPECT_TRUE(bluish(image.pixelColor(15, 10)));          // a win in the upper half
    EXPECT_EQ(image.pixelColor(50, 40), QColor(255, 0, 0)); // a loss below, red
    EXPECT_EQ(image.pixelColor(50, 10), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(85, 27), QColor(Qt::white)); // a thin middle line for zero
    EXPECT_EQ(image.pixelColor(85, 20), QColor(Qt::white));
}

TEST(SparklinePainter, SizeLimitsColourAndClipping) {
    Sparkline s;
    s.type = SparklineType::Bar;
    EXPECT_TRUE(isBlank(paint(s, {1, 2}, {104, 8}))); // inner height 4: nothing
    EXPECT_FALSE(isBlank(paint(s, {1, 2}, {104, 8.5})));

    s.colorHex = QStringLiteral("zz");
    EXPECT_EQ(paint(s, {1}).pixelColor(50, 10), QColor(0x42, 0x85, 0xF4)); // the fallback colour

    s.type = SparklineType::Line;
    s.lineWidth = 40; // a thick stroke stays inside the cell
    const QImage thick = paint(s, {1, 2, 1});
    for (int y = 0; y < thick.height(); ++y)
        EXPECT_EQ(thick.pixelColor(106, y), QColor(Qt::white)) << y;

    // The extremes of the doubles still give a line from the bottom to the top.
    s.lineWidth = std::numeric_limits<double>::quiet_NaN();
    s.colorHex = QStringLiteral("0000FF");
    const QImage extreme = paint(s, {-1.7e308, 1.7e308});
    bool start = false, middle = false;
    for (int y = 0; y < extreme.height(); ++y) {
        start |= y > 48 && bluish(extreme.pixelColor(3, y));
        middle |= y > 24 && y < 30 && bluish(extreme.pixelColor(52, y));
    }
    EXPECT_TRUE(start);
    EXPECT_TRUE(middle);
}

TEST(SparklinePainter, AWholeGridRangeReadsOnlyWhatTheSheetHolds) {
    Sheet sheet(QStringLiteral("S"), kMaxRows, kMaxColumns);
    for (int r = 0; r < 1000; ++r)
        sheet.cellPtr(r, 0)->setValue(QString::number(r));
    sheet.cellPtr(5, 3)->setValue(QStringLiteral("note"));
    Sparkline s;
    s.dataEndCol = kMaxColumns - 1;
    s.dataEndRow = kMaxRows - 1;
    const QList<double> values = SparklinePainter::values(s, sheet);
    ASSERT_EQ(values.size(), 1000);
    EXPECT_EQ(values.front(), 0);
    EXPECT_EQ(values.back(), 999);
}

TEST(SparklinePainter, ADenseLineDrawsEveryColumnsRange) {
    // 200,000 points alternating between the extremes: every pixel column of
    // the line reaches from the top of the cell to its bottom.
    QList<double> values;
    for (int i = 0; i < 200000; ++i)
        values.append(i % 2 ? 10 : 0);
    Sparkline s;
    s.colorHex = QStringLiteral("0000FF");
    s.lineWidth = 1;
    const QImage image = paint(s, values);
    for (int x = 10; x < 95; x += 17) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(bluish(image.pixelColor(x, 3)));
        EXPECT_TRUE(bluish(image.pixelColor(x, 51)));
    }
}
