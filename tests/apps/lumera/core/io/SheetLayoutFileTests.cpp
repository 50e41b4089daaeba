#include "formatkit/OOXMLArchiveWriter.h"
#include "io/DocumentIO.h"
#include "model/SheetGeometry.h"
#include "XlsxFixture.h"
#include "XlsxTestPackage.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// What a sheet's layout keeps through files: hidden columns and rows, the
// file's default sizes and sizes in each format's own units, and validation
// rules without bounds.
namespace {

Result<LumeraDocument> open(const QByteArray& bytes, const char* name) {
    return DocumentIO::open(bytes, QString::fromLatin1(name), std::nullopt);
}

LumeraDocument reopen(const LumeraDocument& doc, DocumentType type, const char* name) {
    Result<QByteArray> bytes = DocumentIO::save(doc, type);
    EXPECT_TRUE(bytes.ok());
    if (!bytes)
        return {};
    Result<LumeraDocument> back = open(bytes.value(), name);
    EXPECT_TRUE(back.ok()) << (back.ok() ? "" : back.error().description.toStdString());
    return back ? back.take() : LumeraDocument();
}

QByteArray savedSheetXml(const LumeraDocument& doc) {
    Result<QByteArray> bytes = DocumentIO::save(doc, DocumentType::Xlsx);
    EXPECT_TRUE(bytes.ok());
    return bytes ? TestPackage::read(bytes.value()).bytes.value(QStringLiteral("xl/worksheets/sheet1.xml"))
                 : QByteArray();
}

QByteArray odsPackage(const QByteArray& styles, const QByteArray& table) {
    OOXMLArchiveWriter writer;
    writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    writer.addXMLPart(
        QStringLiteral("content.xml"),
        QByteArray(R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                   R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
                   R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
                   R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
                   R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">)") +
            "<office:automatic-styles>" + styles + "</office:automatic-styles><office:body><office:spreadsheet>" +
            table + "</office:spreadsheet></office:body></office:document-content>");
    return writer.writeToData().take();
}

// Another program's sheet: B and D hidden (D by no width), row 3 hidden,
// row 2 48 points high, and its own default sizes.
QByteArray xlsxFromElsewhere() {
    XlsxFixture f;
    f.sheet(QStringLiteral(
        "<sheetFormatPr defaultColWidth=\"8.54\" defaultRowHeight=\"15\"/>"
        "<cols><col min=\"2\" max=\"2\" width=\"20\" customWidth=\"1\" hidden=\"1\"/>"
        "<col min=\"4\" max=\"4\" width=\"0\" customWidth=\"1\"/></cols>"
        "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>"
        "<row r=\"2\" ht=\"48\" customHeight=\"1\"><c r=\"A2\"><v>3</v></c></row>"
        "<row r=\"3\" hidden=\"1\"><c r=\"A3\"><v>4</v></c></row></sheetData>"));
    return f.build();
}

void expectLayoutFromElsewhere(const Sheet& s, bool exactDefaults) {
    // D, of no width, is saved hidden too.
    EXPECT_TRUE(s.hiddenColumns == ColumnRuns<bool>({1}) || s.hiddenColumns == ColumnRuns<bool>({1, 3}));
    EXPECT_EQ(s.hiddenRows, QSet<int>({2}));
    EXPECT_NEAR(SheetGeometry::columnCharacters(s, 1), 20, 0.01);
    EXPECT_TRUE(s.hiddenColumns.contains(3) || SheetGeometry::columnCharacters(s, 3) == 0);
    EXPECT_NEAR(SheetGeometry::rowPoints(s, 1), 48, 0.01);
    if (exactDefaults) {
        EXPECT_EQ(s.defaultColumnWidth, 8.54);
        EXPECT_EQ(s.defaultRowHeight, 15.0);
    } else {
        EXPECT_NEAR(SheetGeometry::columnCharacters(s, 0), 8.54, 0.01);
    }
}

} // namespace

TEST(SheetLayoutFiles, XlsxKeepsHiddenColumnsRowsAndTheFilesSizes) {
    Result<LumeraDocument> doc = open(xlsxFromElsewhere(), "other.xlsx");
    ASSERT_TRUE(doc.ok());
    expectLayoutFromElsewhere(doc.value().sheets[0], true);

    const QByteArray xml = savedSheetXml(doc.value());
    EXPECT_TRUE(xml.contains(R"(defaultColWidth="8.54" defaultRowHeight="15")")) << xml.left(600).toStdString();
    EXPECT_TRUE(xml.contains(R"(<col min="2" max="2" width="20" customWidth="1" hidden="1"/>)"));
    EXPECT_TRUE(xml.contains(R"(<col min="4" max="4" width="0" customWidth="1" hidden="1"/>)"));
    EXPECT_TRUE(xml.contains(R"(<row r="3" hidden="1">)"));
    expectLayoutFromElsewhere(reopen(doc.value(), DocumentType::Xlsx, "again.xlsx").sheets[0], true);

    // ODS keeps them as lengths; no question asked for the heights.
    EXPECT_TRUE(DocumentIO::lostOnSave(doc.value(), DocumentType::Ods).isEmpty());
    expectLayoutFromElsewhere(reopen(doc.value(), DocumentType::Ods, "again.ods").sheets[0], false);
}

