/*
 * Builds ODS packages in memory from fragments of XML, reads them and checks the sheets, names,
 * formats and messages that come out. Small helpers wrap rows into a table, tables into a content
 * part and the part into an archive, so a test states only the rows and styles it is about.
 * Messages a user sees are checked through DocumentIO::open, contents largely through OdsReader
 * itself. Later tests call OdsRowSplitter on its own and compare reads on one thread with reads on
 * four. Some expected positions and case indexes depend on the exact helper texts and on the order
 * of the case tables.
 */
#include "../XlsxTestPackage.h"
#include "formatkit/InputBudget.h"
#include "formatkit/OOXMLArchive.h"
#include "formatkit/OOXMLArchiveWriter.h"
#include "formula/ParsedFormula.h"
#include "formula/WorkbookRecalc.h"
#include "io/DocumentIO.h"
#include "io/PieceSizes.h"
#include "io/ods/OdsReader.h"
#include "io/ods/OdsRowSplitter.h"
#include "io/ods/OdsWriter.h"
#include "io/xlsx/XlsxWriter.h"
#include "model/CellTextFormatter.h"
#include "support/PackageDamage.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The root element is only opened here; ods() closes it, and the names test closes it itself. The
// tests below also use the prefixes number and calcext, which are not declared here, so they rest
// on the reader taking prefixed names as they are written. The length of this text counts in the
// column numbers that BadInputFailsClearly expects.
const char kRootStart[] =
    R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
    R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
    R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
    R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0">)";

QByteArray package(const QByteArray& content, const QString& part = QStringLiteral("content.xml")) {
    OOXMLArchiveWriter writer;
    writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    writer.addXMLPart(part, content);
    return writer.writeToData().take();
}

// A package whose content holds `styles` as automatic styles and `tables` in the body.
QByteArray ods(const QByteArray& tables, const QByteArray& styles = {}) {
    // The automatic styles come before the body, so a reader going through the content once has
    // met each style before the cells that name it. Text added to this frame ahead of the tables
    // moves the column 494 that one of the damage messages names.
    return package(kRootStart + ("<office:automatic-styles>" + styles + "</office:automatic-styles>") +
                   "<office:body><office:spreadsheet>" + tables +
                   "</office:spreadsheet></office:body></office:document-content>");
}

// Rows and name go in unescaped. The name T is the one that readOne() and the tests on it see, and
// the base cell T.A1 of the validation test refers to it.
QByteArray table(const QByteArray& rows, const char* name = "T") {
    return QByteArray(R"(<table:table table:name=")") + name + "\">" + rows + "</table:table>";
}

// Reads with OdsReader alone, without what DocumentIO::open adds. A failure is recorded with its
// description and gives an empty list, so a test that indexes the result checks its size first.
QList<Sheet> read(const QByteArray& bytes) {
    Result<QList<Sheet>> sheets = OdsReader(bytes).parse();
    EXPECT_TRUE(sheets) << sheets.error().description.toStdString();
    return sheets ? sheets.value() : QList<Sheet>{};
}

// Wraps the rows as the single table of a package. If the read fails or yields another number of
// sheets, a default Sheet comes back and the caller's own expectations report the difference,
// without an index past the list.
Sheet readOne(const QByteArray& rows, const QByteArray& styles = {}) {
    const QList<Sheet> sheets = read(ods(table(rows), styles));
    return sheets.size() == 1 ? sheets[0] : Sheet();
}

// Expects the open to fail and returns the description to compare. A file that opens gives
// "(opened)", so the comparison fails with a text that says what happened. It goes through
// DocumentIO::open, whose descriptions start with "Could not open this ODS file:"; the same faults
// read by OdsReader directly come without that start.
QString openFailure(const QByteArray& bytes) {
    Result<LumeraDocument> doc = DocumentIO::open(bytes, QStringLiteral("book.ods"), std::nullopt);
    if (doc)
        return QStringLiteral("(opened)");
    // Each refusal tested through this helper must be of the one kind, a damaged file, whether the
    // cause is the archive, the XML or a limit on size. Only the description tells them apart.
    EXPECT_EQ(doc.error().kind, FileError::Kind::ReadCorruptFile);
    return doc.error().description;
}

} // namespace

// The three sheets show each side of the minimum: 3 rows by 2 columns are raised to 500 by 26, 40
// columns stay 40 and 600 rows stay 600. The last cell is read in each case, since a size alone
// would not show that the content reached the edge.
TEST(OdsReader, GridSizeFollowsTheTableWithAMinimumOf500By26) {
    // A body without tables is no error. OdsReader reports an empty list, and it is
    // DocumentIO::open that turns this into a document with one sheet named "Sheet 1", so code
    // calling the reader directly must be ready for no sheets at all.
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

// Repeat counts serve two ends in ODS: they place content, and they pad a table to the sheet's
// edge. Counts before content have to be kept exactly, or the content after them moves; counts
// after the last content must not become cells, or a nearly empty sheet would fill the whole grid.
TEST(OdsReader, RepeatsKeepPositionsAndCollapseOnlyAtTheEnd) {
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
    EXPECT_EQ(s.cellAt(0, 3).value(), "v");
    // Had the 1024 trailing empty cells of row 0 been counted, the sheet would be 1028 columns
    // wide. They give one cell, and the width stays at the minimum.
    EXPECT_EQ(s.columnCount(), 26);
    for (int r = 1; r <= 3; ++r) {
        // The repeat of 0 between the two texts leaves no column behind, so "y" follows directly
        // on the three cells of "x" in column 3. The negative count on "y" itself still gives that
        // one cell.
        EXPECT_EQ(s.cellAt(r, 2).value(), "x");
        EXPECT_EQ(s.cellAt(r, 3).value(), "y");
    }
    // The row of "z" is found by adding up the repeats before it: 1 + 3 + 100 + 0 = 104. Its own
    // count, "abc", can't be read as a number and counts as 1.
    EXPECT_EQ(s.cellAt(104, 0).value(), "z");
    EXPECT_EQ(s.cellAt(103, 0).value(), "");
    // The last repeat alone names 1,048,576 rows, which on top of the 105 before it would pass the
    // largest sheet. Being empty and last it doesn't count, so the sheet opens with the minimum
    // height.
    EXPECT_EQ(s.rowCount(), 500);

    // A table that is nothing but padding, the full grid in one repeated empty cell, reads as an
    // empty sheet of the minimum size.
    const Sheet trailing =
        readOne(R"(<table:table-row table:number-rows-repeated="1048576">)"
                R"(<table:table-cell table:number-columns-repeated="16384"/></table:table-row>)");
    EXPECT_EQ(trailing.rowCount(), 500);
    EXPECT_EQ(trailing.columnCount(), 26);
}

TEST(OdsReader, TypedValuesTextsAndFormulas) {
    // The value attributes and the shown paragraphs differ on purpose in the first cells (3
    // against 3.00, 0.25 against 25%), so that the expectations show which of the two was read.
    // The second row holds formulas in the forms of several programs, with and without a cached
    // result.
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
    // Dates are held as day numbers: 2024-01-01 is 45292 and May 1 lies 121 days later, which
    // gives 45413. The cell has no style, so the format with id 14 comes from its type; without it
    // the sheet would show the bare number.
    EXPECT_EQ(s.cellAt(0, 2).value(), "45413");
    EXPECT_EQ(s.cellAt(0, 2).format().numberFormatId, 14);
    EXPECT_EQ(s.cellAt(0, 3).value(), "TRUE");
    EXPECT_EQ(s.cellAt(0, 3).kind(), CellKind::Boolean);
    // The paragraphs of a cell are joined by line breaks, n paragraphs giving n-1 of them.
    EXPECT_EQ(s.cellAt(0, 4).value(), "a\nb");
    // The empty first paragraph still counts, hence the leading line break. The space element
    // stands for as many spaces as its count says, tab and line-break elements become their
    // characters, and the span adds its text without a mark of its own.
    EXPECT_EQ(s.cellAt(0, 5).value(), "\nx   y\tz\nw");
    EXPECT_FALSE(s.cellAt(0, 0).hasFormula());

    const Cell& sum = s.cellAt(1, 0);
    // The prefix "of:=" and the brackets and dots around references are gone, and the result lies
    // in computedValue(). value() is empty for a formula cell, so code that wants what a cell
    // shows can't read value() alone.
    EXPECT_EQ(sum.formula(), "SUM(A1:A2)");
    EXPECT_EQ(sum.computedValue(), "7");
    EXPECT_EQ(sum.value(), "");
    // A formula without a prefix, with references already in the plain form, is taken as it
    // stands. Its type is missing too, and the paragraph then gives the result.
    EXPECT_EQ(s.cellAt(1, 1).formula(), "A1+1");
    EXPECT_EQ(s.cellAt(1, 1).computedValue(), "4");
    // The sheet's name keeps its quotes because of the space, and the semicolon inside the text ";
    // " of the formula is left alone although semicolons elsewhere separate arguments.
    EXPECT_EQ(s.cellAt(1, 2).formula(), "'Other Sheet'!B3&\";\"");
    EXPECT_EQ(s.cellAt(1, 3).computedValue(), "#DIV/0!");
    // A formula the file gives no result for is still a formula. It reports that it has no
    // computed value, which is different from a computed empty text.
    EXPECT_TRUE(s.cellAt(1, 4).hasFormula());
    EXPECT_FALSE(s.cellAt(1, 4).hasComputedValue());
}

// A column of formulas that differ only by their row shares one parsed form;
// a row read with a repeat keeps its text in every copy, as the file wrote it,
// each copy's form sharing the first copy's parse.
TEST(OdsReader, ColumnsOfFormulasShareOneForm) {
    // Rows 1 to 4 hold A1*2 to A4*2, each the formula above it moved one row down, which is the
    // pattern that lets a run share a form. The value cells carry no paragraph, only the
    // attribute.
    QByteArray rows;
    for (int r = 1; r <= 4; ++r)
        rows += "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"" +
                QByteArray::number(r) + "\"/><table:table-cell table:formula=\"of:=[.A" +
                QByteArray::number(r) + "]*2\"/></table:table-row>";
    // Both copies of this row say A5*2. Read as a continued column the second would become A6*2,
    // which is not what the file wrote.
    rows += R"(<table:table-row table:number-rows-repeated="2"><table:table-cell/>)"
            R"(<table:table-cell table:formula="of:=[.A5]*2"/></table:table-row>)";
    const Sheet s = readOne(rows);
    EXPECT_EQ(s.cellAt(0, 1).sharedFormula(), nullptr) << "the first of the run keeps its text";
    // Sharing starts at the second formula of a run, when there is one above to compare with. From
    // there the same object serves each row, and formula() builds the text for the row it is asked
    // at, so row 3 gives A4*2.
    ASSERT_NE(s.cellAt(1, 1).sharedFormula(), nullptr);
    EXPECT_EQ(s.cellAt(3, 1).sharedFormula(), s.cellAt(1, 1).sharedFormula());
    EXPECT_EQ(s.cellAt(3, 1).formula(), "A4*2");
    for (int r : {4, 5}) {
        EXPECT_NE(s.cellAt(r, 1).sharedFormula(), nullptr) << r;
        EXPECT_EQ(s.cellAt(r, 1).formula(), "A5*2") << r;
    }
}

// Copies of a row the file repeats keep each formula's text and read the cells
// it names in every copy, relative or not; their forms share one parse. Rows
// read once below them go on sharing forms down their columns.
TEST(OdsReader, RepeatedRowsOfFormulasReadTheirTextsInEveryCopy) {
    // Row 1 holds A1=10 and B1=3. The next row stands four times, in rows 2 to 5, with a relative
    // reference, an absolute one, one that also depends on its own row, and a formula that can't
    // be parsed. The two rows below continue a column of single formulas after the repeat.
    const QByteArray rows =
        R"(<table:table-row><table:table-cell office:value-type="float" office:value="10"/>)"
        R"(<table:table-cell office:value-type="float" office:value="3"/></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="4"><table:table-cell/>)"
        R"(<table:table-cell table:formula="of:=[.A1]*2"/><table:table-cell table:formula="of:=[.$B$1]+1"/>)"
        R"~(<table:table-cell table:formula="of:=SUM([.A1:.B1])+ROW()"/><table:table-cell table:formula="of:=[.B1]+"/>)~"
        R"(</table:table-row>)"
        R"(<table:table-row><table:table-cell/><table:table-cell table:formula="of:=[.A5]*2"/></table:table-row>)"
        R"(<table:table-row><table:table-cell/><table:table-cell table:formula="of:=[.A6]*2"/></table:table-row>)";
    Result<LumeraDocument> doc = OdsReader(ods(table(rows))).parseDocument();
    ASSERT_TRUE(doc) << doc.error().description.toStdString();
    const Sheet& read = doc.value().sheets[0];
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(read.cellAt(r, 1).formula(), "A1*2") << r;
        EXPECT_EQ(read.cellAt(r, 2).formula(), "$B$1+1") << r;
        EXPECT_EQ(read.cellAt(r, 3).formula(), "SUM(A1:B1)+ROW()") << r;
    }
    // The form is looked at through its parsed type because two things are told apart here: the
    // form, which belongs to a place, and the tree, which is the result of parsing the text.
    const auto* first = dynamic_cast<const ParsedFormula*>(read.cellAt(1, 1).sharedFormula());
    const auto* last = dynamic_cast<const ParsedFormula*>(read.cellAt(4, 1).sharedFormula());
    ASSERT_TRUE(first && last);
    // A1*2 is relative, so reading A1 from row 2 and from row 5 needs a different offset and with
    // it a form for each row. The expensive part, the tree, is the same object in both. For $B$1+1
    // no offset changes, and one form serves all copies.
    EXPECT_NE(first, last);
    EXPECT_EQ(&first->tree(), &last->tree()) << "one parse";
    EXPECT_EQ(read.cellAt(4, 2).sharedFormula(), read.cellAt(1, 2).sharedFormula())
        << "a text that reads the same cells one row down is one form";
    // Until here only texts were compared. The recalculation shows that the shared trees also read
    // the right cells, since a wrong offset would keep the text and still change the numbers.
    ASSERT_TRUE(WorkbookRecalc::recalculateAll(doc.value()));
    const Sheet& s = doc.value().sheets[0];
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(s.cellAt(r, 1).computedValue(), "20") << r;
        EXPECT_EQ(s.cellAt(r, 2).computedValue(), "4") << r;
        // SUM(A1:B1) is 13 in each copy and ROW() is the copy's own row, one more than the index:
        // 15 in the first copy (r = 1) and 18 in the last (r = 4).
        EXPECT_EQ(s.cellAt(r, 3).computedValue(), QString::number(13 + r + 1)) << r;
        // A formula that can't be parsed keeps its text in each copy and shows an error value, and
        // the recalculation as a whole still succeeds.
        EXPECT_EQ(s.cellAt(r, 4).formula(), "B1+") << r;
        EXPECT_TRUE(s.cellAt(r, 4).computedValue().startsWith(u'#')) << r;
    }
    // A5 is an empty cell of the repeated rows and counts as 0 in the product.
    EXPECT_EQ(s.cellAt(5, 1).computedValue(), "0");
    EXPECT_EQ(s.cellAt(6, 1).formula(), "A6*2");
}

