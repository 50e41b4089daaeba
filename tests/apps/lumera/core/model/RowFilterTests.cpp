#include "model/RowFilter.h"

#include <gtest/gtest.h>

TEST(RowFilter, EveryReachedChoiceMustAcceptTheRowInAnyOrder) {
    Sheet s(QStringLiteral("S"), 3, 3);
    s.cellPtr(0, 0)->setValue(QStringLiteral("East"));
    s.cellPtr(0, 1)->setValue(QStringLiteral("x"));
    s.cellPtr(1, 0)->setValue(QStringLiteral("West"));
    s.cellPtr(1, 1)->setValue(QStringLiteral("y"));
    s.cellPtr(1, 1)->setComputedValue(QStringLiteral("x")); // compared by its shown text
    s.cellPtr(2, 0)->setValue(QStringLiteral("North"));
    s.cellPtr(2, 1)->setValue(QStringLiteral("x"));

    const auto visible = [&](int row, const RowFilter::Choices& choices, bool enabled = true) {
        return RowFilter::rowVisible(s, row, enabled, choices);
    };
    // Choices hold their texts' keys: any case of a text chooses it.
    const QSet<QString> east{RowFilter::keyOf(QStringLiteral("EAST"))};
    const QSet<QString> x{RowFilter::keyOf(QStringLiteral("x"))};
    // Row 1 is the header of the block: always shown.
    EXPECT_TRUE(visible(0, {{0, {}}}));
    EXPECT_FALSE(visible(1, {{0, east}}));
    EXPECT_TRUE(visible(1, {{0, east}}, false));
    EXPECT_TRUE(visible(1, {}));
    EXPECT_TRUE(visible(1, {{1, x}}));
    EXPECT_FALSE(visible(1, {{0, {}}}));
    EXPECT_TRUE(visible(7, {{0, {}}}));
    // Every choice applies, whichever of them comes first.
    EXPECT_FALSE(visible(2, {{0, east}, {1, x}}));
    EXPECT_FALSE(visible(2, {{1, x}, {0, east}}));
    EXPECT_TRUE(visible(2, {{1, x}, {0, {RowFilter::keyOf(QStringLiteral("North"))}}}));
    EXPECT_TRUE(visible(1, {{0, {RowFilter::keyOf(QStringLiteral("wEST"))}}}));
    EXPECT_TRUE(visible(2, {{5, {}}}));

    // Rows after the last one holding something are no data: always shown.
    Sheet tall(QStringLiteral("T"), 6, 2);
    tall.cellPtr(0, 0)->setValue(QStringLiteral("Head"));
    tall.cellPtr(1, 0)->setValue(QStringLiteral("a"));
    tall.cellPtr(3, 1)->editFormat([](CellFormat& f) { f.isBold = true; }); // formatted, empty
    EXPECT_EQ(RowFilter::range(tall), (RowFilter::Range{0, 1, 0, 0}));
    EXPECT_FALSE(RowFilter::rowVisible(tall, 1, true, {{0, {}}}));
    EXPECT_TRUE(RowFilter::rowVisible(tall, 2, true, {{0, {}}}));
    EXPECT_EQ(RowFilter::range(Sheet(QStringLiteral("E"), 3, 3)), std::nullopt);

    EXPECT_TRUE(RowFilter::choicesEqual({{1, {"a", "b"}}}, {{1, {"b", "a"}}}));
    EXPECT_FALSE(RowFilter::choicesEqual({{1, {"a"}}}, {{2, {"a"}}}));
    EXPECT_TRUE(RowFilter::choicesEqual({}, {}));
}
