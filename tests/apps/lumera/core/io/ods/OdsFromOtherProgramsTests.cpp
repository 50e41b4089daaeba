// ODS files as other spreadsheet programs write them: column default styles,
// padding rows to the end of their grids, older formula syntax, number styles.
#include "formatkit/OOXMLArchive.h"
#include "formatkit/OOXMLArchiveWriter.h"
#include "formula/WorkbookRecalc.h"
#include "io/DocumentIO.h"
#include "io/ods/OdsReader.h"
#include "io/ods/OdsWriter.h"
#include "model/RowFilter.h"
#include "model/SheetGeometry.h"
#include "support/PackageDamage.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The digit of a stored character where the application has measured none.
constexpr double kDigit = SheetGeometry::kReferenceDigitPixels;

const char kContentStart[] =
    R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
    R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
    R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
    R"( xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0")"
    R"( xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2")"
    R"( xmlns:oooc="http://openoffice.org/2004/calc")"
    R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0">)";

QByteArray odsPackage(const QByteArray& styles, const QByteArray& tables) {
    OOXMLArchiveWriter writer;
    writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    writer.addXMLPart(QStringLiteral("content.xml"),
                      kContentStart + ("<office:automatic-styles>" + styles + "</office:automatic-styles>") +
                          "<office:body><office:spreadsheet>" + tables +
                          "</office:spreadsheet></office:body></office:document-content>");
    return writer.writeToData().take();
}

QByteArray floatCell(double v, const QByteArray& extra = {}) {
    const QByteArray n = QByteArray::number(v);
    return R"(<table:table-cell office:value-type="float" office:value=")" + n + '"' + extra + "><text:p>" +
           n + "</text:p></table:table-cell>";
}

QByteArray textCell(const QByteArray& text) {
    return R"(<table:table-cell office:value-type="string"><text:p>)" + text + "</text:p></table:table-cell>";
}

// A workbook as LibreOffice saves it: columns with default cell styles (a
// number format, a fill), every row padded to the grid's 1,024 columns, and
// rows padded to the grid's end; and a sheet as Gnumeric saves it, its
// column styles repeated on each padding cell down to row 65,536.
QByteArray peerWorkbook() {
    const QByteArray styles =
        R"(<number:number-style style:name="N2"><number:number number:decimal-places="2")"
        R"( number:min-decimal-places="2" number:min-integer-digits="1"/></number:number-style>)"
        R"(<style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default")"
        R"( style:data-style-name="N2"/>)"
        R"(<style:style style:name="ce2" style:family="table-cell" style:parent-style-name="Default">)"
        R"(<style:table-cell-properties fo:background-color="#ffff00"/></style:style>)"
        R"(<style:style style:name="ACE-1" style:family="table-cell" style:data-style-name="N2"/>)";
    QByteArray tables;
    for (int s = 1; s <= 3; ++s) {
        tables +=
            "<table:table table:name=\"Sheet" + QByteArray::number(s) + "\">" +
            R"(<table:table-column table:default-cell-style-name="ce1"/>)"
            R"(<table:table-column table:number-columns-repeated="2" table:default-cell-style-name="Default"/>)"
            R"(<table:table-column table:default-cell-style-name="ce2"/>)"
            R"(<table:table-column table:number-columns-repeated="1020" table:default-cell-style-name="Default"/>)";
        tables += "<table:table-row>" + textCell("Amount") + textCell("Name") +
                  R"(<table:table-cell table:number-columns-repeated="1022"/></table:table-row>)";
        for (int r = 1; r <= 4; ++r)
            tables += "<table:table-row>" + floatCell(r * s + 0.5) + textCell("n" + QByteArray::number(r)) +
                      R"(<table:table-cell table:number-columns-repeated="1022"/></table:table-row>)";
        tables +=
            R"(<table:table-row table:number-rows-repeated="1048570">)"
            R"(<table:table-cell table:number-columns-repeated="1024"/></table:table-row>)"
            R"(<table:table-row><table:table-cell table:number-columns-repeated="1024"/></table:table-row>)"
            "</table:table>";
    }
    tables +=
        R"(<table:table table:name="Gnumeric">)"
        R"(<table:table-column table:number-columns-repeated="256" table:default-cell-style-name="ACE-1"/>)"
        "<table:table-row>" +
        floatCell(7, R"( table:style-name="ACE-1")") +
        R"(<table:table-cell table:number-columns-repeated="255" table:style-name="ACE-1"/></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="65535">)"
        R"(<table:table-cell table:number-columns-repeated="256" table:style-name="ACE-1"/>)"
        "</table:table-row></table:table>";
    return odsPackage(styles, tables);
}

LumeraDocument open(const QByteArray& bytes, const QString& name = QStringLiteral("peer.ods")) {
    Result<LumeraDocument> doc = DocumentIO::open(bytes, name, std::nullopt);
    EXPECT_TRUE(doc) << (doc ? std::string() : doc.error().description.toStdString());
    return doc ? doc.value() : LumeraDocument();
}

} // namespace

// A column's default style belongs to the column: the padding to the grid's
// end costs nothing to open or save, and the column keeps its style.
TEST(OdsFromOtherPrograms, ColumnDefaultStylesStayWithTheirColumns) {
    LumeraDocument doc = open(peerWorkbook());
    ASSERT_EQ(doc.sheets.size(), 4);
    for (int s = 0; s < 3; ++s) {
        const Sheet& sheet = doc.sheets[s];
        EXPECT_EQ(sheet.cellAt(0, 0).value(), "Amount");
        EXPECT_EQ(sheet.cellAt(4, 0).value(), QString::number(4 * (s + 1) + 0.5));
        EXPECT_EQ(sheet.cellAt(4, 1).value(), "n4");
        // A value takes its column's number format; empty cells hold nothing.
        EXPECT_EQ(sheet.cellAt(2, 0).format().numberFormat.value_or(""), "0.00");
        EXPECT_EQ(sheet.rowCount(), 500);
        EXPECT_EQ(sheet.columnCount(), 26);
        EXPECT_LE(sheet.storedRowEnd(), 5);
        EXPECT_FALSE(sheet.cellAt(1, 3).format().fillColor.has_value());
        EXPECT_EQ(sheet.shownFormat(Cell(), 0)->numberFormat.value_or(""), "0.00");
        EXPECT_TRUE(sheet.shownFormat(Cell(), 3)->fillColor.has_value());
        EXPECT_FALSE(sheet.columnFormats.contains(1));
    }
    const Sheet& gnumeric = doc.sheets[3];
    EXPECT_EQ(gnumeric.cellAt(0, 0).value(), "7");
    EXPECT_LE(gnumeric.storedRowEnd(), 1);
    EXPECT_EQ(gnumeric.shownFormat(Cell(), 25)->numberFormat.value_or(""), "0.00");

    // A value typed into a styled column after opening has no look of its own.
    doc.sheets[1].cellPtr(6, 0)->setValue(QStringLiteral("1.25"));
    for (const DocumentType type : {DocumentType::Xlsx, DocumentType::Ods}) {
        SCOPED_TRACE(int(type));
        const Result<QByteArray> saved = DocumentIO::save(doc, type);
        ASSERT_TRUE(saved);
        EXPECT_LT(saved.value().size(), 64 * 1024);
        const LumeraDocument back = open(saved.value(), type == DocumentType::Ods ? QStringLiteral("b.ods")
                                                                                  : QStringLiteral("b.xlsx"));
        ASSERT_EQ(back.sheets.size(), 4);
        EXPECT_EQ(back.sheets[1].cellAt(3, 0).value(), "6.5");
        EXPECT_EQ(back.sheets[1].cellAt(3, 0).format().numberFormat.value_or(""), "0.00");
        EXPECT_LE(back.sheets[1].storedRowEnd(), 7);
        if (type == DocumentType::Ods) {
            EXPECT_EQ(back.sheets[1].shownFormat(Cell(), 0)->numberFormat.value_or(""), "0.00");
            EXPECT_TRUE(back.sheets[1].shownFormat(Cell(), 3)->fillColor.has_value());
            // A value of no look of its own shows its column's.
            EXPECT_EQ(back.sheets[1].formatAt(6, 0).numberFormat.value_or(""), "0.00");
        }
    }
}

