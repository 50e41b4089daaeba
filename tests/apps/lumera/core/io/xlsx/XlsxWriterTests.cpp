/*
 * Checks the XLSX export by saving small in-memory workbooks and looking inside the ZIP package
 * that comes out. A test usually builds a document with workbook(), edits its sheets, passes it to
 * save() and compares the parsed parts with exact expected values. Raw part text is consulted
 * where parsing would hide the point, such as escaping or attribute order. Several tests also read
 * the bytes back through DocumentIO or XlsxReader, and some call the formula and shared string
 * helpers directly. The tests share no mutable state, so their order does not matter.
 */
#include "../XlsxTestPackage.h"
#include "formula/ParsedFormula.h"
#include "io/DocumentIO.h"
#include "io/xlsx/XlsxFormulaText.h"
#include "io/xlsx/XlsxSharedStrings.h"
#include "io/xlsx/XlsxReader.h"
#include "io/xlsx/XlsxSheetNames.h"
#include "io/xlsx/XlsxWriter.h"
#include "support/QtPrinters.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <limits>

namespace {

using Kind = ConditionalRuleType::Kind;

// Failures are reported with EXPECT because ASSERT can only be used in functions returning void. A
// failed write yields an empty package, so the calling test goes on and its own checks fail as
// well.
TestPackage save(const LumeraDocument& doc) {
    Result<QByteArray> bytes = XlsxWriter::write(doc);
    EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error().description.toStdString());
    if (!bytes)
        return {};
    // Parse errors are checked here, so a test that goes through save() also fails when a part it
    // never looks at is not well-formed XML.
    TestPackage p = TestPackage::read(bytes.value());
    EXPECT_TRUE(p.parseErrors.isEmpty()) << p.parseErrors.join(u'\n').toStdString();
    return p;
}

// Sheets are named "Sheet 1", "Sheet 2" and so on, with 20 rows and 6 columns (A to F). The space
// in the name matters: references to these sheets come out quoted, as 'Sheet 1'!$A$1, unless a
// test renames them.
LumeraDocument workbook(int sheets) {
    QList<Sheet> list;
    for (int i = 1; i <= sheets; ++i)
        list.append(Sheet(QStringLiteral("Sheet %1").arg(i), 20, 6));
    return LumeraDocument(list);
}

void setFormat(Cell& cell, const std::function<void(CellFormat&)>& edit) {
    cell.editFormat(edit);
}

// Arguments are zero-based and inclusive, column before row, the opposite order to cellPtr(row,
// column). So 0, 0, 2, 3 means A1:C4. Everything else keeps the defaults of EmbeddedChart, which
// the expectations rely on for the header row, the category column and the palette.
EmbeddedChart chart(ChartType type, int c1, int r1, int c2, int r2) {
    EmbeddedChart c;
    c.chartType = type;
    c.dataStartCol = c1;
    c.dataStartRow = r1;
    c.dataEndCol = c2;
    c.dataEndRow = r2;
    return c;
}

// Without an attribute name the nodes' own text is collected. A missing attribute comes out as an
// empty string, so expected lists use "" to say that an attribute was not written.
QStringList texts(const QList<const XmlNode*>& nodes, const QString& attr = {}) {
    QStringList out;
    for (const XmlNode* n : nodes)
        out << (attr.isEmpty() ? n->text : n->attr(attr));
    return out;
}

// Every "c:f" reference in a chart part, in document order.
QStringList chartRefs(const XmlNode& node) {
    QStringList out;
    // A node is taken before its children, which gives document order. A series with a name,
    // categories and values adds three references in that order, so five series give fifteen.
    if (node.name == u"c:f")
        out << node.text;
    for (const XmlNode& c : node.children)
        out << chartRefs(c);
    return out;
}

// Finds a cell by its label, such as "B5". A null result means the cell was not written at all,
// which is itself an expected outcome for empty cells with the default format. The pointer leads
// into the sheet's own tree, so the package must outlive it.
const XmlNode* cellAt(const XmlNode& sheet, const QString& ref) {
    for (const XmlNode* row : sheet.at("sheetData").all("row"))
        for (const XmlNode* c : row->all("c"))
            if (c->attr("r") == ref)
                return c;
    return nullptr;
}

} // namespace

// Pins both the parts and their order in the ZIP. Eight parts do not depend on the number of
// sheets and come before the worksheets, which is why later tests skip them with mid(8), or with
// mid(10) when two worksheets are to be skipped too.
TEST(XlsxPackage, OneSheetGivesTheNineParts) {
    const TestPackage p = save(workbook(1));
    EXPECT_EQ(p.entries, (QStringList{"[Content_Types].xml", "_rels/.rels", "docProps/app.xml",
                                      "docProps/core.xml", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                      "xl/sharedStrings.xml", "xl/styles.xml", "xl/worksheets/sheet1.xml"}));
    const XmlNode& types = p.xml("[Content_Types].xml");
    EXPECT_EQ(texts(types.all("Default"), "Extension"), (QStringList{"rels", "xml"}));
    EXPECT_EQ(texts(types.all("Override"), "PartName"),
              (QStringList{"/xl/workbook.xml", "/xl/sharedStrings.xml", "/xl/styles.xml", "/docProps/app.xml",
                           "/docProps/core.xml", "/xl/worksheets/sheet1.xml"}));
    EXPECT_EQ(p.xml("docProps/app.xml").at("Application").text, "Lumera");
    const XmlNode& core = p.xml("docProps/core.xml");
    // Both times are the moment of the export, so they must be equal, and the pattern below wants
    // whole seconds in UTC with a trailing Z.
    EXPECT_EQ(core.at("dcterms:created").text, core.at("dcterms:modified").text);
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(core.at("dcterms:created").text)
                    .hasMatch());
    // The XML declaration is not a node of the parsed tree, so it has to be looked for in the raw
    // text.
    EXPECT_TRUE(
        p.text("xl/workbook.xml").startsWith(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"));
}

// Relationship ids run over the sheets first, then the shared strings, then the styles. With two
// sheets those last two get rId3 and rId4, and sheet n can be referred to as rId n from the
// workbook part.
TEST(XlsxPackage, RelationshipsAndSheetEntries) {
    LumeraDocument doc = workbook(2);
    doc.sheets[0].name = "R&D \"Q1\" 'x' y";
    const TestPackage p = save(doc);
    const XmlNode& rels = p.xml("xl/_rels/workbook.xml.rels");
    EXPECT_EQ(texts(rels.all("Relationship"), "Id"), (QStringList{"rId1", "rId2", "rId3", "rId4"}));
    EXPECT_EQ(
        texts(rels.all("Relationship"), "Target"),
        (QStringList{"worksheets/sheet1.xml", "worksheets/sheet2.xml", "sharedStrings.xml", "styles.xml"}));
    const QList<const XmlNode*> sheets = p.xml("xl/workbook.xml").at("sheets").all("sheet");
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0]->attr("name"), "R&D \"Q1\" 'x' y");
    EXPECT_EQ(sheets[1]->attr("sheetId"), "2");
    EXPECT_EQ(sheets[1]->attr("r:id"), "rId2");
    // The parser has already undone the escaping in the attribute checked above, so only the raw
    // text shows that the ampersand and both kinds of quotes were written as entities.
    EXPECT_TRUE(p.text("xl/workbook.xml").contains("R&amp;D &quot;Q1&quot; &apos;x&apos; y"));
}

// Drawing parts take the number of their sheet, while chart parts are counted through the whole
// workbook. With charts on the third sheet alone, the drawing is therefore drawing3.xml and the
// charts are chart1.xml and chart2.xml.
TEST(XlsxPackage, ChartGroupsFollowTheWorksheets) {
    LumeraDocument doc = workbook(3);
    doc.sheets[2].charts = {chart(ChartType::Bar, 0, 0, 2, 3), chart(ChartType::Line, 0, 0, 2, 3)};
    TestPackage p = save(doc);
    EXPECT_EQ(
        p.entries.mid(8),
        (QStringList{"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml",
                     "xl/worksheets/_rels/sheet3.xml.rels", "xl/drawings/drawing3.xml",
                     "xl/drawings/_rels/drawing3.xml.rels", "xl/charts/chart1.xml", "xl/charts/chart2.xml"}));
    const QStringList overrides = texts(p.xml("[Content_Types].xml").all("Override"), "PartName");
    // Here mid(8) skips five fixed overrides and three worksheets. The content types list the
    // fixed parts in another order than the ZIP does, and relationship parts have no override of
    // their own.
    EXPECT_EQ(overrides.mid(8),
              (QStringList{"/xl/drawings/drawing3.xml", "/xl/charts/chart1.xml", "/xl/charts/chart2.xml"}));
    EXPECT_EQ(p.xml("xl/worksheets/sheet3.xml").at("drawing").attr("r:id"), "rId1");
    EXPECT_EQ(p.xml("xl/worksheets/_rels/sheet3.xml.rels").at("Relationship").attr("Target"),
              "../drawings/drawing3.xml");
    // Looking up a missing element gives a node whose exists() is false, not a failure, so absence
    // can be tested at the end of a path.
    EXPECT_FALSE(p.xml("xl/worksheets/sheet1.xml").at("drawing").exists());

    // Charts are numbered over the workbook: sheet 1 has chart 1, sheet 3 charts 2 and 3.
    doc.sheets[0].charts = {chart(ChartType::Pie, 0, 0, 1, 3)};
    // The new package replaces the old one in p, so nodes of the first save must be looked up
    // again from here on.
    p = save(doc);
    EXPECT_EQ(texts(p.xml("xl/drawings/_rels/drawing1.xml.rels").all("Relationship"), "Target"),
              (QStringList{"../charts/chart1.xml"}));
    EXPECT_EQ(texts(p.xml("xl/drawings/_rels/drawing3.xml.rels").all("Relationship"), "Target"),
              (QStringList{"../charts/chart2.xml", "../charts/chart3.xml"}));
    // Groups are written sheet by sheet and not by kind of part: the chart of the first sheet
    // comes before the relationships of the third.
    EXPECT_LT(p.entries.indexOf("xl/charts/chart1.xml"),
              p.entries.indexOf("xl/worksheets/_rels/sheet3.xml.rels"));
    const QList<const XmlNode*> anchors = p.xml("xl/drawings/drawing3.xml").all("xdr:twoCellAnchor");
    ASSERT_EQ(anchors.size(), 2);
    // Three numbers meet in the second anchor and must not be mixed up: its shape id is 3, its
    // name and relationship count within the sheet ("Chart 2", rId2), and its file is chart3.xml
    // because an earlier sheet has a chart.
    EXPECT_EQ(anchors[1]->at("xdr:graphicFrame/xdr:nvGraphicFramePr/xdr:cNvPr").attr("id"), "3");
    EXPECT_EQ(anchors[1]->at("xdr:graphicFrame/xdr:nvGraphicFramePr/xdr:cNvPr").attr("name"), "Chart 2");
    EXPECT_EQ(anchors[1]->at("xdr:graphicFrame/a:graphic/a:graphicData/c:chart").attr("r:id"), "rId2");
}

