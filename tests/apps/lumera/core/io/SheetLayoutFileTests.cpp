#include "editor/EntryValidation.h"
#include "editor/RowColumnShift.h"
#include "formatkit/OOXMLArchiveWriter.h"
#include "formula/FormulaAdjuster.h"
#include "io/DocumentIO.h"
#include "model/SheetGeometry.h"
#include "XlsxFixture.h"
#include "XlsxTestPackage.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// What a sheet's layout keeps through files: hidden columns and rows, the
// file's default sizes and sizes in each format's own units, and validation
// rules, those without bounds and those whose bounds are cells, names and
// formulas.
namespace {

// The digit of a stored character where the application has measured none.
constexpr double kDigit = SheetGeometry::kReferenceDigitPixels;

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
    EXPECT_NEAR(SheetGeometry::columnCharacters(s, 1, kDigit), 20, 0.01);
    EXPECT_TRUE(s.hiddenColumns.contains(3) || SheetGeometry::columnCharacters(s, 3, kDigit) == 0);
    EXPECT_NEAR(SheetGeometry::rowPoints(s, 1), 48, 0.01);
    if (exactDefaults) {
        EXPECT_EQ(s.defaultColumnWidth, 8.54);
        EXPECT_EQ(s.defaultRowHeight, 15.0);
    } else {
        EXPECT_NEAR(SheetGeometry::columnCharacters(s, 0, kDigit), 8.54, 0.01);
    }
}

// The digit a stored character of width is, whatever the font, for one
// test's length: the application measures it from the font the grid draws.
class DrawnDigit {
public:
    explicit DrawnDigit(double pixels) {
        s_pixels = pixels;
        SheetGeometry::setDigitMeasure([](const std::optional<QString>&, double) { return s_pixels; });
    }
    ~DrawnDigit() { SheetGeometry::setDigitMeasure(nullptr); }
    DrawnDigit(const DrawnDigit&) = delete;
    DrawnDigit& operator=(const DrawnDigit&) = delete;

private:
    static inline double s_pixels = 0;
};

// Column `col` of the first sheet in pixels, by the workbook's own digit.
double pixelsOf(const LumeraDocument& doc, int col) {
    const double digit = SheetGeometry::pixelsPerCharacter(doc);
    return SheetGeometry::pixelsOfCharacters(SheetGeometry::columnCharacters(doc.sheets.value(0), col, digit), digit);
}


} // namespace

// With a font whose digit is 9.33 pixels (11-point DejaVu Sans): a file's
// 20-character column is 20 such digits wide, a column the file leaves at its
// default is 80 pixels as in other programs, every width the file gives comes
// back as its number, and Lumera's own 100-pixel columns stay 100 pixels. ODS
// widths are lengths, untouched by the digit.
TEST(SheetLayoutFiles, WidthsInCharactersCountTheDrawnFontsDigits) {
    const DrawnDigit digit(9.33);
    XlsxFixture f;
    f.sheet(QStringLiteral("<sheetFormatPr defaultRowHeight=\"15\"/>"
                           "<cols><col min=\"2\" max=\"2\" width=\"20\" customWidth=\"1\"/></cols>"
                           "<sheetData><row r=\"1\"><c r=\"A1\"><v>167787.22</v></c></row></sheetData>"));
    Result<LumeraDocument> doc = open(f.build(), "excel.xlsx");
    ASSERT_TRUE(doc.ok());
    EXPECT_DOUBLE_EQ(pixelsOf(doc.value(), 0), 80);
    EXPECT_DOUBLE_EQ(pixelsOf(doc.value(), 1), 186.6);
    EXPECT_DOUBLE_EQ(pixelsOf(doc.value(), 2), 80);
    const QByteArray xml = savedSheetXml(doc.value());
    EXPECT_FALSE(xml.contains("defaultColWidth")) << xml.left(600).toStdString();
    EXPECT_TRUE(xml.contains(R"(<cols><col min="2" max="2" width="20" customWidth="1"/></cols>)"));
    const LumeraDocument back = reopen(doc.value(), DocumentType::Xlsx, "again.xlsx");
    EXPECT_DOUBLE_EQ(pixelsOf(back, 0), 80);
    EXPECT_EQ(back.sheets[0].columnWidths, doc.value().sheets[0].columnWidths);

    // A default the file gives is its number, both ways.
    const Result<LumeraDocument> given = open(xlsxFromElsewhere(), "other.xlsx");
    ASSERT_TRUE(given.ok());
    EXPECT_NEAR(pixelsOf(given.value(), 0), 8.54 * 9.33, 1e-9);
    EXPECT_TRUE(savedSheetXml(given.value()).contains(R"(defaultColWidth="8.54")"));

    LumeraDocument own;
    own.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("x"));
    own.sheets[0].columnWidths.insert(1, SheetGeometry::charactersOfPixels(150, 9.33));
    for (const auto& [type, name] : {std::pair{DocumentType::Xlsx, "own.xlsx"}, {DocumentType::Ods, "own.ods"}}) {
        const LumeraDocument again = reopen(own, type, name);
        // ODS lengths are written to a ten-thousandth of an inch.
        EXPECT_NEAR(SheetGeometry::pixelsOfCharacters(SheetGeometry::defaultColumnCharacters(again.sheets.value(0), 9.33), 9.33),
                    100, 0.05)
            << name;
        EXPECT_NEAR(pixelsOf(again, 1), 150, 0.05) << name;
    }

    const QByteArray ods = odsPackage(R"(<style:style style:name="co1" style:family="table-column">)"
                                      R"(<style:table-column-properties style:column-width="2.258cm"/></style:style>)",
                                      R"(<table:table table:name="T"><table:table-column table:style-name="co1"/>)"
                                      R"(<table:table-row><table:table-cell/></table:table-row></table:table>)");
    const Result<LumeraDocument> lo = open(ods, "lo.ods");
    ASSERT_TRUE(lo.ok());
    EXPECT_NEAR(pixelsOf(lo.value(), 0), 85.34, 0.05);
    EXPECT_NEAR(pixelsOf(reopen(lo.value(), DocumentType::Ods, "again.ods"), 0), 85.34, 0.05);
}

