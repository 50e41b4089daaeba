// A file's auto filter read as the sheet's own, and written back in both formats.
#include "XlsxFixture.h"
#include "formatkit/OOXMLArchive.h"
#include "formatkit/OOXMLArchiveWriter.h"
#include "io/DocumentIO.h"
#include "io/ods/OdsWriter.h"
#include "io/xlsx/XlsxWriter.h"
#include "model/RowFilter.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Region and Amount under a header: East, West, North, East, (no region), West.
const char* const kRegions[] = {"East", "West", "North", "East", "", "West"};

// Builds a one-sheet XLSX book. hiddenRows holds zero-based sheet rows with the header as row 0,
// so entry i of kRegions is row i + 1 there and r = i + 2 in the XML: the first West is 2 in the
// set and "3" in the file. The filter text goes in as it is, after sheetData.
QByteArray xlsxBook(const QSet<int>& hiddenRows, const QString& filter) {
    QString rows = QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Region</t></is></c>"
                                  "<c r=\"B1\" t=\"inlineStr\"><is><t>Amount</t></is></c></row>");
    for (int i = 0; i < 6; ++i) {
        const int r = i + 2;
        rows += QStringLiteral("<row r=\"%1\"%2>").arg(r).arg(hiddenRows.contains(i + 1) ? " hidden=\"1\"" : "");
        // The missing region gets no cell at all, so a blank has to be recognised from an absent
        // cell.
        if (*kRegions[i])
            rows += QStringLiteral("<c r=\"A%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(r).arg(kRegions[i]);
        // Amounts run from 10 to 60 in step with the rows, so a condition on column B hides a set
        // that is easy to work out.
        rows += QStringLiteral("<c r=\"B%1\"><v>%2</v></c></row>").arg(r).arg(10 * (i + 1));
    }
    XlsxFixture f;
    f.sheet("<sheetData>" + rows + "</sheetData>" + filter, "Data");
    return f.build();
}

// The same table as an ODS package, with the same zero-based hidden rows. The filter XML goes
// inside the database range that covers A1:B7, which ties it to the block.
QByteArray odsBook(const QSet<int>& hiddenRows, const QByteArray& filter) {
    const auto text = [](const QByteArray& t) {
        return t.isEmpty() ? QByteArray("<table:table-cell/>")
                           : R"(<table:table-cell office:value-type="string"><text:p>)" + t +
                                 "</text:p></table:table-cell>";
    };
    QByteArray rows = "<table:table-row>" + text("Region") + text("Amount") + "</table:table-row>";
    for (int i = 0; i < 6; ++i) {
        const QByteArray n = QByteArray::number(10 * (i + 1));
        // Every hidden row is marked as hidden by the filter, even one that only an unsupported
        // condition hides, so the reader cannot take the mark alone as proof that the filter it
        // keeps hides the row.
        rows += QByteArray("<table:table-row") + (hiddenRows.contains(i + 1) ? R"( table:visibility="filter")" : "") +
                ">" + text(kRegions[i]) + R"(<table:table-cell office:value-type="float" office:value=")" + n +
                R"("><text:p>)" + n + "</text:p></table:table-cell></table:table-row>";
    }
    // The mimetype part is added first, where the OpenDocument format expects it.
    OOXMLArchiveWriter writer;
    writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    writer.addXMLPart(
        QStringLiteral("content.xml"),
        QByteArray(R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                   R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
                   R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0">)"
                   "<office:body><office:spreadsheet><table:table table:name=\"Data\">") +
            rows +
            "</table:table><table:database-ranges><table:database-range table:name=\"__Anonymous_Sheet_DB__0\""
            " table:target-range-address=\"Data.A1:Data.B7\" table:display-filter-buttons=\"true\">" +
            filter + "</table:database-range></table:database-ranges></office:spreadsheet></office:body>"
                     "</office:document-content>");
    return writer.writeToData().take();
}

// Value and operator are put into the attributes without escaping, so a caller has to pass "&gt;"
// and not ">", which keeps the fixture in the form a file holds.
QByteArray odsCondition(int field, const char* value, const char* op = "=") {
    return QByteArray(R"(<table:filter-condition table:field-number=")") + QByteArray::number(field) +
           R"(" table:value=")" + value + R"(" table:operator=")" + op + R"("/>)";
}

// Opens bytes under a file name, with failures reported by EXPECT because ASSERT needs a function
// that returns void. After a failure the caller gets a default document, so it must check the
// sheet count before it reads a sheet.
LumeraDocument open(const QByteArray& bytes, const QString& name) {
    Result<LumeraDocument> doc = DocumentIO::open(bytes, name, std::nullopt);
    EXPECT_TRUE(doc) << (doc ? std::string() : doc.error().description.toStdString());
    return doc ? doc.take() : LumeraDocument();
}