// A workbook without sheets must be refused with an error the user can read, and not turned into a
// package that other programs reject.
TEST(XlsxPackage, EmptyWorkbookFailsWithAMessage) {
    LumeraDocument doc;
    doc.sheets.clear();
    const Result<QByteArray> r = XlsxWriter::write(doc);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, FileError::Kind::WriteUnknown);
    EXPECT_EQ(r.error().description, "XLSX export failed: the workbook has no sheets.");

    // The save path of the application uses this writer.
    const Result<QByteArray> saved = DocumentIO::save(workbook(1), DocumentType::Xlsx);
    ASSERT_TRUE(saved.ok());
    // A ZIP file begins with the letters PK, so this is enough to tell that a package came back
    // and not some other format.
    EXPECT_TRUE(saved.value().startsWith("PK"));
}

// Which texts enter the shared table depends on how setValue reads them. "12", "1e3" and "-3.5e2"
// are plain numbers and stay in their cells. Outer spaces, a thousands comma, "inf" and "1e999",
// which overflows a double, make a value text.
TEST(XlsxSharedStrings, HoldTextsThatAreNeitherNumbersNorFormulas) {
    LumeraDocument doc = workbook(2);
    Sheet& s = doc.sheets[0];
    const char* values[] = {"12", "1e3", "-3.5e2", " 12", "12 ", "abc", "inf", "1,000", "1e999", "abc"};
    for (int i = 0; i < 10; ++i)
        s.cellPtr(i, 0)->setValue(values[i]);
    // A formula's text result is written in the cell itself, so "formula text" must not turn up in
    // the table.
    s.cellPtr(12, 0)->setFormula("A1&\"x\"");
    s.cellPtr(12, 0)->setComputedValue("formula text");
    doc.sheets[1].cellPtr(0, 0)->setValue("abc");
    doc.sheets[1].cellPtr(0, 1)->setValue("second");
    const TestPackage p = save(doc);
    const XmlNode& sst = p.xml("xl/sharedStrings.xml");
    const QStringList expected{" 12", "12 ", "abc", "inf", "1,000", "1e999", "second"};
    QStringList got;
    for (const XmlNode* si : sst.all("si"))
        got << si->at("t").text;
    EXPECT_EQ(got, expected);
    // The count is that of distinct texts, not of the cells using them: nine cells hold these
    // seven texts, as "abc" occurs three times.
    EXPECT_EQ(sst.attr("count"), "7");
    EXPECT_EQ(sst.attr("uniqueCount"), "7");
    // The first entry is " 12". Without xml:space a reader may drop the leading space and so turn
    // the text into another one.
    EXPECT_EQ(sst.at("si").at("t").attr("xml:space"), "preserve");
    // The table is shared by all sheets: "abc" was first met on the first sheet, after " 12" and
    // "12 ", so the second sheet refers to it by index 2.
    EXPECT_EQ(cellAt(p.xml("xl/worksheets/sheet2.xml"), "A1")->at("v").text, "2");

    // The part is written even when no cell needs it, with a count of zero and no entries, because
    // the workbook's relationships and content types name it.
    const TestPackage empty = save(workbook(1));
    EXPECT_EQ(empty.xml("xl/sharedStrings.xml").attr("count"), "0");
    EXPECT_TRUE(empty.xml("xl/sharedStrings.xml").children.isEmpty());
}

// A large table is written in pieces as the package is assembled, the same
// text as when held whole, and reads back as written.
TEST(XlsxSharedStrings, LargeTablesAreWrittenInPieces) {
    LumeraDocument doc = workbook(1);
    // Nine different letters keep the million-character texts from being merged into one entry.
    // The tail adds characters that need escaping and one that takes two bytes in UTF-8, so that
    // text and byte lengths differ.
    for (int i = 0; i < 9; ++i)
        doc.sheets[0].cellPtr(i, 0)->setValue(QString(1'000'000, QChar(u'a' + i)) + QStringLiteral("<&>\u00e9"));
    const XlsxSharedStrings strings(doc.sheets);
    QByteArray streamed;
    int pieces = 0;
    // The callback is handed a buffer by reference; it copies the bytes out and empties the buffer
    // before returning.
    strings.write([&](QByteArray& piece) {
        streamed += piece;
        piece.clear();
        ++pieces;
    });
    const QByteArray whole = strings.xml();
    // xml() starts with the declaration on a line of its own, which write() does not send. Cutting
    // the whole text after its first line break makes the two comparable.
    EXPECT_EQ(streamed, whole.mid(whole.indexOf('\n') + 1));
    // More than one call is the point of the test: a single call would mean that the whole table
    // had been gathered in memory first.
    EXPECT_GT(pieces, 1);

    auto back = DocumentIO::open(XlsxWriter::write(doc).value(), "any.xlsx", std::nullopt);
    ASSERT_TRUE(back);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(back.value().sheets[0].cellAt(i, 0).text(), doc.sheets[0].cellAt(i, 0).text()) << i;
}

// Even a workbook without formats needs one entry in each table, as the default style refers to
// index 0 of fonts, fills and borders.
TEST(XlsxStyles, PlainWorkbookHasTheMinimalTables) {
    const TestPackage p = save(workbook(1));
    const XmlNode& st = p.xml("xl/styles.xml");
    EXPECT_EQ(st.childNames(),
              (QStringList{"fonts", "fills", "borders", "cellStyleXfs", "cellXfs", "cellStyles"}));
    EXPECT_EQ(st.at("fonts").attr("count"), "1");
    EXPECT_EQ(st.at("fonts/font/name").attr("val"), "Calibri");
    EXPECT_EQ(st.at("fonts/font/sz").attr("val"), "12");
    // The format reserves the first two fills, none and gray125. A cell's own fill can therefore
    // start only at index 2, as the next test shows.
    EXPECT_EQ(texts(st.at("fills").all("fill"), {}).size(), 2);
    EXPECT_EQ(st.at("fills").children[1].at("patternFill").attr("patternType"), "gray125");
    EXPECT_EQ(st.at("borders").attr("count"), "1");
    EXPECT_EQ(st.at("cellXfs").attr("count"), "1");
    const XmlNode& xf = st.at("cellXfs/xf");
    // Comparing the whole attribute map also proves that no apply flags are written for the
    // default style.
    EXPECT_EQ(xf.attrs, (QMap<QString, QString>{
                            {"numFmtId", "0"}, {"fontId", "0"}, {"fillId", "0"}, {"borderId", "0"}}));
}

// Fonts, fills, borders and cell styles are separate tables, and each keeps one entry per distinct
// look. Style 0 is the default; A1 to E1 then become styles 1 to 5 in the order the cells are met.
TEST(XlsxStyles, FormatsAreSharedAndDeduplicated) {
    LumeraDocument doc = workbook(1);
    std::span<Cell> row = doc.sheets[0].writableRow(0, doc.sheets[0].columnCount());
    setFormat(row[0], [](CellFormat& f) { f.isBold = true, f.fontColor = "ff0000"; });
    setFormat(row[1], [](CellFormat& f) { f.fillColor = "00FF00"; });
    setFormat(row[2], [](CellFormat& f) {
        f.fillColor = "0000FF", f.borderBottom = true, f.borderThickBottom = true;
    });
    // Needs a style of its own but no new parts: it shares the font of the first cell, although
    // the colour is written there in lower case, and the fill of the second. That leaves two fonts
    // and four fills, counting the defaults.
    setFormat(row[3], [](CellFormat& f) { f.fillColor = "00FF00", f.isBold = true, f.fontColor = "FF0000"; });
    setFormat(row[4], [](CellFormat& f) { f.alignment = CellAlignment::Center, f.wrapText = true; });
    // Bogus colours are left out: this format looks like the default one.
    setFormat(row[5], [](CellFormat& f) { f.fontColor = "red", f.fillColor = "12345"; });
    const TestPackage p = save(doc);
    const XmlNode& st = p.xml("xl/styles.xml");

    EXPECT_EQ(st.at("fonts").attr("count"), "2");
    EXPECT_EQ(st.at("fonts").children[1].childNames(), (QStringList{"b", "sz", "color", "name"}));
    // Colours are written as upper-case ARGB, so "ff0000" gains an opaque FF in front and becomes
    // FFFF0000.
    EXPECT_EQ(st.at("fonts").children[1].at("color").attr("rgb"), "FFFF0000");
    EXPECT_EQ(st.at("fills").attr("count"), "4");
    EXPECT_EQ(st.at("fills").children[2].at("patternFill/fgColor").attr("rgb"), "FF00FF00");
    EXPECT_EQ(st.at("fills").children[3].at("patternFill/fgColor").attr("rgb"), "FF0000FF");
    // The model holds two flags for a thick line: one that there is a bottom border, the other
    // that it is thick. Together they give a single style.
    EXPECT_EQ(st.at("borders").children[1].at("bottom").attr("style"), "thick");
    EXPECT_FALSE(st.at("borders").children[1].at("top").has("style"));

    const QList<const XmlNode*> xfs = st.at("cellXfs").all("xf");
    ASSERT_EQ(xfs.size(), 6);
    EXPECT_EQ(xfs[1]->attr("fontId"), "1");
    EXPECT_EQ(xfs[1]->attr("applyFont"), "1");
    EXPECT_EQ(xfs[4]->attr("fillId"), "2");
    EXPECT_EQ(xfs[5]->at("alignment").attrs,
              (QMap<QString, QString>{{"horizontal", "center"}, {"wrapText", "1"}}));
    EXPECT_EQ(xfs[5]->attr("applyAlignment"), "1");
    const XmlNode& sheet = p.xml("xl/worksheets/sheet1.xml");
    EXPECT_EQ(cellAt(sheet, "A1")->attr("s"), "1");
    EXPECT_EQ(cellAt(sheet, "E1")->attr("s"), "5");
    // With both bogus colours left out, F1 is an empty cell with the default style, and such a
    // cell is not written.
    EXPECT_EQ(cellAt(sheet, "F1"), nullptr);
    EXPECT_FALSE(p.text("xl/styles.xml").contains("red"));
}

