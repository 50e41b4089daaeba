#include "../XlsxFixture.h"
#include "formatkit/InputBudget.h"
#include "formatkit/OOXMLArchive.h"
#include "formatkit/OOXMLArchiveWriter.h"
#include "formula/WorkbookCalculator.h"
#include "io/DocumentIO.h"
#include "io/NotKept.h"
#include "io/xlsx/XlsxExternalLinks.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QString kMain = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kRel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kPackageRel = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

// What a link part keeps of the workbook it names: its sheet names and the
// values of the cells read.
const QString kKeptBook = QStringLiteral(
    "<sheetNames><sheetName val=\"Sheet1\"/><sheetName val=\"Exp Comp\"/><sheetName val=\"2020Q1\"/></sheetNames>"
    "<sheetDataSet><sheetData sheetId=\"0\"><row r=\"1\"><cell r=\"A1\"><v>10</v></cell></row>"
    "<row r=\"2\"><cell r=\"A2\"><v>20.5</v></cell></row><row r=\"3\"><cell r=\"A3\"><v>30</v></cell>"
    "<cell r=\"B3\" t=\"str\"><v>hello</v></cell></row></sheetData><sheetData sheetId=\"1\">"
    "<row r=\"7\"><cell r=\"G7\"><v>14325000</v></cell></row></sheetData>"
    "<sheetData sheetId=\"2\" refreshError=\"1\"/></sheetDataSet>");

// A workbook whose formulas and names read [1], another workbook, as office
// programs write it: the link part `book` keeps what it keeps of that
// workbook; the link's target is a path that is never opened.
QByteArray linkedWorkbook(const QString& book = kKeptBook, bool withLinkPart = true) {
    OOXMLArchiveWriter w;
    w.addXMLPart("[Content_Types].xml",
                 QStringLiteral("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"));
    w.addXMLPart("_rels/.rels", QStringLiteral("<Relationships xmlns=\"%1\"><Relationship Id=\"rId1\" "
                                               "Type=\"%2/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                               "</Relationships>")
                                    .arg(kPackageRel, kRel));
    w.addXMLPart("xl/workbook.xml",
                 QStringLiteral("<workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets><sheet name=\"Main\" sheetId=\"1\" "
                                "r:id=\"rId1\"/></sheets><externalReferences><externalReference r:id=\"rId2\"/>"
                                "</externalReferences><definedNames><definedName name=\"ExtVal\">[1]Sheet1!$A$1"
                                "</definedName><definedName name=\"ExtTable\">[1]Sheet1!$A$1:$A$3</definedName>"
                                "</definedNames></workbook>")
                     .arg(kMain, kRel));
    w.addXMLPart("xl/_rels/workbook.xml.rels",
                 QStringLiteral("<Relationships xmlns=\"%1\"><Relationship Id=\"rId1\" Type=\"%2/worksheet\" "
                                "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
                                "Type=\"%2/externalLink\" Target=\"externalLinks/externalLink1.xml\"/>"
                                "</Relationships>")
                     .arg(kPackageRel, kRel));
    if (withLinkPart) {
        w.addXMLPart("xl/externalLinks/externalLink1.xml",
                     QStringLiteral("<externalLink xmlns=\"%1\" xmlns:r=\"%2\"><externalBook r:id=\"rId1\">%3"
                                    "</externalBook></externalLink>")
                         .arg(kMain, kRel, book));
        w.addXMLPart("xl/externalLinks/_rels/externalLink1.xml.rels",
                     QStringLiteral("<Relationships xmlns=\"%1\"><Relationship Id=\"rId1\" "
                                    "Type=\"%2/externalLinkPath\" Target=\"file:///nowhere/Source%20Book.xlsx\" "
                                    "TargetMode=\"External\"/></Relationships>")
                         .arg(kPackageRel, kRel));
    }
    w.addXMLPart(
        "xl/worksheets/sheet1.xml",
        QStringLiteral(
            "<worksheet xmlns=\"%1\"><sheetData>"
            "<row r=\"1\"><c r=\"A1\"><f>[1]Sheet1!$A$1</f><v>10</v></c><c r=\"B1\"><f>A1*2</f><v>20</v></c></row>"
            "<row r=\"2\"><c r=\"A2\"><f>'[1]Exp Comp'!$G$7</f><v>14325000</v></c>"
            "<c r=\"B2\"><f>A2+1</f><v>14325001</v></c></row>"
            "<row r=\"3\"><c r=\"A3\"><f>SUM([1]Sheet1!A1:A3)</f><v>60.5</v></c>"
            "<c r=\"B3\"><f>A3/2</f><v>30.25</v></c></row>"
            "<row r=\"4\"><c r=\"A4\" t=\"str\"><f>[1]Sheet1!B3</f><v>hello</v></c>"
            "<c r=\"B4\" t=\"str\"><f>A4&amp;\"!\"</f><v>hello!</v></c></row>"
            "<row r=\"5\"><c r=\"A5\"><f>[1]Sheet1!$C$9</f><v>0</v></c>"
            "<c r=\"B5\"><f>[1]!Rate*2</f><v>7</v></c></row>"
            "<row r=\"6\"><c r=\"A6\"><f>[1]Other!B2*2</f><v>84</v></c><c r=\"B6\"><f>A6+1</f><v>85</v></c></row>"
            "<row r=\"7\"><c r=\"A7\"><f>ExtVal*2</f><v>20</v></c><c r=\"B7\"><f>SUM(ExtTable)</f><v>60.5</v></c>"
            "</row></sheetData></worksheet>")
            .arg(kMain));
    return w.writeToData().value();
}

LumeraDocument opened(const QByteArray& bytes, const char* name) {
    Result<LumeraDocument> doc = DocumentIO::open(bytes, QString::fromUtf8(name), std::nullopt);
    EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error().userMessage().toStdString());
    return doc.ok() ? doc.take() : LumeraDocument();
}