QSet<int> set(std::initializer_list<int> rows) {
    return QSet<int>(rows.begin(), rows.end());
}

} // namespace

// Each shape of filter opens as the sheet's auto filter: its block, its
// columns' values, the rows it hides its own and the rows of a condition it
// cannot hold hidden by hand and named. Saved as XLSX and as ODS, the same
// filter hides the same rows when read back, and nothing is named.
TEST(AutoFilterFile, FiltersOpenAsTheSheetsOwnAndRoundTripInBothFormats) {
    using Choices = RowFilter::Choices;
    // Rows an East-only list hides: 2 and 6 are West, 3 is North and 5 has no region. East is in
    // rows 1 and 4.
    const QSet<int> westNorthBlank = set({2, 3, 5, 6});
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* name;
        Choices choices;
        QSet<int> filtered; // rows the filter hides
        QSet<int> byHand;   // rows left hidden by hand
        QStringList notKept;
    };
    const QString eastOnly = R"(<autoFilter ref="A1:B7"><filterColumn colId="0"><filters><filter val="East"/>)"
                             R"(</filters></filterColumn></autoFilter>)";
    // "Amount above 35" is the condition that cannot be held. It hides rows 1, 2 and 3 (10, 20 and
    // 30), and East hides 2, 3, 5 and 6, so the file hides 1, 2, 3, 5 and 6 together. The kept
    // East list explains all but row 1, which is East itself and so stays hidden by hand.
    const QString custom = R"(<filterColumn colId="1"><customFilters><customFilter operator="greaterThan" val="35"/>)"
                           R"(</customFilters></filterColumn>)";
    const QStringList named{"1 auto filter condition of a kind Lumera cannot hold (its hidden rows kept hidden)"};
    // In each case filtered and byHand together are the rows the file hides, and they never
    // overlap. With East and blank chosen, row 5 stays and 2, 3 and 6 go; with East and North, row
    // 3 stays and 2, 5 and 6 go. Choices are written as readable texts and turned into keys before
    // comparing.
    const Case cases[] = {
        {"xlsx value list", xlsxBook(westNorthBlank, eastOnly), "a.xlsx", {{0, {"East"}}}, westNorthBlank, {}, {}},
        // Values match without regard to case, as other programs match them.
        {"xlsx value in another case", xlsxBook(westNorthBlank, QString(eastOnly).replace("East", "EAST")), "a.xlsx",
         {{0, {"East"}}}, westNorthBlank, {}, {}},
        {"xlsx blank item",
         xlsxBook(set({2, 3, 6}), R"(<autoFilter ref="A1:B7"><filterColumn colId="0"><filters blank="1">)"
                                  R"(<filter val="East"/></filters></filterColumn></autoFilter>)"),
         "a.xlsx",
         {{0, {"East", ""}}},
         set({2, 3, 6}),
         {},
         {}},
        // The file's hidden rows are the filter's: a row it showed stays shown.
        {"xlsx a shown row kept shown", xlsxBook(set({2, 3, 5}), eastOnly), "a.xlsx", {{0, {"East"}}}, set({2, 3, 5}),
         {}, {}},
        {"xlsx unsupported kind beside a list",
         xlsxBook(set({1, 2, 3, 5, 6}), QString(eastOnly).replace("</autoFilter>", custom + "</autoFilter>")),
         "a.xlsx",
         {{0, {"East"}}},
         westNorthBlank,
         set({1}),
         named},
        {"ods condition",
         odsBook(westNorthBlank, "<table:filter>" + odsCondition(0, "East") + "</table:filter>"),
         "a.ods",
         {{0, {"East"}}},
         westNorthBlank,
         {},
         {}},
        {"ods or-conditions",
         odsBook(set({2, 5, 6}), "<table:filter><table:filter-or>" + odsCondition(0, "East") +
                                      odsCondition(0, "North") + "</table:filter-or></table:filter>"),
         "a.ods",
         {{0, {"East", "North"}}},
         set({2, 5, 6}),
         {},
         {}},
        {"ods set items",
         odsBook(set({2, 5, 6}),
                 R"(<table:filter><table:filter-condition table:field-number="0" table:value="East" table:operator="=">)"
                 R"(<table:filter-set-item table:value="East"/><table:filter-set-item table:value="North"/>)"
                 R"(</table:filter-condition></table:filter>)"),
         "a.ods",
         {{0, {"East", "North"}}},
         set({2, 5, 6}),
         {},
         {}},
        {"ods and across columns, one unsupported",
         odsBook(set({1, 2, 3, 5, 6}), "<table:filter><table:filter-and>" + odsCondition(0, "East") +
                                           odsCondition(1, "35", "&gt;") + "</table:filter-and></table:filter>"),
         "a.ods",
         {{0, {"East"}}},
         westNorthBlank,
         set({1}),
         named},
    };
    // The choices hold their texts' keys.
    const auto keys = [](const Choices& choices) {
        // Goes through keyOf for each text, which is why a file that says EAST matches a case that
        // says East.
        Choices out;
        for (auto it = choices.cbegin(); it != choices.cend(); ++it)
            for (const QString& text : *it)
                out[it.key()].insert(RowFilter::keyOf(text));
        return out;
    };
    // Each case is checked twice over: once as opened from the hand-written file, then after a
    // save in each format, so an XLSX filter also has to survive as ODS and the other way round.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LumeraDocument doc = open(c.bytes, QString::fromLatin1(c.name));
        ASSERT_EQ(doc.sheets.size(), 1);
        const Sheet& sheet = doc.sheets[0];
        ASSERT_TRUE(sheet.autoFilter);
        // Zero-based and inclusive: rows 0 to 6 with the header, columns 0 to 1, for A1:B7.
        EXPECT_EQ(sheet.autoFilter->range, (FilterRange{0, 6, 0, 1}));
        EXPECT_EQ(sheet.autoFilter->choices, keys(c.choices));
        // The two sets are kept apart on the sheet: rows the filter hides are asked of RowFilter,
        // while sheet.hiddenRows holds only those hidden by hand. A filtered row that also turned
        // up in the second set would fail the next check.
        EXPECT_EQ(RowFilter::hiddenRows(sheet), c.filtered);
        EXPECT_EQ(sheet.hiddenRows, c.byHand);
        EXPECT_EQ(doc.notKept, c.notKept);
        for (const DocumentType type : {DocumentType::Xlsx, DocumentType::Ods}) {
            SCOPED_TRACE(type == DocumentType::Xlsx ? "saved as xlsx" : "saved as ods");
            Result<QByteArray> saved = DocumentIO::save(doc, type);
            ASSERT_TRUE(saved);
            const LumeraDocument back = open(saved.value(), type == DocumentType::Xlsx ? "b.xlsx" : "b.ods");
            ASSERT_EQ(back.sheets.size(), 1);
            ASSERT_TRUE(back.sheets[0].autoFilter);
            EXPECT_EQ(back.sheets[0].autoFilter->range, sheet.autoFilter->range);
            // Compared with the case and not with the first document, so an error on opening
            // cannot be repeated here unnoticed.
            EXPECT_EQ(back.sheets[0].autoFilter->choices, keys(c.choices));
            EXPECT_EQ(RowFilter::hiddenRows(back.sheets[0]), c.filtered);
            EXPECT_EQ(back.sheets[0].hiddenRows, c.byHand);
            // Even where the first open named a condition, the second has nothing to name: the
            // unsupported condition is not written, and the row it hid comes back as hidden by
            // hand.
            EXPECT_TRUE(back.notKept.isEmpty()) << back.notKept.join(u',').toStdString();
        }
    }
}

