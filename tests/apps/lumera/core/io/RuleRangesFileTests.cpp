#include "XlsxFixture.h"
#include "XlsxTestPackage.h"
#include "editor/EntryValidation.h"
#include "formula/WorkbookCalculator.h"
#include "io/DocumentIO.h"
#include "model/ConditionalFormatEvaluator.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Rules over several ranges, as other programs list blocks apart in one
// "sqref": a whole-number rule from 1 to the cell 12 columns right of each
// cell (M1 written from the first range's A1), and "greater than 5"
// highlights.
struct Layout {
    const char* sqref;
    QList<RuleRange> ranges;
};

QList<Layout> layouts() {
    QList<Layout> out{{"A1:A3 C1:C3", {{0, 0, 0, 2}, {2, 0, 2, 2}}},
                      {"A1:A3 C5:D6 F2", {{0, 0, 0, 2}, {2, 4, 3, 5}, {5, 1, 5, 1}}}};
    // Ten single cells down a diagonal.
    static QByteArray ten;
    QList<RuleRange> cells;
    QStringList refs;
    for (int i = 0; i < 10; ++i) {
        refs.append(QStringLiteral("%1%2").arg(QChar(u'A' + i)).arg(2 * i + 1));
        cells.append({i, 2 * i, i, 2 * i});
    }
    ten = refs.join(u' ').toLatin1();
    out.append({ten.constData(), cells});
    return out;
}

QByteArray workbook(const char* sqref) {
    const QString ref = QString::fromLatin1(sqref);
    const QString body =
        QStringLiteral("<sheetData/><conditionalFormatting sqref=\"%1\"><cfRule type=\"cellIs\" dxfId=\"0\" "
                       "priority=\"1\" operator=\"greaterThan\"><formula>5</formula></cfRule>"
                       "</conditionalFormatting><dataValidations count=\"1\">"
                       "<dataValidation type=\"whole\" allowBlank=\"1\" sqref=\"%1\"><formula1>1</formula1>"
                       "<formula2>M1</formula2></dataValidation></dataValidations>")
            .arg(ref);
    XlsxFixture f;
    f.sheet(body);
    f.styles = QStringLiteral("<dxfs count=\"1\"><dxf><fill><patternFill><bgColor rgb=\"FFFF0000\"/>"
                              "</patternFill></fill></dxf></dxfs>");
    return f.build();
}

// A rule's ranges, its first (the base of its relative formulas) and then
// the others in reading order: a file may list them in any order.
QList<RuleRange> inOrder(QList<RuleRange> ranges) {
    std::sort(ranges.begin() + 1, ranges.end(), [](const RuleRange& a, const RuleRange& b) {
        return std::pair(a.startRow, a.startCol) < std::pair(b.startRow, b.startCol);
    });
    return ranges;
}

LumeraDocument opened(const QByteArray& bytes, const QString& name) {
    Result<LumeraDocument> read = DocumentIO::open(bytes, name, std::nullopt);
    EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().userMessage().toStdString());
    return read.ok() ? read.take() : LumeraDocument();
}

LumeraDocument savedAndOpened(const LumeraDocument& doc, DocumentType type) {
    Result<QByteArray> saved = DocumentIO::save(doc, type);
    EXPECT_TRUE(saved.ok());
    return opened(saved.ok() ? saved.take() : QByteArray(),
                  type == DocumentType::Ods ? QStringLiteral("again.ods") : QStringLiteral("again.xlsx"));
}