QStringList shown(const LumeraDocument& doc) {
    QStringList out;
    const Sheet& sheet = doc.sheets.value(0);
    for (int r = 0; r < 7; ++r)
        out << sheet.cellAt(r, 0).displayValue() + u'|' + sheet.cellAt(r, 1).displayValue();
    return out;
}

Cell formulaCell(const QString& formula) {
    Cell cell;
    cell.setFormula(formula);
    return cell;
}

const QStringList kValues = {"10|20", "14325000|14325001", "60.5|30.25", "hello|hello!", "0|7", "84|85", "20|60.5"};

} // namespace

// Formulas that read another workbook read the values its link part keeps,
// and those built on them compute from that; a formula Lumera cannot read
// keeps its text and the file's value, and so does one that reads a sheet of
// which the file kept nothing. The note counts them.
TEST(XlsxExternalLinks, FormulasReadTheValuesTheFileKeeps) {
    LumeraDocument doc = opened(linkedWorkbook(), "linked.xlsx");
    ASSERT_EQ(doc.externalBooks.size(), 1);
    EXPECT_EQ(doc.externalBooks[0].target, "file:///nowhere/Source%20Book.xlsx");
    EXPECT_EQ(doc.notes, QStringList({"6 formulas read other workbooks; their last values are kept",
                                      "1 formula Lumera cannot read keeps its text and last value"}));
    WorkbookCalculator().recalculateAll(doc);
    EXPECT_EQ(shown(doc), kValues);
    EXPECT_EQ(doc.sheets[0].cellAt(4, 1).formula(), "[1]!Rate*2");

    // Built on a read value, a typed formula computes from it.
    doc.sheets[0].cellPtr(4, 0)->setFormula(QStringLiteral("A2/1000+'[1]Sheet1'!A2"));
    doc.sheets[0].cellPtr(4, 0)->clearComputedValue();
    WorkbookCalculator().recalculateAll(doc);
    EXPECT_EQ(doc.sheets[0].cellAt(4, 0).displayValue(), "14345.5");
}

