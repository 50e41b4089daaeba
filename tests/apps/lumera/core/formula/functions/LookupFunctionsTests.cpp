#include "formula/functions/BuiltinFunction.h"
#include "formula/functions/FunctionLibrary.h"
#include "support/FormulaCases.h"
#include "support/QtPrinters.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

TEST(LookupFunctions, XLookup) {
    FakeCellResolver cells;
    cells.set("A1", "1").set("A2", "5").set("A3", "9");
    cells.set("B1", "a").set("B2", "b").set("B3", "c");
    cells.set("C1", "x").set("C2", "ABC").set("C3", "y").set("C4", "z");
    expectAll(cells, {
                         {"=XLOOKUP(7,A1:A3,B1:B3,\"none\",-1)", "b"},
                         {"=XLOOKUP(7,A1:A3,B1:B3,\"none\",1)", "c"},
                         {"=XLOOKUP(7,A1:A3,B1:B3,\"none\",2)", "none"},
                         {"=XLOOKUP(7,A1:A3,B1:B3)", "#N/A"},
                         {"=XLOOKUP(5,A1:A3,B1:B3)", "b"},
                         {"=XLOOKUP(\"5\",A1:A3,B1:B3)", "b"},
                         {"=XLOOKUP(\"5.0\",A1:A3,B1:B3,\"none\",1)", "none"},
                         {"=XLOOKUP(99,A1:A3,B1:B3,\"none\",1)", "none"},
                         // Case is ignored.
                         {"=XLOOKUP(\"abc\",C1:C3,B1:B3)", "b"},
                         // The exact match lies past the end of the return list.
                         {"=XLOOKUP(\"z\",C1:C4,B1:B3)", "#REF!"},
                         {"=XLOOKUP(1,A1:A3)", "#VALUE! (XLOOKUP expects 3-6 args, got 2)"},
                         {"=XLOOKUP(1,A1:A3,B1:B3,\"n\",0,1,0)", "a"},
                         {"=XLOOKUP(1,A1:A3,B1:B3,1/0)", "a"},
                         {"=XLOOKUP(2,A1:A3,B1:B3,1/0)", "#DIV/0!"},
                     });
}

// A return block as tall as a column of keys gives the row of the match, as
// wide as a row of keys its column; a block of any other shape is #VALUE!.
// An empty not-found argument is no not-found value, and an error as the key
// is the answer, whatever the list holds.
TEST(LookupFunctions, XLookupReturnsTheRecordItFinds) {
    FakeCellResolver cells;
    const char* fruit[] = {"apple", "pear", "fig", "pear"};
    for (int i = 0; i < 4; ++i) {
        const QString row = QString::number(i + 1);
        cells.set("A" + row, QString::fromUtf8(fruit[i])).set("B" + row, QString::number(10 * (i + 1)));
        cells.set("C" + row, "r" + row).set("D" + row, "0." + row);
    }
    // A row of keys over two rows of values; a list holding #N/A.
    cells.set("F1", "a").set("G1", "b").set("H1", "c");
    cells.set("F2", "1").set("G2", "2").set("H2", "3").set("F3", "x").set("G3", "y").set("H3", "z");
    cells.set("F5", "=NA()").setComputed("F5", "#N/A").set("F6", "7").set("G5", "na").set("G6", "seven");
    expectAll(cells, {
                         {"=TEXTJOIN(\"|\",FALSE,XLOOKUP(\"pear\",A1:A4,B1:D4))", "20|r2|0.2"},
                         {"=COLUMNS(XLOOKUP(\"pear\",A1:A4,B1:D4))", "3"},
                         {"=ROWS(XLOOKUP(\"pear\",A1:A4,B1:D4))", "1"},
                         {"=TEXTJOIN(\"|\",FALSE,XLOOKUP(\"pear\",A1:A4,B1:D4,,0,-1))", "40|r4|0.4"},
                         {"=TEXTJOIN(\"|\",FALSE,XLOOKUP(\"pear\",A:A,B:D))", "20|r2|0.2"},
                         {"=TEXTJOIN(\"|\",FALSE,XLOOKUP(\"PEAR\",A1:A4&\"\",B1:D4*1))", "#VALUE!"},
                         {"=TEXTJOIN(\"|\",FALSE,XLOOKUP(\"pear\",A1:A4&\"\",B1:B4*{1,2}))", "20|40"},
                         {"=TEXTJOIN(\"|\",FALSE,XLOOKUP(\"b\",F1:H1,F2:H3))", "2|y"},
                         {"=ROWS(XLOOKUP(\"b\",F1:H1,F2:H3))", "2"},
                         {"=TEXTJOIN(\"|\",FALSE,XLOOKUP(25,B1:B4,B1:D4,\"none\",1))", "30|r3|0.3"},
                         {"=SUM(XLOOKUP(\"fig\",A1:A4,B1:B4*{1,2,3}))", "180"},
                         {"=XLOOKUP(\"plum\",A1:A4,B1:D4,\"none\")", "none"},
                         // Other shapes.
                         {"=XLOOKUP(\"pear\",A1:A4,B1:D3)", "#VALUE!"},
                         {"=XLOOKUP(\"b\",F1:H1,F2:G3)", "#VALUE!"},
                         // A key per element gives the first value of each record.
                         {"=TEXTJOIN(\"|\",FALSE,XLOOKUP({\"pear\";\"fig\"},A1:A4,B1:D4))", "20|30"},
                         // Nothing given for not found.
                         {"=XLOOKUP(\"plum\",A1:A4,B1:B4,,0,-1)", "#N/A"},
                         {"=XLOOKUP(\"plum\",A1:A4,B1:B4,,0)", "#N/A"},
                         {"=XLOOKUP(5,B1:B4,C1:C4,,-1)", "#N/A"},
                         {"=XLOOKUP(5,B1:B4,C1:C4,\"\",-1)", ""},
                         // The key's error, never an error cell found.
                         {"=XLOOKUP(NA(),F5:F6,G5:G6,\"none\")", "#N/A"},
                         {"=XLOOKUP(1/0,F5:F6,G5:G6,\"none\")", "#DIV/0!"},
                         {"=XMATCH(NA(),F5:F6)", "#N/A"},
                         {"=XMATCH(1/0,F5:F6,0,-1)", "#DIV/0!"},
                         {"=XLOOKUP(7,F5:F6,G5:G6)", "seven"},
                     });
}