// Follows number formats from id and code to the id written. Codes of a workbook's own get ids
// from 164 up. An id that has no code of its own, such as 7, passes through unchanged, and a code
// that agrees with its built-in id, such as 2 with "0.00", needs no entry.
TEST(XlsxStyles, CustomNumberFormatCodes) {
    struct Case {
        int id;
        const char* code;
        const char* written; // numFmtId in the cell's xf
    };
    // The expected ids depend on the order of the rows. "0.0" contradicts the built-in id 2, so it
    // becomes custom format 166. Id 170 with an empty code is registered as General under its own
    // number, and the next new code then gets 171, past it. When 170 comes again with "yyyy" the
    // number is already taken by another code, so that one gets 172.
    const Case cases[] = {
        {0, "0.0%", "164"},     {0, "#,##0.000", "165"}, {0, "0.0%", "164"},   {0, "General", "0"},
        {14, "m/d/yyyy", "14"}, {2, "0.0", "166"},       {2, "0.00", "2"},     {44, "[$€-x] #,##0.00", "167"},
        {170, "", "170"},       {0, "0.0000", "171"},    {170, "yyyy", "172"}, {7, nullptr, "7"},
    };
    LumeraDocument doc = workbook(1);
    for (int i = 0; i < int(std::size(cases)); ++i)
        setFormat(*doc.sheets[0].cellPtr(i, 0), [&](CellFormat& f) {
            f.numberFormatId = cases[i].id;
            // A null code leaves the cell's number format unset, which is not the same as the
            // empty code in the row with id 170.
            if (cases[i].code)
                f.numberFormat = QString::fromUtf8(cases[i].code);
            f.isItalic = true; // every cell written
        });
    const TestPackage p = save(doc);
    const XmlNode& st = p.xml("xl/styles.xml");
    QStringList registered;
    // Listing the entries as id=code pairs checks order, numbering and deduplication together:
    // "0.0%" is used twice but registered once.
    for (const XmlNode* f : st.at("numFmts").all("numFmt"))
        registered << f->attr("numFmtId") + u'=' + f->attr("formatCode");
    EXPECT_EQ(registered,
              (QStringList{"164=0.0%", "165=#,##0.000", "166=0.0", QString::fromUtf8("167=[$€-x] #,##0.00"),
                           "170=General", "171=0.0000", "172=yyyy"}));
    const QList<const XmlNode*> xfs = st.at("cellXfs").all("xf");
    const XmlNode& sheet = p.xml("xl/worksheets/sheet1.xml");
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        // The cell is followed through its style index to the number format, so the test does not
        // depend on how the styles themselves are numbered.
        const int s = cellAt(sheet, QStringLiteral("A%1").arg(i + 1))->attr("s").toInt();
        EXPECT_EQ(xfs[s]->attr("numFmtId"), cases[i].written);
    }
}

// Sizes and pane counts in the model are keyed by zero-based rows and columns, while the file
// counts from one. A width stored under 3 belongs to column 4 (D), and a height stored under 2 to
// row 3.
TEST(XlsxWorksheet, PanesColumnsAndRows) {
    LumeraDocument doc = workbook(2);
    Sheet& s = doc.sheets[0];
    s.frozenRows = 1;
    s.columnWidths = {{3, 20.5}, {1, 120}};
    // Row 40 lies below the sheet's 20 rows. Its height must still be written, as row 41.
    s.rowHeights = {{2, 30}, {40, 12.75}};
    for (int r = 0; r < 10; ++r)
        s.cellPtr(r, 0)->setValue(QString::number(r));
    setFormat(*s.cellPtr(18, 2), [](CellFormat& f) { f.borderTop = true; });
    doc.sheets[1].frozenColumns = 3;
    doc.sheets[1].frozenRows = 2;
    const TestPackage p = save(doc);

    const XmlNode& ws = p.xml("xl/worksheets/sheet1.xml");
    // The order of a worksheet's elements is fixed by the format's schema, and programs may refuse
    // a file that breaks it, so the names are compared as a sequence.
    EXPECT_EQ(ws.childNames(), (QStringList{"sheetViews", "sheetFormatPr", "cols", "sheetData"}));
    // Columns and rows without a size of their own are drawn 100 pixels (of
    // 7 a character) wide and 24 (18 points) high.
    const XmlNode& format = ws.at("sheetFormatPr");
    EXPECT_NEAR(format.attr("defaultColWidth").toDouble(), 100.0 / 7, 1e-9);
    EXPECT_EQ(format.attr("defaultRowHeight"), "18");
    EXPECT_EQ(format.attr("customHeight"), "1");
    const XmlNode& pane = ws.at("sheetViews/sheetView/pane");
    EXPECT_EQ(pane.attr("ySplit"), "1");
    EXPECT_FALSE(pane.has("xSplit"));
    // The top left cell is the first one that scrolls: one frozen row gives A2, and the three
    // columns and two rows of the other sheet give D3.
    EXPECT_EQ(pane.attr("topLeftCell"), "A2");
    EXPECT_EQ(pane.attr("state"), "frozen");
    EXPECT_EQ(ws.at("sheetViews/sheetView").attr("tabSelected"), "1");
    const XmlNode& pane2 = p.xml("xl/worksheets/sheet2.xml").at("sheetViews/sheetView/pane");
    EXPECT_EQ(pane2.attr("xSplit"), "3");
    EXPECT_EQ(pane2.attr("topLeftCell"), "D3");
    // Only the sheet the workbook opens on is selected.
    EXPECT_FALSE(p.xml("xl/worksheets/sheet2.xml").at("sheetViews/sheetView").has("tabSelected"));

    // Every column at the width shown: its own, or the default (not custom).
    const QList<const XmlNode*> cols = ws.at("cols").all("col");
    // Columns without a width of their own get entries too, and the last one stretches from column
    // 5 to 16384, the format's last column, so the default width holds beyond the used cells.
    EXPECT_EQ(texts(cols, "min"), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(texts(cols, "max"), (QStringList{"1", "2", "3", "4", "16384"}));
    EXPECT_EQ(texts(cols, "customWidth"), (QStringList{"", "1", "", "1", ""}));
    EXPECT_EQ(cols[1]->attr("width"), "120");
    EXPECT_EQ(cols[3]->attr("width"), "20.5");
    EXPECT_EQ(cols[4]->attr("width"), format.attr("defaultColWidth"));
    QStringList rows, heights;
    for (const XmlNode* row : ws.at("sheetData").all("row"))
        rows << row->attr("r"), heights << row->attr("ht");
    // A formatted cell far below the values and a height on an empty row are kept.
    EXPECT_EQ(rows, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "19", "41"}));
    EXPECT_EQ(heights[2], "30");
    EXPECT_EQ(heights[11], "12.75");
    EXPECT_EQ(ws.at("sheetData").children[2].attr("customHeight"), "1");
    EXPECT_EQ(cellAt(ws, "A3")->at("v").text, "2");

    // A sheet without cells still needs its sheetData element, only without rows in it.
    const XmlNode& empty = p.xml("xl/worksheets/sheet2.xml").at("sheetData");
    EXPECT_TRUE(empty.exists());
    EXPECT_TRUE(empty.children.isEmpty());
}

// Compares the type, formula and value written for each way a cell can be filled. An empty
// expected type means the attribute is absent, which the format reads as a number.
TEST(XlsxWorksheet, CellVariants) {
    LumeraDocument doc = workbook(1);
    std::span<Cell> row = doc.sheets[0].writableRow(0, doc.sheets[0].columnCount());
    row[0].setValue("42");
    // A leading "=" belongs to the way a formula is typed and is not written: B1 comes out as
    // A1+1.
    row[1].setFormula("=A1+1");
    row[1].setComputedValue("43");
    row[2].setFormula("A1&\"x\"");
    row[2].setComputedValue("42x");
    setFormat(row[2], [](CellFormat& f) { f.isBold = true; });
    // No result has been set here, so D1 is written with its formula and no value element at all.
    row[3].setFormula("NOW()");
    row[4].setFormula("1/0");
    row[4].setComputedValue("#DIV/0!");
    row[5].setValue("hello");
    // Types as the model holds them, whatever the text looks like.
    std::span<Cell> typed = doc.sheets[0].writableRow(1, doc.sheets[0].columnCount());
    typed[0].setText("00123");
    typed[1].setBoolean(true);
    typed[2].setError("#N/A");
    // The format has a fixed set of error values. One of the program's own is written as a close
    // match (#CIRC! as #REF!), and text added after an error name is cut, so "#NAME? (FOO)"
    // becomes #NAME?.
    typed[3].setError("#CIRC!");
    typed[4].setFormula("A1>1");
    typed[4].setResult(CellValue::boolean(false));
    typed[5].setFormula("FOO(1)");
    typed[5].setResult(CellValue::error("#NAME? (FOO)"));
    std::span<Cell> more = doc.sheets[0].writableRow(2, doc.sheets[0].columnCount());
    more[0].setFormula("1+");
    more[0].setComputedValue("#ERROR! Unexpected end");
    // setText keeps a text as it is, so "TRUE" goes to the shared strings and not to a boolean.
    // setValue with "1.50" gives a number whose spelling is kept, trailing zero included.
    more[1].setText("TRUE");
    more[2].setValue("1.50");
    more[3].setFormula("IF(A1>0,\"\",\"x\")");
    more[3].setResult(CellValue::fromText(QString()));
    // A formula spilling two rows and columns, beside a plain value.
    doc.sheets[0].cellPtr(3, 0)->setFormula("SEQUENCE(2,2)");
    doc.sheets[0].cellPtr(3, 0)->setResult(CellValue::number(1));
    // These three cells only show results of the formula in A4. They are marked as spilled, so
    // they are written as plain values, and the extent A4:B5 stands on the formula. The 9 in C4 is
    // not marked and stays outside that extent.
    for (const auto& [r, c, v] : {std::tuple(3, 1, 2.0), std::tuple(4, 0, 3.0), std::tuple(4, 1, 4.0)}) {
        doc.sheets[0].cellPtr(r, c)->setResult(CellValue::number(v));
        doc.sheets[0].cellPtr(r, c)->setSpillResult(true);
    }
    doc.sheets[0].cellPtr(3, 2)->setNumber(9);
    const TestPackage p = save(doc);
    const XmlNode& ws = p.xml("xl/worksheets/sheet1.xml");
    struct Case {
        const char* ref;
        const char* type;
        const char* formula;
        const char* value;
    };
    const Case cases[] = {
        {"A1", "", "", "42"},        {"B1", "", "A1+1", "43"},      {"C1", "str", "A1&\"x\"", "42x"},
        {"D1", "", "NOW()", ""},     {"E1", "e", "1/0", "#DIV/0!"}, {"F1", "s", "", "0"},
        {"A2", "s", "", "1"},        {"B2", "b", "", "1"},          {"C2", "e", "", "#N/A"},
        {"D2", "e", "", "#REF!"},    {"E2", "b", "A1>1", "0"},      {"F2", "e", "FOO(1)", "#NAME?"},
        {"A3", "e", "1+", "#NAME?"}, {"B3", "s", "", "2"},          {"C3", "", "", "1.50"},
        {"D3", "str", "IF(A1>0,\"\",\"x\")", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        const XmlNode* cell = cellAt(ws, c.ref);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->attr("t"), c.type);
        EXPECT_EQ(cell->at("f").text, c.formula);
        EXPECT_EQ(cell->at("v").text, c.value);
    }
    QStringList shared;
    for (const XmlNode* si : p.xml("xl/sharedStrings.xml").all("si"))
        shared << si->at("t").text;
    // The order gives the indexes expected above: F1 refers to 0, A2 to 1 and B3 to 2. Text
    // results of formulas, such as that of C1, are not in the table.
    EXPECT_EQ(shared, (QStringList{"hello", "00123", "TRUE"}));
    EXPECT_EQ(cellAt(ws, "C1")->attr("s"), "1");
    EXPECT_FALSE(cellAt(ws, "D1")->at("v").exists());
    // The empty text is a value: a reader that does not calculate shows "", not a blank.
    EXPECT_TRUE(cellAt(ws, "D3")->at("v").exists());
    EXPECT_EQ(cellAt(ws, "A4")->at("f").attr("t"), "array");
    EXPECT_EQ(cellAt(ws, "A4")->at("f").attr("ref"), "A4:B5");
    // A newer function carries its prefix in array formulas as well as in ordinary ones.
    EXPECT_EQ(cellAt(ws, "A4")->at("f").text, "_xlfn.SEQUENCE(2,2)");
    EXPECT_EQ(cellAt(ws, "B5")->at("v").text, "4");
    EXPECT_FALSE(cellAt(ws, "B5")->at("f").exists());
    EXPECT_FALSE(cellAt(ws, "A1")->at("f").has("t"));
    // The order of the attributes and the exact markup can only be seen in the raw text.
    EXPECT_TRUE(p.text("xl/worksheets/sheet1.xml").contains(R"(<c r="C1" t="str" s="1"><f>)"));
}

