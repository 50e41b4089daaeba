// Formulas of ODS files that read other documents, as LibreOffice writes
// them: references naming the document ("['file:///…/rates.ods'#$Rates.B2]")
// and copies of its sheets kept as tables named by it.
#include "formatkit/OOXMLArchive.h"
#include "formatkit/OOXMLArchiveWriter.h"
#include "formula/WorkbookCalculator.h"
#include "io/DocumentIO.h"
#include "io/ods/OpenFormula.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const char kContentStart[] =
    R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
    R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
    R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
    R"( xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2")"
    R"( xmlns:xlink="http://www.w3.org/1999/xlink">)";

// The formula goes into the attribute as it comes, so a caller must already have escaped its
// quotes (&quot;, &apos;). The value is written twice, as the cached result and as the shown
// paragraph, which is what remains to show when the formula can't be computed.
QByteArray cell(const QByteArray& formula, const QByteArray& value) {
    return R"(<table:table-cell table:formula="of:=)" + formula + R"(" office:value-type="float" office:value=")" +
           value + R"("><text:p>)" + value + "</text:p></table:table-cell>";
}

QByteArray number(const QByteArray& value) {
    return R"(<table:table-cell office:value-type="float" office:value=")" + value + R"("><text:p>)" + value +
           "</text:p></table:table-cell>";
}

QByteArray text(const QByteArray& value) {
    return R"(<table:table-cell office:value-type="string"><text:p>)" + value + "</text:p></table:table-cell>";
}

// A workbook reading Rates of rates.ods, with (or without) the copy of that
// sheet LibreOffice keeps for it, and a name of one of its cells.
QByteArray linkedOds(bool withCopy) {
    // The bracket stays open so that each use can add its own cells: rates + ".B2:.B3]" names a
    // range whose second corner leaves out document and sheet.
    const QByteArray rates = "[&apos;file:///home/ann/rates.ods&apos;#$Rates";
    // The cached values agree with the copy written below, where B2 to B4 hold 10, 20 and 2.5: A2
    // is 10+20=30 and B2 twice that, A3 is 2.5*4=10 with the 4 of B1, A4 finds y and gives 20, A5
    // is twice ExtVal, and B5 is 32.5+20=52.5.
    const QByteArray rows[] = {
        cell(rates + ".B2]", "10") + number("4"),
        cell("SUM(" + rates + ".B2:.B3])", "30") + cell("[.A2]*2", "60"),
        cell(rates + ".B4]*[.B1]", "10") + cell("[.A3]+1", "11"),
        cell("VLOOKUP(&quot;y&quot;;" + rates + ".$A$2:.$B$4];2;0)", "20") + cell("[.A4]*2", "40"),
        cell("ExtVal*2", "20") + cell("SUM(" + rates + ".B2:.B4])+[.A5]", "52.5"),
    };
    QByteArray tables = R"(<table:table table:name="Main">)";
    for (const QByteArray& row : rows)
        tables += "<table:table-row>" + row + "</table:table-row>";
    tables += "</table:table>";
    // The copy is a table whose name is the quoted address of the document, "#" and the sheet. It
    // starts with an empty row, which puts x, y and z in rows 2 to 4, where the formulas look for
    // them.
    if (withCopy)
        tables += R"(<table:table table:name="&apos;file:///home/ann/rates.ods&apos;#Rates" table:print="false">)"
                  R"(<table:table-source xlink:type="simple" xlink:href="../rates.ods" table:table-name="Rates")"
                  R"( table:mode="copy-results-only"/><table:table-column table:number-columns-repeated="2"/>)"
                  R"(<table:table-row><table:table-cell table:number-columns-repeated="2"/></table:table-row>)"
                  "<table:table-row>" + text("x") + number("10") + "</table:table-row>"
                  "<table:table-row>" + text("y") + number("20") + "</table:table-row>"
                  "<table:table-row>" + text("z") + number("2.5") + "</table:table-row></table:table>";
    tables += R"(<table:named-expressions><table:named-expression table:name="ExtVal")"
              R"( table:base-cell-address="$Main.$A$1" table:expression=")" +
              rates + R"(.$B$2]"/></table:named-expressions>)";
    OOXMLArchiveWriter writer;
    writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    writer.addXMLPart(QStringLiteral("content.xml"), kContentStart + ("<office:body><office:spreadsheet>" + tables +
                                                                      "</office:spreadsheet></office:body>"
                                                                      "</office:document-content>"));
    return writer.writeToData().take();
}