// Keys taken element by element and searched from the last value find what
// each key alone finds: the last of equal values (texts without regard to
// case, numbers at 15 digits), in an array over a whole column the rows
// past the stored ones at its end, and nothing for a key the list lacks.
TEST(LookupFunctions, KeysSearchedFromTheLastFindWhatEachFindsAlone) {
    FakeCellResolver cells;
    cells.set("A1", "pear").set("A2", "5").set("A3", "PEAR").set("A4", "=0.1+0.2").setComputed("A4", "0.3");
    cells.set("A5", "0.3").set("A6", "5").set("A8", "fig");
    for (int r = 1; r <= 8; ++r)
        cells.set("B" + QString::number(r), "b" + QString::number(r));
    expectAll(cells, {
                         {"=TEXTJOIN(\"|\",FALSE,IFERROR(XMATCH({\"pear\";5;0.3;\"plum\";\"fig\"},A1:A8,0,-1),\"none\"))",
                          "3|6|5|none|8"},
                         {"=TEXTJOIN(\"|\",FALSE,XLOOKUP({\"pear\";5;0.3;\"plum\"},A1:A8,B1:B8,\"none\",0,-1))",
                          "b3|b6|b5|none"},
                         {"=TEXTJOIN(\"|\",FALSE,XMATCH({\"fig\";\"pear\"},A:A,0,-1))", "8|3"},
                         {"=XMATCH(\"\",A:A&\"\",0,-1)", "1048576"},
                         {"=TEXTJOIN(\"|\",FALSE,XMATCH({\"\";\"fig\"},A:A&\"\",0,-1))", "1048576|8"},
                     });
}

// An error as the key or the criterion is the answer of every lookup and
// criteria function, whatever the list holds: never an error cell found or
// counted (so a lookup keyed on another's #N/A is #N/A, not a plausible row).
TEST(LookupFunctions, AnErrorKeyIsTheAnswer) {
    FakeCellResolver cells;
    cells.set("P2", "10").set("P3", "=NA()").setComputed("P3", "#N/A");
    cells.set("P4", "20").set("P5", "=1/0").setComputed("P5", "#DIV/0!");
    cells.set("Q2", "a").set("Q3", "b").set("Q4", "c").set("Q5", "d");
    cells.set("R1", "=NA()").setComputed("R1", "#N/A");
    cells.set("P7", "10").set("Q7", "15").set("R7", "20");
    expectAll(cells, {
                         {"=MATCH(NA(),P2:P5,0)", "#N/A"},
                         {"=MATCH(1/0,P2:P5,0)", "#DIV/0!"},
                         {"=MATCH(R1,P2:P5,0)", "#N/A"},
                         {"=INDEX(Q2:Q5,MATCH(NA(),P2:P5,0))", "#N/A"},
                         {"=VLOOKUP(NA(),P2:Q5,2,FALSE)", "#N/A"},
                         {"=VLOOKUP(1/0,P2:Q5,2,FALSE)", "#DIV/0!"},
                         {"=VLOOKUP(1/0,P2:Q5,2)", "#DIV/0!"},
                         {"=VLOOKUP(VLOOKUP(\"z\",Q2:Q5,1,FALSE),P2:Q5,2,FALSE)", "#N/A"},
                         {"=VLOOKUP(1/0,{1,\"x\";2,\"y\"},2,FALSE)", "#DIV/0!"},
                         {"=HLOOKUP(NA(),P7:R7,1,FALSE)", "#N/A"},
                         {"=HLOOKUP(1/0,P7:R7,1)", "#DIV/0!"},
                         {"=XMATCH(NA(),P2:P5,0,-1)", "#N/A"},
                         // A criterion written as an error's text counts those errors.
                         {"=COUNTIF(P2:P5,\"#N/A\")", "1"},
                         // The criteria functions, by their criteria.
                         {"=COUNTIF(P2:P5,NA())", "#N/A"},
                         {"=COUNTIF(P2:P5,R1)", "#N/A"},
                         {"=SUMIF(P2:P5,1/0)", "#DIV/0!"},
                         {"=AVERAGEIF(P2:P5,NA(),P2:P5)", "#N/A"},
                         {"=COUNTIFS(P2:P5,\">0\",Q2:Q5,1/0)", "#DIV/0!"},
                         {"=SUMIFS(P2:P5,Q2:Q5,\"a\",P2:P5,NA())", "#N/A"},
                         {"=AVERAGEIFS(P2:P5,Q2:Q5,NA())", "#N/A"},
                         {"=MAXIFS(P7:R7,P7:R7,1/0)", "#DIV/0!"},
                         {"=MINIFS(P7:R7,P7:R7,NA())", "#N/A"},
                         {"=SUMPRODUCT(COUNTIF(P2:P5,{10,20}))", "2"},
                         {"=SUMPRODUCT(COUNTIF(P2:P5,{10,20}+{0,\"x\"}))", "#VALUE!"},
                     });
}

