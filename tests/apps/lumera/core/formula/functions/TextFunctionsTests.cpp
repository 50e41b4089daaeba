/*
 * Runs spreadsheet text formulas against small fake sheets and compares the outcomes with fixed
 * answers. A test fills its own FakeCellResolver with the cells its formulas refer to, then passes
 * it to expectAll with pairs of a formula and the expected text, where errors such as #VALUE! are
 * listed like ordinary results. Where a result spans several cells, the test calls evaluate itself
 * and compares the whole array. TEXT is also run in a loop over the table kFormatCodeCases.
 * Resolvers are local, so no cell carries over between tests.
 */
#include "support/FormatCodeCases.h"
#include "support/FormulaCases.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(TextFunctions, LengthsAndCase) {
    FakeCellResolver cells;
    cells.set("A1", "x").set("A3", "b").set("A4", "");
    cells.set("C1", "1").set("C2", "x");
    // An error passed as an argument comes out as that same error and is not turned into text,
    // which is why ISTEXT(UPPER(1/0)) is FALSE. Other values are measured as their text: TRUE has
    // length 4, 12.0 is read as "12" and has length 2, and the unset cell B9 has length 0. TRIM
    // strips the ends only, a no-break space included, but leaves a leading line feed, so "\na "
    // keeps 2 characters. CLEAN drops tab, carriage return and line feed but keeps U+007F. EXACT
    // respects case, yet treats composed and decomposed accents as equal.
    expectAll(cells, {
                         {"=LEN(1/0)", "#DIV/0!"},
                         {"=LEN(TRUE)", "4"},
                         {"=LEN(B9)", "0"},
                         {"=LEN(12.0)", "2"},
                         // A family emoji and a decomposed accent are one character each.
                         {"=LEN(\"👨‍👩‍👧\")", "1"},
                         {"=LEN(\"e\u0301x\")", "2"},
                         {"=LEN()", "#VALUE!"},
                         {"=UPPER(\"ß\")", "SS"},
                         {"=UPPER(1/0)", "#DIV/0!"},
                         {"=ISTEXT(UPPER(1/0))", "FALSE"},
                         {"=LOWER(\"ÀB\")", "àb"},
                         {"=PROPER(\"hello wORLD\tx\")", "Hello World\tX"},
                         // A word is a run of letters: what stands between them starts a new one.
                         {"=PROPER(\"o'neil 2nd\")", "O'Neil 2Nd"},
                         {"=PROPER(\"jean-luc a_b x2y\")", "Jean-Luc A_B X2Y"},
                         {"=PROPER(\"élan ÉCOLE\")", "Élan École"},
                         {"=PROPER(\"e\u0301cole\")", "E\u0301cole"},
                         {"=TRIM(\"  a   b  \")", "a   b"},
                         {"=TRIM(\"a\u00a0\")", "a"},
                         {"=LEN(TRIM(\"\na \"))", "2"},
                         {"=CLEAN(\"a\tb\r\nc\u007f\")", "abc\u007f"},
                         {"=EXACT(\"a\",\"A\")", "FALSE"},
                         {"=EXACT(1,\"1\")", "TRUE"},
                         {"=EXACT(\"é\",\"e\u0301\")", "TRUE"},
                         {"=EXACT(\"a\")", "#VALUE!"},
                     });
}

