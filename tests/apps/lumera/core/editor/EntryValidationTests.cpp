/*
 * Checks typed entries against data validation rules at two levels. allows() judges one text
 * against one rule type and its list of choices, while check() finds the rules that cover each
 * entered cell in a document and returns violations with their titles and messages. The last test
 * gives rules whose bounds are cells, names or formulas, so its document needs a second sheet and
 * a named range for them to read. Expected messages are compared word for word, which fixes how
 * bounds are shown to the user as well as whether the entry passes.
 */
#include "EditorFixture.h"
#include "editor/EntryValidation.h"

#include <gtest/gtest.h>

namespace {

// A missing min or max leaves that side open: WholeNumber with only a min of 1 takes 1e6, and with
// only a max of 10 takes -3. The comparison keeps its default, which counts both bounds as
// allowed.
ValidationType kind(ValidationType::Kind k, std::optional<double> min = std::nullopt,
                    std::optional<double> max = std::nullopt) {
    ValidationType t;
    t.kind = k;
    t.min = min;
    t.max = max;
    return t;
}

using K = ValidationType::Kind;

// Takes the type by value and returns the changed copy, so a table row can wrap kind() in place.
ValidationType strictly(ValidationType t) {
    t.comparison = ValidationType::Comparison::StrictlyWithin;
    return t;
}

ValidationType outside(ValidationType t) {
    t.comparison = ValidationType::Comparison::Outside;
    return t;
}

TEST(EntryValidation, EachKindAllowsWhatItsRuleSays) {
    // Date bounds are given as texts, in after and before, and not through min and max. A Date
    // rule without them accepts any date.
    ValidationType dates = kind(K::Date);
    dates.after = QStringLiteral("2025-01-01");
    dates.before = QStringLiteral("2025-12-31");
    // Whole numbers are judged by value and not by spelling, so 1e6 passes and 2.5 fails even
    // inside the bounds. A date may also be typed as its serial: 45838 is 180 days after 45658,
    // the serial of 2025-01-01, so it falls on 2025-06-30.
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
        // Bounds compare at the 15 digits = compares: 17:00 less 8 hours
        // (0.37500000000000006) holds 9:00, 0.1+0.2 holds 0.3, and a value
        // the same as a bound is not strictly within it nor outside it.
        {kind(K::Time, 17.0 / 24 - 8.0 / 24, 0.75), "9:00", true},
        {kind(K::Time, 17.0 / 24 - 8.0 / 24, 0.75), "8:59", false},
        {kind(K::Decimal, 0.1 + 0.2, 1), "0.3", true},
        {kind(K::Decimal, 0, 0.7 + 0.1), "0.8", true},
        {strictly(kind(K::Decimal, 0.1 + 0.2, 1)), "0.3", false},
        {outside(kind(K::Decimal, 0.1 + 0.2, 0.1 + 0.2)), "0.3", false},
        {outside(kind(K::Decimal, 0.1 + 0.2, 0.1 + 0.2)), "0.31", true},
        // Clearing a cell and formulas are never checked.
        {kind(K::WholeNumber, 1, 100), "", true},
        {kind(K::List), "=A1*1000", true},
    };
    // Given to each case but used for the List rows. "earth" passes against "Earth", so choices
    // match without regard to case.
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
    // The first rule covers column A and the second column B, down to row 10 each. Column C has no
    // rule, so what is entered there is free.
    whole.startCol = whole.endCol = 0;
    whole.endRow = 9;
    // The list rule sets no style and is reported as Stop. That is more severe than Information,
    // so B1 must come first although A1 was entered first.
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