TEST(XlsxWorksheet, MergesProtectionValidationsAndTabColour) {
    LumeraDocument doc = workbook(1);
    Sheet& s = doc.sheets[0];
    // A region is given as start column, start row, end column, end row. The first one has its
    // corners swapped and must come out ordered as B2:C3; the second covers a single cell and is
    // still written as a range, A6:A6.
    s.mergedRegions = {{2, 2, 1, 1}, {0, 5, 0, 5}};
    s.tabColorHex = "00b050";
    s.isProtected = true;
    s.protectionPassword = PasswordVerifier::make(QStringLiteral("abc"), 10);
    s.protectionOptions.allowSort = true;
    s.protectionOptions.allowSelectLockedCells = false;
    DataValidationRule list;
    list.validationType.kind = ValidationType::Kind::List;
    list.validationType.listValues = {"Yes", "No \"way\"", "Maybe"};
    list.startCol = 1, list.startRow = 1, list.endCol = 1, list.endRow = 19;
    list.inputTitle = "Pick";
    list.inputMessage = "One of three";
    // Copies the first rule to change two things: a single list value that is a range must be
    // written as a bare reference, and the hidden arrow must show up in the attributes.
    DataValidationRule source = list;
    source.validationType.listValues = {"$A$1:$A$5"};
    source.showDropdown = false;
    source.inputTitle.reset();
    DataValidationRule whole;
    whole.validationType.kind = ValidationType::Kind::WholeNumber;
    whole.validationType.min = 1;
    whole.validationType.max = 10;
    whole.errorStyle = ValidationErrorStyle::Warning;
    whole.errorMessage = "1 to 10";
    s.dataValidations = {list, source, whole};
    doc.isWorkbookProtected = true;
    doc.workbookPassword = PasswordVerifier::legacy(u"CC1A");
    const TestPackage p = save(doc);
    const XmlNode& ws = p.xml("xl/worksheets/sheet1.xml");
    EXPECT_EQ(ws.childNames(), (QStringList{"sheetPr", "sheetViews", "sheetFormatPr", "cols", "sheetData",
                                            "sheetProtection", "mergeCells", "dataValidations"}));
    EXPECT_EQ(ws.at("sheetPr/tabColor").attr("rgb"), "FF00B050");
    // The regions keep the order of the model; only their corners are put in order.
    EXPECT_EQ(texts(ws.at("mergeCells").all("mergeCell"), "ref"), (QStringList{"B2:C3", "A6:A6"}));

    const XmlNode& prot = ws.at("sheetProtection");
    EXPECT_EQ(prot.attr("sheet"), "1");
    // The format's attributes say what is locked, the model's options what is allowed, so the
    // values are turned round: allowing to sort gives 0, and forbidding to select locked cells
    // gives 1. An option left at its default, such as formatting cells, is not written.
    EXPECT_EQ(prot.attr("sort"), "0");
    EXPECT_EQ(prot.attr("selectLockedCells"), "1");
    EXPECT_FALSE(prot.has("formatCells"));
    // The verifier in the format's own form, never the password.
    EXPECT_EQ(prot.attr("algorithmName"), "SHA-512");
    EXPECT_EQ(prot.attr("hashValue"), s.protectionPassword->hashBase64());
    EXPECT_EQ(prot.attr("saltValue"), s.protectionPassword->saltBase64());
    EXPECT_EQ(prot.attr("spinCount"), "10");
    EXPECT_FALSE(prot.has("password"));
    EXPECT_FALSE(p.text("xl/worksheets/sheet1.xml").contains("abc"));
    // A legacy password exists only as its short hash. It is passed on as it stands in the older
    // attribute, without algorithm, salt or spin count.
    EXPECT_EQ(p.xml("xl/workbook.xml").at("workbookProtection").attrs,
              (QMap<QString, QString>{{"lockStructure", "1"}, {"workbookPassword", "CC1A"}}));

    const QList<const XmlNode*> dv = ws.at("dataValidations").all("dataValidation");
    ASSERT_EQ(dv.size(), 3);
    EXPECT_EQ(dv[0]->attr("type"), "list");
    EXPECT_EQ(dv[0]->attr("sqref"), "B2:B20");
    EXPECT_EQ(dv[0]->attr("promptTitle"), "Pick");
    EXPECT_EQ(dv[0]->attr("prompt"), "One of three");
    EXPECT_FALSE(dv[0]->has("showDropDown"));
    // A list of texts is one quoted string with commas between the entries, and a quote inside an
    // entry is doubled.
    EXPECT_EQ(dv[0]->at("formula1").text, "\"Yes,No \"\"way\"\",Maybe\"");
    EXPECT_EQ(dv[1]->at("formula1").text, "$A$1:$A$5");
    // Despite its name, the attribute set to 1 hides the arrow. It is therefore written for the
    // rule that has showDropdown off and missing from the one that has it on.
    EXPECT_EQ(dv[1]->attr("showDropDown"), "1");
    EXPECT_EQ(dv[2]->attr("type"), "whole");
    EXPECT_EQ(dv[2]->attr("operator"), "between");
    EXPECT_EQ(dv[2]->attr("errorStyle"), "warning");
    EXPECT_EQ(dv[2]->at("formula2").text, "10");
}

// Rules with the same range share one conditionalFormatting element, and their looks are stored
// once in the workbook's table of differential formats. The ten rules here leave four ranges and
// two looks.
TEST(XlsxConditionalFormats, RulesPointAtDifferentialFormats) {
    LumeraDocument doc = workbook(1);
    auto rule = [](ConditionalRuleType t, int c1, int r1, int c2, int r2, ConditionalFormat f = {}) {
        ConditionalFormatRule r;
        r.ruleType = t;
        r.format = f;
        r.startCol = c1, r.startRow = r1, r.endCol = c2, r.endRow = r2;
        return r;
    };
    ConditionalFormat boldRed;
    boldRed.isBold = true;
    boldRed.fontColor = "FF0000";
    ConditionalFormat fill;
    fill.fillColor = "FFFF00";
    ConditionalFormat bogus;
    bogus.fillColor = "not a colour";
    const double inf = std::numeric_limits<double>::infinity();
    // Priorities are places in this list, counted over all ranges. The rules kept for A1:A10 stand
    // first, third, fourth and sixth, so they carry 1, 3, 4 and 6 although other ranges lie
    // between them.
    doc.sheets[0].conditionalFormats = {
        rule(ConditionalRuleType::number(Kind::GreaterThan, 10), 0, 0, 0, 9, boldRed),
        rule(ConditionalRuleType::withText(Kind::TextContains, "a\"<b"), 1, 1, 2, 5, fill),
        rule(ConditionalRuleType::range(Kind::Between, 1, 5.5), 0, 0, 0, 9, boldRed),
        rule(ConditionalRuleType::rank(Kind::BottomN, 3), 0, 0, 0, 9),
        rule(ConditionalRuleType::colorScale3("F8696B", "FFEB84", "63BE7B"), 3, 3, 3, 3, boldRed),
        rule(ConditionalRuleType::plain(Kind::BelowAverage), 0, 0, 0, 9, bogus),
        rule(ConditionalRuleType::dataBar("zz"), 0, 0, 0, 9),
        rule(ConditionalRuleType::number(Kind::LessThan, inf), 0, 0, 0, 9, fill),
        rule(ConditionalRuleType::withText(Kind::TextStartsWith, "ab"), 1, 1, 2, 5),
        rule(ConditionalRuleType::plain(Kind::IsBlank), 4, 4, 4, 4),
    };
    const TestPackage p = save(doc);
    const XmlNode& st = p.xml("xl/styles.xml");
    // Bold red is used twice and stored once, beside the yellow fill. The bogus colour leaves an
    // empty look that gets no entry, and the colour scale takes no look from the format it was
    // given.
    ASSERT_EQ(st.at("dxfs").attr("count"), "2");
    EXPECT_EQ(st.at("dxfs").children[0].at("font").childNames(), (QStringList{"b", "color"}));
    // In a differential format the colour of a solid fill is held as the background colour, unlike
    // the fills of cells, which use the foreground one.
    EXPECT_EQ(st.at("dxfs").children[1].at("fill/patternFill/bgColor").attr("rgb"), "FFFFFF00");

    const QList<const XmlNode*> groups = p.xml("xl/worksheets/sheet1.xml").all("conditionalFormatting");
    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(texts(groups, "sqref"), (QStringList{"A1:A10", "B2:C6", "D4:D4", "E5:E5"}));
    // Bogus colour and infinite value rules are left out; priorities keep the list order.
    const QList<const XmlNode*> a = groups[0]->all("cfRule");
    EXPECT_EQ(texts(a, "type"), (QStringList{"cellIs", "cellIs", "top10", "aboveAverage"}));
    EXPECT_EQ(texts(a, "priority"), (QStringList{"1", "3", "4", "6"}));
    EXPECT_EQ(a[0]->attr("dxfId"), "0");
    EXPECT_EQ(a[0]->attr("operator"), "greaterThan");
    EXPECT_EQ(texts(a[1]->all("formula")), (QStringList{"1", "5.5"}));
    EXPECT_EQ(a[2]->attr("rank"), "3");
    EXPECT_EQ(a[2]->attr("bottom"), "1");
    EXPECT_FALSE(a[2]->has("dxfId"));
    EXPECT_EQ(a[3]->attr("aboveAverage"), "0");
    // The bogus colour costs the rule its look, not its place: it is still written, only without a
    // dxfId.
    EXPECT_FALSE(a[3]->has("dxfId"));

    const QList<const XmlNode*> b = groups[1]->all("cfRule");
    EXPECT_EQ(b[0]->attr("type"), "containsText");
    EXPECT_EQ(b[0]->attr("text"), "a\"<b");
    EXPECT_EQ(b[0]->attr("dxfId"), "1");
    // Text rules also need a formula, written for the top left cell of the range (B2). Quotes in
    // the searched text are doubled for the formula.
    EXPECT_EQ(b[0]->at("formula").text, "NOT(ISERROR(SEARCH(\"a\"\"<b\",B2)))");
    EXPECT_EQ(b[1]->at("formula").text, "LEFT(B2,LEN(\"ab\"))=\"ab\"");

    const XmlNode& scale = groups[2]->at("cfRule");
    EXPECT_FALSE(scale.has("dxfId"));
    EXPECT_EQ(texts(scale.at("colorScale").all("cfvo"), "type"), (QStringList{"min", "percentile", "max"}));
    EXPECT_EQ(texts(scale.at("colorScale").all("color"), "rgb"),
              (QStringList{"FFF8696B", "FFFFEB84", "FF63BE7B"}));
    EXPECT_EQ(groups[3]->at("cfRule").attr("type"), "containsBlanks");
}

