#include "formula/FormulaAdjuster.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(FormulaAdjuster, ShiftsReferencesOnly) {
    struct Case {
        const char* formula;
        int rows, cols;
        const char* expected;
    };
    const Case cases[] = {
        {"=A1+B2", 1, 0, "=A2+B3"},
        {"=A1+B2", 0, 2, "=C1+D2"},
        {"=$A$1+A$1+$A1", 1, 1, "=$A$1+B$1+$A2"},
        {"=SUM(A1:A10)", 5, 0, "=SUM(A6:A15)"},
        {"=Sheet2!B3", 0, 1, "=Sheet2!C3"},
        {"='Q1 Data'!B3", 1, 0, "='Q1 Data'!B4"},
        {"='Q1 Data'!B3:c4*2", 1, 0, "='Q1 Data'!B4:C5*2"},
        {"=LOG10(A1)", 1, 0, "=LOG10(A2)"},
        {"=ATAN2(A1, 1E10) + DEC2BIN(B1)", 1, 1, "=ATAN2(B2, 1E10) + DEC2BIN(C2)"},
        {"=\"A1\"&A1", 1, 0, "=\"A1\"&A2"},
        {"=a1 + b1", 1, 0, "=A2 + B2"},
        {"A1*2", 1, 0, "A2*2"},
        {"=A2", -5, 0, "=#REF!"},
        {"=B1", 0, -3, "=#REF!"},
        {"=SUM(A1:B2)+C3", -1, 0, "=SUM(#REF!)+C2"},
        {"=XFD1", 0, 1, "=#REF!"},
        {"=A1048576", 1, 0, "=#REF!"},
        {"=$A$1", -1, -1, "=$A$1"},
        {"=SUM(B:B)+SUM($A:C)+SUM(2:$3)", 3, 1, "=SUM(C:C)+SUM($A:D)+SUM(5:$3)"},
        {"='It''s'!A1+Data!C:C", 1, 1, "='It''s'!B2+Data!D:D"},
        {"=A1+B2", 0, 0, "=A1+B2"},
        {"=SUM( A1 ,  B1 )", 1, 0, "=SUM( A2 ,  B2 )"},
        {"=IF(A1,,B1)+SUM(,A2,)", 1, 0, "=IF(A2,,B2)+SUM(,A3,)"},
        {"=2020Q1!A1+SUM(1st!B1:B2)", 1, 0, "=2020Q1!A2+SUM(1st!B2:B3)"},
        {"=[1]Sheet1!A1+'[1]Exp Comp'!G7", 1, 0, "=[1]Sheet1!A2+'[1]Exp Comp'!G8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const FormulaAdjuster adjuster(QString::fromUtf8(c.formula));
        const QString expected = QString::fromUtf8(c.expected);
        EXPECT_EQ(adjuster.shifted(c.rows, c.cols), expected);
        // The comparison without building the text agrees, and notices any
        // other text: one character more, fewer or changed.
        EXPECT_TRUE(adjuster.shiftedEquals(c.rows, c.cols, expected));
        EXPECT_FALSE(adjuster.shiftedEquals(c.rows, c.cols, expected + u'1'));
        EXPECT_FALSE(adjuster.shiftedEquals(c.rows, c.cols, expected.chopped(1)));
        QString changed = expected;
        changed[changed.size() / 2] = u'~';
        EXPECT_FALSE(adjuster.shiftedEquals(c.rows, c.cols, changed));
    }
}

