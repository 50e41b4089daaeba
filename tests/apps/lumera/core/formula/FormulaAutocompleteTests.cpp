/*
 * Checks completion of a function name at the end of a formula being typed: which catalogue
 * entries are offered for a text, and what the text becomes once one is picked. Suggestions are
 * compared by name through a small helper, while applying takes an entry looked up in the
 * catalogue.
 */
#include "support/QtPrinters.h"
#include "formula/FormulaAutocomplete.h"

#include <gtest/gtest.h>

namespace {

// Keeps the order of the suggestions, so comparing the lists checks ranking too: "=a" expects ASIN
// before ACOS, which is not alphabetical.
QStringList suggestedNames(const QString& text) {
    QStringList out;
    for (const FunctionDef* def : FormulaAutocomplete::suggestions(text))
        out.append(def->name);
    return out;
}

} // namespace

TEST(FormulaAutocomplete, Suggestions) {
    const struct {
        const char* text;
        QStringList expected;
    } cases[] = {
        {"=sum", {"SUM", "SUMIF", "SUMIFS", "SUMPRODUCT"}},
        {"=a", {"ABS", "ASIN", "ACOS", "ATAN", "AGGREGATE", "AVERAGE", "AVERAGEIF", "AVERAGEIFS"}},
        {"=IS", {"ISNUMBER", "ISTEXT", "ISBLANK", "ISERROR", "ISNA", "ISEVEN", "ISODD", "ISLOGICAL"}},
        {"=IF(A1>0,co", {"COMBIN", "COS", "COSH", "COUNT", "COUNTA", "COUNTBLANK", "COUNTIF", "COUNTIFS"}},
        {"  =av  ", {"AVERAGE", "AVERAGEIF", "AVERAGEIFS"}},
        {"=1+ \tav", {"AVERAGE", "AVERAGEIF", "AVERAGEIFS"}},
        {"=A1&vlo", {"VLOOKUP"}},
        {"=", {}},
        {"=SUM(", {}},
        {"=SUM( ", {}},
        {"=A1", {}},
        {"=Sheet1!su", {}},
        {"=$su", {}},
        {"sum", {}},
        {"", {}},
    };
    // Without a leading "=" nothing is offered ("sum"), nor after "!" or "$", where the letters
    // belong to a reference.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(suggestedNames(QString::fromUtf8(c.text)), c.expected);
    }
}

// Only the last token gives way: "=co+co" with COS keeps its first "co". Outer blanks go, inner
// ones stay, and a missing "=" is added.
TEST(FormulaAutocomplete, ApplyReplacesTheTokenKeepingTheRest) {
    const struct {
        const char* text;
        const char* function;
        const char* expected;
    } cases[] = {
        {"=IF(A1>0,co", "COUNT", "=IF(A1>0,COUNT("},
        {"=av", "AVERAGE", "=AVERAGE("},
        {"  =1+ su ", "SUM", "=1+ SUM("},
        {"=co+co", "COS", "=co+COS("},
        {"av", "AVERAGE", "=AVERAGE("},
        {"=SUM(", "ABS", "=SUM(ABS("},
        {"", "PI", "=PI("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const FunctionDef* def = FunctionCatalogue::find(QString::fromUtf8(c.function));
        // Stops the test before a null entry is dereferenced below.
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(FormulaAutocomplete::apply(QString::fromUtf8(c.text), *def), QString::fromUtf8(c.expected));
    }
    // Once applied, the text ends in "(" and the list has nothing to offer.
    EXPECT_TRUE(FormulaAutocomplete::suggestions(u"=IF(A1>0,COUNT(").isEmpty());
}

TEST(FormulaAutocomplete, SuggestionsAreTheCataloguesOwnEntries) {
    const QList<const FunctionDef*> found = FormulaAutocomplete::suggestions(u"=pm");
    ASSERT_EQ(found.size(), 1);
    // Compares addresses, not names: a copy of the PMT entry would fail.
    EXPECT_EQ(found.first(), FunctionCatalogue::find(u"PMT"));
}