// Each workbook counts its widths in the digit of its own default font and
// size (a file that lists no font: 12 points of the application's font); two
// workbooks open at once keep their own, and a save writes back the file's
// numbers, so the columns come back as wide.
TEST(SheetLayoutFiles, EachWorkbookCountsTheDigitOfItsOwnDefaultFont) {
    // A digit that shows the font and size it was measured for.
    SheetGeometry::setDigitMeasure([](const std::optional<QString>& family, double points) {
        return points * (family == QStringLiteral("Calibri") ? 0.6 : family ? 0.75 : 0.8);
    });
    struct Case {
        const char* styles; // none: no styles part
        double digit;
    };
    const Case cases[] = {
        {R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>)", 6.6},
        {R"(<fonts count="1"><font><sz val="10"/><name val="Arial"/></font></fonts>)", 7.5},
        {R"(<cellXfs count="1"><xf numFmtId="0"/></cellXfs>)", 9.6},
        {nullptr, 9.6},
    };
    QList<LumeraDocument> opened;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.styles ? c.styles : "no styles");
        XlsxFixture f;
        if (c.styles)
            f.styles = QString::fromLatin1(c.styles);
        f.sheet(QStringLiteral("<cols><col min=\"2\" max=\"2\" width=\"9\" customWidth=\"1\"/></cols>"
                               "<sheetData><row r=\"1\"><c r=\"B1\"><v>12345</v></c></row></sheetData>"));
        Result<LumeraDocument> doc = open(f.build(), "fonts.xlsx");
        ASSERT_TRUE(doc.ok());
        EXPECT_DOUBLE_EQ(SheetGeometry::pixelsPerCharacter(doc.value()), c.digit);
        EXPECT_NEAR(pixelsOf(doc.value(), 1), 9 * c.digit, 1e-9);
        // The default column: the base width's 8 digits and 5 pixels, to whole 8 pixels.
        EXPECT_NEAR(pixelsOf(doc.value(), 0), std::ceil((8 * c.digit + 5) / 8) * 8, 1e-9);
        const QByteArray xml = savedSheetXml(doc.value());
        EXPECT_TRUE(xml.contains(R"(<col min="2" max="2" width="9" customWidth="1"/>)")) << xml.left(600).toStdString();
        EXPECT_FALSE(xml.contains("defaultColWidth"));
        // A save names a font (Calibri where the file named none): the XLSX
        // keeps the number, the ODS the length.
        EXPECT_EQ(reopen(doc.value(), DocumentType::Xlsx, "again.xlsx").sheets.value(0).columnWidths,
                  doc.value().sheets[0].columnWidths);
        EXPECT_NEAR(pixelsOf(reopen(doc.value(), DocumentType::Ods, "again.ods"), 1), 9 * c.digit, 0.05);
        opened.append(doc.value());
    }
    for (qsizetype i = 0; i < opened.size(); ++i)
        EXPECT_NEAR(pixelsOf(opened[i], 1), 9 * cases[i].digit, 1e-9);
    SheetGeometry::setDigitMeasure(nullptr);
}

// The main ODS writer names a cell's font by its font face: the cell is
// drawn in that font, as in the programs that wrote it.
TEST(SheetLayoutFiles, OdsCellFontsNamedByTheirFace) {
    const QByteArray ods = odsPackage(
        R"(<style:style style:name="ce1" style:family="table-cell">)"
        R"(<style:text-properties style:font-name="Calibri" fo:font-size="11pt"/></style:style>)"
        R"(<style:style style:name="ce2" style:family="table-cell">)"
        R"(<style:text-properties fo:font-family="'Liberation Serif'" style:font-name="Other"/></style:style>)",
        R"(<table:table table:name="T"><table:table-row>)"
        R"(<table:table-cell table:style-name="ce1" office:value-type="float" office:value="1"/>)"
        R"(<table:table-cell table:style-name="ce2" office:value-type="float" office:value="2"/>)"
        R"(</table:table-row></table:table>)");
    const Result<LumeraDocument> doc = open(ods, "faces.ods");
    ASSERT_TRUE(doc.ok());
    const Sheet& s = doc.value().sheets[0];
    EXPECT_EQ(s.cellAt(0, 0).format().fontName, QStringLiteral("Calibri"));
    EXPECT_EQ(s.cellAt(0, 0).format().fontSize, 11.0);
    EXPECT_EQ(s.cellAt(0, 1).format().fontName, QStringLiteral("Liberation Serif"));
}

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
    EXPECT_NEAR(pixelsOf(read.value(), 0), 85.34, 0.05);
    EXPECT_NEAR(SheetGeometry::rowPoints(s, 0), 36, 0.01);
    EXPECT_FALSE(s.rowHeights.contains(2)); // a height worked out from the content is none of its own
    EXPECT_EQ(s.hiddenColumns, ColumnRuns<bool>({2}));
    EXPECT_EQ(s.hiddenRows, QSet<int>({1}));
}

