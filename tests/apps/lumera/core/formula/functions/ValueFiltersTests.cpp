/*
 * Checks the ValueFilters helpers directly on values and arrays, without a formula or a sheet. One
 * test covers the filled and blank predicates and countBelow, the other splitting, row picking and
 * taking characters from the right. Helpers that can fail return a result that is tested with ok()
 * before its value or error is used.
 */
#include "support/QtPrinters.h"
#include "formula/functions/ValueFilters.h"

#include <algorithm>
#include <gtest/gtest.h>

TEST(ValueFilters, CountsAndNumbers) {
    const QList<FormulaValue> values{FormulaValue(1), FormulaValue(), FormulaValue(QString()),
                                     FormulaValue(FormulaError::NotAvailable), FormulaValue::boolean(false)};
    const auto count = [&](bool (*keep)(const ValueView&)) {
        return std::count_if(values.begin(), values.end(),
                             [&](const FormulaValue& v) { return keep(ValueView(v)); });
    };
    // Empty text counts as filled and as blank, so the two predicates are not opposites: only the
    // default value is unfilled.
    EXPECT_EQ(count(ValueFilters::isFilled), 4);
    EXPECT_EQ(count(ValueFilters::isBlank), 2);
    EXPECT_EQ(ValueFilters::countBelow({1, 2, 2, 3}, 2), 1);
}

TEST(ValueFilters, SplitsAndPicks) {
    const FormulaArray cells =
        ValueFilters::splitIntoCells({QStringLiteral("a,,b"), QStringLiteral("c")}, QStringLiteral(","));
    EXPECT_EQ(cells, (FormulaArray{{FormulaValue(QStringLiteral("a")), FormulaValue(QString()),
                                    FormulaValue(QStringLiteral("b"))},
                                   {FormulaValue(QStringLiteral("c"))}}));

    const FormulaArray rows{{FormulaValue(1), FormulaValue(2)}, {FormulaValue(3), FormulaValue(4)}};
    // Row numbers start at 1. Row 3 is past the end and gives blanks at full width, whereas 0 and
    // -1 are errors.
    const auto picked = ValueFilters::pickRows(rows, {1, 3});
    ASSERT_TRUE(picked.ok());
    EXPECT_EQ(*picked, (FormulaArray{{FormulaValue(1), FormulaValue(2)}, {FormulaValue(), FormulaValue()}}));
    EXPECT_EQ(ValueFilters::pickRows(rows, {0}).error().kind(), FormulaError::InvalidValue);
    EXPECT_EQ(ValueFilters::pickRows(rows, {-1}).error().kind(), FormulaError::InvalidValue);

    const QString accented = QStringLiteral("cafe") + QChar(0x0301); // "café" with a combining accent
    EXPECT_EQ(*ValueFilters::rightCharacters(accented, 1), QStringLiteral("e") + QChar(0x0301));
    EXPECT_EQ(*ValueFilters::rightCharacters(accented, 9), accented);
    EXPECT_EQ(*ValueFilters::rightCharacters(accented, 0), "");
    EXPECT_FALSE(ValueFilters::rightCharacters(accented, -1).ok());
}