// Copies of formulas that rows and columns repeat are counted before they are
// made: each copy whose text reads otherwise one row down holds a form of its
// own (across columns, a parse of its own), so a small file of many such
// copies is refused; copies that read the same text in every row share a
// form and open.
TEST(OdsReader, RepeatedFormulasAreCountedBeforeTheyAreMade) {
    // One row with one formula cell, both repeated: the number of formulas is the product of the
    // two counts, while the file stays at a few hundred bytes. The reference is given in its ODS
    // form, and "*2" follows it.
    const auto row = [](const char* rowsRepeated, const char* reference, const char* columnsRepeated) {
        return QByteArray(R"(<table:table-row table:number-rows-repeated=")") + rowsRepeated +
               R"("><table:table-cell table:formula="of:=)" + reference +
               R"(*2" office:value-type="float" office:value="0" table:number-columns-repeated=")" +
               columnsRepeated + "\"/></table:table-row>";
    };
    // The cases that are refused share this text, and so one limit on copies of formulas shows
    // through both directions, down the rows and across the columns.
    const char* refused =
        "Could not open this ODS file: The file repeats formulas more often than a workbook can open.";
    // The fields with defaults apply to the cases that open. They name the last copy, since a read
    // that stopped early would still have the first one right.
    struct Case {
        QByteArray rows;
        const char* failure; // null: it opens, its last row's last cell holding `formula`
        int lastRow = 0;
        int lastColumn = 0;
        const char* formula = "$M$1*2";
    } cases[] = {
        // 12 formulas in each of 999,999 rows: each copy down the rows is a
        // small form of its own, sharing one parse.
        {row("999999", "[.M1]", "12"), refused},
        {row("300000", "[.M1]", "4"), refused},
        {row("200000", "[.M1]", "4"), nullptr, 199999, 3, "M1*2"},
        {row("200000", "[.$M$1]", "4"), nullptr, 199999, 3},
        // Across columns each copy is parsed on its own, whatever it reads.
        {row("1", "[.$M$1]", "16384").repeated(40), refused},
        {row("1", "[.$M$1]", "16384").repeated(4), nullptr, 3, 16383},
    };
    // The limit lies between the cases: 300,000 rows by 4 formulas, 1,200,000 copies, are refused
    // and 200,000 by 4, 800,000 copies, open. Across columns 16,384 by 40, only 655,360, are
    // already refused, because a copy that is parsed anew costs more than one sharing a parse;
    // 16,384 by 4 open.
    for (const Case& c : cases) {
        const QByteArray file = ods(table(c.rows));
        if (c.failure) {
            EXPECT_EQ(openFailure(file), c.failure) << c.rows.left(120).toStdString();
            continue;
        }
        const QList<Sheet> sheets = read(file);
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets[0].cellAt(c.lastRow, c.lastColumn).formula(), c.formula) << c.lastRow;
    }
}

// A matrix formula covers the area its cell names, as other programs read
// it, even where the file writes fewer rows or cells: each cell of the area
// is one of its results, flagged so that the formula fills it, and the sheet
// holds it. A cell of the area holding a formula of its own keeps it; an
// area past what a workbook holds fails the open with the normal message.
TEST(OdsReader, MatrixFormulasCoverTheirWholeAreaWhereTheFileEndsEarly) {
    // The formula in A1 names an area of 2 columns by 700 rows, A1:B700, but the file writes two
    // rows only. B1 has a cached value, A2 is empty and B2 holds a formula of its own, so one
    // sheet shows the three ways in which a cell inside the area can be met.
    const Sheet s = readOne(
        R"(<table:table-row><table:table-cell table:formula="of:=ROW([.C1:.C700])*{1;2}")"
        R"( table:number-matrix-columns-spanned="2" table:number-matrix-rows-spanned="700")"
        R"( office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell>)"
        R"(<table:table-cell office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell>)"
        R"(</table:table-row><table:table-row><table:table-cell/><table:table-cell table:formula="of:=1+1")"
        R"( office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell></table:table-row>)");
    // The file's own rows would give the minimum of 500, so the area has to enlarge the sheet for
    // its last results to have cells.
    EXPECT_GE(s.rowCount(), 700);
    // The cell holding the matrix formula is not flagged as a result. Only the cells it fills are,
    // which keeps the source and its results apart.
    EXPECT_FALSE(s.cellAt(0, 0).isSpillResult());
    EXPECT_TRUE(s.cellAt(0, 1).isSpillResult());
    EXPECT_EQ(s.cellAt(0, 1).displayValue(), "2");
    // A formula inside the area wins over it: B2 keeps 1+1 and isn't flagged, so filling the area
    // can't overwrite it.
    EXPECT_EQ(s.cellAt(1, 1).formula(), "1+1");
    EXPECT_FALSE(s.cellAt(1, 1).isSpillResult());
    // These cells were never given a value by the file, A2 being written empty and the others not
    // at all. They are flagged all the same and show nothing until the formula is computed.
    for (const auto& [r, c] : {std::pair(1, 0), std::pair(2, 1), std::pair(699, 0), std::pair(699, 1)}) {
        SCOPED_TRACE(r * 2 + c);
        EXPECT_TRUE(s.cellAt(r, c).isSpillResult());
        EXPECT_EQ(s.cellAt(r, c).displayValue(), "");
    }
    // One row below and one column beside the area are checked, where an area counted one too far
    // would show.
    EXPECT_FALSE(s.cellAt(700, 0).isSpillResult());
    EXPECT_FALSE(s.cellAt(0, 2).isSpillResult());

    // The two spans multiply to more than 17 thousand million cells from one written cell, so the
    // area has to be measured before its cells are made.
    EXPECT_EQ(openFailure(ods(table(
                  R"(<table:table-row><table:table-cell table:formula="of:=1" table:number-matrix-columns-spanned="16384")"
                  R"( table:number-matrix-rows-spanned="1048576"/></table:table-row>)"))),
              "Could not open this ODS file: The file holds more cells than a workbook can open.");
}

// Matrix formulas whose areas overlap: each area counts whole as it is
// read, so a few overlapping areas read as before and areas that together
// pass what the file's size allows are refused before any is walked.
TEST(OdsReader, OverlappingMatrixAreasCountWhole) {
    // Each matrix spans 3 columns by 2 rows. With one empty cell between them they start at A1 and
    // C1 and cover A1:C2 and C1:E2, which share C1 and C2.
    const QByteArray matrix = R"(<table:table-cell table:formula="of:=1" table:number-matrix-columns-spanned="3")"
                              R"( table:number-matrix-rows-spanned="2" office:value-type="float" office:value="1">)"
                              R"(<text:p>1</text:p></table:table-cell>)";
    const Sheet s = readOne("<table:table-row>" + matrix + "<table:table-cell/>" + matrix + "</table:table-row>");
    // C1 lies in the first area and starts the second. It stays an array formula, as a cell with a
    // formula of its own does in any area.
    EXPECT_TRUE(s.cellAt(0, 0).isArrayFormula());
    EXPECT_TRUE(s.cellAt(0, 2).isArrayFormula());
    // One cell from the first area alone, one from both and one from the second alone: B1, C2 and
    // E2. The overlap doesn't take the flag away.
    for (const auto& [r, c] : {std::pair(0, 1), std::pair(1, 2), std::pair(1, 4)}) {
        SCOPED_TRACE(r * 5 + c);
        EXPECT_TRUE(s.cellAt(r, c).isSpillResult());
    }
    // Each area has 2,000,000 cells and the row holds 3000 such formulas next to each other, six
    // thousand million cells when counted whole. Most of them are the same cells again, which is
    // why the count can't be left to the cells that exist in the end.
    const QByteArray wide = R"(<table:table-cell table:formula="of:=1" table:number-matrix-columns-spanned="2000")"
                            R"( table:number-matrix-rows-spanned="1000"/>)";
    const QByteArray overlapping = ods(table("<table:table-row>" + wide.repeated(3000) + "</table:table-row>"));
    // The limit depends on the size of the package, so the expected figure is asked from
    // InputBudget for this very file and not written out. A change of the allowance then doesn't
    // break the test, but a change of the wording does.
    EXPECT_EQ(openFailure(overlapping),
              QStringLiteral("Could not open this ODS file: The file's matrix formulas cover more than %L1 cells.")
                  .arg(InputBudget::allowance(InputBudget::Kind::Cells, overlapping.size())));
}

// The paragraphs mostly say "x" or something misleading, so that a value taken from the shown text
// would be noticed. The cells stand in one row, and the case table names them by column.
TEST(OdsReader, ValuesKeepTheirTypes) {
    const Sheet s = readOne(
        R"~(<table:table-row>)~"
        R"~(<table:table-cell office:value-type="string"><text:p>00123</text:p></table:table-cell>)~"
        R"~(<table:table-cell office:value-type="string"><text:p>=A1</text:p></table:table-cell>)~"
        R"~(<table:table-cell office:value-type="date" office:date-value="2024-05-01T18:00:00"><text:p>x</text:p></table:table-cell>)~"
        R"~(<table:table-cell office:value-type="time" office:time-value="PT36H30M00S"><text:p>x</text:p></table:table-cell>)~"
        R"~(<table:table-cell office:value-type="currency" office:currency="EUR" office:value="-2.5"><text:p>x</text:p></table:table-cell>)~"
        R"~(<table:table-cell office:value-type="boolean" office:boolean-value="false"><text:p>FALSCH</text:p></table:table-cell>)~"
        R"~(<table:table-cell office:value-type="date" office:date-value="not a date"><text:p>someday</text:p></table:table-cell>)~"
        R"~(<table:table-cell table:formula="of:=A1=1" office:value-type="boolean" office:boolean-value="false"><text:p>FALSE</text:p></table:table-cell>)~"
        R"~(<table:table-cell table:formula="of:=TODAY()" office:value-type="date" office:date-value="2024-05-01"><text:p>x</text:p></table:table-cell>)~"
        R"~(</table:table-row>)~");
    // The kind is checked beside the shown text because both together decide the type: "00123" as
    // a number would lose its zeros, and "45413" alone could be a text.
    struct Case {
        int col;
        CellKind kind;
        const char* shown;
        int formatId;
    };
    // Some numbers worked out: 18:00 is three quarters of a day, giving 45413.75; 36 hours 30
    // minutes are 36.5/24 = 1.5208333333333333 days; the boolean shows FALSE whatever language its
    // paragraph is in. A date that can't be read falls back to its paragraph as a text, with no
    // format.
    const Case cases[] = {
        {0, CellKind::Text, "00123", 0},       {1, CellKind::Text, "=A1", 0},
        {2, CellKind::Number, "45413.75", 22}, {3, CellKind::Number, "1.5208333333333333", 21},
        {4, CellKind::Number, "-2.5", 0},      {5, CellKind::Boolean, "FALSE", 0},
        {6, CellKind::Text, "someday", 0},     {7, CellKind::Boolean, "FALSE", 0},
        {8, CellKind::Number, "45413", 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.col);
        // shownValue() is asked, not the stored value, because two of the cells are formulas whose
        // type belongs to their cached result.
        const Cell& cell = s.cellAt(0, c.col);
        EXPECT_EQ(cell.shownValue().kind(), c.kind);
        EXPECT_EQ(cell.displayValue(), c.shown);
        EXPECT_EQ(cell.format().numberFormatId, c.formatId);
    }
    // A text that begins with "=" is no formula. Only the formula attribute makes one, and a text
    // taken for a formula here would change what the cell shows.
    EXPECT_FALSE(s.cellAt(0, 1).hasFormula());
}

// Styles are reached in two steps: a cell names a cell style (ce1 to ce10), and that names a
// number style (N1 to N9) by its data style attribute. The elements inside a number style are
// turned one after the other into a format code.
TEST(OdsReader, NumberStylesBecomeFormatCodes) {
    const QByteArray styles =
        R"~(<number:number-style style:name="N1"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>)~"
        R"~(<number:percentage-style style:name="N2"><number:number number:decimal-places="1" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>)~"
        R"~(<number:currency-style style:name="N3"><number:currency-symbol number:language="de">€</number:currency-symbol><number:text> </number:text><number:number number:decimal-places="2" number:min-integer-digits="1"/><style:map style:condition="value()&gt;=0" style:apply-style-name="N2"/></number:currency-style>)~"
        R"~(<number:date-style style:name="N4"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>)~"
        R"~(<number:time-style style:name="N5" number:truncate-on-overflow="false"><number:hours/><number:text>:</number:text><number:minutes number:style="long"/></number:time-style>)~"
        R"~(<number:date-style style:name="N6"><number:day/><number:text>. </number:text><number:month number:textual="true" number:style="long"/><number:text> </number:text><number:year/></number:date-style>)~"
        R"~(<number:number-style style:name="N7"><number:scientific-number number:decimal-places="2" number:min-integer-digits="1" number:min-exponent-digits="2"/></number:number-style>)~"
        R"~(<number:text-style style:name="N8"><number:text-content/></number:text-style>)~"
        R"~(<number:number-style style:name="N9"><number:number number:decimal-places="0" number:min-integer-digits="1"/><number:text> kg</number:text></number:number-style>)~"
        R"~(<style:style style:name="ce1" style:family="table-cell" style:data-style-name="N1"/>)~"
        R"~(<style:style style:name="ce2" style:family="table-cell" style:data-style-name="N2"/>)~"
        R"~(<style:style style:name="ce3" style:family="table-cell" style:data-style-name="N3"/>)~"
        R"~(<style:style style:name="ce4" style:family="table-cell" style:data-style-name="N4"/>)~"
        R"~(<style:style style:name="ce5" style:family="table-cell" style:data-style-name="N5"/>)~"
        R"~(<style:style style:name="ce6" style:family="table-cell" style:data-style-name="N6"/>)~"
        R"~(<style:style style:name="ce7" style:family="table-cell" style:data-style-name="N7"/>)~"
        R"~(<style:style style:name="ce8" style:family="table-cell" style:data-style-name="N8"/>)~"
        R"~(<style:style style:name="ce9" style:family="table-cell" style:data-style-name="N9">)~"
        R"~(<style:table-cell-properties fo:wrap-option="wrap" fo:border-bottom="2.5pt solid #000000" fo:border-top="0.74pt solid #000000"/></style:style>)~"
        R"~(<style:style style:name="ce10" style:family="table-cell"><style:table-cell-properties fo:border="0.06pt solid #000000"/></style:style>)~";
    // Cell i of the first row takes style ce(i), so column i-1 in the expectations below belongs
    // to N(i). ce10 has no number style and is there for its borders.
    QByteArray cells;
    for (int i = 1; i <= 10; ++i)
        cells += "<table:table-cell table:style-name=\"ce" + QByteArray::number(i) +
                 R"(" office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell>)";
    // The second row has two cells without a style of their own, under columns whose default is
    // ce4. The first row lies under the same columns but names its styles, which take precedence
    // over the default.
    const Sheet s = readOne(
        R"(<table:table-column table:number-columns-repeated="2" table:default-cell-style-name="ce4"/>)"
        "<table:table-row>" +
            cells + "</table:table-row>" +
            R"(<table:table-row><table:table-cell table:number-columns-repeated="2" office:value-type="date" office:date-value="2024-05-01"/></table:table-row>)",
        styles);
    // A cell without a style takes its column's default one.
    EXPECT_EQ(s.cellAt(1, 1).format().numberFormat.value_or(""), "yyyy-mm-dd");
    // N3 maps values of at least zero to N2: that is its first section.
    const char* codes[] = {"#,##0.00", "0.0%", "0.0%;[$€] 0.00", "yyyy-mm-dd", "[h]:mm", "d. mmmm yy",
                           "0.00E+00", "@",    "0\" kg\""};
    // Nine codes for ce1 to ce9. N5 becomes [h]:mm and not h:mm because it says that hours are not
    // cut off at a day, and the plain text " kg" is quoted so that its letters can't be read as
    // codes.
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(codes[i]);
        EXPECT_EQ(s.cellAt(0, i).format().numberFormat.value_or("(none)"), QString::fromUtf8(codes[i]));
    }
    // A code that XLSX has a built-in number for gets that number, 4 for #,##0.00. The date code
    // has none and gets 164, where the numbers of custom formats begin.
    EXPECT_EQ(s.cellAt(0, 0).format().numberFormatId, 4);
    EXPECT_EQ(s.cellAt(0, 3).format().numberFormatId, 164);
    // The bottom border of 2.5pt counts as the thick one and the top one of 0.74pt as an ordinary
    // one. The thick border has its own flag, so borderBottom is not set beside it.
    const CellFormat& edged = s.cellAt(0, 8).format();
    EXPECT_TRUE(edged.wrapText);
    EXPECT_TRUE(edged.borderTop && edged.borderThickBottom);
    EXPECT_FALSE(edged.borderBottom || edged.borderLeft || edged.borderRight);
    // The short form fo:border gives all four sides at once, even at a width of 0.06pt.
    const CellFormat& boxed = s.cellAt(0, 9).format();
    EXPECT_TRUE(boxed.borderTop && boxed.borderBottom && boxed.borderLeft && boxed.borderRight);
}

