#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace {

struct Filter : EditorFixture {
    explicit Filter(const QStringList& columnA, int cols = 2)
        : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 10, cols)})) {
        for (int row = 0; row < columnA.size(); ++row)
            editor.values().setCellValue(CellAddress{0, row}, columnA[row]);
        state().view.autoFilterEnabled = true;
        state().view.autoFilterSheetId = sheet().id;
    }
    FilterCommands& filter() { return editor.filters(); }
    QList<int> shownRows() {
        QList<int> rows;
        for (int row = 1; row < sheet().rowCount(); ++row)
            if (editor.sheetView().filteredRowVisible(row))
                rows.append(row);
        return rows;
    }
};

TEST(FilterMenu, DistinctValuesBelowTheHeaderSortedWithoutCase) {
    Filter f({"Name", "pear", "apple", "", "pear", "Apple", "Fig", "=3+4", QString::fromUtf8("e\u0301"),
              QString::fromUtf8("\u00e9")});
    const QStringList values = f.filter().uniqueValuesInColumn(0);
    ASSERT_EQ(values.size(), 6);
    EXPECT_EQ(values[0], "7"); // a formula is listed by its result
    EXPECT_EQ(values[1], "apple"); // equal without case: one value, as first met
    EXPECT_EQ(values[2], QString::fromUtf8("\u00e9")); // both forms, once, collated beside e (C locale too)
    EXPECT_EQ(values[3], "Fig"); // without case, also in the C locale
    EXPECT_EQ(values[4], "pear");
    EXPECT_EQ(values[5], QString()); // the blank row, last, shown as "(empty)"
    EXPECT_EQ(f.filter().valuesInColumn(0).back().shown, u"(empty)");
    EXPECT_TRUE(f.filter().uniqueValuesInColumn(1).isEmpty()); // outside the filter's block
    EXPECT_TRUE(Filter({"Header"}).filter().uniqueValuesInColumn(0).isEmpty());
}

TEST(FilterMenu, ChoosingValuesAndShowAll) {
    // A value chooses every row showing it in any case, as other programs' filters do.
    Filter f({"Region", "East", "West", "EAST", "North"});
    f.filter().toggleFilterValue(0, "East");
    EXPECT_TRUE(f.filter().isValueChecked(0, "East"));
    EXPECT_TRUE(f.filter().isValueChecked(0, "east"));
    EXPECT_FALSE(f.filter().isValueChecked(0, "West"));
    // East rows only; rows 6 to 10 come after the data and stay shown.
    EXPECT_EQ(f.shownRows(), QList<int>({1, 3, 5, 6, 7, 8, 9}));
    f.filter().toggleFilterValue(0, "West");
    EXPECT_EQ(f.shownRows(), QList<int>({1, 2, 3, 5, 6, 7, 8, 9}));
    f.filter().toggleFilterValue(0, "East");
    EXPECT_EQ(f.shownRows(), QList<int>({2, 5, 6, 7, 8, 9}));
    f.filter().toggleFilterValue(0, "West"); // the last value: the column is unfiltered
    EXPECT_FALSE(f.state().view.autoFilterValues().contains(0));
    EXPECT_EQ(f.shownRows().size(), 9);

    f.filter().toggleFilterValue(0, "North");
    f.filter().toggleFilterValue(1, "x");
    f.filter().showAll(1);
    EXPECT_EQ(f.state().view.autoFilterValues().keys(), QList<int>({0}));
    EXPECT_EQ(f.shownRows(), QList<int>({4, 5, 6, 7, 8, 9}));
    f.state().view.autoFilterEnabled = false;
    EXPECT_EQ(f.shownRows().size(), 9);
}

// A list with gaps filtered to its blanks, then without them.
TEST(FilterMenu, BlankCellsAreAValueOfTheirOwn) {
    Filter f({"Region", "East", "", "West", "", "East"});
    EXPECT_EQ(f.filter().uniqueValuesInColumn(0), (QStringList{"East", "West", QString()}));
    f.filter().toggleFilterValue(0, QString());
    EXPECT_TRUE(f.filter().isValueChecked(0, QString()));
    EXPECT_EQ(f.shownRows(), QList<int>({2, 4, 6, 7, 8, 9}));
    f.filter().toggleFilterValue(0, QString());
    f.filter().toggleFilterValue(0, QStringLiteral("East"));
    f.filter().toggleFilterValue(0, QStringLiteral("West"));
    EXPECT_EQ(f.shownRows(), QList<int>({1, 3, 5, 6, 7, 8, 9}));
}

} // namespace
