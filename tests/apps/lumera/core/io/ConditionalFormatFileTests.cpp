/*
 * Builds XLSX books with one conditional-format rule for each tested cell, reads them, and
 * compares which cells the evaluator fills with what other programs fill. The tables kRows and
 * kBounds drive everything: an entry's position is its row in column A, its rule, and its place in
 * a string of 1s and 0s. Each test repeats the comparison after a save and a second read, so a
 * rule lost or altered on the way shows as a changed digit. Cells written as formulas carry no
 * stored result and need a recalculation before they are evaluated.
 */
#include "XlsxFixture.h"
#include "XlsxTestPackage.h"
#include "formula/WorkbookCalculator.h"
#include "formula/WorkbookRecalc.h"
#include "io/DocumentIO.h"
#include "io/xlsx/XlsxReader.h"
#include "io/xlsx/XlsxWriter.h"
#include "model/ConditionalFormatEvaluator.h"

#include <gtest/gtest.h>

namespace {

// A cell value or formula, a cellIs rule over that cell alone, and whether
// LibreOffice fills the cell (read from its own rendering of this file).
struct Row {
    const char* value; // "=..." a formula, "" nothing
    const char* op;
    const char* formula1;
    // Null except for between and notBetween; the builders write a second formula element only
    // when it is set.
    const char* formula2;
    bool filled;
};

// The arithmetic entries miss their bound by a last digit as doubles: 0.1+0.2 is
// 0.30000000000000004, 0.7+0.1 is 0.7999999999999999 and 1.1*1.1 is 1.2100000000000002. A
// comparison of raw doubles would get them wrong, for example by leaving 0.7+0.1 outside "between
// 0.8 and 1". The text entries show that a text or an empty cell differs from 5, while a text is
// not less than it.
const Row kRows[] = {
    {"=0.1+0.2", "equal", "0.3", nullptr, true},
    {"=13.03*1.5", "equal", "19.545", nullptr, true},
    {"=0.7+0.1", "lessThan", "0.8", nullptr, false},
    {"=1.1*1.1", "greaterThan", "1.21", nullptr, false},
    {"=0.1+0.2", "notEqual", "0.3", nullptr, false},
    {"=0.7+0.1", "between", "0.8", "1", true},
    {"=0.1+0.2", "notBetween", "0.3", "1", false},
    {"=1.1*1.1", "lessThan", "1.21", nullptr, false},
    {"=0.7+0.1", "greaterThan", "0.8", nullptr, false},
    {"=2.86-2.8", "equal", "0.06", nullptr, true},
    {"=13.03*1.5", "between", "19.545", "20", true},
    {"=13.03*1.5", "notBetween", "19.545", "20", false},
    {"Reorder", "equal", "\"Reorder\"", nullptr, true},
    {"Reordered", "equal", "\"Reorder\"", nullptr, false},
    {"abc", "notEqual", "5", nullptr, true},
    {"", "notEqual", "5", nullptr, true},
    {"abc", "lessThan", "5", nullptr, false},
};

// Writes entry i to cell A(i+1) with a rule over that cell alone, so no rule can fill a neighbour
// and hide a wrong answer there. The row number also serves as the rule's priority, which keeps
// priorities distinct.
QByteArray workbook() {
    QString rows;
    QString rules;
    int r = 0;
    for (const Row& row : kRows) {
        ++r;
        const QString ref = QStringLiteral("A%1").arg(r);
        const QString value = QString::fromUtf8(row.value);
        QString cell;
        // The file format stores a formula without its equals sign. An empty value leaves the row
        // without a cell.
        if (value.startsWith(u'='))
            cell = QStringLiteral("<c r=\"%1\"><f>%2</f></c>").arg(ref, value.mid(1));
        else if (!value.isEmpty())
            cell = QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(ref, value);
        rows += QStringLiteral("<row r=\"%1\">%2</row>").arg(r).arg(cell);
        // Text bounds carry their own quotes, as in "Reorder", so the first formula is escaped for
        // XML; the second bounds in this table are plain numbers.
        QString formulas = QStringLiteral("<formula>%1</formula>").arg(QString::fromUtf8(row.formula1).toHtmlEscaped());
        if (row.formula2)
            formulas += QStringLiteral("<formula>%1</formula>").arg(QString::fromUtf8(row.formula2));
        rules += QStringLiteral("<conditionalFormatting sqref=\"%1\"><cfRule type=\"cellIs\" dxfId=\"0\" "
                                "priority=\"%2\" operator=\"%3\">%4</cfRule></conditionalFormatting>")
                     .arg(ref)
                     .arg(r)
                     .arg(QString::fromUtf8(row.op), formulas);
    }
    XlsxFixture f;
    f.sheet("<sheetData>" + rows + "</sheetData>" + rules);
    // One differential style, a red fill, which each rule names as dxfId 0.
    f.styles = QStringLiteral("<dxfs count=\"1\"><dxf><fill><patternFill><bgColor rgb=\"FFFF0000\"/></patternFill>"
                              "</fill></dxf></dxfs>");
    return f.build();
}

// One digit for each table row, so a failed comparison shows by its position which entry is wrong.
// The evaluator is made anew on each call and so starts from the sheet as it is now.
QString fills(const LumeraDocument& doc) {
    const ConditionalFormatEvaluator evaluator(doc.sheets[0]);
    QString out;
    for (int row = 0; row < int(std::size(kRows)); ++row)
        out += evaluator.evaluate(0, row) ? u'1' : u'0';
    return out;
}

} // namespace