TEST(TextFunctions, Pieces) {
    FakeCellResolver cells;
    // Counts and positions are in visible characters, so LEFT of 2 on a decomposed "éxy" keeps the
    // accent with its letter, and the emoji is one step for MID. A count too large is clipped to
    // the text, while a negative one is #VALUE!. Starts are 1-based: 0 is an error, but a start
    // past the end gives empty text in MID and appends in REPLACE.
    expectAll(cells, {
                         {"=LEFT(\"abc\")", "a"},
                         {"=LEFT(\"abc\",10)", "abc"},
                         {"=LEFT(\"abc\",\"x\")", "#VALUE!"},
                         {"=LEFT(\"abc\",\"\")", "#VALUE!"},
                         {"=RIGHT(\"abc\",\"\")", "#VALUE!"},
                         {"=LEFT(\"abc\",TRUE)", "a"},
                         {"=LEFT(\"abc\",0)", ""},
                         {"=LEFT(\"abc\",-1)", "#VALUE!"},
                         {"=LEFT(\"e\u0301xy\",2)", "e\u0301x"},
                         {"=RIGHT(\"abc\",2)", "bc"},
                         {"=RIGHT(\"abc\")", "c"},
                         {"=RIGHT(\"abc\",-1)", "#VALUE!"},
                         {"=MID(\"abcdef\",0,2)", "#VALUE!"},
                         {"=MID(\"abcdef\",1,2)", "ab"},
                         {"=MID(\"abcdef\",3,100)", "cdef"},
                         {"=MID(\"abc\",4,1)", ""},
                         {"=MID(\"abc\",2)", "#VALUE!"},
                         {"=MID(\"abc\",1,-1)", "#VALUE!"},
                         {"=MID(\"a👍b\",2,1)", "👍"},
                         {"=REPLACE(\"abc\",10,1,\"X\")", "abcX"},
                         {"=REPLACE(\"abcdef\",2,3,\"X\")", "aXef"},
                         {"=REPLACE(\"abc\",2,0,\"X\")", "aXbc"},
                         {"=REPLACE(\"abc\",2,1)", "#VALUE!"},
                         {"=REPLACE(\"abc\",0,1,\"X\")", "#VALUE!"},
                         {"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\")", "a+b+c"},
                         {"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", "a-b+c"},
                         {"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",3)", "a-b-c"},
                         // An instance given is a number of at least 1.
                         {"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",0)", "#VALUE!"},
                         {"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",-1)", "#VALUE!"},
                         {"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",0.5)", "#VALUE!"},
                         {"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",\"\")", "#VALUE!"},
                         {"=SUBSTITUTE(\"a-b-c\",\"z\",\"+\",0)", "#VALUE!"},
                         {"=SUBSTITUTE(\"abc\",\"\",\"x\",0)", "#VALUE!"},
                         {"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",1.9)", "a+b-c"},
                         {"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",1E300)", "a-b-c"},
                         {"=SUBSTITUTE(\"aaa\",\"aa\",\"b\")", "ba"},
                         {"=SUBSTITUTE(\"abc\",\"\",\"x\")", "abc"},
                         {"=SUBSTITUTE(\"abc\",\"b\")", "#VALUE!"},
                         {"=TEXTBEFORE(\"a-b-c\",\"-\")", "a"},
                         {"=TEXTAFTER(\"a-b-c\",\"-\")", "b-c"},
                         {"=TEXTBEFORE(\"abc\",\"-\")", "#N/A"},
                         {"=TEXTBEFORE(\"abc\",\"-\",0)", "0"},
                         {"=TEXTAFTER(\"abc\",\"-\",1/0)", "#DIV/0!"},
                     });
}

// Covers how FIND and SEARCH differ, and what both refuse: an empty needle, a start below 1 and a
// start beyond the last character. No match is also #VALUE!, so the two outcomes look alike to a
// formula.
TEST(TextFunctions, Searching) {
    FakeCellResolver cells;
    // FIND respects case and SEARCH does not. SEARCH takes the asterisk literally here: "a*" is
    // found in "xa*" at 2 but not in "xab". A start argument only moves where the search begins,
    // and the answer still counts from the front of the text, so looking for "b" in "abcb" from 3
    // gives 4. With two decomposed accents ahead of it, "x" is at 3, although it is the fifth code
    // point.
    expectAll(cells, {
                         {"=FIND(\"b\",\"abcb\")", "2"},
                         {"=FIND(\"b\",\"abcb\",3)", "4"},
                         {"=FIND(\"B\",\"abc\")", "#VALUE!"},
                         {"=SEARCH(\"B\",\"abc\")", "2"},
                         {"=SEARCH(\"a*\",\"xa*\")", "2"},
                         {"=SEARCH(\"a*\",\"xab\")", "#VALUE!"},
                         {"=FIND(\"\",\"abc\")", "#VALUE!"},
                         {"=FIND(\"a\",\"abc\",0)", "#VALUE!"},
                         {"=SEARCH(\"a\",\"abc\",-1)", "#VALUE!"},
                         {"=FIND(\"a\",\"abc\",4)", "#VALUE!"},
                         {"=FIND(\"x\",\"e\u0301e\u0301x\")", "3"},
                         {"=FIND(\"é\",\"ae\u0301\")", "2"},
                         {"=FIND(\"a\")", "#VALUE!"},
                     });
}

