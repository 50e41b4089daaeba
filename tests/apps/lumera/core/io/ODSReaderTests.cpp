/*
 * Builds small ODS packages in memory and checks what the spreadsheet reader makes of them. Row
 * and style fragments are wrapped into a table, then a content document, then a zip archive, so
 * each test spells out only the XML it is about. Tests of cell contents go straight to the reader
 * and look at the returned sheets. Tests of failures, and of a document with no tables, go through
 * the document-opening layer instead, since that is where the file error kind and the user-facing
 * text are produced. Expected positions are zero-based, row first and then column.
 */
#include "DocumentIO.h"
#include "ODSReader.h"
#include "OOXMLArchiveWriter.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The start tag stays open on purpose: ods() appends the body and the closing tag. Each prefix
// used in the fragments has to be declared here or in the fragment itself, as the dc prefix is in
// the annotation test, or the XML is not namespace-well-formed.
const char kRootStart[] =
    R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
    R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
    R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
    R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0">)";

// `part` can be given another name to build a valid archive that has no content.xml, which
// separates a missing part from a broken zip. The mimetype entry is added first, where the
// OpenDocument package format expects it.
QByteArray package(const QByteArray& content, const QString& part = QStringLiteral("content.xml")) {
    OOXMLArchiveWriter writer;
    writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    writer.addXMLPart(part, content);
    return writer.writeToData().take();
}

// A package whose content holds `styles` as automatic styles and `tables` in the body.
QByteArray ods(const QByteArray& tables, const QByteArray& styles = {}) {
    // The inner parentheses matter: they make the first addition involve the QByteArray `styles`.
    // Without them kRootStart + "..." would add two plain character arrays, which does not
    // compile.
    return package(kRootStart + ("<office:automatic-styles>" + styles + "</office:automatic-styles>") +
                   "<office:body><office:spreadsheet>" + tables +
                   "</office:spreadsheet></office:body></office:document-content>");
}

// Both arguments are pasted in unescaped, so `rows` must be markup and `name` must be valid inside
// a double-quoted attribute. Deliberately broken rows pass through unchanged, which the bad-input
// test relies on.
QByteArray table(const QByteArray& rows, const char* name = "T") {
    return QByteArray(R"(<table:table table:name=")") + name + "\">" + rows + "</table:table>";
}

QList<Sheet> read(const QByteArray& bytes) {
    Result<QList<Sheet>> sheets = ODSReader(bytes).parse();
    // The message after << is evaluated only when the check fails, so error() is not asked of a
    // successful result. EXPECT is used because ASSERT returns without a value and cannot stand in
    // a function that returns one.
    EXPECT_TRUE(sheets) << sheets.error().description.toStdString();
    return sheets ? sheets.value() : QList<Sheet>{};
}

// Any count other than one sheet yields a default Sheet, so sheets[0] is never reached on an empty
// list. The mismatch then shows up in the caller's own checks.
Sheet readOne(const QByteArray& rows, const QByteArray& styles = {}) {
    const QList<Sheet> sheets = read(ods(table(rows), styles));
    return sheets.size() == 1 ? sheets[0] : Sheet();
}

// Returns the description of the failure, or the marker "(opened)" when opening succeeds. The
// marker keeps an unexpected success distinct from a failure whose description is empty, which two
// of the bad-input cases expect.
QString openFailure(const QByteArray& bytes) {
    Result<LumeraDocument> doc = DocumentIO::open(bytes, QStringLiteral("book.ods"), std::nullopt);
    if (doc)
        return QStringLiteral("(opened)");
    // Every failure passing through here must be of the corrupt-file kind, so callers compare the
    // text alone.
    EXPECT_EQ(doc.error().kind, FileError::Kind::ReadCorruptFile);
    return doc.error().description;
}

} // namespace

