/*
 * Tests the XLSX reader against packages built in memory from snippets of XML, and compares the
 * sheets, cells, names and styles that come out. Valid files go mainly through open(), which reads
 * the fixture directly; openMessage() goes through DocumentIO, so damaged or oversized files are
 * compared by the text a user is shown. reopen() saves a document and reads it again, for what has
 * to survive a round trip. Where a formula's meaning matters and not just its text, the test
 * recalculates the workbook and compares the results with ones worked out by hand. Cell
 * coordinates are zero-based, row first in cellAt(), while the XML counts rows from 1.
 */
#include "../XlsxFixture.h"
#include "formatkit/InputBudget.h"
#include "formatkit/OOXMLArchive.h"
#include "formula/WorkbookRecalc.h"
#include "io/DocumentIO.h"
#include "io/xlsx/XlsxReader.h"
#include "io/xlsx/XlsxWriter.h"
#include "platform/ParallelFor.h"
#include "support/PackageDamage.h"
#include "support/QtPrinters.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A failed read is recorded as a test failure and gives an empty document, since a function
// returning a value cannot use ASSERT. A caller that goes on to sheets[0] therefore relies on the
// fixture being readable.
LumeraDocument open(const XlsxFixture& fixture) {
    Result<LumeraDocument> doc = XlsxReader::read(fixture.build());
    // The error is asked for only when there is one; on success the message is an empty text.
    EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error().description.toStdString());
    return doc.ok() ? doc.take() : LumeraDocument();
}

// The document saved as XLSX and read back.
LumeraDocument reopen(const LumeraDocument& doc) {
    Result<QByteArray> bytes = XlsxWriter::write(doc);
    EXPECT_TRUE(bytes.ok());
    // If the write failed, empty bytes are read instead, so that the value of a failed result is
    // not touched and the read fails in its turn.
    Result<LumeraDocument> back = XlsxReader::read(bytes.ok() ? bytes.value() : QByteArray());
    EXPECT_TRUE(back.ok());
    return back.ok() ? back.take() : LumeraDocument();
}

// What the user is told when the bytes open as a file named book.xlsx.
QString openMessage(const QByteArray& bytes) {
    Result<LumeraDocument> doc = DocumentIO::open(bytes, "book.xlsx", std::nullopt);
    // Success gives a fixed text of its own, so a test can compare one string whether it expects
    // the file to open or to be refused.
    return doc.ok() ? QStringLiteral("(opened)") : doc.error().userMessage();
}

// The cells are put in last: a percent sign followed by a digit inside them would otherwise be
// taken for a place marker by the next arg().
QString rowXml(int r, const QString& cells) {
    return QStringLiteral("<row r=\"%1\">%2</row>").arg(r).arg(cells);
}

} // namespace

// One cell is enough to get a grid of 100 rows by 26 columns, which is the smallest the reader
// gives. The cell at row 99, column 25 is the last of that grid and has to be reachable and empty.
TEST(XlsxReader, SharedStringInA1GivesTheMinimumGrid) {
    XlsxFixture f;
    f.sharedStrings = "<si><t>x</t></si>";
    f.sheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>");
    const LumeraDocument doc = open(f);
    ASSERT_EQ(doc.sheets.size(), 1);
    const Sheet& s = doc.sheets[0];
    EXPECT_EQ(s.name, "Sheet1");
    EXPECT_EQ(s.rowCount(), 100);
    EXPECT_EQ(s.columnCount(), 26);
    EXPECT_EQ(s.cellAt(0, 0).value(), "x");
    EXPECT_EQ(s.cellAt(0, 0).displayValue(), "x");
    EXPECT_FALSE(s.cellAt(0, 0).hasFormula());
    EXPECT_TRUE(s.cellAt(1, 0).isEmpty());
    EXPECT_TRUE(s.cellAt(99, 25).isEmpty());
    // Reading fills the document without counting as an edit.
    EXPECT_EQ(doc.changeCount, 0);
    EXPECT_TRUE(doc.namedRanges.isEmpty());
}

TEST(XlsxReader, CellTextsAndFormulas) {
    XlsxFixture f;
    // Item 1 is split into two formatted runs that must join to "Hello". Item 2 carries a phonetic
    // hint in rPh, which is no part of the cell's text, so K1 reads "A&B" alone.
    f.sharedStrings = "<si><t>plain</t></si><si><r><t>Hel</t></r><r><rPr><b/></rPr><t>lo</t></r></si>"
                      "<si><t>A&amp;B</t><rPh><t>hint</t></rPh></si>";
    // The last cell has no reference and takes the column after P1, index 16. P1 has a style but
    // no value and must stay empty while still moving the position on.
    f.sheet("<sheetData><row r=\"1\">"
            "<c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c><c r=\"C1\"><f>A1+B1</f><v>3</v></c>"
            "<c r=\"D1\" t=\"b\"><v>1</v></c><c r=\"E1\" t=\"b\"><v>0</v></c>"
            "<c r=\"F1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
            "<c r=\"G1\" t=\"inlineStr\"><is><t>inline &lt;t&gt;</t></is></c>"
            "<c r=\"H1\" t=\"s\"><v>1</v></c><c r=\"I1\"><v>7</v></c><c r=\"J1\"><v>-1</v></c>"
            "<c r=\"K1\" t=\"s\"><v>2</v></c><c r=\"L1\"><v>0.1000</v></c><c r=\"M1\" "
            "t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
            "<c r=\"N1\"><f>_xlfn.XLOOKUP(1,A1:A2,B1:B2)+_xlfn._xlws.SORT(A1)+SUM(_xlfn.MAKEARRAY(1,1,"
            "_xlfn.LAMBDA(_xlpm.r,_xlpm.c,_xlpm.r)))</f><v>5</v></c>"
            "<c r=\"O1\"><f>LEN(\"_xlfn.keep\")</f><v>10</v></c>"
            "<c r=\"P1\" s=\"0\"/><c><v>next</v></c>"
            "</row></sheetData>");
    const Sheet s = open(f).sheets[0];
    struct Case {
        int col;
        const char* value;
        const char* formula; // nullptr: none
    };
    // Column 1 only feeds the formula in C1 and is not listed. Function prefixes such as _xlfn.
    // and the _xlpm. of LAMBDA parameters are removed from formulas, but the text "_xlfn.keep" in
    // column 14 stands in quotes and stays as it is.
    const Case cases[] = {
        {0, "1", nullptr},
        {2, "3", "A1+B1"},
        {3, "TRUE", nullptr},
        {4, "FALSE", nullptr},
        {5, "#DIV/0!", "1/0"},
        {6, "inline <t>", nullptr},
        {7, "Hello", nullptr},
        {8, "7", nullptr},
        {9, "-1", nullptr},
        {10, "A&B", nullptr},
        {11, "0.1000", nullptr},
        {12, "ab", "\"a\"&\"b\""},
        {13, "5", "XLOOKUP(1,A1:A2,B1:B2)+SORT(A1)+SUM(MAKEARRAY(1,1,LAMBDA(r,c,r)))"},
        {14, "10", "LEN(\"_xlfn.keep\")"},
        {15, "", nullptr},
        {16, "next", nullptr},
    };
    for (const Case& c : cases) {
        // Names the column in the failure output, since the same checks run for each case.
        SCOPED_TRACE(c.col);
        const Cell& cell = s.cellAt(0, c.col);
        EXPECT_EQ(cell.value(), c.value);
        EXPECT_EQ(cell.displayValue(), c.value);
        EXPECT_EQ(cell.hasFormula(), c.formula != nullptr);
        EXPECT_EQ(cell.hasComputedValue(), c.formula != nullptr) << "the cached value is a formula's result";
        if (c.formula) {
            EXPECT_EQ(cell.formula(), c.formula);
        }
    }
}

// The first cell of a group holds the formula text and the others refer to it by its si number;
// each must get the text with relative references moved by its distance from the first and
// absolute ones left alone. From C2 to D2, one column right, A2 becomes B2 and A$1 becomes B$1,
// while $B$1 stays.
TEST(XlsxReader, SharedFormulasMoveWithTheirCells) {
    XlsxFixture f;
    f.sheet(
        "<sheetData><row r=\"2\"><c r=\"C2\"><f t=\"shared\" ref=\"C2:D4\" "
        "si=\"0\">A2*$B$1+SUM(A$1:A2)</f><v>1</v></c>"
        "<c r=\"D2\"><f t=\"shared\" si=\"0\"/><v>2</v></c></row>"
        "<row r=\"4\"><c r=\"C4\"><f t=\"shared\" si=\"0\"/><v>3</v></c>"
        "<c r=\"E4\"><f t=\"shared\" ref=\"E4:E5\" si=\"1\">_xlfn.IFS(A4&gt;0,\"A4\")</f><v>x</v></c></row>"
        "<row r=\"5\"><c r=\"A5\"><f t=\"shared\" si=\"0\"/><v>4</v></c><c r=\"E5\"><f t=\"shared\" "
        "si=\"1\"/></c>"
        "<c r=\"F5\"><f t=\"shared\" si=\"9\"/><v>5</v></c></row></sheetData>");
    const Sheet s = open(f).sheets[0];
    EXPECT_EQ(s.cellAt(1, 2).formula(), "A2*$B$1+SUM(A$1:A2)");
    EXPECT_EQ(s.cellAt(1, 3).formula(), "B2*$B$1+SUM(B$1:B2)");
    EXPECT_EQ(s.cellAt(1, 3).value(), "2");
    // C4 is two rows below the master, so A2 becomes A4; the row in A$1 is fixed and does not
    // move.
    EXPECT_EQ(s.cellAt(3, 2).formula(), "A4*$B$1+SUM(A$1:A4)");
    // A5 lies two columns left of C2, which would put column A before the first one. It is also
    // outside the ref of the group, C2:D4, and still gets the formula: the si number decides, not
    // the ref.
    EXPECT_EQ(s.cellAt(4, 0).formula(), "#REF!*$B$1+SUM(#REF!)") << "moved off the sheet";
    // Only the reference moves a row down. The "A4" in quotes is a text and must not be touched.
    EXPECT_EQ(s.cellAt(4, 4).formula(), "IFS(A5>0,\"A4\")");
    EXPECT_EQ(s.cellAt(4, 4).value(), "");
    EXPECT_FALSE(s.cellAt(4, 5).hasFormula()) << "no master: the cached value alone";
    EXPECT_EQ(s.cellAt(4, 5).value(), "5");
    // One parsed form serves its whole group.
    ASSERT_NE(s.cellAt(1, 2).sharedFormula(), nullptr);
    EXPECT_EQ(s.cellAt(1, 3).sharedFormula(), s.cellAt(1, 2).sharedFormula());
    EXPECT_EQ(s.cellAt(4, 0).sharedFormula(), s.cellAt(1, 2).sharedFormula());
    // A second si number is a second group with a form of its own.
    EXPECT_NE(s.cellAt(4, 4).sharedFormula(), s.cellAt(1, 2).sharedFormula());
}