// An XLSX save keeps the link parts and the list of them, so [1] still names
// the workbook; an ODS save writes the kept values in the references' place.
TEST(XlsxExternalLinks, SavesKeepWhatTheFormulasRead) {
    LumeraDocument doc = opened(linkedWorkbook(), "linked.xlsx");
    WorkbookCalculator().recalculateAll(doc);

    const QByteArray xlsx = DocumentIO::save(doc, DocumentType::Xlsx).value();
    auto archive = OOXMLArchive::fromData(xlsx);
    ASSERT_TRUE(archive.ok());
    EXPECT_TRUE(archive.value()->hasPart("xl/externalLinks/externalLink1.xml"));
    EXPECT_TRUE(QString::fromUtf8(archive.value()->readPart("xl/workbook.xml").value())
                    .contains("<externalReferences><externalReference r:id="));
    LumeraDocument back = opened(xlsx, "saved.xlsx");
    ASSERT_EQ(back.externalBooks.size(), 1);
    EXPECT_EQ(back.externalBooks[0].target, doc.externalBooks[0].target);
    EXPECT_EQ(back.sheets[0].cellAt(1, 0).formula(), "'[1]Exp Comp'!$G$7");
    WorkbookCalculator().recalculateAll(back);
    EXPECT_EQ(shown(back), kValues);

    // The kept values are hidden tables after the workbook's sheets, and the
    // formulas and names read their cells there: a range is a range, which
    // intersects as any other.
    doc.sheets[0].ensureSize(12, 26);
    doc.sheets[0].setCell(11, 0, formulaCell(QStringLiteral("SUM([1]Sheet1!A1:B3 [1]Sheet1!A2:C2)")));
    WorkbookCalculator().recalculateAll(doc);
    ASSERT_EQ(doc.sheets[0].cellAt(11, 0).displayValue(), "20.5");
    const QByteArray ods = DocumentIO::save(doc, DocumentType::Ods).value();
    LumeraDocument fromOds = opened(ods, "saved.ods");
    QStringList tables;
    for (const Sheet& sheet : fromOds.sheets)
        tables << sheet.name + (sheet.isHidden ? "(hidden)" : "");
    EXPECT_EQ(tables, QStringList({"Main", "Link1_Sheet1(hidden)", "Link1_Exp_Comp(hidden)"}));
    EXPECT_EQ(fromOds.sheets[0].cellAt(0, 0).formula(), "Link1_Sheet1!$A$1");
    EXPECT_EQ(fromOds.sheets[0].cellAt(1, 0).formula(), "Link1_Exp_Comp!$G$7");
    EXPECT_EQ(fromOds.sheets[0].cellAt(2, 0).formula(), "SUM(Link1_Sheet1!A1:A3)");
    EXPECT_FALSE(fromOds.sheets[0].cellAt(5, 0).hasFormula()); // nothing kept to read: its value
    EXPECT_EQ(fromOds.sheets[0].cellAt(11, 0).formula(), "SUM(Link1_Sheet1!A1:B3 Link1_Sheet1!A2:C2)");
    QStringList names;
    for (const NamedRange& n : fromOds.namedRanges)
        names << n.name + u'=' + n.formula.value_or(QString());
    EXPECT_EQ(names, QStringList({"ExtVal=Link1_Sheet1!$A$1", "ExtTable=Link1_Sheet1!$A$1:$A$3"}));
    WorkbookCalculator().recalculateAll(fromOds);
    EXPECT_EQ(shown(fromOds), kValues);
    EXPECT_EQ(fromOds.sheets[0].cellAt(11, 0).displayValue(), "20.5");
}