// The reader itself returns no sheets for a body without tables; it is the opening layer that
// supplies one blank sheet named "Sheet 1". The other cases lie on both sides of the minimum: 3
// rows by 2 columns is padded to 500 by 26, while 40 columns or 600 rows are kept as they are.
TEST(ODSReader, GridSizeFollowsTheTableWithAMinimumOf500By26) {
    EXPECT_TRUE(read(ods("")).isEmpty());
    Result<LumeraDocument> doc = DocumentIO::open(ods(""), QStringLiteral("empty.ods"), std::nullopt);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc.value().sheets.size(), 1);
    EXPECT_EQ(doc.value().sheets[0].name, "Sheet 1");
    EXPECT_EQ(doc.value().sheets[0].rowCount(), 500);

    const QByteArray row2 = "<table:table-row><table:table-cell><text:p>a</text:p></table:table-cell>"
                            "<table:table-cell><text:p>b</text:p></table:table-cell></table:table-row>";
    const Sheet small = readOne(row2 + row2 + row2);
    EXPECT_EQ(small.name, "T");
    EXPECT_EQ(small.rowCount(), 500);
    EXPECT_EQ(small.columnCount(), 26);
    EXPECT_EQ(small.cellAt(2, 1).value(), "b");

    // Each cell holds its own index, so finding "39" in column 39 shows that the order is kept as
    // well as the count.
    QByteArray wide = "<table:table-row>";
    for (int i = 0; i < 40; ++i)
        wide += "<table:table-cell><text:p>" + QByteArray::number(i) + "</text:p></table:table-cell>";
    wide += "</table:table-row>";
    const Sheet fortyColumns = readOne(wide);
    EXPECT_EQ(fortyColumns.columnCount(), 40);
    EXPECT_EQ(fortyColumns.cellAt(0, 39).value(), "39");

    const Sheet tall = readOne(R"(<table:table-row table:number-rows-repeated="600">)"
                               "<table:table-cell><text:p>r</text:p></table:table-cell></table:table-row>");
    EXPECT_EQ(tall.rowCount(), 600);
    EXPECT_EQ(tall.cellAt(599, 0).value(), "r");
}

// Empty repeats must move later content along, yet must not enlarge the grid when nothing follows
// them. Counts that are zero, negative or not a number are mixed in, so one wrong step shifts the
// later rows or columns.
TEST(ODSReader, RepeatsKeepPositionsAndCollapseOnlyAtTheEnd) {
    const Sheet s = readOne(
        // Row 0: three empty cells keep their width before "v"; the trailing 1024 give one cell.
        R"(<table:table-row><table:table-cell table:number-columns-repeated="3"/>)"
        R"(<table:table-cell><text:p>v</text:p></table:table-cell>)"
        R"(<table:table-cell table:number-columns-repeated="1024"/></table:table-row>)"
        // Rows 1-3: "x" three times, then nothing (a repeat of 0), then a negative count read as 1.
        R"(<table:table-row table:number-rows-repeated="3"><table:table-cell table:number-columns-repeated="3">)"
        R"(<text:p>x</text:p></table:table-cell><table:table-cell table:number-columns-repeated="0">)"
        R"(<text:p>gone</text:p></table:table-cell><table:table-cell table:number-columns-repeated="-5">)"
        R"(<text:p>y</text:p></table:table-cell></table:table-row>)"
        // Rows 4-103: empty rows keep their height because content follows.
        R"(<table:table-row table:number-rows-repeated="100"><table:table-cell/></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="0"><table:table-cell><text:p>none</text:p>)"
        R"(</table:table-cell></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="abc"><table:table-cell><text:p>z</text:p>)"
        R"(</table:table-cell></table:table-row>)"
        // Trailing empty rows: one row, however many.
        R"(<table:table-row table:number-rows-repeated="1048576"><table:table-cell)"
        R"( table:number-columns-repeated="1024"/></table:table-row>)");
    // Three empty cells fill columns 0 to 2, which puts "v" in column 3. Had the 1024 trailing
    // cells been kept, the sheet would have 1028 columns instead of the minimum 26.
    EXPECT_EQ(s.cellAt(0, 3).value(), "v");
    EXPECT_EQ(s.columnCount(), 26);
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(s.cellAt(r, 2).value(), "x");
        // "x" takes columns 0 to 2 and the cell repeated 0 times takes none, so "y" lands in
        // column 3 rather than 4.
        EXPECT_EQ(s.cellAt(r, 3).value(), "y");
    }
    // Row 0, then 3 rows of "x", then 100 empty rows make 104 rows, so the next content row has
    // index 104. The row repeated 0 times adds nothing, and the unreadable count "abc" is taken as
    // 1.
    EXPECT_EQ(s.cellAt(104, 0).value(), "z");
    EXPECT_EQ(s.cellAt(103, 0).value(), "");
    EXPECT_EQ(s.rowCount(), 500);

    // With no content anywhere, even a repeat that covers the full sheet falls back to the minimum
    // grid.
    const Sheet trailing =
        readOne(R"(<table:table-row table:number-rows-repeated="1048576">)"
                R"(<table:table-cell table:number-columns-repeated="16384"/></table:table-row>)");
    EXPECT_EQ(trailing.rowCount(), 500);
    EXPECT_EQ(trailing.columnCount(), 26);
}