// The next smaller and next larger modes try the exact match first and order
// texts among texts (without regard to case), as the halving searches do; an
// exact halving search over values out of order finds the key or nothing.
TEST(LookupFunctions, ApproximateModesOverTexts) {
    FakeCellResolver cells;
    const char* animals[] = {"ant", "bee", "cat", "dog", "eel"};
    for (int i = 0; i < 5; ++i)
        cells.set("A" + QString::number(i + 1), QString::fromUtf8(animals[i]));
    cells.set("B1", "apple").set("B3", "fig").set("C1", "10").set("C2", "Cow").set("C3", "5");
    expectAll(cells, {
                         {"=XMATCH(\"cat\",A1:A5,-1)", "3"},
                         {"=XMATCH(\"CAT\",A1:A5,1)", "3"},
                         {"=XMATCH(\"cow\",A1:A5,-1)", "3"},
                         {"=XMATCH(\"cow\",A1:A5,1)", "4"},
                         {"=XMATCH(\"cow\",A1:A5,-1,-1)", "3"},
                         {"=XMATCH(\"zebra\",A1:A5,1)", "#N/A"},
                         {"=XMATCH(\"aardvark\",A1:A5,-1)", "#N/A"},
                         {"=XLOOKUP(\"cow\",A1:A5,A1:A5,\"none\",-1)", "cat"},
                         {"=XLOOKUP(\"cow\",A1:A5,A1:A5,\"none\",1)", "dog"},
                         {"=XLOOKUP(\"cow\",A1:A5,A1:A5,\"none\",1,-1)", "dog"},
                         {"=XLOOKUP(\"cow\",{\"eel\",\"ant\",\"dog\"},{1,2,3},\"none\",1)", "3"},
                         // A blank is no text; numbers are passed over by a text key.
                         {"=XMATCH(\"fig\",B1:B3,-1)", "3"},
                         {"=XMATCH(\"egg\",B1:B3,-1)", "1"},
                         {"=XMATCH(\"b\",C1:C3,1)", "2"},
                         {"=XMATCH(7,C1:C3,-1)", "3"},
                         // Halving over values out of order, exact.
                         {"=XMATCH(7,{5,1,9,3,7,3,12,9},0,-2)", "#N/A"},
                         {"=XMATCH(7,{5,1,9,3,7,3,12,9},0,2)", "#N/A"},
                         {"=XLOOKUP(7,{5,1,9,3,7,3,12,9},{1,2,3,4,5,6,7,8},\"none\",0,-2)", "none"},
                     });
}

// The next smaller and next larger modes land on values of the key's kind
// only, from either end and over any list: a number key never on a blank
// row below the table, a logical value or a number written as text.
TEST(LookupFunctions, NearestModesLandOnTheKeysKindOnly) {
    FakeCellResolver cells;
    cells.set("A1", "Threshold").set("B1", "Rate");
    const char* rates[] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < 5; ++i) {
        const QString row = QString::number(i + 2);
        cells.set("A" + row, QString::number(10 * (i + 1))).set("B" + row, QString::fromUtf8(rates[i]));
    }
    cells.set("A30", "x"); // rows stored past the table
    cells.set("C1", "1").set("C3", "5").set("C4", "9");
    cells.set("D1", "TRUE").set("D2", "3").setText("D3", "4").set("D4", "7");
    // Blank rows below the table, read as cells, as a whole column and as an
    // array of empty texts.
    const std::pair<QString, QString> tables[] = {
        {"$A$2:$A$20", "$B$2:$B$20"}, {"A:A", "B:B"}, {"IF($A$2:$A$20=\"\",\"\",$A$2:$A$20)", "$B$2:$B$20"}};
    const std::pair<const char*, const char*> cases[] = {
        {"=XLOOKUP(5,%1,%2,\"below\",-1%3)", "below"},
        {"=XLOOKUP(-5,%1,%2,\"none\",1%3)", "A"},
        {"=XLOOKUP(25,%1,%2,\"none\",-1%3)", "B"},
        {"=XLOOKUP(55,%1,%2,\"above\",1%3)", "above"},
    };
    for (const auto& [keys, values] : tables) {
        for (const char* search : {"", ",1", ",-1"}) {
            for (const auto& [formula, expected] : cases) {
                const QString f = QString::fromUtf8(formula).arg(keys, values, QString::fromUtf8(search));
                EXPECT_EQ(cells.display(f), QString::fromUtf8(expected)) << f.toStdString();
            }
        }
    }
    expectAll(cells, {
                         {"=XMATCH(0.5,C1:C4,-1)", "#N/A"},
                         {"=XMATCH(0.5,C1:C4,1)", "1"},
                         {"=XMATCH(3,C1:C4,1,-1)", "3"},
                         // TRUE and the text 4 are no numbers.
                         {"=XMATCH(1,D1:D4,-1)", "#N/A"},
                         {"=XMATCH(1,D1:D4,1)", "2"},
                         {"=XMATCH(5,D1:D4,-1)", "2"},
                         {"=XMATCH(5,D1:D4,-1,-1)", "2"},
                         {"=XMATCH(5,D1:D4,1,-1)", "4"},
                         {"=XMATCH(FALSE,D1:D4,1)", "1"},
                         {"=XMATCH(\"3.5\",D1:D4,1)", "3"},
                         {"=XMATCH(0.5,{1,\"\",5,9},-1)", "#N/A"},
                         {"=XMATCH(2,{1,TRUE,5,9},1)", "3"},
                         {"=SUMPRODUCT(XMATCH({6;8},D1:D4,-1))", "6"},
                     });
}

