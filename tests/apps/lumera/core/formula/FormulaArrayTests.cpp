#include "formula/FormulaArray.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The elements in reading order as display texts, "." for an empty value.
QString shown(const FormulaArray& array) {
    QStringList out;
    for (const FormulaValue& v : array.heldValues())
        out.append(v.isEmpty() ? QStringLiteral(".") : v.description());
    return QStringLiteral("%1x%2:").arg(array.rowCount()).arg(array.columnCount()) + out.join(u',');
}

} // namespace

// Arrays are rectangular however they are built: short rows are padded with
// empty values, and an array without columns has no elements.
TEST(FormulaArray, ShortRowsArePadded) {
    const FormulaValue a(1), b(2), c(3);
    const struct {
        FormulaArray array;
        const char* expected;
    } cases[] = {
        {FormulaArray{{a, b}, {c}}, "2x2:1,2,3,."},
        {FormulaArray{{a}, {b, c}}, "2x2:1,.,2,3"},
        {FormulaArray{{}}, "1x0:"},
        {FormulaArray(), "0x0:"},
        {FormulaArray({a, b, c}, 2), "2x2:1,2,3,."},
        {FormulaArray({a, b}, 0), "0x0:"},
        {FormulaArray(2, 3, c), "2x3:3,3,3,3,3,3"},
        {FormulaArray::column({a, b}), "2x1:1,2"},
    };
    for (const auto& [array, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(shown(array), expected);
    }

    FormulaArray grown;
    grown.appendRow(std::vector<FormulaValue>{a});
    grown.appendRow(std::vector<FormulaValue>{b, c});
    grown.appendRow(std::vector<FormulaValue>{});
    EXPECT_EQ(shown(grown), "3x2:1,.,2,3,.,.");
    EXPECT_EQ(grown.at(1, 1), c);
    ASSERT_EQ(grown.row(1).size(), 2u);
    EXPECT_EQ(grown.row(1)[0], b);
    // Each row keeps its own length: a ragged array reads row by row as it stands.
    EXPECT_EQ(grown.row(0).size(), 1u);
    EXPECT_EQ(grown.rowLength(2), 0);
    EXPECT_TRUE(grown.isRagged());
    EXPECT_FALSE((FormulaArray{{a, b}, {c, a}}).isRagged());
    EXPECT_NE((FormulaArray{{a, b}, {c}}), (FormulaArray{{a, b}, {c, FormulaValue()}}));
}

// Copies share their elements until one is written; the other keeps its own.
TEST(FormulaArray, CopiesAreIndependent) {
    FormulaArray first(2, 2, FormulaValue(1));
    FormulaArray second = first;
    second.set(1, 0, FormulaValue(QStringLiteral("x")));
    EXPECT_EQ(shown(first), "2x2:1,1,1,1");
    EXPECT_EQ(shown(second), "2x2:1,1,x,1");
    EXPECT_FALSE(first == second);
    second.set(1, 0, FormulaValue(1));
    EXPECT_TRUE(first == second);
    // Same elements, other shape: not equal.
    EXPECT_FALSE(FormulaArray(1, 4, FormulaValue(1)) == first);
}