// A group's form is evaluated at each cell's own position.
TEST(XlsxReader, SharedFormulaGroupsRecalculate) {
    XlsxFixture f;
    // The cached values are 0 throughout, so a result that shows 10 or 60 can only come from the
    // recalculation and not from the file.
    f.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>10</v></c>"
            "<c r=\"C1\"><f t=\"shared\" ref=\"C1:C3\" si=\"0\">A1*$B$1</f><v>0</v></c></row>"
            "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"C2\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"
            "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"C3\"><f t=\"shared\" si=\"0\"/><v>0</v></c>"
            "<c r=\"D3\"><f>SUM(C1:C3)</f><v>0</v></c></row></sheetData>");
    LumeraDocument doc = open(f);
    ASSERT_TRUE(WorkbookRecalc::recalculateAll(doc));
    const Sheet& s = doc.sheets[0];
    // Column C is A times the fixed B1: 1, 2 and 3 times 10. A form evaluated at the master's
    // position for each cell would give 10 three times and a sum of 30 instead of 60.
    EXPECT_EQ(s.cellAt(0, 2).computedValue(), "10");
    EXPECT_EQ(s.cellAt(1, 2).computedValue(), "20");
    EXPECT_EQ(s.cellAt(2, 2).computedValue(), "30");
    EXPECT_EQ(s.cellAt(2, 3).computedValue(), "60");
    // Recalculating leaves the text of the cell's formula as moved to its own row.
    EXPECT_EQ(s.cellAt(2, 2).formula(), "A3*$B$1");
}

// A formula Lumera cannot read keeps the value the file gives it; one the
// file gives none shows why it does not read, as a typed one does (nested
// past the limit, or a run of ^, unary minus or % as deep), and is saved as
// a formula with an error value.
TEST(XlsxReader, UnreadableFormulasWithoutAValueShowWhy) {
    const QString tooDeep = "#ERROR: Formula is nested too deeply";
    // Each case becomes one cell of row 1. Of the thirteen, four cannot be read but have a value,
    // seven cannot be read and have none, and "2*3" and the COUNTIF are readable, so these two are
    // recalculated whatever the file says.
    const struct {
        QString formula;
        const char* value; // in the file; none: no value
        QString shown;
    } cases[] = {
        {QString(1100, u'(') + u'1' + QString(1100, u')'), nullptr, tooDeep},
        {u'1' + QStringLiteral("^1").repeated(1100), nullptr, tooDeep},
        {QString(1100, u'-') + u'1', nullptr, tooDeep},
        {u'1' + QString(1100, u'%'), nullptr, tooDeep},
        {"1+", nullptr, "#ERROR: Unexpected end of formula"},
        {"1+", "5", "5"},
        {QString(1100, u'(') + u'1' + QString(1100, u')'), "7", "7"},
        {"2*3", nullptr, "6"},
        // A character the grammar does not know: a spill's reference.
        {"SUM(A1#)", "5", "5"},
        {"SUM(ANCHORARRAY(A1))", "5", "5"},
        {"ANCHORARRAY(A1)", nullptr, "#ERROR: Spill references are not supported"},
        {"A1?+1", nullptr, "#ERROR: Unexpected character \"?\""},
        // A sheet the workbook lacks is #REF!, not an empty range.
        {"COUNTIF(Nope!A2:A8,\"x\")", "0", "#REF!"},
    };
    QString cells;
    for (int i = 0; i < int(std::size(cases)); ++i)
        cells += QStringLiteral("<c r=\"%1\"><f>%2</f>%3</c>")
                     .arg(LumeraDocument::cellLabel(i, 0), cases[i].formula,
                          cases[i].value ? QStringLiteral("<v>%1</v>").arg(cases[i].value) : QString());
    XlsxFixture f;
    f.sheet("<sheetData>" + rowXml(1, cells) + "</sheetData>");
    // Opened as a user's file is, because the notes are compared as well as the cells.
    Result<LumeraDocument> opened = DocumentIO::open(f.build(), "book.xlsx", std::nullopt);
    ASSERT_TRUE(opened.ok());
    LumeraDocument doc = opened.take();
    // The counts must match the table above: adding an unreadable case changes the first number if
    // it has a value and the second if it has none.
    EXPECT_EQ(doc.notes,
              QStringList({"4 formulas Lumera cannot read keep their text and last values",
                           "7 formulas Lumera cannot read have no last value in the file; they show why"}));
    // Recalculation must leave the unreadable formulas alone. The COUNTIF shows the opposite case:
    // its cached 0 gives way to #REF!.
    ASSERT_TRUE(WorkbookRecalc::recalculateAll(doc));
    const LumeraDocument back = reopen(doc);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doc.sheets[0].cellAt(0, i).displayValue(), cases[i].shown);
        const Cell& saved = back.sheets[0].cellAt(0, i);
        // The text is saved even where it does not parse, so a save loses nothing of such a
        // formula.
        EXPECT_EQ(saved.formula(), cases[i].formula);
        // The messages shown on screen are not error values a file can hold, so for them only the
        // kind of the saved cell is compared. The reopened document is not recalculated first.
        if (cases[i].shown.startsWith(u'#'))
            EXPECT_EQ(saved.kind(), CellKind::Error) << "saved with an error value";
        else
            EXPECT_EQ(saved.displayValue(), cases[i].shown);
    }
}

// Formulas written out one by one down a column share one parsed form per
// run of one shape, as a shared-formula group does; texts and results are
// those of the file's formulas.
TEST(XlsxReader, ColumnsOfSeparateFormulasShareTheirForm) {
    XlsxFixture f;
    QByteArray rows;
    for (int r = 1; r <= 6; ++r) {
        const QByteArray n = QByteArray::number(r);
        // Row 4 breaks the shape: the other rows have "A1*$B$1+C1" moved down the column, this one
        // has a constant. Column C is never written, so it adds 0 and the results stay easy to
        // check.
        const QByteArray formula = r == 4 ? "A4*100" : "A" + n + "*$B$1+C" + n;
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
                "\"><v>10</v></c>"
                "<c r=\"D" +
                n + "\"><f>" + formula +
                "</f><v>0</v></c>"
                "<c r=\"E" +
                n + "\" t=\"array\"><f t=\"array\" ref=\"E" + n + "\">A" + n + "+1</f><v>0</v></c></row>";
    }
    f.sheet("<sheetData>" + rows + "</sheetData>");
    LumeraDocument doc = open(f);
    const Sheet& s = doc.sheets[0];
    EXPECT_EQ(s.cellAt(0, 3).sharedFormula(), nullptr) << "the first of the run keeps its text";
    ASSERT_NE(s.cellAt(1, 3).sharedFormula(), nullptr);
    // Rows 4 and 5 come after the odd row at index 3 and still hold the same form as rows 1 and 2,
    // so a break in the column does not start a new one for the same shape.
    for (int r : {2, 4, 5})
        EXPECT_EQ(s.cellAt(r, 3).sharedFormula(), s.cellAt(1, 3).sharedFormula()) << r;
    EXPECT_EQ(s.cellAt(3, 3).sharedFormula(), nullptr);
    EXPECT_EQ(s.cellAt(5, 4).sharedFormula(), nullptr) << "array formulas keep their texts";
    // The text is made from the shared form at the cell's own row, so it must come out exactly as
    // the file spelled it.
    EXPECT_EQ(s.cellAt(5, 3).formula(), "A6*$B$1+C6");
    EXPECT_EQ(s.cellAt(3, 3).formula(), "A4*100");
    ASSERT_TRUE(WorkbookRecalc::recalculateAll(doc));
    // Each row gives ten times its number, except row index 3, where 4*100 gives 400.
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(doc.sheets[0].cellAt(r, 3).computedValue(), QString::number(r == 3 ? 400 : (r + 1) * 10))
            << r;
    // A cell that shares a form is written with its own formula and reads back the same.
    EXPECT_EQ(reopen(doc).sheets[0].cellAt(5, 3).formula(), "A6*$B$1+C6");
}

// A cell keeps the type the file gave it: strings stay text whatever they look
// like, booleans, errors and ISO dates are read as such, numbers keep a
// non-canonical text beside the number.
TEST(XlsxReader, TypesFromTheFileAreKept) {
    XlsxFixture f;
    f.sharedStrings = "<si><t>00123</t></si><si><t>1e5</t></si><si><t>TRUE</t></si><si><t>=1+2</t></si>"
                      "<si><t>#N/A</t></si><si><t></t></si>";
    struct Case {
        // The text starts inside the open tag, so a cell without attributes begins with the
        // closing bracket of that tag. The builder below supplies only the reference and the end
        // tag.
        const char* xml; // the cell element's attributes after r, and its children
        Cell::Kind kind;
        const char* value;
        double number;
    };
    // Dates become day serials: 2024-01-01 is 45292 and 18:00 adds 0.75, while a time alone is
    // just the fraction, 0.5. There is no 30 February, so that cell stays a text. "0.1000", "1E3"
    // and "-0" show that the spelling is kept next to the number, and "n/a" that an untyped value
    // which is no number becomes a text.
    const Case cases[] = {
        {R"( t="s"><v>0</v>)", Cell::Kind::Text, "00123", 0},
        {R"( t="s"><v>1</v>)", Cell::Kind::Text, "1e5", 0},
        {R"( t="s"><v>2</v>)", Cell::Kind::Text, "TRUE", 0},
        {R"( t="s"><v>3</v>)", Cell::Kind::Text, "=1+2", 0},
        {R"( t="s"><v>4</v>)", Cell::Kind::Text, "#N/A", 0},
        {R"( t="s"><v>5</v>)", Cell::Kind::Empty, "", 0},
        {R"( t="inlineStr"><is><t>0042</t></is>)", Cell::Kind::Text, "0042", 0},
        {R"( t="inlineStr"><is><r><t>FAL</t></r><r><t>SE</t></r></is>)", Cell::Kind::Text, "FALSE", 0},
        {R"( t="str"><f>"12"&amp;"3"</f><v>123</v>)", Cell::Kind::Text, "123", 0},
        {R"( t="b"><v>1</v>)", Cell::Kind::Boolean, "TRUE", 1},
        {R"( t="b"><v>0</v>)", Cell::Kind::Boolean, "FALSE", 0},
        {R"( t="e"><v>#N/A</v>)", Cell::Kind::Error, "#N/A", 0},
        {R"( t="e"><f>1/0</f><v>#DIV/0!</v>)", Cell::Kind::Error, "#DIV/0!", 0},
        {R"( t="d"><v>2024-01-01</v>)", Cell::Kind::Number, "45292", 45292},
        {R"( t="d"><v>2024-01-01T18:00:00Z</v>)", Cell::Kind::Number, "45292.75", 45292.75},
        {R"( t="d"><v>12:00</v>)", Cell::Kind::Number, "0.5", 0.5},
        {R"( t="d"><v>2024-02-30</v>)", Cell::Kind::Text, "2024-02-30", 0},
        {R"( t="n"><v>2.5</v>)", Cell::Kind::Number, "2.5", 2.5},
        {R"(><v>0.1000</v>)", Cell::Kind::Number, "0.1000", 0.1},
        {R"(><v>1E3</v>)", Cell::Kind::Number, "1E3", 1000},
        {R"(><v>-0</v>)", Cell::Kind::Number, "-0", 0},
        {R"(><f>A1</f><v>7</v>)", Cell::Kind::Number, "7", 7},
        {R"(><v>n/a</v>)", Cell::Kind::Text, "n/a", 0},
    };
    QString rows; // one case a row
    for (int i = 0; i < int(std::size(cases)); ++i)
        rows += rowXml(i + 1,
                       QStringLiteral("<c r=\"A%1\"%2</c>").arg(i + 1).arg(QString::fromUtf8(cases[i].xml)));
    f.sheet("<sheetData>" + rows + "</sheetData>");
    const Sheet s = open(f).sheets[0];
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        // The XML itself names the case, as many cases share a kind and some share a value.
        SCOPED_TRACE(c.xml);
        const Cell& cell = s.cellAt(i, 0);
        EXPECT_EQ(cell.kind(), c.kind);
        EXPECT_EQ(cell.value(), c.value);
        EXPECT_EQ(cell.displayValue(), c.value);
        // With default formats the value shown is the content itself, with no formatting in
        // between.
        EXPECT_EQ(cell.shownValue(), cell.content());
        // A number is compared only for kinds that carry one; the 0 given for texts, errors and
        // the empty cell is a filler.
        if (c.kind == Cell::Kind::Number || c.kind == Cell::Kind::Boolean) {
            EXPECT_EQ(cell.number(), c.number);
        }
    }
}