// What a link part says of the workbook it names comes back from an XLSX
// save: the sheets whose last update failed (refreshError) and the names of
// that workbook with what they refer to ("[1]!Rate" reads one), through a
// second open and save alike.
TEST(XlsxExternalLinks, SavesKeepWhatTheLinkPartSays) {
    QString book = kKeptBook;
    book.replace(QStringLiteral("</sheetNames>"),
                 QStringLiteral("</sheetNames><definedNames><definedName name=\"Rate\" refersTo=\"=Sheet1!$B$1\"/>"
                                "<definedName name=\"Local\" refersTo=\"=Sheet1!$C$1:$C$2\" sheetId=\"1\"/>"
                                "<definedName name=\"Broken\"/></definedNames>"));
    LumeraDocument doc = opened(linkedWorkbook(book), "linked.xlsx");
    ASSERT_EQ(doc.externalBooks.size(), 1);
    EXPECT_EQ(doc.externalBooks[0].refreshFailed, QSet<qsizetype>({2}));
    ASSERT_EQ(doc.externalBooks[0].names.size(), 3);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QByteArray xlsx = DocumentIO::save(doc, DocumentType::Xlsx).value();
        const auto archive = OOXMLArchive::fromData(xlsx);
        ASSERT_TRUE(archive.ok());
        const QString link = QString::fromUtf8(archive.value()->readPart("xl/externalLinks/externalLink1.xml").value());
        EXPECT_TRUE(link.contains("<sheetData sheetId=\"2\" refreshError=\"1\"/>")) << link.toStdString();
        EXPECT_FALSE(link.contains("<sheetData sheetId=\"1\" refreshError")) << link.toStdString();
        EXPECT_TRUE(link.contains("</sheetNames><definedNames><definedName name=\"Rate\" refersTo=\"=Sheet1!$B$1\"/>"
                                  "<definedName name=\"Local\" refersTo=\"=Sheet1!$C$1:$C$2\" sheetId=\"1\"/>"
                                  "<definedName name=\"Broken\"/></definedNames><sheetDataSet>"))
            << link.toStdString();
        doc = opened(xlsx, "saved.xlsx");
        EXPECT_EQ(doc.externalBooks.value(0).refreshFailed, QSet<qsizetype>({2}));
        EXPECT_EQ(doc.externalBooks.value(0).names.size(), 3);
    }
    WorkbookCalculator().recalculateAll(doc);
    EXPECT_EQ(shown(doc), kValues);
}

// A link part may keep no cells of the workbook it names: LibreOffice writes
// empty sheet data, other programs none when told not to keep link values,
// or not even the sheets' names. The formulas reading it keep the values
// they carry, through a recalculation and both saves; an ODS save writes
// them as values and the names of those cells as #REF!, and says so first.
TEST(XlsxExternalLinks, LinksKeepingNoCellsGiveTheFormulasValues) {
    const QString names =
        QStringLiteral("<sheetNames><sheetName val=\"Sheet1\"/><sheetName val=\"Exp Comp\"/></sheetNames>");
    const QString books[] = {
        names + "<sheetDataSet><sheetData sheetId=\"0\"/><sheetData sheetId=\"1\"/></sheetDataSet>", names, {}};
    for (const QString& book : books) {
        SCOPED_TRACE(book.toStdString());
        LumeraDocument doc = opened(linkedWorkbook(book), "linked.xlsx");
        WorkbookCalculator().recalculateAll(doc);
        EXPECT_EQ(shown(doc), kValues);

        LumeraDocument back = opened(DocumentIO::save(doc, DocumentType::Xlsx).value(), "saved.xlsx");
        EXPECT_EQ(back.sheets[0].cellAt(2, 0).formula(), "SUM([1]Sheet1!A1:A3)");
        EXPECT_EQ(shown(back), kValues); // the values as saved
        WorkbookCalculator().recalculateAll(back);
        EXPECT_EQ(shown(back), kValues);

        EXPECT_EQ(DocumentIO::lostOnSave(doc, DocumentType::Ods),
                  QStringList({"formulas that read other workbooks of which no values are kept (saved as their values)",
                               "the cells of names no sheet or kept value holds (ExtVal, ExtTable, saved as #REF!)"}));
        LumeraDocument fromOds = opened(DocumentIO::save(doc, DocumentType::Ods).value(), "saved.ods");
        EXPECT_FALSE(fromOds.sheets[0].cellAt(2, 0).hasFormula());
        EXPECT_FALSE(fromOds.sheets[0].cellAt(6, 0).hasFormula()); // ExtVal*2 reads nothing kept either
        ASSERT_EQ(fromOds.namedRanges.size(), 2);
        EXPECT_EQ(fromOds.namedRanges[0].formula, std::optional<QString>("#REF!"));
        WorkbookCalculator().recalculateAll(fromOds);
        EXPECT_EQ(shown(fromOds), kValues);
    }
}