// Numbers, percentages and dates must come from the typed attribute, not from the formatted text
// beside it, so that 3 is not read as "3.00" or 0.25 as "25%". Formula cells keep their stored
// result apart from their value.
TEST(ODSReader, TypedValuesTextsAndFormulas) {
    const Sheet s = readOne(
        R"~(<table:table-row>)~"
        R"~(<table:table-cell office:value-type="float" office:value="3"><text:p>3.00</text:p></table:table-cell>)~"
        R"~(<table:table-cell office:value-type="percentage" office:value="0.25"><text:p>25%</text:p></table:table-cell>)~"
        R"~(<table:table-cell office:value-type="date" office:date-value="2024-05-01"><text:p>05/01/24</text:p></table:table-cell>)~"
        R"~(<table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p></table:table-cell>)~"
        R"~(<table:table-cell office:value-type="string"><text:p>a</text:p><text:p>b</text:p></table:table-cell>)~"
        R"~(<table:table-cell><text:p/><text:p>x<text:s text:c="3"/>y<text:tab/>z<text:line-break/><text:span>w</text:span></text:p></table:table-cell>)~"
        R"~(</table:table-row><table:table-row>)~"
        R"~(<table:table-cell table:formula="of:=SUM([.A1:.A2])" office:value-type="float" office:value="7"><text:p>7.00</text:p></table:table-cell>)~"
        R"~(<table:table-cell table:formula="=A1+1"><text:p>4</text:p></table:table-cell>)~"
        R"~(<table:table-cell table:formula="of:=[$'Other Sheet'.B3]&amp;&quot;;&quot;" office:value-type="string"><text:p>q;</text:p></table:table-cell>)~"
        R"~(<table:table-cell table:formula="of:=1/0" office:value-type="string"><text:p>#DIV/0!</text:p></table:table-cell>)~"
        R"~(<table:table-cell table:formula="of:=A9"/>)~"
        R"~(</table:table-row>)~");
    EXPECT_EQ(s.cellAt(0, 0).value(), "3");
    EXPECT_EQ(s.cellAt(0, 1).value(), "0.25");
    EXPECT_EQ(s.cellAt(0, 2).value(), "2024-05-01");
    EXPECT_EQ(s.cellAt(0, 3).value(), "TRUE");
    EXPECT_EQ(s.cellAt(0, 4).value(), "a\nb");
    // Paragraphs are joined with a newline, so the empty first paragraph leaves a leading one. The
    // space element with a count of 3 gives three spaces, the tab and line-break elements give
    // their characters, and text inside a span is kept.
    EXPECT_EQ(s.cellAt(0, 5).value(), "\nx   y\tz\nw");
    EXPECT_FALSE(s.cellAt(0, 0).hasFormula());

    const Cell& sum = s.cellAt(1, 0);
    // The "of:=" prefix, the brackets and the leading dots go: of:=SUM([.A1:.A2]) becomes
    // SUM(A1:A2). The stored result 7 is in computedValue(), and value() stays empty for a formula
    // cell.
    EXPECT_EQ(sum.formula(), "SUM(A1:A2)");
    EXPECT_EQ(sum.computedValue(), "7");
    EXPECT_EQ(sum.value(), "");
    // A formula with a bare "=" and no namespace prefix is accepted too. This cell has no value
    // type, so its result is taken from the displayed text.
    EXPECT_EQ(s.cellAt(1, 1).formula(), "A1+1");
    EXPECT_EQ(s.cellAt(1, 1).computedValue(), "4");
    // The sheet reference loses its leading dollar sign and its dot becomes an exclamation mark,
    // while the quotes around the name stay. The semicolon inside the string literal must not be
    // changed.
    EXPECT_EQ(s.cellAt(1, 2).formula(), "'Other Sheet'!B3&\";\"");
    EXPECT_EQ(s.cellAt(1, 3).computedValue(), "#DIV/0!");
    // A formula with neither a value nor text is still a formula, but reports that it has no
    // result instead of an empty one.
    EXPECT_TRUE(s.cellAt(1, 4).hasFormula());
    EXPECT_FALSE(s.cellAt(1, 4).hasComputedValue());
}