// Charts of different kinds on one sheet, checked one part at a time. Chart parts follow the order
// of the list, so chart1.xml is the bar chart and chart7.xml the scatter chart; the chart of the
// second sheet becomes chart8.xml.
TEST(XlsxCharts, AnchorsReferencesAndGroups) {
    LumeraDocument doc = workbook(2);
    doc.sheets[0].name = "Sales";
    EmbeddedChart bar = chart(ChartType::Bar, 0, 0, 2, 3);
    bar.anchorCol = 5, bar.anchorRow = 1, bar.widthCols = 8, bar.heightRows = 15;
    bar.title = "A & <B>";
    EmbeddedChart pie = chart(ChartType::Pie, 0, 0, 3, 3);
    pie.showLegend = false;
    EmbeddedChart plainBar = chart(ChartType::Bar, 0, 0, 2, 3);
    plainBar.hasHeaderRow = false, plainBar.hasCategoryColumn = false;
    plainBar.colorPalette.clear();
    EmbeddedChart cut = chart(ChartType::Line, 0, 0, 40, 900); // cut to the 6 x 20 sheet
    // The start row lies below the end row, so the range holds no data. The chart is written, but
    // without references.
    EmbeddedChart reversed = chart(ChartType::Area, 0, 5, 2, 1);
    EmbeddedChart combo = chart(ChartType::Combo, 0, 0, 3, 3);
    EmbeddedChart scatter = chart(ChartType::Scatter, 1, 0, 3, 4);
    // A scatter chart needs x values even when no category column is set: the first column of the
    // range (B) gives them, and C and D become the two series.
    scatter.hasCategoryColumn = false;
    scatter.colorPalette = {"123456", "bogus"};
    doc.sheets[0].charts = {bar, pie, plainBar, cut, reversed, combo, scatter};
    doc.sheets[1].name = "It's mine";
    doc.sheets[1].charts = {chart(ChartType::Bar, 0, 0, 1, 2)};
    const TestPackage p = save(doc);

    const XmlNode& anchor = p.xml("xl/drawings/drawing1.xml").at("xdr:twoCellAnchor");
    EXPECT_EQ(anchor.at("xdr:from/xdr:col").text, "5");
    EXPECT_EQ(anchor.at("xdr:from/xdr:row").text, "1");
    // The far corner is the anchor plus the size: column 5 + 8 = 13 and row 1 + 15 = 16.
    EXPECT_EQ(anchor.at("xdr:to/xdr:col").text, "13");
    EXPECT_EQ(anchor.at("xdr:to/xdr:row").text, "16");
    // Eight columns of 100 points, drawn as pixels of 9,525 EMU.
    EXPECT_EQ(anchor.at("xdr:graphicFrame/xdr:xfrm/a:ext").attr("cx"), QString::number(8 * 952500));

    const XmlNode& c1 = p.xml("xl/charts/chart1.xml");
    EXPECT_EQ(c1.at("c:chart/c:title/c:tx/c:rich/a:p/a:r/a:t").text, "A & <B>");
    EXPECT_EQ(c1.at("c:chart/c:autoTitleDeleted").attr("val"), "0");
    // The header row gives the series names, so the values start at row 2. The first column holds
    // the categories, which are repeated for both series.
    EXPECT_EQ(chartRefs(c1), (QStringList{"Sales!$B$1", "Sales!$A$2:$A$4", "Sales!$B$2:$B$4", "Sales!$C$1",
                                          "Sales!$A$2:$A$4", "Sales!$C$2:$C$4"}));
    const XmlNode& c2 = p.xml("xl/charts/chart2.xml");
    // A pie shows one series, the first value column, though the range has three. Its three slices
    // are the data rows 2 to 4.
    EXPECT_EQ(c2.at("c:chart/c:plotArea/c:pieChart").all("c:ser").size(), 1);
    // Each slice in its palette colour, as drawn here.
    EXPECT_EQ(c2.at("c:chart/c:plotArea/c:pieChart/c:varyColors").attr("val"), "1");
    const QList<const XmlNode*> slices = c2.at("c:chart/c:plotArea/c:pieChart/c:ser").all("c:dPt");
    ASSERT_EQ(slices.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(slices[i]->at("c:idx").attr("val"), QString::number(i));
        EXPECT_EQ(slices[i]->at("c:spPr/a:solidFill/a:srgbClr").attr("val"), defaultChartPalette()[i]);
    }
    EXPECT_FALSE(c2.at("c:chart/c:plotArea/c:catAx").exists());
    EXPECT_FALSE(c2.at("c:chart/c:plotArea/c:pieChart/c:axId").exists());
    EXPECT_FALSE(c2.at("c:chart/c:legend").exists());
    EXPECT_EQ(c2.at("c:chart/c:plotVisOnly").attr("val"), "1");

    const XmlNode& c3 = p.xml("xl/charts/chart3.xml");
    // Without a header row or category column all three columns are series. There are two
    // references for each: the first cell as the name, and the whole column, that cell included,
    // as the values.
    EXPECT_EQ(chartRefs(c3), (QStringList{"Sales!$A$1", "Sales!$A$1:$A$4", "Sales!$B$1", "Sales!$B$1:$B$4",
                                          "Sales!$C$1", "Sales!$C$1:$C$4"}));
    EXPECT_EQ(c3.at("c:chart/c:autoTitleDeleted").attr("val"), "1");
    // An empty palette falls back to the default colours.
    EXPECT_EQ(c3.at("c:chart/c:plotArea/c:barChart/c:ser/c:spPr/a:solidFill/a:srgbClr").attr("val"),
              defaultChartPalette().front());

    const QStringList cutRefs = chartRefs(p.xml("xl/charts/chart4.xml"));
    // The range asks for 41 columns and 901 rows and is cut to F20. Column A holds the categories,
    // which leaves five series of three references each.
    EXPECT_EQ(cutRefs.size(), 15); // five series: B..F
    EXPECT_EQ(cutRefs.last(), "Sales!$F$2:$F$20");
    EXPECT_TRUE(chartRefs(p.xml("xl/charts/chart5.xml")).isEmpty());

    const XmlNode& combo6 = p.xml("xl/charts/chart6.xml").at("c:chart/c:plotArea");
    // The first series of a combo is drawn as bars and the others as lines. Series numbers run on
    // from one group to the other, so the first line has index 1, and both groups share one pair
    // of axes.
    EXPECT_EQ(combo6.childNames(),
              (QStringList{"c:layout", "c:barChart", "c:lineChart", "c:catAx", "c:valAx"}));
    EXPECT_EQ(texts(combo6.at("c:lineChart").all("c:ser"), {}).size(), 2);
    EXPECT_EQ(combo6.at("c:lineChart/c:ser/c:idx").attr("val"), "1");

    const XmlNode& sc = p.xml("xl/charts/chart7.xml").at("c:chart/c:plotArea");
    const QList<const XmlNode*> series = sc.at("c:scatterChart").all("c:ser");
    ASSERT_EQ(series.size(), 2);
    EXPECT_EQ(series[0]->at("c:xVal/c:numRef/c:f").text, "Sales!$B$2:$B$5");
    EXPECT_EQ(series[1]->at("c:yVal/c:numRef/c:f").text, "Sales!$D$2:$D$5");
    EXPECT_EQ(series[1]->at("c:tx/c:strRef/c:f").text, "Sales!$D$1");
    // Dots in their colour, filled and outlined, with no line between them.
    EXPECT_EQ(series[0]->at("c:marker/c:spPr/a:solidFill/a:srgbClr").attr("val"), "123456");
    EXPECT_EQ(series[0]->at("c:marker/c:spPr/a:ln/a:solidFill/a:srgbClr").attr("val"), "123456");
    EXPECT_TRUE(series[0]->at("c:spPr/a:ln/a:noFill").exists());
    EXPECT_FALSE(series[0]->at("c:spPr/a:solidFill").exists());
    EXPECT_FALSE(series[1]->at("c:spPr").exists()); // a bogus colour is left out
    EXPECT_EQ(texts(sc.all("c:valAx"), {}).size(), 2);

    // A name with a space or an apostrophe is quoted in references, and the apostrophe itself is
    // doubled. "Sales" above needs neither.
    EXPECT_EQ(chartRefs(p.xml("xl/charts/chart8.xml")).front(), "'It''s mine'!$B$1");
}

