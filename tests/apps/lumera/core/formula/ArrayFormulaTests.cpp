#include "formula/WorkbookRecalc.h"
#include "model/LumeraDocument.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <span>
#include <vector>

// Array formulas as other programs' files hold them, and the arguments of
// SUMPRODUCT, computed element by element: every expected value is the one
// both other spreadsheet programs give for the same workbook.

namespace {

// One sheet of data; formulas go in column K, each as an array formula over
// its own range (one cell unless told) or as a plain formula.
class ArraySheet {
public:
    explicit ArraySheet(int rows = 40, int cols = 20) {
        m_doc.sheets = {LumeraDocument::newSheet(QStringLiteral("Sheet1"), rows, cols)};
    }
    ArraySheet& set(const char* ref, const char* text) {
        cell(ref)->setValue(QString::fromUtf8(text));
        return *this;
    }
    // An array formula covering `rows` x `cols` cells from `ref`, with a stale
    // cached result in each, as a file gives it.
    ArraySheet& array(const char* ref, const char* formula, int rows = 1, int cols = 1) {
        const auto p = *LumeraDocument::parseCellRef(QString::fromLatin1(ref));
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                Cell* target = m_doc.sheets[0].cellPtr(p.row + r, p.col + c);
                target->setComputedValue(QStringLiteral("99"));
                if (r || c)
                    target->setSpillResult(true);
            }
        }
        Cell* origin = cell(ref);
        origin->setValue(QString::fromUtf8(formula));
        origin->setComputedValue(QStringLiteral("99"));
        origin->setArrayRange(rows, cols);
        return *this;
    }
    void recalculate() { WorkbookRecalc::recalculateAll(m_doc); }
    QString shown(const char* ref) { return cell(ref)->displayValue(); }

    // The data: A1:A6 = 5, 3, blank, 10, -2, 7; B1:B6 = x, yy, blank,
    // zzz, x, blank; G1:G6 = 1, 3, 5, 7, 9, 11; H1 = hello.
    ArraySheet& withData() {
        const char* a[] = {"5", "3", "", "10", "-2", "7"};
        const char* b[] = {"x", "yy", "", "zzz", "x", ""};
        for (int r = 0; r < 6; ++r) {
            const QByteArray row = QByteArray::number(r + 1);
            set("A" + row, a[r])
                .set("B" + row, b[r])
                .set("G" + row, QByteArray::number(2 * r + 1).constData());
        }
        return set("H1", "hello");
    }

    LumeraDocument m_doc;

private:
    ArraySheet& set(const QByteArray& ref, const char* text) { return set(ref.constData(), text); }
    Cell* cell(const char* ref) {
        const auto p = LumeraDocument::parseCellRef(QString::fromLatin1(ref));
        return m_doc.sheets[0].cellPtr(p->row, p->col);
    }
};

struct Case {
    const char* formula; // "{...}" for an array formula, else a plain one
    const char* shown;
};

// Each case in its own cell of column K; each result as the cell shows it.
void expectCases(ArraySheet& sheet, std::span<const Case> cases) {
    for (size_t i = 0; i < cases.size(); ++i) {
        const QByteArray ref = "K" + QByteArray::number(qsizetype(i + 1));
        const QByteArray f = cases[i].formula;
        if (f.startsWith('{'))
            sheet.array(ref.constData(), ("=" + f.mid(1, f.size() - 2)).constData());
        else
            sheet.set(ref.constData(), ("=" + f).constData());
    }
    sheet.recalculate();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].formula);
        EXPECT_EQ(sheet.shown(("K" + QByteArray::number(qsizetype(i + 1))).constData()),
                  QString::fromUtf8(cases[i].shown));
    }
}

} // namespace

// A blank element is what a blank cell is alone: the empty text to "=", "<>"
// and "&", 0 to arithmetic; and a blank element of a result shows 0.
TEST(ArrayFormulas, ABlankElementReadsAsABlankCell) {
    ArraySheet sheet;
    sheet.withData();
    const Case cases[] = {
        {"SUMPRODUCT(--(B1:B6<>\"\"))", "4"},
        {"SUMPRODUCT((B1:B6=\"\")*1)", "2"},
        {"{SUM(--(B1:B6=\"\"))}", "2"},
        {"{SUM(IF(B1:B6=\"\",1,0))}", "2"},
        {"{SUM(LEN(B3:B4&\"\"))}", "3"},
        {"{SUM(A1:A6*2)}", "46"},
        {"{SUM(IF(A1:A6<>\"\",1,0))}", "5"},
        {"{SUM(VALUE(A1:A4))}", "18"},
        {"VALUE(A3)", "0"},
    };
    expectCases(sheet, cases);

    sheet.array("M1", "=A2:A4", 3);
    sheet.array("N1", "=B2:B4&\"!\"", 3);
    sheet.recalculate();
    EXPECT_EQ(sheet.shown("M2"), "0");
    EXPECT_EQ(sheet.shown("N2"), "!");
}

// IF without an else part gives FALSE for the rows that fail, and aggregates
// over an array skip logical values.
TEST(ArrayFormulas, AggregatesSkipTheLogicalValuesOfAnArray) {
    ArraySheet sheet;
    sheet.withData();
    const Case cases[] = {
        {"{AVERAGE(IF(A1:A6>3,A1:A6))}", "7.333333333333333"},
        {"{AVERAGE(IF(A1:A6>100,A1:A6))}", "#DIV/0!"},
        {"{MIN(IF(A1:A6>3,A1:A6))}", "5"},
        {"{MAX(IF(A1:A6<0,A1:A6))}", "-2"},
        {"{COUNT(IF(A1:A6>3,A1:A6))}", "3"},
        {"{PRODUCT(IF(A1:A6>3,A1:A6))}", "350"},
        {"{MEDIAN(IF(A1:A6>3,A1:A6))}", "7"},
        {"{SMALL(IF(A1:A6>3,A1:A6),1)}", "5"},
        {"{LARGE(IF(A1:A6>3,A1:A6),3)}", "5"},
        {"{STDEV(IF(A1:A6>3,A1:A6))}", "2.516611478423583"},
        {"{VAR(IF(A1:A6>3,A1:A6))}", "6.333333333333333"},
        {"{VARP(IF(A1:A6>3,A1:A6))}", "4.222222222222222"},
        {"{PERCENTILE(IF(A1:A6>3,A1:A6),0.5)}", "7"},
        {"{DEVSQ(IF(A1:A6>3,A1:A6))}", "12.666666666666666"},
        {"{AVEDEV(IF(A1:A6>3,A1:A6))}", "1.7777777777777777"},
        {"{TRIMMEAN(IF(A1:A6>3,A1:A6),0)}", "7.333333333333333"},
        {"{SUM(IF(A1:A6>3,A1:A6))}", "22"},
        {"{SUM(IF(A1:A6>3,TRUE))}", "0"},
        {"{GEOMEAN(IF(A1:A6>3,A1:A6))}", "7.047298732064893"},
    };
    expectCases(sheet, cases);
}