// A styled run that does not repeat its column's style keeps every cell, and
// a plain run before it keeps its width.
TEST(OdsFromOtherPrograms, StyledRunsAfterPlainOnesKeepTheirPlace) {
    const QByteArray styles = R"(<style:style style:name="ce2" style:family="table-cell">)"
                              R"(<style:table-cell-properties fo:background-color="#ffff00"/></style:style>)";
    const LumeraDocument doc = open(odsPackage(
        styles, R"(<table:table table:name="T"><table:table-row>)"
                R"(<table:table-cell table:number-columns-repeated="3"/>)"
                R"(<table:table-cell table:style-name="ce2" table:number-columns-repeated="2"/>)"
                "</table:table-row>"
                R"(<table:table-row table:number-rows-repeated="3"><table:table-cell/></table:table-row>)"
                R"(<table:table-row><table:table-cell table:style-name="ce2"/></table:table-row>)"
                "</table:table>"));
    ASSERT_EQ(doc.sheets.size(), 1);
    const Sheet& s = doc.sheets[0];
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(s.cellAt(0, c).format().fillColor.has_value(), c == 3 || c == 4) << c;
    for (int r = 1; r < 6; ++r)
        EXPECT_EQ(s.cellAt(r, 0).format().fillColor.has_value(), r == 4) << r;
}

// Older files write their formulas "oooc:=" with the same bracketed
// references; a save writes the formula, never the prefix.
TEST(OdsFromOtherPrograms, OlderFormulaSyntaxReadsAsTheFormula) {
    for (const QByteArray prefix : {"of:=", "oooc:="}) {
        SCOPED_TRACE(prefix.constData());
        const LumeraDocument doc = open(odsPackage(
            {}, R"(<table:table table:name="T"><table:table-row>)" + floatCell(2) + floatCell(3) +
                    R"(<table:table-cell table:formula=")" + prefix +
                    R"~(SUM([.A1:.B1])" office:value-type="float" office:value="5"><text:p>5</text:p>)~"
                    "</table:table-cell></table:table-row></table:table>"));
        ASSERT_EQ(doc.sheets.size(), 1);
        EXPECT_EQ(doc.sheets[0].cellAt(0, 2).formula(), "SUM(A1:B1)");
        const Result<QByteArray> xlsx = DocumentIO::save(doc, DocumentType::Xlsx);
        ASSERT_TRUE(xlsx);
        const LumeraDocument back = open(xlsx.value(), QStringLiteral("back.xlsx"));
        ASSERT_EQ(back.sheets.size(), 1);
        EXPECT_EQ(back.sheets[0].cellAt(0, 2).formula(), "SUM(A1:B1)");
    }
}

// A number element without a count of decimals is the general format, read
// as no format and so written as none; a style of text alone is a section.
TEST(OdsFromOtherPrograms, NumberStylesOfGeneralAndOfTextAlone) {
    const QByteArray styles =
        R"(<number:number-style style:name="N0"><number:number number:min-integer-digits="1"/></number:number-style>)"
        R"(<number:number-style style:name="N1"><number:number number:decimal-places="0")"
        R"( number:min-integer-digits="1"/></number:number-style>)"
        R"(<number:number-style style:name="N2P0"><number:number number:decimal-places="2")"
        R"( number:min-decimal-places="2" number:min-integer-digits="1"/></number:number-style>)"
        R"(<number:number-style style:name="N2P1"><number:text>-</number:text><number:number number:decimal-places="2")"
        R"( number:min-decimal-places="2" number:min-integer-digits="1"/></number:number-style>)"
        R"(<number:number-style style:name="N2"><number:text>zero</number:text>)"
        R"(<style:map style:condition="value()&gt;0" style:apply-style-name="N2P0"/>)"
        R"(<style:map style:condition="value()&lt;0" style:apply-style-name="N2P1"/></number:number-style>)"
        R"(<style:style style:name="ce0" style:family="table-cell" style:data-style-name="N0"/>)"
        R"(<style:style style:name="ce1" style:family="table-cell" style:data-style-name="N1"/>)"
        R"(<style:style style:name="ce2" style:family="table-cell" style:data-style-name="N2"/>)";
    const LumeraDocument doc = open(odsPackage(styles, R"(<table:table table:name="T"><table:table-row>)" +
                                                           floatCell(0.3, R"( table:style-name="ce0")") +
                                                           floatCell(266.4, R"( table:style-name="ce1")") +
                                                           floatCell(0, R"( table:style-name="ce2")") +
                                                           "</table:table-row></table:table>"));
    ASSERT_EQ(doc.sheets.size(), 1);
    const Sheet& s = doc.sheets[0];
    EXPECT_FALSE(s.cellAt(0, 0).format().numberFormat.has_value());
    EXPECT_EQ(s.cellAt(0, 1).format().numberFormat.value_or(""), "0");
    EXPECT_EQ(s.cellAt(0, 2).format().numberFormat.value_or(""), "0.00;-0.00;\"zero\"");

    const Result<QByteArray> saved = DocumentIO::save(doc, DocumentType::Ods);
    ASSERT_TRUE(saved);
    const LumeraDocument back = open(saved.value());
    ASSERT_EQ(back.sheets.size(), 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(back.sheets[0].cellAt(0, c).format().numberFormat, s.cellAt(0, c).format().numberFormat)
            << c;
}

// A damaged styles part fails the open naming it: read past, the content
// would open as an empty workbook (or another one) reporting success.
TEST(OdsFromOtherPrograms, DamagedStylesAreNamedNotSkipped) {
    const QByteArray content =
        QByteArray(kContentStart) +
        "<office:body><office:spreadsheet><table:table table:name=\"Data\"><table:table-row>" + floatCell(1) +
        "</table:table-row></table:table></office:spreadsheet></office:body>"
        "</office:document-content>";
    const QByteArray styles =
        R"(<office:document-styles xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
        R"( xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"><office:styles>)"
        R"(<number:number-style style:name="N2"><number:number number:decimal-places="2"/></number:number-style>)"
        "</office:styles></office:document-styles>";
    const auto withStyles = [&](const QByteArray& stylesPart) {
        return packagedamage::deflatedPackage(
            {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
             {QStringLiteral("styles.xml"), stylesPart},
             {QStringLiteral("content.xml"), content}});
    };
    ASSERT_EQ(open(withStyles(styles)).sheets.value(0).name, "Data");

    const QString damaged = "Could not open this ODS file: The styles part is damaged: ";
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"ending inside a number style", withStyles(styles.left(styles.indexOf("<number:number "))),
         damaged + "XML parse error at line 1, column 270: no element found"},
        {"a CRC that does not match", packagedamage::withWrongCrc(withStyles(styles), "styles.xml"),
         damaged + "Damaged entry in archive: styles.xml (CRC error)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<LumeraDocument> doc =
            DocumentIO::open(c.bytes, QStringLiteral("book.ods"), std::nullopt);
        ASSERT_FALSE(doc);
        EXPECT_EQ(doc.error().userMessage(), c.message);
    }
}

// A string cell's value is its string-value where the file gives one apart
// from the text it shows, for formulas reading it and for a formula's result.
TEST(OdsFromOtherPrograms, AStringValueIsTheValueNotTheTextShown) {
    LumeraDocument doc = open(odsPackage(
        {}, R"(<table:table table:name="T"><table:table-row>)"
            R"(<table:table-cell office:value-type="string" office:string-value="Hello">)"
            R"(<text:p>Hello, shown</text:p></table:table-cell>)"
            R"~(<table:table-cell table:formula="of:=LEN([.A1])" office:value-type="float" office:value="5">)~"
            R"(<text:p>5</text:p></table:table-cell>)"
            R"~(<table:table-cell table:formula="of:=[.A1]" office:value-type="string" office:string-value="Hello">)~"
            R"(<text:p>shown otherwise</text:p></table:table-cell>)" +
            textCell("plain") + "</table:table-row></table:table>"));
    ASSERT_EQ(doc.sheets.size(), 1);
    const Sheet& s = doc.sheets[0];
    EXPECT_EQ(s.cellAt(0, 0).displayValue(), "Hello");
    EXPECT_EQ(s.cellAt(0, 2).computedValue(), "Hello");
    EXPECT_EQ(s.cellAt(0, 3).displayValue(), "plain");
    ASSERT_TRUE(WorkbookRecalc::recalculateAll(doc));
    EXPECT_EQ(doc.sheets[0].cellAt(0, 1).computedValue(), "5");
}