LumeraDocument opened(const QByteArray& bytes, const char* name) {
    Result<LumeraDocument> doc = DocumentIO::open(bytes, QString::fromUtf8(name), std::nullopt);
    EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error().userMessage().toStdString());
    return doc.ok() ? doc.take() : LumeraDocument();
}

// Recalculates the document in place before reading it, so the strings show what the formulas give
// now and not what the file cached. Each entry is one row, columns A and B joined by a bar; the
// five rows are those of linkedOds().
QStringList shown(LumeraDocument& doc) {
    WorkbookCalculator().recalculateAll(doc);
    QStringList out;
    for (int r = 0; r < 5; ++r)
        out << doc.sheets[0].cellAt(r, 0).displayValue() + u'|' + doc.sheets[0].cellAt(r, 1).displayValue();
    return out;
}

// These are the cached values of linkedOds() as well as the results computed from its copy, so one
// list serves both the test where formulas recompute and the one where they can only keep what
// they had.
const QStringList kValues = {"10|4", "30|60", "10|11", "20|40", "20|52.5"};

} // namespace

TEST(OdsLinks, OtherDocumentsInTheEngineForm) {
    struct Case {
        const char* formula;
        const char* engine; // none: left as it is
    };
    // The document becomes a number in brackets before the sheet, and a sheet name that needs
    // quotes takes the number inside them: '[1]My Rates'!A1. Two corners in one document make one
    // reference, while corners in two documents, a reference inside a text and one to an own sheet
    // give no result.
    const Case cases[] = {
        {"['file:///a/rates.ods'#$Rates.B2]*2", "[1]Rates!B2*2"},
        {"SUM(['file:///a/rates.ods'#$Rates.$B$2:.$B$9])", "SUM([1]Rates!$B$2:$B$9)"},
        {"['file:///a/rates.ods'#$'My Rates'.A1]", "'[1]My Rates'!A1"},
        {"['file:///b/it''s.ods'#$S.A1:'file:///b/it''s.ods'#$S.B2]", "[2]S!A1:B2"},
        {"\"['file:///a/rates.ods'#$Rates.B2]\"&A1", nullptr}, // a text
        {"['file:///a/rates.ods'#$Rates.A1:'file:///b/other.ods'#$Rates.B2]", nullptr},
        {"[$Sheet1.A1]", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        // Any address but the two expected ones gets 3, so an address passed on with its doubled
        // quote (it''s) would show as [3] in the result.
        const auto engine = OpenFormula::otherDocumentsToEngine(QString::fromUtf8(c.formula), [](const QString& a) {
            return a == u"file:///a/rates.ods" ? 1 : a == u"file:///b/it's.ods" ? 2 : 3;
        });
        EXPECT_EQ(engine, c.engine ? std::optional<QString>(QString::fromUtf8(c.engine)) : std::nullopt);
    }
    EXPECT_EQ(OpenFormula::otherDocumentTable(u"'file:///a/it''s.ods'#Rates"),
              std::optional(std::pair(QStringLiteral("file:///a/it's.ods"), QStringLiteral("Rates"))));
    EXPECT_EQ(OpenFormula::otherDocumentTable(u"Rates"), std::nullopt);
}

// LibreOffice's links read as any file's: the formulas read the copy of the
// other document's sheet, an XLSX save writes a link part keeping its
// values, an ODS save the values in a hidden table both other programs read.
TEST(OdsLinks, LibreOfficeLinksReadTheCopiesAndSaveInEachFormsOwnWay) {
    LumeraDocument doc = opened(linkedOds(true), "linked.ods");
    ASSERT_EQ(doc.sheets.size(), 1); // the copy is no sheet
    ASSERT_EQ(doc.externalBooks.size(), 1);
    EXPECT_EQ(doc.externalBooks[0].target, "file:///home/ann/rates.ods");
    EXPECT_EQ(doc.sheets[0].cellAt(1, 0).formula(), "SUM([1]Rates!B2:B3)");
    EXPECT_EQ(doc.namedRanges.value(0).formula, std::optional<QString>("[1]Rates!$B$2"));
    // Five formulas name the document themselves, A1 to A4 and B5. A5 reaches it through ExtVal
    // and is not counted.
    EXPECT_EQ(doc.notes, QStringList("5 formulas read other workbooks; their last values are kept"));
    // Computed from the copy: the cached values are no longer what shows.
    doc.externalBooks[0].sheets[0].cellPtr(1, 1)->setNumber(11);
    // With B2 of the copy raised from 10 to 11, A1 gives 11, A2 31, B2 62, A5 22 through ExtVal,
    // and B5 33.5+22=55.5. A3 and A4 take their results from other cells and stay.
    EXPECT_EQ(shown(doc), QStringList({"11|4", "31|62", "10|11", "20|40", "22|55.5"}));
    // The value goes back before the saves, whose reopened results are compared with kValues.
    doc.externalBooks[0].sheets[0].cellPtr(1, 1)->setNumber(10);
    EXPECT_EQ(shown(doc), kValues);

    const QByteArray xlsx = DocumentIO::save(doc, DocumentType::Xlsx).value();
    auto archive = OOXMLArchive::fromData(xlsx);
    ASSERT_TRUE(archive.ok());
    const QByteArray sheet = archive.value()->readPart("xl/worksheets/sheet1.xml").value();
    EXPECT_TRUE(sheet.contains("<f>SUM([1]Rates!B2:B3)</f>")) << sheet.constData();
    EXPECT_TRUE(archive.value()->readPart("xl/externalLinks/externalLink1.xml").value().contains(
        R"(<cell r="B4"><v>2.5</v></cell>)"));
    LumeraDocument back = opened(xlsx, "saved.xlsx");
    EXPECT_EQ(back.externalBooks.value(0).target, "file:///home/ann/rates.ods");
    EXPECT_EQ(shown(back), kValues);

    const QByteArray ods = DocumentIO::save(doc, DocumentType::Ods).value();
    const QByteArray content = OOXMLArchive::fromData(ods).value()->readPart("content.xml").value();
    EXPECT_FALSE(content.contains("#$Rates")) << content.constData();
    EXPECT_TRUE(content.contains(R"x(table:formula="of:=SUM([$Link1_Rates.B2:.B3])")x"));
    LumeraDocument fromOds = opened(ods, "saved.ods");
    EXPECT_EQ(shown(fromOds), kValues);
}

// Without the copy nothing is kept of the other document: the formulas keep
// their values, which both saves keep.
TEST(OdsLinks, LinksWithoutCopiesKeepTheirValues) {
    LumeraDocument doc = opened(linkedOds(false), "linked.ods");
    EXPECT_EQ(shown(doc), kValues);
    LumeraDocument back = opened(DocumentIO::save(doc, DocumentType::Xlsx).value(), "saved.xlsx");
    // The document keeps its number [1] in the XLSX even though the file held no copy of its
    // sheet, and the argument separators change from ";" to ",".
    EXPECT_EQ(back.sheets[0].cellAt(3, 0).formula(), "VLOOKUP(\"y\",[1]Rates!$A$2:$B$4,2,0)");
    EXPECT_EQ(shown(back), kValues);
    LumeraDocument fromOds = opened(DocumentIO::save(doc, DocumentType::Ods).value(), "saved.ods");
    EXPECT_EQ(shown(fromOds), kValues);
}