// Number styles as LibreOffice writes them for these codes read back as
// codes that show what the codes show: thousands scaled by a display factor,
// a fixed denominator, elapsed seconds and minutes, texts embedded among the
// digits, a condition other than the sign, a percent sign as a character,
// and an empty section.
TEST(OdsReader, NumberStylesOfOtherProgramsShowAsTheirCodes) {
    // Each case names the inner elements of one number style and the element that holds them,
    // since percentages and times use elements of their own. The test frames them, so a case must
    // not close the outer element.
    struct Case {
        const char* style; // the elements inside the style named N, maps after them
        const char* kind;  // its element
        const char* value;
        const char* shown;
    };
    // Targets for the conditions: M0 shows a word, M1 a whole number and M2 nothing at all. They
    // stand before the style N that maps to them. M2 has to remain an empty section; were it
    // dropped, negatives would show through the general one.
    const char* const mapped =
        R"(<number:number-style style:name="M0"><number:text>big</number:text></number:number-style>)"
        R"(<number:number-style style:name="M1"><number:number number:decimal-places="0" number:min-decimal-places="0")"
        R"( number:min-integer-digits="1"/></number:number-style>)"
        R"(<number:number-style style:name="M2" style:volatile="true"><number:text/></number:number-style>)";
    // Some results worked out: 1234567 with a factor of 1000 is 1234.567, shown as 1,235K; 1.3 in
    // eighths is 1 and 2.4/8, rounded to 1 2/8; half a day is 43200 seconds or 720 minutes; 1.75
    // days are 42 hours. The positions of embedded texts count digits from the right, so position
    // 4 puts the dash before the last four. A mapped section shows -3 as 3, since a section of its
    // own says nothing of the sign.
    const Case cases[] = {
        {R"(<number:number number:decimal-places="0" number:min-decimal-places="0" number:min-integer-digits="1")"
         R"( number:grouping="true" number:display-factor="1000"/><number:text>K</number:text>)",
         "number-style", "1234567", "1,235K"},
        {R"(<number:number number:decimal-places="1" number:min-decimal-places="1" number:min-integer-digits="1")"
         R"( number:display-factor="1000000"/>)",
         "number-style", "1234567", "1.2"},
        {R"(<number:fraction number:min-integer-digits="0" number:min-numerator-digits="1")"
         R"( number:denominator-value="8"/>)",
         "number-style", "1.3", "1 2/8"},
        {R"(<number:fraction number:min-numerator-digits="1" number:min-denominator-digits="1")"
         R"( number:max-denominator-value="9"/>)",
         "number-style", "2.5", "5/2"},
        {R"(<number:seconds number:style="long"/>)", "time-style", "0.5", "43200"},
        {R"(<number:minutes number:style="long"/>)", "time-style", "0.5", "720"},
        {R"(<number:hours/><number:text>:</number:text><number:minutes number:style="long"/>)", "time-style",
         "1.75", "42:00"},
        {R"(<number:number number:decimal-places="0" number:min-decimal-places="0" number:min-integer-digits="0">)"
         R"(<number:embedded-text number:position="4">-</number:embedded-text></number:number>)",
         "number-style", "5551234", "555-1234"},
        {R"(<number:text>(</number:text><number:number number:decimal-places="0" number:min-integer-digits="0">)"
         R"(<number:embedded-text number:position="7">) </number:embedded-text>)"
         R"(<number:embedded-text number:position="4">-</number:embedded-text></number:number>)",
         "number-style", "5551234567", "(555) 123-4567"},
        {R"(<number:text>small</number:text><style:map style:condition="value()&gt;=100" style:apply-style-name="M0"/>)",
         "number-style", "150", "big"},
        {R"(<number:text>small</number:text><style:map style:condition="value()&gt;=100" style:apply-style-name="M0"/>)",
         "number-style", "5", "small"},
        {R"(<number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1"/>)"
         R"(<number:text>%</number:text>)",
         "number-style", "1234.5", "1234.50%"},
        {R"(<number:text/><style:map style:condition="value()&gt;0" style:apply-style-name="M1"/>)"
         R"(<style:map style:condition="value()&lt;0" style:apply-style-name="M1"/>)",
         "number-style", "0", ""},
        {R"(<number:text/><style:map style:condition="value()&gt;0" style:apply-style-name="M1"/>)"
         R"(<style:map style:condition="value()&lt;0" style:apply-style-name="M1"/>)",
         "number-style", "-3", "3"},
        {R"(<number:text>z</number:text><style:map style:condition="value()&gt;=100" style:apply-style-name="M0"/>)"
         R"(<style:map style:condition="value()&lt;0" style:apply-style-name="M1"/>)",
         "number-style", "5", "z"},
        // LibreOffice's form of [<0]"";0%: negatives show nothing.
        {R"(<number:number number:decimal-places="0" number:min-decimal-places="0" number:min-integer-digits="1"/>)"
         R"(<number:text>%</number:text><style:map style:condition="value()&lt;0" style:apply-style-name="M2"/>)",
         "percentage-style", "-0.25", ""},
        {R"(<number:number number:decimal-places="0" number:min-decimal-places="0" number:min-integer-digits="1"/>)"
         R"(<number:text>%</number:text><style:map style:condition="value()&lt;0" style:apply-style-name="M2"/>)",
         "percentage-style", "0.25", "25%"},
        {R"(<number:text>-</number:text><number:fill-character> </number:fill-character>)"
         R"(<number:number number:decimal-places="0" number:min-integer-digits="0"/>)",
         "number-style", "0", "-"},
    };
    // The formatter is given a fixed locale, so the grouping commas and decimal points expected
    // here don't depend on the machine the test runs on.
    const CellTextFormatter f(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const QByteArray kind = c.kind;
        // Without this attribute a time style may start again after 24 hours, and 1.75 days would
        // show as 18:00 instead of the expected 42:00. It belongs to time styles only, so the
        // other kinds get nothing.
        const QByteArray truncate = kind == "time-style" ? R"( number:truncate-on-overflow="false")" : "";
        const QByteArray styles =
            mapped + ("<number:" + kind + R"( style:name="N")" + truncate + ">") + c.style +
            "</number:" + kind + ">" +
            R"(<style:style style:name="ce1" style:family="table-cell" style:data-style-name="N"/>)";
        const Sheet s =
            readOne(R"(<table:table-row><table:table-cell table:style-name="ce1" office:value-type="float")"
                    R"( office:value=")" +
                        QByteArray(c.value) + R"("/></table:table-row>)",
                    styles);
        const QString code = s.cellAt(0, 0).format().numberFormat.value_or(QString());
        // The shown text is compared and not the code, because different codes can show the same
        // thing. The code is printed on a failure, where it tells whether reading or formatting
        // went wrong.
        EXPECT_EQ(f.format(QString::fromLatin1(c.value), 0, code), QString::fromUtf8(c.shown))
            << code.toStdString();
    }
}

// The content and the settings are two parts of the package: names come from the first, frozen
// panes from the second. They meet in the sheets' names, so "It's" tests that a quote is undone in
// references, where it is doubled, and left alone in settings, where it is not.
TEST(OdsReader, NamesAndFrozenPanesComeBack) {
    const QByteArray content =
        QByteArray(kRootStart) +
        R"~(<office:body><office:spreadsheet>)~"
        R"~(<table:table table:name="Data"><table:table-row><table:table-cell/></table:table-row></table:table>)~"
        R"~(<table:table table:name="It's"><table:named-expressions><table:named-expression table:name="Local" table:base-cell-address="$'It''s'.$A$1" table:expression="of:=[.B2]*2"/></table:named-expressions>)~"
        R"~(<table:table-row><table:table-cell/></table:table-row></table:table>)~"
        R"~(<table:named-expressions>)~"
        R"~(<table:named-range table:name="Prices" table:base-cell-address="$Data.$A$1" table:cell-range-address="$Data.$B$2:.$C$10"/>)~"
        R"~(<table:named-range table:name="One" table:base-cell-address="$Data.$A$1" table:cell-range-address="$'It''s'.$D$4"/>)~"
        R"~(<table:named-expression table:name="Rate" table:base-cell-address="$Data.$A$1" table:expression="of:=0.2"/>)~"
        R"~(<table:named-expression table:name="Twice" table:base-cell-address="$Data.$A$1" table:expression="of:=[$Data.$A$1]*2"/>)~"
        R"~(<table:named-expression table:name="Rel" table:base-cell-address="$Data.$C$1" table:expression="[.A1]+[.B$1]+SUM([.A1:.B2])"/>)~"
        R"~(</table:named-expressions></office:spreadsheet></office:body></office:document-content>)~";
    // A split mode also stands at the level of the whole view, outside the list of tables, and
    // belongs to no sheet. For Data mode 2 comes with positions counted in cells; for It's mode 1
    // comes with a position of 300, which is no count of columns.
    const QByteArray settings =
        R"~(<office:document-settings xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0">)~"
        R"~(<office:settings><config:config-item-set config:name="ooo:view-settings"><config:config-item-map-indexed config:name="Views"><config:config-item-map-entry>)~"
        R"~(<config:config-item config:name="VerticalSplitMode" config:type="short">2</config:config-item>)~"
        R"~(<config:config-item-map-named config:name="Tables"><config:config-item-map-entry config:name="Data">)~"
        R"~(<config:config-item config:name="HorizontalSplitMode" config:type="short">2</config:config-item>)~"
        R"~(<config:config-item config:name="VerticalSplitMode" config:type="short">2</config:config-item>)~"
        R"~(<config:config-item config:name="HorizontalSplitPosition" config:type="int">1</config:config-item>)~"
        R"~(<config:config-item config:name="VerticalSplitPosition" config:type="int">2</config:config-item>)~"
        R"~(</config:config-item-map-entry><config:config-item-map-entry config:name="It's">)~"
        R"~(<config:config-item config:name="HorizontalSplitMode" config:type="short">1</config:config-item>)~"
        R"~(<config:config-item config:name="HorizontalSplitPosition" config:type="int">300</config:config-item>)~"
        R"~(</config:config-item-map-entry></config:config-item-map-named></config:config-item-map-entry></config:config-item-map-indexed>)~"
        R"~(</config:config-item-set></office:settings></office:document-settings>)~";
    OOXMLArchiveWriter writer;
    writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    writer.addXMLPart(QStringLiteral("content.xml"), content);
    writer.addXMLPart(QStringLiteral("settings.xml"), settings);
    // parseDocument() is needed here, since parse() returns the sheets alone and the names belong
    // to the document.
    const Result<LumeraDocument> doc = OdsReader(writer.writeToData().take()).parseDocument();
    ASSERT_TRUE(doc);
    const LumeraDocument& d = doc.value();
    ASSERT_EQ(d.sheets.size(), 2);
    // The directions cross over: the vertical split position, 2, is the number of frozen rows and
    // the horizontal one, 1, the number of frozen columns.
    EXPECT_EQ(d.sheets[0].frozenRows, 2);
    EXPECT_EQ(d.sheets[0].frozenColumns, 1);
    // Mode 1 is a split that isn't frozen. Taking its position as a count would freeze 300
    // columns.
    EXPECT_EQ(d.sheets[1].frozenRows, 0);
    EXPECT_EQ(d.sheets[1].frozenColumns, 0);
    // The names stand in the order of the file: Local first, as its table comes before the names
    // of the whole document, then Prices, One, Rate, Twice and Rel at indexes 1 to 5. The indexes
    // below rely on this order.
    ASSERT_EQ(d.namedRanges.size(), 6);
    // References without "$" stay relative to the name's base cell, and
    // without a sheet they read the sheet using the name.
    const NamedRange& local = d.namedRanges[0];
    EXPECT_EQ(local.name, "Local");
    // A name written inside a table belongs to that sheet, while Rate, which reads no cell and
    // stands outside the tables, has no sheet at all.
    EXPECT_EQ(local.sheetName.value_or(""), "It's");
    EXPECT_EQ(local.formula.value_or(""), "B2*2");
    EXPECT_EQ(local.base, NameBase{});
    // The base cell $C$1 is kept as column 2, row 0 beside the formula. The formula itself still
    // says A1 and B$1: the text is not moved, and only text and base together tell which cell is
    // meant from another place.
    EXPECT_EQ(d.namedRanges[5].formula.value_or(""), "A1+B$1+SUM(A1:B2)");
    EXPECT_EQ(d.namedRanges[5].base, (NameBase{2, 0}));
    EXPECT_FALSE(d.namedRanges[4].base); // all "$": as written anywhere
    const NamedRange& prices = d.namedRanges[1];
    EXPECT_EQ(prices.sheetName.value_or(""), "Data");
    EXPECT_FALSE(prices.formula);
    // A plain range is held as four numbers counted from 0, columns before rows: $B$2:.$C$10 gives
    // 1, 1, 2 and 9. It has no formula, so code using a name has to look at both forms.
    EXPECT_EQ(std::tuple(prices.startCol, prices.startRow, prices.endCol, prices.endRow),
              std::tuple(1, 1, 2, 9));
    EXPECT_EQ(d.namedRanges[2].sheetName.value_or(""), "It's");
    // A range of one cell has equal corners; $D$4 is column 3 and row 3, and the sheet's name
    // loses its quotes.
    EXPECT_EQ(std::tuple(d.namedRanges[2].startCol, d.namedRanges[2].endRow), std::tuple(3, 3));
    EXPECT_EQ(d.namedRanges[3].formula.value_or(""), "0.2");
    EXPECT_FALSE(d.namedRanges[3].sheetName);
    EXPECT_EQ(d.namedRanges[4].formula.value_or(""), "Data!$A$1*2");
}