// Rows a filter hid (table:visibility="filter") are hidden, and stay hidden
// through a save to either format.
TEST(OdsFromOtherPrograms, RowsAFilterHidStayHidden) {
    const LumeraDocument doc = open(odsPackage(
        {}, R"(<table:table table:name="T"><table:table-row>)" + textCell("Region") + "</table:table-row>" +
                R"(<table:table-row table:visibility="filter">)" + textCell("North") + "</table:table-row>" +
                "<table:table-row>" + textCell("South") + "</table:table-row>" +
                R"(<table:table-row table:visibility="filter" table:number-rows-repeated="2">)" +
                textCell("East") + "</table:table-row></table:table>"));
    ASSERT_EQ(doc.sheets.size(), 1);
    const QSet<int> hidden{1, 3, 4};
    EXPECT_EQ(doc.sheets[0].hiddenRows, hidden);
    for (const DocumentType type : {DocumentType::Ods, DocumentType::Xlsx}) {
        SCOPED_TRACE(int(type));
        const Result<QByteArray> saved = DocumentIO::save(doc, type);
        ASSERT_TRUE(saved);
        const LumeraDocument back =
            open(saved.value(), type == DocumentType::Ods ? QStringLiteral("b.ods") : QStringLiteral("b.xlsx"));
        ASSERT_EQ(back.sheets.size(), 1);
        EXPECT_EQ(back.sheets[0].hiddenRows, hidden);
    }
}

// Groups as LibreOffice saves them: nested row groups, a collapsed one not
// shown with its rows marked collapsed, and a collapsed column group. The
// row groups become outline groups whose rows are theirs to show again; the
// columns of the collapsed group are hidden.
TEST(OdsFromOtherPrograms, RowAndColumnGroupsKeepWhatTheyHide) {
    const auto row = [](const QByteArray& text, bool collapsed = false) {
        return QByteArray(collapsed ? R"(<table:table-row table:visibility="collapse">)" : "<table:table-row>") +
               textCell(text) + "</table:table-row>";
    };
    const LumeraDocument doc = open(odsPackage(
        {}, R"(<table:table table:name="T"><table:table-column/>)"
            R"(<table:table-column-group table:display="false">)"
            R"(<table:table-column table:number-columns-repeated="2" table:visibility="collapse"/>)"
            R"(</table:table-column-group><table:table-column table:number-columns-repeated="1021"/>)" +
                row("Region") + "<table:table-row-group>" + row("North") +
                R"(<table:table-row-group table:display="false">)" + row("N1", true) + row("N2", true) +
                "</table:table-row-group>" + row("North total") + "</table:table-row-group>" +
                R"(<table:table-row table:visibility="collapse">)" + textCell("hidden") + "</table:table-row>" +
                row("Total") + "</table:table>"));
    ASSERT_EQ(doc.sheets.size(), 1);
    const Sheet& s = doc.sheets[0];
    EXPECT_EQ(s.hiddenColumns, ColumnRuns<bool>({1, 2}));
    ASSERT_EQ(s.outlineGroups.size(), 2);
    EXPECT_EQ(s.outlineGroups[0].startRow, 1);
    EXPECT_EQ(s.outlineGroups[0].endRow, 4);
    EXPECT_EQ(s.outlineGroups[0].level, 1);
    EXPECT_FALSE(s.outlineGroups[0].isCollapsed);
    EXPECT_EQ(s.outlineGroups[1].startRow, 2);
    EXPECT_EQ(s.outlineGroups[1].endRow, 3);
    EXPECT_EQ(s.outlineGroups[1].level, 2);
    EXPECT_TRUE(s.outlineGroups[1].isCollapsed);
    // Hidden on its own: only the row outside the groups.
    EXPECT_EQ(s.hiddenRows, QSet<int>{5});
}

// "!" between two operands is the intersection: the blank of the other
// format's formulas, never a sheet's name; a name qualified by a sheet the
// workbook lacks is no name. Neither gives the plain name's value, and a
// save writes each back as it was.
TEST(OdsFromOtherPrograms, IntersectionsAndUnknownSheetsAreNoPlainName) {
    QByteArray rows;
    for (int r = 1; r <= 4; ++r)
        rows += "<table:table-row>" + floatCell(r) + floatCell(10 * r) + "</table:table-row>";
    const auto formulaCell = [](const QByteArray& formula) {
        return R"(<table:table-cell table:formula="of:=)" + formula +
               R"(" office:value-type="float" office:value="0"><text:p>0</text:p></table:table-cell>)";
    };
    LumeraDocument doc = open(odsPackage(
        {}, R"(<table:table table:name="Data">)" + rows + "<table:table-row>" +
                formulaCell("SUM(rr!cc)") + formulaCell("SUM([.A1:.B4]![.B2:.B3])") +
                formulaCell("SUM('Nosheet'.rr)") + formulaCell("SUM('Data'.rr)") + formulaCell("SUM(rr)") +
                "</table:table-row></table:table>"
                R"(<table:named-expressions><table:named-range table:name="rr")"
                R"( table:base-cell-address="$Data.$A$1" table:cell-range-address="$Data.$A$1:.$B$4"/>)"
                R"(<table:named-range table:name="cc" table:base-cell-address="$Data.$A$1")"
                R"( table:cell-range-address="$Data.$B$2:.$B$3"/></table:named-expressions>)"));
    ASSERT_EQ(doc.sheets.size(), 1);
    EXPECT_EQ(doc.sheets[0].cellAt(4, 0).formula(), "SUM(rr cc)");
    EXPECT_EQ(doc.sheets[0].cellAt(4, 1).formula(), "SUM(A1:B4 B2:B3)");
    ASSERT_TRUE(WorkbookRecalc::recalculateAll(doc));
    const Sheet& s = doc.sheets[0];
    // The cells both operands name: B2:B3.
    EXPECT_EQ(s.cellAt(4, 0).computedValue(), "50");
    EXPECT_EQ(s.cellAt(4, 1).computedValue(), "50");
    EXPECT_EQ(s.cellAt(4, 2).computedValue(), "#NAME?");
    EXPECT_EQ(s.cellAt(4, 3).computedValue(), "110");
    EXPECT_EQ(s.cellAt(4, 4).computedValue(), "110");

    const Result<QByteArray> saved = DocumentIO::save(doc, DocumentType::Ods);
    ASSERT_TRUE(saved);
    const LumeraDocument back = open(saved.value());
    ASSERT_EQ(back.sheets.size(), 1);
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(back.sheets[0].cellAt(4, c).formula(), s.cellAt(4, c).formula()) << c;
}

// Empty argument positions and an IF without a then-value, as LibreOffice
// writes them: read, computed (not kept at the file's value), counted as
// nothing the open cannot read, and written back as written in both formats.
TEST(OdsFromOtherPrograms, EmptyArgumentsAreComputedAndKept) {
    const auto formulaCell = [](const QByteArray& formula) {
        return R"(<table:table-cell table:formula="of:=)" + formula +
               R"(" office:value-type="float" office:value="99"><text:p>99</text:p></table:table-cell>)";
    };
    QByteArray rows;
    for (int r = 1; r <= 7; ++r)
        rows += "<table:table-row>" + floatCell(r) + floatCell(r >= 6 ? 1 : 0) + "</table:table-row>";
    const QByteArray formulas[] = {"IF([.A1]&gt;2)", "SUM(1;;2)", "IF([.A2]=2;;5)",
                                   "NETWORKDAYS(44927;44957;;[.B1:.B7])", "VLOOKUP(2.5;[.A1:.B7];2;)"};
    QByteArray last = "<table:table-row>";
    for (const QByteArray& f : formulas)
        last += formulaCell(f);
    LumeraDocument doc = open(odsPackage({}, R"(<table:table table:name="T">)" + rows + last +
                                                 "</table:table-row></table:table>"));
    ASSERT_EQ(doc.sheets.size(), 1);
    EXPECT_TRUE(doc.notes.isEmpty()) << doc.notes.join(u'\n').toStdString();
    const QStringList written = {"IF(A1>2)", "SUM(1,,2)", "IF(A2=2,,5)", "NETWORKDAYS(44927,44957,,B1:B7)",
                                 "VLOOKUP(2.5,A1:B7,2,)"};
    const QStringList values = {"FALSE", "3", "0", "23", "#N/A"};
    ASSERT_TRUE(WorkbookRecalc::recalculateAll(doc));
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(doc.sheets[0].cellAt(7, c).formula(), written[c]);
        EXPECT_EQ(doc.sheets[0].cellAt(7, c).displayValue(), values[c]) << c;
    }
    for (const DocumentType type : {DocumentType::Ods, DocumentType::Xlsx}) {
        SCOPED_TRACE(type == DocumentType::Ods ? "ODS" : "XLSX");
        const Result<QByteArray> saved = DocumentIO::save(doc, type);
        ASSERT_TRUE(saved);
        if (type == DocumentType::Ods) {
            const QByteArray content = OOXMLArchive::fromData(saved.value()).value()->readPart(u"content.xml"_qs).value();
            for (const char* f : {"of:=IF([.A1]&gt;2)", "of:=SUM(1;;2)", "of:=IF([.A2]=2;;5)",
                                  "of:=NETWORKDAYS(44927;44957;;[.B1:.B7])"})
                EXPECT_TRUE(content.contains(f)) << f;
        }
        LumeraDocument back = open(saved.value(), type == DocumentType::Ods ? u"back.ods"_qs : u"back.xlsx"_qs);
        ASSERT_TRUE(WorkbookRecalc::recalculateAll(back));
        for (int c = 0; c < 5; ++c) {
            // XLSX has IF take a then-value: TRUE, as the condition alone gives.
            EXPECT_EQ(back.sheets[0].cellAt(7, c).formula(),
                      type == DocumentType::Xlsx && c == 0 ? u"IF(A1>2,TRUE)"_qs : written[c]);
            EXPECT_EQ(back.sheets[0].cellAt(7, c).displayValue(), values[c]) << c;
        }
    }
}