// INDIRECT given several texts gives a list of references: the criteria
// functions and N take it one reference at a time, as they take an array of
// criteria, in any formula; any other function is #VALUE!, never the first
// reference alone.
TEST(ArrayFormulas, IndirectOfSeveralTextsGivesAListOfReferences) {
    ArraySheet sheet(60);
    // Jan, Feb and Mar: A2:A8 = x, y, x, y, z, x, blank; B2:B8 = 10, 5, 50,
    // 5, 1, 60, 7 times 1, 2 and 3 ("x" adds to 120, 240 and 360).
    const char* keys[] = {"x", "y", "x", "y", "z", "x", ""};
    const int amounts[] = {10, 5, 50, 5, 1, 60, 7};
    const char* months[] = {"Jan", "Feb", "Mar"};
    for (int m = 0; m < 3; ++m) {
        LumeraDocument::Sheet month = LumeraDocument::newSheet(QString::fromLatin1(months[m]), 20, 5);
        for (int r = 0; r < 7; ++r) {
            month.cellPtr(r + 1, 0)->setValue(QString::fromLatin1(keys[r]));
            month.cellPtr(r + 1, 1)->setValue(QString::number(amounts[r] * (m + 1)));
        }
        sheet.m_doc.sheets.append(month);
        sheet.set(QByteArray("S" + QByteArray::number(m + 1)).constData(), months[m]);
    }
    NamedRange list;
    list.name = QStringLiteral("SheetList");
    list.sheetName = QStringLiteral("Sheet1");
    list.startCol = list.endCol = 18;
    list.startRow = 0;
    list.endRow = 2;
    sheet.m_doc.namedRanges = {list};
    const Case cases[] = {
        {"SUMPRODUCT(SUMIF(INDIRECT(\"'\"&SheetList&\"'!A2:A8\"),\"x\",INDIRECT(\"'\"&SheetList&\"'!B2:B8\")))", "720"},
        {"SUMPRODUCT(COUNTIF(INDIRECT(SheetList&\"!A2:A8\"),\"y\"))", "6"},
        {"SUMPRODUCT(N(INDIRECT(SheetList&\"!B2\")))", "60"},
        {"{SUM(SUMIF(INDIRECT(\"'\"&SheetList&\"'!A2:A8\"),\"x\",INDIRECT(\"'\"&SheetList&\"'!B2:B8\")))}", "720"},
        {"{SUM(COUNTIF(INDIRECT(SheetList&\"!A2:A8\"),\"y\"))}", "6"},
        {"{SUM(N(INDIRECT(SheetList&\"!B2\")))}", "60"},
        {"SUM(SUMIF(INDIRECT({\"Jan\",\"Feb\",\"Mar\"}&\"!A2:A8\"),\"x\",INDIRECT({\"Jan\",\"Feb\",\"Mar\"}&\"!B2:B8\")))", "720"},
        {"SUM(COUNTIF(INDIRECT({\"Jan\";\"Feb\";\"Mar\"}&\"!A2:A8\"),\"y\"))", "6"},
        {"SUM(N(INDIRECT({\"Jan!B2\",\"Feb!B2\",\"Mar!B2\"})))", "60"},
        {"SUMPRODUCT(SUMIFS(INDIRECT(SheetList&\"!B2:B8\"),INDIRECT(SheetList&\"!A2:A8\"),\"x\"))", "720"},
        {"SUMPRODUCT(COUNTIFS(INDIRECT(SheetList&\"!A2:A8\"),\"x\",INDIRECT(SheetList&\"!B2:B8\"),\">20\"))", "7"},
        {"SUMPRODUCT(AVERAGEIF(INDIRECT(SheetList&\"!A2:A8\"),\"x\",INDIRECT(SheetList&\"!B2:B8\")))", "240"},
        {"SUMPRODUCT(AVERAGEIFS(INDIRECT(SheetList&\"!B2:B8\"),INDIRECT(SheetList&\"!A2:A8\"),\"x\"))", "240"},
        {"SUMPRODUCT(MAXIFS(INDIRECT(SheetList&\"!B2:B8\"),INDIRECT(SheetList&\"!A2:A8\"),\"x\"))", "360"},
        {"SUMPRODUCT(MINIFS(INDIRECT(SheetList&\"!B2:B8\"),INDIRECT(SheetList&\"!A2:A8\"),\"x\"))", "60"},
        // An array of criteria pairs with the list; a whole column per sheet.
        {"SUMPRODUCT(COUNTIF(INDIRECT(SheetList&\"!A2:A8\"),{\"x\";\"y\";\"z\"}))", "6"},
        {"{SUM(COUNTIFS(INDIRECT(SheetList&\"!A2:A8\"),\"x\",INDIRECT(SheetList&\"!B2:B8\"),\">\"&{20;50;100}))}", "6"},
        {"SUMPRODUCT(COUNTIF(INDIRECT(SheetList&\"!A:A\"),\"x\"))", "9"},
        // One range beside the list serves every reference of it.
        {"SUMPRODUCT(COUNTIF(INDIRECT(SheetList&\"!A2:A8\"),Jan!A2))", "9"},
        // A plain cell shows the first of the results it spills.
        {"COUNTIF(INDIRECT({\"Feb\",\"Mar\"}&\"!A2:A8\"),\"x\")", "3"},
        // A text that names no reference, and a sheet the workbook lacks,
        // wherever it is read: the total never drops a month without a sign.
        {"SUMPRODUCT(COUNTIF(INDIRECT({\"Jan!A2:A8\",\"nonsense\"}),\"y\"))", "#REF!"},
        {"SUMPRODUCT(COUNTIF(INDIRECT({\"Jan\",\"Apr\"}&\"!A2:A8\"),\"y\"))", "#REF!"},
        {"SUMPRODUCT(SUMIF(INDIRECT({\"Jan\",\"Apr\"}&\"!A2:A8\"),\"x\",INDIRECT({\"Jan\",\"Apr\"}&\"!B2:B8\")))", "#REF!"},
        {"COUNTIF(INDIRECT(\"Apr!A2:A8\"),\"y\")", "#REF!"},
        {"SUMIF(INDIRECT(\"Apr!A2:A8\"),\"x\",INDIRECT(\"Apr!B2:B8\"))", "#REF!"},
        {"COUNTIFS(INDIRECT(\"Apr!A2:A8\"),\"x\")", "#REF!"},
        {"SUMIFS(Jan!B2:B8,INDIRECT(\"Apr!A2:A8\"),\"x\")", "#REF!"},
        {"AVERAGEIF(INDIRECT(\"Apr!A2:A8\"),\"x\",Jan!B2:B8)", "#REF!"},
        {"COUNTA(INDIRECT(\"Apr!A2:A8\"))", "#REF!"},
        {"VLOOKUP(\"x\",INDIRECT(\"Apr!A2:B8\"),2,FALSE)", "#REF!"},
        {"MATCH(\"x\",INDIRECT(\"Apr!A2:A8\"),0)", "#REF!"},
        {"COUNTIF(Apr!A2:A8,\"x\")", "#REF!"},
        {"IFERROR(COUNTIF(INDIRECT(\"Apr!A2:A8\"),\"y\"),-1)", "-1"},
        // The list is as large as its texts.
        {"{ROWS(INDIRECT(SheetList&\"!A2:A8\"))}", "3"},
        {"COLUMNS(INDIRECT({\"Jan\",\"Feb\"}&\"!A2:A8\"))", "2"},
        {"ROWS(INDIRECT(\"Jan!A2:A8\"))", "7"},
        // Read as a value, the list is the array of the cells' values; a
        // list naming several cells in one place is #VALUE!.
        {"SUMPRODUCT(INDIRECT(SheetList&\"!B2\"))", "60"},
        {"{SUM(INDIRECT(SheetList&\"!B2\"))}", "60"},
        {"SUM(INDIRECT({\"Jan!B2\",\"Feb!B2\"}))", "30"},
        {"INDIRECT({\"Feb!B2\",\"Jan!B2\"})", "20"},
        {"SUMPRODUCT(SUM(INDIRECT(SheetList&\"!B2:B8\")))", "#VALUE!"},
        {"SUM(INDIRECT({\"Jan!B2:B3\",\"Feb!B2\"}))", "#VALUE!"},
        {"VLOOKUP(\"x\",INDIRECT({\"Jan\",\"Feb\"}&\"!A2:B8\"),2,FALSE)", "#VALUE!"},
        {"SUM(INDIRECT({\"Jan!B2\"}))", "10"},
    };
    expectCases(sheet, cases);
}