TEST(TextFunctions, Joining) {
    FakeCellResolver cells;
    // A2 stays unset so that the range A1:A3 has a gap: TEXTJOIN with TRUE skips it and gives
    // "a-b", not "a--b".
    cells.set("A1", "a").set("A3", "b");
    // C1 and C2 serve as delimiters taken from a range: "a1bxc" uses 1 first and x second. C3
    // stays unset, and ARRAYTOTEXT still writes its place, hence the trailing separator in "1, x,
    // ".
    cells.set("C1", "1").set("C2", "x").set("C4", "");
    // The limit is 32767 characters, and a text of exactly that length is still allowed. The
    // failing cases cross it in different ways: REPT would need 40000, CONCAT 32768, TEXTJOIN
    // 32769 with its comma counted, and SUBSTITUTE 60000 because each of 30000 letters doubles. A
    // negative repeat count is not an error and gives empty text.
    expectAll(cells, {
                         {"=CONCAT(1,TRUE,\"x\")", "1TRUEx"},
                         {"=CONCATENATE(A1,\"-\",A3)", "a-b"},
                         {"=CONCAT()", ""},
                         {"=TEXTJOIN(\"-\",TRUE,\"a\",\"\",\"b\")", "a-b"},
                         {"=TEXTJOIN(\"-\",FALSE,\"a\",\"\",\"b\")", "a--b"},
                         {"=TEXTJOIN(\"-\",TRUE,A1:A3)", "a-b"},
                         {"=TEXTJOIN(\"-\",TRUE)", "#VALUE!"},
                         // Delimiters from a range or an array are used in turn.
                         {"=TEXTJOIN({\"-\",\"+\"},TRUE,1,2,3,4)", "1-2+3-4"},
                         {"=TEXTJOIN(C1:C2,TRUE,\"a\",\"b\",\"c\")", "a1bxc"},
                         {"=INDEX(CONCATENATE({\"ab\",\"c\"},\"x\"),2)", "cx"},
                         {"=ARRAYTOTEXT(C1:C3)", "1, x, "},
                         {"=VALUETOTEXT(1/0)", "#DIV/0!"},
                         {"=REPT(\"ab\",3)", "ababab"},
                         {"=REPT(\"ab\",-1)", ""},
                         {"=REPT(\"ab\")", "#VALUE!"},
                         // Past the text limit: #VALUE!, nothing built.
                         {"=REPT(\"ab\",20000)", "#VALUE!"},
                         {"=REPT(\"x\",1E300)", "#VALUE!"},
                         {"=LEN(REPT(\"x\",32767))", "32767"},
                         {"=CONCAT(REPT(\"x\",32767),\"y\")", "#VALUE!"},
                         {"=TEXTJOIN(\",\",TRUE,REPT(\"x\",32767),\"y\")", "#VALUE!"},
                         {"=SUBSTITUTE(REPT(\"a\",30000),\"a\",\"bb\")", "#VALUE!"},
                     });
    // The second argument splits columns and the third splits rows. Rows keep their own length:
    // the second holds just "c" and is not padded to the width of the first.
    EXPECT_EQ(cells.evaluate("=TEXTSPLIT(\"a,b;c\",\",\",\";\")"),
              FormulaValue::array({{FormulaValue(QStringLiteral("a")), FormulaValue(QStringLiteral("b"))},
                                   {FormulaValue(QStringLiteral("c"))}}));
    // Two delimiters in a row keep an empty text between them, so later pieces stay in their
    // columns.
    EXPECT_EQ(cells.evaluate("=TEXTSPLIT(\"1,,2\",\",\")"),
              FormulaValue::array({{FormulaValue(QStringLiteral("1")), FormulaValue(QString()),
                                    FormulaValue(QStringLiteral("2"))}}));
    // An empty delimiter splits nothing, yet the result is still an array, of one row and one
    // cell.
    EXPECT_EQ(cells.evaluate("=TEXTSPLIT(\"a,b\",\"\")"),
              FormulaValue::array({{FormulaValue(QStringLiteral("a,b"))}}));
}