// A name shaped like a cell of a far column ("col3", "tax1": the writing
// program's sheets are narrower) is the name the file defines: it reads as
// that name, an XLSX save writes it so other programs read a name ("_col3"),
// and an ODS save writes it back as it was.
TEST(OdsFromOtherPrograms, NamesShapedLikeFarCellsStayNames) {
    QByteArray rows;
    for (int r = 1; r <= 3; ++r)
        rows += "<table:table-row>" + floatCell(100 * r) + floatCell(r) + "</table:table-row>";
    const auto formulaCell = [](const QByteArray& formula) {
        return R"(<table:table-cell table:formula="of:=)" + formula +
               R"(" office:value-type="float" office:value="0"><text:p>0</text:p></table:table-cell>)";
    };
    LumeraDocument doc = open(odsPackage(
        {}, R"(<table:table table:name="Data">)" + rows + "<table:table-row>" + formulaCell("SUM(col3)") +
                formulaCell("tax1*10") + formulaCell("SUM('Data'.vat2)") + "</table:table-row></table:table>"
                R"(<table:named-expressions><table:named-range table:name="col3")"
                R"( table:base-cell-address="$Data.$A$1" table:cell-range-address="$Data.$A$1:.$A$3"/>)"
                R"(<table:named-expression table:name="tax1" table:base-cell-address="$Data.$A$1")"
                R"( table:expression="of:=[$Data.$B$1]"/>)"
                R"(<table:named-range table:name="vat2" table:base-cell-address="$Data.$A$1")"
                R"( table:cell-range-address="$Data.$B$1:.$B$3"/></table:named-expressions>)"));
    ASSERT_EQ(doc.sheets.size(), 1);
    ASSERT_TRUE(WorkbookRecalc::recalculateAll(doc));
    EXPECT_EQ(doc.sheets[0].cellAt(3, 0).computedValue(), "600");
    EXPECT_EQ(doc.sheets[0].cellAt(3, 1).computedValue(), "10");
    EXPECT_EQ(doc.sheets[0].cellAt(3, 2).computedValue(), "6");

    for (const DocumentType type : {DocumentType::Ods, DocumentType::Xlsx}) {
        SCOPED_TRACE(type == DocumentType::Ods ? "ODS" : "XLSX");
        const Result<QByteArray> saved = DocumentIO::save(doc, type);
        ASSERT_TRUE(saved);
        const QString part = type == DocumentType::Ods ? u"content.xml"_qs : u"xl/workbook.xml"_qs;
        const QByteArray content = OOXMLArchive::fromData(saved.value()).value()->readPart(part).value();
        if (type == DocumentType::Ods) {
            EXPECT_TRUE(content.contains("of:=SUM(col3)")) << content.toStdString();
            EXPECT_TRUE(content.contains(R"(table:name="col3")"));
            EXPECT_FALSE(content.contains("COL3]"));
        } else {
            EXPECT_TRUE(content.contains(R"(name="_col3")")) << content.toStdString();
        }
        LumeraDocument back = open(saved.value(), type == DocumentType::Ods ? u"back.ods"_qs : u"back.xlsx"_qs);
        ASSERT_TRUE(WorkbookRecalc::recalculateAll(back));
        EXPECT_EQ(back.sheets[0].cellAt(3, 0).computedValue(), "600");
        EXPECT_EQ(back.sheets[0].cellAt(3, 1).computedValue(), "10");
        EXPECT_EQ(back.sheets[0].cellAt(3, 2).computedValue(), "6");
    }
}

// A cell repeated across columns of different default styles, naming no
// style of its own, takes each column's look, as its copies written one by
// one would.
TEST(OdsFromOtherPrograms, RepeatedCellsTakeEachColumnsLook) {
    const QByteArray styles =
        R"(<style:style style:name="fill" style:family="table-cell">)"
        R"(<style:table-cell-properties fo:background-color="#ffff00"/></style:style>)"
        R"(<style:style style:name="bold" style:family="table-cell">)"
        R"(<style:text-properties fo:font-weight="bold"/></style:style>)";
    const LumeraDocument doc = open(odsPackage(
        styles, R"(<table:table table:name="T"><table:table-column table:default-cell-style-name="fill"/>)"
                R"(<table:table-column table:number-columns-repeated="2" table:default-cell-style-name="bold"/>)"
                R"(<table:table-column/><table:table-row>)" +
                    floatCell(7, R"( table:number-columns-repeated="4")") + "</table:table-row><table:table-row>" +
                    floatCell(8, R"( table:number-columns-repeated="4" table:style-name="fill")") +
                    "</table:table-row></table:table>"));
    ASSERT_EQ(doc.sheets.size(), 1);
    const Sheet& s = doc.sheets[0];
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(s.cellAt(0, c).displayValue(), "7");
        EXPECT_EQ(s.cellAt(0, c).format().fillColor.has_value(), c == 0);
        EXPECT_EQ(s.cellAt(0, c).format().isBold, c == 1 || c == 2);
        EXPECT_TRUE(s.cellAt(1, c).format().fillColor.has_value());
        EXPECT_FALSE(s.cellAt(1, c).format().isBold);
    }
}

namespace {

QByteArray oneCellContent(const QByteArray& tableEnd = {}) {
    return QByteArray(kContentStart) +
           "<office:body><office:spreadsheet><table:table table:name=\"Data\"><table:table-row>" + floatCell(1) +
           "</table:table-row>" + tableEnd + "</table:table></office:spreadsheet></office:body></office:document-content>";
}

QByteArray manifestOf(const QByteArray& entries) {
    return R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">)"
           R"(<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>)"
           R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>)" +
           entries + "</manifest:manifest>";
}

} // namespace