// The search mode of XLOOKUP (sixth argument) and XMATCH (fourth): 1 from
// the first value, -1 from the last, 2 and -2 halving over values in
// ascending or descending order; with each match mode, over ranges, whole
// columns (a computed column's tail read as the rows it stands for) and
// computed arrays.
TEST(LookupFunctions, SearchModes) {
    FakeCellResolver cells;
    const char* fruit[] = {"apple", "pear", "apple", "fig", "apple", "kiwi"};
    const char* ascending[] = {"1", "3", "3", "5", "7", "9"};
    const char* descending[] = {"9", "7", "5", "3", "3", "1"};
    for (int i = 0; i < 6; ++i) {
        const QString row = QString::number(i + 1);
        cells.set("A" + row, QString::fromUtf8(fruit[i])).set("B" + row, QString::number(10 * (i + 1)));
        cells.set("C" + row, QString::fromUtf8(ascending[i])).set("D" + row, QString::fromUtf8(descending[i]));
    }
    cells.set("E1", "apple").set("E2", "banana").set("E3", "cherry").set("E4", "date");
    expectAll(cells, {
                         {"=XLOOKUP(\"apple\",A1:A6,B1:B6,\"none\",0,-1)", "50"},
                         {"=XLOOKUP(\"apple\",A1:A6,B1:B6,\"none\",0,1)", "10"},
                         {"=XLOOKUP(\"apple\",A1:A6,B1:B6,\"none\",0,)", "10"},
                         {"=XLOOKUP(\"grape\",A1:A6,B1:B6,\"none\",0,-1)", "none"},
                         {"=XLOOKUP(\"apple\",A1:A6,B1:B6,\"none\",0,0)", "#VALUE!"},
                         {"=XLOOKUP(\"apple\",A1:A6,B1:B6,\"none\",0,3)", "#VALUE!"},
                         {"=XLOOKUP(\"apple\",A1:A6,B1:B6,\"none\",0,\"x\")", "#VALUE!"},
                         {"=XLOOKUP(\"apple\",A1:A6,B1:B6,\"none\",0,1/0)", "#DIV/0!"},
                         {"=XMATCH(\"apple\",A1:A6,0,-1)", "5"},
                         {"=XMATCH(\"APPLE\",A1:A6,2,-1)", "5"},
                         {"=XMATCH(\"apple\",A1:A6,0,1)", "1"},
                         {"=XMATCH(\"grape\",A1:A6,0,-1)", "#N/A"},
                         {"=XMATCH(\"apple\",A1:A6,0,-3)", "#VALUE!"},
                         {"=SUM(XMATCH(\"apple\",A1:A6,0,{1,-1}))", "6"},
                         // The nearest value from the last: the last of equals.
                         {"=XLOOKUP(4,C1:C6,B1:B6,\"none\",-1,-1)", "30"},
                         {"=XLOOKUP(4,C1:C6,B1:B6,\"none\",-1)", "20"},
                         {"=XLOOKUP(4,C1:C6,B1:B6,\"none\",1,-1)", "40"},
                         {"=XMATCH(4,C1:C6,-1,-1)", "3"},
                         {"=XMATCH(4,C1:C6,-1)", "2"},
                         // Halving over ascending values.
                         {"=XMATCH(3,C1:C6,0,2)", "2"},
                         {"=XMATCH(4,C1:C6,0,2)", "#N/A"},
                         {"=XMATCH(4,C1:C6,1,2)", "4"},
                         {"=XMATCH(6,C1:C6,-1,2)", "4"},
                         {"=XMATCH(10,C1:C6,1,2)", "#N/A"},
                         {"=XMATCH(0,C1:C6,-1,2)", "#N/A"},
                         {"=XLOOKUP(6,C1:C6,B1:B6,\"none\",-1,2)", "40"},
                         {"=XLOOKUP(6,C1:C6,B1:B6,\"none\",1,2)", "50"},
                         {"=XLOOKUP(6,C1:C6,B1:B6,\"none\",0,2)", "none"},
                         {"=XMATCH(\"c\",E1:E4,-1,2)", "2"},
                         {"=XMATCH(\"CHERRY\",E1:E4,0,2)", "3"},
                         // Halving over descending values.
                         {"=XMATCH(3,D1:D6,0,-2)", "4"},
                         {"=XMATCH(4,D1:D6,-1,-2)", "4"},
                         {"=XMATCH(4,D1:D6,1,-2)", "3"},
                         {"=XMATCH(10,D1:D6,-1,-2)", "1"},
                         {"=XMATCH(10,D1:D6,1,-2)", "#N/A"},
                         {"=XLOOKUP(4,D1:D6,B1:B6,\"none\",1,-2)", "30"},
                         // Whole columns: blank rows past the stored ones match
                         // nothing; a computed column's tail is its last rows.
                         {"=XLOOKUP(\"apple\",A:A,B:B,\"none\",0,-1)", "50"},
                         {"=XMATCH(\"apple\",A:A,0,-1)", "5"},
                         {"=XMATCH(9,C:C,0,2)", "6"},
                         {"=XMATCH(1,(A:A=\"apple\")*1,0,-1)", "5"},
                         {"=XMATCH(0,(A:A=\"apple\")*1,0,-1)", "1048576"},
                         {"=XMATCH(0,(A:A=\"apple\")*1,0,1)", "2"},
                         {"=XMATCH(0.5,(A:A=\"apple\")*1,-1,-1)", "1048576"},
                         {"=XMATCH(0.5,(A:A=\"apple\")*1,1,-1)", "5"},
                         {"=XLOOKUP(0,(A:A=\"apple\")*1,B:B,\"none\",0,-1)", ""},
                         // Computed arrays.
                         {"=XMATCH(\"apple\",A1:A6&\"\",0,-1)", "5"},
                         {"=XLOOKUP(4,C1:C6+0,B1:B6,\"none\",-1,-1)", "30"},
                         {"=XMATCH(5,C1:C6*1,0,2)", "4"},
                         // Keys taken element by element share one search of
                         // the list: each key of each kind is found among its kind.
                         {"=TEXTJOIN(\",\",FALSE,IFERROR(XMATCH({3,4,0,9},C1:C6,0,2),\"-\"))", "2,-,-,6"},
                         {"=TEXTJOIN(\",\",FALSE,IFERROR(XMATCH({4,0,10},C1:C6,1,2),\"-\"))", "4,1,-"},
                         {"=TEXTJOIN(\",\",FALSE,IFERROR(XMATCH({4,0,10},D1:D6*1,-1,-2),\"-\"))", "4,-,1"},
                         {"=TEXTJOIN(\",\",FALSE,IFERROR(XMATCH({3,\"B\",8,TRUE,\"c\"},{1,3,\"a\",\"b\",5,8,TRUE},0,2),\"-\"))",
                          "2,4,6,7,-"},
                         {"=SUM(XMATCH({3,9},C:C,0,2))", "8"},
                         {"=TEXTJOIN(\",\",FALSE,XLOOKUP({\"banana\",\"cherry\",\"fig\"},E1:E4,B1:B4,\"none\",-1,2))",
                          "20,30,40"},
                     });
}