// A validation without a type (or of type "none") allows any value and is
// kept for its messages.
TEST(XlsxReader, PromptOnlyValidationsAreKept) {
    XlsxFixture f;
    f.sheet(
        "<sheetData/><dataValidations>"
        "<dataValidation showInputMessage=\"1\" promptTitle=\"Hint\" prompt=\"Type a note\" sqref=\"B2:B4\"/>"
        "<dataValidation type=\"none\" errorTitle=\"E\" sqref=\"C1\"/></dataValidations>");
    const LumeraDocument doc = open(f);
    const QList<DataValidationRule>& rules = doc.sheets[0].dataValidations;
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules[0].validationType.kind, ValidationType::Kind::Any);
    EXPECT_EQ(rules[0].inputTitle, "Hint");
    EXPECT_EQ(rules[0].inputMessage, "Type a note");
    // The order is column, row, column, row: B2:B4 is column 1, rows 1 to 3.
    EXPECT_EQ(std::tuple(rules[0].startCol, rules[0].startRow, rules[0].endCol, rules[0].endRow),
              std::tuple(1, 1, 1, 3));
    EXPECT_EQ(rules[1].validationType.kind, ValidationType::Kind::Any);
    EXPECT_EQ(rules[1].errorTitle, "E");
}

// A shared-string index the table lacks names no text: the file is damaged,
// and the message says which string is missing.
TEST(XlsxReader, SharedStringIndexTheTableLacksFailsTheOpen) {
    // The table holds items 0 to 2, so 3 is the first index past it. The others are negative, not
    // a number, and too long for a 64-bit integer; the message quotes each as the file spells it.
    for (const char* index : {"3", "-1", "x", "99999999999999999999"}) {
        SCOPED_TRACE(index);
        XlsxFixture f;
        f.sharedStrings = "<si><t>a</t></si><si><t>b</t></si><si><t>c</t></si>";
        f.sheet(QStringLiteral("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>%1</v></c></row></sheetData>")
                    .arg(index));
        EXPECT_EQ(openMessage(f.build()),
                  QStringLiteral("Could not open this XLSX file: A cell names shared string %1, but the "
                                 "sharedStrings table holds 3 items.")
                      .arg(index));
    }
    // Without any table there is no count to give, so the message is a different one.
    XlsxFixture noTable;
    noTable.sheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>");
    EXPECT_EQ(openMessage(noTable.build()),
              "Could not open this XLSX file: A cell names a shared string, but the "
              "workbook has no sharedStrings table.");
    // The string type alone names no index. A cell without a value must not be read as item 0,
    // which would fail here because there is no table.
    XlsxFixture valueless;
    valueless.sheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\" s=\"0\"/></row></sheetData>");
    EXPECT_EQ(openMessage(valueless.build()), "(opened)") << "a string cell without a value is empty";
}