// ce1 holds values the reader understands and ce2 mixes in ones it must leave unset. The column
// and paragraph styles carry bold text as a trap: it must reach neither ce2, defined just before
// them, nor the cells that name those styles.
TEST(ODSReader, AutomaticCellStylesAndColumnWidths) {
    const QByteArray styles =
        R"(<style:style style:name="ce1" style:family="table-cell">)"
        R"(<style:table-cell-properties fo:background-color="#FFFF00"/>)"
        R"(<style:paragraph-properties fo:text-align="end"/>)"
        R"(<style:text-properties fo:font-weight="bold" fo:font-size="14pt" fo:color="#ff0000")"
        R"( style:text-underline-style="none" fo:font-family="Noto Sans"/></style:style>)"
        R"(<style:style style:name="ce2" style:family="table-cell">)"
        R"(<style:table-cell-properties fo:background-color="transparent"/>)"
        R"(<style:text-properties style:text-underline-style="solid" fo:font-style="italic")"
        R"( style:text-line-through-style="solid" fo:font-size="0.2in" fo:color="red"/></style:style>)"
        // Styles of other families neither count nor touch the cell style before them.
        R"(<style:style style:name="co1" style:family="table-column">)"
        R"(<style:table-column-properties style:column-width="2.230cm"/>)"
        R"(<style:text-properties fo:font-weight="bold"/></style:style>)"
        R"(<style:style style:name="co2" style:family="table-column">)"
        R"(<style:table-column-properties style:column-width="1in"/></style:style>)"
        R"(<style:style style:name="P1" style:family="paragraph"><style:text-properties fo:font-weight="bold"/>)"
        R"(</style:style>)";
    const Sheet s = readOne(
        R"(<table:table-column table:style-name="co1" table:number-columns-repeated="2"/>)"
        R"(<table:table-column/><table:table-column table:style-name="co2" table:number-columns-repeated="16384"/>)"
        R"(<table:table-row><table:table-cell table:style-name="ce1"><text:p>a</text:p></table:table-cell>)"
        R"(<table:table-cell table:style-name="ce2"><text:p>b</text:p></table:table-cell>)"
        R"(<table:table-cell table:style-name="co1"><text:p>c</text:p></table:table-cell>)"
        R"(<table:table-cell table:style-name="P1"><text:p>d</text:p></table:table-cell></table:table-row>)",
        styles);
    const CellFormat& a = s.cellAt(0, 0).format();
    EXPECT_TRUE(a.isBold);
    // The underline attribute is present here with the value "none", so testing for its presence
    // alone would be wrong.
    EXPECT_FALSE(a.isUnderline);
    EXPECT_EQ(a.fontSize, 14.0);
    EXPECT_EQ(a.fontColor, "FF0000");
    EXPECT_EQ(a.fillColor, "FFFF00");
    EXPECT_EQ(a.fontName, "Noto Sans");
    EXPECT_EQ(a.alignment, CellAlignment::Right);
    const CellFormat& b = s.cellAt(0, 1).format();
    EXPECT_TRUE(b.isUnderline);
    EXPECT_TRUE(b.isItalic);
    EXPECT_TRUE(b.isStrikethrough);
    EXPECT_FALSE(b.isBold);
    // A size in inches, a named colour and a transparent background each leave the field unset, so
    // the cell falls back to defaults rather than to a wrong value.
    EXPECT_EQ(b.fontSize, std::nullopt);
    EXPECT_EQ(b.fontColor, std::nullopt);
    EXPECT_EQ(b.fillColor, std::nullopt);
    EXPECT_EQ(b.alignment, CellAlignment::General);
    // Pointers are compared, not contents: a cell naming a style of another family must share the
    // one default format object.
    EXPECT_EQ(s.cellAt(0, 2).formatPointer(), CellFormat::defaultFormat());
    EXPECT_EQ(s.cellAt(0, 3).formatPointer(), CellFormat::defaultFormat());

    // The expected widths work out at 9.6 units per inch, rounded to two decimals: 2.230 cm is
    // about 0.878 in, giving 8.43, and 1 in gives 9.6. Column 2 has no style, so it gets no entry,
    // but it still counts towards the position of the next column.
    EXPECT_EQ(s.columnWidths.value(0), 8.43);
    EXPECT_EQ(s.columnWidths.value(1), 8.43);
    EXPECT_FALSE(s.columnWidths.contains(2));
    EXPECT_EQ(s.columnWidths.value(3), 9.6);
    // Widths are kept for the sheet's columns only.
    EXPECT_EQ(s.columnWidths.size(), 25);
}