// LibreOffice keeps each chart as a document of its own in the package and
// lists it, with the pictures, in the manifest: none of them is read, so
// each is named for the open's note rather than dropped without a word.
TEST(OdsFromOtherPrograms, ChartsAndPicturesAreNamedNotDropped) {
    const auto entry = [](const char* path, const char* type) {
        return QByteArray("<manifest:file-entry manifest:full-path=\"") + path +
               "\" manifest:media-type=\"" + type + "\"/>";
    };
    const QByteArray chart = "application/vnd.oasis.opendocument.chart";
    const QByteArray listed =
        entry("Object 1/content.xml", "text/xml") + entry("Object 1/", chart) + entry("Object 2/", chart) +
        entry("ObjectReplacements/Object 1", "application/x-openoffice-gdimetafile") +
        entry("Thumbnails/thumbnail.png", "image/png") + entry("Pictures/10000001.png", "image/png") +
        entry("Object 3/", "application/vnd.oasis.opendocument.formula");
    // LibreOffice's conditional formats stand at the end of their table.
    const QByteArray conditions =
        R"(<calcext:conditional-formats xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0">)"
        R"(<calcext:conditional-format calcext:target-range-address="Data.A1:Data.A1"><calcext:condition)"
        R"( calcext:apply-style-name="Bad" calcext:value="&gt;0" calcext:base-cell-address="Data.A1"/>)"
        R"(</calcext:conditional-format><calcext:conditional-format calcext:target-range-address="Data.B1:Data.B1">)"
        R"(</calcext:conditional-format></calcext:conditional-formats>)";
    const auto withManifest = [&](const QByteArray& manifest, const QByteArray& tableEnd = {}) {
        return packagedamage::deflatedPackage({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                                               {QStringLiteral("META-INF/manifest.xml"), manifest},
                                               {QStringLiteral("content.xml"), oneCellContent(tableEnd)}});
    };
    // The picture the manifest lists is counted where the content shows it.
    const QByteArray picture = R"(<table:shapes><draw:frame draw:name="Photo">)"
                               R"(<draw:image xlink:href="Pictures/10000001.png"/></draw:frame></table:shapes>)";
    const LumeraDocument doc = open(withManifest(manifestOf(listed), picture + conditions));
    EXPECT_EQ(doc.notKept, (QStringList{"2 charts", "1 embedded object", "1 picture", "2 conditional formats"}));
    EXPECT_TRUE(open(withManifest(manifestOf({}))).notKept.isEmpty());
    // What Lumera writes it reads whole.
    EXPECT_TRUE(open(OdsWriter::write(doc).value()).notKept.isEmpty());
    EXPECT_EQ(open(packagedamage::withWrongCrc(withManifest(manifestOf(listed)), "META-INF/manifest.xml")).notKept,
              QStringList("the damaged part META-INF/manifest.xml (the list of the file’s charts and pictures)"));
    // Older packages name the manifest's document type: that declares
    // nothing, and the manifest is read; one that declares something is not.
    const QByteArray doctype = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                               R"(<!DOCTYPE manifest:manifest PUBLIC "-//OpenOffice.org//DTD Manifest 1.0//EN" "Manifest.dtd">)";
    EXPECT_EQ(open(withManifest(doctype + manifestOf(listed))).notKept,
              (QStringList{"2 charts", "1 embedded object"}));
    const QByteArray declaring = R"(<!DOCTYPE manifest:manifest [<!ENTITY e "x">]>)";
    EXPECT_EQ(open(withManifest(declaring + manifestOf(listed))).notKept,
              QStringList("the damaged part META-INF/manifest.xml (the list of the file’s charts and pictures)"));
}

// Shapes, text boxes and pictures anchored to a cell are written inside the
// cell's element, beside its paragraphs: they are named in the note, never
// read into the cell's text. A frame that shows a chart, with the pictures
// that stand in for it (as Gnumeric writes them), is the chart alone.
TEST(OdsFromOtherPrograms, ShapesAnchoredToACellStayOutOfItsText) {
    const QByteArray shape =
        R"(<draw:custom-shape table:end-cell-address="Data.C3" svg:width="3cm"><text:p>SHAPE ON TEXT</text:p>)"
        R"(<draw:enhanced-geometry draw:type="rectangle"/></draw:custom-shape>)";
    const QByteArray textBox = R"(<draw:frame svg:width="2cm"><draw:text-box><text:p>caption</text:p>)"
                               R"(<text:p>more</text:p></draw:text-box></draw:frame>)";
    const QByteArray chart = R"(<draw:frame draw:name="Chart 1"><draw:object xlink:href="Graph1-0/"/>)"
                             R"(<draw:image xlink:href="Pictures/Graph1-0"/>)"
                             R"(<draw:image xlink:href="Pictures/Graph1-0.png"/></draw:frame>)";
    const QByteArray group = R"(<draw:g><draw:rect><text:p>in a group</text:p></draw:rect><draw:line/></draw:g>)";
    const QByteArray photo = R"(<draw:frame><draw:image xlink:href="Pictures/1.png"><text:p>alt</text:p>)"
                             R"(</draw:image></draw:frame>)";
    // An OLE object, with its stand-in picture: the manifest lists no document for it.
    const QByteArray ole = R"(<draw:frame><draw:object-ole xlink:href="./Object 2"/>)"
                           R"(<draw:image xlink:href="./ObjectReplacements/Object 2"/></draw:frame>)";
    const QByteArray content =
        QByteArray(kContentStart) +
        R"(<office:body><office:spreadsheet><table:table table:name="Data"><table:shapes>)" + group +
        R"(</table:shapes><table:table-row>)"
        R"(<table:table-cell office:value-type="string"><text:p>keep</text:p>)" + shape +
        "</table:table-cell>" + floatCell(2) + R"(<table:table-cell>)" + chart + "</table:table-cell>" +
        R"(</table:table-row><table:table-row><table:table-cell office:value-type="string">)" + photo + ole +
        R"(<text:p>Photo</text:p>)" + textBox + "</table:table-cell>" +
        R"~(<table:table-cell table:formula="of:=LEN([.A2])" office:value-type="float" office:value="5">)~"
        R"(<text:p>5</text:p></table:table-cell><table:table-cell>)" + shape +
        R"(</table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>)"
        R"(</office:document-content>)";
    const QByteArray manifest = manifestOf(
        R"(<manifest:file-entry manifest:full-path="Graph1-0/" manifest:media-type="application/vnd.oasis.opendocument.chart"/>)"
        R"(<manifest:file-entry manifest:full-path="Pictures/Graph1-0.png" manifest:media-type="image/png"/>)"
        R"(<manifest:file-entry manifest:full-path="Pictures/Graph1-0" manifest:media-type="image/svg+xml"/>)"
        R"(<manifest:file-entry manifest:full-path="Pictures/1.png" manifest:media-type="image/png"/>)");
    const LumeraDocument doc =
        open(packagedamage::deflatedPackage({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                                             {QStringLiteral("META-INF/manifest.xml"), manifest},
                                             {QStringLiteral("content.xml"), content}}));
    ASSERT_EQ(doc.sheets.size(), 1);
    const Sheet& s = doc.sheets[0];
    EXPECT_EQ(s.cellAt(0, 0).value(), "keep");
    EXPECT_EQ(s.cellAt(0, 1).number(), 2);
    EXPECT_TRUE(s.cellAt(0, 2).isEmpty());
    EXPECT_EQ(s.cellAt(1, 0).value(), "Photo");
    EXPECT_TRUE(s.cellAt(1, 2).isEmpty());
    EXPECT_EQ(doc.notKept, (QStringList{"1 chart", "1 embedded object", "1 picture", "4 shapes"}));
    // Saved, the cells hold their own text alone.
    const LumeraDocument back = open(OdsWriter::write(doc).value());
    EXPECT_EQ(back.sheets[0].cellAt(0, 0).value(), "keep");
    EXPECT_EQ(back.sheets[0].cellAt(1, 0).value(), "Photo");
}

// Gnumeric and older programs write a conditional format as conditions of
// a cell style; LibreOffice writes them so beside its own form, counted once.
TEST(OdsFromOtherPrograms, ConditionsOfCellStylesAreNamed) {
    const QByteArray styles =
        R"(<style:style style:name="ACE-1" style:family="table-cell">)"
        R"(<style:map style:apply-style-name="Gnumeric-1" style:condition="of:cell-content()&gt;3")"
        R"( style:base-cell-address="$'Data'.$A$1"/></style:style>)"
        R"(<style:style style:name="plain" style:family="table-cell"/>)";
    const QByteArray table = R"(<table:table table:name="Data"><table:table-row>)" +
                             floatCell(4, R"( table:style-name="ACE-1")") + floatCell(1, R"( table:style-name="plain")") +
                             "</table:table-row>";
    const LumeraDocument gnumeric = open(odsPackage(styles, table + "</table:table>"));
    EXPECT_EQ(gnumeric.sheets[0].cellAt(0, 0).number(), 4);
    EXPECT_EQ(gnumeric.notKept, QStringList("1 conditional format"));
    const QByteArray own =
        R"(<calcext:conditional-formats><calcext:conditional-format calcext:target-range-address="Data.A1:Data.A1">)"
        R"(<calcext:condition calcext:apply-style-name="Bad" calcext:value="&gt;3" calcext:base-cell-address="Data.A1"/>)"
        R"(</calcext:conditional-format></calcext:conditional-formats>)";
    EXPECT_EQ(open(odsPackage(styles, table + own + "</table:table>")).notKept, QStringList("1 conditional format"));
}