// A file's comparison rules fill the cells LibreOffice fills, numbers at the
// digits = compares (0.1+0.2 is "equal to 0.3", 0.7+0.1 not "less than
// 0.8"), equal and not equal with a text as well; and so after a save.
TEST(ConditionalFormatFile, ComparisonsFillWhatLibreOfficeFills) {
    QString expected;
    for (const Row& row : kRows)
        expected += row.filled ? u'1' : u'0';
    Result<LumeraDocument> read = XlsxReader::read(workbook());
    ASSERT_TRUE(read.ok());
    LumeraDocument doc = read.take();
    ASSERT_EQ(doc.sheets[0].conditionalFormats.size(), qsizetype(std::size(kRows)));
    // Has to come before fills, since the formula cells were written without results.
    WorkbookRecalc::recalculateAll(doc);
    EXPECT_EQ(fills(doc), expected);

    Result<QByteArray> saved = XlsxWriter::write(doc);
    ASSERT_TRUE(saved.ok());
    Result<LumeraDocument> again = XlsxReader::read(saved.take());
    ASSERT_TRUE(again.ok());
    LumeraDocument back = again.take();
    // The document read back is recalculated too, so both comparisons rest on freshly computed
    // cells.
    WorkbookRecalc::recalculateAll(back);
    EXPECT_EQ(fills(back), expected);
}

