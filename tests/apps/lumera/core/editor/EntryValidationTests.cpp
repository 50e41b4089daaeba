#include "EditorFixture.h"
#include "editor/EntryValidation.h"

#include <gtest/gtest.h>

namespace {

ValidationType kind(ValidationType::Kind k, std::optional<double> min = std::nullopt,
                    std::optional<double> max = std::nullopt) {
    ValidationType t;
    t.kind = k;
    t.min = min;
    t.max = max;
    return t;
}

using K = ValidationType::Kind;

TEST(EntryValidation, EachKindAllowsWhatItsRuleSays) {
    ValidationType dates = kind(K::Date);
    dates.after = QStringLiteral("2025-01-01");
    dates.before = QStringLiteral("2025-12-31");
    const struct Case {
        ValidationType type;
        const char* typed;
        bool allowed;
    } cases[] = {
        {kind(K::WholeNumber, 1, 100), "1", true},
        {kind(K::WholeNumber, 1, 100), "100", true},
        {kind(K::WholeNumber, 1, 100), "500", false},
        {kind(K::WholeNumber, 1, 100), "0", false},
        {kind(K::WholeNumber, 1, 100), "2.5", false},
        {kind(K::WholeNumber, 1, 100), "ten", false},
        {kind(K::WholeNumber, 1, 100), " 5", false}, // a text, as the cell would store it
        {kind(K::WholeNumber, 1), "1e6", true},
        {kind(K::WholeNumber, std::nullopt, 10), "-3", true},
        {kind(K::Decimal, 0.5, 1.5), "1.25", true},
        {kind(K::Decimal, 0.5, 1.5), "1.75", false},
        {kind(K::TextLength, 2, 3), "abc", true},
        {kind(K::TextLength, 2, 3), "abcd", false},
        {kind(K::TextLength, 2, 3), "e\u0301\u00e9", true}, // two characters, three code units
        {kind(K::List), "Venus", true},
        {kind(K::List), "earth", true},
        {kind(K::List), "Mars", false},
        {dates, "2025-06-01", true},
        {dates, "2026-01-01", false},
        {dates, "45838", true}, // a day of 2025 as a serial
        {dates, "soon", false},
        {kind(K::Date), "2025-06-01", true},
        {kind(K::Custom), "anything", true},
        {kind(K::Any), "anything", true},
        // Clearing a cell and formulas are never checked.
        {kind(K::WholeNumber, 1, 100), "", true},
        {kind(K::List), "=A1*1000", true},
    };
    const QStringList planets{QStringLiteral("Venus"), QStringLiteral("Earth")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SCOPED_TRACE(int(c.type.kind));
        EXPECT_EQ(EntryValidation::allows(c.type, QString::fromUtf8(c.typed), planets), c.allowed);
    }
    // Numbers typed in the user's locale are read as they are stored.
    EXPECT_TRUE(EntryValidation::allows(kind(K::Decimal, 1, 2), QStringLiteral("1,5"), {}, QLocale(QLocale::German)));
}

TEST(EntryValidation, ViolationsCarryTheRuleMessagesMostSevereFirst) {
    Sheet sheet(QStringLiteral("S"), 10, 4);
    DataValidationRule whole;
    whole.validationType = kind(K::WholeNumber, 1, 100);
    whole.startCol = whole.endCol = 0;
    whole.endRow = 9;
    whole.errorStyle = ValidationErrorStyle::Information;
    DataValidationRule list;
    list.validationType.kind = K::List;
    list.validationType.listValues = {QStringLiteral("Yes"), QStringLiteral("No")};
    list.startCol = list.endCol = 1;
    list.endRow = 9;
    list.errorTitle = QStringLiteral("Answer");
    list.errorMessage = QStringLiteral("Yes or No only.");
    sheet.dataValidations = {whole, list};
    const LumeraDocument doc(QList<Sheet>{sheet});

    const QList<EntryValidation::Violation> v = EntryValidation::check(
        doc, 0, {{addressOf("A1"), QStringLiteral("500")}, {addressOf("B1"), QStringLiteral("Maybe")},
                 {addressOf("A2"), QStringLiteral("7")}, {addressOf("C1"), QStringLiteral("free")}});
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v[0].cell, addressOf("B1"));
    EXPECT_EQ(v[0].style, ValidationErrorStyle::Stop);
    EXPECT_EQ(v[0].title, QStringLiteral("Answer"));
    EXPECT_EQ(v[0].message, QStringLiteral("Yes or No only."));
    EXPECT_EQ(v[1].cell, addressOf("A1"));
    EXPECT_EQ(v[1].title, QStringLiteral("Invalid Entry"));
    EXPECT_EQ(v[1].message, QStringLiteral("Enter a whole number from 1 to 100."));
    EXPECT_TRUE(EntryValidation::check(doc, 0, {{addressOf("A1"), QStringLiteral("42")}}).isEmpty());
    EXPECT_TRUE(EntryValidation::check(doc, 3, {{addressOf("A1"), QStringLiteral("500")}}).isEmpty()); // no sheet
}

} // namespace