// A database range with filter buttons is the sheet's auto filter; other
// database ranges are plain ranges. A header row the file hid stays hidden.
TEST(OdsFromOtherPrograms, DatabaseRangesWithButtonsAreAutoFilters) {
    const QByteArray ranges =
        R"(<table:database-ranges><table:database-range table:name="__Anonymous_Sheet_DB__0")"
        R"( table:target-range-address="Data.A1:Data.A3" table:display-filter-buttons="true"><table:filter>)"
        R"(<table:filter-condition table:value="2" table:operator="=" table:field-number="0"/></table:filter>)"
        R"(</table:database-range><table:database-range table:name="plain" table:target-range-address="Data.A1:Data.A3"/>)"
        R"(</table:database-ranges>)";
    const QByteArray table = R"(<table:table table:name="Data"><table:table-row table:visibility="filter">)" +
                             floatCell(1) + "</table:table-row><table:table-row>" + floatCell(2) +
                             "</table:table-row></table:table>";
    const LumeraDocument doc = open(odsPackage({}, table + ranges));
    EXPECT_EQ(doc.sheets[0].hiddenRows, QSet<int>{0});
    ASSERT_TRUE(doc.sheets[0].autoFilter);
    EXPECT_EQ(doc.sheets[0].autoFilter->choices, (RowFilter::Choices{{0, {"2"}}}));
    EXPECT_TRUE(doc.notKept.isEmpty());
}

// The settings hold only the view: damaged or cut short, the workbook opens
// and its note names them. Panes read before a cut are kept; bytes that
// fail their check are not trusted.
TEST(OdsFromOtherPrograms, DamagedSettingsOpenWithANote) {
    const QByteArray settings =
        R"(<office:document-settings xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0"><office:settings>)"
        R"(<config:config-item-set config:name="ooo:view-settings"><config:config-item-map-indexed config:name="Views">)"
        R"(<config:config-item-map-entry><config:config-item-map-named config:name="Tables">)"
        R"(<config:config-item-map-entry config:name="Data">)"
        R"(<config:config-item config:name="VerticalSplitMode" config:type="short">2</config:config-item>)"
        R"(<config:config-item config:name="VerticalSplitPosition" config:type="int">2</config:config-item>)"
        R"(</config:config-item-map-entry></config:config-item-map-named></config:config-item-map-entry>)"
        R"(</config:config-item-map-indexed></config:config-item-set></office:settings></office:document-settings>)";
    const auto withSettings = [&](const QByteArray& part) {
        return packagedamage::deflatedPackage({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                                               {QStringLiteral("content.xml"), oneCellContent()},
                                               {QStringLiteral("settings.xml"), part}});
    };
    const QStringList noted{"the damaged part settings.xml (the view settings, such as frozen panes)"};
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList notKept;
        int frozenRows;
    } cases[] = {
        {"whole", withSettings(settings), {}, 2},
        {"cut in half", withSettings(settings.left(settings.size() / 2)), noted, 0},
        {"cut after the panes", withSettings(settings.left(settings.indexOf("</config:config-item-map-named>"))),
         noted, 2},
        {"a CRC that does not match", packagedamage::withWrongCrc(withSettings(settings), "settings.xml"), noted, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LumeraDocument doc = open(c.bytes);
        ASSERT_EQ(doc.sheets.size(), 1);
        EXPECT_EQ(doc.sheets[0].cellAt(0, 0).value(), "1");
        EXPECT_EQ(doc.notKept, c.notKept);
        EXPECT_EQ(doc.sheets[0].frozenRows, c.frozenRows);
    }
}

// Rows as LibreOffice writes them, of a height it works out from their
// content (12.8 points for its default font, more for a row of a larger one),
// and columns it leaves out: they open at the file's heights and widths, the
// rows past the file's at its usual row height, and a save keeps them so,
// the usual rows still of a worked-out height.
TEST(OdsFromOtherPrograms, WorkedOutRowHeightsAndUnlistedColumnsKeepTheirSizes) {
    const QByteArray styles =
        R"(<style:style style:name="co1" style:family="table-column"><style:table-column-properties)"
        R"( style:column-width="1in"/></style:style>)"
        R"(<style:style style:name="ro1" style:family="table-row"><style:table-row-properties)"
        R"( style:row-height="0.178in" style:use-optimal-row-height="true"/></style:style>)"
        R"(<style:style style:name="ro2" style:family="table-row"><style:table-row-properties)"
        R"( style:row-height="0.3in" style:use-optimal-row-height="true"/></style:style>)";
    QByteArray rows;
    for (int r = 0; r < 4; ++r)
        rows += QByteArray(R"(<table:table-row table:style-name=")") + (r == 2 ? "ro2" : "ro1") + "\">" +
                floatCell(r) + "</table:table-row>";
    const QByteArray bytes = odsPackage(styles, R"(<table:table table:name="S">)"
                                                R"(<table:table-column table:style-name="co1" table:number-columns-repeated="2"/>)" +
                                                    rows + "</table:table>");
    const LumeraDocument doc = open(bytes);
    ASSERT_EQ(doc.sheets.size(), 1);
    const auto expectSizes = [](const Sheet& s) {
        for (const int r : {0, 1, 3, 4, 700}) {
            SCOPED_TRACE(r);
            EXPECT_NEAR(SheetGeometry::rowPoints(s, r), 12.816, 0.02);
        }
        EXPECT_NEAR(SheetGeometry::rowPoints(s, 2), 21.6, 0.02);
        EXPECT_NEAR(SheetGeometry::pixelsOfCharacters(SheetGeometry::columnCharacters(s, 1, kDigit), kDigit), 96, 0.1);
        for (const int c : {2, 30, kMaxColumns - 1})
            EXPECT_NEAR(SheetGeometry::pixelsOfCharacters(SheetGeometry::columnCharacters(s, c, kDigit), kDigit), 85.3, 0.1);
    };
    expectSizes(doc.sheets[0]);
    EXPECT_TRUE(doc.sheets[0].rowHeights.keys() == QList<int>{2});

    const Result<QByteArray> saved = OdsWriter::write(doc.sheets);
    ASSERT_TRUE(saved);
    const QByteArray content = OOXMLArchive::fromData(saved.value()).value()->readPart(QStringLiteral("content.xml")).value();
    EXPECT_TRUE(content.contains(R"(style:row-height="0.452cm" style:use-optimal-row-height="true")"));
    const LumeraDocument back = open(saved.value());
    ASSERT_EQ(back.sheets.size(), 1);
    expectSizes(back.sheets[0]);
}

// Rows an ODS hides from some row to the sheet's end stay hidden past the
// rows the sheet holds, saved as ODS or XLSX; and a sheet whose rows are
// hidden unless they have a height (an XLSX's zeroHeight) keeps them hidden
// in an ODS, to the end.
TEST(OdsFromOtherPrograms, RowsHiddenToTheEndStayHidden) {
    const QByteArray tables =
        R"(<table:table table:name="S"><table:table-row>)" + floatCell(1) + "</table:table-row>" +
        R"(<table:table-row table:visibility="collapse">)" + floatCell(2) + "</table:table-row>" +
        "<table:table-row>" + floatCell(3) + "</table:table-row>" +
        R"(<table:table-row table:visibility="collapse" table:number-rows-repeated="1048573">)"
        R"(<table:table-cell/></table:table-row></table:table>)";
    const LumeraDocument doc = open(odsPackage({}, tables));
    ASSERT_EQ(doc.sheets.size(), 1);
    const auto shown = [](const Sheet& s, int r) {
        return !s.hiddenRows.contains(r) && SheetGeometry::rowPoints(s, r) > 0;
    };
    const auto expectHidden = [&](const Sheet& s) {
        EXPECT_TRUE(shown(s, 0));
        EXPECT_FALSE(shown(s, 1));
        EXPECT_TRUE(shown(s, 2));
        for (const int r : {3, 499, 500, 600, kMaxRows - 1}) {
            SCOPED_TRACE(r);
            EXPECT_FALSE(shown(s, r));
        }
    };
    expectHidden(doc.sheets[0]);
    for (const DocumentType type : {DocumentType::Ods, DocumentType::Xlsx}) {
        SCOPED_TRACE(int(type));
        const Result<QByteArray> saved = DocumentIO::save(doc, type);
        ASSERT_TRUE(saved);
        const LumeraDocument back = open(saved.value(), type == DocumentType::Ods ? "back.ods" : "back.xlsx");
        ASSERT_EQ(back.sheets.size(), 1);
        expectHidden(back.sheets[0]);
        if (type == DocumentType::Xlsx) {
            // And from the XLSX on to an ODS again.
            const Result<QByteArray> again = DocumentIO::save(back, DocumentType::Ods);
            ASSERT_TRUE(again);
            expectHidden(open(again.value()).sheets.value(0));
        }
    }
}