// Many formulas reading one range of another workbook read one hidden table
// of its values; a long kept text is written once there, however many
// formulas read it.
TEST(XlsxExternalLinks, OdsSavesWriteKeptValuesOnce) {
    LumeraDocument doc = opened(linkedWorkbook(), "linked.xlsx");
    doc.sheets[0].ensureSize(540, 26);
    for (int r = 10; r < 510; ++r)
        doc.sheets[0].setCell(r, 0, formulaCell(QStringLiteral("VLOOKUP(%1,[1]Sheet1!$A$1:$B$3,1,TRUE)").arg(r)));
    Cell longText;
    longText.setValue(QString(1'000'000, u'k'));
    doc.externalBooks[0].sheets[0].ensureSize(3, 3);
    doc.externalBooks[0].sheets[0].setCell(0, 2, longText);
    for (int r = 510; r < 540; ++r)
        doc.sheets[0].setCell(r, 0, formulaCell(QStringLiteral("LEN([1]Sheet1!C1)")));
    const QByteArray ods = DocumentIO::save(doc, DocumentType::Ods).value();
    const QByteArray content = OOXMLArchive::fromData(ods).value()->readPart("content.xml").value();
    EXPECT_EQ(content.count("table:name=\"Link1_Sheet1\""), 1);
    EXPECT_EQ(content.count("VLOOKUP("), 500);
    EXPECT_EQ(content.count("[$Link1_Sheet1.$A$1:.$B$3]"), 500);
    EXPECT_EQ(content.count(QByteArray(1'000'000, 'k')), 1);
    LumeraDocument fromOds = opened(ods, "saved.ods");
    WorkbookCalculator().recalculateAll(fromOds);
    EXPECT_EQ(fromOds.sheets[0].cellAt(509, 0).displayValue(), "30");
    EXPECT_EQ(fromOds.sheets[0].cellAt(539, 0).displayValue(), "1000000");
}

// An ODS save writes a name of the other workbook ("[1]!Rate") as the kept
// cells it names there, as both other programs read it; one the link part
// does not list is saved as its value. A blank kept cell is a blank cell to
// every function, and a kept range holds its blanks: what the workbook shows
// comes back from the ODS file.
TEST(XlsxExternalLinks, OdsSavesWriteNamesOfTheOtherWorkbookAndBlanks) {
    QString book = kKeptBook;
    book.replace(QStringLiteral("</sheetNames>"),
                 QStringLiteral("</sheetNames><definedNames><definedName name=\"Rate\" refersTo=\"=Sheet1!$A$2\"/>"
                                "<definedName name=\"Table\" refersTo=\"=Sheet1!$A$1:$A$3\"/></definedNames>"));
    LumeraDocument doc = opened(linkedWorkbook(book), "linked.xlsx");
    const auto unreadable = [](const QString& formula, const QString& value) {
        Cell cell;
        cell.setFormula(formula);
        cell.setComputedValue(value);
        return cell;
    };
    const char* formulas[] = {
        "IF([1]Sheet1!C9=\"\",\"\",[1]Sheet1!C9)",
        "[1]Sheet1!C9&\"!\"",
        "[1]Sheet1!C9+1",
        "LEN([1]Sheet1!C9)",
        "ISBLANK([1]Sheet1!C9)",
        "IF(ISBLANK([1]Sheet1!B1),\"none\",[1]Sheet1!B1)",
        "CONCATENATE(\"a\",[1]Sheet1!B2,\"b\")",
        "COUNTA([1]Sheet1!A1:B3)",
        "COUNTBLANK([1]Sheet1!A1:B3)",
        "SUMPRODUCT(--([1]Sheet1!A1:B3=\"\"))",
        "COUNTA([1]Sheet1!D1:D5)",
        "COUNTBLANK([1]Sheet1!A:A)",
    };
    doc.sheets[0].ensureSize(30, 26);
    doc.sheets[0].setCell(10, 0, unreadable(QStringLiteral("[1]!Rate*2"), QStringLiteral("41")));
    doc.sheets[0].setCell(11, 0, unreadable(QStringLiteral("SUM([1]!table)"), QStringLiteral("60.5")));
    doc.sheets[0].setCell(12, 0, unreadable(QStringLiteral("[1]!Nowhere*2"), QStringLiteral("8")));
    for (int i = 0; i < int(std::size(formulas)); ++i)
        doc.sheets[0].setCell(13 + i, 0, formulaCell(QString::fromUtf8(formulas[i])));
    WorkbookCalculator().recalculateAll(doc);
    const auto column = [&](const LumeraDocument& d) {
        QStringList out;
        for (int r = 10; r < 13 + int(std::size(formulas)); ++r)
            out << d.sheets[0].cellAt(r, 0).displayValue();
        return out;
    };
    EXPECT_EQ(column(doc), QStringList({"41", "60.5", "8", "", "!", "1", "0", "TRUE", "none", "ab", "4", "2", "2",
                                        "0", "1048573"}));
    const QByteArray ods = DocumentIO::save(doc, DocumentType::Ods).value();
    const QString content = QString::fromUtf8(OOXMLArchive::fromData(ods).value()->readPart("content.xml").value());
    EXPECT_TRUE(content.contains("table:formula=\"of:=[$Link1_Sheet1.$A$2]*2\"")) << content.toStdString();
    EXPECT_TRUE(content.contains("table:formula=\"of:=SUM([$Link1_Sheet1.$A$1:.$A$3])\""));
    EXPECT_TRUE(content.contains("table:formula=\"of:=LEN([$Link1_Sheet1.C9])\""));
    EXPECT_FALSE(content.contains("Nowhere"));
    LumeraDocument fromOds = opened(ods, "saved.ods");
    WorkbookCalculator().recalculateAll(fromOds);
    EXPECT_EQ(column(fromOds), column(doc));
}