// XLOOKUP brings the whole record it finds: into an array formula's cells,
// spilled from a plain cell, over whole columns; a key per element of an
// array formula finds one value each.
TEST(ArrayFormulas, XLookupGivesTheRowOfTheMatch) {
    ArraySheet sheet;
    const char* fruit[] = {"apple", "pear", "fig", "pear"};
    for (int r = 0; r < 4; ++r) {
        const QByteArray row = QByteArray::number(r + 1);
        sheet.set(("A" + row).constData(), fruit[r])
            .set(("B" + row).constData(), QByteArray::number(10 * (r + 1)).constData())
            .set(("C" + row).constData(), ("r" + row).constData())
            .set(("D" + row).constData(), ("0." + row).constData());
    }
    sheet.array("K1", "=XLOOKUP(\"pear\",A1:A4,B1:D4)", 1, 3);
    sheet.set("K3", "=XLOOKUP(\"pear\",A1:A4,B1:D4,,0,-1)");
    sheet.set("K5", "=XLOOKUP(\"fig\",A:A,B:D)");
    sheet.array("K7", "=XLOOKUP(A2:A3,A1:A4,B1:D4)", 2, 1);
    sheet.set("K10", "=XLOOKUP(\"plum\",A1:A4,B1:D4,,0,-1)");
    sheet.recalculate();
    const QStringList shown = {sheet.shown("K1"), sheet.shown("L1"), sheet.shown("M1"), sheet.shown("K3"),
                               sheet.shown("L3"), sheet.shown("M3"), sheet.shown("K5"), sheet.shown("M5"),
                               sheet.shown("K7"), sheet.shown("K8"), sheet.shown("K10")};
    EXPECT_EQ(shown, QStringList({"20", "r2", "0.2", "40", "r4", "0.4", "30", "0.3", "20", "30", "#N/A"}));
}

// ROW and COLUMN of a range give one number per row or column, in an array
// formula and in SUMPRODUCT; alone they give the first.
TEST(ArrayFormulas, RowAndColumnOfARangeGiveOneNumberEach) {
    ArraySheet sheet;
    sheet.withData();
    const Case cases[] = {
        {"{SUM(--MID(\"12345\",ROW(A1:A5),1))}", "15"},
        {"{MAX(IF(B1:B6=\"x\",ROW(B1:B6)))}", "5"},
        {"{MIN(IF(B1:B6=\"\",ROW(B1:B6)))}", "3"},
        {"{SUM(IF(MOD(ROW(G1:G12),2)=0,G1:G12))}", "21"},
        {"{SUM(ROW(INDIRECT(\"1:\"&LEN(H1))))}", "15"},
        {"{SUM(COLUMN(A1:D1))}", "10"},
        {"{SUM(COLUMN(A1:C3)*ROW(A1:C3))}", "36"},
        {"SUMPRODUCT(ROW(A1:A5)*A1:A5)", "41"},
        {"ROW(A3:A5)", "3"},
    };
    expectCases(sheet, cases);

    sheet.array("M1", "=ROW(A3:A5)", 3);
    sheet.recalculate();
    EXPECT_EQ(sheet.shown("M3"), "5");
}