// The styles come in pairs of usable and unusable values. ce1 has ones that are taken over; ce2
// mixes flags that are with a size, a colour and a fill that are not. Two cells name styles of
// other families, which must leave them as if they named none.
TEST(OdsReader, AutomaticCellStylesAndColumnWidths) {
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
    // Columns and cells are styled separately here. The widths cover column 0 to 1 from co1,
    // nothing for column 2 and co2 from column 3 on, with a repeat that would run past the sheet's
    // last column.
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
    // An underline style of "none" is present in the file and still means no underline, so the
    // attribute's mere presence can't set the flag.
    EXPECT_FALSE(a.isUnderline);
    EXPECT_EQ(a.fontSize, 14.0);
    // Colours are kept as six hexadecimal digits without the "#", letters in capitals: #ff0000
    // gives FF0000.
    EXPECT_EQ(a.fontColor, "FF0000");
    EXPECT_EQ(a.fillColor, "FFFF00");
    EXPECT_EQ(a.fontName, "Noto Sans");
    EXPECT_EQ(a.alignment, CellAlignment::Right);
    const CellFormat& b = s.cellAt(0, 1).format();
    EXPECT_TRUE(b.isUnderline);
    EXPECT_TRUE(b.isItalic);
    EXPECT_TRUE(b.isStrikethrough);
    EXPECT_FALSE(b.isBold);
    // A size in inches, a colour given by its name and a transparent fill are left unset. The cell
    // then has the default look for these three and keeps the flags read from the same style.
    EXPECT_EQ(b.fontSize, std::nullopt);
    EXPECT_EQ(b.fontColor, std::nullopt);
    EXPECT_EQ(b.fillColor, std::nullopt);
    EXPECT_EQ(b.alignment, CellAlignment::General);
    // The pointer is compared, which asks for more than an equal format: cells without a look of
    // their own use the one shared default object and hold none themselves.
    EXPECT_EQ(s.cellAt(0, 2).formatPointer(), CellFormat::defaultFormat());
    EXPECT_EQ(s.cellAt(0, 3).formatPointer(), CellFormat::defaultFormat());

    // Lengths at 96 pixels to the inch, in characters of 7 pixels.
    EXPECT_EQ(s.columnWidths.value(0), 12.04);
    // 2.230 cm are 2.23/2.54 inches, 84.28 pixels at 96 to the inch, and divided by 7 this gives
    // 12.04. One inch gives 96/7 = 13.71. The widths are rounded to two places.
    EXPECT_EQ(s.columnWidths.value(1), 12.04);
    // A column element without a style takes up its place but sets no width, so the sheet's
    // default applies there.
    EXPECT_FALSE(s.columnWidths.contains(2));
    EXPECT_EQ(s.columnWidths.value(3), 13.71);
    // Widths are kept in their runs, to the sheet's last column.
    EXPECT_EQ(s.columnWidths.value(kMaxColumns - 1), 13.71);
    // Two runs hold the widths of 16,383 columns. An entry for each column would make a repeat in
    // the file costly for nothing.
    EXPECT_EQ(s.columnWidths.runs().size(), 2);
}

TEST(OdsReader, CoveredCellsMergesAndComments) {
    // Row 1 has a merged cell, the cell it covers and a cell with a comment; row 2 has two covered
    // cells in one repeat, a text and a comment on an empty cell. Covered cells hold no content
    // but keep their places, without which "b" and "c" would move left.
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
    // The comment's paragraphs stand inside the cell element before its own text, and only "b" may
    // reach the cell's value.
    EXPECT_EQ(s.cellAt(0, 2).value(), "b");
    EXPECT_EQ(s.cellAt(1, 2).value(), "c");
    ASSERT_EQ(s.mergedRegions.size(), 1);
    // The region is given by its first and last row and column, so spans of 2 by 2 from A1 end at
    // 1, 1.
    EXPECT_EQ(s.mergedRegions[0], (MergedRegion{0, 0, 1, 1}));
    // The keys name the column first and then the row, the other way round from cellAt(): the
    // comment of cellAt(0, 2) has the key "2,0". The author's name is not part of the text, and
    // the paragraphs are joined by a line break.
    EXPECT_EQ(s.cellComments.value("2,0"), "note\ntwo");
    EXPECT_EQ(s.cellComments.value("3,1"), "on empty");
    EXPECT_EQ(s.cellComments.size(), 2);
}

// A table may stand inside a cell. It is no sheet, its rows must not be added to the outer table,
// and the outer cell's text must not take in its text; after it the outer row goes on where it
// was.
TEST(OdsReader, SheetNamesAndNestedTables) {
    const QList<Sheet> sheets =
        read(ods("<table:table><table:table-row><table:table-cell><text:p>1</text:p>"
                 "<table:table table:name=\"inner\"><table:table-row><table:table-cell><text:p>in</text:p>"
                 "</table:table-cell></table:table-row></table:table></table:table-cell>"
                 "<table:table-cell><text:p>2</text:p></table:table-cell></table:table-row></table:table>"
                 "<table:table/>"));
    ASSERT_EQ(sheets.size(), 2);
    // Tables without a name are numbered by their place. The second has no rows either and is
    // still a sheet.
    EXPECT_EQ(sheets[0].name, "Sheet 1");
    EXPECT_EQ(sheets[1].name, "Sheet 2");
    EXPECT_EQ(sheets[0].cellAt(0, 0).value(), "1");
    EXPECT_EQ(sheets[0].cellAt(0, 1).value(), "2");
}

// The faults run from the archive over its parts and the XML to sizes. Each comes with its whole
// message, so a change in wording shows here, and the large inputs are built by repeating short
// ones, which pack into small files.
TEST(OdsReader, BadInputFailsClearly) {
    EXPECT_EQ(openFailure("not a zip at all"),
              "Could not open this ODS file: The file is not a valid ZIP archive");
    EXPECT_EQ(openFailure(package("<x/>", QStringLiteral("other.xml"))),
              "Could not open this ODS file: File not found in archive: content.xml");
    // An XML fault names itself and where it is.
    EXPECT_EQ(
        openFailure(package("<office:document-content><table:table>")),
        "Could not open this ODS file: The content part is damaged: XML parse error at line 2, column 39: "
        "no element found");
    // The cell is left open when its row ends. The column counts from the start of the content's
    // line, through the root's start tag, the styles and the frame that ods() adds.
    EXPECT_EQ(
        openFailure(ods(table("<table:table-row><table:table-cell></table:table-row>"))),
        "Could not open this ODS file: The content part is damaged: XML parse error at line 2, column 494: "
        "mismatched tag");
    // A text past the cap is refused before it is held, and named.
    EXPECT_EQ(
        openFailure(ods(table("<table:table-row><table:table-cell><text:p>" + QByteArray(17 << 20, 'x') +
                              "</text:p></table:table-cell></table:table-row>"))),
        "Could not open this ODS file: A text in the file is longer than 16 MB.");

    const char* tooLarge =
        "Could not open this ODS file: The sheet is larger than 1,048,576 rows by 16,384 columns.";
    // Content after 100,000 empty cells lies past the last column.
    EXPECT_EQ(openFailure(
                  ods(table(R"(<table:table-row><table:table-cell table:number-columns-repeated="100000"/>)"
                            R"(<table:table-cell><text:p>x</text:p></table:table-cell></table:table-row>)"))),
              tooLarge);
    // Empty rows before content keep their height, so 2,000,000 of them push the next row past the
    // last one. The same rows at the end of a table would have been no fault.
    EXPECT_EQ(
        openFailure(ods(table(R"(<table:table-row table:number-rows-repeated="2000000"><table:table-cell/>)"
                              R"(</table:table-row><table:table-row><table:table-cell><text:p>x</text:p>)"
                              R"(</table:table-cell></table:table-row>)"))),
        tooLarge);
    // One short cell is repeated over the whole grid, about 17 thousand million cells. Each count
    // is within the sheet's size, and it is their product that is refused.
    EXPECT_EQ(
        openFailure(ods(table(R"(<table:table-row table:number-rows-repeated="1048576">)"
                              R"(<table:table-cell table:number-columns-repeated="16384"><text:p>x</text:p>)"
                              R"(</table:table-cell></table:table-row>)"))),
        "Could not open this ODS file: The file holds more cells than a workbook can open.");
    // Seventy cells of 1,048,576 spaces each ask for over 73 million characters. No cell is past
    // the 16 MB of a single text, and the file itself holds only the counts, so it is the sum that
    // has to be watched.
    EXPECT_EQ(openFailure(ods(table("<table:table-row>" +
                                    QByteArray(R"(<table:table-cell><text:p><text:s text:c="1048576"/>)"
                                               R"(</text:p></table:table-cell>)")
                                        .repeated(70) +
                                    "</table:table-row>"))),
              "Could not open this ODS file: The file holds more text than a workbook can open.");
    // One cell's paragraphs, each adding to its text: refused as the text grows.
    EXPECT_EQ(openFailure(ods(table(R"(<table:table-row><table:table-cell office:value-type="string">)" +
                                    ("<text:p>" + QByteArray(1 << 20, 'p') + "</text:p>").repeated(17) +
                                    "</table:table-cell></table:table-row>"))),
              "Could not open this ODS file: A text in the file is longer than 16 MB.");
    // Past what the file's size allows, the message says what that is.
    const auto pastItsText = [](const QByteArray& bytes) {
        // The expected message is built from the size of the package given, as the reader's own
        // budget is. It has to be the finished archive, since the allowance follows the packed
        // bytes and not the length of the XML.
        return "Could not open this ODS file: " +
               InputBudget(bytes.size()).refusalWithFigures(InputBudget::Kind::Characters);
    };
    // A cell of empty paragraphs, each a line: refused long before they are all read.
    const QByteArray emptyLines =
        ods(table(R"(<table:table-row><table:table-cell office:value-type="string">)" +
                  QByteArray("<text:p/>").repeated(600000) + "</table:table-cell></table:table-row>"));
    // 600,000 empty paragraphs hold no character between them, but each adds a line break to the
    // cell's text, and these count.
    EXPECT_EQ(openFailure(emptyLines), pastItsText(emptyLines));
    // Texts far beyond what the file's size allows, each within what one may
    // hold and each different (a text repeated is held, and charged, once).
    QByteArray differentTexts;
    // The first letter makes each text different. Five texts of 8 MB stay below the limit of 16 MB
    // for one but come to 40 MB together, whereas five equal ones would be charged as a single
    // text.
    for (const char first : {'a', 'b', 'c', 'd', 'e'})
        differentTexts += QByteArray(R"(<table:table-row><table:table-cell><text:p>)") + first +
                          QByteArray(8 << 20, 'x') + "</text:p></table:table-cell></table:table-row>";
    const QByteArray different = ods(table(differentTexts));
    EXPECT_EQ(openFailure(different), pastItsText(different));
    // Validation rules whose conditions (bounds, list items), titles or
    // messages hold the text: charged as the cells' texts are.
    const auto rules = [](const QByteArray& rule) {
        // Three rules with different names are made from one pattern, so the long text in it is
        // held three times. A table with one empty cell follows, as the rules alone would make no
        // sheet.
        QByteArray all;
        for (const char name : {'a', 'b', 'c'})
            all += QByteArray(rule).replace("{name}", QByteArray(1, name));
        return ods("<table:content-validations>" + all + "</table:content-validations>" +
                   table("<table:table-row><table:table-cell/></table:table-row>"));
    };
    // Each ";1" is one more list item: about six million of them in 12 MB, so a rule is charged by
    // its many short items as well as by one long text.
    const QByteArray longItems = "of:cell-content-is-in-list(&quot;x&quot;" + QByteArray(";1").repeated(6 << 20) + ")";
    const QByteArray longLists =
        rules(R"(<table:content-validation table:name="{name}" table:condition=")" + longItems + "\"/>");
    EXPECT_EQ(openFailure(longLists), pastItsText(longLists));
    // The title is an attribute and the message below it a paragraph. They reach the rule by
    // different ways, and each has to be charged on its own.
    const QByteArray longTitles = rules(R"(<table:content-validation table:name="{name}"><table:help-message table:title=")" +
                                        QByteArray(12 << 20, 't') + "\"/></table:content-validation>");
    EXPECT_EQ(openFailure(longTitles), pastItsText(longTitles));
    const QByteArray longMessages =
        rules(R"(<table:content-validation table:name="{name}"><table:error-message><text:p>)" +
              QByteArray(12 << 20, 'm') + "</text:p></table:error-message></table:content-validation>");
    EXPECT_EQ(openFailure(longMessages), pastItsText(longMessages));
    // Names' formulas, and list rules reading a name, which hold its items
    // as their own.
    const QByteArray constant = "of:={&quot;x&quot;" + QByteArray(";1").repeated(100000) + "}";
    const auto named = [](const QByteArray& expressions, const QByteArray& rows) {
        return ods(table(rows) + "<table:named-expressions>" + expressions + "</table:named-expressions>");
    };
    // Three formulas of 12 MB, each a long number, stand in names that no cell uses. A name's
    // formula is held by the document all the same, so it counts.
    const QByteArray longNames = named(
        QByteArray(R"(<table:named-expression table:name="n{name}" table:expression="of:=)" + QByteArray(12 << 20, '1') +
                   "\"/>")
            .repeated(3),
        "<table:table-row><table:table-cell/></table:table-row>");
    EXPECT_EQ(openFailure(longNames), pastItsText(longNames));
    // Each of the twenty rules is a few bytes and only names Choices, while the constant behind
    // the name has 100,001 items. Each rule takes these items as its own, which multiplies one
    // text of 200 KB by twenty.
    QByteArray listRules = "<table:content-validations>", listRows;
    for (int i = 0; i < 20; ++i) {
        listRules += "<table:content-validation table:name=\"v" + QByteArray::number(i) +
                     "\" table:condition=\"of:cell-content-is-in-list(Choices)\"/>";
        // Each rule is named by one cell in its own row, since a rule that no cell names would
        // cover no range.
        listRows += "<table:table-row><table:table-cell table:content-validation-name=\"v" + QByteArray::number(i) +
                    "\"/></table:table-row>";
    }
    const QByteArray listsThroughName =
        ods(listRules + "</table:content-validations>" + table(listRows) +
            R"(<table:named-expressions><table:named-expression table:name="Choices" table:expression=")" + constant +
            "\"/></table:named-expressions>");
    EXPECT_EQ(openFailure(listsThroughName), pastItsText(listsThroughName));
    // More tables than a workbook holds, refused before they are built.
    EXPECT_EQ(openFailure(ods(QByteArray("<table:table/>").repeated(10001))),
              "Could not open this ODS file: The workbook lists more than 10,000 sheets.");
}

// A count that is too large is treated differently by what carries it. Content that is itself
// repeated past the edge is cut there, as here; content that would begin past the edge, behind
// empty cells, fails the open, as the test before this one shows.
TEST(OdsReader, OversizedRepeatsGiveSmallSheets) {
    // A content cell repeated past the last column is cut at the edge.
    const Sheet wide = readOne(R"(<table:table-row><table:table-cell table:number-columns-repeated="100000">)"
                               R"(<text:p>x</text:p></table:table-cell></table:table-row>)");
    // 100,000 copies are cut to the last column, and the copy in that column is checked as well as
    // the width.
    EXPECT_EQ(wide.columnCount(), kMaxColumns);
    EXPECT_EQ(wide.cellAt(0, kMaxColumns - 1).value(), "x");

    // A content row repeated 2,000,000 times fills the sheet, its copies sharing one row.
    const Sheet tall = readOne(R"(<table:table-row table:number-rows-repeated="2000000"><table:table-cell>)"
                               R"(<text:p>x</text:p></table:table-cell></table:table-row>)");
    // The count of 2,000,000 is cut to the largest number of rows. The sheet stays small in memory
    // because the copies share one row, so a million rows here cost about as much as one.
    EXPECT_EQ(tall.rowCount(), kMaxRows);
    EXPECT_EQ(tall.cellAt(kMaxRows - 1, 0).value(), "x");
    EXPECT_EQ(tall.cellAt(0, 0).value(), "x");
}