// Each kept cell is charged to the file's budget as its sheets' cells are;
// a part several references name is read once, shared, and saved once.
TEST(XlsxExternalLinks, LinkPartsShareTheBudget) {
    const QByteArray bytes = linkedWorkbook();
    auto archive = OOXMLArchive::fromData(bytes);
    ASSERT_TRUE(archive.ok());
    const QString workbook = QStringLiteral("xl/workbook.xml");
    const auto rels = archive.value()->readRelationships(workbook).value();
    const QStringList twice = {"rId2", "rId2"};
    NotKept notKept;

    InputBudget budget(bytes.size());
    budget.setLeft(InputBudget::Kind::Cells, 5);
    const Result<QList<ExternalBook>> books =
        XlsxExternalLinks::read(*archive.value(), workbook, rels, twice, budget, notKept);
    ASSERT_TRUE(books.ok());
    ASSERT_EQ(books.value().size(), 2);
    EXPECT_EQ(books.value()[0].sheets.constData(), books.value()[1].sheets.constData());
    EXPECT_EQ(budget.left(InputBudget::Kind::Cells), 0); // five kept cells, charged once
    EXPECT_EQ(XlsxExternalLinks::partNumbers(books.value()), QList<int>({1, 1}));

    budget.setLeft(InputBudget::Kind::Cells, 4);
    const Result<QList<ExternalBook>> refused =
        XlsxExternalLinks::read(*archive.value(), workbook, rels, twice, budget, notKept);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().userMessage(), InputBudget::refusal(InputBudget::Kind::Cells));

    // Saved, both references name the one part.
    LumeraDocument doc = opened(bytes, "linked.xlsx");
    doc.externalBooks.append(doc.externalBooks[0]);
    auto saved = OOXMLArchive::fromData(DocumentIO::save(doc, DocumentType::Xlsx).value());
    ASSERT_TRUE(saved.ok());
    EXPECT_FALSE(saved.value()->hasPart("xl/externalLinks/externalLink2.xml"));
    EXPECT_EQ(QString::fromUtf8(saved.value()->readPart("xl/_rels/workbook.xml.rels").value())
                  .count("externalLinks/externalLink1.xml"),
              2);
}

