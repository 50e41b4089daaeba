/*
 * Holds the function catalogue to fixed expectations: its size and order, the form of its entries,
 * the search and category filters, the reading of argument names and the names of the categories.
 * Result lists are compared in full and in order, so adding, moving or rewording an entry can
 * break several tests at once. The last test sets the catalogue against the evaluator's function
 * library and lists the names that only the catalogue knows.
 */
#include "support/FakeCellResolver.h"
#include "formula/FunctionCatalogue.h"
#include "formula/functions/FunctionLibrary.h"
#include "support/QtPrinters.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

QStringList names(const QList<FunctionDef>& defs) {
    QStringList out;
    for (const FunctionDef& def : defs)
        out.append(def.name);
    return out;
}

// An empty search text matches every entry, so the category alone narrows the list.
QStringList namesOf(FunctionCategory category) {
    return names(FunctionCatalogue::filtered(QString(), category));
}

} // namespace

TEST(FunctionCatalogue, EntriesAreUniqueInOrderAndWellFormed) {
    const QList<FunctionDef>& all = FunctionCatalogue::entries();
    // ASSERT, because first() and last() below need a list that is not empty.
    ASSERT_EQ(all.size(), 161);
    EXPECT_EQ(all.first().name, "SUM");
    EXPECT_EQ(all.last().name, "DMIN");
    QSet<QString> seen;
    QSet<QUuid> ids;
    for (const FunctionDef& def : all) {
        SCOPED_TRACE(def.name.toStdString());
        EXPECT_FALSE(seen.contains(def.name));
        seen.insert(def.name);
        ids.insert(def.id);
        EXPECT_EQ(def.name, def.name.toUpper());
        EXPECT_TRUE(def.signature.startsWith(def.name + u'(')) << def.signature.toStdString();
        EXPECT_TRUE(def.signature.endsWith(u')'));
        EXPECT_TRUE(def.description.endsWith(u'.'));
        EXPECT_TRUE(def.description.front().isUpper());
        // All is a choice for filtering, not a category an entry may carry.
        EXPECT_NE(def.category, FunctionCategory::All);
    }
    // The ids were gathered in a set, so a repeated one shows up as a smaller count.
    EXPECT_EQ(ids.size(), 161);
    // Built once: later reads see the same list.
    EXPECT_EQ(&FunctionCatalogue::entries(), &all);
    EXPECT_EQ(FunctionCatalogue::find(u"VLOOKUP")->signature, "VLOOKUP(value, table, col_index, approx)");
    // find() is strict about case, unlike the search filter, which finds PMT for Pmt.
    EXPECT_EQ(FunctionCatalogue::find(u"vlookup"), nullptr);
}

TEST(FunctionCatalogue, CategoryCounts) {
    // The eight counts add up to 161, the size of the catalogue, so moving an entry to another
    // category changes two of them.
    const struct {
        FunctionCategory category;
        int count;
    } counts[] = {
        {FunctionCategory::Math, 48},     {FunctionCategory::Statistical, 26},
        {FunctionCategory::Logical, 11},  {FunctionCategory::Text, 21},
        {FunctionCategory::Lookup, 17},   {FunctionCategory::Date, 18},
        {FunctionCategory::Financial, 9}, {FunctionCategory::Info, 11},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(FunctionCatalogue::categoryName(c.category).toStdString());
        EXPECT_EQ(namesOf(c.category).size(), c.count);
    }
    // Skipping 40 of the 48 Math entries leaves the last eight, which fixes their order and that
    // DSUM to DMIN are filed under Math.
    EXPECT_EQ(namesOf(FunctionCategory::Math).mid(40),
              QStringList({"TANH", "SUBTOTAL", "AGGREGATE", "DSUM", "DCOUNT", "DAVERAGE", "DMAX", "DMIN"}));
    EXPECT_EQ(namesOf(FunctionCategory::All).size(), 161);
}