// Covered cells hold no text but still take up columns; if they were skipped, "b" and "c" would
// move left under the merged area. Annotation text must go to the comments and stay out of the
// cell's value.
TEST(ODSReader, CoveredCellsMergesAndComments) {
    const Sheet s = readOne(
        R"(<table:table-row><table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="2">)"
        R"(<text:p>m</text:p></table:table-cell><table:covered-table-cell/>)"
        R"(<table:table-cell><office:annotation><dc:creator xmlns:dc="x">me</dc:creator>)"
        R"(<text:p>note</text:p><text:p>two</text:p></office:annotation><text:p>b</text:p></table:table-cell>)"
        R"(</table:table-row><table:table-row><table:covered-table-cell table:number-columns-repeated="2"/>)"
        R"(<table:table-cell><text:p>c</text:p></table:table-cell>)"
        R"(<table:table-cell><office:annotation><text:p>on empty</text:p></office:annotation></table:table-cell>)"
        R"(</table:table-row>)");
    EXPECT_EQ(s.cellAt(0, 0).value(), "m");
    EXPECT_EQ(s.cellAt(0, 2).value(), "b");
    EXPECT_EQ(s.cellAt(1, 2).value(), "c");
    ASSERT_EQ(s.mergedRegions.size(), 1);
    // Spans are counts while the region stores inclusive ends, so a span of 2 starting at 0 ends
    // at 0 + 2 - 1 = 1.
    EXPECT_EQ(s.mergedRegions[0], (MergedRegion{0, 0, 1, 1}));
    // Comment keys are column first, then row, the reverse of cellAt(). The creator's name is left
    // out of the note.
    EXPECT_EQ(s.cellComments.value("2,0"), "note\ntwo");
    EXPECT_EQ(s.cellComments.value("3,1"), "on empty");
    EXPECT_EQ(s.cellComments.size(), 2);
}

// A table inside a cell must not become a sheet, add its text to the outer cell or disturb the
// outer column count, so "2" is still in column 1. Unnamed tables are named by their position,
// starting at 1.
TEST(ODSReader, SheetNamesAndNestedTables) {
    const QList<Sheet> sheets =
        read(ods("<table:table><table:table-row><table:table-cell><text:p>1</text:p>"
                 "<table:table table:name=\"inner\"><table:table-row><table:table-cell><text:p>in</text:p>"
                 "</table:table-cell></table:table-row></table:table></table:table-cell>"
                 "<table:table-cell><text:p>2</text:p></table:table-cell></table:table-row></table:table>"
                 "<table:table/>"));
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].name, "Sheet 1");
    EXPECT_EQ(sheets[1].name, "Sheet 2");
    EXPECT_EQ(sheets[0].cellAt(0, 0).value(), "1");
    EXPECT_EQ(sheets[0].cellAt(0, 1).value(), "2");
}