TEST(SheetLayoutFiles, ValidationRulesWithoutBoundsComeBackFromXlsx) {
    using K = ValidationType::Kind;
    const ValidationType cases[] = {
        {K::Date, {}, {}, {}, {}, {}, {}, {}, {}},
        {K::WholeNumber, {}, {}, {}, {}, {}, {}, {}, {}},
        {K::Decimal, {}, {}, {}, {}, {}, {}, {}, {}},
        {K::TextLength, {}, {}, {}, {}, {}, {}, {}, {}},
        {K::Decimal, {}, 2.5, {}, {}, {}, {}, {}, {}},
        {K::Date, {}, {}, {}, QStringLiteral("2024-01-01"), {}, {}, {}, {}},
        {K::TextLength, 0, 10, {}, {}, {}, {}, {}, {}},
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

// A list whose source is a defined name, a range on another sheet or one
// gone to "#REF!" keeps it through both formats, never as a literal item.
TEST(SheetLayoutFiles, ListSourcesComeBackAsSources) {
    LumeraDocument doc(QList<Sheet>{Sheet(QStringLiteral("Form"), 5, 3), Sheet(QStringLiteral("Options"), 5, 3)});
    NamedRange colours;
    colours.name = QStringLiteral("Colours");
    colours.sheetName = QStringLiteral("Options");
    colours.endRow = 2;
    colours.workbookScope = true;
    doc.namedRanges = {colours};
    const QStringList sources[] = {{"=Colours"}, {"Options!$A$1:$A$3"}, {"#REF!$A$1:$A$3"}, {"=Options!#REF!"}};
    for (int i = 0; i < 4; ++i) {
        DataValidationRule rule;
        rule.validationType.listValues = sources[i];
        rule.startRow = rule.endRow = i;
        doc.sheets[0].dataValidations.append(rule);
    }
    EXPECT_TRUE(savedSheetXml(doc).contains("<formula1>Colours</formula1>"));
    for (const auto& [type, name] : {std::pair{DocumentType::Xlsx, "lists.xlsx"}, {DocumentType::Ods, "lists.ods"}}) {
        SCOPED_TRACE(name);
        const LumeraDocument back = reopen(doc, type, name);
        ASSERT_EQ(back.sheets[0].dataValidations.size(), 4);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(back.sheets[0].dataValidations[i].validationType.listValues, sources[i]);
        for (int i = 2; i < 4; ++i)
            EXPECT_TRUE(back.sheets[0].dataValidations[i].validationType.listValues.value(0).contains(u"#REF!"));
    }
}

// A column style over the sheet's whole width holds past the columns cells
// use, and a save writes it to the sheet's end again.
TEST(SheetLayoutFiles, AColumnStyleHoldsPastTheUsedColumns) {
    XlsxFixture f;
    f.styles = QStringLiteral("<numFmts><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
                              "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/></cellXfs>");
    f.sheet(QStringLiteral("<cols><col min=\"2\" max=\"16384\" style=\"1\"/></cols>"
                           "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"));
    Result<LumeraDocument> doc = open(f.build(), "styled.xlsx");
    ASSERT_TRUE(doc.ok());
    const Sheet& s = doc.value().sheets[0];
    EXPECT_FALSE(s.columnFormats.contains(0));
    for (const int c : {1, 25, 500, 16383})
        EXPECT_EQ(s.shownFormat(Cell(), c)->numberFormat.value_or(""), "0.000") << c;
    const QByteArray xml = savedSheetXml(doc.value());
    EXPECT_TRUE(xml.contains(R"(max="16384")")) << xml.left(600).toStdString();
    for (const auto& [type, name] : {std::pair{DocumentType::Xlsx, "again.xlsx"}, {DocumentType::Ods, "again.ods"}}) {
        const LumeraDocument back = reopen(doc.value(), type, name);
        EXPECT_EQ(back.sheets[0].shownFormat(Cell(), 16383)->numberFormat.value_or(""), "0.000") << name;
        EXPECT_FALSE(back.sheets[0].columnFormats.contains(0)) << name;
    }
}

// A column's look made here is saved as the column's, so other programs show
// the whole column so; a cell without a look of its own in it is saved in the
// column's look, and a cell's own look stays its own.
TEST(SheetLayoutFiles, AColumnFormatMadeHereIsSavedForTheWholeColumn) {
    Sheet sheet(QStringLiteral("S"), 10, 4);
    CellFormat column;
    column.fillColor = QStringLiteral("FFFF00");
    column.isBold = true;
    sheet.columnFormats.assign(1, 2, CellFormat::intern(column));
    sheet.cellPtr(1, 1)->setValue(QStringLiteral("5"));
    CellFormat own = column;
    own.isItalic = true;
    sheet.cellPtr(2, 1)->setFormat(own);
    for (const auto& [type, name] : {std::pair{DocumentType::Xlsx, "cols.xlsx"}, {DocumentType::Ods, "cols.ods"}}) {
        SCOPED_TRACE(name);
        const LumeraDocument back = reopen(LumeraDocument({sheet}), type, name);
        ASSERT_EQ(back.sheets.size(), 1);
        const Sheet& s = back.sheets[0];
        for (const auto& [row, col] : {std::pair{1, 1}, {7, 2}, {4999, 1}, {1048575, 2}}) {
            SCOPED_TRACE(row);
            EXPECT_EQ(s.formatAt(row, col).fillColor.value_or(QString()), QStringLiteral("FFFF00"));
            EXPECT_TRUE(s.formatAt(row, col).isBold);
            EXPECT_FALSE(s.formatAt(row, col).isItalic);
        }
        EXPECT_TRUE(s.formatAt(2, 1).isItalic);
        EXPECT_EQ(s.formatAt(1, 0), CellFormat());
        EXPECT_EQ(s.formatAt(1, 3), CellFormat());
        EXPECT_EQ(s.cellAt(1, 1).displayValue(), QStringLiteral("5"));
        EXPECT_LE(s.rowCount(), 1000); // no rows laid out for the look of the rows below
    }
}

// A cell that names a style (the plain one included) shows it, not its
// column's: LibreOffice's "Default" under a column's default cell style, an
// XLSX s="0" under a styled column, and a cell made plain here, which both
// writers save so.
TEST(SheetLayoutFiles, ACellThatNamesAStyleShowsItNotItsColumns) {
    const QByteArray ods = odsPackage(
        R"(<style:style style:name="ce1" style:family="table-cell">)"
        R"(<style:text-properties fo:font-weight="bold"/></style:style>)",
        R"(<table:table table:name="T"><table:table-column table:default-cell-style-name="ce1"/>)"
        R"(<table:table-row><table:table-cell table:style-name="Default" office:value-type="float" office:value="1"/></table:table-row>)"
        R"(<table:table-row><table:table-cell office:value-type="float" office:value="2"/></table:table-row>)"
        R"(<table:table-row><table:table-cell table:style-name="nowhere" office:value-type="float" office:value="3"/></table:table-row>)"
        R"(</table:table>)");
    XlsxFixture x;
    x.styles = QStringLiteral("<fonts count=\"2\"><font/><font><b/></font></fonts>"
                              "<cellXfs><xf fontId=\"0\"/><xf fontId=\"1\" applyFont=\"1\"/></cellXfs>");
    x.sheet(QStringLiteral("<cols><col min=\"1\" max=\"1\" style=\"1\"/></cols><sheetData>"
                           "<row r=\"1\"><c r=\"A1\" s=\"0\"><v>1</v></c></row>"
                           "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>"
                           "<row r=\"3\"><c r=\"A3\" s=\"0\"><v>3</v></c></row></sheetData>"));
    for (const auto& [bytes, name] : {std::pair{ods, "lo.ods"}, {x.build(), "styled.xlsx"}}) {
        SCOPED_TRACE(name);
        const Result<LumeraDocument> doc = open(bytes, name);
        ASSERT_TRUE(doc.ok());
        const auto bold = [](const LumeraDocument& d) {
            QList<bool> out;
            for (int r = 0; r < 4; ++r)
                out.append(d.sheets[0].formatAt(r, 0).isBold);
            return out;
        };
        EXPECT_EQ(bold(doc.value()), (QList<bool>{false, true, false, true}));
        for (const auto& [type, again] : {std::pair{DocumentType::Xlsx, "again.xlsx"}, {DocumentType::Ods, "again.ods"}})
            EXPECT_EQ(bold(reopen(doc.value(), type, again)), (QList<bool>{false, true, false, true})) << again;
    }

    // Made plain here, in a bold column: the XLSX names the plain style, the
    // ODS a style stating each plain property and the General code, which
    // readers that lay a cell's style over its column's need.
    Sheet sheet(QStringLiteral("S"), 10, 2);
    CellFormat look;
    look.isBold = true;
    sheet.columnFormats.assign(1, 1, CellFormat::intern(look));
    sheet.cellPtr(4, 1)->setNumber(5);
    sheet.cellPtr(4, 1)->setFormatPointer(sheet.ownFormat(CellFormat::defaultFormat(), 1));
    sheet.cellPtr(4, 0)->setFormatPointer(sheet.ownFormat(CellFormat::defaultFormat(), 0));
    EXPECT_TRUE(sheet.cellAt(4, 0).isDefault()); // a column of no look: no look of its own
    const LumeraDocument doc({sheet});
    EXPECT_TRUE(savedSheetXml(doc).contains(R"(<c r="B5" s="0"><v>5</v></c>)")) << savedSheetXml(doc).toStdString();
    const QByteArray content = TestPackage::read(DocumentIO::save(doc, DocumentType::Ods).take())
                                   .bytes.value(QStringLiteral("content.xml"));
    EXPECT_TRUE(content.contains(R"(<table:table-cell table:style-name="ce2" office:value-type="float")"))
        << content.toStdString();
    EXPECT_TRUE(content.contains(R"(<style:style style:name="ce2" style:family="table-cell" style:data-style-name="N1">)"
                                 R"(<style:text-properties fo:font-weight="normal" fo:font-style="normal")"));
    EXPECT_TRUE(content.contains(R"(fo:background-color="transparent" fo:wrap-option="no-wrap")"));
    const QByteArray styles = TestPackage::read(DocumentIO::save(doc, DocumentType::Ods).take())
                                  .bytes.value(QStringLiteral("styles.xml"));
    EXPECT_TRUE(styles.contains(
        R"(<number:number-style style:name="N1"><number:number number:min-integer-digits="1"/></number:number-style>)"));
    for (const auto& [type, name] : {std::pair{DocumentType::Xlsx, "plain.xlsx"}, {DocumentType::Ods, "plain.ods"}}) {
        const LumeraDocument back = reopen(doc, type, name);
        EXPECT_FALSE(back.sheets[0].formatAt(4, 1).isBold) << name;
        EXPECT_EQ(back.sheets[0].cellAt(4, 1).displayValue(), "5") << name;
        EXPECT_TRUE(back.sheets[0].formatAt(5, 1).isBold) << name;
    }
}

// The sheet shown when a workbook was saved is the one it reopens on, in
// both formats; a hidden one is not shown.
TEST(SheetLayoutFiles, TheActiveSheetIsSavedAndRestored) {
    LumeraDocument doc({Sheet(QStringLiteral("Prices"), 5, 2), Sheet(QStringLiteral("Stock"), 5, 2),
                        Sheet(QStringLiteral("Hidden"), 5, 2)});
    doc.sheets[2].isHidden = true;
    for (const auto& [type, name] : {std::pair{DocumentType::Xlsx, "a.xlsx"}, {DocumentType::Ods, "a.ods"}}) {
        SCOPED_TRACE(name);
        doc.activeSheet = 1;
        EXPECT_EQ(reopen(doc, type, name).activeSheet, 1);
        doc.activeSheet = 2;
        EXPECT_EQ(reopen(doc, type, name).activeSheet, 0);
        doc.activeSheet = 0;
        EXPECT_EQ(reopen(doc, type, name).activeSheet, 0);
    }
    XlsxFixture x;
    x.workbookPr = QStringLiteral("<bookViews><workbookView activeTab=\"2\"/></bookViews>");
    x.sheet(QStringLiteral("<sheetData/>"), QStringLiteral("A"));
    x.sheet(QStringLiteral("<sheetData/>"), QStringLiteral("B"));
    x.sheet(QStringLiteral("<sheetData/>"), QStringLiteral("C"));
    const Result<LumeraDocument> other = open(x.build(), "other.xlsx");
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(other.value().activeSheet, 2);
}

// Values typed into columns of a look of their own show that look in every
// program: an ODS cell of no look of its own names no style (its column's
// default style holds) and is typed and shown as its column's format says;
// the run of rows to the sheet's end has no height of its own.
TEST(SheetLayoutFiles, ValuesTypedIntoStyledColumnsKeepTheColumnsLook) {
    const struct {
        const char* code;
        double value;
        const char* type;  // the ODS value type written
        const char* shown; // the paragraph written
    } cases[] = {
        {"yyyy-mm-dd", 45000, R"(office:value-type="date" office:date-value="2023-03-15")", "2023-03-15"},
        {"#,##0.00", 1234.5, R"(office:value-type="float" office:value="1234.5")", "1,234.50"},
        {"0.0%", 0.25, R"(office:value-type="percentage" office:value="0.25")", "25.0%"},
    };
    Sheet sheet(QStringLiteral("S"), 10, 4);
    for (int c = 0; c < int(std::size(cases)); ++c) {
        CellFormat look;
        look.isBold = true;
        look.numberFormat = QString::fromLatin1(cases[c].code);
        sheet.columnFormats.assign(c, c, CellFormat::intern(look));
        sheet.cellPtr(0, c)->setValue(QStringLiteral("Head"));
        sheet.cellPtr(1, c)->setNumber(cases[c].value);
    }
    const LumeraDocument doc({sheet});
    const Result<QByteArray> bytes = DocumentIO::save(doc, DocumentType::Ods);
    ASSERT_TRUE(bytes.ok());
    const QByteArray content = TestPackage::read(bytes.value()).bytes.value(QStringLiteral("content.xml"));
    EXPECT_FALSE(content.contains(R"(table:style-name="Default")")) << content.toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(content.contains(QByteArray("<table:table-cell ") + c.type + "><text:p>" + c.shown + "</text:p>"))
            << content.toStdString();
    }
    // The tail names no row style: no row height to keep for a million rows.
    const qsizetype tail = content.lastIndexOf("<table:table-row");
    EXPECT_TRUE(content.mid(tail).startsWith(R"(<table:table-row table:number-rows-repeated="10485)"))
        << content.mid(tail, 200).toStdString();

    const Result<LumeraDocument> back = open(bytes.value(), "looks.ods");
    ASSERT_TRUE(back.ok());
    const Sheet& s = back.value().sheets[0];
    EXPECT_TRUE(s.rowHeights.isEmpty());
    EXPECT_EQ(SheetGeometry::defaultRowPoints(s), SheetGeometry::defaultRowPoints(sheet));
    for (int c = 0; c < int(std::size(cases)); ++c) {
        SCOPED_TRACE(cases[c].code);
        for (const int row : {0, 1, 5000}) {
            EXPECT_TRUE(s.formatAt(row, c).isBold) << row;
            EXPECT_EQ(s.formatAt(row, c).numberFormat.value_or(QString()), QString::fromLatin1(cases[c].code)) << row;
        }
        EXPECT_EQ(s.cellAt(1, c).number(), cases[c].value);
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
    // At the format's default width, 64 pixels.
    EXPECT_TRUE(xml.contains(R"(<col min="3" max="16384" width="9.142857142857142" hidden="1"/>)")) << xml.left(600).toStdString();
    // A and B stay at the default the file left to each program.
    EXPECT_EQ(xml.count("<col "), 1);

    // A sheet format without a default width: the base width's, 64 pixels for the usual 8;
    // and the same for a sheet without a sheet format.
    for (const auto& [format, pixels] : {std::pair{"<sheetFormatPr defaultRowHeight=\"15\"/>", 64.0},
                                         {"<sheetFormatPr baseColWidth=\"10\" defaultRowHeight=\"15\"/>", 80.0},
                                         {"", 64.0}}) {
        XlsxFixture g;
        g.sheet(QString::fromLatin1(format) + QStringLiteral("<sheetData/>"));
        Result<LumeraDocument> read = open(g.build(), "base.xlsx");
        ASSERT_TRUE(read.ok());
        EXPECT_DOUBLE_EQ(pixelsOf(read.value(), 0), pixels)
            << format;
    }
}

// Gnumeric's files give a wide default and the real widths without marking
// them custom: the widths are the columns', and a save keeps them.
TEST(SheetLayoutFiles, ColumnWidthsWithoutCustomMarkAreKept) {
    XlsxFixture f;
    f.sheet(QStringLiteral("<sheetFormatPr defaultColWidth=\"60.75\" defaultRowHeight=\"12.8\"/>"
                           "<cols><col min=\"1\" max=\"256\" width=\"11.57\"/>"
                           "<col min=\"300\" max=\"300\" width=\"18.27\" style=\"0\"/></cols>"
                           "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"));
    Result<LumeraDocument> doc = open(f.build(), "gnumeric.xlsx");
    ASSERT_TRUE(doc.ok());
    const Sheet& s = doc.value().sheets[0];
    EXPECT_DOUBLE_EQ(SheetGeometry::columnCharacters(s, 0, kDigit), 11.57);
    EXPECT_DOUBLE_EQ(SheetGeometry::columnCharacters(s, 255, kDigit), 11.57);
    EXPECT_DOUBLE_EQ(SheetGeometry::columnCharacters(s, 256, kDigit), 60.75);
    EXPECT_DOUBLE_EQ(SheetGeometry::columnCharacters(s, 299, kDigit), 18.27);
    const QByteArray xml = savedSheetXml(doc.value());
    EXPECT_TRUE(xml.contains(R"(<col min="1" max="256" width="11.57" customWidth="1"/>)")) << xml.left(800).toStdString();
    EXPECT_TRUE(xml.contains(R"(<col min="300" max="300" width="18.27" customWidth="1"/>)"));
    const LumeraDocument back = reopen(doc.value(), DocumentType::Xlsx, "again.xlsx");
    ASSERT_EQ(back.sheets.size(), 1);
    EXPECT_EQ(back.sheets[0].columnWidths, s.columnWidths);
}

// Validation operators are read, enforced and written as what they are in
// both formats: not equal, not between, strictly less or greater; and a rule
// that does not let blanks pass keeps saying so.
TEST(SheetLayoutFiles, ValidationOperatorsAreKeptAndEnforced) {
    XlsxFixture f;
    f.sheet(QStringLiteral(
        "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData><dataValidations>"
        "<dataValidation type=\"whole\" operator=\"notEqual\" allowBlank=\"1\" sqref=\"A1\"><formula1>3</formula1></dataValidation>"
        "<dataValidation type=\"decimal\" operator=\"notBetween\" sqref=\"B1\"><formula1>1</formula1><formula2>5</formula2></dataValidation>"
        "<dataValidation type=\"whole\" operator=\"lessThan\" allowBlank=\"1\" sqref=\"C1\"><formula1>10</formula1></dataValidation>"
        "<dataValidation type=\"decimal\" operator=\"greaterThan\" allowBlank=\"0\" sqref=\"D1\"><formula1>0</formula1></dataValidation>"
        "<dataValidation type=\"textLength\" operator=\"notBetween\" allowBlank=\"1\" sqref=\"E1\"><formula1>2</formula1><formula2>4</formula2></dataValidation>"
        "<dataValidation type=\"date\" operator=\"greaterThan\" allowBlank=\"1\" sqref=\"F1\"><formula1>45292</formula1></dataValidation>"
        "</dataValidations>"));
    Result<LumeraDocument> doc = open(f.build(), "rules.xlsx");
    ASSERT_TRUE(doc.ok());
    // Per rule in file order: entries it lets pass and entries it stops.
    const std::vector<std::pair<QStringList, QStringList>> entries = {
        {{"2", "4", "-3"}, {"3"}},
        {{"0.5", "5.5", "-1"}, {"1", "3", "5"}},
        {{"9", "-4"}, {"10", "11"}},
        {{"0.01", "7"}, {"0", "-2"}},
        {{"a", "abcde"}, {"ab", "abc", "abcd"}},
        {{"2024-01-02"}, {"2024-01-01", "2023-12-31"}},
    };
    const auto check = [&](const LumeraDocument& d, const char* where) {
        SCOPED_TRACE(where);
        const QList<DataValidationRule>& rules = d.sheets[0].dataValidations;
        ASSERT_EQ(rules.size(), qsizetype(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(i);
            for (const QString& e : entries[i].first)
                EXPECT_TRUE(EntryValidation::allows(rules[qsizetype(i)].validationType, e, {})) << e.toStdString();
            for (const QString& e : entries[i].second)
                EXPECT_FALSE(EntryValidation::allows(rules[qsizetype(i)].validationType, e, {})) << e.toStdString();
        }
        EXPECT_EQ(EntryValidation::describe(rules[0].validationType, {}), "Enter a whole number other than 3.");
        EXPECT_EQ(EntryValidation::describe(rules[1].validationType, {}), "Enter a number not from 1 to 5.");
        EXPECT_EQ(EntryValidation::describe(rules[2].validationType, {}), "Enter a whole number less than 10.");
        EXPECT_TRUE(rules[0].allowBlank);
        EXPECT_FALSE(rules[1].allowBlank) << "absent is the format's default: no";
        EXPECT_FALSE(rules[3].allowBlank);
    };
    check(doc.value(), "read");
    const QByteArray xml = savedSheetXml(doc.value());
    for (const char* written :
         {R"(type="whole" operator="notEqual" allowBlank="1")", R"(type="decimal" operator="notBetween" showInputMessage)",
          R"(type="whole" operator="lessThan" allowBlank="1")", R"(type="decimal" operator="greaterThan" showInputMessage)",
          R"(type="date" operator="greaterThan")"})
        EXPECT_TRUE(xml.contains(written)) << written << "\n" << xml.toStdString();
    check(reopen(doc.value(), DocumentType::Xlsx, "again.xlsx"), "xlsx");
    check(reopen(doc.value(), DocumentType::Ods, "again.ods"), "ods");
    Result<QByteArray> ods = DocumentIO::save(doc.value(), DocumentType::Ods);
    ASSERT_TRUE(ods.ok());
    const QByteArray content = TestPackage::read(ods.value()).bytes.value(QStringLiteral("content.xml"));
    for (const char* condition : {"cell-content()!=3", "cell-content-is-not-between(1,5)", "cell-content()&lt;10",
                                  "cell-content()&gt;0", "cell-content-text-length-is-not-between(2,4)",
                                  R"(table:allow-empty-cell="false")"})
        EXPECT_TRUE(content.contains(condition)) << condition;
}

// A sheet whose rows are hidden unless listed (zeroHeight): the listed rows
// are shown at their heights, the others take no room, and a save keeps it so.
TEST(SheetLayoutFiles, RowsHiddenUnlessListedStaySo) {
    XlsxFixture f;
    f.sheet(QStringLiteral(
        "<sheetFormatPr defaultRowHeight=\"16\" zeroHeight=\"1\"/><sheetData>"
        "<row r=\"1\" ht=\"20\" customHeight=\"1\"><c r=\"A1\"><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>"
        "<row r=\"3\" hidden=\"1\"><c r=\"A3\"><v>3</v></c></row>"
        "<row r=\"5\" ht=\"12.75\"><c r=\"A5\"><v>5</v></c></row>"
        "<row r=\"1048576\" hidden=\"1\"/></sheetData>"));
    Result<LumeraDocument> doc = open(f.build(), "zero.xlsx");
    ASSERT_TRUE(doc.ok());
    const auto check = [](const Sheet& s, const char* where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(SheetGeometry::rowPoints(s, 0), 20);
        EXPECT_EQ(SheetGeometry::rowPoints(s, 1), 16);
        EXPECT_EQ(SheetGeometry::rowPoints(s, 3), 0) << "not listed";
        EXPECT_EQ(SheetGeometry::rowPoints(s, 4), 12.75);
        EXPECT_EQ(SheetGeometry::rowPoints(s, 500), 0);
        EXPECT_TRUE(s.hiddenRows.contains(2));
        EXPECT_TRUE(s.hiddenRows.contains(1048575));
    };
    check(doc.value().sheets[0], "read");
    // A value typed into a row hidden by default stays in a hidden row.
    doc.value().sheets[0].cellPtr(9, 0)->setValue(QStringLiteral("x"));
    const QByteArray xml = savedSheetXml(doc.value());
    EXPECT_TRUE(xml.contains(R"(zeroHeight="1")")) << xml.left(600).toStdString();
    EXPECT_TRUE(xml.contains(R"(<row r="10" hidden="1">)"));
    const LumeraDocument back = reopen(doc.value(), DocumentType::Xlsx, "again.xlsx");
    ASSERT_EQ(back.sheets.size(), 1);
    check(back.sheets[0], "saved");
    EXPECT_EQ(SheetGeometry::rowPoints(back.sheets[0], 9), 0);
}

// Validation rules whose bounds are cells, names and formulas, and list
// sources that read each row's own cells, through both formats: read as the
// format's own programs write them, enforced at the cell entered, and saved
// back so that other programs read the same rules.
namespace {

QByteArray part(const LumeraDocument& doc, DocumentType type, const char* name) {
    Result<QByteArray> bytes = DocumentIO::save(doc, type);
    EXPECT_TRUE(bytes.ok());
    return bytes ? TestPackage::read(bytes.value()).bytes.value(QString::fromLatin1(name)) : QByteArray();
}

const char* kSettings = "<sheetData><row r=\"1\"><c r=\"B1\"><v>50</v></c></row>"
                        "<row r=\"2\"><c r=\"B2\"><v>5</v></c></row>"
                        "<row r=\"3\"><c r=\"B3\"><v>45292</v></c></row>"
                        "<row r=\"4\"><c r=\"B4\"><v>100</v></c></row>"
                        "<row r=\"5\"><c r=\"B5\"><v>0.75</v></c></row></sheetData>";

// The data sheet's cells: D1 = 10.5, C2:C4 = 10, 20, 30 (each row's lower
// bound for L), and each row's own choices in M:O ("a2", "b2", "c2", ...).
QString dataCells() {
    QString rows = QStringLiteral("<sheetData><row r=\"1\"><c r=\"D1\"><v>10.5</v></c></row>");
    for (int r = 2; r <= 4; ++r) {
        rows += QStringLiteral("<row r=\"%1\"><c r=\"C%1\"><v>%2</v></c>").arg(r).arg((r - 1) * 10);
        for (const char col : {'M', 'N', 'O'})
            rows += QStringLiteral("<c r=\"%1%2\" t=\"inlineStr\"><is><t>%3</t></is></c>")
                        .arg(QChar(col))
                        .arg(r)
                        .arg(QChar(col - 'M' + 'a') + QString::number(r));
        rows += QStringLiteral("</row>");
    }
    return rows + QStringLiteral("</sheetData>");
}

// Entries per rule: those it lets pass and those it stops, at the cells given.
struct Entry {
    const char* cell;
    const char* typed;
    bool allowed;
};
const Entry kEntries[] = {
    {"A5", "50", true},        {"A5", "51", false},         {"B3", "10.5", true},        {"B3", "11", false},
    {"C9", "99", true},        {"C9", "100", false},        {"E2", "100", true},         {"E2", "101", false},
    {"F2", "2024-01-01", true}, {"F2", "2023-12-31", false}, {"G2", "abcde", true},       {"G2", "abcdef", false},
    {"H3", "b3", true},        {"H3", "b2", false},         {"H4", "c4", true},          {"I2", "18:00", true},
    {"I2", "5:00", false},     {"I2", "19:00", false},      {"L3", "25", true},          {"L3", "35", false},
    {"L4", "35", true},
};

void expectEnforced(const LumeraDocument& doc, const char* where) {
    SCOPED_TRACE(where);
    ASSERT_EQ(doc.sheets.size(), 2);
    EXPECT_EQ(doc.sheets[0].dataValidations.size(), 10);
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(std::string(e.cell) + " " + e.typed);
        const auto p = LumeraDocument::parseCellRef(QString::fromLatin1(e.cell));
        const QList<EntryValidation::Violation> v =
            EntryValidation::check(doc, 0, {{CellAddress{p->col, p->row}, QString::fromLatin1(e.typed)}});
        EXPECT_EQ(v.isEmpty(), e.allowed) << (v.isEmpty() ? "" : v[0].message.toStdString());
    }
}

} // namespace

// The template forms: "whole number between 1 and Settings!$B$1", "decimal
// at most $D$1", "less than Limit", "at most Settings!$B$1*2", dates, times
// and text lengths bounded by cells, a list of each row's own choices, a
// custom formula and bounds reading each row's own cells.
TEST(SheetLayoutFiles, ValidationBoundsThatAreFormulasAreKeptAndEnforcedThroughBothFormats) {
    const auto rule = [](const char* type, const char* sqref, const char* op, const char* f1,
                         const char* f2 = nullptr) {
        QString xml = QStringLiteral("<dataValidation type=\"%1\" allowBlank=\"1\" showErrorMessage=\"1\" sqref=\"%2\"")
                          .arg(QLatin1String(type), QLatin1String(sqref));
        if (op)
            xml += QStringLiteral(" operator=\"%1\"").arg(QLatin1String(op));
        xml += QStringLiteral("><formula1>%1</formula1>").arg(QLatin1String(f1));
        if (f2)
            xml += QStringLiteral("<formula2>%1</formula2>").arg(QLatin1String(f2));
        return xml + QStringLiteral("</dataValidation>");
    };
    XlsxFixture f;
    f.sheet(dataCells() + "<dataValidations>" + rule("whole", "A2:A20", nullptr, "1", "Settings!$B$1") +
                rule("decimal", "B2:B20", "lessThanOrEqual", "$D$1") +
                rule("decimal", "C2:C20", "lessThan", "Limit") +
                rule("whole", "E2:E20", "lessThanOrEqual", "Settings!$B$1*2") +
                rule("date", "F2:F20", "greaterThanOrEqual", "Settings!$B$3") +
                rule("textLength", "G2:G20", "lessThanOrEqual", "Settings!$B$2") +
                rule("list", "H2:H20", nullptr, "$M2:$O2") + rule("time", "I2:I20", nullptr, "0.25", "Settings!$B$5") +
                rule("custom", "K2:K20", nullptr, "K2&lt;=Settings!$B$1") +
                rule("whole", "L2:L20", nullptr, "$C2", "$C2+10") + "</dataValidations>",
            QStringLiteral("Data"));
    f.sheet(QString::fromLatin1(kSettings), QStringLiteral("Settings"));
    f.definedNames = QStringLiteral("<definedName name=\"Limit\">Settings!$B$4</definedName>");
    Result<LumeraDocument> doc = open(f.build(), "bounds.xlsx");
    ASSERT_TRUE(doc.ok());
    expectEnforced(doc.value(), "read");
    const ValidationType& whole = doc.value().sheets[0].dataValidations[0].validationType;
    EXPECT_EQ(std::tuple(whole.min, whole.maxFormula), std::tuple(std::optional<double>(1), QString("Settings!$B$1")));

    const QByteArray xml = part(doc.value(), DocumentType::Xlsx, "xl/worksheets/sheet1.xml");
    for (const char* written :
         {"<formula1>1</formula1><formula2>Settings!$B$1</formula2>", "<formula1>$D$1</formula1>",
          "<formula1>Limit</formula1>", "<formula1>Settings!$B$1*2</formula1>",
          R"(type="date" operator="greaterThanOrEqual")", "<formula1>Settings!$B$3</formula1>",
          R"(type="time" operator="between")", "<formula1>0.25</formula1><formula2>Settings!$B$5</formula2>",
          "<formula1>$M2:$O2</formula1>", "<formula1>$C2</formula1><formula2>$C2+10</formula2>"})
        EXPECT_TRUE(xml.contains(written)) << written;
    expectEnforced(reopen(doc.value(), DocumentType::Xlsx, "again.xlsx"), "xlsx");

    const QByteArray content = part(doc.value(), DocumentType::Ods, "content.xml");
    for (const char* condition :
         {"cell-content-is-whole-number() and cell-content-is-between(1,[$Settings.$B$1])",
          "cell-content-is-decimal-number() and cell-content()&lt;=[.$D$1]", "cell-content()&lt;Limit",
          "cell-content()&lt;=[$Settings.$B$1]*2", "cell-content-is-date() and cell-content()&gt;=[$Settings.$B$3]",
          "cell-content-text-length()&lt;=[$Settings.$B$2]", "cell-content-is-in-list([.$M2:.$O2])",
          "cell-content-is-time() and cell-content-is-between(0.25,[$Settings.$B$5])",
          "cell-content-is-between([.$C2],[.$C2]+10)", R"(table:base-cell-address="$&apos;Data&apos;.L2")"})
        EXPECT_TRUE(content.contains(condition)) << condition;
    expectEnforced(reopen(doc.value(), DocumentType::Ods, "again.ods"), "ods");
}

// LibreOffice's own file: its conditions, with each validation's relative
// references written from its base cell (here on another row than the
// rule's first), and a whole-column name in the format's column form.
TEST(SheetLayoutFiles, AnOdsValidationsBaseCellIsWhereRelativeReferencesAreReadFrom) {
    OOXMLArchiveWriter writer;
    writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    const QByteArray cells = R"(<table:table-row><table:table-cell table:number-columns-repeated="2"/>)"
                             R"(<table:table-cell office:value-type="float" office:value="10"/></table:table-row>)"
                             R"(<table:table-row><table:table-cell/>)"
                             R"(<table:table-cell table:content-validation-name="val1"/>)"
                             R"(<table:table-cell office:value-type="float" office:value="20"/></table:table-row>)"
                             R"(<table:table-row><table:table-cell/>)"
                             R"(<table:table-cell table:content-validation-name="val1"/>)"
                             R"(<table:table-cell office:value-type="float" office:value="30"/></table:table-row>)";
    writer.addXMLPart(
        QStringLiteral("content.xml"),
        QByteArray(R"~(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")~"
                   R"~( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")~"
                   R"~( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">)~"
                   R"~(<office:body><office:spreadsheet><table:content-validations>)~"
                   // Written from A1 of another table, as LibreOffice may name it: [.$C1] is the row's own C.
                   R"~(<table:content-validation table:name="val1" table:condition="of:cell-content-is-whole-number())~"
                   R"~( and cell-content-is-between([.$C1],[.$C1]+5)" table:base-cell-address="Other.A1"/>)~"
                   R"~(</table:content-validations><table:table table:name="Data">)~") +
            cells +
            R"~(</table:table><table:named-expressions><table:named-range table:name="Amounts")~"
            R"~( table:base-cell-address="$Data.$A$1" table:cell-range-address="$Data.$E:.$E"/>)~"
            R"~(</table:named-expressions></office:spreadsheet></office:body></office:document-content>)~");
    Result<LumeraDocument> doc = open(writer.writeToData().take(), "lo.ods");
    ASSERT_TRUE(doc.ok());
    ASSERT_EQ(doc.value().sheets[0].dataValidations.size(), 1);
    const DataValidationRule& r = doc.value().sheets[0].dataValidations[0];
    EXPECT_EQ(std::tuple(r.startCol, r.startRow, r.endRow), std::tuple(1, 1, 2));
    EXPECT_EQ(std::tuple(r.validationType.minFormula, r.validationType.maxFormula), std::tuple(QString("$C2"), QString("$C2+5")));
    for (const auto& [row, typed, allowed] :
         {std::tuple(1, "20", true), std::tuple(1, "26", false), std::tuple(2, "35", true), std::tuple(2, "25", false)}) {
        SCOPED_TRACE(std::to_string(row) + " " + typed);
        EXPECT_EQ(EntryValidation::check(doc.value(), 0, {{CellAddress{1, row}, QString::fromLatin1(typed)}}).isEmpty(),
                  allowed);
    }
    ASSERT_EQ(doc.value().namedRanges.size(), 1);
    const NamedRange& amounts = doc.value().namedRanges[0];
    EXPECT_FALSE(amounts.formula);
    EXPECT_EQ(std::tuple(amounts.startCol, amounts.startRow, amounts.endRow), std::tuple(4, 0, kMaxRows - 1));
    // Written back bounded in ODS, which Gnumeric reads (not the column form).
    EXPECT_TRUE(part(doc.value(), DocumentType::Ods, "content.xml")
                    .contains(R"(table:cell-range-address="$&apos;Data&apos;.$E$1:.$E$1048576")"));
    EXPECT_TRUE(part(doc.value(), DocumentType::Xlsx, "xl/workbook.xml").contains(">Data!$E:$E</definedName>"));
}

