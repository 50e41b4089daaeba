/*
 * Checks how cell texts are continued as a series. The first test advances one text by a given
 * step, the second builds a line from several source cells and reads the values that follow it,
 * and the third maps a target position back to its source.
 */
#include "editor/FillSeries.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* text;
    qint64 step;
    const char* expected;
};

TEST(FillSeries, AdvancesEachKindOfSeries) {
    // Month and day names wrap round, and digits at the end of a text count up without their
    // leading zeros, so Week01 gives Week2. A text that is a number as a whole is added to: 1.10
    // becomes 2.1. Unrecognised texts such as Sept come back unchanged.
    const Case cases[] = {
        {"January", 1, "February"}, {"January", 3, "April"},  {"DEC", 1, "JAN"},     {"DEC", 2, "FEB"},
        {"jan", 1, "Feb"},          {"May", 1, "June"},       {"Sat", 1, "Sun"},     {"Sat", 2, "Mon"},
        {"Sunday", 8, "Monday"},    {"Sept", 1, "Sept"},      {"Q4", 1, "Q1"},       {"q2", 1, "q3"},
        {"Q5", 1, "Q6"},            {"Item 9", 1, "Item 10"}, {"Week01", 1, "Week2"}, {"1/2", 1, "1/3"},
        {"007", 1, "8"},            {"-3", 1, "-2"},          {"1e3", 1, "1001"},    {"1.5", 1, "2.5"},
        {"1.5", 2, "3.5"},          {"3.0", 1, "4.0"},        {"1.10", 1, "2.1"},    {" 7 ", 1, "8"},
        {"10%", 1, "10%"},          {"abc", 1, "abc"},        {"", 1, ""},           {"inf", 1, "inf"},
        {"0x10", 1, "0x11"},
        // Past the range of whole numbers the source is copied.
        {"9223372036854775807", 1, "9223372036854775807"},
        {"A99999999999999999999", 1, "A99999999999999999999"},
        {"x9223372036854775807", 1, "x9223372036854775807"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FillSeries::advanced(QString::fromUtf8(c.text), c.step), QString::fromUtf8(c.expected));
    }
}

QStringList continued(const QStringList& sources, int count) {
    const FillSeries::Line line(sources);
    QStringList out;
    // Position 1 is the first cell past the sources.
    for (int k = 1; k <= count; ++k)
        out << line.value(k);
    return out;
}

TEST(FillSeries, LinesCycleTheirCellsInOrder) {
    struct LineCase {
        QStringList sources;
        int count;
        QStringList expected;
    };
    // Numbers alone go on by their difference: 5, 7 gives 9, 11. In a mixed line each cell
    // advances by the line's length per round, so Q1 becomes Q3, then wraps to Q1.
    const LineCase cases[] = {
        {{"5"}, 3, {"6", "7", "8"}},
        {{"1", "2", "3"}, 4, {"4", "5", "6", "7"}},
        {{"5", "7"}, 2, {"9", "11"}},
        {{"2", "4"}, 3, {"6", "8", "10"}},
        {{"1.0", "1.5"}, 2, {"2.0", "2.5"}},
        {{"Jan", "Feb"}, 4, {"Mar", "Apr", "May", "Jun"}},
        {{"a", "1"}, 3, {"a", "3", "a"}},
        {{"x", "y"}, 3, {"x", "y", "x"}},
        {{"Q1", "Item 1"}, 3, {"Q3", "Item 3", "Q1"}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.sources.join(u',').toStdString());
        EXPECT_EQ(continued(c.sources, c.count), c.expected);
    }
}

TEST(FillSeries, TargetsTakeTheBlockInOrder) {
    // Positions count from 1 and indexes from 0: position 4 of 3 sources gives (4 - 1) % 3 = 0.
    EXPECT_EQ(FillSeries::sourceIndex(1, 3), 0);
    EXPECT_EQ(FillSeries::sourceIndex(3, 3), 2);
    EXPECT_EQ(FillSeries::sourceIndex(4, 3), 0);
    EXPECT_EQ(FillSeries::sourceIndex(7, 1), 0);
}

} // namespace