// A listed sheet, however empty, costs what a sheet costs: the sheets link
// parts list count against the most a workbook opens (a part several
// references name, once); past it the open is refused.
TEST(XlsxExternalLinks, ListedSheetsCountAgainstTheSheetLimit) {
    const auto listing = [](int sheets) {
        QString names;
        for (int i = 0; i < sheets; ++i)
            names += QStringLiteral("<sheetName val=\"S%1\"/>").arg(i);
        return "<sheetNames>" + names + "</sheetNames>";
    };
    const QByteArray bytes = linkedWorkbook(listing(6000));
    auto archive = OOXMLArchive::fromData(bytes);
    ASSERT_TRUE(archive.ok());
    const QString workbook = QStringLiteral("xl/workbook.xml");
    InputBudget budget(bytes.size());
    NotKept notKept;
    const Result<QList<ExternalBook>> books =
        XlsxExternalLinks::read(*archive.value(), workbook, archive.value()->readRelationships(workbook).value(),
                                {"rId2", "rId2"}, budget, notKept);
    ASSERT_TRUE(books.ok());
    EXPECT_EQ(books.value()[1].sheets.size(), 6000);

    const Result<LumeraDocument> refused =
        DocumentIO::open(linkedWorkbook(listing(10001)), QStringLiteral("listed.xlsx"), std::nullopt);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().description.endsWith(
        u"The workbook's links to other workbooks list more than 10,000 sheets."))
        << refused.error().description.toStdString();
}

// The names of the sheets a link part lists are text the file holds:
// charged as they are read, past the budget the open is refused.
TEST(XlsxExternalLinks, ListedSheetNamesAreChargedAsText) {
    const QByteArray bytes =
        linkedWorkbook("<sheetNames><sheetName val=\"" + QString(300, u'n') + "\"/></sheetNames>");
    auto archive = OOXMLArchive::fromData(bytes);
    ASSERT_TRUE(archive.ok());
    const QString workbook = QStringLiteral("xl/workbook.xml");
    const auto rels = archive.value()->readRelationships(workbook).value();
    NotKept notKept;
    for (const qint64 left : {qint64(10000), qint64(299)}) {
        InputBudget budget(bytes.size());
        budget.setLeft(InputBudget::Kind::Characters, left);
        const Result<QList<ExternalBook>> books =
            XlsxExternalLinks::read(*archive.value(), workbook, rels, {"rId2"}, budget, notKept);
        EXPECT_EQ(books.ok(), left >= 300) << left;
        if (!books.ok()) {
            EXPECT_TRUE(books.error().userMessage().startsWith(
                InputBudget::refusal(InputBudget::Kind::Characters).chopped(1)));
        }
    }
}

// A link part that is missing leaves [1] without kept values: the note says
// so and the file opens.
TEST(XlsxExternalLinks, MissingLinkPartIsNamed) {
    const LumeraDocument doc = opened(linkedWorkbook(kKeptBook, false), "linked.xlsx");
    EXPECT_EQ(doc.notKept.join(u'\n'),
              "the missing part xl/externalLinks/externalLink1.xml (the values kept of another workbook)");
}