// The XLSX save writes the filter as other programs read it: the element
// with its values, the hidden name of its block, and its rows hidden.
TEST(AutoFilterFile, AnXlsxSaveWritesTheFilterItsNameAndItsHiddenRows) {
    LumeraDocument doc = open(xlsxBook(set({2, 3, 5, 6}), R"(<autoFilter ref="A1:B7"><filterColumn colId="0">)"
                                                         R"(<filters><filter val="East"/></filters></filterColumn></autoFilter>)"),
                              "a.xlsx");
    // Calls the writer directly, because the package's own XML is the subject here and not what
    // the reader makes of it.
    Result<QByteArray> saved = XlsxWriter::write(doc);
    ASSERT_TRUE(saved);
    auto package = OOXMLArchive::fromData(saved.value());
    ASSERT_TRUE(package);
    const QString workbook = QString::fromUtf8(package.value()->readPart("xl/workbook.xml").value());
    // Excel keeps a filter's block under this built-in name too. localSheetId is the zero-based
    // index of the sheet, and the block is written with absolute references, the header included.
    EXPECT_TRUE(workbook.contains(
        R"(<definedName name="_xlnm._FilterDatabase" localSheetId="0" hidden="1">Data!$A$1:$B$7</definedName>)"))
        << workbook.toStdString();
    const QString sheet = QString::fromUtf8(package.value()->readPart("xl/worksheets/sheet1.xml").value());
    EXPECT_TRUE(sheet.contains(R"(<autoFilter ref="A1:B7"><filterColumn colId="0"><filters><filter val="East"/>)"
                               R"(</filters></filterColumn></autoFilter>)"))
        << sheet.toStdString();
    // Exactly the four filtered rows, 3, 4, 6 and 7 in the file's numbering. The hidden mark of
    // the defined name does not add to the count, since it is in the workbook part.
    EXPECT_EQ(sheet.count(QStringLiteral("hidden=\"1\"")), 4);
    // Read back, the hidden name is the filter's, not a name of the book.
    EXPECT_TRUE(open(saved.value(), "b.xlsx").namedRanges.isEmpty());
}