// Validations as other programs write them: named conditions that cells name,
// repeated cells and rows making one rectangle.
TEST(OdsReader, ValidationsOfEveryKind) {
    // The ten conditions cover the kinds of rule and the ways a bound is written: between two
    // values, from one side, equal to one, as a list of texts, as a list read from cells and as a
    // free formula. v1 also has the messages and the switch for the list's arrow.
    const QByteArray validations =
        R"~(<table:content-validations>)~"
        R"~(<table:content-validation table:name="v1" table:condition="of:cell-content-is-in-list(&quot;North&quot;;&quot;So&quot;&quot;uth&quot;;3)" table:display-list="none" table:base-cell-address="T.A1">)~"
        R"~(<table:help-message table:display="true" table:title="Pick"><text:p>One of</text:p><text:p>three</text:p></table:help-message>)~"
        R"~(<table:error-message table:display="true" table:message-type="warning" table:title="Region"><text:p>Pick a region</text:p></table:error-message></table:content-validation>)~"
        R"~(<table:content-validation table:name="v2" table:condition="of:cell-content-is-whole-number() and cell-content-is-between(1,100)"/>)~"
        R"~(<table:content-validation table:name="v3" table:condition="of:cell-content-is-decimal-number() and cell-content()&gt;=0"/>)~"
        R"~(<table:content-validation table:name="v4" table:condition="of:cell-content-is-date() and cell-content()&lt;=45306"/>)~"
        R"~(<table:content-validation table:name="v5" table:condition="of:cell-content-text-length()&lt;=5"/>)~"
        R"~(<table:content-validation table:name="v6" table:condition="of:is-true-formula([.A1]&lt;=[$'It''s'.B2])"/>)~"
        R"~(<table:content-validation table:name="v7" table:condition="of:cell-content-is-in-list([$Data.$A$1:.$A$5])"/>)~"
        R"~(<table:content-validation table:name="v8" table:condition="of:cell-content-is-time() and cell-content()&gt;=0.5"/>)~"
        R"~(<table:content-validation table:name="v9" table:condition="of:of:cell-content-text-length() &gt;= 3"/>)~"
        R"~(<table:content-validation table:name="v10" table:condition="of:cell-content-is-whole-number() and cell-content()=7"/>)~"
        R"~(</table:content-validations>)~";
    // The first row is repeated, so it fills rows 0 and 1: v1 in columns 0 and 1, then v2 to v10
    // in columns 2 to 10 and an unknown name in column 11. The third row names v1 again below its
    // first cells and v2 in column 5, away from the others.
    const QByteArray rows =
        R"~(<table:table-row table:number-rows-repeated="2">)~"
        R"~(<table:table-cell table:number-columns-repeated="2" table:content-validation-name="v1"/>)~"
        R"~(<table:table-cell table:content-validation-name="v2" office:value-type="float" office:value="5"/>)~"
        R"~(<table:table-cell table:content-validation-name="v3"/><table:table-cell table:content-validation-name="v4"/>)~"
        R"~(<table:table-cell table:content-validation-name="v5"/><table:table-cell table:content-validation-name="v6"/>)~"
        R"~(<table:table-cell table:content-validation-name="v7"/><table:table-cell table:content-validation-name="v8"/>)~"
        R"~(<table:table-cell table:content-validation-name="v9"/><table:table-cell table:content-validation-name="v10"/>)~"
        R"~(<table:table-cell table:content-validation-name="nowhere"/></table:table-row>)~"
        R"~(<table:table-row><table:table-cell table:number-columns-repeated="2" table:content-validation-name="v1"/>)~"
        R"~(<table:table-cell table:number-columns-repeated="3"/><table:table-cell table:content-validation-name="v2"/></table:table-row>)~";
    const QList<Sheet> sheets = read(ods(validations + table(rows)));
    ASSERT_EQ(sheets.size(), 1);
    const QList<DataValidationRule>& v = sheets[0].dataValidations;
    // Ten rules for eleven names used: the name that no validation has is passed over, and the
    // cell naming it gets no rule.
    ASSERT_EQ(v.size(), 10);

    const DataValidationRule& list = v[0];
    // Two cells across in a row repeated twice, and two more just below, join into the one
    // rectangle A1:B3. Corners are given as column, row, column, row.
    EXPECT_EQ(std::tuple(list.startCol, list.startRow, list.endCol, list.endRow), std::tuple(0, 0, 1, 2));
    EXPECT_EQ(list.validationType.kind, ValidationType::Kind::List);
    // The doubled quote inside "So""uth" is one quote of the text, and the 3 written without
    // quotes becomes an item like the others.
    EXPECT_EQ(list.validationType.listValues, (QStringList{"North", "So\"uth", "3"}));
    EXPECT_FALSE(list.showDropdown);
    EXPECT_EQ(list.errorStyle, ValidationErrorStyle::Warning);
    EXPECT_EQ(list.errorTitle, "Region");
    EXPECT_EQ(list.errorMessage, "Pick a region");
    EXPECT_EQ(list.inputTitle, "Pick");
    EXPECT_EQ(list.inputMessage, "One of\nthree");

    // The cells apart that name one validation are one rule over several ranges.
    EXPECT_EQ(ruleRanges(v[1]), (QList<RuleRange>{{2, 0, 2, 1}, {5, 2, 5, 2}}));
    // v2 stands in C1:C2 and in F3, which make no rectangle. Its ranges are read with
    // ruleRanges(); the rule's own four numbers could tell only of one.
    EXPECT_EQ(v[1].validationType.kind, ValidationType::Kind::WholeNumber);
    EXPECT_EQ(std::pair(v[1].validationType.min, v[1].validationType.max),
              std::pair(std::optional<double>(1), std::optional<double>(100)));
    // A validation without an error message of its own stops the entry.
    EXPECT_EQ(v[1].errorStyle, ValidationErrorStyle::Stop);
    EXPECT_EQ(v[2].validationType.kind, ValidationType::Kind::Decimal);
    // A bound that the condition doesn't name stays unset. A 0 in its place would be a rule of its
    // own, so the test compares optionals and not numbers.
    EXPECT_EQ(std::pair(v[2].validationType.min, v[2].validationType.max),
              std::pair(std::optional<double>(0), std::optional<double>()));
    EXPECT_EQ(v[3].validationType.kind, ValidationType::Kind::Date);
    // Date bounds are kept as dates and not as day numbers: 45306 is 14 days after 45292, the
    // first of January 2024.
    EXPECT_EQ(v[3].validationType.before, "2024-01-15");
    EXPECT_FALSE(v[3].validationType.after);
    EXPECT_EQ(v[4].validationType.kind, ValidationType::Kind::TextLength);
    EXPECT_EQ(v[4].validationType.max, 5);
    EXPECT_EQ(v[5].validationType.kind, ValidationType::Kind::Custom);
    EXPECT_EQ(v[5].validationType.formula, "A1<='It''s'!B2");
    // A list read from cells is held as one entry, the reference in plain form. The cells it names
    // are not read here, and the sheet Data doesn't even exist in this file.
    EXPECT_EQ(v[6].validationType.listValues, QStringList{"Data!$A$1:$A$5"});
    EXPECT_EQ(v[7].validationType.kind, ValidationType::Kind::Time);
    EXPECT_EQ(std::pair(v[7].validationType.min, v[7].validationType.max),
              std::pair(std::optional<double>(0.5), std::optional<double>()));
    // Gnumeric doubles the prefix of its text-length conditions.
    EXPECT_EQ(v[8].validationType.kind, ValidationType::Kind::TextLength);
    EXPECT_EQ(std::pair(v[8].validationType.min, v[8].validationType.max),
              std::pair(std::optional<double>(3), std::optional<double>()));
    // Equal to one value: that value as both bounds.
    EXPECT_EQ(v[9].validationType.kind, ValidationType::Kind::WholeNumber);
    EXPECT_EQ(std::pair(v[9].validationType.min, v[9].validationType.max),
              std::pair(std::optional<double>(7), std::optional<double>(7)));
}

namespace {

// Every sheet as text: its size, details and each stored cell (value,
// formula, computed text, kind, spill and format).
QStringList describe(const QList<Sheet>& sheets) {
    // Two reads are equal when these lines are equal, so what isn't written here is not compared.
    // Sheets, merges, groups and validations keep their order in the lists; a read that finds the
    // same things in another order counts as different.
    QStringList out;
    for (const Sheet& sheet : sheets) {
        out << QStringLiteral("sheet %1 %2x%3 hidden %4 merges %5 comments %6 validations %7")
                   .arg(sheet.name)
                   .arg(sheet.rowCount())
                   .arg(sheet.columnCount())
                   .arg(sheet.isHidden)
                   .arg(sheet.mergedRegions.size())
                   .arg(QStringList(sheet.cellComments.keys()).join(u','))
                   .arg(sheet.dataValidations.size());
        for (const MergedRegion& m : sheet.mergedRegions)
            out << QStringLiteral("merge %1,%2 %3,%4")
                       .arg(m.startRow)
                       .arg(m.startCol)
                       .arg(m.endRow)
                       .arg(m.endCol);
        for (const OutlineGroup& g : sheet.outlineGroups)
            out << QStringLiteral("group %1-%2 level %3 collapsed %4 summary %5")
                       .arg(g.startRow)
                       .arg(g.endRow)
                       .arg(g.level)
                       .arg(g.isCollapsed)
                       .arg(g.summaryRow);
        // The hidden rows come from a set, whose order may differ from one read to the next.
        // Sorting them keeps that from looking like a difference between the reads.
        QList<int> hidden = sheet.hiddenRows.values();
        std::sort(hidden.begin(), hidden.end());
        for (const int r : std::as_const(hidden))
            out << QStringLiteral("hidden %1").arg(r);
        for (const DataValidationRule& v : sheet.dataValidations)
            out << QStringLiteral("validation %1,%2 %3,%4")
                       .arg(v.startRow)
                       .arg(v.startCol)
                       .arg(v.endRow)
                       .arg(v.endCol);
        // Cells in their default state are left out, so reads that store a different number of
        // empty cells still compare equal. The sheet's size in its first line covers where the
        // grid ends.
        sheet.forEachStoredCell([&](int r, int c, const Cell& cell) {
            // The format is compared by its address, which works because both reads must give
            // equal formats as the same shared object. For the same reason these lines mean
            // something only within one run and can't be kept as expected texts.
            if (!cell.isDefault())
                out << QStringLiteral("%1,%2 %3|%4|%5|%6|%7|%8")
                           .arg(r)
                           .arg(c)
                           .arg(cell.value(), cell.formula(), cell.computedValue())
                           .arg(int(cell.kind()))
                           .arg(cell.isSpillResult())
                           .arg(quintptr(cell.formatPointer()));
        });
    }
    return out;
}

// Rows of every kind, over more content than is read on one thread: typed
// values, formulas, styles, repeats of rows and cells, merges, comments,
// spaces, validations and a matrix formula whose area crosses pieces.
// A row of 17 texts of 1 MB each.
QByteArray longRow() {
    // Seventeen cells filled with the letters a to q. Each text is 1 MB and well within what one
    // text may hold, but the row as a whole is longer than 16 MB, and a row can't be cut between
    // pieces. Different letters keep the texts from being shared.
    QByteArray row = "<table:table-row>";
    for (int c = 0; c < 17; ++c)
        row += R"(<table:table-cell office:value-type="string"><text:p>)" +
               QByteArray(1 << 20, char('a' + c)) + "</text:p></table:table-cell>";
    return row + "</table:table-row>";
}

// Row groups and header rows as LibreOffice writes them among the rows:
// the first two rows repeated on each page, a group of 800 rows in every
// thousand holding a collapsed one of 100 (its rows hidden), crossing pieces.
enum class Edges { None, GroupsAndHeaders };

// A row holding a number whose shown text is `shown`, as written.
QByteArray shownNumber(const QByteArray& shown) {
    // The result must go on starting with exactly the 17 characters of the plain row tag: some
    // cases below cut them off with mid(17) to put the cell into a row they have already opened.
    return R"(<table:table-row><table:table-cell office:value-type="float" office:value="1"><text:p>)" + shown +
           "</text:p></table:table-cell></table:table-row>";
}

// Rows inside `depth` groups, whose cells hold elements `nested` deep.
QByteArray deepRows(int depth, std::initializer_list<int> nested) {
    // The groups are opened and closed around all the rows together, so a cell's elements lie
    // below the groups, the table and the row. The list gives one row for each depth, letting a
    // case put a shallow row before a deep one.
    QByteArray rows;
    for (int d = 0; d < depth; ++d)
        rows += "<table:table-row-group>";
    for (int cellDepth : nested)
        rows += "<table:table-row><table:table-cell>" + QByteArray("<text:span>").repeated(cellDepth) +
                QByteArray("</text:span>").repeated(cellDepth) + "</table:table-cell></table:table-row>";
    for (int d = 0; d < depth; ++d)
        rows += "</table:table-row-group>";
    return rows;
}

// Makes 9000 rows, used for the first and the third table with a small one between them. `between`
// goes in after row 6000 as it is, damaged or not, and edges adds groups and header rows. Formulas
// count rows from the loop, but repeated empty rows move them down, which the expected positions
// have to allow for.
QByteArray largeContent(const QByteArray& between = {}, Edges edges = Edges::None) {
    QByteArray rows;
    const bool grouped = edges == Edges::GroupsAndHeaders;
    for (int r = 0; r < 9000; ++r) {
        const QByteArray n = QByteArray::number(r);
        // The header rows open before row 0 and close after row 1, so the 40 empty rows written
        // after row 0 lie inside them.
        if (grouped && r == 0)
            rows += "<table:table-header-rows>";
        // In each thousand the outer group runs from row 100 to 899 and the inner one from 300 to
        // 399. Nine thousands give 18 groups, 9 of them collapsed. Row 6000, where `between` goes
        // in, lies outside both.
        if (grouped && r % 1000 == 100)
            rows += "<table:table-row-group>";
        if (grouped && r % 1000 == 300)
            rows += R"(<table:table-row-group table:display="false">)";
        // The rows of the collapsed group say themselves that they are hidden, besides the group's
        // own attribute.
        rows += grouped && r % 1000 >= 300 && r % 1000 < 400 ? R"(<table:table-row table:visibility="collapse">)"
                                                               : "<table:table-row>";
        // LibreOffice's second value type, which pieces drop before they are parsed.
        rows += R"(<table:table-cell office:value-type="float" office:value=")" + n +
                R"(" calcext:value-type="float"><text:p>)" + n + "</text:p></table:table-cell>";
        // In every third row two spaces are written as an element, which puts markup inside some
        // texts and leaves the others plain. The test checks "item  3" for this.
        rows += R"(<table:table-cell table:style-name="bold" office:value-type="string"><text:p>item)" +
                QByteArray(r % 3 == 0 ? "<text:s text:c=\"2\"/>" : "") + n + "</text:p></table:table-cell>";
        // Each formula is the one above moved a row down, so the column can share its form from
        // one piece to the next. The rows' real places drift from the numbers in the formulas by
        // the empty rows written before them.
        rows += R"(<table:table-cell table:formula="of:=[.A)" + QByteArray::number(r + 1) +
                R"(]*2" office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell>)";
        // The order of these branches decides. Rows divisible by 997 get a merge and rows
        // divisible by 501 a comment and a validation, even between 5000 and 8000, so the matrix
        // area also meets cells that are not plain numbers.
        if (r % 997 == 0)
            rows += R"(<table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="2">)"
                    R"(<text:p>merged</text:p></table:table-cell><table:covered-table-cell/>)";
        else if (r % 501 == 0)
            rows +=
                R"(<table:table-cell table:content-validation-name="v1"><office:annotation><text:p>note )" +
                n + "</text:p></office:annotation></table:table-cell>";
        else if (r == 5000)
            rows +=
                R"(<table:table-cell table:formula="of:=[.A1:.A3000]" table:number-matrix-columns-spanned="1")"
                R"( table:number-matrix-rows-spanned="3000" office:value-type="float" office:value="0">)"
                "<text:p>0</text:p></table:table-cell>";
        else if (r > 5000 && r < 8000)
            rows +=
                R"(<table:table-cell office:value-type="float" office:value="7"><text:p>7</text:p></table:table-cell>)";
        else
            rows +=
                R"(<table:table-cell table:number-columns-repeated="3" office:value-type="float" office:value="5">)"
                "<text:p>5</text:p></table:table-cell>";
        rows += "</table:table-row>";
        if (grouped && r == 1)
            rows += "</table:table-header-rows>";
        if (grouped && (r % 1000 == 399 || r % 1000 == 899))
            rows += "</table:table-row-group>";
        // Forty empty rows follow rows 0, 4000 and 8000. Row r of the loop therefore lies 40 rows
        // lower after the first, 80 after 4000 and 120 after 8000: row 5000, with the matrix
        // formula, is found at 5080.
        if (r % 4000 == 0)
            rows +=
                R"(<table:table-row table:number-rows-repeated="40"><table:table-cell/></table:table-row>)";
        if (r == 6000)
            rows += between;
    }
    const QByteArray styles =
        R"(<style:style style:name="bold" style:family="table-cell"><style:text-properties fo:font-weight="bold"/>)"
        "</style:style>";
    // The small second table makes the reader end one run of rows and start another, and the third
    // repeats the first, so results of one table that slipped into another would show.
    return ods("<table:content-validations><table:content-validation table:name=\"v1\" "
               "table:condition=\"of:cell-content-is-whole-number() and "
               "cell-content-is-between(1,100)\"/></table:content-validations>" +
                   table(rows, "First") +
                   table("<table:table-row><table:table-cell><text:p>small</text:p>"
                         "</table:table-cell></table:table-row>",
                         "Second") +
                   table(rows, "Third"),
               styles);
}