// A list's source out of quotes is a formula, kept whole however many
// commas its calls hold; items out of quotes with commas between them are
// items.
TEST(XlsxReader, ListSourcesThatAreFormulasStayWholeThroughASave) {
    XlsxFixture f;
    // The second source has a comma inside INDEX, so splitting at commas would tear it into two
    // items. The last, without quotes or calls, is split at its comma and its blank trimmed.
    f.sheet("<sheetData/><dataValidations>"
            "<dataValidation type=\"list\" sqref=\"B2:B5\"><formula1>INDIRECT($A2)</formula1></dataValidation>"
            "<dataValidation type=\"list\" sqref=\"C2:C5\"><formula1>Lists!$A$1:INDEX(Lists!$A:$A,"
            "COUNTA(Lists!$A:$A))</formula1></dataValidation>"
            "<dataValidation type=\"list\" sqref=\"D2\"><formula1>\"Yes,No\"</formula1></dataValidation>"
            "<dataValidation type=\"list\" sqref=\"E2\"><formula1>Yes, No</formula1></dataValidation>"
            "</dataValidations>",
            "Form");
    f.sheet("<sheetData/>", "Lists");
    // A formula is one item that starts with "=", which tells it from a literal choice; quoted
    // lists lose their quotes and become separate items.
    const QList<QStringList> expected = {{"=INDIRECT($A2)"},
                                         {"=Lists!$A$1:INDEX(Lists!$A:$A,COUNTA(Lists!$A:$A))"},
                                         {"Yes", "No"},
                                         {"Yes", "No"}};
    const LumeraDocument doc = open(f);
    // Checks both documents alike, so the writer has to produce sources that the reader sorts into
    // formulas and items in the same way again.
    for (const LumeraDocument& read : {doc, reopen(doc)}) {
        ASSERT_EQ(read.sheets[0].dataValidations.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            EXPECT_EQ(read.sheets[0].dataValidations[i].validationType.listValues, expected[i]) << i;
    }
}

// One sheet carries many kinds of detail, and two more have no names and are hidden. The sheet's
// size comes from its outermost cell and row, AD1 and the empty row 250, both beyond the minimum
// grid.
TEST(XlsxReader, SheetLayoutAndDetails) {
    XlsxFixture f;
    f.sheet(
        "<sheetPr><tabColor rgb=\"FF00B050\"/></sheetPr>"
        "<sheetViews><sheetView><pane xSplit=\"2\" ySplit=\"1\" state=\"frozen\"/></sheetView></sheetViews>"
        "<cols><col min=\"2\" max=\"4\" width=\"15.5\" customWidth=\"1\"/><col min=\"6\" max=\"6\" "
        "width=\"9\"/></cols>"
        "<sheetData>" +
            rowXml(1, "<c r=\"AD1\"><v>1</v></c>") + "<row r=\"3\" ht=\"30\" customHeight=\"0\"/>" +
            "<row r=\"4\" ht=\"30\"/><row r=\"5\" ht=\"45\" customHeight=\"true\"/>" + rowXml(250, "") +
            "</sheetData><mergeCells><mergeCell ref=\"B2:C3\"/><mergeCell ref=\"D4\"/></mergeCells>"
            "<dataValidations>"
            "<dataValidation type=\"list\" sqref=\"B2:B20\" promptTitle=\"Pick\" prompt=\"One of three\">"
            "<formula1>\"Yes,No, Maybe\"</formula1></dataValidation>"
            "<dataValidation type=\"whole\" sqref=\"D4\" prompt=\"Whole\"/>"
            "<dataValidation sqref=\"E1\"><formula1>1</formula1></dataValidation>"
            "<dataValidation type=\"list\" sqref=\"A1:A10 "
            "C1:C10\"><formula1>$A$1:$A$5</formula1></dataValidation>"
            "</dataValidations>",
        "Data & more");
    // Comments live in a part of their own. The third has an empty text and must not appear, and
    // the second is made of two runs that join to "A: rich".
    f.sheets[0].comments =
        "<comment ref=\"B3\" authorId=\"0\"><text><t>note</t></text></comment>"
        "<comment ref=\"C3\" authorId=\"0\"><text><r><t>A: </t></r><r><t>rich</t></r></text></comment>"
        "<comment ref=\"D3\" authorId=\"0\"><text><t></t></text></comment>";
    f.sheet(
        "<sheetViews><sheetView><pane xSplit=\"2400\" ySplit=\"1800\"/></sheetView></sheetViews><sheetData/>",
        QString());
    f.sheets[1].state = "hidden";
    f.sheet("<sheetData/>", QString());
    f.sheets[2].state = "veryHidden";
    const LumeraDocument doc = open(f);
    ASSERT_EQ(doc.sheets.size(), 3);
    const Sheet& s = doc.sheets[0];
    EXPECT_EQ(s.name, "Data & more");
    // AD is column index 29, hence 30 columns. The 250 rows come from a row element that holds no
    // cells at all.
    EXPECT_EQ(s.columnCount(), 30);
    EXPECT_EQ(s.rowCount(), 250);
    EXPECT_EQ(s.tabColorHex, "00B050");
    // xSplit counts columns and ySplit rows, so the values 2 and 1 would show the two being
    // swapped.
    EXPECT_EQ(s.frozenRows, 1);
    EXPECT_EQ(s.frozenColumns, 2);
    // A width is taken whether or not the file marks it custom.
    EXPECT_EQ(s.columnWidths, (ColumnRuns<double>{{1, 15.5}, {2, 15.5}, {3, 15.5}, {5, 9.0}}));
    // Only heights the file marks as set are kept; the others follow the content.
    EXPECT_EQ(s.rowHeights, (QMap<int, double>{{4, 45.0}}));
    // The second merge covers the single cell D4 and is dropped, as one cell merges nothing.
    EXPECT_EQ(s.mergedRegions, (QList<MergedRegion>{{1, 1, 2, 2}}));
    // Keys are column, then row, both zero-based: B3 is "1,2".
    EXPECT_EQ(s.cellComments, (QMap<QString, QString>{{"1,2", "note"}, {"2,2", "A: rich"}}));
    EXPECT_FALSE(s.isHidden);

    ASSERT_EQ(s.dataValidations.size(), 4);
    const DataValidationRule& list = s.dataValidations[0];
    EXPECT_EQ(list.validationType.kind, ValidationType::Kind::List);
    // The blank before "Maybe" belongs to the list's spelling and not to the item.
    EXPECT_EQ(list.validationType.listValues, (QStringList{"Yes", "No", "Maybe"}));
    EXPECT_TRUE(list.showDropdown);
    EXPECT_EQ(std::tie(list.startCol, list.startRow, list.endCol, list.endRow), std::make_tuple(1, 1, 1, 19));
    EXPECT_EQ(list.inputTitle, "Pick");
    EXPECT_EQ(list.inputMessage, "One of three");
    EXPECT_EQ(list.errorStyle, ValidationErrorStyle::Stop);
    const DataValidationRule& whole = s.dataValidations[1];
    EXPECT_EQ(whole.validationType.kind, ValidationType::Kind::WholeNumber);
    // The rule has a type but no formula, so neither bound is set; an invented 0 would turn a rule
    // kept for its message into a limit.
    EXPECT_FALSE(whole.validationType.min || whole.validationType.max);
    EXPECT_FALSE(whole.showDropdown);
    EXPECT_FALSE(whole.inputTitle);
    EXPECT_EQ(whole.inputMessage, "Whole");
    EXPECT_EQ(std::tie(whole.startCol, whole.startRow, whole.endCol, whole.endRow),
              std::make_tuple(3, 3, 3, 3));
    // No type is any value.
    EXPECT_EQ(s.dataValidations[2].validationType.kind, ValidationType::Kind::Any);
    const DataValidationRule& areas = s.dataValidations[3];
    // A plain range is held as it stands, without the "=" that other formula sources get.
    EXPECT_EQ(areas.validationType.listValues, QStringList{"$A$1:$A$5"});
    // The rule names two areas, A1:A10 and C1:C10. They make one rule, not two, and its corners
    // are those of the first area.
    EXPECT_EQ(std::tie(areas.startCol, areas.startRow, areas.endCol, areas.endRow),
              std::make_tuple(0, 0, 0, 9));

    // An empty name is replaced by "Sheet" and the position in the workbook, so the second sheet
    // is "Sheet 2".
    EXPECT_EQ(doc.sheets[1].name, "Sheet 2");
    EXPECT_EQ(doc.sheets[1].frozenRows, 0) << "a split pane is not frozen";
    EXPECT_EQ(doc.sheets[1].frozenColumns, 0);
    EXPECT_TRUE(doc.sheets[1].isHidden);
    EXPECT_EQ(doc.sheets[2].name, "Sheet 3");
    // Hidden and very hidden sheets both read as hidden.
    EXPECT_TRUE(doc.sheets[2].isHidden);
}

TEST(XlsxReader, UnnamedSheetsAndEmptyWorkbooks) {
    XlsxFixture two;
    // sheet() can be chained; both sheets are given an empty name, and the names made up for them
    // must differ.
    two.sheet("<sheetData/>", QString()).sheet("<sheetData/>", QString());
    const LumeraDocument doc = open(two);
    ASSERT_EQ(doc.sheets.size(), 2);
    EXPECT_EQ(doc.sheets[0].name, "Sheet 1");
    EXPECT_EQ(doc.sheets[1].name, "Sheet 2");

    // A workbook that lists no sheets is no workbook to open (a save would replace it with an empty one).
    EXPECT_EQ(openMessage(XlsxFixture().build()),
              "Could not open this XLSX file: The workbook part (xl/workbook.xml) lists no sheets.");
}

// A defined name is either one area on one sheet, held as corners, or anything else, held as
// formula text. The cases go through both forms, with quoted sheet names, names local to a sheet,
// and references that were deleted.
TEST(XlsxReader, DefinedNames) {
    XlsxFixture f;
    f.sheet("<sheetData/>", "Sheet1").sheet("<sheetData/>", "My Sheet").sheet("<sheetData/>", "It's");
    // Local has no sheet in its reference and takes the one its localSheetId names, index 1, "My
    // Sheet". The quoted 'It''s' stands for It's. The last name is a built-in one for the filter
    // and must not appear among the results.
    f.definedNames = "<definedName name=\"Rate\">Sheet1!$B$2</definedName>"
                     "<definedName name=\"Box\">'My Sheet'!$A$1:$C$3</definedName>"
                     "<definedName localSheetId=\"1\" name=\"Local\">$D$4</definedName>"
                     "<definedName name=\"Two\">Sheet1!$A$1:$A$2,Sheet1!$C$1</definedName>"
                     "<definedName name=\"Quote\">'It''s'!$E$5</definedName>"
                     "<definedName name=\"Const\">0.07</definedName>"
                     "<definedName name=\"Twice\">Sheet1!$A$1*2</definedName>"
                     "<definedName localSheetId=\"0\" name=\"Elsewhere\">'My Sheet'!$A$1</definedName>"
                     "<definedName name=\"Gone\">#REF!</definedName>"
                     "<definedName name=\"GoneThere\">Sheet1!#REF!</definedName>"
                     "<definedName name=\"PartGone\">#REF!*2</definedName>"
                     "<definedName name=\"Shifted\">SUM(#REF!,Sheet1!$B$1)</definedName>"
                     "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" "
                     "hidden=\"1\">Sheet1!$A$1:$B$9</definedName>";
    const LumeraDocument doc = open(f);
    struct Expected {
        const char* name;
        const char* sheet;
        int c1, r1, c2, r2;
        const char* formula; // a name that is no single area keeps its text
    };
    // Elsewhere is local to Sheet1 but points at another sheet: it keeps Sheet1 as its sheet and
    // the reference as text, since one sheet field cannot hold both. GoneThere loses its sheet,
    // because nothing is left there to refer to.
    const Expected expected[] = {
        {"Rate", "Sheet1", 1, 1, 1, 1, nullptr},
        {"Box", "My Sheet", 0, 0, 2, 2, nullptr},
        {"Local", "My Sheet", 3, 3, 3, 3, nullptr},
        {"Two", nullptr, 0, 0, 0, 0, "Sheet1!$A$1:$A$2,Sheet1!$C$1"},
        {"Quote", "It's", 4, 4, 4, 4, nullptr},
        {"Const", nullptr, 0, 0, 0, 0, "0.07"},
        {"Twice", nullptr, 0, 0, 0, 0, "Sheet1!$A$1*2"},
        {"Elsewhere", "Sheet1", 0, 0, 0, 0, "'My Sheet'!$A$1"},
        {"Gone", nullptr, 0, 0, 0, 0, "#REF!"}, // formulas reading it say #REF!, not #NAME?
        {"GoneThere", nullptr, 0, 0, 0, 0, "#REF!"},
        // An expression keeps what it says beside the deleted reference.
        {"PartGone", nullptr, 0, 0, 0, 0, "#REF!*2"},
        {"Shifted", nullptr, 0, 0, 0, 0, "SUM(#REF!,Sheet1!$B$1)"},
    };
    // Twelve names of thirteen are expected. The count must hold before the loop, which pairs
    // names and cases by position.
    ASSERT_EQ(doc.namedRanges.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const NamedRange& n = doc.namedRanges[qsizetype(i)];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(n.name, e.name);
        EXPECT_EQ(n.sheetName, e.sheet ? std::optional<QString>(e.sheet) : std::nullopt);
        EXPECT_EQ(n.formula, e.formula ? std::optional<QString>(e.formula) : std::nullopt);
        // The corners mean something only for a name without a formula; the zeros in the other
        // cases are fillers.
        if (!e.formula) {
            EXPECT_EQ(std::tie(n.startCol, n.startRow, n.endCol, n.endRow), std::tie(e.c1, e.r1, e.c2, e.r2));
        }
    }

    // Saved and read again, every name is the same.
    const LumeraDocument back = reopen(doc);
    ASSERT_EQ(back.namedRanges.size(), doc.namedRanges.size());
    // The reopened names are compared with those first read, so the order has to survive as well.
    // Sheets and formulas are compared for every name, including those that hold only #REF!.
    for (qsizetype i = 0; i < doc.namedRanges.size(); ++i) {
        SCOPED_TRACE(doc.namedRanges[i].name.toStdString());
        EXPECT_EQ(back.namedRanges[i].formula, doc.namedRanges[i].formula);
        EXPECT_EQ(back.namedRanges[i].sheetName, doc.namedRanges[i].sheetName);
        EXPECT_EQ(back.namedRanges[i].endRow, doc.namedRanges[i].endRow);
    }
}

TEST(XlsxReader, StylesBecomeSharedCellFormats) {
    XlsxFixture f;
    // The tables are reached by index: a cell's s picks an entry of cellXfs, which in turn picks a
    // font, fill, border and number format. cellStyleXfs and dxfs hold similar elements that must
    // not be counted among the cells' own, or each index after them would point to the wrong
    // entry.
    f.styles = "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000&quot;kg&quot;\"/></numFmts>"
               "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
               "<font><b val=\"0\"/><i/><u val=\"double\"/><strike val=\"false\"/><sz val=\"14\"/>"
               "<color rgb=\"FF0000FF\"/><name val=\"Arial\"/></font>"
               "<font><b/><color theme=\"1\"/></font><font/></fonts>"
               "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
               "patternType=\"gray125\"/></fill>"
               "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/><bgColor "
               "indexed=\"64\"/></patternFill></fill>"
               "</fills>"
               "<borders><border><left/><right/><top/><bottom/></border>"
               "<border><left style=\"thin\"/><top style=\"none\"/><bottom style=\"medium\"/></border>"
               "<border><bottom style=\"double\"/></border></borders>"
               "<cellStyleXfs><xf numFmtId=\"3\" fontId=\"2\"/></cellStyleXfs>"
               "<cellXfs>"
               "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
               "<xf numFmtId=\"14\" fontId=\"1\" fillId=\"2\" borderId=\"1\"><alignment "
               "horizontal=\"center\" wrapText=\"1\"/></xf>"
               "<xf numFmtId=\"7\" fontId=\"2\" fillId=\"1\" borderId=\"2\"><alignment "
               "horizontal=\"centerContinuous\"/></xf>"
               "<xf numFmtId=\"164\" fontId=\"9\"/>"
               "</cellXfs>"
               "<dxfs><dxf><font><u/></font></dxf></dxfs>";
    // A1 and B1 share style 1. C1 to E1 have styles 2, 3 and 0, F1 names a style far beyond the
    // four there are, and G1 names none.
    f.sheet("<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>45000</v></c><c r=\"B1\" s=\"1\"><v>2</v></c>"
            "<c r=\"C1\" s=\"2\"/><c r=\"D1\" s=\"3\"><v>1</v></c><c r=\"E1\" s=\"0\"/><c r=\"F1\" s=\"99\"/>"
            "<c r=\"G1\"/></row></sheetData>");
    const Sheet s = open(f).sheets[0];
    const CellFormat& a = s.cellAt(0, 0).format();
    EXPECT_EQ(s.cellAt(0, 0).formatPointer(), s.cellAt(0, 1).formatPointer())
        << "one pointer per style index";
    // The b element is present but switched off by its value, so its presence alone must not make
    // the font bold.
    EXPECT_FALSE(a.isBold);
    EXPECT_TRUE(a.isItalic);
    // Any kind of underline but none counts as underlined; the file has "double" here.
    EXPECT_TRUE(a.isUnderline);
    EXPECT_FALSE(a.isStrikethrough);
    EXPECT_EQ(a.fontSize, 14.0);
    EXPECT_EQ(a.fontName, "Arial");
    // The first two digits of the colour are its alpha and are cut off: FF0000FF becomes 0000FF.
    EXPECT_EQ(a.fontColor, "0000FF");
    EXPECT_EQ(a.fillColor, "FFFF00");
    EXPECT_EQ(a.numberFormatId, 14);
    // 14 is a built-in number format, so the file gives no code for it and the reader supplies the
    // text.
    EXPECT_EQ(a.numberFormat, "m/d/yyyy");
    EXPECT_TRUE(a.borderLeft);
    // A top border is listed with the style "none", which means there is no line.
    EXPECT_FALSE(a.borderTop);
    EXPECT_TRUE(a.borderBottom);
    // Bottom lines have a second flag for thickness: "medium" sets it, while the "double" of style
    // 2 below gives a plain bottom border.
    EXPECT_TRUE(a.borderThickBottom);
    EXPECT_EQ(a.alignment, CellAlignment::Center);
    EXPECT_TRUE(a.wrapText);
    EXPECT_TRUE(a.isLocked);

    const CellFormat& c = s.cellAt(0, 2).format();
    EXPECT_TRUE(c.isBold);
    EXPECT_FALSE(c.isUnderline) << "differential fonts are not cell fonts";
    EXPECT_FALSE(c.fontColor) << "theme colours give none";
    EXPECT_FALSE(c.fillColor) << "gray125 without colours";
    EXPECT_EQ(c.numberFormatId, 7);
    // This built-in format gets no text of its own; its id is kept, so nothing of the file's
    // choice is lost.
    EXPECT_FALSE(c.numberFormat);
    EXPECT_TRUE(c.borderBottom);
    EXPECT_FALSE(c.borderThickBottom);
    // centerContinuous has no counterpart among the alignments and falls back to General.
    EXPECT_EQ(c.alignment, CellAlignment::General);

    const CellFormat& d = s.cellAt(0, 3).format();
    EXPECT_EQ(d.numberFormat, "0.000\"kg\"");
    EXPECT_EQ(d.numberFormatId, 164);
    // Style 3 names font 9 where the table holds four. The format keeps its number code and just
    // goes without a font name.
    EXPECT_FALSE(d.fontName) << "a font index beyond the table";
    EXPECT_EQ(s.cellAt(0, 4).format().numberFormat, "General");
    EXPECT_EQ(s.cellAt(0, 5).format(), CellFormat()) << "a style the file lacks is the plain one";
    // Compared by pointer, not by content: a cell without a style uses the one default format
    // object and allocates none.
    EXPECT_EQ(s.cellAt(0, 6).formatPointer(), CellFormat::defaultFormat());
}

TEST(XlsxReader, RepairsDoubledDeclarations) {
    XlsxFixture f;
    f.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>", "Fixed");
    const QByteArray decl = OOXMLArchiveWriter::kXmlDeclaration;
    // Puts three XML declarations before the workbook part, where XML allows one at the very
    // start. One repetition is repaired, not any number.
    f.workbookDeclaration = QString::fromUtf8(decl + "\n" + decl + "\n" + decl);
    const QByteArray broken = f.build();
    EXPECT_NE(openMessage(broken), "(opened)") << "three declarations become two: still rejected";

    f.workbookDeclaration = QString::fromUtf8(decl + "\n" + decl);
    // With two declarations the repair leaves a single one, and both the sheet's name and its cell
    // are read as from a sound file.
    const LumeraDocument doc = open(f);
    EXPECT_EQ(doc.sheets[0].name, "Fixed");
    EXPECT_EQ(doc.sheets[0].cellAt(0, 0).value(), "1");
}

// Runs a table of damaged, impossible or oversized files through openMessage() and compares the
// whole message, so a case fails both when the file opens and when the wrong reason is given. The
// packages are built first and the table follows, because some expected messages depend on the
// size of the finished bytes.
TEST(XlsxReader, BadInputGetsTheOpenMessages) {
    const QString archiveMessage = "The file is not a valid XLSX archive. It may be corrupted or truncated.";
    const QString xmlMessage = "The file contains invalid XML data. A worksheet may be corrupted.";
    const QString prefix = "Could not open this XLSX file: ";
    auto sheetWith = [](const QString& body) {
        XlsxFixture f;
        f.sheet(body);
        return f.build();
    };
    // Ten thousand elements opened inside each other and never closed; the parser has to give up
    // with a message and not exhaust the stack.
    QString deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<x>";
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    XlsxFixture badStrings;
    badStrings.sharedStrings = "<si><t>unclosed</si>";
    badStrings.sheet("<sheetData/>");
    XlsxFixture manySheets;
    // One sheet more than the 10,000 allowed.
    for (int i = 0; i < 10001; ++i)
        manySheets.sheets.append({QString(), QString(), QString(), std::nullopt, std::nullopt, {}, {}});
    XlsxFixture missingSheet;
    missingSheet.sheet("<sheetData/>");
    QByteArray withoutSheet;
    {
        // The package is copied part by part without the worksheet. The workbook still lists the
        // sheet, so this is a missing part and not a shorter workbook.
        auto archive = OOXMLArchive::fromData(missingSheet.build()).take();
        OOXMLArchiveWriter w;
        for (const QString& path : archive->listEntries())
            if (path != "xl/worksheets/sheet1.xml")
                w.addPart(path, archive->readPart(path).value());
        withoutSheet = w.writeToData().take();
    }
    // The workbook part missing or cut short.
    const auto replacingWorkbook = [](const std::optional<QByteArray>& workbook) {
        XlsxFixture f;
        f.sheet("<sheetData/>");
        auto archive = OOXMLArchive::fromData(f.build()).take();
        OOXMLArchiveWriter w;
        for (const QString& path : archive->listEntries())
            if (path != "xl/workbook.xml")
                w.addPart(path, archive->readPart(path).value());
            else if (workbook)
                w.addPart(path, *workbook);
        return w.writeToData().take();
    };
    const QByteArray withoutWorkbook = replacingWorkbook(std::nullopt);
    // Ends in the middle of an attribute name, so the parser meets the end of the data inside a
    // tag.
    const QByteArray cutWorkbook = replacingWorkbook(
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets><sheet name="A" sh)");
    XlsxFixture doctype;
    doctype.sheet({});
    // Expanded, the cell would hold only 48 characters, six times eight. The size is not the
    // point: the declaration itself is refused.
    doctype.sheets[0].whole = "<!DOCTYPE w [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
                              "<worksheet><sheetData><row><c><v>&b;</v></c></row></sheetData></worksheet>";
    // A bomb: the workbook's entry claims to inflate to 2 GiB. (A worksheet is
    // read as it inflates, bounded by its cells, whatever its entry claims.)
    QByteArray bomb = sheetWith("<sheetData/>");
    // Walks the ZIP central directory, whose entries start with this signature. The file name lies
    // 46 bytes into an entry, and "xl/workbook.xml" is 15 bytes long; the uncompressed size is the
    // four bytes at offset 24, low byte first, here set to 0x7FFFFFFF.
    for (qsizetype at = bomb.indexOf("PK\x01\x02"); at >= 0; at = bomb.indexOf("PK\x01\x02", at + 4)) {
        if (bomb.mid(at + 46, 15) == "xl/workbook.xml")
            bomb.replace(at + 24, 4, QByteArray("\xff\xff\xff\x7f", 4));
    }
    QByteArray truncated = sheetWith("<sheetData/>");
    // The end of a ZIP file holds the record that locates its directory, 22 bytes when it has no
    // comment, so without the last 40 bytes the entries can no longer be found.
    truncated.chop(40);
    // Entity declarations in the shared strings name the declarations, not the part.
    QByteArray entities;
    {
        XlsxFixture f;
        f.sharedStrings = "<si><t>a</t></si>";
        f.sheet("<sheetData/>");
        auto archive = OOXMLArchive::fromData(f.build()).take();
        OOXMLArchiveWriter w;
        for (const QString& path : archive->listEntries())
            w.addPart(path,
                      path == "xl/sharedStrings.xml"
                          ? QByteArray("<!DOCTYPE sst [<!ENTITY e \"x\">]><sst><si><t>&e;</t></si></sst>")
                          : archive->readPart(path).value());
        entities = w.writeToData().take();
    }
    const QString declarations = "The file contains XML document type or entity declarations, which are not "
                                 "allowed, so it can’t be opened.";
    // One text past the cap, in a worksheet and in the shared strings.
    const QString longText(17 << 20, u'x');
    XlsxFixture longInStrings;
    longInStrings.sharedStrings = "<si><t>" + longText + "</t></si>";
    longInStrings.sheet("<sheetData/>");
    const QString tooLong = prefix + "A text in the file is longer than 16 MB.";
    // Texts and scenarios far beyond what a file this small may hold, each
    // text within what one may hold.
    // (Texts that differ: a text repeated is held, and charged, once.)
    const auto inlineText = [](char16_t first) {
        return "<is><t>" + QString(first) + QString(12 << 20, u'i') + "</t></is>";
    };
    const QString longInlineRows = rowXml(1, "<c r=\"A1\" t=\"inlineStr\">" + inlineText(u'a') + "</c>") +
                                   rowXml(2, "<c r=\"A2\" t=\"inlineStr\">" + inlineText(u'b') + "</c>") +
                                   rowXml(3, "<c r=\"A3\" t=\"inlineStr\">" + inlineText(u'c') + "</c>");
    XlsxFixture manyStrings;
    // These three items are identical and are refused all the same: unlike inline texts, the items
    // of the table are charged one by one.
    manyStrings.sharedStrings = QString("<si><t>" + QString(12 << 20, u's') + "</t></si>").repeated(3);
    manyStrings.sheet("<sheetData/>");
    // Refused with what a file of their size may hold.
    const QByteArray inlinePast = sheetWith("<sheetData>" + longInlineRows + "</sheetData>");
    const QByteArray stringsPast = manyStrings.build();
    // Items of one character, each charged what it holds beside its text:
    // refused long before the item limit.
    XlsxFixture tinyStrings;
    tinyStrings.sharedStrings = QStringLiteral("<si><t>a</t></si>").repeated(1'500'000);
    tinyStrings.sheet("<sheetData/>");
    const QByteArray tinyPast = tinyStrings.build();
    // The limits depend on the size of the file, so the expected figures are worked out from the
    // bytes of that very package. This is why the refused packages are kept in variables and not
    // built inside the table.
    const auto figures = [](const QByteArray& bytes) {
        return InputBudget(bytes.size()).figures(InputBudget::Kind::Characters) + u'.';
    };
    // Validation rules whose bounds, list items or messages hold the text:
    // charged as a sheet's other texts.
    const auto rules = [&](const QString& rule) {
        return sheetWith("<sheetData/><dataValidations count=\"3\">" + rule.repeated(3) + "</dataValidations>");
    };
    const QString ruleText = QString(12 << 20, u'1');
    const QByteArray boundsPast =
        rules("<dataValidation type=\"whole\" sqref=\"A1\"><formula1>" + ruleText + "</formula1></dataValidation>");
    // Over six million items of one character each, so the weight lies in the number of items and
    // not in long texts.
    const QByteArray itemsPast = rules("<dataValidation type=\"list\" sqref=\"A1\"><formula1>\"" +
                                       QString("x,").repeated(6 << 20) + "\"</formula1></dataValidation>");
    const QByteArray messagesPast = rules("<dataValidation type=\"whole\" sqref=\"A1\" error=\"" + ruleText +
                                          "\"><formula1>0</formula1></dataValidation>");
    // Names' formulas, and list rules reading a name, which hold its items
    // as their own.
    XlsxFixture longNames;
    // The same name is defined three times with a formula of over 12 million characters; each is
    // charged, whether or not the names are alike.
    longNames.definedNames = QString("<definedName name=\"n\">" + QString(12 << 20, u'1') + "</definedName>").repeated(3);
    longNames.sheet("<sheetData/>");
    const QByteArray namesPast = longNames.build();
    XlsxFixture listsThroughName;
    // The constant has 100,001 items in about 200,000 characters. Twenty rules that each take a
    // copy hold over two million items, so what a small file turns into is charged, not what it
    // spells out.
    listsThroughName.definedNames =
        "<definedName name=\"Choices\">{\"x\"" + QString(",1").repeated(100000) + "}</definedName>";
    listsThroughName.sheet("<sheetData/><dataValidations count=\"20\">" +
                           QString("<dataValidation type=\"list\" sqref=\"A1\"><formula1>Choices</formula1>"
                                   "</dataValidation>")
                               .repeated(20) +
                           "</dataValidations>");
    const QByteArray listsPast = listsThroughName.build();
    // 13 scenarios of 32,768 cells make 425,984 input cells, which compress to very little because
    // they repeat.
    const QString scenarioBomb =
        "<sheetData/><scenarios>" +
        QString("<scenario name=\"s\">" + QString("<inputCells r=\"A1\" val=\"1\"/>").repeated(32768) +
                "</scenario>")
            .repeated(13) +
        "</scenarios>";
    // An entity XML does not define, and bytes that are not UTF-8, each named.
    XlsxFixture undefinedInStrings;
    // XML defines five entities of its own, such as &amp;; &foo; is none of them and nothing
    // declares it.
    undefinedInStrings.sharedStrings = "<si><t>a &foo; b</t></si>";
    undefinedInStrings.sheet("<sheetData/>");
    // The bad bytes go in after the package is built, in place of a marker, because a QString
    // cannot carry them through the conversion to UTF-8. The byte 0xFF never occurs in UTF-8.
    QByteArray badUtf8InStrings;
    {
        XlsxFixture f;
        f.sharedStrings = "<si><t>a MARK b</t></si>";
        f.sheet("<sheetData/>");
        auto archive = OOXMLArchive::fromData(f.build()).take();
        OOXMLArchiveWriter w;
        for (const QString& path : archive->listEntries())
            w.addPart(path, archive->readPart(path).value().replace("MARK", "\xff\xfe"));
        badUtf8InStrings = w.writeToData().take();
    }
    // Here 0xC3 announces a sequence of two bytes, but 0x28 cannot be the second. The other case
    // uses bytes that cannot start a sequence at all.
    QByteArray badUtf8InSheet;
    {
        XlsxFixture f;
        f.sheet("<sheetData>" + rowXml(1, "<c r=\"A1\" t=\"inlineStr\"><is><t>MARK</t></is></c>") +
                "</sheetData>");
        auto archive = OOXMLArchive::fromData(f.build()).take();
        OOXMLArchiveWriter w;
        for (const QString& path : archive->listEntries())
            w.addPart(path, archive->readPart(path).value().replace("MARK", "\xc3\x28"));
        badUtf8InSheet = w.writeToData().take();
    }
    // A worksheet large enough to be read in pieces, its bytes no longer matching its CRC-32.
    QString manyRows;
    for (int r = 1; r <= 100000; ++r)
        manyRows += rowXml(r, QStringLiteral("<c r=\"A%1\"><v>%1</v></c>").arg(r));
    const QByteArray wrongCrc = packagedamage::withWrongCrc(
        sheetWith("<sheetData>" + manyRows + "</sheetData>"), "xl/worksheets/sheet1.xml");
    // Adds a styles part, so that there is one whose checksum can be damaged in the cases below.
    XlsxFixture styled;
    styled.styles = "<cellXfs count=\"1\"><xf numFmtId=\"0\"/></cellXfs>";
    styled.sheet("<sheetData/>");
    // Messages about a particular place start with the common prefix, while those about the
    // archive, the XML or its encoding stand alone. The limits are tried one step beyond: row
    // 1048577 after the last row 1048576, and column XFE after XFD. A row of 99999999999, too big
    // for 32 bits, must be quoted in full and not wrapped round.
    const Case cases[] = {
        {"not a zip", "hello, world", archiveMessage},
        {"a large worksheet whose CRC-32 does not match", wrongCrc,
         prefix + "Damaged entry in archive: xl/worksheets/sheet1.xml (CRC error)"},
        {"styles whose CRC-32 does not match", packagedamage::withWrongCrc(styled.build(), "xl/styles.xml"),
         prefix + "The styles part (xl/styles.xml) is damaged: Damaged entry in archive: xl/styles.xml (CRC "
                  "error)"},
        {"workbook relationships whose CRC-32 does not match",
         packagedamage::withWrongCrc(styled.build(), "xl/_rels/workbook.xml.rels"),
         prefix +
             "The workbook’s relationships part (xl/_rels/workbook.xml.rels) is damaged: Damaged entry in "
             "archive: xl/_rels/workbook.xml.rels (CRC error)"},
        {"package relationships whose CRC-32 does not match",
         packagedamage::withWrongCrc(styled.build(), "_rels/.rels"),
         prefix + "The package’s relationships part (_rels/.rels) is damaged: Damaged entry in archive: "
                  "_rels/.rels (CRC error)"},
        {"an undefined entity in the shared strings", undefinedInStrings.build(),
         "The file’s shared strings use an XML entity that is not defined, so the file can’t be opened."},
        {"an undefined entity in a worksheet",
         sheetWith("<sheetData>" + rowXml(1, "<c r=\"A1\" t=\"inlineStr\"><is><t>&foo;</t></is></c>") +
                   "</sheetData>"),
         "The file uses an XML entity that is not defined, so it can’t be opened."},
        {"bytes that are not UTF-8 in the shared strings", badUtf8InStrings,
         "The file’s shared strings contain text that is not valid UTF-8, so the file can’t be opened."},
        {"bytes that are not UTF-8 in a worksheet", badUtf8InSheet,
         "The file contains text that is not valid UTF-8, so it can’t be opened."},
        {"truncated", truncated, archiveMessage},
        {"zip bomb", bomb, archiveMessage},
        {"missing worksheet", withoutSheet,
         prefix + "The part of sheet “Sheet1” (xl/worksheets/sheet1.xml) is missing from the file."},
        {"missing workbook part", withoutWorkbook,
         prefix + "The workbook part (xl/workbook.xml) is missing from the file."},
        {"cut workbook part", cutWorkbook,
         prefix + "The workbook part (xl/workbook.xml) is damaged: XML parse error at line 1, column 85: "
                  "unclosed token"},
        {"broken worksheet", sheetWith("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</c></row></sheetData>"),
         xmlMessage},
        {"doctype", doctype.build(), declarations},
        {"entities in the shared strings", entities, declarations},
        {"deep nesting", sheetWith(deep), xmlMessage},
        {"negative row", sheetWith("<sheetData>" + rowXml(-5, "") + "</sheetData>"),
         prefix + "A worksheet names row -5; rows run from 1 to 1048576."},
        {"huge row", sheetWith("<sheetData><row r=\"99999999999\"/></sheetData>"),
         prefix + "A worksheet names row 99999999999; rows run from 1 to 1048576."},
        {"row past the last", sheetWith("<sheetData>" + rowXml(1048577, "") + "</sheetData>"),
         prefix + "A worksheet names row 1048577; rows run from 1 to 1048576."},
        {"row not a number", sheetWith("<sheetData><row r=\"12a\"/></sheetData>"),
         prefix + "A worksheet names a row by something other than its number."},
        {"column past XFD",
         sheetWith("<sheetData>" + rowXml(1, "<c r=\"XFE1\"><v>1</v></c>") + "</sheetData>"),
         prefix + "A worksheet names a cell beyond the last column (XFD)."},
        {"too many sheets", manySheets.build(), prefix + "The workbook lists more than 10,000 sheets."},
        {"shared strings", badStrings.build(),
         prefix +
             "its shared strings part is damaged (XML parsing failed: XML parse error at line 2, column 89: "
             "mismatched tag)"},
        {"a long text in a cell",
         sheetWith("<sheetData>" +
                   rowXml(1, "<c r=\"A1\" t=\"inlineStr\"><is><t>" + longText + "</t></is></c>") +
                   "</sheetData>"),
         tooLong},
        {"a long text in the shared strings", longInStrings.build(), tooLong},
        {"inline texts past the file's share", inlinePast,
         prefix + "The file holds more text than a workbook can open: " + figures(inlinePast)},
        {"shared strings past the file's share", stringsPast,
         prefix + "The shared strings hold more text than a workbook can open: " + figures(stringsPast)},
        {"tiny shared strings past the file's share", tinyPast,
         prefix + "The shared strings hold more text than a workbook can open: " + figures(tinyPast)},
        {"validation bounds past the file's share", boundsPast,
         prefix + "The file holds more text than a workbook can open: " + figures(boundsPast)},
        {"validation list items past the file's share", itemsPast,
         prefix + "The file holds more text than a workbook can open: " + figures(itemsPast)},
        {"validation messages past the file's share", messagesPast,
         prefix + "The file holds more text than a workbook can open: " + figures(messagesPast)},
        {"names past the file's share", namesPast,
         prefix + "The file holds more text than a workbook can open: " + figures(namesPast)},
        {"list rules through a name past the file's share", listsPast,
         prefix + "The file holds more text than a workbook can open: " + figures(listsPast)},
        {"scenarios past the file's share", sheetWith(scenarioBomb),
         prefix + "The file's scenarios hold more cells and values than a workbook can open."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openMessage(c.bytes), c.message);
    }
}

// A single value in the last possible cell sets the sheet's size to 1048576 rows by 16384 columns.
// Storing that whole grid would take over 17 billion cells, so the size must be kept apart from
// the cells that exist.
TEST(XlsxReader, FarCornerCellOpensSmall) {
    XlsxFixture f;
    f.sheet("<sheetData>" + rowXml(1048576, "<c r=\"XFD1048576\"><v>7</v></c>") + "</sheetData>");
    const LumeraDocument doc = open(f);
    const Sheet& s = doc.sheets[0];
    EXPECT_EQ(s.rowCount(), 1048576);
    EXPECT_EQ(s.columnCount(), 16384);
    EXPECT_EQ(s.cellAt(1048575, 16383).value(), "7");
    // The first row holds nothing, which shows that the rows before the cell were not filled in.
    EXPECT_TRUE(s.storedRow(0).empty());
}

TEST(XlsxReader, ReadsBackWhatTheWriterWrites) {
    Sheet s = LumeraDocument::newSheet("Data");
    // Texts that need care on the way out: XML 1.0 does not allow the bell character, so it is
    // written in the _xHHHH_ form, and a typed "_x0041_" must be protected or it would come back
    // as "A". The others cover line breaks, markup, trailing zeros and characters beyond ASCII.
    const QString texts[] = {
        QString("bell\x07here"),     "keep _x0041_ as typed", "line1\nline2", "A&B <tag> \"q\"", "0.1000",
        QString::fromUtf8("größe 😀")};
    for (int i = 0; i < int(std::size(texts)); ++i) {
        s.cellPtr(i, 0)->setValue(texts[i]);
        s.cellPtr(i, 0)->setComputedValue(texts[i]);
    }
    s.cellPtr(0, 1)->setValue("2");
    s.cellPtr(1, 1)->setValue("3");
    // The result is set by hand as 2+3, since nothing here recalculates; the reader must bring
    // back both the formula and this value.
    s.cellPtr(2, 1)->setFormula("SUM(B1:B2)");
    s.cellPtr(2, 1)->setComputedValue("5");
    s.cellPtr(0, 1)->editFormat([](CellFormat& f) {
        f.isBold = true;
        f.fillColor = "FFFF00";
        f.numberFormatId = 14;
        f.numberFormat = "m/d/yyyy";
    });
    // The key is made from column 1 and row 2, the cell B3.
    s.cellComments.insert(Sheet::commentKey(1, 2), "a note & more");
    s.mergedRegions.append({3, 3, 4, 4});
    s.frozenRows = 1;
    s.frozenColumns = 1;
    s.columnWidths.insert(2, 20.5);
    s.rowHeights.insert(4, 30);
    s.tabColorHex = "00B050";
    DataValidationRule rule;
    rule.validationType.kind = ValidationType::Kind::List;
    rule.validationType.listValues = {"Yes", "No"};
    // The rule covers F2:F10, one column with rows 1 to 9.
    rule.startCol = rule.endCol = 5;
    rule.startRow = 1;
    rule.endRow = 9;
    s.dataValidations.append(rule);
    Sheet hidden = LumeraDocument::newSheet("Hidden");
    hidden.isHidden = true;
    // The document holds copies of the sheets, so s stays available as the expected side of the
    // comparisons below.
    LumeraDocument doc(QList<Sheet>{s, hidden});
    NamedRange name;
    name.name = "Total";
    name.sheetName = "Data";
    name.startCol = name.endCol = 1;
    name.startRow = 0;
    name.endRow = 1;
    doc.namedRanges.append(name);

    // Written through the codec table and not by calling XlsxWriter as reopen() does, so that way
    // of reaching the writer is covered too.
    const Result<QByteArray> bytes = SpreadsheetCodecs::builtin().writeXlsx(doc);
    ASSERT_TRUE(bytes.ok());
    const Result<LumeraDocument> back = XlsxReader::read(bytes.value());
    ASSERT_TRUE(back.ok()) << back.error().description.toStdString();
    const LumeraDocument& d = back.value();
    ASSERT_EQ(d.sheets.size(), 2);
    const Sheet& r = d.sheets[0];
    EXPECT_EQ(r.name, "Data");
    for (int i = 0; i < int(std::size(texts)); ++i)
        EXPECT_EQ(r.cellAt(i, 0).value(), texts[i]) << i;
    EXPECT_EQ(r.cellAt(2, 1).formula(), "SUM(B1:B2)");
    EXPECT_EQ(r.cellAt(2, 1).computedValue(), "5");
    const CellFormat& f = r.cellAt(0, 1).format();
    EXPECT_TRUE(f.isBold);
    EXPECT_EQ(f.fillColor, "FFFF00");
    EXPECT_EQ(f.numberFormatId, 14);
    // Whole collections are compared with the source sheet, which also shows that the round trip
    // adds no entries.
    EXPECT_EQ(r.cellComments, s.cellComments);
    EXPECT_EQ(r.mergedRegions, s.mergedRegions);
    EXPECT_EQ(r.frozenRows, 1);
    EXPECT_EQ(r.frozenColumns, 1);
    // Read by index, so a width or height shifted by one between the file's count from 1 and ours
    // would show.
    EXPECT_EQ(r.columnWidths.value(2), 20.5);
    EXPECT_EQ(r.rowHeights.value(4), 30.0);
    EXPECT_EQ(r.tabColorHex, "00B050");
    ASSERT_EQ(r.dataValidations.size(), 1);
    EXPECT_EQ(r.dataValidations[0].validationType.listValues, (QStringList{"Yes", "No"}));
    EXPECT_EQ(std::tie(r.dataValidations[0].startRow, r.dataValidations[0].endRow), std::make_tuple(1, 9));
    EXPECT_EQ(d.sheets[1].name, "Hidden");
    EXPECT_TRUE(d.sheets[1].isHidden);
    ASSERT_EQ(d.namedRanges.size(), 1);
    EXPECT_EQ(d.namedRanges[0].name, "Total");
    EXPECT_EQ(d.namedRanges[0].sheetName, "Data");
    EXPECT_EQ(std::tie(d.namedRanges[0].startRow, d.namedRanges[0].endRow), std::make_tuple(0, 1));
}

// Inline strings are held as each cell's own text (repeated short ones share
// one): they read, compare, look up and count exactly as the same texts from
// the shared-strings table or typed in do.
TEST(XlsxReader, InlineStringsEqualTheSameSharedAndTypedTexts) {
    const auto inl = [](const QString& ref, const QString& text) {
        return QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(ref, text);
    };
    XlsxFixture f;
    f.sharedStrings = "<si><t>pear</t></si>";
    const QString longText(40, u'q'); // past what the reader keeps for sharing
    // "pear" arrives in four ways: twice as a plain inline string, once from the shared table and
    // once split into two runs. Each formula in row 4 compares or counts across these.
    f.sheet("<sheetData>" +
            rowXml(1, inl("A1", "pear") + "<c r=\"B1\" t=\"s\"><v>0</v></c>" + inl("C1", "1.5")) +
            rowXml(2, inl("A2", "pear") +
                          "<c r=\"B2\" t=\"inlineStr\"><is><r><t>pe</t></r><r><t>ar</t></r></is></c>" +
                          inl("C2", longText)) +
            rowXml(3, inl("A3", "plum") + inl("C3", longText)) +
            rowXml(4, "<c r=\"A4\"><f>A1=B1</f></c><c r=\"B4\"><f>COUNTIF(A1:B3,\"pear\")</f></c>"
                      "<c r=\"C4\"><f>MATCH(\"plum\",A1:A3,0)</f></c><c r=\"D4\"><f>C2=C3</f></c>"
                      "<c r=\"E4\"><f>C1*2</f></c><c r=\"F4\"><f>EXACT(B2,A2)</f></c>") +
            "</sheetData>");
    LumeraDocument doc = open(f);
    Sheet& s = doc.sheets[0];
    Cell typed;
    // The typed text in A5 is the fifth source and is compared with the inline one in A2.
    typed.setText("pear");
    s.setCell(4, 0, typed);
    Cell compare;
    compare.setFormula("A5=A2");
    s.setCell(4, 1, compare);
    ASSERT_TRUE(WorkbookRecalc::recalculateAll(doc));
    EXPECT_EQ(s.cellAt(0, 0).text(), "pear");
    EXPECT_EQ(s.cellAt(1, 1).text(), "pear");
    EXPECT_EQ(s.cellAt(2, 2).text(), longText);
    // It looks like the number 1.5 but was written as a string, so its kind must not follow its
    // looks.
    EXPECT_EQ(s.cellAt(0, 2).kind(), CellKind::Text) << "an inline string stays a text";
    EXPECT_EQ(s.cellAt(3, 0).computedValue(), "TRUE");
    // A1, B1, A2 and B2 match; A3 is "plum" and B3 is empty.
    EXPECT_EQ(s.cellAt(3, 1).computedValue(), "4");
    EXPECT_EQ(s.cellAt(3, 2).computedValue(), "3");
    EXPECT_EQ(s.cellAt(3, 3).computedValue(), "TRUE");
    // 1.5 times 2.
    EXPECT_EQ(s.cellAt(3, 4).computedValue(), "3") << "a text reads as its number in arithmetic";
    EXPECT_EQ(s.cellAt(3, 5).computedValue(), "TRUE");
    EXPECT_EQ(s.cellAt(4, 1).computedValue(), "TRUE") << "a typed text equals an inline one";

    // Copies, edits and a save keep the texts.
    Cell copy = s.cellAt(2, 2);
    Cell other;
    other.setText("other");
    s.setCell(2, 2, other);
    EXPECT_EQ(copy.text(), longText);
    const LumeraDocument back = reopen(doc);
    EXPECT_EQ(back.sheets[0].cellAt(1, 0).text(), "pear");
    // C2 still has the long text: replacing C3, which held the same one, did not reach it.
    EXPECT_EQ(back.sheets[0].cellAt(1, 2).text(), longText);
}

// A chart sheet holds no cells: it is named in the note (and so asked about
// before a save), never dropped without a word.
TEST(XlsxReader, ChartSheetsAreNamedNotDropped) {
    XlsxFixture f;
    f.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>", "Data");
    f.sheet("<sheetViews/>", "Chart1");
    // The fixture's usual worksheet XML is replaced as a whole, because a chart sheet has another
    // root element.
    f.sheets[1].whole = "<chartsheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>";
    f.sheets[1].kind = "chartsheet";
    f.sheet("<sheetData/>", "Old");
    f.sheets[2].kind = "dialogsheet";
    const LumeraDocument doc = open(f);
    // Three sheets are listed and one remains. The two others are counted by kind, so the note
    // tells a chart sheet from one that cannot be read at all.
    ASSERT_EQ(doc.sheets.size(), 1);
    EXPECT_EQ(doc.sheets[0].name, "Data");
    EXPECT_EQ(doc.notKept, (QStringList{"1 chart sheet", "1 sheet of a kind Lumera cannot read"}));
    // The saved file holds only the Data sheet, so reading it back has nothing left to report.
    EXPECT_TRUE(reopen(doc).notKept.isEmpty());
}

// Old macro modules are listed as very hidden sheets without a part: they
// are left out and named; a visible sheet without its part is damage.
TEST(XlsxReader, VeryHiddenSheetsWithoutAPartAreLeftOut) {
    XlsxFixture f;
    f.sheet("<sheetData/>", "Code");
    // With its kind cleared the sheet is listed in the workbook but names no part.
    f.sheets[0].kind.clear();
    f.sheets[0].state = "veryHidden";
    f.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>", "Data");
    f.sheet("<sheetData/>", "Module2");
    f.sheets[2].kind.clear();
    f.sheets[2].state = "veryHidden";
    // The id counts the sheets as the file lists them, where Data is second. It is the first sheet
    // of the document once Code is left out, so the id has to be matched to the sheet and not used
    // as an index into what was kept.
    f.definedNames = "<definedName name=\"Here\" localSheetId=\"1\">Data!$A$1</definedName>";
    const LumeraDocument doc = open(f);
    ASSERT_EQ(doc.sheets.size(), 1);
    EXPECT_EQ(doc.sheets[0].name, "Data");
    EXPECT_EQ(doc.notKept, (QStringList{"1 very hidden sheet “Code” listed without its part (left out)",
                                        "1 very hidden sheet “Module2” listed without its part (left out)"}));
    ASSERT_EQ(doc.namedRanges.size(), 1);
    EXPECT_EQ(doc.namedRanges[0].sheetName.value_or(""), "Data");

    // Only the state changes, so the refusal below rests on the sheet now being visible.
    f.sheets[2].state.clear();
    const Result<LumeraDocument> refused = XlsxReader::read(f.build());
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().description.contains(u"lists sheet “Module2” without naming its part"))
        << refused.error().description.toStdString();
}