// Cell styles as LibreOffice writes them name only their parent: a style has
// what its chain of parents gives and sets itself, and the `Default` style's
// font (else the default cell style's) is the workbook's, in which every
// cell whose chain names no other font is drawn. A side whose line style is
// none draws no line.
TEST(OdsFromOtherPrograms, CellStylesTakeTheirParentsLookAndTheDefaultFontIsTheWorkbooks) {
    const auto stylesPart = [](const QByteArray& defaultStyle) {
        return R"(<office:document-styles xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
               R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
               R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
               R"( xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"><office:styles>)"
               R"(<style:default-style style:family="table-cell"><style:text-properties)"
               R"( style:font-name="Liberation Sans" fo:font-size="10pt"/></style:default-style>)" +
               defaultStyle +
               R"(<style:style style:name="Heading" style:family="table-cell" style:parent-style-name="Default">)"
               R"(<style:text-properties fo:font-size="16pt" fo:font-weight="bold"/></style:style>)"
               R"(<style:style style:name="Boxed" style:family="table-cell" style:parent-style-name="Default">)"
               R"(<style:table-cell-properties fo:background-color="#ffff00" fo:border="0.06pt solid #000000"/>)"
               R"(</style:style></office:styles></office:document-styles>)";
    };
    const QByteArray automatic =
        R"(<number:number-style style:name="N2"><number:number number:decimal-places="2")"
        R"( number:min-decimal-places="2" number:min-integer-digits="1"/></number:number-style>)"
        R"(<style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default")"
        R"( style:data-style-name="N2"/>)"
        R"(<style:style style:name="ce2" style:family="table-cell" style:parent-style-name="Heading">)"
        R"(<style:text-properties fo:font-weight="normal"/></style:style>)"
        R"(<style:style style:name="ce3" style:family="table-cell" style:parent-style-name="Heading">)"
        R"(<style:text-properties fo:font-style="italic" style:font-name="Liberation Serif"/></style:style>)"
        R"(<style:style style:name="ce4" style:family="table-cell" style:parent-style-name="Boxed">)"
        R"(<style:table-cell-properties fo:border="none"/></style:style>)"
        // Gnumeric writes every side, with a style of none where no line is drawn.
        R"(<style:style style:name="ACE-1" style:family="table-cell"><style:table-cell-properties)"
        R"( fo:border-top="0.000cm none #c7c7c7" fo:border-bottom="0.000cm none #c7c7c7")"
        R"( fo:border-left="0.000cm hidden #c7c7c7" fo:border-right="0.035cm solid #000000"/></style:style>)";
    const QByteArray content =
        kContentStart + ("<office:automatic-styles>" + automatic + "</office:automatic-styles>") +
        R"(<office:body><office:spreadsheet><table:table table:name="T"><table:table-row>)" +
        floatCell(9999.99, R"( table:style-name="ce1")") + textCell("plain") +
        floatCell(2, R"( table:style-name="ce2")") + floatCell(3, R"( table:style-name="ce3")") +
        floatCell(4, R"( table:style-name="ce4")") + floatCell(5, R"( table:style-name="Default")") +
        floatCell(6, R"( table:style-name="ACE-1")") +
        "</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>";
    const auto package = [&](const QByteArray& defaultStyle) {
        return packagedamage::deflatedPackage(
            {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
             {QStringLiteral("styles.xml"), stylesPart(defaultStyle)},
             {QStringLiteral("content.xml"), content}});
    };

    const struct {
        const char* name;
        QByteArray defaultStyle;
        const char* font;
        double points;
    } workbooks[] = {
        {"an Arial sheet", // the Default style names the face, the size is the default style's
         R"(<style:style style:name="Default" style:family="table-cell"><style:text-properties)"
         R"( style:font-name="Arial" fo:font-family="Arial"/></style:style>)",
         "Arial", 10},
        {"a Calibri 11 sheet",
         R"(<style:style style:name="Default" style:family="table-cell"><style:text-properties)"
         R"( style:font-name="Calibri" fo:font-size="11pt"/></style:style>)",
         "Calibri", 11},
        {"LibreOffice's own defaults", R"(<style:style style:name="Default" style:family="table-cell"/>)",
         "Liberation Sans", 10},
    };
    for (const auto& w : workbooks) {
        SCOPED_TRACE(w.name);
        const LumeraDocument doc = open(package(w.defaultStyle));
        EXPECT_EQ(doc.defaultFontName.value_or(QString()), QString::fromLatin1(w.font));
        EXPECT_EQ(doc.defaultFontSize.value_or(0), w.points);
        ASSERT_EQ(doc.sheets.size(), 1);
        const Sheet& sheet = doc.sheets[0];
        // Drawn in the workbook's font: none of their own.
        for (int col : {0, 1, 5}) {
            EXPECT_FALSE(sheet.formatAt(0, col).fontName) << col;
            EXPECT_FALSE(sheet.formatAt(0, col).fontSize) << col;
        }
        EXPECT_EQ(sheet.formatAt(0, 0).numberFormat.value_or(QString()), "0.00");
        // A child undoes what it says (normal weight), keeps the rest.
        EXPECT_EQ(sheet.formatAt(0, 2).fontSize, 16);
        EXPECT_FALSE(sheet.formatAt(0, 2).fontName);
        EXPECT_FALSE(sheet.formatAt(0, 2).isBold);
        EXPECT_EQ(sheet.formatAt(0, 3).fontSize, 16);
        EXPECT_TRUE(sheet.formatAt(0, 3).isBold);
        EXPECT_TRUE(sheet.formatAt(0, 3).isItalic);
        EXPECT_EQ(sheet.formatAt(0, 3).fontName.value_or(QString()), "Liberation Serif");
        EXPECT_EQ(sheet.formatAt(0, 4).fillColor.value_or(QString()), "FFFF00");
        EXPECT_FALSE(sheet.formatAt(0, 4).borderTop || sheet.formatAt(0, 4).borderBottom ||
                     sheet.formatAt(0, 4).borderLeft || sheet.formatAt(0, 4).borderRight);
        const CellFormat& gnumeric = sheet.formatAt(0, 6);
        EXPECT_FALSE(gnumeric.borderTop || gnumeric.borderBottom || gnumeric.borderThickBottom || gnumeric.borderLeft);
        EXPECT_TRUE(gnumeric.borderRight);
    }
}

// A default style that names a face and no size draws it at 10 points, as
// LibreOffice and Gnumeric do: dates sized to fit it fit here too.
TEST(OdsFromOtherPrograms, ADefaultStyleWithoutASizeIsTenPoints) {
    const QByteArray styles =
        R"(<office:document-styles xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
        R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"><office:styles>)"
        R"(<style:default-style style:family="table-cell"><style:text-properties fo:font-family="Arial"/>)"
        R"(</style:default-style></office:styles></office:document-styles>)";
    const QByteArray content = kContentStart + QByteArray("<office:body><office:spreadsheet><table:table>") +
                               "<table:table-row>" + floatCell(45000) +
                               "</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>";
    const LumeraDocument doc = open(packagedamage::deflatedPackage(
        {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
         {QStringLiteral("styles.xml"), styles},
         {QStringLiteral("content.xml"), content}}));
    EXPECT_EQ(doc.defaultFontName.value_or(QString()), "Arial");
    EXPECT_EQ(doc.defaultFontSize.value_or(0), 10);
}