// A name that starts with digits, or another workbook's sheet with a blank,
// is written quoted; "[n]" goes inside the quotes.
TEST(FormulaAdjuster, QuotesSheetNamesThatNeedIt) {
    const char* cases[][2] = {{"2020Q1", "'2020Q1'"}, {"1st", "'1st'"},          {"Data2", "Data2"},
                              {"[1]Sheet1", "[1]Sheet1"}, {"[1]Exp Comp", "'[1]Exp Comp'"}, {"[2]1996CR1", "'[2]1996CR1'"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(FormulaAdjuster::quotedSheetName(QString::fromUtf8(c[0])), QString::fromUtf8(c[1]));
    }
    EXPECT_EQ(FormulaAdjuster(QStringLiteral("=Data!A1*2")).withSheetRenamed("Data", "2020Q1"),
              "='2020Q1'!A1*2");
}

// A name in a sheet's scope ("Summary!Local") keeps naming that sheet when
// it is renamed, as its references do; texts and other sheets' names stay.
TEST(FormulaAdjuster, NamesInARenamedSheetsScopeFollowIt) {
    const char* cases[][3] = {
        {"=Summary!Local+Pick", "List2", "=List2!Local+Pick"},
        {"='Summary'!Local*2+summary!A1", "My Sheet", "='My Sheet'!Local*2+'My Sheet'!A1"},
        {"=SUM(Summary!Local,\"Summary!Local\",Other!Local)", "S2", "=SUM('S2'!Local,\"Summary!Local\",Other!Local)"},
        {"=SummaryX!Local+Local", "List2", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        const std::optional<QString> renamed =
            FormulaAdjuster(QString::fromUtf8(c[0])).withSheetRenamed("Summary", QString::fromUtf8(c[1]));
        EXPECT_EQ(renamed.value_or(QString()), QString::fromUtf8(c[2]));
    }
}

TEST(FormulaAdjuster, RewritesThroughACallback) {
    const FormulaAdjuster adjuster(QStringLiteral("=A1+Data!B2:C3"));
    const QString out = adjuster.rewritten([](const FormulaAdjuster::Reference& r) {
        auto moved = r;
        if (r.isRange)
            moved.end.row += 10; // a range grows, as when rows are inserted inside it
        return std::optional(moved);
    });
    EXPECT_EQ(out, "=A1+Data!B2:C13");
}

TEST(FormulaAdjuster, DeletedSheetCleanup) {
    // A spill's cells on the sheet go with it; a text that does not parse
    // shows its parse error, an error as a fresh calculation gives.
    const struct {
        const char* formula;
        const char* expected;
        const char* shown; // null: untouched
    } cases[] = {
        {"SUM(Data!A1:A3)", "SUM(#REF!A1:A3)", "#REF!"},
        {"'Data'!B2*2", "#REF!B2*2", "#REF!"},
        {"MyData!A1", "MyData!A1", nullptr},
        {"data!A1+DATA!B1", "#REF!A1+#REF!B1", "#REF!"},
        {"\"Data!A1\"&A1", "\"Data!A1\"&A1", nullptr},
        {"A1", "A1", nullptr},
        {"SUM(Data!$A$1#)", "SUM(#REF!$A$1#)", "#REF!"},
        {"Data!I4+", "#REF!I4+", "#ERROR: Unexpected end of formula"},
    };
    const int count = int(std::size(cases));
    Sheet sheet(QStringLiteral("Summary"), 1, count);
    for (int c = 0; c < count; ++c) {
        sheet.cellPtr(0, c)->setFormula(QString::fromUtf8(cases[c].formula));
        sheet.cellPtr(0, c)->setComputedValue(QStringLiteral("old"));
    }
    QList<Sheet> sheets{sheet};
    FormulaAdjuster::cleanupReferencesToDeletedSheet(QStringLiteral("Data"), sheets);
    for (int c = 0; c < count; ++c) {
        SCOPED_TRACE(cases[c].formula);
        const Cell& cell = sheets[0].cellAt(0, c);
        EXPECT_EQ(cell.formula(), QString::fromUtf8(cases[c].expected));
        EXPECT_EQ(cell.computedValue(), cases[c].shown ? QString::fromUtf8(cases[c].shown) : QStringLiteral("old"));
        if (cases[c].shown) {
            EXPECT_EQ(cell.shownValue().kind(), Cell::Kind::Error);
        }
    }
}

// A range of sheets follows its ends: a rename renames either end (written
// anew in one form), a deleted end moves to its neighbour inside the range
// (one sheet left is a plain reference), a sheet deleted between its ends
// changes nothing, and moves of cells keep its cells ("A1:B2" of one of its
// sheets is not its own).
TEST(FormulaAdjuster, RangesOfSheetsFollowTheirEnds) {
    const struct {
        const char* formula;
        const char* renamed; // Mar to "Mar 1"
        const char* deleted; // Mar deleted from Jan, Feb, Mar, Apr
    } cases[] = {
        {"SUM(Jan:Mar!B5)", "SUM(Jan:'Mar 1'!B5)", "SUM(Jan:Feb!B5)"},
        {"SUM(Mar:Jan!B5:C6)", "SUM('Mar 1':Jan!B5:C6)", "SUM(Feb:Jan!B5:C6)"},
        {"SUM('Mar':Apr!B:B)", "SUM('Mar 1':Apr!B:B)", "SUM(Apr!B:B)"},
        {"SUM(Feb!B5:Mar!$C$6)", "SUM(Feb:'Mar 1'!B5:$C$6)", "SUM(Feb!B5:$C$6)"},
        {"SUM(Jan:Apr!B5)+Mar!A1", "SUM(Jan:Apr!B5)+'Mar 1'!A1", "SUM(Jan:Apr!B5)+#REF!A1"},
    };
    QList<Sheet> before;
    for (const char* name : {"Jan", "Feb", "Mar", "Apr"})
        before.append(Sheet(QString::fromUtf8(name), 1, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        const QString formula = QString::fromUtf8(c.formula);
        EXPECT_EQ(FormulaAdjuster(formula).withSheetRenamed("MAR", "Mar 1"), QString::fromUtf8(c.renamed));
        QList<Sheet> sheets{Sheet(QStringLiteral("Sum"), 1, 1)};
        sheets[0].cellPtr(0, 0)->setFormula(formula);
        FormulaAdjuster::cleanupReferencesToDeletedSheet(QStringLiteral("Mar"), sheets, before);
        EXPECT_EQ(sheets[0].cellAt(0, 0).formula(), QString::fromUtf8(c.deleted));
    }
    // Without the order the sheets stood in, a deleted end is #REF!.
    EXPECT_EQ(FormulaAdjuster(QStringLiteral("Jan:Mar!B5")).withoutSheet("Mar"), "#REF!B5");
    // Filled down, a range of sheets moves its cells as any reference does.
    EXPECT_EQ(FormulaAdjuster(QStringLiteral("='Jan 1':Mar!B5+Jan!B5:Feb!B6")).shifted(1, 1),
              "='Jan 1':Mar!C6+Jan:Feb!C6:C7");
    EXPECT_TRUE(FormulaAdjuster(QStringLiteral("=Jan!B5:Feb!B6")).shiftedEquals(1, 0, u"=Jan:Feb!B6:B7"));
}