// The criteria of COUNTIF, SUMIF, AVERAGEIF and the *IFS functions are single
// values: an array of criteria is taken element by element, the ranges read
// as they stand.
TEST(ArrayFormulas, AnArrayOfCriteriaIsTakenElementByElement) {
    ArraySheet sheet;
    sheet.withData();
    const Case cases[] = {
        {"{SUM(COUNTIF(G1:G6,{1,3,5}))}", "3"},
        {"{SUM(SUMIF(G1:G6,{1,3},A1:A6))}", "8"},
        {"{SUM(1/COUNTIF(G1:G6,G1:G6))}", "6"},
        {"{SUM(--(COUNTIF(G1:G3,G1:G6)>0))}", "3"},
        {"{SUM(COUNTIF(G1:G6,\">\"&G1:G6))}", "15"},
        {"{SUM(AVERAGEIF(G1:G6,{1,3}))}", "4"},
        {"{SUM(COUNTIFS(G1:G6,\">\"&{2,6},A1:A6,\">0\"))}", "5"},
        {"{SUM(SUMIFS(A1:A6,G1:G6,{1,3,9}))}", "6"},
        {"{SUM(MAXIFS(A1:A6,G1:G6,{1,3,9}))}", "6"},
        {"SUMPRODUCT(SUMIF(G1:G6,G1:G3))", "9"},
    };
    expectCases(sheet, cases);

    sheet.array("M1", "=COUNTIF(G1:G6,G1:G6)", 6);
    sheet.recalculate();
    EXPECT_EQ(sheet.shown("M6"), "1");
}

// The arguments that take one value (the k of LARGE, the key of MATCH and
// VLOOKUP, the number of RANK, the end of NETWORKDAYS) take each element of
// an array given for them, the list or table beside them read whole.
TEST(ArrayFormulas, ArgumentsOfOneValueTakeEachElement) {
    ArraySheet sheet;
    sheet.withData();
    const char* names[] = {"ant", "bee", "cat", "dog", "eel", "fox"};
    for (int r = 0; r < 6; ++r)
        sheet.set(("I" + QByteArray::number(r + 1)).constData(), names[r]);
    const Case cases[] = {
        {"{SUM(LARGE(G1:G6,{1,2,3}))}", "27"},
        {"SUMPRODUCT(LARGE(G1:G6,{1,2,3}))", "27"},
        {"{SUM(SMALL(G1:G6,{1,2}))}", "4"},
        {"{AVERAGE(LARGE(G1:G6,ROW(A1:A3)))}", "9"},
        {"{SUM(LARGE(G1:G6,{1,7}))}", "#NUM!"},
        {"{SUM(IFERROR(LARGE(G1:G6,{1,7}),0))}", "11"},
        {"{SUM(PERCENTILE(G1:G6,{0.25,0.75}))}", "12"},
        {"{SUM(QUARTILE(G1:G6,{1,3}))}", "12"},
        {"{SUM(RANK(G1:G3,G1:G6))}", "15"},
        {"{SUM(RANK(G1:G3,G:G,1))}", "6"},
        {"{SUM(--ISNUMBER(MATCH(I1:I6,{\"bee\",\"dog\"},0)))}", "2"},
        {"{SUM(--ISNUMBER(MATCH(B:B,{\"x\",\"zzz\"},0)))}", "3"},
        {"{SUM(MATCH({\"bee\",\"dog\"},I1:I6,0))}", "6"},
        {"SUMPRODUCT(MATCH({4,8},G1:G6))", "6"},
        {"{SUM(VLOOKUP({1,5},G1:G6,1,FALSE))}", "6"},
        {"{SUM(HLOOKUP({\"b\",\"c\"},{\"a\",\"b\",\"c\";1,2,3},2,FALSE))}", "5"},
        {"{SUM(NETWORKDAYS(45292,{45296,45299}))}", "11"},
        {"{INDEX(I1:I6,SMALL(IF(G1:G6>4,ROW(G1:G6)),{1,2}))}", "cat"},
        {"{SUM(INDEX(G1:G6,{1,2,3}))}", "9"},
        {"{SUM(CHOOSE({1,2},G1:G3,A1:A3))}", "17"},
        {"{SUM(CHOOSE(2,G1:G2,A1:A4))}", "18"},
        {"{VLOOKUP(\"cat\",CHOOSE({1,2},I1:I6,G1:G6),2,FALSE)}", "5"},
    };
    expectCases(sheet, cases);

    sheet.array("M1", "=INDEX(I1:I6,SMALL(IF(G1:G6>4,ROW(G1:G6)),{1,2}))", 1, 2);
    sheet.array("M2", "=MATCH(I1:I3,I3:I6,0)", 3);
    sheet.recalculate();
    EXPECT_EQ(sheet.shown("N1"), "dog");
    EXPECT_EQ(sheet.shown("M2"), "#N/A");
    EXPECT_EQ(sheet.shown("M4"), "1");
}

// Arrays a formula builds element by element are picked by position like any
// other (INDEX of a one-row array takes the one position as its column), in a
// cell, an array formula and SUMPRODUCT; an operator or CHOOSE over an array
// constant's elements gives an array in any formula; a 0 row or column of
// INDEX is every row or column.
TEST(ArrayFormulas, ComputedArraysArePickedByPosition) {
    ArraySheet sheet;
    sheet.withData();
    const char* names[] = {"ant", "bee", "cat", "dog", "eel", "fox"};
    for (int r = 0; r < 6; ++r)
        sheet.set(("I" + QByteArray::number(r + 1)).constData(), names[r]);
    sheet.set("N1", "10").set("O1", "20").set("P1", "30");
    const Case cases[] = {
        {"INDEX(LARGE(G1:G6,{1,2,3}),2)", "9"},
        {"INDEX(LARGE(G1:G6,{1;2;3}),3)", "7"},
        {"INDEX(SEQUENCE(1,5),3)", "3"},
        {"SUM(INDEX(ROUND({1.5,2.5},0),1))", "2"},
        {"{INDEX(N1:P1*2,2)}", "40"},
        {"SUMPRODUCT(INDEX(N1:P1*2,2))", "40"},
        {"INDEX(N1:P1*2,2)", "40"},
        {"{INDEX(A:A*2,1000)}", "0"},
        {"VLOOKUP(\"cat\",CHOOSE({1,2},I1:I6,G1:G6),2,FALSE)", "5"},
        {"SUM(CHOOSE({1,2},1,2))", "3"},
        {"SUM(1*MID(\"12345\",{1,3,5},1))", "9"},
        {"SUM(LEFT({\"12\",\"34\"},1)*1)", "4"},
        {"SUM(-{1,2,3})", "-6"},
        {"SUM({50,25}%)", "0.75"},
        {"SUM(INDEX(A1:G6,0,7))", "36"},
        {"MATCH(5,INDEX(A1:G6,0,7),0)", "3"},
        {"SUM(INDEX(A1:G6,4,0))", "17"},
        {"SUMPRODUCT(INDEX(A1:G6,0,7)*2)", "72"},
        {"{SUM(INDEX(G1:G6*2,0,1))}", "72"},
        {"SUM(INDEX({1,2;3,4},0,2))", "6"},
        {"SUM(INDEX({1,2;3,4},2,0))", "7"},
    };
    expectCases(sheet, cases);
}

