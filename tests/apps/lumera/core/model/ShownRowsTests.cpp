#include "model/Sheet.h"
#include "model/ShownRows.h"
#include "support/OutlineGroups.h"

#include <gtest/gtest.h>

// Each way a row hides, alone and together: which rows show, and where a
// walk down or up from a row lands.
TEST(ShownRows, EachWayARowHidesAndWhereAWalkLands) {
    struct Case {
        const char* name;
        QSet<int> hidden;
        QList<OutlineGroup> groups;
        ShownRows::Heights heights;
        const char* shows; // rows 0-9, '1' shown
        int walkDownFrom3, walkUpFrom7;
    };
    const Case cases[] = {
        {"none", {}, {}, {}, "1111111111", 3, 7},
        {"by hand", {3, 4, 5}, {}, {}, "1110001111", 6, 7},
        {"a collapsed group keeps its summary row", {}, {outlineGroup(2, 6, 7)}, {}, "1100000111", 7, 7},
        {"a summary row inside the group", {}, {outlineGroup(3, 6, 4)}, {}, "1110100111", 4, 7},
        {"an open group, and one of level 0", {}, {outlineGroup(3, 6, 7, false), outlineGroup(3, 6, 7, true, 0)}, {},
         "1111111111", 3, 7},
        {"a group past the last row", {}, {outlineGroup(8, 50, 60)}, {}, "1111111100", 3, 7},
        {"runs that touch merge", {3}, {outlineGroup(4, 6, 9)}, {}, "1110000111", 7, 7},
        {"no height of its own", {}, {}, {{{3, 0.0}, {7, 0.0}}, std::nullopt}, "1110111011", 4, 6},
        {"no height by default, past the listed rows too", {}, {}, {{{1, 15.0}, {3, 15.0}}, 0.0}, "0101000000", 3,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet sheet(QStringLiteral("S"), 10, 2);
        sheet.outlineGroups = c.groups;
        const ShownRows shown(sheet, 10, c.hidden, std::nullopt, c.heights);
        QString shows;
        for (int r = 0; r < 10; ++r)
            shows += shown.shows(r) ? u'1' : u'0';
        EXPECT_EQ(shows, QString::fromLatin1(c.shows));
        EXPECT_EQ(shown.allShown(), shows == QStringLiteral("1111111111"));
        EXPECT_EQ(shown.rowFrom(3, 1).value_or(-1), c.walkDownFrom3);
        EXPECT_EQ(shown.rowFrom(7, -1).value_or(-1), c.walkUpFrom7);
        EXPECT_FALSE(shown.shows(-1));
        EXPECT_FALSE(shown.shows(10));
    }
}

// The sheet's own filter hides its data rows whose text it does not take,
// except rows kept shown; the hidden rows come back in order.
TEST(ShownRows, TheSheetsFilterAndItsKeptRows) {
    Sheet sheet(QStringLiteral("S"), 8, 1);
    const char* kinds[] = {"Kind", "a", "x", "x", "a", "x", "a", "x"};
    for (int r = 0; r < 8; ++r)
        sheet.cellPtr(r, 0)->setValue(QString::fromLatin1(kinds[r]));
    sheet.autoFilter = AutoFilter{FilterRange{0, 6, 0, 0}, {{0, {QStringLiteral("a")}}}, {3}};
    sheet.hiddenRows = {6};
    const ShownRows shown = ShownRows::ofSheet(sheet, 8);
    EXPECT_EQ(shown.hiddenRows(), (std::vector<int>{2, 5, 6})); // 3 kept, 7 below the block
    EXPECT_EQ(shown.rowFrom(5, 1).value_or(-1), 7);
    EXPECT_EQ(shown.rowFrom(6, -1).value_or(-1), 4);
}