TEST(FunctionCatalogue, SearchFilter) {
    // The search looks beyond the name: mean finds AVERAGE and irr finds XNPV, though neither name
    // holds the typed text. Matches by name are not moved to the front, so CEILING comes before
    // MROUND for round. Text and category must both match, hence nothing for sum under Text.
    const struct {
        const char* search;
        FunctionCategory category;
        QStringList expected;
    } cases[] = {
        {"sum", FunctionCategory::All, {"SUM", "SUMIF", "SUMIFS", "SUMPRODUCT", "DSUM"}},
        {"round",
         FunctionCategory::All,
         {"ROUND", "ROUNDUP", "ROUNDDOWN", "CEILING", "FLOOR", "INT", "MROUND"}},
        {"mean", FunctionCategory::All, {"AVERAGE"}},
        {"irr", FunctionCategory::All, {"IRR", "XNPV", "XIRR"}},
        {"ave", FunctionCategory::Statistical, {"AVERAGE", "AVERAGEIF", "AVERAGEIFS"}},
        {"sum", FunctionCategory::Text, {}},
        {"VLOOKUP", FunctionCategory::All, {"VLOOKUP"}},
        {"pmt", FunctionCategory::All, {"PMT"}},
        {"Pmt", FunctionCategory::All, {"PMT"}},
        {"log10", FunctionCategory::All, {"LOG10"}},
        {"zzz", FunctionCategory::All, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(names(FunctionCatalogue::filtered(QString::fromUtf8(c.search), c.category)), c.expected);
    }
    // Blanks are searched as typed: every description holds one.
    EXPECT_EQ(FunctionCatalogue::filtered(" ", FunctionCategory::Financial).size(), 9);
}

TEST(FunctionCatalogue, ArgumentNames) {
    // Names are the parts between the brackets, split at commas; a missing, unclosed or reversed
    // pair of brackets yields none. A part of no length is dropped, so F(a,,b) gives two names,
    // but a part made of blanks is kept and trimmed to an empty name, which gives three.
    const struct {
        const char* signature;
        QStringList expected;
    } cases[] = {
        {"SUM(number1, number2, ...)", {"number1", "number2", "..."}},
        {"IF(test, then, else)", {"test", "then", "else"}},
        {"SUMIFS(sum_range, range1, criteria1, ...)", {"sum_range", "range1", "criteria1", "..."}},
        {"PI()", {}},
        {"PI", {}},
        {"PI(x", {}},
        {"F)x(", {}},
        {"F(a,,b)", {"a", "b"}},
        {"F(a,\t ,b)", {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signature);
        FunctionDef def;
        def.signature = QString::fromUtf8(c.signature);
        EXPECT_EQ(def.argumentNames(), c.expected);
    }
    // A function without arguments must give an empty list, not a list with one empty name.
    for (const char* name : {"PI", "TODAY", "NOW", "RAND", "TRUE", "FALSE", "NA"})
        EXPECT_TRUE(FunctionCatalogue::find(QString::fromUtf8(name))->argumentNames().isEmpty()) << name;
}

TEST(FunctionCatalogue, Categories) {
    const QList<FunctionCategory> all = FunctionCatalogue::categories();
    QStringList names;
    for (FunctionCategory c : all)
        names.append(FunctionCatalogue::categoryName(c));
    EXPECT_EQ(names, QStringList({"All", "Math", "Logical", "Text", "Lookup", "Date", "Statistical",
                                  "Financial", "Info"}));
    // Reading a category back needs the exact text categoryName gives; other case or a longer form
    // is refused.
    EXPECT_EQ(FunctionCatalogue::categoryFromName(u"Info"), FunctionCategory::Info);
    EXPECT_EQ(FunctionCatalogue::categoryFromName(u"math"), std::nullopt);
    EXPECT_EQ(FunctionCatalogue::categoryFromName(u"Mathematics"), std::nullopt);
}

TEST(FunctionCatalogue, DocumentsWhatTheEvaluatorKnowsExceptEleven) {
    // The names stand in catalogue order, because the loop below collects them in that order and
    // the lists are compared position by position. A function added to the library must leave this
    // list.
    const QStringList lacking = {"AGGREGATE", "LOOKUP", "OFFSET",   "TIME", "XNPV", "XIRR",
                                 "DSUM",      "DCOUNT", "DAVERAGE", "DMAX", "DMIN"};
    QStringList missing;
    for (const FunctionDef& def : FunctionCatalogue::entries()) {
        if (!FunctionLibrary::find(def.name))
            missing.append(def.name);
    }
    EXPECT_EQ(missing, lacking);
    FakeCellResolver cells;
    // Evaluating one of these functions gives the name error with the function's name in it.
    EXPECT_EQ(cells.display("=XNPV(0.1,1,2)"), "#NAME? (XNPV)");
}
