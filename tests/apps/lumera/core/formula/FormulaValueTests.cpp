/*
 * Pins down, with tables of literals, how a formula value or error turns into display text and how
 * text and cells turn back into values. The first two tests go outwards, from value or error to
 * text, and the error test also parses each text back. The last two go inwards: first from text
 * held in a value, then from cells, where typed text and a computed result follow different rules.
 * Each test builds its own values, so they share no state and can run in any order.
 */
#include "model/Cell.h"
#include "formula/FormulaValue.h"
#include "support/QtPrinters.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(FormulaValue, DisplayTexts) {
    // These numbers show the shortest digits that read back to the same double, so 0.1 stays 0.1
    // while 0.1 + 0.2 needs seventeen digits. Plain notation stops below 1e15: 999999999999999 is
    // written out, 1e15 becomes 1e+15.
    const std::pair<double, const char*> numbers[] = {
        {3.0, "3"},           {-3.0, "-3"},
        {1234567, "1234567"}, {999999999999999.0, "999999999999999"},
        {0.5, "0.5"},         {0.1, "0.1"},
        {1e-05, "1e-05"},     {0.1 + 0.2, "0.30000000000000004"},
        {2e16, "2e+16"},      {1e15, "1e+15"},
        {-2.25, "-2.25"},     {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto& [n, text] : numbers) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FormulaValue(n).description(), text);
    }
    EXPECT_EQ(FormulaValue(std::numeric_limits<double>::infinity()).description(), "#NUM!");
    EXPECT_EQ(FormulaValue(std::nan("")).description(), "#NUM!");
    EXPECT_EQ(FormulaValue::boolean(true).description(), "TRUE");
    EXPECT_EQ(FormulaValue().description(), "");
    EXPECT_EQ(FormulaValue(QStringLiteral("x y")).description(), "x y");
    // An array shows its top-left element only, so the uneven rows {7, 8} and {9} give 7. Without
    // rows, or with an empty first row, there is nothing to take and the text is empty.
    EXPECT_EQ(FormulaValue::array({{FormulaValue(7), FormulaValue(8)}, {FormulaValue(9)}}).description(),
              "7");
    EXPECT_EQ(FormulaValue::array({}).description(), "");
    EXPECT_EQ(FormulaValue::array({{}}).description(), "");
}

TEST(FormulaError, DisplayTextsReadBack) {
    const std::pair<FormulaError, const char*> cases[] = {
        {FormulaError::wrongArgumentCount("XLOOKUP", "3-6", 2), "#VALUE! (XLOOKUP expects 3-6 args, got 2)"},
        {FormulaError::unknownFunction("FOO"), "#NAME? (FOO)"},
        {FormulaError::typeMismatch("number", "text"), "#VALUE! (expected number, got text)"},
        {FormulaError::syntaxError("bad"), "#ERROR! bad"},
        {FormulaError::generic("Unexpected token"), "#ERROR: Unexpected token"},
        {FormulaError::DivisionByZero, "#DIV/0!"},
        {FormulaError::InvalidValue, "#VALUE!"},
        {FormulaError::InvalidName, "#NAME?"},
        {FormulaError::InvalidReference, "#REF!"},
        {FormulaError::InvalidNumber, "#NUM!"},
        {FormulaError::NotAvailable, "#N/A"},
        {FormulaError::NullIntersection, "#NULL!"},
        {FormulaError::CircularReference, "#CIRC!"},
        {FormulaError::Spill, "#SPILL!"},
    };
    for (const auto& [error, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(error.description(), text);
        // The round trip must give an equal error, so a new wording in description() needs the
        // same change in fromDisplayText().
        const auto back = FormulaError::fromDisplayText(QString::fromUtf8(text));
        // ASSERT rather than EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, error);
    }
    // Near misses are refused instead of being matched to the closest error: a missing exclamation
    // mark, lower case, a name without brackets, a count that is no number.
    for (const char* text : {"#DIV/0", "#value!", "#NAME? FOO", "#VALUE! (F expects 1 args, got x)", "#", ""})
        EXPECT_FALSE(FormulaError::fromDisplayText(QString::fromUtf8(text))) << text;
}

TEST(FormulaValue, Conversions) {
    // Text converts only if the whole of it is a decimal number. A blank on either side, a comma,
    // a hexadecimal prefix and the word inf give no number, whereas an exponent (1e3 is 1000) and
    // a missing leading zero are accepted.
    const std::pair<const char*, std::optional<double>> texts[] = {
        {"12", 12},
        {" 12", std::nullopt},
        {"12 ", std::nullopt},
        {"1,5", std::nullopt},
        {"1e3", 1000},
        {"-.5", -0.5},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FormulaValue(QString::fromUtf8(text)).asNumber(), expected);
    }
    // The empty value counts as 0, unlike the empty text in the table above, yet it has no truth
    // value in the last check below.
    EXPECT_EQ(FormulaValue().asNumber(), 0.0);
    EXPECT_EQ(FormulaValue::boolean(true).asNumber(), 1.0);
    EXPECT_FALSE(FormulaValue(FormulaError::NotAvailable).asNumber());

    EXPECT_EQ(FormulaValue(QStringLiteral("true")).asBool(), true);
    EXPECT_EQ(FormulaValue(QStringLiteral("False")).asBool(), false);
    EXPECT_EQ(FormulaValue(QStringLiteral("yes")).asBool(), std::nullopt);
    EXPECT_EQ(FormulaValue(0.0).asBool(), false);
    EXPECT_EQ(FormulaValue(-2.0).asBool(), true);
    EXPECT_EQ(FormulaValue().asBool(), std::nullopt);
}