// A whole column stays whole when rows come and go at its top, for a name, a
// validation and a conditional format alike, and is saved in its column form.
TEST(SheetLayoutFiles, WholeColumnsStayWholeThroughRowEditsAndSaves) {
    XlsxFixture f;
    f.sheet(QStringLiteral("<sheetData><row r=\"1\"><c r=\"E1\"><v>5</v></c></row></sheetData>"
                           "<conditionalFormatting sqref=\"E:E\"><cfRule type=\"cellIs\" operator=\"greaterThan\" "
                           "priority=\"1\"><formula>10</formula></cfRule></conditionalFormatting>"
                           "<dataValidations><dataValidation type=\"whole\" operator=\"lessThanOrEqual\" "
                           "sqref=\"E:E\"><formula1>100</formula1></dataValidation></dataValidations>"),
            QStringLiteral("Orders"));
    f.definedNames = QStringLiteral("<definedName name=\"Amounts\">Orders!$E:$E</definedName>");
    Result<LumeraDocument> opened = open(f.build(), "columns.xlsx");
    ASSERT_TRUE(opened.ok());
    LumeraDocument doc = opened.take();
    const auto whole = [](int top, int bottom) { return top == 0 && bottom == kMaxRows - 1; };
    for (const bool insert : {true, true, false}) {
        RowColumnShift shift;
        shift.at = 0;
        shift.insert = insert;
        shift.apply(doc, 0);
        const Sheet& s = doc.sheets[0];
        ASSERT_EQ(doc.namedRanges.size(), 1);
        EXPECT_TRUE(whole(doc.namedRanges[0].startRow, doc.namedRanges[0].endRow));
        ASSERT_EQ(s.dataValidations.size(), 1);
        EXPECT_TRUE(whole(s.dataValidations[0].startRow, s.dataValidations[0].endRow));
        ASSERT_EQ(s.conditionalFormats.size(), 1);
        EXPECT_TRUE(whole(s.conditionalFormats[0].startRow, s.conditionalFormats[0].endRow));
    }
    EXPECT_TRUE(part(doc, DocumentType::Xlsx, "xl/workbook.xml").contains(">Orders!$E:$E</definedName>"));
}

