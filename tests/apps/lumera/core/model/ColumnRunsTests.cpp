#include "model/ColumnRuns.h"
#include "model/CellFormat.h"

#include <gtest/gtest.h>

namespace {

using Runs = ColumnRuns<double>;
using Span = Runs::Run;

QList<Span> runsOf(const Runs& runs) {
    return runs.runs();
}

} // namespace

// Runs are kept apart, in order, and joined with neighbours of one value, so
// the same columns compare equal however they were written.
TEST(ColumnRuns, AssigningSplitsAndJoinsRuns) {
    Runs widths;
    widths.assign(2, 16383, 20.0);
    EXPECT_EQ(runsOf(widths), (QList<Span>{{2, 16383, 20.0}}));
    EXPECT_EQ(widths.value(16383), 20.0);
    EXPECT_EQ(widths.value(1, -1), -1);
    EXPECT_FALSE(widths.contains(1));

    widths.insert(10, 5.0);
    EXPECT_EQ(runsOf(widths), (QList<Span>{{2, 9, 20.0}, {10, 10, 5.0}, {11, 16383, 20.0}}));
    widths.insert(10, 20.0);
    EXPECT_EQ(runsOf(widths), (QList<Span>{{2, 16383, 20.0}}));
    widths.erase(0, 4);
    widths.remove(16383);
    EXPECT_EQ(runsOf(widths), (QList<Span>{{5, 16382, 20.0}}));
    EXPECT_EQ(widths.extent(), 16383);
    EXPECT_EQ(widths.columnCount(), 16378);

    // Past the grid's last column nothing is kept.
    widths.assign(16380, 20000, 3.0);
    EXPECT_EQ(widths.runs().last(), (Span{16380, 16383, 3.0}));
    widths.assign(-5, -1, 3.0);
    EXPECT_FALSE(widths.contains(0));

    Runs one{{3, 1.0}, {1, 1.0}, {2, 1.0}};
    EXPECT_EQ(one, (Runs{{1, 1.0}, {2, 1.0}, {3, 1.0}}));
    EXPECT_EQ(runsOf(one), (QList<Span>{{1, 3, 1.0}}));
    EXPECT_EQ(one.toMap(), (QMap<int, double>{{1, 1.0}, {2, 1.0}, {3, 1.0}}));

    ColumnRuns<bool> hidden{7, 5, 6};
    EXPECT_EQ(hidden.toSet(), (QSet<int>{5, 6, 7}));
    EXPECT_EQ(hidden.runs().size(), 1);
}

// Columns inserted or deleted move the runs after them as the cells move;
// inserted columns have no value, and what is pushed past the grid goes.
TEST(ColumnRuns, InsertedAndDeletedColumnsMoveTheRuns) {
    struct Case {
        const char* name;
        bool insert;
        int at;
        int count;
        QList<Span> expected;
    };
    const QList<Span> start{{2, 4, 1.0}, {10, 16383, 2.0}};
    const Case cases[] = {
        {"insert before", true, 0, 2, {{4, 6, 1.0}, {12, 16383, 2.0}}},
        {"insert inside", true, 3, 2, {{2, 2, 1.0}, {5, 6, 1.0}, {12, 16383, 2.0}}},
        {"insert past", true, 5, 1, {{2, 4, 1.0}, {11, 16383, 2.0}}},
        {"delete inside", false, 3, 1, {{2, 3, 1.0}, {9, 16382, 2.0}}},
        {"delete across", false, 4, 7, {{2, 3, 1.0}, {4, 16376, 2.0}}},
        {"delete a run", false, 2, 3, {{7, 16380, 2.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runs runs;
        for (const Span& run : start)
            runs.assign(run.first, run.last, run.value);
        if (c.insert)
            runs.insertColumns(c.at, c.count);
        else
            runs.removeColumns(c.at, c.count);
        EXPECT_EQ(runsOf(runs), c.expected);
    }
    // Runs that meet once the columns between them are gone are one.
    ColumnRuns<CellFormat> looks;
    CellFormat bold;
    bold.isBold = true;
    looks.assign(0, 1, bold);
    looks.assign(4, 5, bold);
    looks.removeColumns(2, 2);
    EXPECT_EQ(looks.runs().size(), 1);
    EXPECT_EQ(looks.runs().first().last, 3);
}