TEST(LookupFunctions, VLookupAndHLookup) {
    FakeCellResolver cells;
    const char* keys[] = {"10", "20", "30", "40"};
    const char* values[] = {"ten", "twenty", "thirty", "forty"};
    for (int i = 0; i < 4; ++i) {
        cells.set(QStringLiteral("A%1").arg(i + 1), QString::fromUtf8(keys[i]));
        cells.set(QStringLiteral("B%1").arg(i + 1), QString::fromUtf8(values[i]));
        cells.set(QStringLiteral("C%1").arg(i + 1), QStringLiteral("c%1").arg(i + 1));
        // The same table across: row 6 keys, row 7 values.
        cells.set(QStringLiteral("%1%2").arg(QChar(u'A' + i)).arg(6), QString::fromUtf8(keys[i]));
        cells.set(QStringLiteral("%1%2").arg(QChar(u'A' + i)).arg(7), QString::fromUtf8(values[i]));
    }
    cells.set("E1", "abc").set("F1", "1").set("Data!A1", "k").set("Data!B1", "v");
    cells.defineName("Table", "A1:B4");
    expectAll(cells, {
                         {"=VLOOKUP(25,A1:B4,2)", "twenty"},
                         {"=VLOOKUP(5,A1:B4,2)", "#N/A"},
                         {"=VLOOKUP(99,A1:B4,2)", "forty"},
                         {"=VLOOKUP(\"x\",A1:B4,2)", "#N/A"},
                         {"=VLOOKUP(30,A1:B4,2,FALSE)", "thirty"},
                         {"=VLOOKUP(\"30\",A1:B4,2,FALSE)", "thirty"},
                         {"=VLOOKUP(25,A1:B4,2,FALSE)", "#N/A"},
                         {"=VLOOKUP(25,A1:B4,2,0)", "#N/A"},
                         {"=VLOOKUP(25,A1:B4,2,\"0\")", "#N/A"},
                         {"=VLOOKUP(25,A1:B4,2,\"false\")", "#N/A"},
                         {"=VLOOKUP(25,A1:B4,2,G9)", "#N/A"},
                         {"=VLOOKUP(25,A1:B4,2,TRUE)", "twenty"},
                         {"=VLOOKUP(25,A1:B4,2,1/0)", "twenty"},
                         // Exact matches ignore case, as other programs' do.
                         {"=VLOOKUP(\"ABC\",E1:F1,2,FALSE)", "1"},
                         {"=VLOOKUP(\"abc\",E1:F1,2,FALSE)", "1"},
                         {"=VLOOKUP(\"k\",Data!A1:B1,2,FALSE)", "v"},
                         // The column number must lie within the range.
                         {"=VLOOKUP(10,A1:B4,3,FALSE)", "#REF!"},
                         {"=VLOOKUP(10,A1:B4,0)", "#VALUE!"},
                         {"=VLOOKUP(10,A1:B4,\"x\")", "#VALUE!"},
                         // A cell and a defined name are tables of cells too.
                         {"=VLOOKUP(10,A1,1)", "10"},
                         {"=VLOOKUP(30,Table(),2,FALSE)", "thirty"},
                         {"=VLOOKUP(30,Table,2,FALSE)", "thirty"},
                         {"=HLOOKUP(\"k\",INDIRECT(\"Data!A1:B1\"),1,FALSE)", "k"},
                         // Array constants in the key or the column give one result each.
                         {"=SUM(VLOOKUP(30,A1:B4,{1,1},FALSE))", "60"},
                         {"=COLUMNS(VLOOKUP(20,A1:C4,{2,3},FALSE))", "2"},
                         {"=VLOOKUP(20,A1:C4,{2,3},FALSE)", "twenty"},
                         {"=SUM(VLOOKUP({10;40},A1:A4,1,FALSE))", "50"},
                         {"=VLOOKUP(10,A1:B4)", "#VALUE!"},
                         {"=HLOOKUP(25,A6:D7,2)", "twenty"},
                         {"=HLOOKUP(40,A6:D7,2,FALSE)", "forty"},
                         {"=HLOOKUP(5,A6:D7,2)", "#N/A"},
                         {"=HLOOKUP(25,A6:D7,3)", "#REF!"},
                     });
}

TEST(LookupFunctions, MatchAndXMatch) {
    FakeCellResolver cells;
    cells.set("A1", "1").set("A2", "3").set("A3", "3").set("A4", "5");
    cells.set("B1", "5").set("B2", "1").set("B3", "2");
    cells.set("C1", "1").set("C2", "5").set("C3", "6");
    cells.set("D1", "x").set("D2", "ABC");
    expectAll(cells, {
                         {"=MATCH(3,A1:A4,1)", "3"},
                         {"=MATCH(3,A1:A4)", "3"},
                         {"=MATCH(3,A1:A4,0)", "2"},
                         {"=MATCH(\"3\",A1:A4,0)", "2"},
                         {"=MATCH(4,A1:A4,0)", "#N/A"},
                         {"=MATCH(0,A1:A4,1)", "#N/A"},
                         {"=MATCH(3,B1:B3,1)", "3"},
                         {"=MATCH(4,A1:A4,-1)", "#N/A"},
                         {"=MATCH(0,A1:A4,-1)", "4"},
                         {"=MATCH(\"abc\",D1:D2,0)", "2"},
                         {"=MATCH(\"x\",A1:A4,1)", "#N/A"},
                         {"=MATCH(1)", "#VALUE!"},
                         {"=XMATCH(3,A1:A4,-1)", "2"},
                         {"=XMATCH(4,C1:C3,1)", "2"},
                         {"=XMATCH(5,C1:C3)", "2"},
                         {"=XMATCH(4,C1:C3)", "#N/A"},
                         {"=XMATCH(0,C1:C3,-1)", "#N/A"},
                         {"=XMATCH(\"ABC\",D1:D2)", "2"},
                     });
}