// A number turned into text is the number General shows: at most 15
// significant digits, wherever a formula makes text of it.
TEST(TextFunctions, NumbersTurnedIntoTextShowFifteenDigits) {
    FakeCellResolver cells;
    // A1*A2 is the product whose binary value falls just short of 19.545. B1 holds the key as it
    // is displayed, with 7 beside it.
    cells.set("A1", "13.03").set("A2", "1.5").setText("B1", "P2|19.545").set("C1", "7");
    // B2 is the decoy: the same key written with 17 digits, with 8 beside it. If joining with &
    // wrote out those digits, MATCH would answer 2 and VLOOKUP 8 in place of 1 and 7.
    cells.setText("B2", "P2|19.544999999999998").set("C2", "8");
    // The rounding has to hold on each route from number to text: the & operator, the joining
    // functions, and functions that take a text argument and are given a number. LEN(A1*A2) is 6
    // because it measures "19.545", and FIND meets the first 5 of that text at 4. Arithmetic binds
    // tighter than &, so 0.1+0.2&"" joins the finished sum.
    expectAll(cells, {
                         {"=\"Total: \"&SUM(0.1,0.2)", "Total: 0.3"},
                         {"=\"Net \"&(13.03*1.5)", "Net 19.545"},
                         {"=(100*1.1)&\" EUR\"", "110 EUR"},
                         {"=0.1+0.2&\"\"", "0.3"},
                         {"=1/3&\"\"", "0.333333333333333"},
                         {"=-2/3&\"\"", "-0.666666666666667"},
                         {"=123456789012345678&\"\"", "1.23456789012346E+17"},
                         {"=0.00001&\"\"", "1E-05"},
                         {"=-0&\"\"", "0"},
                         {"=CONCAT(A1*A2,\"|\",0.1+0.2)", "19.545|0.3"},
                         {"=CONCATENATE(\"x\",100*1.1)", "x110"},
                         {"=TEXTJOIN(\",\",TRUE,0.1+0.2,100*1.1)", "0.3,110"},
                         {"=ARRAYTOTEXT(A1*A2)", "19.545"},
                         {"=VALUETOTEXT(A1*A2)", "19.545"},
                         {"=LEN(A1*A2)", "6"},
                         {"=RIGHT(0.1+0.2,2)", ".3"},
                         {"=EXACT(A1*A2,\"19.545\")", "TRUE"},
                         {"=SUBSTITUTE(100*1.1,\"0\",\"o\")", "11o"},
                         {"=FIND(\"5\",A1*A2)", "4"},
                         // Keys built with & find what the cells show.
                         {"=MATCH(\"P2|\"&A1*A2,B1:B2,0)", "1"},
                         {"=COUNTIF(B1:B2,\"P2|\"&A1*A2)", "1"},
                         {"=VLOOKUP(\"P2|\"&A1*A2,B1:C2,2,FALSE)", "7"},
                         // What reads the number back keeps every digit.
                         {"=VALUE(0.1+0.2)", "0.30000000000000004"},
                     });
}