namespace {

// Rules of every comparison, their bounds numbers, cells ($E$1 holds 10,
// $E$2 the text Overdue, $E$3 the text abc) and expressions; one rule over
// each cell of column A, and whether both other programs fill it.
const Row kBounds[] = {
    {"10", "greaterThanOrEqual", "10", nullptr, true},
    {"9", "greaterThanOrEqual", "10", nullptr, false},
    {"10", "lessThanOrEqual", "10", nullptr, true},
    {"11", "lessThanOrEqual", "10", nullptr, false},
    {"12", "greaterThan", "$E$1", nullptr, true},
    {"8", "greaterThan", "$E$1", nullptr, false},
    {"10", "equal", "$E$1", nullptr, true},
    {"8", "greaterThanOrEqual", "5+3", nullptr, true},
    {"7", "lessThanOrEqual", "5+3", nullptr, true},
    {"9", "lessThan", "5+3", nullptr, false},
    {"9", "between", "$E$1-2", "5+5", true},
    {"11", "notBetween", "5+3", "$E$1", true},
    {"Overdue", "equal", "$E$2", nullptr, true},
    {"5", "notEqual", "$E$1", nullptr, true},
    {"5", "greaterThan", "$E$3", nullptr, false},
    {"12", "greaterThan", "E1", nullptr, true}, // relative, over one cell: that cell
};

// Like workbook, but column A holds only constants and E1 to E3 hold the values the bounds refer
// to. The rules can therefore be evaluated straight after opening. Two further rules, over B1:B4
// and C1:C4, are of kinds that are kept without being drawn.
QByteArray boundsWorkbook() {
    QString rows;
    QString rules;
    const char* bounds[] = {"<v>10</v>", "<is><t>Overdue</t></is>", "<is><t>abc</t></is>"};
    int r = 0;
    for (const Row& row : kBounds) {
        ++r;
        const QString value = QString::fromUtf8(row.value);
        // The first character decides between number and text, so each value in kBounds must be
        // non-empty, and a number must start with a digit.
        const bool number = value.front().isDigit();
        QString cells = number ? QStringLiteral("<c r=\"A%1\"><v>%2</v></c>").arg(r).arg(value)
                               : QStringLiteral("<c r=\"A%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(r).arg(value);
        // The three bound cells share the first three rows. They are appended after the A cell
        // because cells in a row are stored in column order.
        if (r <= 3)
            cells += QStringLiteral("<c r=\"E%1\"%2>%3</c>")
                         .arg(r)
                         .arg(r == 1 ? QString() : QStringLiteral(" t=\"inlineStr\""))
                         .arg(QString::fromUtf8(bounds[r - 1]));
        rows += QStringLiteral("<row r=\"%1\">%2</row>").arg(r).arg(cells);
        QString formulas = QStringLiteral("<formula>%1</formula>").arg(QString::fromUtf8(row.formula1));
        if (row.formula2)
            formulas += QStringLiteral("<formula>%1</formula>").arg(QString::fromUtf8(row.formula2));
        // The one row number fills both places of %1, the cell and the priority, giving priorities
        // 1 to 16; the two kept rules follow with 20 and 21.
        rules += QStringLiteral("<conditionalFormatting sqref=\"A%1\"><cfRule type=\"cellIs\" dxfId=\"0\" "
                                "priority=\"%1\" operator=\"%2\">%3</cfRule></conditionalFormatting>")
                     .arg(r)
                     .arg(QString::fromUtf8(row.op), formulas);
    }
    // Kinds not evaluated here: an expression, and a bound relative to each cell.
    rules += QStringLiteral("<conditionalFormatting sqref=\"B1:B4\"><cfRule type=\"expression\" dxfId=\"0\" "
                            "priority=\"20\" stopIfTrue=\"1\"><formula>MOD(ROW(),2)=0</formula>"
                            "<extLst><ext uri=\"x\"><x14:id xmlns:x14=\"y\">1</x14:id></ext></extLst></cfRule>"
                            "</conditionalFormatting>"
                            "<conditionalFormatting sqref=\"C1:C4\"><cfRule type=\"cellIs\" dxfId=\"0\" "
                            "priority=\"21\" operator=\"greaterThan\"><formula>D1&amp;\"&lt;\"</formula></cfRule>"
                            "</conditionalFormatting>");
    XlsxFixture f;
    f.sheet("<sheetData>" + rows + "</sheetData>" + rules);
    f.styles = QStringLiteral("<dxfs count=\"1\"><dxf><fill><patternFill><bgColor rgb=\"FFFF0000\"/></patternFill>"
                              "</fill></dxf></dxfs>");
    return f.build();
}

QString boundFills(const LumeraDocument& doc) {
    const ConditionalFormatEvaluator evaluator(doc.sheets[0]);
    QString out;
    for (int row = 0; row < int(std::size(kBounds)); ++row)
        out += evaluator.evaluate(0, row) ? u'1' : u'0';
    return out;
}

} // namespace

// Greater or equal, less or equal, and bounds that are cells or expressions
// fill as both other programs fill them, follow the bound cell when it
// changes, and are saved as they were read; kinds not evaluated here are kept
// for the save, as written, and named in the open's note.
TEST(ConditionalFormatFile, BoundsOfEveryKindFillAndAreKept) {
    QString expected;
    for (const Row& row : kBounds)
        expected += row.filled ? u'1' : u'0';
    // Opened through DocumentIO and not the reader alone, because the note about undrawn rules is
    // checked as well.
    Result<LumeraDocument> read = DocumentIO::open(boundsWorkbook(), QStringLiteral("bounds.xlsx"), std::nullopt);
    ASSERT_TRUE(read.ok());
    LumeraDocument doc = read.take();
    // The two rules that are not drawn still count in the sheet's list, which is what lets the
    // save write them.
    ASSERT_EQ(doc.sheets[0].conditionalFormats.size(), qsizetype(std::size(kBounds)) + 2);
    EXPECT_EQ(boundFills(doc), expected); // from the values the file keeps
    EXPECT_TRUE(doc.notes.contains(
        QStringLiteral("2 conditional-format rules are of kinds Lumera does not draw; they are kept for saving")))
        << doc.notes.join(u'|').toStdString();
    WorkbookCalculator calculator;
    calculator.recalculateAll(doc);
    EXPECT_EQ(boundFills(doc), expected);
    const ConditionalFormatEvaluator evaluator(doc.sheets[0]);
    // Columns B and C stay unfilled in all four rows, although MOD(ROW(),2)=0 is true in rows 2
    // and 4: a kept rule must not fill anything.
    for (int row = 0; row < 4; ++row) {
        EXPECT_FALSE(evaluator.evaluate(1, row)) << row;
        EXPECT_FALSE(evaluator.evaluate(2, row)) << row;
    }

    // E1 from 10 to 20: "> $E$1" no longer fills 12, "<> $E$1" still fills 5.
    doc.sheets[0].cellPtr(0, 4)->setNumber(20);
    calculator.recalculate(doc, 0, {CellRef{4, 0, {}}});
    // Positions count from zero, so changed[4] is the rule on A5. Only entries whose answer turns
    // are listed: 8 > 20 was false before, and 5 still differs from 20. The 9 fails between 18 and
    // 10 whichever bound is taken as the lower.
    QString changed = expected;
    changed[4] = u'0';  // 12 > 20
    changed[6] = u'0';  // 10 = 20
    changed[10] = u'0'; // 9 between 18 and 10
    changed[11] = u'0'; // 11 not between 8 and 20
    changed[15] = u'0'; // 12 > E1
    EXPECT_EQ(boundFills(doc), changed);

    Result<QByteArray> saved = XlsxWriter::write(doc);
    ASSERT_TRUE(saved.ok());
    const QByteArray sheetXml = TestPackage::read(saved.value()).bytes.value(QStringLiteral("xl/worksheets/sheet1.xml"));
    // Bounds are saved as formulas, not as the values they had. The expression rule comes out with
    // priority 17 instead of 20, following the sixteen others, and without its extension list, but
    // keeps stopIfTrue. Quotes in the last formula are now escaped, which reads back as the same
    // text.
    for (const char* part : {R"(operator="greaterThanOrEqual"><formula>10</formula>)",
                             R"(operator="lessThanOrEqual"><formula>5+3</formula>)",
                             R"(operator="between"><formula>$E$1-2</formula><formula>5+5</formula>)",
                             R"(operator="equal"><formula>$E$2</formula>)",
                             R"(<cfRule dxfId="0" priority="17" type="expression" stopIfTrue="1"><formula>MOD(ROW(),2)=0</formula></cfRule>)",
                             R"(type="cellIs" operator="greaterThan"><formula>D1&amp;&quot;&lt;&quot;</formula></cfRule>)"})
        EXPECT_TRUE(sheetXml.contains(part)) << part << "\n" << sheetXml.toStdString();
    Result<LumeraDocument> again = DocumentIO::open(saved.take(), QStringLiteral("again.xlsx"), std::nullopt);
    ASSERT_TRUE(again.ok());
    LumeraDocument back = again.take();
    const QList<ConditionalFormatRule>& rules = doc.sheets[0].conditionalFormats;
    ASSERT_EQ(back.sheets[0].conditionalFormats.size(), rules.size());
    // Rules are paired by index, so their order has to survive the save along with their kind,
    // format and range.
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const ConditionalFormatRule& r = back.sheets[0].conditionalFormats[i];
        EXPECT_EQ(r.ruleType, rules[i].ruleType) << i;
        EXPECT_EQ(r.format, rules[i].format) << i;
        EXPECT_EQ(std::tuple(r.startCol, r.startRow, r.endCol, r.endRow),
                  std::tuple(rules[i].startCol, rules[i].startRow, rules[i].endCol, rules[i].endRow));
    }
    // The save happened after E1 became 20, so the reopened file must give the changed pattern,
    // here without a recalculation.
    EXPECT_EQ(boundFills(back), changed);
}