// Rows of formulas down columns that share one form, broken now and then by
// a formula that differs from the one above one row down only in a way a
// quick look could miss (an absolute row, a text, a column, two rows down,
// another prefix), beside columns of shapes that only look alike (texts of
// references, rows alone, other sheets, quoted names, rounding calls,
// lowercase, leading zeros), gaps, and repeated rows, cells and matrices.
QByteArray formulaColumns() {
    QByteArray rows;
    const auto cell = [](const QByteArray& formula, const char* more = "") {
        return "<table:table-cell table:formula=\"" + formula + "\"" + more +
               " office:value-type=\"float\" office:value=\"0\"><text:p>0</text:p></table:table-cell>";
    };
    // Each column breaks its pattern at an interval of its own (5, 6, 7, 8, 9, 10, 11, 13, 17 or
    // 19 rows), so a run starts anew in one column while its neighbours go on. Formulas name the
    // row by the loop's count, and a repeated row then sets the text one row off from its place.
    for (int r = 1; r <= 150; ++r) {
        const QByteArray n = QByteArray::number(r), next = QByteArray::number(r + 1);
        rows += r % 17 == 0 ? R"(<table:table-row table:number-rows-repeated="2">)" : "<table:table-row>";
        // Every fifth row reads $B$3 instead of $B$2. An absolute row doesn't move down with the
        // formula, so the change has to end the run.
        rows += cell("of:=[.A" + n + "]+[.$B$" + (r % 5 ? "2" : "3") + "]");
        rows += cell(QByteArray("of:=SUM([.A$") + (r % 6 ? "1" : "2") + ":.A" + n + "])");
        rows += cell("of:=[.A" + n + "]&amp;&quot;" + (r % 7 ? "x" : "y") + "&quot;");
        rows += cell("of:=[." + QByteArray(r % 8 ? "A" : "B") + n + "]*2");
        // Every ninth row names the next row, two below the one the formula above names. The
        // digits still look like a count going up, and only the exact step shows the difference.
        rows += cell("of:=[.A" + (r % 9 ? n : next) + "]*3");
        rows += cell(QByteArray(r % 10 ? "of:=[.A" : "oooc:=[.A") + n + "]*4");
        // Every eleventh row has an empty cell here, a gap in the column across which the formulas
        // below still have to come out with their own rows.
        rows += r % 11 == 0 ? QByteArray("<table:table-cell/>") : cell("of:=[.A" + n + ":.B" + next + "]");
        rows += cell("of:=IF([.E" + n + "]&gt;1000;&quot;high&quot;;&quot;low&quot;)",
                     r % 13 == 0 ? R"( table:number-columns-repeated="2")" : "");
        rows += cell("of:=[.A" + n + "]", r % 19 == 0 ? R"( table:number-matrix-columns-spanned="1")"
                                                         R"( table:number-matrix-rows-spanned="1")"
                                                      : "");
        // The reference stands once as a reference and once inside a text. Only the first may move
        // with the row; the second must read exactly as written.
        rows += cell("of:=[.A" + n + "]&amp;&quot;[.A" + n + "]&quot;");
        rows += cell("of:=SUM([." + n + ":." + next + "])+FLOOR([.A" + n + "];2)");
        rows += cell("of:=[$Other.A" + n + "]+['My sheet'.B" + n + "]+[.a" + n + "]+[.A0" + n + "]");
        rows += cell("of:=Rate*[.A" + n + "]+COUNT([.A:.A])");
        rows += "</table:table-row>";
    }
    return rows;
}

// largeContent(`between`) with its content rewritten by `rewrite` (the
// declaration line taken off first).
QByteArray rewrittenContent(const QByteArray& between, const std::function<QByteArray(QByteArray)>& rewrite) {
    // Takes a finished package apart again, since largeContent() returns an archive and not its
    // XML. An archive that can't be read gives empty bytes.
    auto archive = OOXMLArchive::fromData(largeContent(between));
    if (!archive)
        return {};
    QByteArray content = archive.value()->readPart(QStringLiteral("content.xml")).value();
    // The first line is the declaration the writer put there. It goes so that `rewrite` can put
    // another one at the very start, the only place where XML allows it.
    content.remove(0, content.indexOf('\n') + 1);
    OOXMLArchiveWriter writer;
    writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    // The part is added as plain bytes and not by addXMLPart(), which would put a declaration of
    // its own before what `rewrite` made.
    writer.addPart(QStringLiteral("content.xml"), rewrite(content));
    return writer.writeToData().take();
}

// largeContent() declared as ISO-8859-1, holding the bytes of "é" in UTF-8
// and in that encoding: "Ã©" and "é" as declared.
QByteArray latin1Content() {
    // The byte E9 alone is not valid UTF-8, while in ISO-8859-1 each byte is one character: C3 A9
    // are two and E9 is one. A read that took the content for UTF-8 would fail or give one
    // character too few in the first word.
    return rewrittenContent(
        "<table:table-row><table:table-cell><text:p>caf\xC3\xA9 caf\xE9</text:p></table:table-cell></table:table-row>",
        [](const QByteArray& content) { return R"(<?xml version="1.0" encoding="ISO-8859-1"?>)" + content; });
}

} // namespace