// An array is an array however it was made: an array constant, or an array
// an operator, a function, a name or a LET value computes, given where one
// value is asked, is taken element by element in any formula. A formula that
// reduces it gives in a cell, inside or outside the rows of the ranges it
// reads, what it gives as an array formula (both other programs' value
// there); one that keeps an array spills.
TEST(ArrayFormulas, AComputedArrayIsTakenElementByElementInAnyCell) {
    ArraySheet sheet(40, 60);
    // A2:A6 = apple pie, pear, fig, kiwi, plum; B2:B4 = 12, 3.5, 7.
    sheet.set("A2", "apple pie").set("A3", "pear").set("A4", "fig").set("A5", "kiwi").set("A6", "plum");
    sheet.set("B2", "12").set("B3", "3.5").set("B4", "7");
    NamedRange words;
    words.name = QStringLiteral("Words");
    words.formula = QStringLiteral("{\"apple\",\"pear\"}&\"\"");
    sheet.m_doc.namedRanges = {words};
    const Case cases[] = {
        {"OR(ISNUMBER(SEARCH({\"apple\",\"pear\"},A2)))", "TRUE"},
        {"AND(ISNUMBER(MATCH({\"pear\",\"fig\"},A2:A6,0)))", "TRUE"},
        {"SUM(ISNUMBER(MATCH({\"pear\",\"fig\"},A2:A6,0))*1)", "2"},
        {"ROUND(3.14159,{1;2}*2)", "3.14"},
        {"YEAR({45000;45100}+1)", "2023"},
        {"TEXT(TRANSPOSE(B2:B4),\"0.0\")", "12.0"},
        {"CONCAT(LEFT(TRANSPOSE(A2:A4),1))", "apf"},
        {"SUM(CHOOSE(SEQUENCE(2),B2,B3))", "15.5"},
        // IFS and SWITCH pick element by element, as IF does.
        {"SUM(IFS(TRANSPOSE(B2:B4)>5,10,TRUE,1))", "21"},
        {"SUM(SWITCH(TRANSPOSE(A3:A5),\"pear\",10,\"kiwi\",20,0))", "30"},
        {"SUM(SWITCH(\"fig\",TRANSPOSE(A3:A4),1,0))", "1"},
        {"NPV({0;0.5}+0,B2:B4)", "22.5"},
        {"SUM(SUBTOTAL({9;4}+0,B2:B4))", "34.5"},
        {"SUM(ISNUMBER(SEARCH(Words,\"pear and apple\"))*1)", "2"},
        // An expression as INDEX's first argument is an array, not a reference.
        {"MAX(INDEX((A2:A6=\"pear\")*B2:B6,0))", "3.5"},
        {"LET(x,B2:B4*2,MAX(x))", "24"},
    };
    // Each case typed in row 3 (inside A2:A6) and row 20, and as an array
    // formula in row 30, each in its own column with room to spill.
    const auto at = [](int row, size_t i) { return LumeraDocument::cellLabel(3 + 3 * int(i), row - 1).toLatin1(); };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QByteArray formula = QByteArray("=") + cases[i].formula;
        sheet.set(at(3, i).constData(), formula.constData()).set(at(20, i).constData(), formula.constData());
        sheet.array(at(30, i).constData(), formula.constData());
    }
    sheet.set("D6", "taken");
    sheet.set("D5", "=ROUND(3.14159,{1;2}*2)");
    sheet.recalculate();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].formula);
        for (int row : {3, 20, 30})
            EXPECT_EQ(sheet.shown(at(row, i).constData()), QString::fromUtf8(cases[i].shown)) << "row " << row;
    }
    // What stays an array spills, or shows #SPILL! where the cells are taken.
    EXPECT_EQ(sheet.shown("M4"), "3.1416");
    EXPECT_EQ(sheet.shown("T20"), "3.5");
    EXPECT_EQ(sheet.shown("D5"), "#SPILL!");
}

// Only a range intersects where one value is asked: an operator over a range
// in a cell reads the cell in the formula's row (#VALUE! outside) before any
// array beside it counts, as an IF's condition does; a criterion that reads a
// range there outside its rows makes the call #VALUE!.
TEST(ArrayFormulas, ARangeStillGivesItsCellInTheFormulasRow) {
    ArraySheet sheet(40, 40);
    sheet.set("A2", "apple").set("A3", "pear").set("A4", "fig");
    sheet.set("B2", "12").set("B3", "3.5").set("B4", "7");
    const struct {
        const char* formula;
        const char* inRow3;
        const char* inRow20;
    } cases[] = {
        {"B2:B4*2", "7", "#VALUE!"},
        {"LEN(A2:A4)", "4", "#VALUE!"},
        {"SUM(IF(B2:B4>5,1,0))", "0", "#VALUE!"},
        {"ROUND(B2:B4*{1;2},0)", "4", "#VALUE!"},
        {"SUM(ROUND(B2:B4*{1;2},0))", "11", "#VALUE!"},
        {"COUNTIF(B2:B4,\">\"&B2:B4)", "2", "#VALUE!"},
        {"SUMIF(B2:B4,\"<\"&B2:B4,B2:B4)", "0", "#VALUE!"},
        {"COUNTIF(A2:A4,A2:A4&\"\")", "1", "#VALUE!"},
        {"COUNTIF(A2:A4,IFERROR(A2:A4&\"\",\"fig\"))", "1", "1"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QByteArray formula = QByteArray("=") + cases[i].formula;
        sheet.set(LumeraDocument::cellLabel(3 + 3 * int(i), 2).toLatin1().constData(), formula.constData());
        sheet.set(LumeraDocument::cellLabel(3 + 3 * int(i), 19).toLatin1().constData(), formula.constData());
    }
    sheet.recalculate();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].formula);
        EXPECT_EQ(sheet.shown(LumeraDocument::cellLabel(3 + 3 * int(i), 2).toLatin1().constData()),
                  QString::fromUtf8(cases[i].inRow3));
        EXPECT_EQ(sheet.shown(LumeraDocument::cellLabel(3 + 3 * int(i), 19).toLatin1().constData()),
                  QString::fromUtf8(cases[i].inRow20));
    }
}