// Lookups find what = finds: numbers equal at 15 significant digits, values
// of one kind only (TRUE is not "TRUE"), texts in any case; a blank key
// finds nothing, and the empty text finds an empty text but no blank cell.
TEST(LookupFunctions, LookupsFindWhatEqualFinds) {
    FakeCellResolver cells;
    // A1:A5 = 0.1, 0.1+0.2, 0.5, 0.7+0.1, 1; B1:B5 = a..e; C1:C3 = TRUE, the text TRUE, 7.
    cells.set("A1", "0.1").set("A2", "0.30000000000000004").set("A3", "0.5");
    cells.set("A4", "0.7999999999999999").set("A5", "1");
    cells.set("B1", "a").set("B2", "b").set("B3", "c").set("B4", "d").set("B5", "e");
    cells.set("C1", "TRUE").setText("C2", "TRUE").set("C3", "7");
    cells.set("D1", "0.1").set("E1", "0.30000000000000004").set("F1", "0.5").set("G1", "0.7999999999999999");
    cells.set("D2", "a").set("E2", "b").set("F2", "c").set("G2", "d");
    // H1:H4 = x, a blank, the empty text, y; I1:I4 = 1..4.
    cells.set("H1", "x").set("H3", "=\"\"").setComputed("H3", "").set("H4", "y");
    cells.set("I1", "1").set("I2", "2").set("I3", "3").set("I4", "4");
    expectAll(cells, {
                         {"=A4=0.8", "TRUE"},
                         {"=MATCH(0.8,A1:A5,0)", "4"},
                         {"=MATCH(0.3,A1:A5,0)", "2"},
                         {"=VLOOKUP(0.8,A1:B5,2,FALSE)", "d"},
                         {"=HLOOKUP(0.8,D1:G2,2,FALSE)", "d"},
                         {"=XLOOKUP(0.3,A1:A5,B1:B5)", "b"},
                         {"=XMATCH(0.1+0.7,A1:A5)", "4"},
                         {"=MATCH(0.3,A1:A5,1)", "2"},
                         {"=MATCH(0.8,A1:A5,1)", "4"},
                         {"=VLOOKUP(0.3,A1:B5,2,TRUE)", "b"},
                         {"=XMATCH(0.3,A1:A5,-1)", "2"},
                         {"=XMATCH(0.3,A1:A5,1)", "2"},
                         {"=XLOOKUP(0.31,A1:A5,B1:B5,\"none\",-1)", "b"},
                         {"=MATCH(\"TRUE\",C1:C3,0)", "2"},
                         {"=MATCH(TRUE,C2:C3,0)", "#N/A"},
                         {"=VLOOKUP(\"TRUE\",C1:C3,1,FALSE)", "TRUE"},
                         {"=MATCH(TRUE,C1:C3,0)", "1"},
                         {"=VLOOKUP(Z9,A1:B5,2,FALSE)", "#N/A"},
                         {"=MATCH(Z9,C1:C3,0)", "#N/A"},
                         {"=MATCH(\"\",H1:H4,0)", "3"},
                         {"=MATCH(\"\",H1:H2,0)", "#N/A"},
                         {"=VLOOKUP(\"\",H1:I4,2,FALSE)", "3"},
                         {"=MATCH(\"X\",H1:H4,0)", "1"},
                     });
}

// An approximate lookup halves the list among the values of its key's kind
// (texts without regard to case), stepping over the others: it finds the last
// value not above the key in ascending order, not below it in descending.
TEST(LookupFunctions, ApproximateLookupsSearchTheKeysKind) {
    FakeCellResolver cells;
    const char* columns[][5] = {
        {"1", "3", "5", "7", "9"},                // A: ascending numbers
        {"ant", "bee", "cat", "dog", "eel"},      // B: ascending texts
        {"1", "b", "5", "x", "9"},                // C: numbers and texts in turn
        {"ant", "4", "Cat", "7", "eel"},          // D: texts and numbers in turn
        {"9", "7", "7", "3", "1"},                // E: descending numbers
        {"TRUE", "FALSE", "TRUE", "x", "1"},      // F: logical values out of order
        {"1", "9", "3", "5", "2"},                // G: numbers out of order
        {"ant", "Bee", "bee", "BEE", "cat"},      // H: texts differing in case
    };
    for (int c = 0; c < 8; ++c) {
        for (int r = 0; r < 5; ++r)
            cells.set(QStringLiteral("%1%2").arg(QChar(u'A' + c)).arg(r + 1), QString::fromUtf8(columns[c][r]));
    }
    cells.set("A7", "1").set("B7", "r1").set("C7", "ant");
    cells.set("J1", "=IF(1>4,1,\"\")").setComputed("J1", "").set("J2", "a").set("J3", "c");
    expectAll(cells, {
                         {"=MATCH(6,A1:A5,1)", "3"},
                         {"=MATCH(9,A1:A5,1)", "5"},
                         {"=MATCH(0,A1:A5,1)", "#N/A"},
                         {"=MATCH(\"5\",A1:A5,1)", "#N/A"},
                         {"=MATCH(\"5\",A1:A5,-1)", "#N/A"},
                         {"=MATCH(TRUE,A1:A5,1)", "#N/A"},
                         {"=MATCH(Z9,A1:A5,1)", "#N/A"},
                         {"=MATCH(Z9,A1:A5,-1)", "#N/A"},
                         {"=MATCH(NA(),A1:A5,1)", "#N/A"},
                         {"=MATCH(1/0,A1:A5,1)", "#DIV/0!"},
                         {"=VLOOKUP(\"bee\",B1:B5,1,TRUE)", "bee"},
                         {"=VLOOKUP(\"BEE\",B1:B5,1,TRUE)", "bee"},
                         {"=VLOOKUP(\"c\",B1:B5,1,TRUE)", "bee"},
                         {"=VLOOKUP(\"a\",B1:B5,1,TRUE)", "#N/A"},
                         {"=VLOOKUP(\"\",B1:B5,1,TRUE)", "#N/A"},
                         {"=VLOOKUP(1,B1:B5,1,TRUE)", "#N/A"},
                         {"=MATCH(\"zzz\",B1:B5,1)", "5"},
                         {"=MATCH(\"a\",B1:B5,-1)", "5"},
                         {"=MATCH(6,C1:C5,1)", "3"},
                         {"=VLOOKUP(6,C1:C5,1,TRUE)", "5"},
                         {"=MATCH(\"c\",C1:C5,1)", "2"},
                         {"=VLOOKUP(\"zz\",C1:C5,1,TRUE)", "x"},
                         {"=VLOOKUP(5,D1:D5,1,TRUE)", "4"},
                         {"=MATCH(\"d\",D1:D5,1)", "3"},
                         {"=MATCH(4,E1:E5,-1)", "3"},
                         {"=MATCH(7,E1:E5,-1)", "3"},
                         {"=MATCH(10,E1:E5,-1)", "#N/A"},
                         {"=MATCH(0,E1:E5,-1)", "5"},
                         {"=MATCH(TRUE,F1:F5,1)", "3"},
                         {"=MATCH(FALSE,F1:F5,1)", "2"},
                         {"=VLOOKUP(TRUE,F1:F5,1,TRUE)", "TRUE"},
                         {"=MATCH(4,G1:G5,1)", "3"},
                         {"=MATCH(2,G1:G5,1)", "1"},
                         {"=VLOOKUP(6,G1:G5,1,TRUE)", "2"},
                         {"=MATCH(\"bee\",H1:H5,1)", "4"},
                         {"=HLOOKUP(1,A7:C8,1,TRUE)", "1"},
                         {"=HLOOKUP(\"s\",A7:C7,1,TRUE)", "ant"},
                         // A formula's empty text is a text, below every other.
                         {"=MATCH(\"b\",J1:J3,1)", "2"},
                         {"=MATCH(\"\",J1:J3,1)", "1"},
                         {"=MATCH(0,J1:J3,1)", "#N/A"},
                         // Lists that are no range.
                         {"=MATCH(\"B\",{\"a\",1,\"c\"},1)", "1"},
                         {"=MATCH(2,{\"a\",1,\"c\",3},1)", "2"},
                     });
}