TEST(TextFunctions, NumbersAndCodes) {
    FakeCellResolver cells;
    // Halves round away from zero: 2.5 shows as 3, and -1234.5 without decimals as -1,235.
    // Negative decimals in FIXED round left of the point, so 5 with -1 becomes 10. DOLLAR writes
    // no group separators and puts negatives in parentheses. VALUE refuses blanks, separators and
    // currency signs, while NUMBERVALUE reads them by the separators it is given: in " .225.2%%% "
    // the points are groups, leaving 2252 divided by 100 three times, which is 0.002252. CHAR
    // drops the fraction before checking its range of 1 to 255, so 0.5 fails as 0.
    expectAll(cells, {
                         {"=TEXT(3.14159,\"0.00\")", "3.14"},
                         {"=TEXT(2.5,\"0\")", "3"},
                         {"=TEXT(2.5,\"\")", ""},
                         {"=TEXT(177.625,\"0.00\")", "177.63"},
                         {"=TEXT(0.1+0.2,\"General\")", "0.3"},
                         {"=TEXT(0.75,\"h:mm\")", "18:00"},
                         {"=TEXT(-1234,\"#,##0;(#,##0)\")", "(1,234)"},
                         {"=TEXT(1234.5,\"#,##0.0\")", "1,234.5"},
                         {"=TEXT(0.5,\"0%\")", "50%"},
                         {"=TEXT(0.125,\"0.0%\")", "12.5%"},
                         {"=TEXT(45306,\"yyyy-mm-dd\")", "2024-01-15"},
                         {"=TEXT(5,\"General\")", "5"},
                         {"=TEXT(0.25,\"General\")", "0.25"},
                         {"=TEXT(\"abc\",\"0\")", "#VALUE!"},
                         {"=FIXED(1234567.891)", "1,234,567.89"},
                         {"=FIXED(1234.5,1,TRUE)", "1234.5"},
                         {"=FIXED(-1234.5,0)", "-1,235"},
                         {"=FIXED(0.125,2)", "0.13"},
                         {"=FIXED(2.5,0)", "3"},
                         {"=FIXED(1234.5,-2)", "1,200"},
                         {"=FIXED(1234.5678,-1)", "1,230"},
                         {"=FIXED(-1234.5678,-1,TRUE)", "-1230"},
                         {"=FIXED(5,-1)", "10"},
                         {"=FIXED(999.999,2)", "1,000.00"},
                         {"=FIXED(\"x\")", "#VALUE!"},
                         {"=DOLLAR(1234.567)", "$1234.57"},
                         {"=DOLLAR(-5)", "($5.00)"},
                         {"=DOLLAR(5,0)", "$5"},
                         // A negative amount that rounds to nothing owes nothing.
                         {"=DOLLAR(-1/3,0)", "$0"},
                         {"=DOLLAR(-0.004)", "$0.00"},
                         {"=DOLLAR(-0.005)", "($0.01)"},
                         {"=VALUE(\"1e3\")", "1000"},
                         {"=VALUE(\" 5\")", "#VALUE!"},
                         {"=VALUE(\"1,000\")", "#VALUE!"},
                         {"=VALUE(\"$5\")", "#VALUE!"},
                         {"=VALUE(\"\")", "#VALUE!"},
                         {"=VALUE(TRUE)", "TRUE"},
                         {"=NUMBERVALUE(\"1.234,5\",\",\",\".\")", "1234.5"},
                         {"=NUMBERVALUE(\"1,234.5\")", "1234.5"},
                         {"=NUMBERVALUE(\"1,5\",\",\")", "1.5"},
                         // Each trailing percent sign divides by 100; blanks
                         // anywhere are ignored.
                         {"=NUMBERVALUE(\"12%\")", "0.12"},
                         {"=NUMBERVALUE(\"5%%\")=0.0005", "TRUE"},
                         {"=NUMBERVALUE(\" 1 000 \")", "1000"},
                         {"=NUMBERVALUE(\"1,5 %\",\",\")", "0.015"},
                         {"=NUMBERVALUE(\"%5\")", "#VALUE!"},
                         {"=NUMBERVALUE(\"5%1\")", "#VALUE!"},
                         // Group separators stand before the decimal one only;
                         // a point that is neither is no number.
                         {"=NUMBERVALUE(\"1.2,3\")", "#VALUE!"},
                         {"=NUMBERVALUE(\" .225.2%%% \",\",\",\".\")", "0.002252"},
                         {"=NUMBERVALUE(\"1.5%\",\",\",\"\")", "#VALUE!"},
                         // A decimal separator given alone reads no groups.
                         {"=NUMBERVALUE(\"5,\",\".\")", "#VALUE!"},
                         {"=NUMBERVALUE(\"1,234.5\",\".\")", "#VALUE!"},
                         {"=NUMBERVALUE(\"1 000\",\".\",\" \")", "1000"},
                         {"=CHAR(65)", "A"},
                         {"=CHAR(233)", "é"},
                         {"=CHAR(0)", "#VALUE!"},
                         {"=CHAR(0.5)", "#VALUE!"},
                         {"=CHAR(256)", "#VALUE!"},
                         {"=CHAR(65.9)", "A"},
                         {"=CODE(\"A\")", "65"},
                         {"=CODE(\"é\")", "0"},
                         {"=CODE(\"e\u0301\")", "0"},
                         {"=CODE(\"\")", "#VALUE!"},
                         {"=CODE(5)", "53"},
                         {"=CODE(CHAR(10))", "10"},
                     });
}