// An error element passes through comparisons and the signs: --(C1:C3>2)
// keeps each element's own error.
TEST(ArrayFormulas, AnErrorElementKeepsItsError) {
    ArraySheet sheet;
    sheet.set("C1", "=NA()").set("C2", "4").set("C3", "=1/0");
    const Case cases[] = {
        {"{SUM(--(C1:C3>2))}", "#N/A"},
        {"SUMPRODUCT(--(C2:C3>2))", "#DIV/0!"},
        {"{SUM(IFERROR(--(C1:C3>2),10))}", "21"},
        {"{SUM(IF(ISNA(-C1:C3),1,0))}", "1"},
        {"{SUM(IF(ISERROR(+C1:C3%),1,0))}", "2"},
    };
    expectCases(sheet, cases);
}

// VLOOKUP and HLOOKUP search an inline array as they search a range.
TEST(ArrayFormulas, TableLookupsSearchAnInlineArray) {
    ArraySheet sheet;
    const Case cases[] = {
        {"VLOOKUP(2,{1,\"a\";2,\"b\"},2,FALSE)", "b"},
        {"VLOOKUP(2.5,{1,\"a\";2,\"b\";3,\"c\"},2)", "b"},
        {"VLOOKUP(0,{1,\"a\";2,\"b\"},2)", "#N/A"},
        {"VLOOKUP(\"x\",{1,\"a\";2,\"b\"},2,FALSE)", "#N/A"},
        {"VLOOKUP(2,{1,\"a\";2,\"b\"},3,FALSE)", "#REF!"},
        {"VLOOKUP(2,{1,\"a\";2,\"b\"},0,FALSE)", "#VALUE!"},
        {"HLOOKUP(4,{1,3,5;\"a\",\"b\",\"c\"},2,TRUE)", "b"},
        {"HLOOKUP(5,{1,3,5;\"a\",\"b\",\"c\"},2,FALSE)", "c"},
    };
    expectCases(sheet, cases);
}

// A legacy array formula keeps its own range: a larger result is cut to it,
// never spilled past it, and a smaller one fills it as it always did.
TEST(ArrayFormulas, ALegacyArrayFormulaKeepsItsOwnRange) {
    ArraySheet sheet;
    sheet.withData().set("M5", "42");
    sheet.array("M1", "=ROW(A1:A5)", 3);
    sheet.array("N1", "=B1:B6&\"\"", 4);
    sheet.array("O1", "=ROW(A1:A3)*10");
    sheet.array("P1", "=A1:A2", 3, 2);
    sheet.recalculate();
    const struct {
        const char* ref;
        const char* shown;
    } cells[] = {
        {"M1", "1"}, {"M3", "3"},  {"M4", ""}, {"M5", "42"}, {"N3", ""},  {"N4", "zzz"},  {"N5", ""},
        {"N6", ""},  {"O1", "10"}, {"O2", ""}, {"P2", "3"},  {"Q2", "3"}, {"P3", "#N/A"},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.ref);
        EXPECT_EQ(sheet.shown(c.ref), QString::fromUtf8(c.shown));
    }
}

// A whole column is whole: the rows past those the sheet stores count as
// blanks, without being made, and ranges line up by their position.
TEST(ArrayFormulas, AWholeColumnIsWhole) {
    ArraySheet sheet;
    // Eight filled cells in A1:A10; B1:B4 = 1, 2, 3, 4.
    const char* a[] = {"1", "2", "x", "", "4", "5", "x", "", "7", "8"};
    for (int r = 0; r < 10; ++r)
        sheet.set(("A" + QByteArray::number(r + 1)).constData(), a[r]);
    for (int r = 0; r < 4; ++r)
        sheet.set(("B" + QByteArray::number(r + 1)).constData(), QByteArray::number(r + 1).constData());
    // Another sheet of other heights.
    sheet.m_doc.sheets.append(LumeraDocument::newSheet(QStringLiteral("Other"), 3, 2));
    sheet.m_doc.sheets[1].cellPtr(0, 0)->setValue(QStringLiteral("10"));
    sheet.m_doc.sheets[1].cellPtr(1, 0)->setValue(QStringLiteral("20"));
    const Case cases[] = {
        {"COUNTBLANK(A:A)", "1048568"},
        {"{SUM(--ISBLANK(A:A))}", "1048568"},
        {"{MAX(IF(A:A=\"\",ROW(A:A)))}", "1048576"},
        {"{MIN(IF(A:A=\"\",ROW(A:A)))}", "4"},
        {"{SUM(IF(A:A<>\"\",1))}", "8"},
        {"{COUNT(IF(A:A=\"\",1))}", "1048568"},
        {"{ROWS(A:A*1)}", "1048576"},
        {"COUNTIF(A:A,\"\")", "1048568"},
        {"COUNTIF(A:A,\"<>x\")", "1048574"},
        {"COUNTIFS(A:A,\"\",B:B,\"\")", "1048567"},
        {"SUMIF(A:A,\"\",B:B)", "4"},
        {"COUNTBLANK(A1:B1048576)", "2097140"},
        {"COUNTA(A:A)", "8"},
        {"SUMPRODUCT(A1:A1048575,B2:B1048576)", "8"},
        {"SUMPRODUCT(B2:B1048576-B1:B1048575)", "-1"},
        {"SUMPRODUCT((A:A=\"x\")*B:B)", "3"},
        {"SUMPRODUCT(A:A,Other!A:A)", "50"},
        {"{SUM(LEN(A:A))}", "8"},
        {"{SUM(IFERROR(A:A/B:B,0))}", "2"},
    };
    expectCases(sheet, cases);
}