// A table's cells open as plain cells, named in the note; formulas that name
// its parts name the cells those parts are, so they compute and save as
// other programs read them.
TEST(XlsxReader, TableReferencesReadAsTheirCells) {
    const QString main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    // Builds a table part from its name, area, extra attributes and columns. The column list goes
    // in last, so nothing in a column's name is taken for a place marker.
    const auto table = [&](const QString& name, const QString& ref, const QString& extra, const QStringList& columns) {
        QString list;
        for (const QString& c : columns)
            list += QStringLiteral("<tableColumn id=\"1\" name=\"%1\"/>").arg(c);
        return QStringLiteral("<table xmlns=\"%1\" id=\"1\" name=\"%2\" displayName=\"%2\" ref=\"%3\"%4>"
                              "<autoFilter ref=\"%3\"/><tableColumns count=\"%5\">%6</tableColumns></table>")
            .arg(main, name, ref, extra)
            .arg(columns.size())
            .arg(list);
    };
    // An empty second text means that the formula must stay as it is. {r} stands for the row of
    // the cell that holds the formula, which only "this row" references use.
    const struct {
        const char* file;
        const char* read;
    } cases[] = {
        {"SUM(Table1[Qty])", "SUM($B$2:$B$4)"},
        {"SUM(table1[[#All],[Qty]])", "SUM($B$1:$B$4)"},
        {"COUNTA(Table1[#Headers])", "COUNTA($A$1:$C$1)"},
        {"SUM(Table1[[#Headers],[#Data],[Price]])", "SUM($C$1:$C$4)"},
        {"SUM(Table1[[Qty]:[Price]])", "SUM($B$2:$C$4)"},
        {"Table1[[#This Row],[Qty]]*Table1[@Price]", "$B{r}*$C{r}"}, // the formula's own row
        {"SUM(Table2[Unit '[kg']])", "SUM($F$2:$F$3)"},
        {"Table2[[#Totals],[Unit '[kg']]]", "$F$4"},
        {"ROWS(Table1)+ROWS(Table1[])", "ROWS($A$2:$C$4)+ROWS($A$2:$C$4)"},
        {"\"Table1[Qty]\"&Table1x", ""}, // a text, and another name, stay
        {"SUM(Table1[#Totals])", "SUM(#REF!)"},
        {"SUM(Table1[Nope])", "SUM(#REF!)"},
        // A name's blanks are its own; an escaped "#" starts a name.
        {"SUM(Table3[[the two ]])", "SUM($L$2:$L$3)"},
        {"SUM(Table3[the two])", "SUM($L$2:$L$3)"},
        {"SUM(Table3['#Shame])+SUM(Table3[[#Data],['#Shame]])", "SUM($M$2:$M$3)+SUM($M$2:$M$3)"},
        {"Table3[[#Totals],[the two ]:['#Shame]]", "$L$4:$M$4"},
        // An "@" inside a column's name, escaped or not, is part of it; one
        // that starts the specifier is "this row".
        {"SUM(Table3[a@b])", "SUM($N$2:$N$3)"},
        {"SUM(Table3[a'@b])+SUM(Table3[[#Data],[a@b]])", "SUM($N$2:$N$3)+SUM($N$2:$N$3)"},
        {"Table3[@[a@b]]*2", "$N{r}*2"},
        // A name that starts with "@", escaped where it stands alone.
        {"SUM(Table3['@Qty])", "SUM($O$2:$O$3)"},
        {"SUM(Table3[[#Data],['@Qty]])", "SUM($O$2:$O$3)"},
        {"Table3[@['@Qty]]*2", "$O{r}*2"},
        {"Table3[[#This Row],['@Qty]]*2", "$O{r}*2"},
        {"SUM(Table3[[a@b]:['@Qty]])", "SUM($N$2:$O$3)"},
        // Unescaped, where no column is named without it: that column.
        {"SUM(Table3[@Qty])+SUM(Table3[[@Qty]])", "SUM($O$2:$O$3)+SUM($O$2:$O$3)"},
        {"Table3[@Key]", "$K{r}"},
    };
    QString cells;
    // The formulas stand in column H from row 5 down, below the three tables, so they are not part
    // of what they refer to. They are escaped because some hold "&", which XML does not allow by
    // itself.
    for (int i = 0; i < int(std::size(cases)); ++i)
        cells += rowXml(5 + i, QStringLiteral("<c r=\"H%1\"><f>%2</f></c>")
                                   .arg(5 + i)
                                   .arg(XmlText::escape(QString::fromUtf8(cases[i].file))));
    XlsxFixture f;
    // Only two header cells are filled in. The names of the columns come from the table parts, so
    // Price is found although C1 is empty.
    f.sheet("<sheetData>" +
                rowXml(1, "<c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c>"
                          "<c r=\"B1\" t=\"inlineStr\"><is><t>Qty</t></is></c>") +
                rowXml(2, "<c r=\"B2\"><v>2</v></c><c r=\"C2\"><v>1.5</v></c>") +
                rowXml(3, "<c r=\"B3\"><v>3</v></c><c r=\"C3\"><v>2.5</v></c><c r=\"J3\"><f>RowPrice*2</f></c>") +
                rowXml(4, "<c r=\"B4\"><v>4</v></c><c r=\"C4\"><v>3.5</v></c>"
                          // A Totals row names its table's columns without the table.
                          "<c r=\"L4\"><f>SUBTOTAL(109,[the two ])</f></c><c r=\"M4\"><f>SUBTOTAL(109,['#Shame])</f></c>"
                          "<c r=\"O4\"><f>SUBTOTAL(109,['@Qty])</f></c>") +
                cells + "</sheetData>",
            "Data");
    // Table1 has no totals row: its data are rows 2 to 4, and asking for its totals gives #REF!.
    // The two others have one, so their data end at row 3 and row 4 is the totals row.
    f.sheets[0].tables = {table("Table1", "A1:C4", {}, {"Item", "Qty", "Price"}),
                          table("Table2", "E1:F4", " totalsRowCount=\"1\"", {"Key", "Unit [kg]"}),
                          table("Table3", "K1:O4", " totalsRowCount=\"1\"", {"Key", "the two ", "#Shame", "a@b", "@Qty"})};
    f.sheet("<sheetData>" + rowXml(1, "<c r=\"A1\"><f>SUM(Table1[Price])</f></c><c r=\"B1\"><f>TotalQty+1</f></c>") +
                "</sheetData>",
            "Other Sheet");
    // Names read a table's parts as cells do; "this row" is the using cell's.
    f.definedNames = "<definedName name=\"TotalQty\">SUM(Table1[Qty])</definedName>"
                     "<definedName name=\"RowPrice\">Table1[@Price]</definedName>";
    LumeraDocument doc = open(f);
    ASSERT_EQ(doc.sheets.size(), 2);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // Case 5, for example, stands in row 10, so its expected text becomes "$B10*$C10", even
        // though the table ends at row 4.
        const QString expected = QString::fromUtf8(*cases[i].read ? cases[i].read : cases[i].file)
                                     .replace("{r}", QString::number(5 + i));
        EXPECT_EQ(doc.sheets[0].cellAt(4 + i, 7).formula(), expected) << cases[i].file;
    }
    // From another sheet the same kind of reference must name the sheet the table is on.
    EXPECT_EQ(doc.sheets[1].cellAt(0, 0).formula(), "SUM(Data!$C$2:$C$4)");
    // A reference without a table's name takes the table whose totals row the cell lies in. The
    // column here is "the two ", and its trailing blank is part of the name.
    EXPECT_EQ(doc.sheets[0].cellAt(3, 11).formula(), "SUBTOTAL(109,$L$2:$L$3)");
    EXPECT_EQ(doc.sheets[0].cellAt(3, 12).formula(), "SUBTOTAL(109,$M$2:$M$3)");
    EXPECT_EQ(doc.sheets[0].cellAt(3, 14).formula(), "SUBTOTAL(109,$O$2:$O$3)");
    EXPECT_EQ(doc.notKept, QStringList("3 tables (kept as plain cells)"));
    ASSERT_TRUE(WorkbookRecalc::recalculateAll(doc));
    // Qty is 2+3+4.
    EXPECT_EQ(doc.sheets[0].cellAt(4, 7).displayValue(), "9");
    EXPECT_EQ(doc.sheets[1].cellAt(0, 0).displayValue(), "7.5");
    // TotalQty is 9, and the formula adds 1.
    EXPECT_EQ(doc.sheets[1].cellAt(0, 1).displayValue(), "10");
    // Row 3 has the price 2.5, which the formula doubles.
    EXPECT_EQ(doc.sheets[0].cellAt(2, 9).displayValue(), "5");
    // Saved, the formulas are plain references that read back as themselves.
    EXPECT_EQ(reopen(doc).sheets[0].cellAt(4, 7).formula(), "SUM($B$2:$B$4)");
}