// LibreOffice's second value type of a cell is dropped from a piece of rows
// before it is parsed, where it stands between a tag's attributes; the same
// bytes in a text or inside a value stay.
TEST(OdsRowSplitter, DropsOnlyTheAttributesOfTheSecondValueType) {
    // The pieces are bare fragments with short names, since the work is done on the bytes without
    // parsing. For the cases that stay, what matters is that the bytes go on to the parser, which
    // then decides whether they are well formed.
    const struct {
        const char* piece;
        const char* dropped; // null: the piece stays as it is
    } cases[] = {
        {R"(<c a="1" calcext:value-type="float"><p>1</p></c><c calcext:value-type="string" b="x"/>)",
         R"(<c a="1"><p>1</p></c><c b="x"/>)"},
        {R"(<p> calcext:value-type="float"</p>)", nullptr},
        {R"(<c f='of:=" calcext:value-type="float"'/>)", nullptr},
        {R"(<c f="a>b" calcext:value-type="float"/>)", nullptr}, // a ">" in a value: left as written
        {R"(<c f='x' calcext:value-type="float"/><d calcext:value-type="date"/>)",
         R"(<c f='x' calcext:value-type="float"/><d/>)"},
        {R"(<c calcext:value-type="float)", nullptr}, // cut short: the parser finds the fault
        {R"(<c b="1"/>)", nullptr},
        // What the parser would refuse stays for it to refuse.
        {R"(<c calcext:value-type="float" calcext:value-type="float"/>)", nullptr},
        {R"(<c calcext:value-type="&nbsp;"/>)", nullptr},
        {"<c calcext:value-type=\"\xFF\"/>", nullptr},
    };
    for (const auto& c : cases) {
        // The output starts with a known text because of the rule that it is written only when
        // something was dropped. On false the caller goes on with the piece it has, and nothing
        // was copied.
        QByteArray out = "untouched";
        const bool dropped = OdsRowSplitter::dropUnreadValueTypes(c.piece, out);
        EXPECT_EQ(dropped, c.dropped != nullptr) << c.piece;
        EXPECT_EQ(out, c.dropped ? QByteArray(c.dropped) : QByteArray("untouched")) << c.piece;
    }
}

// The shown text of a cell whose attributes give its value the way the
// reader takes it is dropped from a piece of rows before it is parsed, the
// cell closing in its start tag; so is the value type of a text cell, which
// says no more than its paragraph. Any other text or type stays.
TEST(OdsRowSplitter, DropsOnlyTheShownTextsOfValuesTheAttributesGive) {
    // The cells in the table below leave out their end tag, which the test adds. Expected pieces
    // hold theirs, because a cell that loses its text closes in its start tag and has no end tag
    // left.
    const QByteArray end = "</table:table-cell>";
    // A text is dropped only when the attributes settle the value beyond doubt. A number that
    // isn't one, a character reference, attributes given twice or in single quotes, a line break
    // between them, a second paragraph, an element in the text or a comment before it all leave
    // the cell as it was written, for the parser to read.
    const struct {
        const char* cell;  // its start tag and what follows it, to the end of the cell
        const char* piece; // the cell as parsed, to its end; null: as it is
    } cases[] = {
        {R"(<table:table-cell office:value-type="float" office:value="1.5"><text:p>1,50</text:p>)",
         R"(<table:table-cell office:value-type="float" office:value="1.5"/>)"},
        {R"(<table:table-cell table:formula="of:=1" office:value-type="percentage" office:value="0.5"><text:p>50%</text:p>)",
         R"(<table:table-cell table:formula="of:=1" office:value-type="percentage" office:value="0.5"/>)"},
        {R"(<table:table-cell office:value-type="string" office:string-value="low"><text:p>low</text:p>)",
         R"(<table:table-cell office:value-type="string" office:string-value="low"/>)"},
        {R"(<table:table-cell office:value-type="string"><text:p>low</text:p>)",
         R"(<table:table-cell><text:p>low</text:p></table:table-cell>)"},
        {R"(<table:table-cell table:style-name="ce1" office:value-type="string" b="1"><text:p>low</text:p>)",
         R"(<table:table-cell table:style-name="ce1" b="1"><text:p>low</text:p></table:table-cell>)"},
        // A formula's type types its result.
        {R"(<table:table-cell table:formula="of:=&quot;a&quot;" office:value-type="string"><text:p>a</text:p>)",
         nullptr},
        {R"(<table:table-cell office:value-type="float" office:value="abc"><text:p>abc</text:p>)", nullptr},
        // An empty string value stands for the error its paragraph shows.
        {R"(<table:table-cell office:value-type="string" office:string-value=""><text:p>#N/A</text:p>)", nullptr},
        {R"(<table:table-cell office:value-type="float" office:value="&#49;"><text:p>1</text:p>)", nullptr},
        {R"(<table:table-cell office:value-type="date" office:date-value="2024-01-01"><text:p>1/1</text:p>)",
         nullptr},
        {R"(<table:table-cell value-type="string" office:value-type="float" office:value="1"><text:p>1</text:p>)",
         nullptr},
        {R"(<table:table-cell office:value-type="float" office:value="1" office:value="2"><text:p>1</text:p>)",
         nullptr},
        {R"(<table:table-cell office:value-type="float"  office:value="1"><text:p>1</text:p>)",
         R"(<table:table-cell office:value-type="float"  office:value="1"/>)"},
        {"<table:table-cell office:value-type=\"float\"\noffice:value=\"1\"><text:p>1</text:p>", nullptr},
        {R"(<table:table-cell office:value-type='float' office:value="1"><text:p>1</text:p>)", nullptr},
        {R"(<table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p><text:p>2</text:p>)",
         nullptr},
        {R"(<table:table-cell office:value-type="float" office:value="1"><text:p>1<text:s/></text:p>)",
         nullptr},
        {R"(<table:table-cell office:value-type="float" office:value="1"><office:annotation/><text:p>1</text:p>)",
         nullptr},
    };
    for (const auto& c : cases) {
        // Each between two cells whose texts are dropped: the drops around it stay in order.
        const QByteArray around = R"(<table:table-cell office:value-type="string"><text:p>x</text:p>)" + end;
        // The neighbours on both sides always lose their value type. With them the function has
        // something to drop even where the middle cell stays, so it returns true in each case and
        // a shift of the copied parts would show in the row after it.
        const QByteArray piece =
            "<table:table-row>" + around + QByteArray(c.cell) + end + around + "</table:table-row>";
        const QByteArray dropped = R"(<table:table-cell><text:p>x</text:p>)" + end;
        QByteArray out;
        EXPECT_TRUE(OdsRowSplitter::dropShownValues(piece.toStdString(), out)) << c.cell;
        // The expected row is the two shortened neighbours around either the expected cell or the
        // cell as given with its end tag back.
        EXPECT_EQ(out, "<table:table-row>" + dropped +
                           (c.piece ? QByteArray(c.piece) : QByteArray(c.cell) + end) + dropped +
                           "</table:table-row>")
            << c.cell;
    }
    // A shown text the parser would refuse (or rewrite) stays for it.
    for (const char* shown : {"&nbsp;", "&#1;", "1]]>", "\xFF", "\x01", "1\r"}) {
        // The cell is one whose text would be dropped, a plain number with its value, so that only
        // the odd shown text can be the reason to keep it. If such a text were dropped, damage
        // that a full parse refuses would pass unseen.
        const QByteArray piece = R"(<table:table-row><table:table-cell office:value-type="float" office:value="1">)"
                                 "<text:p>" +
                                 QByteArray(shown) + "</text:p></table:table-cell></table:table-row>";
        QByteArray out = "untouched";
        EXPECT_FALSE(OdsRowSplitter::dropShownValues(piece.toStdString(), out)) << shown;
        // shownTextEnd() has to agree with dropShownValues(): given the place of the paragraph's
        // start tag, it finds no end for a text that must be parsed.
        EXPECT_EQ(OdsRowSplitter::shownTextEnd(piece.toStdString(), piece.indexOf("<text:p>")), std::string_view::npos)
            << shown;
    }
    QByteArray untouched = "untouched";
    // A cell with neither type nor value has nothing to drop. The function says so and leaves the
    // output alone, as dropUnreadValueTypes() does.
    EXPECT_FALSE(OdsRowSplitter::dropShownValues(R"(<table:table-row><table:table-cell><text:p>1</text:p>)"
                                                 R"(</table:table-cell></table:table-row>)",
                                                 untouched));
    EXPECT_EQ(untouched, "untouched");
}

// The tags of row groups and header rows among a piece's rows are taken
// out whole (a ">" inside a value too), each leaving its stand-in; a name
// that only starts alike, and text, stay.
TEST(OdsRowSplitter, TakesTheTagsOfGroupsAndHeaderRows) {
    // The piece holds what a search for the bare name would get wrong: a space before the closing
    // ">", a ">" inside a quoted value, the name as text, a longer name with the same start and a
    // tag that closes itself.
    const std::string piece = R"(<table:table-header-rows><r/></table:table-header-rows >)"
                              R"(<table:table-row-group table:display="false" x='a>b'><r>table:table-row-group</r>)"
                              R"(<table:table-row-groups/></table:table-row-group><table:table-row-group/>)";
    QByteArray out;
    std::vector<QByteArray> tags;
    ASSERT_TRUE(OdsRowSplitter::takeEdgeTags(piece, out, tags));
    EXPECT_EQ(out, "<piece-edge/><r/><piece-edge/><piece-edge/><r>table:table-row-group</r>"
                   "<table:table-row-groups/><piece-edge/><piece-edge/>");
    EXPECT_EQ(tags, (std::vector<QByteArray>{"<table:table-header-rows>", "</table:table-header-rows >",
                                             R"(<table:table-row-group table:display="false" x='a>b'>)",
                                             "</table:table-row-group>", "<table:table-row-group/>"}));
    // A piece without such tags gives false, the common case in which it can go on as it is.
    EXPECT_FALSE(OdsRowSplitter::takeEdgeTags("<r/>", out, tags));
}

// A run of rows ends with the last row of its table: what follows inside the
// table (its names, another program's settings) passes outside, in order,
// so that the pieces hold rows alone.
TEST(OdsRowSplitter, PassesWhatFollowsTheLastRowOutside) {
    // 4000 rows are enough to fill several pieces of the size set below, so the end of the run is
    // met after pieces have already gone out.
    QByteArray rows;
    for (int r = 0; r < 4000; ++r)
        rows += "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"" +
                QByteArray::number(r) + "\"/></table:table-row>";
    const QByteArray head = "<office:spreadsheet><table:table table:name=\"A\">";
    const QByteArray names = "\n<table:named-expressions><table:named-range table:name=\"n\" "
                             "table:cell-range-address=\"$A.$A$1\"/></table:named-expressions>\n</table:table>";
    // The second table has one row that closes itself and so no end tag of a row by which its run
    // could end; it ends with its table.
    const QByteArray selfClosed = "<table:table table:name=\"B\"><table:table-row/></table:table>";
    const QByteArray tail = "</office:spreadsheet>";
    const QByteArray xml = head + rows + names + selfClosed + tail;
    QByteArray outside;
    QByteArray pieces;
    // The two callbacks collect what the splitter hands out: bytes outside the rows and pieces of
    // rows. Both are joined in the order of the calls, so comparing the joined texts also checks
    // that nothing is lost, doubled or passed out of order.
    OdsRowSplitter splitter({[&](const char* data, qsizetype size) {
                                 outside.append(data, size);
                                 return true;
                             },
                             [&](QByteArray piece, bool) {
                                 pieces += piece;
                                 return true;
                             }},
                            PieceSizes(16 << 10, 2, xml.size()));
    // The content is fed 4096 bytes at a time, with no regard to where tags begin and end, so the
    // splitter has to carry an unfinished tag over to the next call. finish() must follow the last
    // feed for what is still held to come out.
    for (qsizetype i = 0; i < xml.size(); i += 4096)
        ASSERT_TRUE(splitter.feed(xml.constData() + i, qMin<qsizetype>(4096, xml.size() - i)));
    ASSERT_TRUE(splitter.finish());
    EXPECT_EQ(pieces.toStdString(), (rows + "<table:table-row/>").toStdString())
        << "a run without a row end runs to its table's end";
    // The outside keeps the names and the tables' own tags but none of the rows; of table B only
    // its start and end remain next to each other.
    EXPECT_EQ(outside.toStdString(),
              (head + names + "<table:table table:name=\"B\"></table:table>" + tail).toStdString());
}

// A large content's rows are parsed on several threads with exactly the
// result of a read on one, whatever lies among them.
TEST(OdsReader, RowsReadOnSeveralThreadsMatchAReadOnOne) {
    // Checks after the loop pick cases by their index: 0, 7, 8, 9, 15 and the last. A new case has
    // to go between 15 and the last one, or those indexes have to move with it. `refused` says
    // whether both reads must fail.
    const struct {
        const char* name;
        QByteArray bytes;
        bool refused = false;
    } cases[] = {
        {"rows", largeContent()},
        {"a comment among the rows", largeContent("<!-- <table:table-row/> -->")},
        {"a group of rows", largeContent("<table:table-row-group><table:table-row><table:table-cell>"
                                         "<text:p>grouped</text:p></table:table-cell></table:table-row>"
                                         "</table:table-row-group>")},
        {"damaged among the rows", largeContent("<table:table-row><table:table-cell></table:table-row>"), true},
        // Read straight where the rows hold only plain forms, by the XML reader elsewhere.
        {"references, blanks and other scripts",
         largeContent("<table:table-row>\n <table:table-cell office:value-type=\"float\" office:value=\"&#50;\">"
                      "<text:p>2</text:p></table:table-cell><table:table-cell table:style-name = \"bold\"\t>"
                      "<text:p>Z\xC3\xBCrich &amp; &#x6771;&lt;</text:p></table:table-cell>"
                      "<table:table-cell table:formula=\"of:=IF([.A1]&gt;1;&quot;a\tb&quot;;0)\"/>"
                      "</table:table-row>")},
        {"a carriage return among the rows",
         largeContent("<table:table-row><table:table-cell><text:p>a\r\nb</text:p></table:table-cell>"
                      "</table:table-row>")},
        {"an entity a document type would declare",
         largeContent("<table:table-row><table:table-cell><text:p>&nbsp;</text:p></table:table-cell>"
                      "</table:table-row>"), true},
        // Longer than the pieces a split holds: the content is read whole.
        {"a row of 17 MB", largeContent(longRow())},
        {"a CRC-32 that does not match", packagedamage::withWrongCrc(largeContent(), "content.xml"), true},
        {"row groups and header rows", largeContent({}, Edges::GroupsAndHeaders)},
        {"a group that ends rows early", largeContent("</table:table-row-group>", Edges::GroupsAndHeaders), true},
        {"header rows closed as a group",
         largeContent("<table:table-header-rows><table:table-row/></table:table-row-group>", Edges::GroupsAndHeaders), true},
        {"a stand-in's name among the rows", largeContent("<piece-edge/>", Edges::GroupsAndHeaders)},
        {"rows nested deep in groups", largeContent(deepRows(230, {1, 20}), Edges::GroupsAndHeaders)},
        {"rows nested too deep in groups", largeContent(deepRows(230, {1, 30}), Edges::GroupsAndHeaders), true},
        {"another encoding declared", latin1Content()},
        {"junk after the root",
         rewrittenContent({}, [](const QByteArray& content) { return content + "<table:table-row/>"; }), true},
        {"elements left open", rewrittenContent({}, [](const QByteArray& content) {
             // 18 is the length of the row's end tag, so the content is cut right behind the last
             // row. The rows are whole, while the table, the body and the root are never closed.
             return content.left(content.lastIndexOf("</table:table-row>") + 18);
         }), true},
        // Damage the XML reader refuses in what pieces pass over unread: a
        // number's shown text and LibreOffice's second value type.
        {"an entity a document type would declare in a shown number",
         largeContent(shownNumber("&nbsp;")), true},
        {"a reference to a character XML forbids in a shown number", largeContent(shownNumber("&#1;")), true},
        {"the end of a section in a shown number", largeContent(shownNumber("1]]>")), true},
        {"bytes that are no UTF-8 in a shown number", largeContent(shownNumber("\xFF")), true},
        {"bytes that are no UTF-8 in a shown number beside a carriage return",
         largeContent("<table:table-row><table:table-cell><text:p>a\r</text:p></table:table-cell>" +
                      shownNumber("\xFF").mid(17)), true},
        {"a control character in a shown number beside single quotes",
         largeContent("<table:table-row><table:table-cell table:style-name='bold'/>" + shownNumber("\x01").mid(17)), true},
        {"the second value type written twice",
         largeContent(R"(<table:table-row><table:table-cell office:value-type="float" office:value="1")"
                      R"( calcext:value-type="float" calcext:value-type="float"><text:p>1</text:p>)"
                      "</table:table-cell></table:table-row>"), true},
        {"the second value type twice beside a carriage return",
         largeContent("<table:table-row><table:table-cell><text:p>a\r</text:p></table:table-cell>"
                      R"(<table:table-cell office:value-type="float" office:value="1")"
                      R"( calcext:value-type="float" calcext:value-type="float"><text:p>1</text:p>)"
                      "</table:table-cell></table:table-row>"), true},
        {"an entity in the second value type beside a carriage return",
         largeContent("<table:table-row><table:table-cell><text:p>a\r</text:p></table:table-cell>"
                      R"(<table:table-cell office:value-type="float" office:value="1")"
                      R"( calcext:value-type="&nbsp;"><text:p>1</text:p>)"
                      "</table:table-cell></table:table-row>"), true},
        {"columns of formulas of many shapes", largeContent(formulaColumns())},
        // An error written as a string of an empty value whose paragraph
        // shows it, with LibreOffice's second value type and without: a
        // matrix's result, a formula's cached result.
        {"errors written as strings of empty values",
         largeContent(R"(<table:table-row><table:table-cell table:formula="of:=[.A1:.A2]")"
                      R"( table:number-matrix-columns-spanned="1" table:number-matrix-rows-spanned="3")"
                      R"( office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell>)"
                      R"(<table:table-cell table:formula="of:=1/0" office:value-type="string" office:string-value="")"
                      R"( calcext:value-type="error"><text:p>#DIV/0!</text:p></table:table-cell></table:table-row>)"
                      R"(<table:table-row><table:table-cell office:value-type="float" office:value="2">)"
                      R"(<text:p>2</text:p></table:table-cell></table:table-row><table:table-row>)"
                      R"(<table:table-cell office:value-type="string" office:string-value=""><text:p>#N/A</text:p>)"
                      R"(</table:table-cell></table:table-row>)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the number of threads. The read on one is the measure, and the
        // read on four may differ from it in nothing that describe() writes.
        Result<QList<Sheet>> one = OdsReader(c.bytes, 1).parse();
        Result<QList<Sheet>> several = OdsReader(c.bytes, 4).parse();
        // Both must open or both fail; the test stops here otherwise, because the values or errors
        // taken below exist only on the matching side.
        ASSERT_EQ(bool(several), bool(one));
        EXPECT_EQ(!one, c.refused);
        if (!one) {
            // The message is compared too, with line and column where it names them. A fault found
            // inside a piece has to be reported at its place in the whole content.
            EXPECT_EQ(several.error().description, one.error().description);
            continue;
        }
        // The lines are compared one at a time after their number, so the first difference ends
        // the test with a readable cell in place of two long lists.
        const QStringList expected = describe(one.value());
        const QStringList got = describe(several.value());
        ASSERT_EQ(got.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            ASSERT_EQ(got[i], expected[i]);
    }

    // What the comparison rests on.
    EXPECT_EQ(OdsReader(cases[8].bytes, 4).parse().error().description,
              "Damaged entry in archive: content.xml (CRC error)");
    const QList<Sheet> sheets = OdsReader(cases[0].bytes, 4).parse().value();
    ASSERT_EQ(sheets.size(), 3);
    // 9000 written rows and three times 40 empty ones make 9120.
    EXPECT_GT(sheets[0].rowCount(), 9000);
    EXPECT_EQ(sheets[0].cellAt(43, 1).value(), QStringLiteral("item  3")) << "below 40 repeated empty rows";
    // The matrix formula lies at row 5080 and covers 3000 rows, to 8079. Row 5084 is one of the
    // plain sevens inside it: the file writes a value there, and the area alone makes it a result.
    EXPECT_TRUE(sheets[0].cellAt(5084, 3).isSpillResult()) << "a matrix's values, read in another piece";
    EXPECT_EQ(sheets[0].cellAt(5080, 3).formula(), QStringLiteral("A1:A3000"));
    EXPECT_FALSE(sheets[0].cellComments.isEmpty());
    EXPECT_FALSE(sheets[0].mergedRegions.isEmpty());
    EXPECT_FALSE(sheets[0].dataValidations.isEmpty());
    // Formulas down a column share parsed forms in every piece, each read at its own cell.
    int shared = 0;
    // A shared form is only right together with the place it is read at. Each cell that uses one
    // has to name its own row and column, which a piece numbered from its own start would get
    // wrong.
    sheets[0].forEachStoredCell([&](int r, int c, const Cell& cell) {
        if (!cell.sharedFormula())
            return;
        ++shared;
        EXPECT_EQ(cell.formulaRow(), r);
        EXPECT_EQ(cell.formulaColumn(), c);
    });
    // Nearly all of the 9000 formulas of the column have to share. Only the few that begin a run
    // may keep their text, and the bound leaves room for those.
    EXPECT_GT(shared, 8900);
    EXPECT_TRUE(sheets[0].cellAt(9110, 2).sharedFormula());
    // Row 9110 is row 8990 of the loop moved down by 120. Its formula counts from the loop's
    // number, so it names A8991 and not A9111.
    EXPECT_EQ(sheets[0].cellAt(9110, 2).formula(), QStringLiteral("A8991*2"));
    const QList<Sheet> grouped = OdsReader(cases[9].bytes, 4).parse().value();
    ASSERT_EQ(grouped.size(), 3);
    EXPECT_EQ(grouped[0].outlineGroups.size(), 18);
    EXPECT_EQ(std::count_if(grouped[0].outlineGroups.cbegin(), grouped[0].outlineGroups.cend(),
                            [](const OutlineGroup& g) { return g.isCollapsed; }),
              9);
    const QList<Sheet> latin1 = OdsReader(cases[15].bytes, 4).parse().value();
    ASSERT_EQ(latin1.size(), 3);
    bool declared = false;
    // The cell is looked for by its text, since the row put in lies below repeated rows and its
    // number would only repeat that sum.
    latin1[0].forEachStoredCell([&](int, int, const Cell& cell) {
        declared = declared || cell.value() == QStringLiteral("caf\u00C3\u00A9 caf\u00E9");
    });
    EXPECT_TRUE(declared) << "the bytes read in the encoding declared";
    const QList<Sheet> withLongRow = OdsReader(cases[7].bytes, 4).parse().value();
    int longAt = 0;
    // The long row is found by its first text, the only one in column 0 with 1 MB of characters.
    // The bound on the row count ends the search if it is missing.
    while (longAt < withLongRow[0].rowCount() && withLongRow[0].cellAt(longAt, 0).value().size() != 1 << 20)
        ++longAt;
    // Column 16 is the last of the seventeen, filled with q, the seventeenth letter. A row read
    // only in part would lack it.
    EXPECT_EQ(withLongRow[0].cellAt(longAt, 16).value(), QString(1 << 20, u'q'));
    // This is the last case of the table, taken by its size, so it has to stay last.
    const QList<Sheet> errors = OdsReader(cases[std::size(cases) - 1].bytes, 4).parse().value();
    int matrixAt = 0;
    // Looks for the matrix formula A1:A2, which marks the first of the three rows put in. The
    // error in the next column and the one two rows down are counted from there.
    while (matrixAt < errors[0].rowCount() && errors[0].cellAt(matrixAt, 0).formula() != QStringLiteral("A1:A2"))
        ++matrixAt;
    EXPECT_EQ(errors[0].cellAt(matrixAt, 1).displayValue(), QStringLiteral("#DIV/0!"));
    // The matrix spans three rows, so its last result is two rows below the formula. It is flagged
    // as a result and shows the error of its paragraph, although its string value was empty.
    EXPECT_TRUE(errors[0].cellAt(matrixAt + 2, 0).isSpillResult());
    EXPECT_EQ(errors[0].cellAt(matrixAt + 2, 0).displayValue(), QStringLiteral("#N/A"));
}

// A formula's text result stays a text whatever it looks like (the empty
// text too), and the program's own error texts ("Err:502") are error values; saved as XLSX, each
// keeps its type, the error as the nearest standard one.
TEST(OdsReader, FormulaResultsKeepTheirTypesIntoXlsx) {
    const QByteArray bytes = ods(table(
        R"~(<table:table-row><table:table-cell table:formula="of:=&quot;00&quot;&amp;&quot;1&quot;")~"
        R"~( office:value-type="string" office:string-value="001"><text:p>001</text:p></table:table-cell>)~"
        R"~(<table:table-cell table:formula="of:=SQRT(-1)" office:value-type="string"><text:p>Err:502</text:p>)~"
        R"~(</table:table-cell><table:table-cell table:formula="of:=1/0"><text:p>Err:532</text:p>)~"
        R"~(</table:table-cell><table:table-cell table:formula="of:=1+1" office:value-type="float")~"
        R"~( office:value="2"><text:p>2</text:p></table:table-cell>)~"
        R"~(<table:table-cell table:formula="of:=&quot;&quot;" office:value-type="string")~"
        R"~( office:string-value=""><text:p/></table:table-cell>)~"
        R"~(<table:table-cell table:formula="of:=&quot;&quot;" office:value-type="string"><text:p/>)~"
        R"~(</table:table-cell></table:table-row>)~"));
    Result<LumeraDocument> doc = DocumentIO::open(bytes, "types.ods", std::nullopt);
    ASSERT_TRUE(doc);
    const Sheet& s = doc.value().sheets[0];
    // "001" looks like a number and is still a text, because the file types the result as a
    // string. Read as a number it would show 1.
    EXPECT_TRUE(s.cellAt(0, 0).result().isText());
    EXPECT_EQ(s.cellAt(0, 0).result().textValue(), "001");
    EXPECT_TRUE(s.cellAt(0, 1).result().isError());
    // The program's own codes are changed while reading: Err:502 becomes #NUM! and Err:532
    // #DIV/0!. The second has no value type at all, so the text alone makes it an error.
    EXPECT_EQ(s.cellAt(0, 1).result().textValue(), "#NUM!");
    EXPECT_EQ(s.cellAt(0, 2).result().textValue(), "#DIV/0!");
    EXPECT_TRUE(s.cellAt(0, 3).result().isNumber());
    // A string of nothing is the empty text, not a blank, in either form.
    for (int col : {4, 5}) {
        // The first of the two cells has an empty string value and the second has none, only an
        // empty paragraph. Both have to say that they hold an empty text, since a blank cell
        // behaves differently in formulas.
        EXPECT_TRUE(s.cellAt(0, col).result().isText()) << col;
        EXPECT_TRUE(s.cellAt(0, col).result().hasEmptyText()) << col;
    }

    const Result<QByteArray> xlsx = XlsxWriter::write(doc.value());
    ASSERT_TRUE(xlsx);
    const TestPackage p = TestPackage::read(xlsx.value());
    // The six cells stand in the order of the ODS row, so the expected pairs can be matched by
    // position.
    const QList<const XmlNode*> cells = p.xml("xl/worksheets/sheet1.xml").at("sheetData/row").all("c");
    ASSERT_EQ(cells.size(), 6);
    // The first of each pair is the cell's type attribute: "str" for a formula's text, "e" for an
    // error and none for a number.
    const std::pair<const char*, const char*> expected[] = {{"str", "001"}, {"e", "#NUM!"}, {"e", "#DIV/0!"},
                                                            {"", "2"},      {"str", ""},    {"str", ""}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i]->attr("t"), expected[i].first);
        // The value element has to be there even when it is empty. Without it the empty text would
        // be written as if the formula had no result.
        EXPECT_TRUE(cells[i]->at("v").exists());
        EXPECT_EQ(cells[i]->at("v").text, expected[i].second);
    }
    // Written back as ODS, the text result is a string again.
    const Result<QByteArray> again = DocumentIO::save(doc.value(), DocumentType::Ods);
    // The way back goes through a full save and a read, and checks the two texts that are easiest
    // to lose, the one that looks like a number and the empty one.
    ASSERT_TRUE(again);
    const Result<QList<Sheet>> back = OdsReader(again.value()).parse();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back.value()[0].cellAt(0, 0).result().isText());
    EXPECT_EQ(back.value()[0].cellAt(0, 0).result().textValue(), "001");
    EXPECT_TRUE(back.value()[0].cellAt(0, 4).result().isText());
    EXPECT_TRUE(back.value()[0].cellAt(0, 4).result().hasEmptyText());
}

// Names read from ODS reach XLSX in its own syntax: a range whose second
// corner leaves out its table is a range, a name whose reference the format
// cannot hold (still in the ODS form) is not written, and a name is written
// once (in any case).
TEST(OdsReader, NamesReachXlsxInItsOwnSyntax) {
    // Short gives its second corner as $B$5 with neither a table nor the dot in front. Odd joins a
    // range and a cell by a space, a union that stays in its ODS form. SHORT differs from Short
    // only in its letters' case.
    const QByteArray bytes =
        ods(table(R"~(<table:table-row><table:table-cell office:value-type="float" office:value="1">)~"
                  R"~(<text:p>1</text:p></table:table-cell></table:table-row>)~",
                  "Data") +
            R"~(<table:named-expressions>)~"
            R"~(<table:named-range table:name="Short" table:base-cell-address="$Data.$A$1")~"
            R"~( table:cell-range-address="$Data.$A$1:$B$5"/>)~"
            R"~(<table:named-range table:name="Odd" table:base-cell-address="$Data.$A$1")~"
            R"~( table:cell-range-address="$Data.$A$1:.$A$2 $Data.$C$1"/>)~"
            R"~(<table:named-range table:name="SHORT" table:base-cell-address="$Data.$A$1")~"
            R"~( table:cell-range-address="$Data.$C$1"/>)~"
            R"~(</table:named-expressions>)~");
    Result<LumeraDocument> doc = DocumentIO::open(bytes, "names.ods", std::nullopt);
    ASSERT_TRUE(doc);
    const Result<QByteArray> xlsx = XlsxWriter::write(doc.value());
    ASSERT_TRUE(xlsx);
    const TestPackage p = TestPackage::read(xlsx.value());
    const QList<const XmlNode*> names = p.xml("xl/workbook.xml").at("definedNames").all("definedName");
    // One of three names is written. Two names differing only in case would make the workbook
    // invalid for Excel, and the first one, with its range, is the one that stays.
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0]->attr("name"), "Short");
    EXPECT_EQ(names[0]->text, "Data!$A$1:$B$5");
}