// Every row of a column stored: whole columns still fit.
TEST(ArrayFormulas, AColumnOfEveryRowFits) {
    ArraySheet sheet(kMaxRows, 3);
    Sheet& cells = sheet.m_doc.sheets[0];
    for (int r = 0; r < kMaxRows; ++r) {
        cells.cellPtr(r, 0)->setValue(r % 4 == 0 ? QStringLiteral("x") : QString());
        cells.cellPtr(r, 1)->setValue(QStringLiteral("2"));
    }
    const char* formulas[][2] = {
        {"=COUNTA(A:A)", "262144"},
        {"=COUNTBLANK(A:A)", "786432"},
        {"=SUMPRODUCT((A:A=\"x\")*B:B)", "524288"},
    };
    const char* arrays[][2] = {
        {"=SUM(LEN(A:A))", "262144"},
        {"=SUM(--ISBLANK(A:A))", "786432"},
        {"=SUM(IFERROR(A:A/B:B,0))", "0"},
    };
    for (int i = 0; i < 3; ++i) {
        cells.cellPtr(i, 2)->setValue(QString::fromLatin1(formulas[i][0]));
        Cell* array = cells.cellPtr(i + 3, 2);
        array->setValue(QString::fromLatin1(arrays[i][0]));
        array->setArrayFormula(true);
    }
    sheet.recalculate();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sheet.shown(("C" + QByteArray::number(i + 1)).constData()),
                  QString::fromLatin1(formulas[i][1]));
        EXPECT_EQ(sheet.shown(("C" + QByteArray::number(i + 4)).constData()),
                  QString::fromLatin1(arrays[i][1]));
    }
}

// Where a size limit still applies, its error is the formula's result
// whatever wraps it: IFERROR does not hide it.
TEST(ArrayFormulas, ASizeLimitIsNoErrorIferrorHides) {
    ArraySheet sheet;
    sheet.withData();
    const Case cases[] = {
        // Seventeen whole columns: past the elements an array may have.
        {"{SUM(IFERROR(L:AB*1,0))}", "#NUM!"},
        {"{IFERROR(ROWS(L:AB&\"\"),-1)}", "#NUM!"},
        {"IFERROR(SUMPRODUCT(L:AB*1),\"big\")", "#NUM!"},
        // Three whole columns of distinct values: past those it may hold.
        {"{SUM(IFERROR(ROW(A:A)*COLUMN(A:C),0))}", "#NUM!"},
        {"{IF(ISERROR(SUM(ROW(A:A)*COLUMN(A:C))),0,1)}", "#NUM!"},
        // A million texts of 30,000 characters: past the text an array may
        // make, stopped early.
        {"SUMPRODUCT(LEN(REPT(\"x\",30000)&ROW(A:B)))", "#NUM!"},
        {"IFERROR(SUMPRODUCT(LEN(REPT(\"x\",30000)&ROW(A:B))),1)", "#NUM!"},
        {"{SUM(LEN(REPT(\"x\",30000)&ROW(A:A)))}", "#NUM!"},
        // Within the limits, errors are hidden as ever.
        {"SUMPRODUCT(LEN(REPT(\"x\",300)&ROW(A1:A1000)))", "302893"},
        {"{SUM(IFERROR(A:A/0,1))}", "1048576"},
        {"{SUM(IFERROR(ROW(A:A)*COLUMN(A:B)/0,1))}", "2097152"},
    };
    expectCases(sheet, cases);
}