// Inline texts repeated down a column, as streaming exporters write them,
// are held once and charged once: a file of a few long texts on many rows
// opens. Style records are charged as they are read: millions are refused.
TEST(XlsxReader, RepeatedInlineTextsAndStylesAreChargedOnce) {
    // 40 million characters shown, two texts held.
    const QString texts[] = {QString(100000, u'a'), QString(100000, u'b') + QStringLiteral("\u00e9")};
    QString rows;
    for (int r = 1; r <= 400; ++r)
        rows += rowXml(
            r,
            QStringLiteral("<c r=\"A%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(r).arg(texts[r % 2]));
    XlsxFixture f;
    f.sheet("<sheetData>" + rows + "</sheetData>");
    Result<LumeraDocument> doc = DocumentIO::open(f.build(), "book.xlsx", std::nullopt);
    ASSERT_TRUE(doc.ok()) << doc.error().userMessage().toStdString();
    const Sheet& sheet = doc.value().sheets[0];
    // The rows alternate between the texts by the parity of their number: row 400 is even and has
    // the first, row 399 the second.
    EXPECT_EQ(sheet.cellAt(399, 0).text(), texts[0]);
    EXPECT_EQ(sheet.cellAt(398, 0).text(), texts[1]);
    // Each thread reading a piece of the sheet keeps its own texts: a text is
    // held once per thread at most, however many rows repeat it.
    std::vector<const Cell*> held;
    for (int r = 0; r < 400; ++r) {
        const Cell& cell = sheet.cellAt(r, 0);
        const auto shares = [&](const Cell* h) { return h->text().isSharedWith(cell.text()); };
        if (std::none_of(held.begin(), held.end(), shares))
            held.push_back(&cell);
    }
    // Two texts, at most once for each thread. The bound depends on the machine, so no exact count
    // is checked.
    EXPECT_LE(qsizetype(held.size()), 2 * qsizetype(ParallelFor::threadCount()));

    XlsxFixture styled;
    styled.sheet("<sheetData>" + rowXml(1, "<c r=\"A1\" s=\"1\"><v>1</v></c>") + "</sheetData>");
    // 300,000 tiny fonts compress to a very small file, so the limit that goes by the file's size
    // is reached long before the table ends. The refusal speaks of repeated parts and not of text,
    // since these records hold none.
    styled.styles = "<fonts>" + QStringLiteral("<font><b/></font>").repeated(300000) + "</fonts>";
    EXPECT_EQ(
        openMessage(styled.build()),
        "Could not open this XLSX file: The file repeats its parts (paragraphs, runs, table cells, comments, "
        "merges) more often than a file of its size can hold.");
}