// Empty cells of a look of their own written as repeated runs: every cell of
// a run keeps the look, through our own round trip as well; a run to the
// sheet's edge stays one cell, and runs past the cell cap are refused.
TEST(OdsReader, StyledEmptyRunsStyleEveryCell) {
    // The look is a fill and a border, both visible on a cell without any text, so dropping such
    // cells as empty would change what the sheet shows.
    const QByteArray styles = R"(<style:style style:name="ce1" style:family="table-cell">)"
                              R"(<style:table-cell-properties fo:background-color="#FFFF00")"
                              R"( fo:border="0.06pt solid #000000"/></style:style>)";
    // The repeats add up to the full grid: 1 + 3 + 16380 columns, and 1 + 2 + 1048573 rows. Runs
    // of three and four styled cells are looks someone sees on a range; the last run, to the right
    // and bottom edge, is the look of all the rest.
    const Sheet s = readOne(
        R"(<table:table-row><table:table-cell><text:p>Total</text:p></table:table-cell>)"
        R"(<table:table-cell table:style-name="ce1" table:number-columns-repeated="3"/>)"
        R"(<table:table-cell table:number-columns-repeated="16380"/></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="2">)"
        R"(<table:table-cell table:style-name="ce1" table:number-columns-repeated="4"/>)"
        R"(<table:table-cell table:number-columns-repeated="16380"/></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="1048573">)"
        R"(<table:table-cell table:style-name="ce1" table:number-columns-repeated="16384"/></table:table-row>)",
        styles);
    const auto filled = [&](int row, int col) { return s.cellAt(row, col).format().fillColor.has_value(); };
    // The run starts after "Total", so the cell before it and the first one behind the run are
    // checked as well as those inside it.
    EXPECT_FALSE(filled(0, 0));
    for (int c = 1; c <= 3; ++c)
        EXPECT_TRUE(filled(0, c)) << c;
    for (int r = 1; r <= 2; ++r)
        for (int c = 0; c <= 3; ++c) {
            EXPECT_TRUE(filled(r, c)) << r << "," << c;
            EXPECT_TRUE(s.cellAt(r, c).format().borderTop) << r << "," << c;
        }
    EXPECT_FALSE(filled(1, 4));
    // The look of the rest of the sheet: one cell, not a sheet of them.
    EXPECT_TRUE(filled(3, 0));
    // The run to the edge is held in its first cell alone, A4, and neither widens nor lengthens
    // the sheet. Making a cell for each of its places would take more than any workbook holds.
    EXPECT_FALSE(filled(3, 1));
    EXPECT_FALSE(filled(4, 0));
    EXPECT_EQ(s.rowCount(), 500);
    EXPECT_EQ(s.columnCount(), 26);

    // The same is tried with cells that the program itself styles: a box of 4 rows by 3 columns
    // away from the sheet's edges, with only one of its neighbours holding text.
    Sheet mine("Box", 20, 8);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 3; ++c)
            mine.cellPtr(r, c)->editFormat([](CellFormat& f) {
                f.borderBottom = true;
                f.fillColor = QStringLiteral("D9EAD3");
            });
    mine.cellPtr(1, 0)->setValue(QStringLiteral("Total"));
    const QList<Sheet> back = read(OdsWriter::write(QList<Sheet>{mine}).value());
    ASSERT_EQ(back.size(), 1);
    // One row and one column beyond the box are compared as well, so a look that spread past its
    // run through the writer's repeats would be found.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(back[0].cellAt(r, c).format().fillColor, mine.cellAt(r, c).format().fillColor)
                << r << "," << c;

    // 16,383 styled cells in each of 1,048,575 rows are more cells than a workbook holds.
    EXPECT_EQ(openFailure(ods(
                  table(R"(<table:table-row table:number-rows-repeated="1048575">)"
                        R"(<table:table-cell table:style-name="ce1" table:number-columns-repeated="16383"/>)"
                        R"(<table:table-cell/></table:table-row>)"),
                  styles)),
              "Could not open this ODS file: The file holds more cells than a workbook can open.");
}

// Rows padded to a note far to the right, as LibreOffice and Lumera write
// them, are counted by the cells they hold, not by the widest row: 10,000
// rows and a note in ZZ1 open, and so does Lumera's save of them. Distinct
// rows that each reach the last column hold what they reach, refused as
// soon as that passes what a workbook holds.
TEST(OdsReader, RowsPaddedToAFarColumnCountWhatTheyHold) {
    // Each row is 702 cells wide, the first because of its note and the others only through
    // padding. Counted by the widest row that would be over seven million cells, but the rows hold
    // one value each, and the first two.
    QByteArray rows;
    for (int r = 1; r <= 10000; ++r) {
        const QByteArray n = QByteArray::number(r);
        rows += R"(<table:table-row><table:table-cell office:value-type="float" office:value=")" + n + "\"><text:p>" +
                n + "</text:p></table:table-cell>" +
                (r == 1 ? R"(<table:table-cell table:number-columns-repeated="700"/>)"
                          R"(<table:table-cell office:value-type="string"><text:p>note</text:p></table:table-cell>)"
                        : R"(<table:table-cell table:number-columns-repeated="701"/>)") +
                "</table:table-row>";
    }
    const QList<Sheet> sheets = read(ods(table(rows)));
    ASSERT_EQ(sheets.size(), 1);
    // Index 701 is column ZZ, 26*26 + 26 = 702 counted from 1. The last row is checked beside it,
    // so that neither the width nor the length was cut.
    EXPECT_EQ(sheets[0].cellAt(0, 701).value(), "note");
    EXPECT_EQ(sheets[0].cellAt(9999, 0).value(), "10000");
    // The writer has to leave the rows as narrow as it found them; a file that padded each row
    // with real cells might not open again.
    const QList<Sheet> back = read(OdsWriter::write(sheets).value());
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].cellAt(0, 701).value(), "note");
    EXPECT_EQ(back[0].cellAt(9999, 0).value(), "10000");

    // Here each row has a value in its last column and so reaches over all 16,384. The first value
    // differs from row to row, which keeps the rows from sharing one copy, and 2000 of them come
    // to 32,768,000 cells.
    QByteArray wide;
    for (int r = 1; r <= 2000; ++r)
        wide += R"(<table:table-row><table:table-cell office:value-type="float" office:value=")" +
                QByteArray::number(r) + R"("/><table:table-cell table:number-columns-repeated="16382"/>)"
                R"(<table:table-cell office:value-type="float" office:value="1"/></table:table-row>)";
    EXPECT_EQ(openFailure(ods(table(wide))),
              "Could not open this ODS file: The file holds more cells than a workbook can open.");
}

// What rows repeated copy (cells, comments and their texts) comes out of one
// budget sized by the file: a few kilobytes cannot ask for sixteen million
// cells or a million comments; what the size pays for opens.
TEST(OdsReader, RepeatedRowsAreChargedToTheFilesBudget) {
    // One cell with a number and a comment, in a row repeated as often as asked. The comment is
    // copied with the row, so the cost grows with a count that takes only a few bytes in the file.
    const auto commented = [](int rows) {
        return ods(table(R"(<table:table-row table:number-rows-repeated=")" + QByteArray::number(rows) +
                         R"("><table:table-cell office:value-type="float" office:value="1"><office:annotation>)"
                         R"(<text:p>note</text:p></office:annotation><text:p>1</text:p></table:table-cell>)"
                         R"(</table:table-row>)"));
    };
    EXPECT_EQ(openFailure(commented(1000000)),
              "Could not open this ODS file: The file repeats its parts (paragraphs, runs, table cells, comments, "
              "merges) more often than a file of its size can hold.");
    // Two counts that are each within the sheet's size multiply to 16,384,000 cells. This is
    // refused with the message about cells, while a million commented rows are refused with the
    // one about repeated parts.
    EXPECT_EQ(openFailure(ods(table(R"(<table:table-row table:number-rows-repeated="1000">)"
                                    R"(<table:table-cell office:value-type="float" office:value="1")"
                                    R"( table:number-columns-repeated="16384"><text:p>1</text:p></table:table-cell>)"
                                    R"(</table:table-row>)"))),
              "Could not open this ODS file: The file holds more cells than a workbook can open.");
    // The same row a thousand times opens, which shows that the refusal depends on the amount and
    // not on comments in repeated rows as such.
    const QList<Sheet> sheets = read(commented(1000));
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].cellComments.size(), 1000);
    // Column first, then row, as commentKey() takes them: the last copy, in row 1000.
    EXPECT_EQ(sheets[0].cellComments.value(Sheet::commentKey(0, 999)), "note");
}

// A text repeated down a column is held once and charged once: rows that
// repeat a few long texts open whatever they add up to, and share them.
// Styles are charged as they are read, so a file of millions is refused.
TEST(OdsReader, RepeatedTextsAndStylesAreChargedOnce) {
    // 40 million characters shown, two texts held.
    const QByteArray texts[] = {QByteArray(100000, 'a'), QByteArray(100000, 'b') + "\xc3\xa9"};
    // The two texts alternate over 400 rows, so equal texts are never next to each other and have
    // to be found again by their content. Together the cells show 400 times 100,000 characters.
    QByteArray rows;
    for (int r = 0; r < 400; ++r)
        rows += R"(<table:table-row><table:table-cell office:value-type="string"><text:p>)" + texts[r % 2] +
                "</text:p></table:table-cell></table:table-row>";
    Result<LumeraDocument> doc = DocumentIO::open(ods(table(rows)), QStringLiteral("book.ods"), std::nullopt);
    ASSERT_TRUE(doc) << doc.error().description.toStdString();
    const Sheet& sheet = doc.value().sheets[0];
    EXPECT_EQ(sheet.cellAt(399, 0).text(), QString::fromUtf8(texts[1]));
    // Rows 0 and 2 hold the same text, and the strings must share one buffer. Equal contents alone
    // would not show that the text is held once.
    EXPECT_TRUE(sheet.cellAt(0, 0).text().isSharedWith(sheet.cellAt(2, 0).text()));

    // 300,000 copies of one small style, all of the same name, pack into a short file. The table
    // has no rows, so nothing but the styles can be the cause of the refusal.
    const QByteArray styles = QByteArray(R"(<style:style style:name="ce1" style:family="table-cell">)"
                                         R"(<style:text-properties fo:font-weight="bold"/></style:style>)")
                                  .repeated(300000);
    EXPECT_EQ(
        openFailure(ods(table({}), styles)),
        "Could not open this ODS file: The file repeats its parts (paragraphs, runs, table cells, comments, "
        "merges) more often than a file of its size can hold.");
}