TEST(SheetLayoutFiles, SizesAreWrittenInEachFormatsUnitsAtNinetySixPixelsToTheInch) {
    // Lumera's own sheet: 100 x 24 pixels are 14.29 characters and 18 points.
    LumeraDocument doc;
    doc.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("x"));
    const QByteArray xml = savedSheetXml(doc);
    EXPECT_TRUE(xml.contains(R"(defaultColWidth="14.285714285714286" defaultRowHeight="18")")) << xml.left(600).toStdString();

    // LibreOffice's default column (2.258 cm, 85.3 pixels) and a row of 0.5 inch.
    const QByteArray ods = odsPackage(
        R"(<style:style style:name="co1" style:family="table-column">)"
        R"(<style:table-column-properties style:column-width="2.258cm"/></style:style>)"
        R"(<style:style style:name="ro1" style:family="table-row">)"
        R"(<style:table-row-properties style:row-height="0.5in" style:use-optimal-row-height="false"/></style:style>)"
        R"(<style:style style:name="ro2" style:family="table-row">)"
        R"(<style:table-row-properties style:row-height="0.452cm" style:use-optimal-row-height="true"/></style:style>)",
        R"(<table:table table:name="T"><table:table-column table:style-name="co1" table:number-columns-repeated="2"/>)"
        R"(<table:table-column table:style-name="co1" table:visibility="collapse"/>)"
        R"(<table:table-row table:style-name="ro1"><table:table-cell/></table:table-row>)"
        R"(<table:table-row table:style-name="ro2" table:visibility="collapse"><table:table-cell/></table:table-row>)"
        R"(<table:table-row table:style-name="ro2"><table:table-cell table:value-type="float" table:value="1"/>)"
        R"(</table:table-row></table:table>)");
    Result<LumeraDocument> read = open(ods, "lo.ods");
    ASSERT_TRUE(read.ok());
    const Sheet& s = read.value().sheets[0];
    EXPECT_NEAR(SheetGeometry::pixelsOfCharacters(SheetGeometry::columnCharacters(s, 0)), 85.34, 0.05);
    EXPECT_NEAR(SheetGeometry::rowPoints(s, 0), 36, 0.01);
    EXPECT_FALSE(s.rowHeights.contains(2)); // a height worked out from the content is none of its own
    EXPECT_EQ(s.hiddenColumns, ColumnRuns<bool>({2}));
    EXPECT_EQ(s.hiddenRows, QSet<int>({1}));
}

TEST(SheetLayoutFiles, ValidationRulesWithoutBoundsComeBackFromXlsx) {
    using K = ValidationType::Kind;
    const ValidationType cases[] = {
        {K::Date, {}, {}, {}, {}, {}, {}},
        {K::WholeNumber, {}, {}, {}, {}, {}, {}},
        {K::Decimal, {}, {}, {}, {}, {}, {}},
        {K::TextLength, {}, {}, {}, {}, {}, {}},
        {K::Decimal, {}, 2.5, {}, {}, {}, {}},
        {K::Date, {}, {}, {}, QStringLiteral("2024-01-01"), {}, {}},
        {K::TextLength, 0, 10, {}, {}, {}, {}},
    };
    for (const ValidationType& t : cases) {
        SCOPED_TRACE(int(t.kind));
        LumeraDocument doc;
        DataValidationRule rule;
        rule.validationType = t;
        rule.startCol = rule.endCol = 1;
        rule.endRow = 9;
        rule.showDropdown = false;
        doc.sheets[0].dataValidations = {rule};
        const LumeraDocument back = reopen(doc, DocumentType::Xlsx, "rules.xlsx");
        ASSERT_EQ(back.sheets[0].dataValidations.size(), 1);
        EXPECT_EQ(back.sheets[0].dataValidations[0].validationType, t);
    }
}

TEST(SheetLayoutFiles, ColumnsHiddenToTheSheetsEndAreOneRun) {
    XlsxFixture f;
    f.sheet(QStringLiteral("<cols><col min=\"3\" max=\"16384\" hidden=\"1\"/></cols>"
                           "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"));
    Result<LumeraDocument> doc = open(f.build(), "wide.xlsx");
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc.value().sheets[0].hiddenColumns.runs(), (QList<ColumnRuns<bool>::Run>{{2, 16383, true}}));
    const QByteArray xml = savedSheetXml(doc.value());
    EXPECT_TRUE(xml.contains(R"(<col min="3" max="16384" width="14.285714285714286" hidden="1"/>)"));
    EXPECT_EQ(xml.count("<col "), 2);

    // A sheet format without a default width: the base width's, 64 pixels for the usual 8.
    for (const auto& [format, pixels] : {std::pair{"<sheetFormatPr defaultRowHeight=\"15\"/>", 64.0},
                                         {"<sheetFormatPr baseColWidth=\"10\" defaultRowHeight=\"15\"/>", 80.0}}) {
        XlsxFixture g;
        g.sheet(QString::fromLatin1(format) + QStringLiteral("<sheetData/>"));
        Result<LumeraDocument> read = open(g.build(), "base.xlsx");
        ASSERT_TRUE(read.ok());
        EXPECT_DOUBLE_EQ(SheetGeometry::pixelsOfCharacters(SheetGeometry::columnCharacters(read.value().sheets[0], 0)),
                         pixels)
            << format;
    }
}