    // Of the four entries two break a rule: 500 is above 100 and "Maybe" is not in the list. The 7
    // fits its bounds, and C1 has no rule to break.
    const QList<EntryValidation::Violation> v = EntryValidation::check(
        doc, 0, {{addressOf("A1"), QStringLiteral("500")}, {addressOf("B1"), QStringLiteral("Maybe")},
                 {addressOf("A2"), QStringLiteral("7")}, {addressOf("C1"), QStringLiteral("free")}});
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v[0].cell, addressOf("B1"));
    EXPECT_EQ(v[0].style, ValidationErrorStyle::Stop);
    EXPECT_EQ(v[0].title, QStringLiteral("Answer"));
    EXPECT_EQ(v[0].message, QStringLiteral("Yes or No only."));
    EXPECT_EQ(v[1].cell, addressOf("A1"));
    // This rule has no title or message of its own, so a standard title is used and the message is
    // built from the kind and its bounds.
    EXPECT_EQ(v[1].title, QStringLiteral("Invalid Entry"));
    EXPECT_EQ(v[1].message, QStringLiteral("Enter a whole number from 1 to 100."));
    EXPECT_TRUE(EntryValidation::check(doc, 0, {{addressOf("A1"), QStringLiteral("42")}}).isEmpty());
    EXPECT_TRUE(EntryValidation::check(doc, 3, {{addressOf("A1"), QStringLiteral("500")}}).isEmpty()); // no sheet
}