TEST(LookupFunctions, IndexChooseAndReferences) {
    FakeCellResolver cells;
    for (int r = 1; r <= 3; ++r) {
        for (int c = 0; c < 3; ++c)
            cells.set(QStringLiteral("%1%2").arg(QChar(u'A' + c)).arg(r),
                      QStringLiteral("%1%2").arg(QChar(u'a' + c)).arg(r));
    }
    cells.setFormulaCell("E12");
    expectAll(cells, {
                         {"=INDEX(A1:C3,2,3)", "c2"},
                         {"=INDEX(A1:C3,2)", "a2"},
                         {"=INDEX(A1:C3,2.9)", "a2"},
                         // 0 takes every row or column: a reference to several
                         // cells, a range to the functions reading it.
                         {"=INDEX(A1:C3,0,1)", "#VALUE!"},
                         {"=COUNTA(INDEX(A1:C3,0,2))", "3"},
                         {"=MATCH(\"b3\",INDEX(A1:C3,0,2),0)", "3"},
                         {"=MATCH(\"c2\",INDEX(A1:C3,2,0),0)", "3"},
                         {"=ROWS(INDEX(A1:C3,0,2))", "3"},
                         {"=COLUMNS(INDEX(A1:C3,2,0))", "3"},
                         {"=ROWS(INDEX(A1:C3,0,0))", "3"},
                         {"=INDEX(INDEX(A1:C3,0,3),2)", "c2"},
                         {"=INDEX(A1:C3,-1,1)", "#REF!"},
                         {"=INDEX(A1:C3,4,1)", "#REF!"},
                         {"=INDEX(A1:C3,1,4)", "#REF!"},
                         {"=INDEX(A1:C3,\"x\")", "#VALUE!"},
                         {"=INDEX(A1,1)", "a1"},
                         {"=INDEX(B2:C3,1,1)", "b2"},
                         {"=CHOOSE(2,\"a\",\"b\")", "b"},
                         {"=CHOOSE(1.9,\"a\",\"b\")", "a"},
                         {"=CHOOSE(3,\"a\",\"b\")", "#VALUE!"},
                         {"=CHOOSE(0,\"a\")", "#VALUE!"},
                         {"=CHOOSE(1,1/0,XNPV(1))", "#DIV/0!"},
                         {"=CHOOSE(1)", "#VALUE!"},
                         {"=ROW(C7)", "7"},
                         {"=ROW(C7:D9)", "7"},
                         {"=COLUMN(C7:D9)", "3"},
                         // Without an argument: the formula's own cell.
                         {"=ROW()", "12"},
                         {"=COLUMN()", "5"},
                         {"=ROW(1+1)", "#VALUE!"},
                         {"=ROWS(C7:D9)", "3"},
                         {"=COLUMNS(C7:D9)", "2"},
                         {"=ROWS(C7)", "1"},
                         {"=ROWS()", "1"},
                         {"=ADDRESS(5,28)", "$AB$5"},
                         {"=ADDRESS(5,28,4)", "AB5"},
                         {"=ADDRESS(5,3,2)", "C$5"},
                         {"=ADDRESS(5,3,3)", "$C5"},
                         {"=ADDRESS(5.9,1)", "$A$5"},
                         {"=ADDRESS(0,1)", "#VALUE!"},
                         {"=ADDRESS(5,3,0)", "#VALUE!"},
                         {"=ADDRESS(5,3,5)", "$C$5"},
                         {"=ADDRESS(5,3,7)", "$C5"},
                         {"=ADDRESS(5,3,8)", "C5"},
                         {"=ADDRESS(5,3,9)", "#VALUE!"},
                         {"=ADDRESS(1,0)", "#VALUE!"},
                         {"=ADDRESS(1,16385)", "#VALUE!"},
                         {"=ADDRESS(1)", "#VALUE!"},
                     });
    FakeCellResolver outside;
    EXPECT_EQ(outside.display("=ROW()"), "1");
}