// Rules that read a deleted sheet keep their formulas, and each format's
// formula writer writes them: the reference the deletion took is the error
// alone, as other programs read it.
TEST(SheetLayoutFiles, FormulasOfRulesReadingADeletedSheetAreWrittenAsEachFormatWritesThem) {
    Sheet orders = LumeraDocument::newSheet(QStringLiteral("Orders"), 10, 6);
    ConditionalFormatRule kept;
    kept.ruleType = ConditionalRuleType::kept(
        QStringLiteral("<cfRule type=\"expression\"><formula>$D2&gt;Settings!$B$2</formula></cfRule>"));
    kept.startRow = 1, kept.endRow = 5, kept.endCol = 3;
    orders.conditionalFormats = {kept};
    DataValidationRule bound;
    bound.validationType.kind = ValidationType::Kind::Decimal;
    bound.validationType.maxFormula = QStringLiteral("Settings!$B$1");
    bound.startCol = bound.endCol = 4;
    bound.startRow = 1, bound.endRow = 5;
    orders.dataValidations = {bound};
    LumeraDocument doc({orders, LumeraDocument::newSheet(QStringLiteral("Settings"), 5, 3)});
    const QList<Sheet> before = doc.sheets;
    doc.sheets.removeLast();
    FormulaAdjuster::cleanupReferencesToDeletedSheet(QStringLiteral("Settings"), doc.sheets, before);
    ASSERT_EQ(doc.sheets[0].dataValidations[0].validationType.maxFormula, QStringLiteral("#REF!$B$1"));

    const QByteArray xml = part(doc, DocumentType::Xlsx, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(xml.contains("<formula>$D2&gt;#REF!</formula>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<formula1>#REF!</formula1>"));
    EXPECT_TRUE(part(doc, DocumentType::Ods, "content.xml").contains("cell-content()&lt;=[#REF!]"));
    // Read back, the rule still refuses every entry, saying why.
    const LumeraDocument back = reopen(doc, DocumentType::Xlsx, "again.xlsx");
    const QList<EntryValidation::Violation> v = EntryValidation::check(back, 0, {{CellAddress{4, 2}, QStringLiteral("1")}});
    ASSERT_EQ(v.size(), 1);
    EXPECT_EQ(v[0].message, QStringLiteral("The rule's bound “=#REF!” gives #REF! here."));
}