// What the file's criteria mean: a file that asks for regular expressions
// (one that says nothing does) or wildcards is told in the note which
// formulas Lumera reads as plain text; one that asks for plain text, as
// Lumera's own, is not.
TEST(OdsFromOtherPrograms, CriteriaReadAsPatternsAreNamed) {
    const QByteArray regex;
    const QByteArray wildcards =
        R"(<table:calculation-settings table:use-regular-expressions="false" table:use-wildcards="true"/>)";
    const QByteArray plain = R"(<table:calculation-settings table:use-regular-expressions="false"/>)";
    const auto formulaCell = [](const QByteArray& formula) {
        return R"(<table:table-cell table:formula=")" + formula + R"(" office:value-type="float" office:value="0"/>)";
    };
    const auto book = [&](const QByteArray& settings, const QByteArray& cells) {
        return odsPackage({}, settings + R"(<table:table table:name="S"><table:table-row>)" + textCell("C++") +
                                  textCell("Widget (blue)") + cells + "</table:table-row></table:table>");
    };
    const struct {
        const char* name;
        QByteArray settings;
        QByteArray cells;
        QStringList note;
    } cases[] = {
        {"regular expressions", regex,
         formulaCell("of:=COUNTIF([.A1:.B1];&quot;Widget (blue)&quot;)") + formulaCell("of:=MATCH([.A1];[.A1:.B1];0)") +
             formulaCell("of:=SUM([.A1:.B1])") + formulaCell("of:=COUNTIF([.A1:.B1];&quot;plain&quot;)"),
         {"2 formulas whose criteria the file reads as regular expressions and Lumera as plain text (S!C1, S!D1)"}},
        {"wildcards", wildcards,
         formulaCell("of:=SUMIF([.A1:.B1];&quot;C*&quot;)") + formulaCell("of:=COUNTIF([.A1:.B1];&quot;C++&quot;)"),
         {"1 formula whose criteria the file reads with wildcards and Lumera as plain text (S!C1)"}},
        {"plain text", plain, formulaCell("of:=COUNTIF([.A1:.B1];&quot;Widget (blue)&quot;)"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open(book(c.settings, c.cells)).notKept, c.note);
    }
    // Lumera's own saves say plain text.
    const LumeraDocument doc = open(book(regex, formulaCell("of:=COUNTIF([.A1:.B1];&quot;Widget (blue)&quot;)")));
    EXPECT_TRUE(open(OdsWriter::write(doc).value()).notKept.isEmpty());
}

// FLOOR and CEILING as LibreOffice writes them (no mode, or one argument)
// compute as LibreOffice and Gnumeric compute them, for amounts and steps of
// every sign, and keep their values through both saves; an amount and a step
// of different signs are an error, which an XLSX save cannot keep (that
// format's forms round them).
TEST(OdsFromOtherPrograms, FloorAndCeilingOfEverySignAsTheWriterMeantThem) {
    struct Case {
        const char* formula;
        const char* value; // over -12.37 in A1 and 12.37 in A2
        const char* fromXlsx = nullptr; // where the XLSX save gives another
    };
    const Case cases[] = {
        {"FLOOR([.A1];-0.05)", "-12.4"},
        {"CEILING([.A1];-0.05)", "-12.35"},
        {"FLOOR([.A1])", "-13"},
        {"CEILING([.A1])", "-12"},
        {"FLOOR([.A1];-0.05;1)", "-12.35"},
        {"CEILING([.A1];-0.05;1)", "-12.4"},
        {"FLOOR([.A2];0.05)", "12.35"},
        {"CEILING([.A2];0.05)", "12.4"},
        {"FLOOR([.A2])", "12"},
        {"CEILING([.A2])", "13"},
        {"FLOOR([.A2];0.05;1)", "12.35"},
        {"FLOOR(-0.15;-0.1)", "-0.2"},
        {"CEILING(-3.05;-1)", "-3"},
        {"FLOOR(0;-1)", "0"},
        {"FLOOR([.A2];0)", "0"},
        {"FLOOR([.A2];-0.05)", "#NUM!", "12.35"},
        {"CEILING([.A1];0.05)", "#NUM!", "-12.35"},
        {"FLOOR([.A1];0.05;1)", "#NUM!", "-12.4"},
        {"CEILING([.A2];-0.05;1)", "#NUM!"},
    };
    QByteArray row = "<table:table-row>";
    for (const Case& c : cases)
        row += R"(<table:table-cell table:formula="of:=)" + QByteArray(c.formula) + R"("/>)";
    LumeraDocument doc = open(odsPackage({}, R"(<table:table table:name="T"><table:table-row>)" + floatCell(-12.37) +
                                                 "</table:table-row><table:table-row>" + floatCell(12.37) +
                                                 "</table:table-row>" + row + "</table:table-row></table:table>"));
    ASSERT_EQ(doc.sheets.size(), 1);
    const auto expectValues = [&](const LumeraDocument& d, bool fromXlsx) {
        for (int c = 0; c < int(std::size(cases)); ++c)
            EXPECT_EQ(d.sheets[0].cellAt(2, c).displayValue(),
                      fromXlsx && cases[c].fromXlsx ? cases[c].fromXlsx : cases[c].value)
                << cases[c].formula;
    };
    ASSERT_TRUE(WorkbookRecalc::recalculateAll(doc));
    expectValues(doc, false);
    for (const DocumentType type : {DocumentType::Ods, DocumentType::Xlsx}) {
        SCOPED_TRACE(type == DocumentType::Ods ? "ODS" : "XLSX");
        const Result<QByteArray> saved = DocumentIO::save(doc, type);
        ASSERT_TRUE(saved);
        LumeraDocument back = open(saved.value(), type == DocumentType::Ods ? u"back.ods"_qs : u"back.xlsx"_qs);
        ASSERT_TRUE(WorkbookRecalc::recalculateAll(back));
        expectValues(back, type == DocumentType::Xlsx);
        if (type == DocumentType::Ods) {
            // LibreOffice's own forms are written back as they were read,
            // the mode it leaves out written as 0.
            const QByteArray content =
                OOXMLArchive::fromData(saved.value()).value()->readPart(u"content.xml"_qs).value();
            EXPECT_TRUE(content.contains("of:=FLOOR([.A1])")) << content.toStdString();
            EXPECT_TRUE(content.contains("of:=FLOOR([.A1];-0.05;0)"));
            EXPECT_TRUE(content.contains("of:=FLOOR([.A1];-0.05;1)"));
        } else {
            const QByteArray sheet =
                OOXMLArchive::fromData(saved.value()).value()->readPart(u"xl/worksheets/sheet1.xml"_qs).value();
            EXPECT_TRUE(sheet.contains("<f>_xlfn.FLOOR.MATH(A1,-0.05,0)</f>")) << sheet.toStdString();
            EXPECT_TRUE(sheet.contains("<f>FLOOR(A1,-0.05)</f>"));
            EXPECT_TRUE(sheet.contains("<f>FLOOR(A2,0.05)</f>"));
        }
    }
}

// An error LibreOffice writes as a cell's own value or as a formula's cached
// result (a string of an empty value whose paragraph shows the error) reads
// as that error, and a save without recalculation keeps it.
TEST(OdsFromOtherPrograms, ErrorValuesOfCellsAndCachedResultsAreKept) {
    const auto errorCell = [](const QByteArray& formula, const QByteArray& shown) {
        return "<table:table-cell" + (formula.isEmpty() ? QByteArray() : R"( table:formula="of:=)" + formula + '"') +
               R"( office:value-type="string" office:string-value="" calcext:value-type="error"><text:p>)" + shown +
               "</text:p></table:table-cell>";
    };
    LumeraDocument doc = open(odsPackage(
        {}, R"(<table:table table:name="T" xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"><table:table-row>)" +
                errorCell({}, "#N/A") + errorCell("1/0", "#DIV/0!") + errorCell("SQRT(-1)", "Err:502") +
                R"(<table:table-cell table:formula="of:=&quot;&quot;" office:value-type="string" office:string-value=""><text:p/></table:table-cell>)" +
                textCell("#N/A") +
                "</table:table-row></table:table>"));
    ASSERT_EQ(doc.sheets.size(), 1);
    const Sheet& s = doc.sheets[0];
    EXPECT_TRUE(s.cellAt(0, 0).content().isError());
    EXPECT_TRUE(s.cellAt(0, 1).result().isError());
    EXPECT_EQ(s.cellAt(0, 0).displayValue(), "#N/A");
    EXPECT_EQ(s.cellAt(0, 1).displayValue(), "#DIV/0!");
    EXPECT_EQ(s.cellAt(0, 2).displayValue(), "#NUM!");
    EXPECT_EQ(s.cellAt(0, 3).displayValue(), "");
    EXPECT_TRUE(s.cellAt(0, 4).content().isText()); // a text of the same look stays a text
    const Result<QByteArray> saved = DocumentIO::save(doc, DocumentType::Xlsx);
    ASSERT_TRUE(saved);
    LumeraDocument back = open(saved.value(), u"back.xlsx"_qs);
    EXPECT_EQ(back.sheets[0].cellAt(0, 0).displayValue(), "#N/A");
    EXPECT_EQ(back.sheets[0].cellAt(0, 1).displayValue(), "#DIV/0!");
    EXPECT_EQ(back.sheets[0].cellAt(0, 1).formula(), "1/0");
}