TEST(ODSReader, BadInputFailsClearly) {
    EXPECT_EQ(openFailure("not a zip at all"),
              "Could not open this ODS file: The file is not a valid ZIP archive");
    EXPECT_EQ(openFailure(package("<x/>", QStringLiteral("other.xml"))),
              "Could not open this ODS file: File not found in archive: content.xml");
    // Malformed XML, whether cut short or wrongly nested, must fail as a corrupt file with an
    // empty description.
    EXPECT_EQ(openFailure(package("<office:document-content><table:table>")), "");
    EXPECT_EQ(openFailure(ods(table("<table:table-row><table:table-cell></table:table-row>"))), "");

    const char* tooLarge =
        "Could not open this ODS file: The sheet is larger than 1,048,576 rows by 16,384 columns.";
    // Content after 100,000 empty cells lies past the last column.
    EXPECT_EQ(openFailure(
                  ods(table(R"(<table:table-row><table:table-cell table:number-columns-repeated="100000"/>)"
                            R"(<table:table-cell><text:p>x</text:p></table:table-cell></table:table-row>)"))),
              tooLarge);
    // Empty rows are normally cheap, but the content after them would land at row index 2,000,000,
    // beyond the 1,048,576 allowed. Dropping it silently would lose data, so the file is refused.
    EXPECT_EQ(
        openFailure(ods(table(R"(<table:table-row table:number-rows-repeated="2000000"><table:table-cell/>)"
                              R"(</table:table-row><table:table-row><table:table-cell><text:p>x</text:p>)"
                              R"(</table:table-cell></table:table-row>)"))),
        tooLarge);
    // This grid is exactly at the size limit, so the size check passes and the count of cells has
    // to stop it: 1,048,576 times 16,384 is 2 to the power 34, more than 32 bits can count.
    EXPECT_EQ(
        openFailure(ods(table(R"(<table:table-row table:number-rows-repeated="1048576">)"
                              R"(<table:table-cell table:number-columns-repeated="16384"><text:p>x</text:p>)"
                              R"(</table:table-cell></table:table-row>)"))),
        "Could not open this ODS file: The file holds more cells than a workbook can open.");
    // Seventy short elements of 1,048,576 spaces each ask for 73,400,320 characters in one cell,
    // so the limit has to apply to the expanded text, not to the size of the XML.
    EXPECT_EQ(openFailure(ods(table(R"(<table:table-row><table:table-cell><text:p>)" +
                                    QByteArray(R"(<text:s text:c="1048576"/>)").repeated(70) +
                                    "</text:p></table:table-cell></table:table-row>"))),
              "Could not open this ODS file: The file holds more text than a workbook can open.");
}

// Unlike separate content placed beyond the edge, which is refused, one repeated cell or row that
// runs over the edge is shortened. Nothing distinct is lost, since the copies cut off equal those
// kept.
TEST(ODSReader, OversizedRepeatsGiveSmallSheets) {
    // A content cell repeated past the last column is cut at the edge.
    const Sheet wide = readOne(R"(<table:table-row><table:table-cell table:number-columns-repeated="100000">)"
                               R"(<text:p>x</text:p></table:table-cell></table:table-row>)");
    EXPECT_EQ(wide.columnCount(), kMaxColumns);
    EXPECT_EQ(wide.cellAt(0, kMaxColumns - 1).value(), "x");

    // A content row repeated 2,000,000 times fills the sheet, its copies sharing one row.
    const Sheet tall = readOne(R"(<table:table-row table:number-rows-repeated="2000000"><table:table-cell>)"
                               R"(<text:p>x</text:p></table:table-cell></table:table-row>)");
    // Both the first and the last row are read back, so the repeat has to fill the sheet from end
    // to end and not merely set its row count.
    EXPECT_EQ(tall.rowCount(), kMaxRows);
    EXPECT_EQ(tall.cellAt(kMaxRows - 1, 0).value(), "x");
    EXPECT_EQ(tall.cellAt(0, 0).value(), "x");
}
