/*
 * Checks how a block of sheet cells becomes chart series, categories and colours, and how the
 * cache reuses the result. The tests build a small sheet with sheetOf, describe a block of it with
 * rangeChart, and compare the extracted names, labels and numbers. The cache tests count
 * extractions as well, because a cached and a fresh result hold the same values.
 */
#include "charts/ChartColor.h"
#include "charts/ChartDataCache.h"
#include "charts/ChartExtraction.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// A sheet of `rows` given as rows of cell texts ("=..." stays a text here; a
// formula's result is set with setComputedValue).
Sheet sheetOf(const std::vector<QStringList>& rows, int rowCount = 0, int colCount = 0) {
    int cols = colCount;
    for (const QStringList& r : rows)
        cols = std::max(cols, int(r.size()));
    // The requested size can only enlarge the grid, never cut off texts. Empty texts are skipped
    // below, so "" in a test stands for a cell that was never written.
    Sheet sheet(QStringLiteral("S"), std::max(rowCount, int(rows.size())), cols);
    for (size_t r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty())
                sheet.cellPtr(int(r), int(c))->setValue(rows[r][c]);
    return sheet;
}

// Takes column before row, the opposite of cellPtr, and both ends are inclusive: 0, 0, 2, 3 covers
// three columns and four rows.
EmbeddedChart rangeChart(int c0, int r0, int c1, int r1, bool header = true, bool category = true) {
    EmbeddedChart chart;
    chart.dataStartCol = c0;
    chart.dataStartRow = r0;
    chart.dataEndCol = c1;
    chart.dataEndRow = r1;
    chart.hasHeaderRow = header;
    chart.hasCategoryColumn = category;
    return chart;
}

// Shared by many tests, so it is const; a test that edits cells works on a copy.
const Sheet kQuarters = sheetOf({{"", "North", "South"}, {"Q1", "10", "7.5"}, {"Q2", "12", "8"}, {"Q3", "9", "1,5"}});

std::vector<double> values(const ChartData& d, size_t s) {
    return d.series[s].values;
}

} // namespace

TEST(ChartExtraction, HeaderRowAndCategoryColumnNameSeriesAndPoints) {
    const ChartData d = extractChartData(kQuarters, rangeChart(0, 0, 2, 3));
    ASSERT_EQ(d.series.size(), 2u);
    EXPECT_EQ(d.series[0].name, "North");
    EXPECT_EQ(d.series[1].name, "South");
    EXPECT_EQ(d.categories, QStringList({"Q1", "Q2", "Q3"}));
    EXPECT_EQ(values(d, 0), std::vector<double>({10, 12, 9}));
    // The last value is 15 because the comma in "1,5" is dropped, not read as a decimal point.
    EXPECT_EQ(values(d, 1), std::vector<double>({7.5, 8, 15}));
    EXPECT_EQ(d.series[0].color, 0xFF4285F4u);
    EXPECT_EQ(d.series[1].color, 0xFFEA4335u);
}

// With both flags off, the header row and the category column count as data too, which gives three
// series of four points instead of two of three.
TEST(ChartExtraction, WithoutFlagsEveryCellIsAValueAndLabelsCountRows) {
    const ChartData d = extractChartData(kQuarters, rangeChart(0, 0, 2, 3, false, false));
    ASSERT_EQ(d.series.size(), 3u);
    EXPECT_EQ(d.series[0].name, "Series 1");
    EXPECT_EQ(d.series[2].name, "Series 3");
    EXPECT_EQ(d.categories, QStringList({"Row 1", "Row 2", "Row 3", "Row 4"}));
    EXPECT_EQ(values(d, 0), std::vector<double>({0, 0, 0, 0})); // "", "Q1".."Q3" are not numbers
    EXPECT_EQ(values(d, 1), std::vector<double>({0, 10, 12, 9}));
}

TEST(ChartExtraction, EmptyHeaderAndCategoryCellsTakeTheirDefaults) {
    // The labels count the data rows from 1, wherever the range starts.
    const Sheet sheet = sheetOf({{}, {}, {"", "", "B"}, {"x", "1", "2"}, {"", "3", "4"}});
    // The range starts at sheet row 2, which is the header. The unnamed category lies in sheet row
    // 4 but is the second data row, hence "Row 2".
    const ChartData d = extractChartData(sheet, rangeChart(0, 2, 2, 4));
    ASSERT_EQ(d.series.size(), 2u);
    EXPECT_EQ(d.series[0].name, "Series 1");
    EXPECT_EQ(d.series[1].name, "B");
    EXPECT_EQ(d.categories, QStringList({"x", "Row 2"}));
}