// Every cell of every range: 8 is highlighted; the whole-number rule reads
// its bound 12 columns right of each cell (row + column + 1 there), from
// each range as from the first: 50 is refused everywhere, 7 where that
// bound is 7 or more.
void expectCheckedEverywhere(LumeraDocument doc, const QList<RuleRange>& ranges) {
    Sheet& sheet = doc.sheets[0];
    sheet.ensureSize(40, 30);
    for (const RuleRange& r : ranges) {
        for (int row = r.startRow; row <= r.endRow; ++row) {
            for (int col = r.startCol; col <= r.endCol; ++col) {
                SCOPED_TRACE(LumeraDocument::cellLabel(col, row).toStdString());
                sheet.cellPtr(row, col)->setNumber(8);
                sheet.cellPtr(row, col + 12)->setNumber(row + col + 1);
            }
        }
    }
    ASSERT_EQ(sheet.conditionalFormats.size(), 1);
    ASSERT_EQ(sheet.dataValidations.size(), 1);
    EXPECT_EQ(inOrder(ruleRanges(sheet.conditionalFormats[0])), inOrder(ranges));
    EXPECT_EQ(inOrder(ruleRanges(sheet.dataValidations[0])), inOrder(ranges));
    const ConditionalFormatEvaluator evaluator(sheet);
    for (const RuleRange& r : ranges) {
        for (int row = r.startRow; row <= r.endRow; ++row) {
            for (int col = r.startCol; col <= r.endCol; ++col) {
                SCOPED_TRACE(LumeraDocument::cellLabel(col, row).toStdString());
                EXPECT_TRUE(evaluator.evaluate(col, row));
                const CellAddress cell{col, row};
                EXPECT_EQ(EntryValidation::check(doc, 0, {{cell, QStringLiteral("50")}}).size(), 1);
                const bool roomBeside = row + col + 1 >= 7;
                EXPECT_EQ(EntryValidation::check(doc, 0, {{cell, QStringLiteral("7")}}).isEmpty(), roomBeside);
            }
        }
    }
    // A cell outside every range is neither checked nor highlighted.
    EXPECT_FALSE(evaluator.evaluate(20, 40));
    EXPECT_TRUE(EntryValidation::check(doc, 0, {{CellAddress{20, 40}, QStringLiteral("50")}}).isEmpty());
}

} // namespace

// Rules over two, three and ten ranges read every range, check and highlight
// each cell of every range (relative bounds read from each cell as from the
// first range's top-left), and keep every range through both saves.
TEST(RuleRangesFile, EveryRangeIsReadCheckedAndSavedByBothFormats) {
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(layout.sqref);
        const LumeraDocument doc = opened(workbook(layout.sqref), QStringLiteral("ranges.xlsx"));
        expectCheckedEverywhere(doc, layout.ranges);

        Result<QByteArray> xlsx = DocumentIO::save(doc, DocumentType::Xlsx);
        ASSERT_TRUE(xlsx.ok());
        const QByteArray sheetXml = TestPackage::read(xlsx.value()).bytes.value(QStringLiteral("xl/worksheets/sheet1.xml"));
        QStringList written;
        for (const RuleRange& r : layout.ranges)
            written.append(LumeraDocument::cellLabel(r.startCol, r.startRow) + u':' +
                           LumeraDocument::cellLabel(r.endCol, r.endRow));
        const QByteArray sqref = "sqref=\"" + written.join(u' ').toLatin1() + "\"";
        EXPECT_EQ(sheetXml.count(sqref), 2) << sheetXml.toStdString();
        expectCheckedEverywhere(savedAndOpened(doc, DocumentType::Xlsx), layout.ranges);

        // The ODS save carries validations (not conditional formats): the
        // rule once, named by the cells of every range.
        LumeraDocument ods = savedAndOpened(doc, DocumentType::Ods);
        ods.sheets[0].conditionalFormats = doc.sheets[0].conditionalFormats;
        expectCheckedEverywhere(ods, layout.ranges);
        // And from the ODS to XLSX again, still every range.
        expectCheckedEverywhere(savedAndOpened(ods, DocumentType::Xlsx), layout.ranges);
    }
}

// Ranges that touch or overlap count their cells once in a rule over its
// whole range, as the other programs count them: the top 2 of A1:A3 and
// A2:A4 are the two largest of the four cells.
TEST(RuleRangesFile, RankRulesCountOverlappingCellsOnce) {
    XlsxFixture f;
    f.sheet(QStringLiteral("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>9</v>"
                           "</c></row><row r=\"3\"><c r=\"A3\"><v>5</v></c></row><row r=\"4\"><c r=\"A4\"><v>7</v></c>"
                           "</row></sheetData><conditionalFormatting sqref=\"A1:A3 A2:A4\"><cfRule type=\"top10\" "
                           "dxfId=\"0\" priority=\"1\" rank=\"2\"/></conditionalFormatting>"));
    f.styles = QStringLiteral("<dxfs count=\"1\"><dxf><fill><patternFill><bgColor rgb=\"FFFF0000\"/>"
                              "</patternFill></fill></dxf></dxfs>");
    const LumeraDocument doc = opened(f.build(), QStringLiteral("top.xlsx"));
    const ConditionalFormatEvaluator evaluator(doc.sheets[0]);
    QString shown;
    for (int row = 0; row < 4; ++row)
        shown += evaluator.evaluate(0, row) ? u'1' : u'0';
    EXPECT_EQ(shown, QStringLiteral("0101"));
}