// Sheets named 2020Q1, 1st and 1996CR1, referred to without quotes as
// LibreOffice writes them, in formulas, a defined name and a validation
// list; a save writes them quoted.
TEST(XlsxDigitSheetNames, ReadWhereverAReferenceIsRead) {
    XlsxFixture f;
    f.definedNames = "<definedName name=\"Q1Total\">2020Q1!$A$1:$B$2</definedName>";
    f.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><f>2020Q1!A1</f><v>0</v></c>"
            "<c r=\"B1\"><f>SUM(2020Q1!A1:B1)</f><v>0</v></c><c r=\"C1\"><f>2020Q1!A1*2</f><v>0</v></c></row>"
            "<row r=\"2\"><c r=\"A2\"><f>1st!A1+1st!A2</f><v>0</v></c>"
            "<c r=\"B2\"><f>1996CR1!A1*1996CR1!A2</f><v>0</v></c><c r=\"C2\"><f>SUM(Q1Total)</f><v>0</v></c></row>"
            "<row r=\"4\"><c r=\"A4\"><v>1</v></c></row></sheetData>"
            "<dataValidations><dataValidation type=\"list\" sqref=\"A4\"><formula1>2020Q1!$A$3:$A$4</formula1>"
            "</dataValidation></dataValidations>",
            "Fix");
    f.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1.5</v></c><c r=\"B1\"><v>2.25</v></c></row>"
            "<row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"B2\"><v>4</v></c></row></sheetData>",
            "2020Q1");
    f.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>100</v></c></row><row r=\"2\"><c r=\"A2\"><v>200</v></c></row>"
            "</sheetData>",
            "1st");
    f.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>81.205</v></c></row><row r=\"2\"><c r=\"A2\"><v>10</v></c></row>"
            "</sheetData>",
            "1996CR1");
    LumeraDocument doc = opened(f.build(), "digits.xlsx");
    ASSERT_EQ(doc.namedRanges.size(), 1);
    EXPECT_EQ(doc.namedRanges[0].sheetName, std::optional<QString>("2020Q1"));
    EXPECT_EQ(doc.sheets[0].dataValidations.value(0).validationType.listValues,
              QStringList({"2020Q1!$A$3:$A$4"}));
    EXPECT_TRUE(doc.notes.isEmpty());
    const auto values = [](LumeraDocument& d) {
        WorkbookCalculator().recalculateAll(d);
        QStringList out;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                out << d.sheets[0].cellAt(r, c).displayValue();
        return out;
    };
    const QStringList expected = {"1.5", "3.75", "3", "300", "812.05", "10.75"};
    EXPECT_EQ(values(doc), expected);

    const QByteArray xlsx = DocumentIO::save(doc, DocumentType::Xlsx).value();
    const QString sheetXml =
        QString::fromUtf8(OOXMLArchive::fromData(xlsx).value()->readPart("xl/worksheets/sheet1.xml").value());
    EXPECT_TRUE(sheetXml.contains("<f>SUM(&apos;2020Q1&apos;!A1:B1)</f>") || sheetXml.contains("<f>SUM('2020Q1'!A1:B1)</f>"))
        << sheetXml.toStdString();
    LumeraDocument back = opened(xlsx, "saved.xlsx");
    EXPECT_EQ(values(back), expected);
    LumeraDocument fromOds = opened(DocumentIO::save(doc, DocumentType::Ods).value(), "saved.ods");
    EXPECT_EQ(values(fromOds), expected);
}

// A chart on the sheet 2020Q1 whose series name it without quotes keeps them.
TEST(XlsxDigitSheetNames, ChartSeriesReadTheSheet) {
    XlsxFixture f;
    f.sheet("<sheetData/>", "2020Q1");
    f.sheets[0].charts = {QStringLiteral(
        "<c:chart><c:plotArea><c:barChart><c:barDir val=\"col\"/><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/>"
        "<c:tx><c:strRef><c:f>2020Q1!$B$1</c:f></c:strRef></c:tx><c:cat><c:strRef><c:f>2020Q1!$A$2:$A$4</c:f>"
        "</c:strRef></c:cat><c:val><c:numRef><c:f>2020Q1!$B$2:$B$4</c:f></c:numRef></c:val></c:ser>"
        "</c:barChart></c:plotArea></c:chart>")};
    f.sheets[0].drawing =
        "<xdr:twoCellAnchor><xdr:from><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>2</xdr:row>"
        "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>12</xdr:col><xdr:colOff>0</xdr:colOff>"
        "<xdr:row>18</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:graphicFrame><a:graphic><a:graphicData>"
        "<c:chart r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/>"
        "</xdr:twoCellAnchor>";
    const LumeraDocument doc = opened(f.build(), "chart.xlsx");
    ASSERT_EQ(doc.sheets[0].charts.size(), 1);
    const EmbeddedChart& chart = doc.sheets[0].charts[0];
    EXPECT_EQ((QList<int>{chart.dataStartCol, chart.dataStartRow, chart.dataEndCol, chart.dataEndRow}),
              (QList<int>{0, 0, 1, 3}));
}
