/*
 * Checks how a function's argument fields are judged ready to insert and how they are joined into
 * text. hasRequiredArgs weighs the field values against the function's signature, while preview
 * and formula join the same kind of list in two different ways. The definitions come from the
 * catalogue by name, except one built by hand.
 */
#include "support/QtPrinters.h"
#include "formula/FunctionArguments.h"

#include <gtest/gtest.h>

namespace {

// The name must exist in the catalogue; Q_ASSERT stops a debug build on a misspelt one before the
// pointer is dereferenced.
const FunctionDef& fn(const char* name) {
    const FunctionDef* def = FunctionCatalogue::find(QString::fromUtf8(name));
    Q_ASSERT(def);
    return *def;
}

} // namespace

TEST(FunctionArguments, InsertNeedsOnlyTheFirstRequiredArgument) {
    // Only a truly empty first field blocks: a single blank passes for SUM, and IF passes with its
    // later fields empty. PI takes no arguments, so it passes with no fields.
    const struct {
        const char* function;
        QStringList values;
        bool expected;
    } cases[] = {
        {"SUM", {"", "", ""}, false},
        {"SUM", {" ", "", ""}, true},
        {"SUM", {"A1", "", ""}, true},
        {"SUM", {}, false},
        {"IF", {"", "B1", "C1"}, false},
        {"IF", {"A1", "", ""}, true},
        {"PI", {}, true},
        {"AGGREGATE", {"", "", ""}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.values.join(u'|').toStdString());
        EXPECT_EQ(FunctionArguments::hasRequiredArgs(fn(c.function), c.values), c.expected);
    }
    // A repeatable tail first: nothing is required.
    FunctionDef tailFirst;
    tailFirst.name = "F";
    tailFirst.signature = "F(...)";
    EXPECT_TRUE(FunctionArguments::hasRequiredArgs(tailFirst, {""}));
    EXPECT_TRUE(FunctionArguments::isOptional(u"..."));
    EXPECT_FALSE(FunctionArguments::isOptional(u"number2"));
}

TEST(FunctionArguments, PreviewAndFormulaTreatEmptyFieldsDifferently) {
    // The preview drops empty fields, while the formula keeps the gap so that later arguments hold
    // their position: A1, nothing, B1 gives =F(A1, B1) against =F(A1,,B1). At the end of the list
    // the formula also drops fields holding only blanks, which the preview shows as typed.
    const struct {
        QStringList values;
        const char* preview;
        const char* formula;
    } cases[] = {
        {{"", "", ""}, "=F()", "=F()"},
        {{"A1:A10", "", ""}, "=F(A1:A10)", "=F(A1:A10)"},
        {{"A1:A10", "C1:C10", ""}, "=F(A1:A10, C1:C10)", "=F(A1:A10,C1:C10)"},
        {{"A1", "", "B1"}, "=F(A1, B1)", "=F(A1,,B1)"},
        {{" ", "", ""}, "=F( )", "=F()"},
        {{"A1", "", "B2", "", " "}, "=F(A1, B2,  )", "=F(A1,,B2)"},
        {{" A1 ", "\t"}, "=F( A1 , \t)", "=F( A1 )"},
        {{}, "=F()", "=F()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values.join(u'|').toStdString());
        EXPECT_EQ(FunctionArguments::preview("F", c.values), QString::fromUtf8(c.preview));
        EXPECT_EQ(FunctionArguments::formula("F", c.values), QString::fromUtf8(c.formula));
    }
}