// Checks the rewriting of a formula from the engine's spelling to the file's. A name counts as a
// function only before an opening bracket, so SWITCH+UNIQUE stays as it is, as do texts in quotes.
// Names are matched in either case but keep their spelling, as textjoin shows, and a prefix
// already there is not doubled.
TEST(XlsxFormulas, NewerFunctionsGetTheirPrefix) {
    // Only "Data" is a sheet of this workbook. Names that are not known, such as 2020Q1, are still
    // quoted where the syntax asks for it.
    XlsxSheetNames names(QList<Sheet>{Sheet("Data", 1, 1)});
    struct Case {
        const char* in;
        const char* out;
    };
    // The rewrites can nest and have to keep to their scope. In LET(x,A1*2,...)+x the last x
    // stands outside the brackets and gets no prefix, and neither does b once the inner LET has
    // ended. For FLOOR only a literal 1 as the mode is left out, spaces around it allowed; 0, B1
    // or 1+0 lead to FLOOR.MATH or CEILING.MATH.
    const Case cases[] = {
        {"=XLOOKUP(A1,B:B,C:C)", "_xlfn.XLOOKUP(A1,B:B,C:C)"},
        {"IFS(A1>1,\"IFS(x)\",TRUE,textjoin(\",\",1,A1:A3))",
         "_xlfn.IFS(A1>1,\"IFS(x)\",TRUE,_xlfn.textjoin(\",\",1,A1:A3))"},
        {"SUM(FILTER(A1:A9,A1:A9>0))+SORT(B1:B3)",
         "SUM(_xlfn._xlws.FILTER(A1:A9,A1:A9>0))+_xlfn._xlws.SORT(B1:B3)"},
        {"_xlfn.CONCAT(A1)&STDEV.S(A1:A3)", "_xlfn.CONCAT(A1)&_xlfn.STDEV.S(A1:A3)"},
        // Written with the prefix, other programs do not know these.
        {"NETWORKDAYS.INTL(A1,A2,1)+IMTAN(1)", "NETWORKDAYS.INTL(A1,A2,1)+IMTAN(1)"},
        {"SWITCH+UNIQUE", "SWITCH+UNIQUE"},
        {"Data!A1+'Data'!B2+#REF!", "Data!A1+'Data'!B2+#REF!"},
        // A sheet name that starts with digits is written quoted; other workbooks' sheets stay.
        {"2020Q1!A1*2+SUM(1st!B:B)", "'2020Q1'!A1*2+SUM('1st'!B:B)"},
        {"SUM(2020Q1!A1:B1)+'1996CR1'!A1", "SUM('2020Q1'!A1:B1)+'1996CR1'!A1"},
        {"[1]Sheet1!$A$1+'[2]Exp Comp'!G7", "[1]Sheet1!$A$1+'[2]Exp Comp'!G7"},
        // IF with a condition alone takes the then-value the format's programs require;
        // empty arguments stay as written.
        {"IF(A1>2)", "IF(A1>2,TRUE)"},
        {"if(SUM(A1,,2)>2)*IF(A2,,3)+IF(IF(B1),\"IF(x)\")", "if(SUM(A1,,2)>2,TRUE)*IF(A2,,3)+IF(IF(B1,TRUE),\"IF(x)\")"},
        {"IF({1,2})+IF(A1,)", "IF({1,2},TRUE)+IF(A1,)"},
        {"IF()", "IF()"},
        // A range of sheets with a name that needs quotes is quoted whole.
        {"Jan:'Mar 1'!B5+'Jan 1':Mar!B5+Jan:Mar!B5", "'Jan:Mar 1'!B5+'Jan 1:Mar'!B5+Jan:Mar!B5"},
        {"SUM('Jan 1':'It''s'!B:B)", "SUM('Jan 1:It''s'!B:B)"},
        // A deleted reference is the error alone, as other programs write and read it.
        {"SUM(CHOOSE(2,Jan!I:I,#REF!I:I))+#REF!$P$2*#REF!", "SUM(CHOOSE(2,Jan!I:I,#REF!))+#REF!*#REF!"},
        {"#REF!B2:B4", "#REF!"},
        // The names LET and LAMBDA bind, where bound and where read.
        {"LET(x,A1*2,y,x+1,x*y)+x", "_xlfn.LET(_xlpm.x,A1*2,_xlpm.y,_xlpm.x+1,_xlpm.x*_xlpm.y)+x"},
        {"let(a,LET(b,1,b),a+SUM(b,\"a\"))", "_xlfn.let(_xlpm.a,_xlfn.LET(_xlpm.b,1,_xlpm.b),_xlpm.a+SUM(b,\"a\"))"},
        {"MAKEARRAY(2,2,LAMBDA(r,c,r*c))", "_xlfn.MAKEARRAY(2,2,_xlfn.LAMBDA(_xlpm.r,_xlpm.c,_xlpm.r*_xlpm.c))"},
        // FLOOR and CEILING with a mode: the mode 1 left out, another taken by the MATH form.
        {"FLOOR(A1,2,0)+ceiling(IF(A1,FLOOR(B1,3, 1 ),2),-1,1)", "_xlfn.FLOOR.MATH(A1,2,0)+ceiling(IF(A1,FLOOR(B1,3 ),2),-1)"},
        {"FLOOR(A1,2,B1)+FLOOR(A1,2)+CEILING(A1,2,1+0)", "_xlfn.FLOOR.MATH(A1,2,B1)+FLOOR(A1,2)+_xlfn.CEILING.MATH(A1,2,1+0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(XlsxFormulaText::toFile(QString::fromUtf8(c.in), names), QString::fromUtf8(c.out));
    }
}

// A range of sheets, which the format quotes whole, reads back as the
// engine writes it (a rename included): each name quoted only where it must
// be, so the text a formula shows is the one it was saved with.
TEST(XlsxFormulas, RangesOfSheetsReadBackAsTheEngineQuotesThem) {
    struct Case {
        const char* file;
        const char* engine;
    };
    // Jan2 and Feb2 read like cell addresses and so need quotes when they stand alone, while Jan
    // and Mar do not. In the last row the quoted part with a colon lies inside a text and must not
    // be split.
    const Case cases[] = {
        {"SUM('Jan2:Mar'!B1)", "SUM('Jan2':Mar!B1)"},
        {"SUM('Jan:Feb2'!B1)", "SUM(Jan:'Feb2'!B1)"},
        {"'Jan 1:Mar 1'!B2+'Jan:Mar 1'!B5", "'Jan 1':'Mar 1'!B2+Jan:'Mar 1'!B5"},
        {"SUM('Jan 1:It''s'!B:B)&\"'a:b'!\"", "SUM('Jan 1':'It''s'!B:B)&\"'a:b'!\""},
    };
    const XlsxSheetNames names(QList<Sheet>{Sheet("Data", 1, 1)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString engine = QString::fromUtf8(c.engine);
        EXPECT_EQ(XlsxFormulaText::sheetSpansFromFile(QString::fromUtf8(c.file)), engine);
        // Going to the file's form and back must give the engine's text again, character for
        // character, or a saved formula would look edited after opening.
        EXPECT_EQ(XlsxFormulaText::sheetSpansFromFile(XlsxFormulaText::toFile(engine, names)), engine);
    }
}

// Sheet names the format does not allow are replaced, and the replacement has to reach formulas,
// charts and defined names too, or they would point at sheets that do not exist.
TEST(XlsxSheetNames, InvalidNamesAreReplacedEverywhere) {
    LumeraDocument doc = workbook(4);
    doc.sheets[0].name = "Q1: plan/actual [draft]?";
    doc.sheets[1].name = QString(40, u'x');
    // Equal to the first name once its forbidden characters are replaced, apart from case, and
    // sheet names must differ in more than case. This name is valid and keeps its spelling; the
    // replaced one gets " (2)", though its sheet comes first.
    doc.sheets[2].name = "q1_ plan_actual _draft__";
    doc.sheets[3].name = "'Tab\x01";
    // Refers to two renamed sheets and repeats one of the names inside a text. The references must
    // change, the text must not.
    doc.sheets[3].cellPtr(0, 0)->setFormula("'Q1: plan/actual [draft]?'!A1+'" + QString(40, u'x') +
                                            "'!B2&\"'Q1: plan/actual [draft]?'!A1\"");
    EmbeddedChart c = chart(ChartType::Line, 0, 0, 1, 3);
    doc.sheets[0].charts = {c};
    NamedRange name;
    name.name = "Plan";
    name.sheetName = doc.sheets[0].name;
    name.startCol = 1, name.startRow = 1, name.endCol = 2, name.endRow = 4;
    NamedRange local;
    local.name = "Here";
    doc.namedRanges = {name, local};
    const TestPackage p = save(doc);
    const QStringList written = texts(p.xml("xl/workbook.xml").at("sheets").all("sheet"), "name");
    // Names are cut to 31 characters, the most the format allows. The apostrophe at the start and
    // the control character of the last name become underscores.
    EXPECT_EQ(written, (QStringList{"Q1_ plan_actual _draft__ (2)", QString(31, u'x'),
                                    "q1_ plan_actual _draft__", "_Tab_"}));
    EXPECT_EQ(cellAt(p.xml("xl/worksheets/sheet4.xml"), "A1")->at("f").text,
              "'Q1_ plan_actual _draft__ (2)'!A1+" + QString(31, u'x') +
                  "!B2&\"'Q1: plan/actual [draft]?'!A1\"");
    EXPECT_EQ(chartRefs(p.xml("xl/charts/chart1.xml")).front(), "'Q1_ plan_actual _draft__ (2)'!$B$1");
    const QList<const XmlNode*> defined = p.xml("xl/workbook.xml").at("definedNames").all("definedName");
    ASSERT_EQ(defined.size(), 2);
    EXPECT_EQ(defined[0]->attr("name"), "Plan");
    EXPECT_EQ(defined[0]->text, "'Q1_ plan_actual _draft__ (2)'!$B$2:$C$5");
    // A name without a sheet or a position is written as a bare $A$1, with no sheet in front.
    EXPECT_EQ(defined[1]->text, "$A$1");
}

TEST(XlsxComments, CommentsPartAndNoteShapes) {
    LumeraDocument doc = workbook(2);
    // The key is made of column and row, so (1, 2) is B3. The two comments are given out of order
    // and must be written with A1 first.
    doc.sheets[1].cellComments = {{Sheet::commentKey(1, 2), "Check  "}, {Sheet::commentKey(0, 0), "a & b"}};
    doc.sheets[1].charts = {chart(ChartType::Bar, 0, 0, 1, 3)};
    const TestPackage p = save(doc);
    // Past the eight fixed parts and two worksheets. Comments and their note shapes are numbered
    // after the sheet, as drawings are, and follow the sheet's charts.
    EXPECT_EQ(p.entries.mid(10),
              (QStringList{"xl/worksheets/_rels/sheet2.xml.rels", "xl/drawings/drawing2.xml",
                           "xl/drawings/_rels/drawing2.xml.rels", "xl/charts/chart1.xml", "xl/comments2.xml",
                           "xl/drawings/vmlDrawing2.vml"}));
    const XmlNode& comments = p.xml("xl/comments2.xml").at("commentList");
    EXPECT_EQ(texts(comments.all("comment"), "ref"), (QStringList{"A1", "B3"}));
    EXPECT_EQ(comments.children[1].at("text/t").text, "Check  ");
    EXPECT_EQ(comments.children[1].at("text/t").attr("xml:space"), "preserve");
    const XmlNode& rels = p.xml("xl/worksheets/_rels/sheet2.xml.rels");
    EXPECT_EQ(texts(rels.all("Relationship"), "Target"),
              (QStringList{"../drawings/drawing2.xml", "../comments2.xml", "../drawings/vmlDrawing2.vml"}));
    const XmlNode& ws = p.xml("xl/worksheets/sheet2.xml");
    // Relationship ids follow the order drawing, comments, note shapes. The chart on this sheet
    // takes rId1, which moves the note shapes to rId3.
    EXPECT_EQ(ws.at("legacyDrawing").attr("r:id"), "rId3");
    const XmlNode& vml = p.xml("xl/drawings/vmlDrawing2.vml");
    const QList<const XmlNode*> shapes = vml.all("v:shape");
    ASSERT_EQ(shapes.size(), 2);
    // Note shapes give their cell as zero-based row and column, so B3 is row 2, column 1, while
    // the comment itself uses the label.
    EXPECT_EQ(shapes[1]->at("x:ClientData/x:Row").text, "2");
    EXPECT_EQ(shapes[1]->at("x:ClientData/x:Column").text, "1");
    EXPECT_EQ(shapes[0]->attr("id"), "_x0000_s1025");
    const QStringList defaults = texts(p.xml("[Content_Types].xml").all("Default"), "Extension");
    // The note shapes are declared through their file extension, the comments part through an
    // override of its own.
    EXPECT_TRUE(defaults.contains("vml"));
    EXPECT_TRUE(
        texts(p.xml("[Content_Types].xml").all("Override"), "PartName").contains("/xl/comments2.xml"));
}

// Values that XML or the format cannot hold must neither stop the save nor break a part: texts are
// escaped, and bad colours and sizes are left out.
TEST(XlsxWriterInput, HostileTextsAndValuesStillSave) {
    LumeraDocument doc = workbook(2);
    doc.sheets[0].name = QString("Bad\x07 & \"name\"");
    doc.sheets[1].isHidden = true;
    doc.sheets[1].tabColorHex = "#12345";
    std::span<Cell> row = doc.sheets[0].writableRow(0, doc.sheets[0].columnCount());
    // U+FFFF and the bell are not allowed in XML 1.0. The text _x0041_ is there because it looks
    // like the format's own escape for the letter A.
    row[0].setValue(QString("bell\x07 tab\t cr\r _x0041_ ") + QChar(0xFFFF));
    row[1].setValue("1e308");
    row[2].setValue("-0");
    // Far longer than the text a cell can hold in this format; the test asks only that the
    // workbook is still written.
    row[3].setValue(QString(100000, u'y'));
    row[4].setValue("<&>'\"");
    row[5].setFormula("\"a\x01\"&\"<b>\"");
    row[5].setComputedValue("a\x01<b>");
    setFormat(row[5], [](CellFormat& f) {
        f.fontColor = "GG0000";
        f.fillColor = "FF00F";
        f.fontName = "A&B \"<font>\"";
        f.fontSize = std::numeric_limits<double>::quiet_NaN();
        f.numberFormat = "0.0 \"<&>\"";
    });
    doc.sheets[0].cellComments.insert(Sheet::commentKey(0, 0), "x\x1Fy");
    doc.sheets[0].columnWidths.insert(0, std::numeric_limits<double>::infinity());
    doc.sheets[0].rowHeights.insert(0, std::numeric_limits<double>::quiet_NaN());
    const TestPackage p = save(doc);
    // Forbidden characters become _xHHHH_. The underscore of the typed _x0041_ is itself escaped
    // as _x005F_, or readers would show an A. The carriage return has to survive too, although a
    // bare one would be read as a line feed.
    EXPECT_EQ(p.xml("xl/sharedStrings.xml").at("si/t").text,
              QString("bell_x0007_ tab\t cr\r _x005F_x0041_ _xFFFF_"));
    const XmlNode& ws = p.xml("xl/worksheets/sheet1.xml");
    EXPECT_EQ(cellAt(ws, "B1")->at("v").text, "1e308");
    // The sign of a negative zero is kept, as the number is written in the spelling it was given.
    EXPECT_EQ(cellAt(ws, "C1")->at("v").text, "-0");
    EXPECT_EQ(cellAt(ws, "F1")->at("f").text, "\"a_x0001_\"&\"<b>\"");
    EXPECT_EQ(ws.at("cols").all("col").size(), 1); // the infinite width is left at the default
    EXPECT_FALSE(ws.at("sheetData/row").has("ht"));
    // A sheet name gets an underscore for the control character, not the escape used in texts and
    // formulas.
    EXPECT_EQ(p.xml("xl/workbook.xml").at("sheets").children[0].attr("name"), "Bad_ & \"name\"");
    EXPECT_EQ(p.xml("xl/workbook.xml").at("sheets").children[1].attr("state"), "hidden");
    EXPECT_FALSE(p.xml("xl/worksheets/sheet2.xml").at("sheetPr").exists());
    const XmlNode& st = p.xml("xl/styles.xml");
    EXPECT_EQ(st.at("fonts").children[1].at("name").attr("val"), "A&B \"<font>\"");
    // A font size that is not a number falls back to 12, the size of the default font, while the
    // valid font name beside it is kept.
    EXPECT_EQ(st.at("fonts").children[1].at("sz").attr("val"), "12");
    EXPECT_FALSE(st.at("fonts").children[1].at("color").exists());
    EXPECT_EQ(st.at("fills").attr("count"), "2");
    EXPECT_EQ(st.at("numFmts/numFmt").attr("formatCode"), "0.0 \"<&>\"");
}

TEST(XlsxWriterInput, AllHiddenSheetsShowTheFirst) {
    LumeraDocument doc = workbook(3);
    for (Sheet& s : doc.sheets)
        s.isHidden = true;
    // First one sheet stays visible, and the workbook must open on it: activeTab counts from zero,
    // so the third sheet is 2.
    doc.sheets[2].isHidden = false;
    TestPackage p = save(doc);
    EXPECT_EQ(p.xml("xl/workbook.xml").at("bookViews/workbookView").attr("activeTab"), "2");
    // The sheet shown is marked selected, panes or none, as some readers take it from there.
    EXPECT_EQ(p.xml("xl/worksheets/sheet3.xml").at("sheetViews/sheetView").attr("tabSelected"), "1");
    EXPECT_FALSE(p.xml("xl/worksheets/sheet3.xml").at("sheetViews/sheetView/pane").exists());
    EXPECT_FALSE(p.xml("xl/worksheets/sheet1.xml").at("sheetViews").exists());
    doc.sheets[2].isHidden = true;
    p = save(doc);
    const QList<const XmlNode*> sheets = p.xml("xl/workbook.xml").at("sheets").all("sheet");
    // A workbook needs one visible sheet, so with all of them hidden the first is written without
    // the hidden state.
    EXPECT_EQ(texts(sheets, "state"), (QStringList{"", "hidden", "hidden"}));
}

// What the format cannot hold is resolved before it is written: overlapping
// merges keep the first, a name is written once per scope, and a validation
// that allows any value keeps its messages both ways.
TEST(XlsxWorksheet, OnlyWhatTheFormatHoldsIsWritten) {
    LumeraDocument doc = workbook(2);
    Sheet& s = doc.sheets[0];
    // The second region shares B2 with the first and the fourth shares E1 with the third, so A1:B2
    // and D1:E1 remain.
    s.mergedRegions = {{0, 0, 1, 1}, {1, 1, 2, 2}, {3, 0, 4, 0}, {4, 0, 5, 3}};
    doc.namedRanges = {
        NamedRange{.name = "Total",
                   .sheetName = "Sheet 1",
                   .startCol = 0,
                   .startRow = 0,
                   .endCol = 0,
                   .endRow = 4,
                   .formula = {},
                   .base = {}},
        NamedRange{.name = "TOTAL",
                   .sheetName = "Sheet 2",
                   .startCol = 1,
                   .startRow = 0,
                   .endCol = 1,
                   .endRow = 4,
                   .formula = {},
                   .base = {}},
        NamedRange{.name = "Rate", .sheetName = "Sheet 2", .formula = "0.2", .base = {}},
        NamedRange{.name = "Rate", .sheetName = {}, .formula = "0.25", .base = {}},
    };
    DataValidationRule any;
    any.validationType.kind = ValidationType::Kind::Any;
    any.startCol = 2, any.startRow = 0, any.endCol = 2, any.endRow = 9;
    any.inputTitle = "Note";
    any.inputMessage = "Anything goes";
    any.showDropdown = false; // only lists show one
    s.dataValidations = {any};

    const TestPackage p = save(doc);
    const XmlNode& ws = p.xml("xl/worksheets/sheet1.xml");
    EXPECT_EQ(texts(ws.at("mergeCells").all("mergeCell"), "ref"), (QStringList{"A1:B2", "D1:E1"}));
    const QList<const XmlNode*> names = p.xml("xl/workbook.xml").at("definedNames").all("definedName");
    // Each sheet's Total is a name of its own scope.
    EXPECT_EQ(texts(names), (QStringList{"'Sheet 1'!$A$1:$A$5", "'Sheet 2'!$B$1:$B$5", "0.2", "0.25"}));
    // A name with a sheet is written in the scope of that sheet, counted from zero, so Total and
    // TOTAL can stand side by side. Only the last Rate, which has no sheet, belongs to the whole
    // workbook and has no localSheetId.
    EXPECT_EQ(texts(names, "localSheetId"), (QStringList{"0", "1", "1", ""}));
    const XmlNode& dv = ws.at("dataValidations/dataValidation");
    EXPECT_EQ(dv.attr("type"), "none");
    EXPECT_EQ(dv.attr("prompt"), "Anything goes");
    EXPECT_TRUE(dv.all("formula1").isEmpty());

    auto back = DocumentIO::open(XlsxWriter::write(doc).value(), "any.xlsx", std::nullopt);
    ASSERT_TRUE(back);
    ASSERT_EQ(back.value().sheets[0].dataValidations.size(), 1);
    DataValidationRule read = back.value().sheets[0].dataValidations[0];
    // The id is not part of what the file has to preserve, so it is made equal before the rules
    // are compared as a whole.
    read.id = any.id;
    EXPECT_EQ(read, any);
}

// Trendlines, grid lines and the combo's second axis in the chart format's own
// elements, so other programs draw them too.
TEST(XlsxCharts, SeriesLooksGroupingTrendlinesAndSecondAxis) {
    LumeraDocument doc = workbook(1);
    EmbeddedChart line = chart(ChartType::Line, 0, 0, 2, 3);
    line.showTrendline = true, line.trendlineType = TrendlineType::MovingAverage;
    line.colorPalette = {"112233", "445566"};
    EmbeddedChart combo = chart(ChartType::Combo, 0, 0, 3, 3);
    combo.useSecondaryYAxis = true, combo.showGridLines = false;
    EmbeddedChart bar = chart(ChartType::Bar, 0, 0, 2, 3);
    bar.showTrendline = true; // drawn for line and scatter charts only
    EmbeddedChart area = chart(ChartType::Area, 0, 0, 2, 3);
    EmbeddedChart turned = chart(ChartType::Area, 0, 0, 2, 3); // a file's clustered bars made an area chart
    turned.grouping = ChartGrouping::Clustered;
    doc.sheets[0].charts = {line, combo, bar, area, turned};
    const TestPackage p = save(doc);

    // Lines carry their own stroke and symbol, and the trendline its grey dashes.
    const XmlNode& plot1 = p.xml("xl/charts/chart1.xml").at("c:chart/c:plotArea");
    const QList<const XmlNode*> series = plot1.at("c:lineChart").all("c:ser");
    ASSERT_EQ(series.size(), 2);
    const char* symbols[] = {"circle", "square"};
    for (int i = 0; i < 2; ++i) {
        const XmlNode& s = *series[i];
        EXPECT_EQ(s.at("c:spPr/a:ln/a:solidFill/a:srgbClr").attr("val"), line.colorPalette[i]);
        // Line widths are in EMU, 12,700 to a point, so 19050 is 1.5 points.
        EXPECT_EQ(s.at("c:spPr/a:ln").attr("w"), "19050");
        EXPECT_EQ(s.at("c:marker/c:symbol").attr("val"), symbols[i]);
        EXPECT_EQ(s.at("c:trendline/c:trendlineType").attr("val"), "movingAvg");
        EXPECT_EQ(s.at("c:trendline/c:period").attr("val"), "3");
        EXPECT_TRUE(s.at("c:trendline/c:spPr/a:ln/a:prstDash").exists());
    }
    EXPECT_TRUE(plot1.at("c:valAx/c:majorGridlines").exists());

    const XmlNode& plot2 = p.xml("xl/charts/chart2.xml").at("c:chart/c:plotArea");
    // The second axis brings a whole pair of its own: a value axis cannot stand without a category
    // axis, so both kinds appear twice. The lines refer to the new pair, and its value axis is
    // placed on the right.
    EXPECT_EQ(plot2.childNames(), (QStringList{"c:layout", "c:barChart", "c:lineChart", "c:catAx", "c:valAx",
                                               "c:catAx", "c:valAx"}));
    EXPECT_EQ(plot2.at("c:lineChart").all("c:axId").last()->attr("val"), "4");
    EXPECT_EQ(plot2.all("c:valAx").last()->at("c:axPos").attr("val"), "r");
    EXPECT_FALSE(plot2.at("c:valAx/c:majorGridlines").exists());

    // Bars and areas stack, as they are drawn here.
    const XmlNode& bars = p.xml("xl/charts/chart3.xml").at("c:chart/c:plotArea/c:barChart");
    EXPECT_FALSE(bars.at("c:ser/c:trendline").exists());
    EXPECT_EQ(bars.at("c:grouping").attr("val"), "stacked");
    EXPECT_EQ(bars.at("c:overlap").attr("val"), "100");
    const XmlNode& areas = p.xml("xl/charts/chart4.xml").at("c:chart/c:plotArea/c:areaChart");
    EXPECT_EQ(areas.at("c:grouping").attr("val"), "stacked");
    // Alpha is given in thousandths of a percent, so the areas are filled at 30 percent.
    EXPECT_EQ(areas.at("c:ser/c:spPr/a:solidFill/a:srgbClr/a:alpha").attr("val"), "30000");
    // Areas have no clustered grouping: they stack, as drawn here.
    EXPECT_EQ(p.xml("xl/charts/chart5.xml").at("c:chart/c:plotArea/c:areaChart/c:grouping").attr("val"),
              "stacked");
}

// A long shape many cells share whose references leave the sheet below its
// first row cannot be written once: written in each cell, it is charged as
// the ODS save charges what it writes, before any is built. A hundred cells
// of it are written whole; 100,000 (800 million characters) are refused with
// the ODS save's message, and nothing is written.
TEST(XlsxFormulas, ShapesWrittenInEachCellAreChargedAsOdsSavesAre) {
    // Each text has 8,018 characters, about 800,000 for a hundred cells. The closing range reaches
    // the last row of the format, so one row further down it already leaves the sheet and the
    // shape cannot be shared.
    const QString text = "1" + QStringLiteral("+1").repeated(4000) + "+SUM(A1:A1048576)";
    const ParsedFormulaPtr form = ParsedFormula::parse(text, 0, 1);
    const auto sheetOf = [&](int cells) {
        LumeraDocument doc({LumeraDocument::newSheet(QStringLiteral("Sheet1"), cells, 2)});
        for (int r = 0; r < cells; ++r)
            doc.sheets[0].cellPtr(r, 1)->setSharedFormula(form.ref(), r, 1);
        return doc;
    };
    const LumeraDocument few = sheetOf(100);
    auto back = XlsxReader::read(XlsxWriter::write(few).value());
    ASSERT_TRUE(back) << back.error().description.toStdString();
    EXPECT_EQ(back.value().sheets[0].cellAt(99, 1).formula(), few.sheets[0].cellAt(99, 1).formula());
    // From the second row on the range is an error, and it must read back as that error while the
    // long sum before it stays whole.
    EXPECT_TRUE(back.value().sheets[0].cellAt(99, 1).formula().endsWith(u"+SUM(#REF!)"));

    const Result<QByteArray> refused = XlsxWriter::write(sheetOf(100000));
    ASSERT_FALSE(refused);
    const QString message = refused.error().description;
    EXPECT_TRUE(message.startsWith(u"XLSX export failed: it would write more than ")) << message.toStdString();
    EXPECT_TRUE(message.endsWith(u" million characters of texts and formulas, the most a workbook of its cells "
                                 u"and texts may write as XLSX."))
        << message.toStdString();

    // A shape whose text grows from cell to cell (its 450 references' rows
    // grow from one digit to six) is measured in each cell: its first cell's
    // length in each would be written, its own are more than twice as long.
    QString growing = "SUM(A1:A1048576)";
    // Each term, such as +B1, takes three characters in the first row and eight in row 100,000
    // (+B100000). The first cell holds 1,366 characters; a cell in a five-digit row already has
    // 3,150 in these terms alone.
    for (int i = 0; i < 450; ++i)
        growing += "+" + LumeraDocument::columnLetter(1 + i % 20) + "1";
    const ParsedFormulaPtr grows = ParsedFormula::parse(growing, 0, 0);
    LumeraDocument tall({LumeraDocument::newSheet(QStringLiteral("Sheet1"), 100000, 1)});
    for (int r = 0; r < 100000; ++r)
        tall.sheets[0].cellPtr(r, 0)->setSharedFormula(grows.ref(), r, 0);
    const Result<QByteArray> grown = XlsxWriter::write(tall);
    ASSERT_FALSE(grown);
    EXPECT_TRUE(grown.error().description.startsWith(u"XLSX export failed: it would write more than "))
        << grown.error().description.toStdString();
}

// Cells of one parsed shape are written as one shared formula: its text at
// the first cell, the others naming the group. A cell the shape would push
// off the sheet, and one left of the group's first cell, keep their own
// text; every formula reads back as it was.
TEST(XlsxFormulas, CellsOfOneShapeAreWrittenShared) {
    LumeraDocument doc = workbook(1);
    Sheet& s = doc.sheets[0];
    // Read at B2, the shape reads A1+C1: at B1 it reads a row above the sheet.
    const ParsedFormulaPtr form = ParsedFormula::parse(QStringLiteral("A1+C1*2"), 1, 1);
    const ParsedFormulaPtr alone = ParsedFormula::parse(QStringLiteral("SUM(A1:A3)"), 0, 3);
    // Pairs of row and column. The first place pushes both references above the sheet. In A4 one
    // reference falls off the left edge, and the cell also lies left of the group's first cell,
    // B2.
    const std::pair<int, int> places[] = {{0, 1}, {1, 1}, {2, 1}, {3, 0}, {4, 1}, {4, 2}};
    for (const auto& [r, c] : places)
        s.cellPtr(r, c)->setSharedFormula(form.ref(), r, c);
    // The only cell of its shape, so it has nothing to share and is written as an ordinary
    // formula.
    s.cellPtr(0, 3)->setSharedFormula(alone.ref(), 0, 3);
    s.cellPtr(1, 4)->setFormula(QStringLiteral("A2*3"));

    const TestPackage p = save(doc);
    const XmlNode& ws = p.xml("xl/worksheets/sheet1.xml");
    struct Expected {
        const char* cell;
        const char* type; // of its "f"
        const char* ref;
        const char* si;
        const char* text;
    };
    // The group's ref is the rectangle around its members, B2:C5. It may cover cells that are not
    // part of the group, such as C2 and B4; only cells naming group 0 belong to it.
    const Expected expected[] = {
        {"B1", "", "", "", "#REF!+#REF!*2"}, {"B2", "shared", "B2:C5", "0", "A1+C1*2"},
        {"B3", "shared", "", "0", ""},       {"A4", "", "", "", "#REF!+B3*2"},
        {"B5", "shared", "", "0", ""},    {"C5", "shared", "", "0", ""},
        {"D1", "", "", "", "SUM(A1:A3)"}, {"E2", "", "", "", "A2*3"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.cell);
        const XmlNode* cell = cellAt(ws, QString::fromLatin1(e.cell));
        ASSERT_NE(cell, nullptr);
        const XmlNode& f = cell->at("f");
        EXPECT_EQ(f.attr("t"), e.type);
        EXPECT_EQ(f.attr("ref"), e.ref);
        EXPECT_EQ(f.attr("si"), e.si);
        EXPECT_EQ(f.text, e.text);
    }

    auto back = XlsxReader::read(XlsxWriter::write(doc).value());
    ASSERT_TRUE(back) << back.error().description.toStdString();
    for (const auto& [r, c] : places) {
        SCOPED_TRACE(LumeraDocument::cellLabel(c, r).toStdString());
        EXPECT_EQ(back.value().sheets[0].cellAt(r, c).formula(), s.cellAt(r, c).formula());
    }
}

// A column of formulas reading another workbook is written a formula to a
// cell: other programs read such a shape moved down a shared formula as an
// error in every cell. Shapes of this workbook's own cells beside it stay shared.
TEST(XlsxFormulas, FormulasReadingOtherWorkbooksAreWrittenEachAlone) {
    LumeraDocument doc = workbook(1);
    // The kept sheets of the other workbook are what [1] in the formulas stands for. One of the
    // names has a space, so that quoted references are covered as well.
    ExternalBook book;
    book.target = QStringLiteral("file:///nowhere/Input.xlsx");
    for (const char* name : {"Input", "Exp Comp"}) {
        Sheet kept(QString::fromLatin1(name), 60, 3);
        for (int r = 0; r < 60; ++r)
            kept.cellPtr(r, 2)->setNumber(r * 11);
        book.sheets.append(kept);
    }
    doc.externalBooks = {book};
    Sheet& s = doc.sheets[0];
    s.ensureSize(60, 8);
    // The last formula also reads a cell of this workbook: one reference to another workbook is
    // enough to keep the whole formula out of a shared group.
    const char* alone[] = {"[1]Input!C2", "'[1]Exp Comp'!C2+[1]Input!$C$2", "SUM([1]Input!C2:C3)*B2"};
    // Parsed at A2, the shape reads the cell to its right, so in column G it becomes H2*2, H3*2
    // and so on down the rows.
    const ParsedFormulaPtr shared = ParsedFormula::parse(QStringLiteral("B2*2"), 1, 0);
    for (int c = 0; c < 3; ++c) {
        const ParsedFormulaPtr form = ParsedFormula::parse(QString::fromLatin1(alone[c]), 1, 3 + c);
        for (int r = 1; r <= 50; ++r)
            s.cellPtr(r, 3 + c)->setSharedFormula(form.ref(), r, 3 + c);
    }
    for (int r = 1; r <= 50; ++r)
        s.cellPtr(r, 6)->setSharedFormula(shared.ref(), r, 6);

    const TestPackage p = save(doc);
    const XmlNode& ws = p.xml("xl/worksheets/sheet1.xml");
    for (int r = 1; r <= 50; ++r) {
        for (int c = 3; c < 6; ++c) {
            SCOPED_TRACE(LumeraDocument::cellLabel(c, r).toStdString());
            const XmlNode* cell = cellAt(ws, LumeraDocument::cellLabel(c, r));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->at("f").attr("t"), "");
            // Each cell must hold its full text, moved to its own row, just as the model shows it.
            EXPECT_EQ(cell->at("f").text, s.cellAt(r, c).formula());
        }
        EXPECT_EQ(cellAt(ws, LumeraDocument::cellLabel(6, r))->at("f").attr("t"), "shared") << r;
    }
    EXPECT_EQ(cellAt(ws, QStringLiteral("D51"))->at("f").text, "[1]Input!C51");

    auto back = XlsxReader::read(XlsxWriter::write(doc).value());
    ASSERT_TRUE(back) << back.error().description.toStdString();
    // Column G is included, so both ways of writing, alone and shared, have to give back the same
    // formulas.
    for (int r = 1; r <= 50; ++r)
        for (int c = 3; c < 7; ++c)
            EXPECT_EQ(back.value().sheets[0].cellAt(r, c).formula(), s.cellAt(r, c).formula()) << r << "," << c;
}