TEST(FormulaValue, ReadsCells) {
    // Passing an empty computed text still calls setComputedValue, which is a different case from
    // leaving the argument out.
    const auto cell = [](const char* value, std::optional<const char*> computed = std::nullopt) {
        Cell c;
        c.setValue(QString::fromUtf8(value));
        if (computed)
            c.setComputedValue(QString::fromUtf8(*computed));
        return c;
    };
    struct Case {
        Cell cell;
        FormulaValue expected;
    };
    // Typed and computed texts are read by different rules. Typed true becomes a boolean, but
    // computed true stays text and only TRUE converts; error texts become errors only when
    // computed. An empty computed text gives way to the typed value, so 7 is still read as 7.
    const Case cases[] = {
        {cell("42"), FormulaValue(42)},
        {cell("4.2e1"), FormulaValue(42)},
        {cell(" 42"), FormulaValue(QStringLiteral(" 42"))},
        {cell("1,000"), FormulaValue(QStringLiteral("1,000"))},
        {cell("0x2A"), FormulaValue(QStringLiteral("0x2A"))},
        {cell("true"), FormulaValue::boolean(true)},
        {cell("", "true"), FormulaValue(QStringLiteral("true"))},
        {cell("", "TRUE"), FormulaValue::boolean(true)},
        {cell("", "#DIV/0!"), FormulaValue(FormulaError::DivisionByZero)},
        {cell("", "#NAME? (FOO)"), FormulaValue(FormulaError::unknownFunction("FOO"))},
        {cell("#N/A"), FormulaValue(QStringLiteral("#N/A"))},
        {cell(""), FormulaValue()},
        {cell("7", ""), FormulaValue(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.value().toStdString() + " / " + c.cell.computedValue().toStdString());
        EXPECT_EQ(FormulaValue::fromCell(c.cell), c.expected);
    }
    // A blank cell gives no number here, although asNumber() on the empty value gives 0.
    EXPECT_EQ(FormulaValue::numberFromCell(cell("")), std::nullopt);
    EXPECT_EQ(FormulaValue::numberFromCell(cell("TRUE")), 1.0);
    EXPECT_EQ(FormulaValue::numberFromCell(cell("", "#DIV/0!")), std::nullopt);
    EXPECT_EQ(FormulaValue::numberFromCell(cell("5", "")), 5.0);
}