// Commas are dropped wherever they stand, and the rest must then be a finite number as a whole:
// "9,99.5" gives 999.5. Surrounding spaces, units, hex, infinities and overflow such as "1e999"
// all give 0.
TEST(ChartExtraction, NumberRule) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"9,99.5", 999.5}, {"1,5", 15}, {"1e3", 1000}, {"-3", -3},   {"12%", 0},  {"$5", 0},   {" 7", 0},
        {"7 ", 0},         {"nan", 0},  {"inf", 0},    {"-inf", 0},  {"1e999", 0}, {"0x10", 0}, {"", 0},
        {",", 0},          {"#DIV/0!", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(chartNumberFromText(QString::fromUtf8(c.text)), c.expected);
    }
}

// The formula texts are not numbers themselves, so 42 can only come from the computed value. An
// error result counts as 0 and keeps its place, so the points still line up with their categories.
TEST(ChartExtraction, FormulaCellsCountTheirComputedText) {
    Sheet sheet = sheetOf({{"a", "1"}, {"b", "2"}});
    sheet.cellPtr(0, 1)->setFormula(QStringLiteral("6*7"));
    sheet.cellPtr(0, 1)->setComputedValue(QStringLiteral("42"));
    sheet.cellPtr(1, 1)->setFormula(QStringLiteral("1/0"));
    sheet.cellPtr(1, 1)->setComputedValue(QStringLiteral("#DIV/0!"));
    const ChartData d = extractChartData(sheet, rangeChart(0, 0, 1, 1, false, true));
    ASSERT_EQ(d.series.size(), 1u);
    EXPECT_EQ(values(d, 0), std::vector<double>({42, 0}));
}