// TEXT() shows a number as a cell with that code shows it.
TEST(TextFunctions, TextShowsCodesAsCellsDo) {
    FakeCellResolver cells;
    for (const FormatCodeCase& c : kFormatCodeCases) {
        QString code = QString::fromUtf8(c.code);
        // The code ends up inside a quoted string of the formula, where a quote is written twice.
        // Without this, a code with a literal such as 0" kg" would end the string early and the
        // formula would no longer parse.
        code.replace(u'"', u"\"\""_qs);
        // The value goes in without quotes, so the formula reads it as a number or expression and
        // not as text. Both places are filled by one arg call, so a percent sign in a format code
        // is not taken for a placeholder.
        const QString formula = u"=TEXT(%1,\"%2\")"_qs.arg(QString::fromUtf8(c.value), code);
        // Names the formula in a failure message, since all cases fail on the same line of this
        // loop.
        SCOPED_TRACE(formula.toStdString());
        EXPECT_EQ(cells.display(formula), QString::fromUtf8(c.expected));
    }
}

// Cells that share one long text compare, key, sort and search it once: the
// answers are those of texts read whole, beside an equal text of other case
// held apart and a text that differs only at its end.
TEST(TextFunctions, LongTextsSharedByCells) {
    // One QString is handed to three cells, because Qt copies of a string share a buffer until one
    // is changed. Separately built strings would be equal but not shared. The test checks answers
    // only, not how often a text is read.
    const QString shared = QString(400, u'a');
    FakeCellResolver cells;
    cells.setText("A1", shared).setText("A2", shared).setText("A3", shared);
    // Both texts are also 400 long, so length alone cannot tell them apart from the shared one. A5
    // differs at character 400, which a comparison that stops early would miss.
    cells.setText("A4", QString(400, u'A')).setText("A5", QString(399, u'a') + u'b');
    // Column B holds each row's own number, so the VLOOKUP result tells which row matched.
    for (int r = 1; r <= 5; ++r)
        cells.set(QStringLiteral("B%1").arg(r), QString::number(r));
    // COUNTIF ignores case, so each of A1 to A4 counts 4 and A5 counts 1: the SUMPRODUCT is 4*4+1
    // = 17. UNIQUE keeps case apart and finds 3 texts, 2 of which occur exactly once. SORT puts A5
    // last, or first when descending, which shows in its final "b".
    expectAll(cells, {
                         {"=COUNTIF(A1:A5,A2)", "4"},
                         {"=COUNTIF(A1:A5,A5)", "1"},
                         {"=SUMPRODUCT(COUNTIF(A1:A5,A1:A5))", "17"},
                         {"=A1=A2", "TRUE"},
                         {"=A1=A4", "TRUE"},
                         {"=A1=A5", "FALSE"},
                         {"=A1<A5", "TRUE"},
                         {"=EXACT(A1,A3)", "TRUE"},
                         {"=EXACT(A1,A4)", "FALSE"},
                         {"=MATCH(A3,A1:A5,0)", "1"},
                         {"=MATCH(A5,A1:A5,0)", "5"},
                         {"=VLOOKUP(A5,A1:B5,2,FALSE)", "5"},
                         {"=ROWS(UNIQUE(A1:A5))", "3"},
                         {"=ROWS(UNIQUE(A1:A5,FALSE,TRUE))", "2"},
                         {"=RIGHT(INDEX(SORT(A1:A5),5),1)", "b"},
                         {"=RIGHT(INDEX(SORT(A1:A5,1,-1),1),1)", "b"},
                         // One text searched for several needles and from several starts.
                         {"=SEARCH(\"B\",A5)", "400"},
                         {"=SEARCH(\"a\",A5)", "1"},
                         {"=SEARCH(\"a\",A5,7)", "7"},
                         {"=FIND(\"A\",A5)", "#VALUE!"},
                         {"=SEARCH(\"b\",A1)", "#VALUE!"},
                     });
}