// An expression over whole columns costs the rows the sheet stores: the rows
// past them are one tail, counted and searched without being made. Each
// formula gives what it gives where every row of the columns is made one by
// one (the same data with a cell stored in the sheet's last row, in a column
// no formula reads): in a plain cell inside the data's rows, and as an array
// formula. The expected figures are those the made rows give; a few formulas,
// one for each way a tail is read, are computed both ways here as well.
namespace {

struct WholeColumnCase {
    const char* formula;
    const char* plain;
    const char* array;
    bool alsoMade = false; // computed over made rows too, in the test
};

const WholeColumnCase kWholeColumnCases[] = {
    {"MATCH(1,(Data!A:A=\"x\")*(Data!B:B=2),0)", "3", "3"},
    {"INDEX(Data!D:D,MATCH(1,(Data!A:A=\"x\")*(Data!B:B=2),0))", "d3", "d3"},
    {"MATCH(1,(Data!A:A=\"none\")*1,0)", "#N/A", "#N/A"},
    // Found past the stored rows, and what stands there.
    {"MATCH(0,(Data!C:C<>\"\")*1,0)", "13", "13", true},
    {"INDEX(Data!D:D,MATCH(0,(Data!C:C<>\"\")*1,0))&\"|\"", "|", "|"},
    {"MATCH(TRUE,Data!A:A=\"\",0)", "4", "4"},
    {"MATCH(TRUE,Data!C:C=\"\",0)", "13", "13"},
    {"MATCH(\"\",Data!A:A&\"\",0)", "4", "4"},
    {"MATCH(\"x\",Data!A:A&\"\",0)", "1", "1"},
    {"INDEX((Data!A:A=\"x\")*1,1000000)", "0", "0"},
    // Approximate searches halve through the tail as through made rows.
    {"MATCH(2,Data!B:B*1,1)", "1048576", "1048576"},
    {"MATCH(3,Data!B:B*1,-1)", "#N/A", "#N/A"},
    {"MATCH(0,(Data!C:C<>\"\")*1,1)", "1048576", "1048576", true},
    {"MATCH(1,(Data!C:C<>\"\")*1,-1)", "12", "12"},
    {"MATCH(\"zz\",Data!C:C&\"\",1)", "1048576", "1048576"},
    {"XMATCH(1,(Data!A:A=\"x\")*(Data!B:B=2))", "3", "3"},
    {"XMATCH(0,(Data!C:C<>\"\")*1)", "13", "13"},
    {"XMATCH(5,Data!B:B*1,1)", "#N/A", "#N/A"},
    {"XMATCH(-1,Data!B:B*1,-1)", "#N/A", "#N/A"},
    {"XMATCH(0.5,(Data!C:C&\"\"=\"\")*1,-1)", "1", "1"},
    // Logical values are no numbers to a number key.
    {"XMATCH(0.5,Data!C:C&\"\"=\"\",-1)", "#N/A", "#N/A"},
    {"XLOOKUP(1,(Data!A:A=\"x\")*(Data!B:B=2),Data!D:D)", "d3", "d3"},
    {"XLOOKUP(0,(Data!C:C<>\"\")*1,Data!D:D,\"none\")&\"|\"", "|", "|"},
    {"XLOOKUP(0,(Data!C:C<>\"\")*1,Data!B:B+2)", "2", "2"},
    {"XLOOKUP(0.5,(Data!C:C<>\"\")*1,Data!B:B+2,\"none\",-1)", "2", "2"},
    {"XLOOKUP(\"x\",Data!A:A,Data!B:B*10)", "10", "10"},
    {"VLOOKUP(1,IF({1,0},(Data!A:A=\"x\")*(Data!B:B=2),Data!D:D),2,FALSE)", "d3", "d3"},
    {"VLOOKUP(0,IF({1,0},(Data!C:C<>\"\")*1,Data!B:B+2),2,TRUE)", "2", "2"},
    // Aggregates over the tail count each of its rows.
    {"SUMPRODUCT((Data!A:A=\"x\")*(Data!B:B=2))", "3", "3"},
    {"SUMPRODUCT(--(Data!A:B=\"\"))", "2097132", "2097132"},
    {"SUM((Data!A:A=\"\")*1)", "1", "1048566"},
    {"COUNT(IF(Data!A:A=\"\",1))", "1", "1048566"},
    {"COUNTA(IF(Data!A:A=\"x\",1,\"\"))", "1", "1048576"},
    {"COUNTBLANK(IF(Data!A:A=\"x\",\"\",Data!A:A))", "1048566", "1048571"},
    {"MAX(IF(Data!C:C=\"\",ROW(Data!C:C)))", "1", "1048576"},
    {"MIN(IF(Data!C:C=\"\",ROW(Data!C:C)))", "1", "13"},
    {"SUM(LEN(Data!A:A))", "0", "10"},
    {"AND(Data!C:C<>\"\")", "FALSE", "FALSE"},
    {"OR(Data!A:A=\"w\")", "FALSE", "TRUE"},
    {"ROWS(FILTER(Data!D:D,Data!A:A=\"x\"))", "5", "5"},
    {"TEXTJOIN(\",\",TRUE,IF(Data!A:A=\"x\",Data!D:D,\"\"))", "", "d1,d3,d6,d10,d12"},
    {"MATCH(1,(Data!A:B=\"x\")*1,0)", "1", "1"},
    {"COUNTIF(Data!A:B,\"\")", "2097132", "2097132"},
    // Criteria over computed lists and targets (in a plain cell an expression
    // given for a range of SUMIFS or COUNTIFS is one value: not the shape of
    // the others).
    {"SUMIF(Data!A:A,\"x\",Data!B:B*2)", "0", "16"},
    {"SUMIF(Data!A:A,\"\",Data!B:B+1)", "0", "1048568"},
    {"COUNTIF(Data!A:A&\"\",\"\")", "1", "1048566"},
    {"COUNTIFS(Data!A:A,\"\",Data!B:B&\"\",\"\")", "#VALUE!", "1048565"},
    {"SUMIFS(Data!B:B+1,Data!A:A,\"\")", "#VALUE!", "1048568", true},
    {"AVERAGEIF(Data!A:A,\"\",Data!B:B+1)", "#DIV/0!", "1.000001907366823"},
    // An error among the rows is the answer as ever.
    {"MATCH(1,(Data!A:A=\"x\")*(Data!E:E=1),0)", "#N/A", "#N/A"},
    {"SUMPRODUCT((Data!E:E=1)*1)", "#DIV/0!", "#DIV/0!"},
};

// Data!A:E of twelve rows (C filled in every one, E6 an error), and each
// formula on sheet F in A (plain) and B (an array formula) of its own row.
LumeraDocument wholeColumnWorkbook(std::span<const WholeColumnCase> cases, bool everyRowMade) {
    Sheet data = LumeraDocument::newSheet(QStringLiteral("Data"), 12, 5);
    const char* a[] = {"x", "y", "x", "", "z", "x", "5", "", "y", "x", "w", "x"};
    const char* b[] = {"1", "2", "2", "", "3", "2", "1", "2", "text", "2", "", "1"};
    for (int r = 0; r < 12; ++r) {
        data.cellPtr(r, 0)->setValue(QString::fromLatin1(a[r]));
        data.cellPtr(r, 1)->setValue(QString::fromLatin1(b[r]));
        data.cellPtr(r, 2)->setValue(QString(QChar(u'a' + r)));
        data.cellPtr(r, 3)->setValue(QStringLiteral("d%1").arg(r + 1));
        data.cellPtr(r, 4)->setValue(r == 5 ? QStringLiteral("=1/0") : QString::number(r % 3));
    }
    if (everyRowMade) {
        data.ensureSize(kMaxRows, 26);
        data.cellPtr(kMaxRows - 1, 25)->setValue(QStringLiteral("far"));
    }
    Sheet f = LumeraDocument::newSheet(QStringLiteral("F"), int(cases.size()), 2);
    for (int i = 0; i < int(cases.size()); ++i) {
        const QString text = u'=' + QString::fromLatin1(cases[i].formula);
        f.cellPtr(i, 0)->setValue(text);
        f.cellPtr(i, 1)->setValue(text);
        f.cellPtr(i, 1)->setArrayFormula(true);
    }
    LumeraDocument doc({data, f});
    WorkbookRecalc::recalculateAll(doc);
    return doc;
}

} // namespace

TEST(ArrayFormulas, WholeColumnsComputeAsIfEveryRowWereMade) {
    const LumeraDocument doc = wholeColumnWorkbook(kWholeColumnCases, false);
    for (int i = 0; i < int(std::size(kWholeColumnCases)); ++i) {
        const WholeColumnCase& c = kWholeColumnCases[i];
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(doc.sheets[1].cellAt(i, 0).displayValue(), QString::fromUtf8(c.plain));
        EXPECT_EQ(doc.sheets[1].cellAt(i, 1).displayValue(), QString::fromUtf8(c.array));
    }
    // Found in the tail, halved through it, and its rows picked as targets:
    // the same as the made rows give.
    std::vector<WholeColumnCase> both;
    std::copy_if(std::begin(kWholeColumnCases), std::end(kWholeColumnCases), std::back_inserter(both),
                 [](const WholeColumnCase& c) { return c.alsoMade; });
    const LumeraDocument tails = wholeColumnWorkbook(both, false), made = wholeColumnWorkbook(both, true);
    for (int i = 0; i < int(both.size()); ++i) {
        SCOPED_TRACE(both[i].formula);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(tails.sheets[1].cellAt(i, c).displayValue(), made.sheets[1].cellAt(i, c).displayValue());
    }
}