// Records come from files: every shape of range is read without a crash.
TEST(ChartExtraction, RangesAreNormalisedAndClippedToTheSheet) {
    struct Case {
        const char* name;
        EmbeddedChart chart;
        size_t series;
        qsizetype points;
    };
    // The sheet has columns 0 to 2 and rows 0 to 3. Ranges that overlap it shrink to the overlap,
    // so "past the sheet" matches "as given"; one that misses it, or has nothing left beside its
    // header or categories, gives no series. In "far out" the distance between the two columns
    // does not fit in an int, so the ends must be clipped before a width is computed.
    const Case cases[] = {
        {"as given", rangeChart(0, 0, 2, 3), 2, 3},
        {"reversed", rangeChart(2, 3, 0, 0), 2, 3},
        {"negative start", rangeChart(-5, -2, 2, 3), 2, 3},
        {"past the sheet", rangeChart(0, 0, 40, 1000), 2, 3},
        {"starts past the sheet", rangeChart(10, 0, 12, 3), 0, 0},
        {"header row alone", rangeChart(0, 0, 2, 0), 0, 0},
        {"category column alone", rangeChart(0, 0, 0, 3), 0, 0},
        {"far out", rangeChart(std::numeric_limits<int>::max(), 0, std::numeric_limits<int>::min(), 3), 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartData d = extractChartData(kQuarters, c.chart);
        EXPECT_EQ(d.series.size(), c.series);
        if (!d.series.empty()) {
            EXPECT_EQ(d.categories.size(), c.points);
        }
    }
    // A grid larger than its stored cells reads the missing cells as "".
    const Sheet sparse = sheetOf({{"", "A"}, {"k", "4"}}, 1000, 4);
    // 1000 rows less the header leave 999 points, and four columns less the categories leave three
    // series. Almost none of these cells were written, so the names and labels fall back to their
    // defaults.
    const ChartData d = extractChartData(sparse, rangeChart(0, 0, 3, 999));
    ASSERT_EQ(d.series.size(), 3u);
    EXPECT_EQ(d.categories.size(), 999);
    EXPECT_EQ(d.categories[1], "Row 2");
    EXPECT_EQ(d.series[2].name, "Series 3");
}

// Without a category column there are three series for two colours, so the third, at index 2,
// wraps round to entry 0. The leading # is optional.
TEST(ChartExtraction, PaletteRepeatsAndFallsBackToBlue) {
    EmbeddedChart chart = rangeChart(0, 0, 2, 3, true, false);
    chart.colorPalette = {QStringLiteral("#EA4335"), QStringLiteral("00ff00")};
    ChartData d = extractChartData(kQuarters, chart);
    ASSERT_EQ(d.series.size(), 3u);
    EXPECT_EQ(d.series[0].color, 0xFFEA4335u);
    EXPECT_EQ(d.series[1].color, 0xFF00FF00u);
    EXPECT_EQ(d.series[2].color, 0xFFEA4335u);
    // An empty palette has no entry to wrap round to, so the standard blue is used.
    chart.colorPalette.clear();
    d = extractChartData(kQuarters, chart);
    EXPECT_EQ(d.series[0].color, kChartStandardBlue);
}

// Names do not identify a series: two columns headed "A" must not be merged. The ids do, and they
// differ even between two extractions of the same range, so they cannot be used to match series
// across extractions.
TEST(ChartExtraction, DuplicateNamesStaySeparateSeriesAndIdsAreNewEachTime) {
    const Sheet sheet = sheetOf({{"", "A", "A"}, {"x", "1", "2"}});
    const ChartData a = extractChartData(sheet, rangeChart(0, 0, 2, 1));
    const ChartData b = extractChartData(sheet, rangeChart(0, 0, 2, 1));
    ASSERT_EQ(a.series.size(), 2u);
    EXPECT_EQ(values(a, 0), std::vector<double>({1}));
    EXPECT_EQ(values(a, 1), std::vector<double>({2}));
    EXPECT_NE(a.series[0].id, a.series[1].id);
    EXPECT_NE(a.series[0].id, b.series[0].id);
    EXPECT_EQ(values(a, 1), values(b, 1));
}

// One leading #, either letter case and surrounding white space are accepted, and the result is
// fully opaque. Three or eight digits, colour names, a second # and a space after the # are
// refused.
TEST(ChartColor, SixHexDigitsOnly) {
    struct Case {
        const char* text;
        std::optional<quint32> expected;
    };
    const Case cases[] = {
        {"4285F4", 0xFF4285F4u}, {"#4285f4", 0xFF4285F4u}, {" 4285F4\n", 0xFF4285F4u}, {"ea4335", 0xFFEA4335u},
        {"EA4335FF", {}},        {"F00", {}},              {"red", {}},               {"##123456", {}},
        {"12345G", {}},          {"", {}},                 {"# 123456", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(chartColorFromHex(QString::fromUtf8(c.text)), c.expected);
    }
    // An entry that cannot be read gives the standard blue, as an empty palette does.
    EXPECT_EQ(chartPaletteColor({QStringLiteral("nope")}, 0), kChartStandardBlue);
}

TEST(ChartDataCache, ReusesDataUntilRevisionOrSourceChanges) {
    ChartDataCache cache;
    Sheet sheet = kQuarters;
    EmbeddedChart chart = rangeChart(0, 0, 2, 3);
    const auto first = cache.data(sheet, chart, 1);
    EXPECT_EQ(cache.data(sheet, chart, 1), first);
    // Title and chart type do not affect the extracted data, so changing them must not cost
    // another extraction.
    chart.title = QStringLiteral("Only the title changed");
    chart.chartType = ChartType::Line;
    EXPECT_EQ(cache.data(sheet, chart, 1), first);
    EXPECT_EQ(cache.extractions(), 1u);

    sheet.cellPtr(1, 1)->setValue(QStringLiteral("99"));
    // The cell edit is noticed through the new revision number 2, which the caller passes in.
    const auto second = cache.data(sheet, chart, 2);
    EXPECT_EQ(second->series[0].values[0], 99);
    EXPECT_EQ(first->series[0].values[0], 10); // a holder keeps its data

    // The revision stays at 2 here, so the changed range alone must cause a new extraction. Rows 0
    // to 2 less the header leave two categories.
    chart.dataEndRow = 2;
    EXPECT_EQ(cache.data(sheet, chart, 2)->categories.size(), 2);
    chart.colorPalette = {QStringLiteral("000000")};
    EXPECT_EQ(cache.data(sheet, chart, 2)->series[0].color, 0xFF000000u);
    // One extraction each for the first request, the new revision, the shorter range and the new
    // palette.
    EXPECT_EQ(cache.extractions(), 4u);
}

TEST(ChartDataCache, EvictsTheLeastRecentlyUsedPastItsCapacity) {
    ChartDataCache cache(2);
    const EmbeddedChart a = rangeChart(0, 0, 2, 3), b = rangeChart(0, 0, 1, 3), c = rangeChart(0, 0, 2, 2);
    cache.data(kQuarters, a, 1);
    cache.data(kQuarters, b, 1);
    cache.data(kQuarters, a, 1); // a is now the more recent
    // The third entry exceeds the capacity of 2, and b goes because a was requested again after
    // it.
    cache.data(kQuarters, c, 1);
    EXPECT_EQ(cache.size(), 2);
    const quint64 before = cache.extractions();
    // a must be requested before b: bringing b back first would evict a, which is older than c by
    // now, and this check would fail.
    cache.data(kQuarters, a, 1);
    EXPECT_EQ(cache.extractions(), before);
    cache.data(kQuarters, b, 1);
    EXPECT_EQ(cache.extractions(), before + 1);
}
