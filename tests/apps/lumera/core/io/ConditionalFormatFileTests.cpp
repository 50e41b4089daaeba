#include "XlsxFixture.h"
#include "formula/WorkbookRecalc.h"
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
    const char* formula2;
    bool filled;
};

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

QByteArray workbook() {
    QString rows;
    QString rules;
    int r = 0;
    for (const Row& row : kRows) {
        ++r;
        const QString ref = QStringLiteral("A%1").arg(r);
        const QString value = QString::fromUtf8(row.value);
        QString cell;
        if (value.startsWith(u'='))
            cell = QStringLiteral("<c r=\"%1\"><f>%2</f></c>").arg(ref, value.mid(1));
        else if (!value.isEmpty())
            cell = QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(ref, value);
        rows += QStringLiteral("<row r=\"%1\">%2</row>").arg(r).arg(cell);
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
    f.styles = QStringLiteral("<dxfs count=\"1\"><dxf><fill><patternFill><bgColor rgb=\"FFFF0000\"/></patternFill>"
                              "</fill></dxf></dxfs>");
    return f.build();
}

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
    WorkbookRecalc::recalculateAll(doc);
    EXPECT_EQ(fills(doc), expected);

    Result<QByteArray> saved = XlsxWriter::write(doc);
    ASSERT_TRUE(saved.ok());
    Result<LumeraDocument> again = XlsxReader::read(saved.take());
    ASSERT_TRUE(again.ok());
    LumeraDocument back = again.take();
    WorkbookRecalc::recalculateAll(back);
    EXPECT_EQ(fills(back), expected);
}