// INDIRECT reads the cells its text names, wherever a reference may stand.
TEST(LookupFunctions, IndirectReadsTheReferenceItsTextNames) {
    FakeCellResolver cells;
    cells.set("A1", "5").set("A2", "3").set("A3", "x").set("B1", "A2").set("Data!B2", "7");
    cells.defineName("Firsts", "A1:A2");
    expectAll(cells, {
                         {"=INDIRECT(\"A1\")+INDIRECT(\"Data!B2\")", "12"},
                         {"=INDIRECT(B1)", "3"},
                         {"=SUM(INDIRECT(\"A\"&1&\":A\"&3))", "8"},
                         {"=SUM(INDIRECT(\"Firsts\"))", "8"},
                         {"=ROWS(INDIRECT(\"A1:B7\"))", "7"},
                         {"=ROW(INDIRECT(\"$C$4\"))", "4"},
                         {"=COUNTIF(INDIRECT(\"A:A\"),\">4\")", "1"},
                         // A range read alone, as a bare range is.
                         {"=INDIRECT(\"A1:A2\")", "#VALUE!"},
                         {"=INDIRECT(\"nonsense\")", "#REF!"},
                         {"=INDIRECT(\"SUM(A1)\")", "#REF!"},
                         {"=SUM(INDIRECT(\"\"))", "#REF!"},
                         {"=INDIRECT(\"R1C1\",FALSE)", "#REF!"},
                         {"=INDIRECT(1/0)", "#DIV/0!"},
                     });
}

// The range operator between references that functions and names make (the
// dynamic ranges of other programs' files), and unions of references.
TEST(LookupFunctions, RangesBetweenReferencesFunctionsMake) {
    FakeCellResolver cells;
    for (int r = 1; r <= 12; ++r)
        cells.set(QStringLiteral("G%1").arg(r), QString::number(2 * r - 1));
    cells.set("A1", "1").set("A2", "2").set("A3", "3").set("C1", "100").set("C2", "200").set("C3", "300");
    cells.set("B1", "t").set("Data!A1", "4").set("Data!A2", "6");
    cells.defineFormulaName("Both", "$A$1:$A$3,$C$1:$C$3");
    cells.defineFormulaName("Firsts", "$G$1:INDEX($G$1:$G$12,4)");
    cells.defineFormulaName("Self", "Self");
    expectAll(cells, {
                         {"=SUM(INDEX(G1:G12,2):INDEX(G1:G12,4))", "15"},
                         {"=SUM(G1:INDEX(G1:G12,3))", "9"},
                         {"=SUM(INDEX(G1:G12,3):G1)", "9"},
                         {"=SUM(INDIRECT(\"G1\"):INDIRECT(\"G3\"))", "9"},
                         {"=SUM(Data!A1:INDEX(Data!A1:A5,2))", "10"},
                         {"=AVERAGE(INDEX(G1:G12,2):INDEX(G1:G12,4))", "5"},
                         {"=ROWS(G1:INDEX(G1:G12,5))", "5"},
                         {"=SUMPRODUCT(INDEX(G1:G12,1):INDEX(G1:G12,3))", "9"},
                         {"=SUMIF(G1:INDEX(G1:G12,6),\">5\")", "27"},
                         {"=MATCH(7,G1:INDEX(G1:G12,12),0)", "4"},
                         {"=VLOOKUP(7,G1:INDEX(G1:G12,12),1,FALSE)", "7"},
                         {"=SUM(INDEX(A1:C3,2,1):INDEX(A1:C3,3,3))", "505"},
                         {"=ROW(INDEX(G1:G12,5))", "5"},
                         {"=SUM(Firsts)", "16"},
                         // One cell is its value; a range alone is no value.
                         {"=INDEX(G1:G12,2):INDEX(G1:G12,2)", "3"},
                         {"=INDEX(G1:G12,2):INDEX(G1:G12,3)", "#VALUE!"},
                         {"=SUM(INDEX(G1:G12,20):G1)", "#REF!"},
                         {"=SUM(G1:INDEX({1,2},1))", "#VALUE!"},
                         {"=SUM(A1:INDEX(Data!A1:A2,1))", "#REF!"},
                         {"=SUM((A1:A3,C1:C3))", "606"},
                         {"=SUM(Both)", "606"},
                         {"=COUNT((A1:A3,C1:C3))", "6"},
                         {"=MIN((C1:C3,A1:A3))", "1"},
                         {"=COUNTA((A1:B3,G1))", "5"},
                         {"=SUM((A1:A3,G1:INDEX(G1:G12,2)))", "10"},
                         {"=SUM((A1:A3,#REF!))", "#REF!"},
                         {"=(A1:A3,C1:C3)", "#VALUE!"},
                         {"=SUM(Self)", "#CIRC!"},
                     });
}

// Every function, given a list of references (INDIRECT of several texts) at
// each of its first positions, answers with a value: the criteria functions
// and N one per reference, the others the list's values or an error, never
// a fault (the sanitizer build runs this).
TEST(LookupFunctions, EveryFunctionTakesAListOfReferences) {
    FakeCellResolver cells;
    cells.set("Data!A1", "x").set("Data!A2", "2").set("Data!A3", "y");
    cells.set("Data!B1", "4").set("Data!B2", "x").set("Data!B3", "6");
    const QString lists[] = {QStringLiteral("INDIRECT({\"Data!A1\",\"Data!B1\"})"),
                             QStringLiteral("INDIRECT({\"Data!A1:A3\";\"Data!B1:B3\"})"),
                             QStringLiteral("INDIRECT({\"Data!A1\",\"nonsense\"})")};
    for (const BuiltinFunction* f : FunctionLibrary::all()) {
        const int count = std::max(f->minArgs, 1);
        for (int at = 0; at < std::min(count, 4); ++at) {
            for (const QString& list : lists) {
                QStringList args;
                for (int k = 0; k < count; ++k)
                    args.append(k == at ? list : QStringLiteral("1"));
                const QString formula = u'=' + f->name.toString() + u'(' + args.join(u',') + u')';
                SCOPED_TRACE(formula.toStdString());
                const FormulaValue v = cells.evaluate(formula);
                EXPECT_FALSE(v.isError() && v.errorValue().kind() == FormulaError::SyntaxError);
            }
        }
    }
    expectAll(cells, {
                         {"=SUM(COUNTIF(INDIRECT({\"Data!A1:A3\";\"Data!B1:B3\"}),\"x\"))", "2"},
                         {"=SUM(N(INDIRECT({\"Data!A2\",\"Data!B1\"})))", "6"},
                         {"=SUM(INDIRECT({\"Data!A2\",\"Data!B1\"}))", "6"},
                     });
}