// Bounds that are cells, names and formulas, as templates write them: each
// is computed at the cell entered, its relative references read from there.
TEST(EntryValidation, BoundsThatAreFormulasAreComputedAtTheCellEntered) {
    Sheet settings(QStringLiteral("Settings"), 6, 3);
    // cellPtr() takes row, then column, both from 0, so these fill B1 to B5 of Settings: 50, 5,
    // 45292, 100 and 0.75.
    settings.cellPtr(0, 1)->setValue(QStringLiteral("50"));
    settings.cellPtr(1, 1)->setValue(QStringLiteral("5"));
    settings.cellPtr(2, 1)->setValue(QStringLiteral("45292")); // 2024-01-01
    settings.cellPtr(3, 1)->setValue(QStringLiteral("100"));
    settings.cellPtr(4, 1)->setValue(QStringLiteral("0.75"));
    // 16 columns, so that the choices in M:O fit to the right of the columns that carry rules.
    Sheet data(QStringLiteral("Data"), 10, 16);
    data.cellPtr(0, 3)->setValue(QStringLiteral("10.5"));
    for (int r = 1; r < 4; ++r) {
        data.cellPtr(r, 2)->setValue(QString::number(r * 10)); // C2:C4 = 10, 20, 30
        for (int c = 12; c < 15; ++c) // M:O, each row its own choices
            data.cellPtr(r, c)->setValue(QStringLiteral("%1%2").arg(QChar(u'a' + c - 12)).arg(r));
    }
    // Each rule covers one column from row 2 to row 10. Relative references are written for the
    // first of these rows and shift with the cell entered. An empty formula leaves that side
    // without a bound.
    const auto rule = [](int col, K k, const char* min, const char* max) {
        DataValidationRule r;
        r.validationType.kind = k;
        r.validationType.minFormula = QString::fromUtf8(min);
        r.validationType.maxFormula = QString::fromUtf8(max);
        r.startCol = r.endCol = col;
        r.startRow = 1;
        r.endRow = 9;
        return r;
    };
    // Mixes a plain lower bound with a formula for the upper one; the message joins both as "from
    // 1 to 50".
    DataValidationRule whole = rule(0, K::WholeNumber, "", "Settings!$B$1");
    whole.validationType.min = 1;
    // Written for row 2, so at L3 it reads C3: 20 to 30, which refuses 35. At L4 it reads C4, 30
    // to 40, and the same 35 passes.
    DataValidationRule perRow = rule(11, K::WholeNumber, "$C2", "$C2+10");
    DataValidationRule list = rule(7, K::List, "", "");
    // A single list value that is a reference stands for the cells it covers. At H3 it reads
    // M3:O3, which hold a2, b2 and c2, so b1 from the row above is refused.
    list.validationType.listValues = {QStringLiteral("$M2:$O2")};
    data.dataValidations = {whole,
                            rule(1, K::Decimal, "", "$D$1"),
                            rule(2, K::Decimal, "", "Limit"),
                            rule(4, K::WholeNumber, "", "Settings!$B$1*2"),
                            rule(5, K::Date, "Settings!$B$3", ""),
                            rule(6, K::TextLength, "", "Settings!$B$2"),
                            rule(8, K::Time, "", "Settings!$B$5"),
                            perRow,
                            list,
                            rule(9, K::Decimal, "", "Gone!$A$1"),
                            rule(10, K::Decimal, "", "$D$1*")};
    // Index 2 is the rule on column C bounded by the name Limit, so this depends on the order of
    // the list above. Strict comparison refuses 100 itself and words the message as "less than".
    data.dataValidations[2].validationType.comparison = ValidationType::Comparison::StrictlyWithin;
    // Data goes first because check() is called with sheet index 0 below.
    LumeraDocument doc(QList<Sheet>{data, settings});
    NamedRange limit;
    limit.name = QStringLiteral("Limit");
    limit.sheetName = QStringLiteral("Settings");
    limit.workbookScope = true;
    // Column 1 and row 3, counted from 0, are Settings!B4, which holds 100.
    limit.startCol = limit.endCol = 1;
    limit.startRow = limit.endRow = 3;
    doc.namedRanges = {limit};

    // Messages show a bound in the form of its kind: serial 45292 as 2024-01-01 and 0.75 of a day
    // as 18:00. A time may be typed as a fraction too, so 0.5 is noon and passes. In J the formula
    // names a sheet that doesn't exist, and in K it ends after an operator; clearing J2 is still
    // allowed.
    const struct Case {
        const char* cell;
        const char* typed;
        const char* message; // empty when the entry is allowed
    } cases[] = {
        {"A5", "50", ""},
        {"A5", "500", "Enter a whole number from 1 to 50."},
        {"B3", "10.5", ""},
        {"B3", "11", "Enter a number of at most 10.5."},
        {"C2", "99", ""},
        {"C2", "100", "Enter a number less than 100."},
        {"E9", "100", ""},
        {"E9", "101", "Enter a whole number of at most 100."},
        {"F2", "2024-01-01", ""},
        {"F2", "2023-12-31", "Enter a date on or after 2024-01-01."},
        {"G4", "abcde", ""},
        {"G4", "abcdef", "Enter a text with a length of at most 5."},
        {"I2", "18:00", ""},
        {"I2", "0.5", ""},
        {"I2", "19:00", "Enter a time of at most 18:00."},
        // Each row reads its own cells: C3 is 20, C4 is 30.
        {"L3", "25", ""},
        {"L3", "35", "Enter a whole number from 20 to 30."},
        {"L4", "35", ""},
        {"H3", "b2", ""},
        {"H3", "b1", "Enter one of: a2, b2, c2."},
        {"H4", "c3", ""},
        // A bound that reads no cells refuses every entry and says why.
        {"J2", "1", "The rule's bound “=Gone!$A$1” gives #REF! here."},
        {"J2", "", ""},
        {"K2", "1", "The rule's bound “=$D$1*” gives #ERROR: Unexpected end of formula here."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + " " + c.typed);
        const QList<EntryValidation::Violation> v =
            EntryValidation::check(doc, 0, {{addressOf(c.cell), QString::fromUtf8(c.typed)}});
        if (*c.message == 0) {
            // value(0) gives a default violation when the list is empty, so the message can be
            // streamed in either case.
            EXPECT_TRUE(v.isEmpty()) << v.value(0).message.toStdString();
        } else {
            // Has to be an ASSERT, since v[0] on the next line needs an element to read.
            ASSERT_EQ(v.size(), 1);
            EXPECT_EQ(v[0].message.toStdString(), c.message);
        }
    }
}

} // namespace
