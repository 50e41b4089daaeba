#include "XlsxFixture.h"
#include "XlsxTestPackage.h"
#include "formatkit/OOXMLArchive.h"
#include "formatkit/OOXMLArchiveWriter.h"
#include "formula/WorkbookRecalc.h"
#include "io/csv/CsvFormat.h"
#include "io/ods/OdsReader.h"
#include "io/ods/OdsWriter.h"
#include "io/SavedValue.h"
#include "io/ods/OpenFormula.h"
#include "io/xlsx/XlsxFormulaText.h"
#include "io/xlsx/XlsxReader.h"
#include "io/xlsx/XlsxWriter.h"
#include "model/CellTextFormatter.h"
#include "support/QtPrinters.h"
#include "tools/NamedRangeInput.h"

#include <gtest/gtest.h>

// Workbooks as other programs write them: error constants, the 1904 date
// system, names of one sheet beside the workbook's, namespaced function
// names, numbers with blanks around them; each read, calculated and written
// back as they were.

namespace {

LumeraDocument fromXlsx(const QByteArray& bytes) {
    Result<LumeraDocument> doc = XlsxReader::read(bytes);
    EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error().description.toStdString());
    return doc.ok() ? doc.take() : LumeraDocument();
}

LumeraDocument fromOds(const QByteArray& bytes) {
    Result<LumeraDocument> doc = OdsReader(bytes).parseDocument();
    EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error().description.toStdString());
    return doc.ok() ? doc.take() : LumeraDocument();
}

QByteArray xlsxOf(const LumeraDocument& doc) {
    Result<QByteArray> bytes = XlsxWriter::write(doc);
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? bytes.take() : QByteArray();
}

QByteArray odsOf(const LumeraDocument& doc) {
    Result<QByteArray> bytes = OdsWriter::write(doc);
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? bytes.take() : QByteArray();
}

QString shown(const LumeraDocument& doc, int sheet, const char* cell) {
    const auto at = LumeraDocument::parseCellRef(QString::fromLatin1(cell));
    return doc.sheets[sheet].cellAt(at->row, at->col).displayValue();
}

QString c(const char* ref, const char* formula, const char* value = nullptr, const char* type = nullptr) {
    QString out =
        QStringLiteral("<c r=\"%1\"%2>").arg(ref, type ? QStringLiteral(" t=\"%1\"").arg(type) : QString());
    if (formula)
        out += QStringLiteral("<f>%1</f>").arg(QString::fromUtf8(formula).toHtmlEscaped());
    if (value)
        out += QStringLiteral("<v>%1</v>").arg(value);
    return out + "</c>";
}

// Three sheets; NAMEX is a workbook name (Sheet2!A1) and a name of Sheet2
// (B1) and of Sheet3 (A1); LOCAL_B3 is Sheet2's only. A 1904 workbook.
XlsxFixture interopWorkbook() {
    XlsxFixture f;
    f.workbookPr = "<workbookPr date1904=\"1\"/>";
    // Row 1 holds the formulas; column B one error constant per row.
    const char* errors[] = {"#N/A", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#NULL!", "#SPILL!"};
    QString rows;
    for (int r = 1; r <= 8; ++r) {
        const QByteArray ref = "B" + QByteArray::number(r);
        rows += QStringLiteral("<row r=\"%1\">").arg(r);
        if (r == 1)
            rows += c("A1", nullptr, " 41");
        rows += c(ref.constData(), errors[r - 1], errors[r - 1], "e");
        if (r == 1)
            rows += c("C1", "DATE(2024,1,1)", "43830") + c("D1", "NAMEX", "10") +
                    c("E1", "Sheet2!NAMEX", "20") + c("F1", "Sheet2!LOCAL_B3", "30") +
                    c("G1", "ISNA(B1)+ERROR.TYPE(#NULL!)", "2") + c("H1", "YEAR(0)", "1904") +
                    c("I1", nullptr, "\n 2.5\t");
        rows += "</row>";
    }
    f.sheet("<sheetData>" + rows + "</sheetData>", "Sheet1");
    f.sheet("<sheetData><row r=\"1\">" + c("A1", nullptr, "10") + c("B1", nullptr, "20") +
                c("C1", "NAMEX", "20") + "</row><row r=\"3\">" + c("B3", nullptr, "30") +
                "</row></sheetData>",
            "Sheet2");
    f.sheet("<sheetData><row r=\"1\">" + c("A1", nullptr, "5") + c("C1", "NAMEX", "5") + "</row></sheetData>",
            "Sheet3");
    f.definedNames = "<definedName name=\"LOCAL_B3\" localSheetId=\"1\">Sheet2!$B$3</definedName>"
                     "<definedName name=\"NAMEX\" localSheetId=\"1\">Sheet2!$B$1</definedName>"
                     "<definedName name=\"NAMEX\">Sheet2!$A$1</definedName>"
                     "<definedName name=\"NAMEX\" localSheetId=\"2\">Sheet3!$A$1</definedName>";
    return f;
}

// What the interop workbook must show after a recalculation. An ODS file
// holds an error constant as the formula of its code alone, which reads back
// as the error value (`errorFormulasAreValues`).
void expectInteropResults(const LumeraDocument& doc, bool errorFormulasAreValues = false) {
    SCOPED_TRACE("results");
    ASSERT_EQ(doc.sheets.size(), 3);
    EXPECT_TRUE(doc.date1904);
    EXPECT_EQ(shown(doc, 0, "A1"), "41");
    EXPECT_EQ(shown(doc, 0, "I1"), "2.5");
    EXPECT_EQ(shown(doc, 0, "C1"), "43830");
    EXPECT_EQ(shown(doc, 0, "H1"), "1904");
    EXPECT_EQ(shown(doc, 0, "D1"), "10");
    EXPECT_EQ(shown(doc, 0, "E1"), "20");
    EXPECT_EQ(shown(doc, 0, "F1"), "30");
    EXPECT_EQ(shown(doc, 0, "G1"), "2");
    EXPECT_EQ(shown(doc, 1, "C1"), "20");
    EXPECT_EQ(shown(doc, 2, "C1"), "5");
    const char* errors[] = {"#N/A", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#NULL!", "#SPILL!"};
    for (int r = 0; r < 8; ++r) {
        SCOPED_TRACE(errors[r]);
        const Cell& cell = doc.sheets[0].cellAt(r, 1);
        EXPECT_EQ(cell.hasFormula() ? cell.formula() : cell.content().text(), errors[r]);
        EXPECT_EQ(cell.hasFormula(), !errorFormulasAreValues);
        EXPECT_EQ(doc.sheets[0].cellAt(r, 1).displayValue(), errors[r]);
    }
    QStringList scopes;
    for (const NamedRange& n : doc.namedRanges)
        scopes << n.name + "@" + n.scope().value_or("*") + ":" + n.sheetName.value_or("") +
                      QString::number(n.startCol) + QString::number(n.startRow);
    scopes.sort();
    EXPECT_EQ(scopes, (QStringList{"LOCAL_B3@Sheet2:Sheet212", "NAMEX@*:Sheet200", "NAMEX@Sheet2:Sheet210",
                                   "NAMEX@Sheet3:Sheet300"}));
}

} // namespace

TEST(WorkbookInterop, OtherProgramsWorkbookReadsCalculatesAndRoundTrips) {
    LumeraDocument doc = fromXlsx(interopWorkbook().build());
    WorkbookRecalc::recalculateAll(doc);
    expectInteropResults(doc);

    // XLSX: the date system and every name's scope are written back.
    const QByteArray xlsx = xlsxOf(doc);
    const TestPackage p = TestPackage::read(xlsx);
    const XmlNode& workbook = p.xml("xl/workbook.xml");
    EXPECT_EQ(workbook.at("workbookPr").attr("date1904"), "1");
    QStringList names;
    for (const XmlNode* n : workbook.at("definedNames").all("definedName"))
        names << n->attr("name") + "@" + n->attr("localSheetId") + "=" + n->text;
    names.sort();
    EXPECT_EQ(names, (QStringList{"LOCAL_B3@1=Sheet2!$B$3", "NAMEX@1=Sheet2!$B$1", "NAMEX@2=Sheet3!$A$1",
                                  "NAMEX@=Sheet2!$A$1"}));
    LumeraDocument again = fromXlsx(xlsx);
    WorkbookRecalc::recalculateAll(again);
    expectInteropResults(again);

    // ODS: the null date, names inside their tables, error constants and
    // sheet-qualified names in the file form.
    const QByteArray ods = odsOf(doc);
    auto archive = OOXMLArchive::fromData(ods);
    ASSERT_TRUE(archive);
    const QString content =
        QString::fromUtf8(archive.value()->readPart(QStringLiteral("content.xml")).value());
    EXPECT_TRUE(content.contains(R"(<table:null-date table:date-value="1904-01-01"/>)"));
    EXPECT_TRUE(content.contains(R"(table:formula="of:=#N/A")"));
    EXPECT_TRUE(content.contains(R"(table:formula="of:=Sheet2.LOCAL_B3")"));
    LumeraDocument fromOdsDoc = fromOds(ods);
    WorkbookRecalc::recalculateAll(fromOdsDoc);
    expectInteropResults(fromOdsDoc, true);
    // Names of another sheet's scope read back as they were written.
    for (const auto& [cell, formula] : {std::pair{1, "NAMEX"}, {2, "Sheet2!NAMEX"}, {3, "Sheet2!LOCAL_B3"}})
        EXPECT_EQ(fromOdsDoc.sheets[0].cellAt(0, 3 + cell - 1).formula(), formula);
}

// Dates typed into an ODS file are day counts of the file's null date.
TEST(WorkbookInterop, OdsDatesFollowTheNullDate) {
    LumeraDocument doc;
    doc.date1904 = true;
    doc.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("43830"));
    CellFormat date;
    date.numberFormatId = 14;
    doc.sheets[0].cellPtr(0, 0)->setFormat(date);
    const QByteArray ods = odsOf(doc);
    auto archive = OOXMLArchive::fromData(ods);
    ASSERT_TRUE(archive);
    const QString content =
        QString::fromUtf8(archive.value()->readPart(QStringLiteral("content.xml")).value());
    EXPECT_TRUE(content.contains(R"(office:date-value="2024-01-01")")) << content.toStdString();
    const LumeraDocument back = fromOds(ods);
    EXPECT_TRUE(back.date1904);
    EXPECT_EQ(shown(back, 0, "A1"), "43830");

    // The null date as other programs write it, with or without zero padding.
    struct NullDate {
        const char* written;
        bool date1904;
    };
    for (const NullDate& n : {NullDate{"1904-1-1", true}, NullDate{"1904-01-01T00:00:00", true},
                              NullDate{"1899-12-30", false}, NullDate{"1904-1-2", false}}) {
        SCOPED_TRACE(n.written);
        OOXMLArchiveWriter writer;
        writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
        writer.addXMLPart(
            QStringLiteral("content.xml"),
            QStringLiteral(
                R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"><office:body>)"
                R"(<office:spreadsheet><table:calculation-settings><table:null-date table:date-value="%1"/>)"
                R"(</table:calculation-settings><table:table table:name="T"><table:table-row>)"
                R"(<table:table-cell office:value-type="date" office:date-value="2024-01-01"/>)"
                R"(</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>)")
                .arg(QString::fromUtf8(n.written)));
        const LumeraDocument read = fromOds(writer.writeToData().take());
        EXPECT_EQ(read.date1904, n.date1904);
        EXPECT_EQ(shown(read, 0, "A1"), n.date1904 ? "43830" : "45292");
    }

    // A cell under a date format shows the day of the workbook's system.
    const CellTextFormatter formatter(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::optional<QString> iso = QStringLiteral("yyyy-mm-dd");
    EXPECT_EQ(formatter.format("43830", 0, iso, true), "2024-01-01");
    EXPECT_EQ(formatter.format("0", 0, iso, true), "1904-01-01");
    EXPECT_EQ(formatter.format("43830", 0, iso), "2019-12-31");
    EXPECT_EQ(formatter.format("0", 0, iso), "1899-12-30");
    EXPECT_EQ(formatter.format("-1", 0, iso, true), "1903-12-31");
}

// Function names of the OpenDocument form's namespaces.
TEST(WorkbookInterop, NamespacedFunctionNames) {
    struct Case {
        const char* file;
        const char* engine;
    };
    const Case toEngine[] = {
        {"COM.MICROSOFT.CONCAT(\"a\";\"b\")", "CONCAT(\"a\",\"b\")"},
        {"com.microsoft.ifna([.A1];0)", "ifna(A1,0)"},
        {"COM.MICROSOFT.NOSUCHFUNCTION(1)", "COM.MICROSOFT.NOSUCHFUNCTION(1)"},
        {"ORG.LIBREOFFICE.NOSUCH(1)", "ORG.LIBREOFFICE.NOSUCH(1)"},
        {"Sheet2.LOCAL_B3+'My Data'.RATE", "Sheet2.LOCAL_B3+'My Data'!RATE"},
        {"\"COM.MICROSOFT.CONCAT(\"", "\"COM.MICROSOFT.CONCAT(\""},
        // The older distributions the file form keeps apart from its own.
        {"LEGACY.NORMSDIST([.A1])+legacy.normsinv(0.5)", "NORMSDIST(A1)+normsinv(0.5)"},
        {"LEGACY.NORMDIST(1;0;1;1)", "LEGACY.NORMDIST(1,0,1,1)"}, // not one of them
        {"LEGACY.CHIDIST(3;2)", "CHIDIST(3,2)"},                  // one this engine lacks
    };
    for (const Case& c : toEngine) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(OpenFormula::toEngine(QString::fromUtf8(c.file)), QString::fromUtf8(c.engine));
    }
    const Case fromEngine[] = {
        {"COM.MICROSOFT.CONCAT(\"a\";\"b\")", "CONCAT(\"a\",\"b\")"},
        {"COM.MICROSOFT.NORM.S.INV(0.5)+SUM(1)", "NORM.S.INV(0.5)+SUM(1)"},
        {"IFNA(1;2)+XOR(TRUE();FALSE())", "IFNA(1,2)+XOR(TRUE,FALSE)"},
        {"Sheet2.LOCAL_B3", "Sheet2!LOCAL_B3"},
        {"LEGACY.NORMSDIST(1)+LEGACY.NORMSINV(0.5)+NORMDIST(1;0;1;TRUE())",
         "NORMSDIST(1)+NORMSINV(0.5)+NORMDIST(1,0,1,TRUE)"},
        {"LEGACY.CHIDIST(3;2)", "CHIDIST(3,2)"},
    };
    for (const Case& c : fromEngine) {
        SCOPED_TRACE(c.engine);
        EXPECT_EQ(OpenFormula::fromEngine(QString::fromUtf8(c.engine)), QString::fromUtf8(c.file));
    }
    // The XLSX form: the format's own spelling, with the prefix of newer functions.
    const XlsxSheetNames sheets({LumeraDocument::newSheet(QStringLiteral("Sheet2"))});
    EXPECT_EQ(XlsxFormulaText::toFile(u"COM.MICROSOFT.CONCAT(\"a\",\"b\")&COM.MICROSOFT.ROUND(1,0)", sheets),
              "_xlfn.CONCAT(\"a\",\"b\")&ROUND(1,0)");
    EXPECT_EQ(XlsxFormulaText::toFile(u"Sheet2.LOCAL_B3+Other.NAME", sheets), "Sheet2!LOCAL_B3+Other.NAME");

    // Read from an ODS file, a namespaced function computes.
    const QByteArray content =
        R"~(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")~"
        R"~( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"><office:body><office:spreadsheet>)~"
        R"~(<table:table table:name="T"><table:table-row>)~"
        R"~(<table:table-cell table:formula="of:=COM.MICROSOFT.CONCAT(&quot;a&quot;;&quot;b&quot;)"/>)~"
        R"~(<table:table-cell table:formula="of:=COM.MICROSOFT.IFNA(#N/A;7)"/>)~"
        R"~(<table:table-cell table:formula="of:=#N/A" office:value-type="string"><text:p xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">Err:502</text:p></table:table-cell>)~"
        R"~(<table:table-cell table:formula="of:=LEGACY.NORMSDIST(0)+LEGACY.NORMSINV(0.5)"/>)~"
        R"~(</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>)~";
    OOXMLArchiveWriter writer;
    writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    writer.addXMLPart(QStringLiteral("content.xml"), content);
    LumeraDocument doc = fromOds(writer.writeToData().take());
    WorkbookRecalc::recalculateAll(doc);
    EXPECT_EQ(shown(doc, 0, "A1"), "ab");
    EXPECT_EQ(shown(doc, 0, "B1"), "7");
    EXPECT_EQ(shown(doc, 0, "C1"), "#N/A");
    EXPECT_EQ(shown(doc, 0, "D1"), "0.5");
    const QString written = QString::fromUtf8(
        OOXMLArchive::fromData(odsOf(doc)).value()->readPart(QStringLiteral("content.xml")).value());
    EXPECT_TRUE(written.contains(R"~(table:formula="of:=LEGACY.NORMSDIST(0)+LEGACY.NORMSINV(0.5)")~"));
}

namespace {

QString arrayCell(const char* ref, const char* area, const char* formula, const char* value) {
    return QStringLiteral("<c r=\"%1\"><f t=\"array\" ref=\"%2\">%3</f><v>%4</v></c>")
        .arg(ref, area, QString::fromUtf8(formula).toHtmlEscaped(), value);
}

// The areas of the array formulas sheet1 of a saved XLSX writes, in order.
QStringList arrayAreas(const QByteArray& xlsx) {
    const TestPackage p = TestPackage::read(xlsx);
    QStringList areas;
    for (const XmlNode* row : p.xml("xl/worksheets/sheet1.xml").at("sheetData").all("row"))
        for (const XmlNode* cell : row->all("c"))
            if (cell->at("f").attr("t") == "array")
                areas << cell->at("f").attr("ref");
    return areas;
}

void expectArrayResults(const LumeraDocument& doc) {
    struct Case {
        const char* cell;
        const char* shown;
    };
    const Case cases[] = {
        {"B1", "10"}, {"B2", "20"}, {"B3", "30"},   // A1:A3*10
        {"C1", "1"},  {"C2", "2"},  {"C3", "3"},    // the name R of A1:A3
        {"D1", "14"},                               // SUM(A1:A3*A1:A3), one cell
        {"E1", "5"},                                // SUM(IF(A1:A3>1,A1:A3))
        {"F1", "7"},  {"F2", "8"},                  // a function this engine lacks: kept
        {"G1", "5"},  {"G2", "5"},  {"G3", "5"},    // a single value fills the range
        {"H1", "2"},  {"H3", "6"},  {"H4", "#N/A"}, // past a smaller result
        {"I1", "11"}, {"J1", "21"}, {"K1", "31"},   // a column plus a row, stretched
        {"I2", "12"}, {"K3", "33"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(shown(doc, 0, c.cell), c.shown);
    }
}

} // namespace

// Array formulas of other programs' files compute element by element over
// their ranges, through a recalculation and back to both formats.
TEST(WorkbookInterop, ArrayFormulasFromFilesComputeElementByElement) {
    XlsxFixture f;
    const QString row1 =
        c("A1", nullptr, "1") + arrayCell("B1", "B1:B3", "A1:A3*10", "10") +
        arrayCell("C1", "C1:C3", "R", "1") + arrayCell("D1", "D1", "SUM(A1:A3*A1:A3)", "14") +
        arrayCell("E1", "E1", "SUM(IF(A1:A3>1,A1:A3))", "5") +
        arrayCell("F1", "F1:F2", "NOSUCHFN(A1:A3)", "7") + arrayCell("G1", "G1:G3", "5", "5") +
        arrayCell("H1", "H1:H4", "A1:A3*2", "2") + arrayCell("I1", "I1:K3", "A1:A3+{10,20,30}", "11") +
        c("J1", nullptr, "21") + c("K1", nullptr, "31");
    const QString row2 = c("A2", nullptr, "2") + c("B2", nullptr, "20") + c("C2", nullptr, "2") +
                         c("F2", nullptr, "8") + c("G2", nullptr, "5") + c("H2", nullptr, "4") +
                         c("I2", nullptr, "12") + c("J2", nullptr, "22") + c("K2", nullptr, "32");
    const QString row3 = c("A3", nullptr, "3") + c("B3", nullptr, "30") + c("C3", nullptr, "3") +
                         c("G3", nullptr, "5") + c("H3", nullptr, "6") + c("I3", nullptr, "13") +
                         c("J3", nullptr, "23") + c("K3", nullptr, "33");
    const QString row4 = c("H4", nullptr, "#N/A", "e");
    f.sheet("<sheetData><row r=\"1\">" + row1 + "</row><row r=\"2\">" + row2 + "</row><row r=\"3\">" + row3 +
            "</row><row r=\"4\">" + row4 + "</row></sheetData>");
    f.definedNames = "<definedName name=\"R\">Sheet1!$A$1:$A$3</definedName>";
    LumeraDocument doc = fromXlsx(f.build());
    WorkbookRecalc::recalculateAll(doc);
    expectArrayResults(doc);

    const QByteArray xlsx = xlsxOf(doc);
    EXPECT_EQ(arrayAreas(xlsx), (QStringList{"B1:B3", "C1:C3", "D1", "E1", "F1:F2", "G1:G3", "H1:H4", "I1:K3"}));
    LumeraDocument again = fromXlsx(xlsx);
    WorkbookRecalc::recalculateAll(again);
    expectArrayResults(again);

    LumeraDocument fromOdsDoc = fromOds(odsOf(doc));
    WorkbookRecalc::recalculateAll(fromOdsDoc);
    expectArrayResults(fromOdsDoc);

    // A changed input reaches every element.
    doc.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("4"));
    WorkbookRecalc::recalculateAll(doc);
    EXPECT_EQ(shown(doc, 0, "B1"), "40");
    EXPECT_EQ(shown(doc, 0, "B3"), "30");
    EXPECT_EQ(shown(doc, 0, "D1"), "29");
}

namespace {

void expectArraysReadCellsAsAlone(const LumeraDocument& doc) {
    const struct {
        const char* cell;
        const char* shown;
    } cases[] = {
        {"D1", "2"},                 // SUM(--(B1:B6=""))
        {"D2", "3"},                 // MIN(IF(B1:B6="",ROW(B1:B6)))
        {"D3", "7.333333333333333"}, // AVERAGE(IF(A1:A6>3,A1:A6))
        {"D4", "6"},                 // SUM(1/COUNTIF(G1:G6,G1:G6))
        {"D5", "4"},                 // SUMPRODUCT(--(B1:B6<>""))
        {"E1", "1"},  {"E3", "3"},   // ROW(A1:A5) over E1:E3, cut to it
        {"E4", "42"}, {"E5", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(shown(doc, 0, c.cell), QString::fromUtf8(c.shown));
    }
}

} // namespace

// Array formulas of other programs' files read a blank cell as it reads alone,
// leave out what an IF without an else part leaves out, take ROW and criteria
// element by element, and keep their own ranges, through XLSX and ODS.
TEST(WorkbookInterop, ArrayFormulasFromFilesReadEachCellAsAlone) {
    XlsxFixture f;
    f.sharedStrings = "<si><t>x</t></si><si><t>yy</t></si><si><t>zzz</t></si>";
    const char* a[] = {"5", "3", nullptr, "10", "-2", "7"};
    const char* b[] = {"0", "1", nullptr, "2", "0", nullptr};
    const char* arrays[][3] = {
        {"D1", "D1", "SUM(--(B1:B6=\"\"))"},
        {"D2", "D2", "MIN(IF(B1:B6=\"\",ROW(B1:B6)))"},
        {"D3", "D3", "AVERAGE(IF(A1:A6>3,A1:A6))"},
        {"D4", "D4", "SUM(1/COUNTIF(G1:G6,G1:G6))"},
        {"E1", "E1:E3", "ROW(A1:A5)"},
    };
    QString rows;
    for (int r = 1; r <= 6; ++r) {
        const QByteArray n = QByteArray::number(r);
        QString row;
        if (a[r - 1])
            row += c(("A" + n).constData(), nullptr, a[r - 1]);
        if (b[r - 1])
            row += c(("B" + n).constData(), nullptr, b[r - 1], "s");
        for (const auto& [cell, area, formula] : arrays) {
            if (QByteArray(cell) == "D" + n || QByteArray(cell) == "E" + n)
                row += arrayCell(cell, area, formula, "0");
        }
        if (r == 5)
            row += c("D5", "SUMPRODUCT(--(B1:B6<>\"\"))", "0");
        if (r == 2 || r == 3)
            row += c(("E" + n).constData(), nullptr, "0");
        if (r == 4)
            row += c("E4", nullptr, "42");
        row += c(("G" + n).constData(), nullptr, QByteArray::number(2 * r - 1).constData());
        rows += QStringLiteral("<row r=\"%1\">%2</row>").arg(r).arg(row);
    }
    f.sheet("<sheetData>" + rows + "</sheetData>");
    LumeraDocument doc = fromXlsx(f.build());
    WorkbookRecalc::recalculateAll(doc);
    expectArraysReadCellsAsAlone(doc);

    const QByteArray xlsx = xlsxOf(doc);
    EXPECT_EQ(arrayAreas(xlsx), (QStringList{"D1", "E1:E3", "D2", "D3", "D4"}));
    for (LumeraDocument again : {fromXlsx(xlsx), fromOds(odsOf(doc))}) {
        WorkbookRecalc::recalculateAll(again);
        expectArraysReadCellsAsAlone(again);
    }
}

// An array formula whose file lists only its first cell fills its whole
// range, and a save writes the range back.
TEST(WorkbookInterop, ArrayFormulasFillCellsTheirFileLeavesOut) {
    XlsxFixture f;
    f.sheet("<sheetData><row r=\"1\">" + c("A1", nullptr, "1") + arrayCell("C1", "C1:C3", "A1:A3*2", "2") +
            arrayCell("E1", "E1:F2", "A1:A2+10", "11") + "</row><row r=\"2\">" + c("A2", nullptr, "2") +
            c("F2", nullptr, "12") + "</row><row r=\"3\">" + c("A3", nullptr, "3") + "</row></sheetData>");
    const auto expectFilled = [](const LumeraDocument& doc) {
        for (const auto& [cell, value] : {std::pair{"C1", "2"}, {"C2", "4"}, {"C3", "6"}, {"E1", "11"},
                                          {"F1", "11"}, {"E2", "12"}, {"F2", "12"}}) {
            SCOPED_TRACE(cell);
            EXPECT_EQ(shown(doc, 0, cell), value);
        }
    };
    LumeraDocument doc = fromXlsx(f.build());
    WorkbookRecalc::recalculateAll(doc);
    expectFilled(doc);
    const QByteArray xlsx = xlsxOf(doc);
    EXPECT_EQ(arrayAreas(xlsx), (QStringList{"C1:C3", "E1:F2"}));
    for (LumeraDocument again : {fromXlsx(xlsx), fromOds(odsOf(doc))}) {
        WorkbookRecalc::recalculateAll(again);
        expectFilled(again);
    }
}

// An array formula's range is its own: spills ending beside it (D1's,
// reaching the cell right of its first) and below it (A5's, ending under its
// last cell) never join it, calculated twice, saved to XLSX and ODS and read
// back.
TEST(WorkbookInterop, AnArrayFormulaBesideSpillsKeepsItsRange) {
    XlsxFixture f;
    f.sheet("<sheetData><row r=\"1\">" + c("A1", nullptr, "1") + c("D1", "_xlfn.SEQUENCE(3)", "1") +
            "</row><row r=\"2\">" + c("A2", nullptr, "2") + arrayCell("C2", "C2:C4", "A1:A3*10", "10") +
            "</row><row r=\"3\">" + c("A3", nullptr, "3") + c("C3", nullptr, "20") + "</row><row r=\"4\">" +
            c("C4", nullptr, "30") + "</row><row r=\"5\">" + c("A5", "_xlfn.TRANSPOSE(A1:A3)", "1") +
            "</row></sheetData>");
    const auto expectRanges = [](const LumeraDocument& doc) {
        const Cell& array = doc.sheets[0].cellAt(1, 2);
        EXPECT_TRUE(array.isArrayFormula());
        EXPECT_EQ(std::pair(array.arrayRows(), array.arrayColumns()), std::pair(3, 1));
        for (const auto& [cell, value] : {std::pair{"C2", "10"}, {"C3", "20"}, {"C4", "30"}, {"D1", "1"},
                                          {"D2", "2"}, {"D3", "3"}, {"A5", "1"}, {"C5", "3"}}) {
            SCOPED_TRACE(cell);
            EXPECT_EQ(shown(doc, 0, cell), value);
        }
    };
    LumeraDocument doc = fromXlsx(f.build());
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        WorkbookRecalc::recalculateAll(doc);
        expectRanges(doc);
    }
    const QByteArray xlsx = xlsxOf(doc);
    EXPECT_EQ(arrayAreas(xlsx), (QStringList{"D1:D3", "C2:C4", "A5:C5"}));
    for (LumeraDocument again : {fromXlsx(xlsx), fromOds(odsOf(doc))}) {
        expectRanges(again);
        WorkbookRecalc::recalculateAll(again);
        expectRanges(again);
        EXPECT_EQ(arrayAreas(xlsxOf(again)), (QStringList{"D1:D3", "C2:C4", "A5:C5"}));
    }
}

// A formula showing a blank cell as 0 (B1 =Z9) above the spill of another
// (A2's, reaching B2) is saved as itself, not as an array taking that spill
// in: to XLSX and ODS, read back and calculated again.
TEST(WorkbookInterop, AFormulaOfABlankCellAboveAnotherSpillStaysAlone) {
    XlsxFixture f;
    f.sheet("<sheetData><row r=\"1\">" + c("B1", "Z9", "0") + "</row><row r=\"2\">" +
            c("A2", "_xlfn.SEQUENCE(1,2)", "1") + "</row></sheetData>");
    const auto expectAlone = [](const LumeraDocument& doc) {
        const Cell& alone = doc.sheets[0].cellAt(0, 1);
        EXPECT_FALSE(alone.isArrayFormula());
        EXPECT_EQ(alone.formula(), "Z9");
        EXPECT_EQ(shown(doc, 0, "B1"), "0");
        EXPECT_EQ(shown(doc, 0, "B2"), "2");
        EXPECT_TRUE(doc.sheets[0].cellAt(1, 1).isSpillResult());
    };
    LumeraDocument doc = fromXlsx(f.build());
    WorkbookRecalc::recalculateAll(doc);
    expectAlone(doc);
    const QByteArray xlsx = xlsxOf(doc);
    EXPECT_EQ(arrayAreas(xlsx), QStringList{"A2:B2"});
    for (LumeraDocument again : {fromXlsx(xlsx), fromOds(odsOf(doc))}) {
        expectAlone(again);
        WorkbookRecalc::recalculateAll(again);
        expectAlone(again);
    }
}

// Formulas whose shown value only this program's own calculation gives (a
// cycle's #CIRC!, B1 through D4; a volatile draw) above the spill of another
// (A2's, over B2:C3) are saved as themselves, not as arrays taking that
// spill in.
TEST(WorkbookInterop, AFormulaOfACycleOrADrawAboveAnotherSpillStaysAlone) {
    Sheet sheet("S", 4, 4);
    sheet.cellPtr(0, 1)->setFormula(QStringLiteral("COUNT(A4:D4)"));
    sheet.cellPtr(3, 3)->setFormula(QStringLiteral("B1"));
    sheet.cellPtr(0, 2)->setFormula(QStringLiteral("RAND()"));
    sheet.cellPtr(1, 0)->setFormula(QStringLiteral("SEQUENCE(2,3)"));
    LumeraDocument doc(QList<Sheet>{sheet});
    WorkbookRecalc::recalculateAll(doc);
    ASSERT_EQ(shown(doc, 0, "B1"), "#CIRC!");
    ASSERT_EQ(shown(doc, 0, "C3"), "6");
    EXPECT_EQ(arrayAreas(xlsxOf(doc)), QStringList{"A2:C3"});
    for (LumeraDocument again : {fromXlsx(xlsxOf(doc)), fromOds(odsOf(doc))}) {
        WorkbookRecalc::recalculateAll(again);
        EXPECT_FALSE(again.sheets[0].cellAt(0, 1).isArrayFormula());
        EXPECT_FALSE(again.sheets[0].cellAt(0, 2).isArrayFormula());
        EXPECT_EQ(shown(again, 0, "B2"), "2");
        EXPECT_EQ(shown(again, 0, "C3"), "6");
    }
}

// An error a cell holds as its value (pasted as a value) reads back as
// itself from each format that has it, a value and not a formula; one a
// format lacks comes back as the error other programs read in its place.
TEST(WorkbookInterop, ErrorValuesRoundTripAsThemselves) {
    struct Case {
        const char* error;
        const char* xlsx; // what an XLSX save gives back
        const char* ods;
    };
    const Case cases[] = {
        {"#NULL!", "#NULL!", "#NULL!"}, {"#DIV/0!", "#DIV/0!", "#DIV/0!"}, {"#VALUE!", "#VALUE!", "#VALUE!"},
        {"#REF!", "#REF!", "#REF!"},    {"#NAME?", "#NAME?", "#NAME?"},    {"#NUM!", "#NUM!", "#NUM!"},
        {"#N/A", "#N/A", "#N/A"},       {"#SPILL!", "#SPILL!", "#REF!"},  {"#CIRC!", "#REF!", "#REF!"},
    };
    Sheet sheet("S", 12, 3);
    for (int r = 0; r < int(std::size(cases)); ++r) {
        sheet.cellPtr(r, 0)->setContent(CellValue::error(QString::fromLatin1(cases[r].error)));
        sheet.cellPtr(r, 1)->setFormula(QStringLiteral("ISERROR(A%1)").arg(r + 1));
    }
    LumeraDocument doc(QList<Sheet>{sheet});
    WorkbookRecalc::recalculateAll(doc);
    for (const bool ods : {false, true}) {
        SCOPED_TRACE(ods ? "ODS" : "XLSX");
        LumeraDocument again = ods ? fromOds(odsOf(doc)) : fromXlsx(xlsxOf(doc));
        WorkbookRecalc::recalculateAll(again);
        for (int r = 0; r < int(std::size(cases)); ++r) {
            SCOPED_TRACE(cases[r].error);
            const Cell& cell = again.sheets[0].cellAt(r, 0);
            EXPECT_FALSE(cell.hasFormula());
            EXPECT_EQ(cell.kind(), CellKind::Error);
            EXPECT_EQ(cell.displayValue(), ods ? cases[r].ods : cases[r].xlsx);
            EXPECT_EQ(again.sheets[0].cellAt(r, 1).displayValue(), "TRUE");
        }
    }
}

// A formula whose text does not parse keeps that text exactly through both
// saves (ODS marks it as the call other programs write for one) and shows the
// error code the file holds for it.
TEST(WorkbookInterop, FormulasThatDoNotParseKeepTheirTextThroughBothSaves) {
    const char* formulas[] = {
        "SUM(Jan:Mar!B)", "#REF!I4+", "A1?+1&\"say \"\"hi\"\"\"", "SUM(#REF!A1:B2)+", "SUM(Jan:Mar!A1)",
    };
    Sheet jan("Jan", 8, 2);
    for (int r = 0; r < int(std::size(formulas)); ++r)
        jan.cellPtr(r, 1)->setFormula(QString::fromUtf8(formulas[r]));
    LumeraDocument doc(QList<Sheet>{jan, Sheet("Feb", 2, 2), Sheet("Mar", 2, 2)});
    WorkbookRecalc::recalculateAll(doc);
    for (const bool ods : {false, true}) {
        SCOPED_TRACE(ods ? "ODS" : "XLSX");
        LumeraDocument again = ods ? fromOds(odsOf(doc)) : fromXlsx(xlsxOf(doc));
        WorkbookRecalc::recalculateAll(again);
        for (int r = 0; r < int(std::size(formulas)); ++r) {
            SCOPED_TRACE(formulas[r]);
            const Cell& cell = again.sheets[0].cellAt(r, 1);
            EXPECT_EQ(cell.formula(), QString::fromUtf8(formulas[r]));
            // A file's parse error shows the code the file holds for it.
            const Cell& before = doc.sheets[0].cellAt(r, 1);
            const QString shown = before.displayValue();
            const bool error = before.shownValue().kind() == Cell::Kind::Error;
            EXPECT_EQ(cell.displayValue(), !error ? shown
                                           : ods  ? SavedValue::standardErrorCode(shown)
                                                  : SavedValue::xlsxErrorCode(shown));
        }
    }
    // Other programs' own mark reads as the text it holds; a call of it
    // among others is an unknown function as before.
    EXPECT_EQ(OpenFormula::unparsedToEngine(u"ORG.GNUMERIC.ERROR(\"A1?\"\"x\"\"\")"), QStringLiteral("A1?\"x\""));
    EXPECT_EQ(OpenFormula::unparsedToEngine(u"ORG.GNUMERIC.ERROR(\"A1?\")+1"), std::nullopt);
    EXPECT_EQ(OpenFormula::unparsedToEngine(u"ORG.GNUMERIC.ERROR(\"a\";\"b\")"), std::nullopt);
}

// What reads a formula that does not parse sees the error it shows, before
// a save and after either save is opened again (ODS holds the error as a
// string): a sum over it, arithmetic and ISERROR. A value the formula kept
// from a file is read as it is, a text as a text.
TEST(WorkbookInterop, ReadersOfAFormulaThatDoesNotParseSeeItsErrorThroughBothSaves) {
    struct Case {
        const char* what;
        std::optional<CellValue> kept; // the formula's result as a file gave it
        const char* sum;               // SUM over it, once saved and opened again
        const char* isError;
    };
    const Case cases[] = {
        {"none kept: its parse error", std::nullopt, "#VALUE!", "TRUE"},
        {"a number kept", CellValue::number(5), "9", "FALSE"},
        {"a text kept", CellValue::fromText(QStringLiteral("later")), "4", "FALSE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet sheet("S", 4, 3);
        sheet.cellPtr(0, 0)->setValue(QStringLiteral("1"));
        sheet.cellPtr(1, 0)->setFormula(QStringLiteral("1+"));
        if (c.kept)
            sheet.cellPtr(1, 0)->setResult(*c.kept);
        sheet.cellPtr(2, 0)->setValue(QStringLiteral("3"));
        sheet.cellPtr(3, 0)->setFormula(QStringLiteral("SUM(A1:A3)"));
        sheet.cellPtr(3, 1)->setFormula(QStringLiteral("ISERROR(A2)"));
        LumeraDocument doc(QList<Sheet>{sheet});
        WorkbookRecalc::recalculateAll(doc);
        EXPECT_EQ(shown(doc, 0, "B4"), c.isError);
        if (!c.kept) {
            EXPECT_EQ(shown(doc, 0, "A4"), shown(doc, 0, "A2"));
        }
        for (const bool ods : {false, true}) {
            SCOPED_TRACE(ods ? "ODS" : "XLSX");
            LumeraDocument again = ods ? fromOds(odsOf(doc)) : fromXlsx(xlsxOf(doc));
            WorkbookRecalc::recalculateAll(again);
            EXPECT_EQ(shown(again, 0, "A4"), c.sum);
            EXPECT_EQ(shown(again, 0, "B4"), c.isError);
        }
    }
}

// A spill is saved as a dynamic array (an array formula its cell metadata
// marks), the form other programs size by its result: read back it is a
// spill again, whose size follows its result once calculated, where an array
// formula keeps its range. Metadata of other kinds, or none, leaves an array.
TEST(WorkbookInterop, SpillsStaySpillsThroughAnXlsxSave) {
    Sheet data("Data", 8, 4);
    const char* items[] = {"x", "y", "x", "z"};
    for (int r = 0; r < 4; ++r)
        data.cellPtr(r, 0)->setValue(QString::fromLatin1(items[r]));
    data.cellPtr(0, 1)->setFormula(QStringLiteral("UNIQUE(A1:A4)"));
    data.cellPtr(0, 2)->setFormula(QStringLiteral("A1:A2"));
    data.cellPtr(0, 2)->setArrayRange(2, 1);
    LumeraDocument doc(QList<Sheet>{data});
    WorkbookRecalc::recalculateAll(doc);
    ASSERT_EQ(shown(doc, 0, "B3"), "z");

    const QByteArray xlsx = xlsxOf(doc);
    const TestPackage p = TestPackage::read(xlsx);
    QStringList cells;
    for (const XmlNode* row : p.xml("xl/worksheets/sheet1.xml").at("sheetData").all("row"))
        for (const XmlNode* cell : row->all("c"))
            if (cell->at("f").exists())
                cells << cell->attr("r") + u' ' + cell->at("f").attr("ref") + u' ' + cell->attr("cm");
    EXPECT_EQ(cells, (QStringList{"B1 B1:B3 1", "C1 C1:C2 "}));
    EXPECT_EQ(p.xml("xl/metadata.xml").at("cellMetadata/bk/rc").attr("t"), "1");

    LumeraDocument again = fromXlsx(xlsx);
    EXPECT_FALSE(again.sheets[0].cellAt(0, 1).isArrayFormula());
    EXPECT_TRUE(again.sheets[0].cellAt(0, 2).isArrayFormula());
    EXPECT_EQ(shown(again, 0, "B3"), "z"); // as kept, before a calculation
    // The list grows by one: the spill with it, the array over its range.
    again.sheets[0].cellPtr(2, 0)->setValue(QStringLiteral("q"));
    again.sheets[0].cellPtr(1, 0)->setValue(QStringLiteral("w"));
    WorkbookRecalc::recalculateAll(again);
    for (const auto& [cell, value] : {std::pair{"B1", "x"}, {"B2", "w"}, {"B3", "q"}, {"B4", "z"}, {"C2", "w"},
                                      {"C3", ""}}) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(shown(again, 0, cell), value);
    }

    // As another program writes it: the dynamic arrays' type second, after one of other records.
    XlsxFixture f;
    f.sheet("<sheetData><row r=\"1\">" + c("A1", nullptr, "1") +
            "<c r=\"B1\" cm=\"2\"><f t=\"array\" ref=\"B1:B2\">A1:A2*2</f><v>2</v></c>"
            "<c r=\"C1\" cm=\"1\"><f t=\"array\" ref=\"C1:C2\">A1:A2*3</f><v>3</v></c>"
            "<c r=\"D1\" cm=\"9\"><f t=\"array\" ref=\"D1:D2\">A1:A2*4</f><v>4</v></c></row>"
            "<row r=\"2\">" + c("A2", nullptr, "5") + c("B2", nullptr, "10") + c("C2", nullptr, "15") +
            c("D2", nullptr, "20") + "</row></sheetData>");
    f.metadata = "<metadataTypes count=\"2\"><metadataType name=\"XLRICHVALUE\"/><metadataType name=\"XLDAPR\"/>"
                 "</metadataTypes><futureMetadata name=\"XLDAPR\" count=\"1\"><bk><extLst><ext uri=\"{x}\">"
                 "<xda:dynamicArrayProperties fDynamic=\"1\" fCollapsed=\"0\"/></ext></extLst></bk></futureMetadata>"
                 "<cellMetadata count=\"2\"><bk><rc t=\"1\" v=\"0\"/></bk><bk><rc t=\"2\" v=\"0\"/></bk></cellMetadata>";
    const LumeraDocument theirs = fromXlsx(f.build());
    EXPECT_FALSE(theirs.sheets[0].cellAt(0, 1).isArrayFormula());
    EXPECT_TRUE(theirs.sheets[0].cellAt(0, 2).isArrayFormula());
    EXPECT_TRUE(theirs.sheets[0].cellAt(0, 3).isArrayFormula());
    EXPECT_EQ(shown(theirs, 0, "B2"), "10");
    EXPECT_TRUE(theirs.sheets[0].cellAt(1, 1).isSpillResult());
}

// A spill whose first element is a #SPILL! error it read (SORT of a column
// holding a blocked spill) is a spill through both saves, not a blocked
// formula beside cells of another array; also when a blank cell it read
// shows 0 among its results.
TEST(WorkbookInterop, ASpillShowingASpillErrorItReadStaysASpill) {
    for (const int rows : {3, 4}) {
        SCOPED_TRACE(rows == 4 ? "with a blank cell" : "without a blank cell");
        Sheet data("Data", 6, 4);
        data.cellPtr(0, 0)->setFormula(QStringLiteral("SEQUENCE(2)"));
        data.cellPtr(1, 0)->setValue(QStringLiteral("5"));
        data.cellPtr(2, 0)->setValue(QStringLiteral("9"));
        data.cellPtr(0, 2)->setFormula(QStringLiteral("SORT(A1:A%1,1,-1)").arg(rows));
        LumeraDocument doc(QList<Sheet>{data});
        WorkbookRecalc::recalculateAll(doc);
        ASSERT_EQ(shown(doc, 0, "A1"), "#SPILL!");
        ASSERT_EQ(shown(doc, 0, "C1"), "#SPILL!");
        ASSERT_TRUE(doc.sheets[0].cellAt(rows - 1, 2).isSpillResult());
        for (const bool ods : {false, true}) {
            SCOPED_TRACE(ods ? "ODS" : "XLSX");
            const LumeraDocument again = ods ? fromOds(odsOf(doc)) : fromXlsx(xlsxOf(doc));
            for (int r = 0; r < rows; ++r) {
                SCOPED_TRACE(r);
                const Cell& cell = again.sheets[0].cellAt(r, 2);
                // ODS has no code for #SPILL!: #REF! stands for it.
                EXPECT_EQ(cell.displayValue(),
                          r == 0 && ods ? QStringLiteral("#REF!") : doc.sheets[0].cellAt(r, 2).displayValue());
                EXPECT_EQ(cell.hasFormula(), r == 0);
                EXPECT_TRUE(r == 0 || cell.isSpillResult());
            }
            // The blocked spill stays blocked, its blocking value a value.
            EXPECT_FALSE(again.sheets[0].cellAt(1, 0).hasFormula());
            EXPECT_FALSE(again.sheets[0].cellAt(1, 0).isSpillResult());
        }
    }
}

// A report sheet headed by spilling formulas of many functions and sizes,
// each reaching past the sheet's last typed row: an ODS save writes every
// row and column a spill fills, and the spills come back whole in Lumera,
// read as saved and calculated again, whether or not the workbook was
// calculated before the save, and again through an XLSX save of the result.
TEST(WorkbookInterop, SpillsSavedToOdsComeBackWhole) {
    QString orders = "<sheetData><row r=\"1\">" + c("A1", nullptr, "1") + "</row>";
    const char* regions[] = {"North", "South", "East", "West"};
    for (int i = 1; i <= 40; ++i) {
        const QByteArray r = QByteArray::number(i + 1);
        orders += QStringLiteral("<row r=\"%1\">").arg(i + 1) +
                  c(("A" + r).constData(), nullptr, QByteArray::number(i).constData()) +
                  QStringLiteral("<c r=\"B%1\" t=\"inlineStr\"><is><t>C%1</t></is></c>").arg(i + 1) +
                  QStringLiteral("<c r=\"C%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(i + 1).arg(regions[i % 4]) +
                  c(("D" + r).constData(), nullptr, QByteArray::number(i % 7 + 1).constData()) +
                  c(("E" + r).constData(), nullptr, QByteArray::number(i * 12.5).constData()) + "</row>";
    }
    QString data = "<sheetData>";
    for (int i = 1; i <= 10; ++i)
        data += QStringLiteral("<row r=\"%1\">").arg(i) +
                c(("A" + QByteArray::number(i)).constData(), nullptr, QByteArray::number((i * 37) % 101).constData()) +
                "</row>";
    struct Spill {
        const char* cell;
        const char* formula;
        int rows, columns;
    };
    const Spill spills[] = {
        {"A3", "_xlfn._xlws.FILTER(Orders!A:E,Orders!C:C=B1)", 10, 5},
        {"G3", "LARGE(Data!A1:A10,{1;2;3;4;5})", 5, 1},
        {"H3", "_xlfn.SEQUENCE(30,2)", 30, 2},
        {"J3", "_xlfn._xlws.SORT(Data!A1:A10)", 10, 1},
        {"K3", "_xlfn.UNIQUE(Orders!C2:C41)", 4, 1},
        {"L3", "TRANSPOSE(Data!A1:A10)", 1, 10},
        {"L5", "_xlfn.SEQUENCE(10)*Data!A1", 10, 1},
        {"M5", "{1;2;3;4;5;6;7}", 7, 1},
        {"N5", "_xlfn.SEQUENCE(2000)", 2000, 1},
        {"O5", "_xlfn.SEQUENCE(1,3)", 1, 3},
        {"Z5", "1+1", 1, 1},
    };
    QString report = "<sheetData><row r=\"1\">" + c("A1", nullptr, "0") +
                     "<c r=\"B1\" t=\"inlineStr\"><is><t>North</t></is></c></row><row r=\"3\">";
    for (const Spill& spill : spills) {
        if (QByteArray(spill.cell).endsWith('5') && !report.contains("<row r=\"5\">"))
            report += "</row><row r=\"5\">";
        report += c(spill.cell, spill.formula);
    }
    report += "</row></sheetData>";
    XlsxFixture f;
    f.sheet(report, "Report").sheet(orders + "</sheetData>", "Orders").sheet(data + "</sheetData>", "Data");
    LumeraDocument doc = fromXlsx(f.build());
    WorkbookRecalc::recalculateAll(doc);

    // Every cell of each spill shows in `d` what it shows in the workbook.
    const auto expectWhole = [&](const LumeraDocument& d, const char* how) {
        SCOPED_TRACE(how);
        for (const Spill& spill : spills) {
            const auto at = LumeraDocument::parseCellRef(QString::fromLatin1(spill.cell));
            int differ = 0, empty = 0;
            for (int r = 0; r < spill.rows; ++r)
                for (int col = 0; col < spill.columns; ++col) {
                    const QString want = doc.sheets[0].cellAt(at->row + r, at->col + col).displayValue();
                    const QString got = d.sheets[0].cellAt(at->row + r, at->col + col).displayValue();
                    differ += got != want;
                    empty += want.isEmpty();
                }
            EXPECT_EQ(differ, 0) << spill.formula;
            EXPECT_EQ(empty, 0) << spill.formula;
        }
    };
    expectWhole(doc, "calculated");
    EXPECT_EQ(shown(doc, 0, "A12"), "40");
    const QByteArray fromCalculated = odsOf(doc);
    // Not calculated before the save: the values an XLSX kept of each spill.
    const QByteArray fromKept = odsOf(fromXlsx(xlsxOf(doc)));
    for (const QByteArray& ods : {fromCalculated, fromKept}) {
        LumeraDocument again = fromOds(ods);
        expectWhole(again, "read");
        LumeraDocument viaXlsx = fromXlsx(xlsxOf(again));
        WorkbookRecalc::recalculateAll(again);
        expectWhole(again, "calculated again");
        expectWhole(viaXlsx, "through an XLSX save");
    }
}

// Ranges between references that functions make, unions and a name of a
// union compute alike after a save to either format and a read back.
TEST(WorkbookInterop, DynamicRangesAndUnionsRoundTrip) {
    XlsxFixture f;
    QString rows;
    for (int r = 1; r <= 4; ++r) {
        const QByteArray n = QByteArray::number(r);
        QString row = c(("A" + n).constData(), nullptr, QByteArray::number(r).constData()) +
                      c(("C" + n).constData(), nullptr, QByteArray::number(100 * r).constData());
        if (r == 1)
            row += c("E1", "SUM(INDEX(A1:A4,2):INDEX(A1:A4,4))", "0") + c("F1", "SUM((A1:A3,C1:C3))", "0") +
                   c("G1", "SUM(Both)", "0") + c("H1", "SUM(A1:INDEX(A1:A4,3))", "0");
        rows += QStringLiteral("<row r=\"%1\">%2</row>").arg(r).arg(row);
    }
    f.sheet("<sheetData>" + rows + "</sheetData>");
    f.definedNames = "<definedName name=\"Both\">Sheet1!$A$1:$A$3,Sheet1!$C$1:$C$3</definedName>";
    const auto expectSums = [](const LumeraDocument& doc) {
        EXPECT_EQ(shown(doc, 0, "E1"), "9");
        EXPECT_EQ(shown(doc, 0, "F1"), "606");
        EXPECT_EQ(shown(doc, 0, "G1"), "606");
        EXPECT_EQ(shown(doc, 0, "H1"), "6");
    };
    LumeraDocument doc = fromXlsx(f.build());
    WorkbookRecalc::recalculateAll(doc);
    expectSums(doc);
    for (LumeraDocument again : {fromXlsx(xlsxOf(doc)), fromOds(odsOf(doc)), fromXlsx(xlsxOf(fromOds(odsOf(doc))))}) {
        WorkbookRecalc::recalculateAll(again);
        expectSums(again);
    }
    const QString content = QString::fromUtf8(
        OOXMLArchive::fromData(odsOf(doc)).value()->readPart(QStringLiteral("content.xml")).value());
    EXPECT_TRUE(content.contains("of:=SUM(([.A1:.A3]~[.C1:.C3]))")) << content.toStdString();
}

// Ranges of sheets and intersections, as the XLSX format writes them
// ('Jan 1:Mar 1'!B2 quoted whole, a blank between two references) and as
// other programs write them into it ('Jan 1'!B2:'Mar 1'!B2): computed, and
// written back in each format's form ("[$'Jan 1'.B2:$'Mar 1'.B2]" and "!"
// in ODS).
TEST(WorkbookInterop, RangesOfSheetsAndIntersectionsRoundTrip) {
    XlsxFixture f;
    QString cells;
    for (int r = 1; r <= 3; ++r) {
        const QByteArray n = QByteArray::number(r);
        cells += QStringLiteral("<row r=\"%1\">%2</row>")
                     .arg(r)
                     .arg(c(("A" + n).constData(), nullptr, n.constData()) +
                          c(("B" + n).constData(), nullptr, QByteArray::number(10 * r).constData()));
    }
    f.sheet("<sheetData><row r=\"1\">" + c("A1", "SUM('Jan 1:Mar 1'!B2)", "0") +
                c("B1", "SUM(Feb:'Mar 1'!A1:B3)+COUNT('Jan 1:Feb'!A:A)", "0") + c("C1", "SUM(S2!A1:A3 S2!A2:C2)", "0") +
                c("D1", "SUM('Jan 1'!B2:'Mar 1'!B2)", "0") + c("E1", "SUM(Months)", "0") +
                c("F1", "S2!A1:B3 S2!B2:C3", "0") + "</row></sheetData>" +
                "<conditionalFormatting sqref=\"A1\"><cfRule type=\"cellIs\" operator=\"greaterThan\" priority=\"1\">"
                "<formula>SUM('Jan 1:Mar 1'!$B$2)</formula></cfRule></conditionalFormatting>"
                "<dataValidations count=\"1\"><dataValidation type=\"decimal\" operator=\"lessThan\" sqref=\"A2\">"
                "<formula1>SUM('Jan 1:Mar 1'!$B$2)</formula1></dataValidation></dataValidations>",
            "S");
    f.sheet("<sheetData>" + cells + "</sheetData>", "S2");
    for (const char* month : {"Jan 1", "Feb", "Mar 1"})
        f.sheet("<sheetData>" + cells + "</sheetData>", QString::fromUtf8(month));
    f.definedNames = "<definedName name=\"Months\">'Jan 1:Mar 1'!$A$3</definedName>";
    const auto expectResults = [](const LumeraDocument& doc) {
        EXPECT_EQ(shown(doc, 0, "A1"), "60");
        EXPECT_EQ(shown(doc, 0, "B1"), "138");
        EXPECT_EQ(shown(doc, 0, "C1"), "2");
        EXPECT_EQ(shown(doc, 0, "D1"), "60");
        EXPECT_EQ(shown(doc, 0, "E1"), "9");
        EXPECT_EQ(shown(doc, 0, "F1"), "#VALUE!");
    };
    LumeraDocument doc = fromXlsx(f.build());
    EXPECT_EQ(doc.sheets[0].cellAt(0, 0).formula(), "SUM('Jan 1':'Mar 1'!B2)");
    // A rule's bound reads the range of sheets as a cell does.
    ASSERT_EQ(doc.sheets[0].conditionalFormats.size(), 1);
    EXPECT_EQ(doc.sheets[0].conditionalFormats[0].ruleType.formula1, "SUM('Jan 1':'Mar 1'!$B$2)");
    ASSERT_EQ(doc.sheets[0].dataValidations.size(), 1);
    EXPECT_EQ(doc.sheets[0].dataValidations[0].validationType.maxFormula, "SUM('Jan 1':'Mar 1'!$B$2)");
    WorkbookRecalc::recalculateAll(doc);
    expectResults(doc);
    for (LumeraDocument again : {fromXlsx(xlsxOf(doc)), fromOds(odsOf(doc)), fromXlsx(xlsxOf(fromOds(odsOf(doc))))}) {
        WorkbookRecalc::recalculateAll(again);
        expectResults(again);
    }
    const auto part = [](const QByteArray& package, const char* name) {
        return QString::fromUtf8(OOXMLArchive::fromData(package).value()->readPart(QString::fromUtf8(name)).value());
    };
    const QString sheet = part(xlsxOf(doc), "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains("<f>SUM(&apos;Jan 1:Mar 1&apos;!B2)</f>") || sheet.contains("<f>SUM('Jan 1:Mar 1'!B2)</f>"))
        << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("SUM(S2!A1:A3 S2!A2:C2)")) << sheet.toStdString();
    const QString content = part(odsOf(doc), "content.xml");
    for (const char* written : {"of:=SUM([$&apos;Jan 1&apos;.B2:$&apos;Mar 1&apos;.B2])",
                                "of:=SUM([$Feb.A1:$&apos;Mar 1&apos;.B3])+COUNT([$&apos;Jan 1&apos;.A:$Feb.A])",
                                "of:=SUM([$S2.A1:.A3]![$S2.A2:.C2])"})
        EXPECT_TRUE(content.contains(QString::fromUtf8(written)) || content.contains(QString::fromUtf8(written).replace("&apos;", "'")))
            << written << "\n" << content.toStdString();
}

// A formula that reads a named column at its own row and spills is saved as
// an array formula, where no program intersects: the save says the
// intersection, and every row reads back its own values from either format.
TEST(WorkbookInterop, SpillsThatIntersectKeepTheirValuesThroughASave) {
    XlsxFixture f;
    QString rows;
    const char* prices[] = {"12.5", "20", "33.1", "41"};
    const char* names[] = {"Ada Byron", "Alan Turing", "Grace Hopper", "Edsger Dijkstra"};
    for (int r = 2; r <= 5; ++r) {
        const QByteArray n = QByteArray::number(r);
        rows += QStringLiteral("<row r=\"%1\">%2</row>")
                    .arg(r)
                    .arg(c(("B" + n).constData(), nullptr, prices[r - 2]) + c(("C" + n).constData(), "Price*{1,2}") +
                         QStringLiteral("<c r=\"E%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(r).arg(names[r - 2]) +
                         c(("F" + n).constData(), "_xlfn.TEXTSPLIT(FullName,\" \")") +
                         c(("I" + n).constData(), "SUM(Price)*{1,2}") +
                         // Ranges that reach the formula by other roads: a
                         // name of an expression, INDIRECT, a LET binding.
                         c(("K" + n).constData(), "PriceTax*{1,2}") +
                         c(("M" + n).constData(), "INDIRECT(\"Data!B2:B5\")*{1,2}") +
                         c(("O" + n).constData(), "_xlfn.LET(_xlpm.r,Price,_xlpm.r*{1,2})"));
    }
    f.sheet("<sheetData>" + rows + "</sheetData>", "Data");
    f.definedNames = "<definedName name=\"Price\">Data!$B$2:$B$5</definedName>"
                     "<definedName name=\"PriceTax\">Data!$B$2:$B$5*1.1</definedName>"
                     "<definedName name=\"FullName\">Data!$E$2:$E$5</definedName>";
    LumeraDocument doc = fromXlsx(f.build());
    WorkbookRecalc::recalculateAll(doc);
    for (int r = 2; r <= 5; ++r) {
        const QByteArray n = QByteArray::number(r);
        const double price = QString(prices[r - 2]).toDouble();
        for (const char* column : {"M", "O"}) {
            SCOPED_TRACE(column);
            EXPECT_EQ(shown(doc, 0, (column + n).constData()), prices[r - 2]);
        }
        EXPECT_EQ(shown(doc, 0, ("N" + n).constData()), QString::number(price * 2));
        EXPECT_EQ(shown(doc, 0, ("P" + n).constData()), QString::number(price * 2));
    }
    // Each shows in every program what it shows here.
    const auto expectSameAs = [&](const LumeraDocument& d) {
        for (int r = 2; r <= 5; ++r)
            for (const char* column : {"K", "L", "M", "N", "O", "P"}) {
                const QByteArray at = column + QByteArray::number(r);
                EXPECT_EQ(shown(d, 0, at.constData()), shown(doc, 0, at.constData())) << at.constData();
            }
    };
    const auto expectResults = [&](const LumeraDocument& d) {
        for (int r = 2; r <= 5; ++r) {
            SCOPED_TRACE(r);
            const QByteArray n = QByteArray::number(r);
            EXPECT_EQ(shown(d, 0, ("C" + n).constData()), prices[r - 2]);
            EXPECT_EQ(shown(d, 0, ("D" + n).constData()), QString::number(QString(prices[r - 2]).toDouble() * 2));
            const QStringList parts = QString::fromUtf8(names[r - 2]).split(u' ');
            EXPECT_EQ(shown(d, 0, ("F" + n).constData()), parts[0]);
            EXPECT_EQ(shown(d, 0, ("G" + n).constData()), parts[1]);
            EXPECT_EQ(shown(d, 0, ("J" + n).constData()), "213.2");
        }
    };
    expectResults(doc);
    for (LumeraDocument again : {fromXlsx(xlsxOf(doc)), fromOds(odsOf(doc))}) {
        WorkbookRecalc::recalculateAll(again);
        expectResults(again);
        expectSameAs(again);
    }
    const TestPackage p = TestPackage::read(xlsxOf(doc));
    QStringList written;
    for (const XmlNode* row : p.xml("xl/worksheets/sheet1.xml").at("sheetData").all("row"))
        for (const XmlNode* cell : row->all("c"))
            if (cell->at("f").attr("t") == "array")
                written << cell->at("f").attr("ref") + u' ' + cell->at("f").text;
    EXPECT_TRUE(written.contains("C3:D3 (Price $3:$3)*{1,2}")) << written.join(u'\n').toStdString();
    EXPECT_TRUE(written.contains("F5:G5 _xlfn.TEXTSPLIT((FullName $5:$5),\" \")")) << written.join(u'\n').toStdString();
    EXPECT_TRUE(written.contains("I2:J2 SUM(Price)*{1,2}")) << written.join(u'\n').toStdString();
    // No text makes other programs intersect INDIRECT's range or a LET
    // binding's inside an array: those cells are saved as their values.
    for (const QString& w : std::as_const(written))
        EXPECT_FALSE(w.contains(u"INDIRECT") || w.contains(u"LET")) << w.toStdString();
}

// The count of CHOOSEROWS, WRAPROWS, WRAPCOLS, EXPAND and the like read at the
// formula's own row: saved as an array formula with its intersection written
// out, which reads back as the one cell it names in both formats.
TEST(WorkbookInterop, IntersectedCountsOfSpillsReadBackAsTheirCell) {
    XlsxFixture f;
    QString rows;
    const char* formulas[] = {"_xlfn.CHOOSEROWS($A$1:$C$6,$H$1:$H$40)", "_xlfn.WRAPROWS($A$1:$A$6,$H$1:$H$40)",
                              "_xlfn.WRAPCOLS($A$1:$A$6,$H$1:$H$40)", "_xlfn.EXPAND($A$1:$B$2,$H$1:$H$40,3,0)",
                              "_xlfn.CHOOSECOLS($A$1:$C$6,$H$1:$H$40)", "_xlfn.DROP($A$1:$C$6,$H$1:$H$40)"};
    const char* columns[] = {"J", "N", "R", "V", "Z", "AD"};
    for (int r = 1; r <= 40; ++r) {
        QString cells;
        for (int k = 0; r <= 6 && k < 3; ++k)
            cells += c(QStringLiteral("%1%2").arg(QChar(u'A' + k)).arg(r).toUtf8().constData(), nullptr,
                       QByteArray::number(r * 10 + k).constData());
        cells += c(QStringLiteral("H%1").arg(r).toUtf8().constData(), nullptr, QByteArray::number(r % 3 + 1).constData());
        for (int k = 0; (r == 3 || r == 20) && k < 6; ++k)
            cells += c(QStringLiteral("%1%2").arg(QString::fromLatin1(columns[k])).arg(r).toUtf8().constData(), formulas[k]);
        rows += QStringLiteral("<row r=\"%1\">%2</row>").arg(r).arg(cells);
    }
    f.sheet("<sheetData>" + rows + "</sheetData>", "Data");
    LumeraDocument doc = fromXlsx(f.build());
    WorkbookRecalc::recalculateAll(doc);
    // The shown cells from column J on, each with its place.
    const auto results = [](const LumeraDocument& d) {
        QStringList out;
        for (int r = 0; r < d.sheets[0].rowCount(); ++r)
            for (int col = 9; col < d.sheets[0].columnCount(); ++col)
                if (const QString v = d.sheets[0].cellAt(r, col).displayValue(); !v.isEmpty())
                    out << QStringLiteral("%1%2=%3").arg(LumeraDocument::columnLetter(col)).arg(r + 1).arg(v);
        return out;
    };
    const QStringList before = results(doc);
    ASSERT_EQ(shown(doc, 0, "J3"), "10");
    ASSERT_EQ(shown(doc, 0, "O20"), "20");
    for (LumeraDocument again : {fromXlsx(xlsxOf(doc)), fromOds(odsOf(doc))}) {
        WorkbookRecalc::recalculateAll(again);
        EXPECT_EQ(results(again), before);
    }
}

namespace {

// Names relative to their base cells as LibreOffice writes them, each used
// down a column of two sheets; what LibreOffice and Gnumeric show for them.
QByteArray relativeNamesOds() {
    QByteArray rows[2];
    for (int r = 1; r <= 6; ++r) {
        const auto number = [](int v) {
            return R"(<table:table-cell office:value-type="float" office:value=")" + QByteArray::number(v) + "\"/>";
        };
        const auto formula = [](const char* f) {
            return R"(<table:table-cell table:formula="of:=)" + QByteArray(f) + "\"/>";
        };
        rows[0] += "<table:table-row>" + number(r) + number(10 * r) + formula("rel*2") + formula("SUM(rng)") +
                   formula("mixed") + formula("up") + formula("other") + "</table:table-row>";
        rows[1] += "<table:table-row>" + number(100 * r) + number(1000 * r) + formula("rel") + formula("SUM(rng)") +
                   "</table:table-row>";
    }
    const QByteArray content =
        R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"><office:body><office:spreadsheet>)"
        R"(<table:table table:name="Sheet1">)" + rows[0] + R"(</table:table><table:table table:name="Sheet2">)" +
        rows[1] + "</table:table><table:named-expressions>"
        R"(<table:named-expression table:name="mixed" table:base-cell-address="$Sheet1.$C$1" table:expression="[.$A1]*[.B$1]"/>)"
        R"(<table:named-expression table:name="other" table:base-cell-address="$Sheet1.$G$1" table:expression="[$Sheet2.A1]*10"/>)"
        R"(<table:named-expression table:name="rel" table:base-cell-address="$Sheet1.$C$1" table:expression="[.A1]+[.B1]"/>)"
        R"(<table:named-range table:name="rng" table:base-cell-address="$Sheet1.$D$1" table:cell-range-address="$Sheet1.A1:.A3"/>)"
        R"(<table:named-range table:name="up" table:base-cell-address="$Sheet1.$C$3" table:cell-range-address=".A1"/>)"
        "</table:named-expressions></office:spreadsheet></office:body></office:document-content>";
    OOXMLArchiveWriter writer;
    writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    writer.addXMLPart(QStringLiteral("content.xml"), content);
    return writer.writeToData().take();
}

void expectRelativeNameResults(LumeraDocument doc) {
    WorkbookRecalc::recalculateAll(doc);
    const struct {
        int sheet;
        char column;
        int values[6];
    } columns[] = {{0, 'C', {22, 44, 66, 88, 110, 132}},       {0, 'D', {6, 9, 12, 15, 11, 6}},
                   {0, 'E', {6, 12, 18, 24, 30, 36}},          {0, 'F', {0, 0, 6, 9, 12, 15}},
                   {0, 'G', {1000, 2000, 3000, 4000, 5000, 6000}}, {1, 'C', {1100, 2200, 3300, 4400, 5500, 6600}},
                   {1, 'D', {6, 9, 12, 15, 11, 6}}};
    for (const auto& c : columns) {
        for (int r = 0; r < 6; ++r) {
            const QByteArray cell = c.column + QByteArray::number(r + 1);
            SCOPED_TRACE((QByteArray::number(c.sheet) + "!" + cell).toStdString());
            EXPECT_EQ(shown(doc, c.sheet, cell.constData()), QString::number(c.values[r]));
        }
    }
}

} // namespace

// A name whose references lack "$" reads relative to the cell using it, and
// without a sheet the sheet using it. XLSX holds such a name written from A1
// (wrapping round the sheet's edges) and on a sheet, so the workbook's name
// becomes one for each sheet; ODS holds it with its base cell.
TEST(WorkbookInterop, RelativeNamesReadFromTheCellUsingThem) {
    const LumeraDocument doc = fromOds(relativeNamesOds());
    ASSERT_EQ(doc.sheets.size(), 2);
    expectRelativeNameResults(doc);

    const QByteArray xlsx = xlsxOf(doc);
    QStringList written;
    const TestPackage package = TestPackage::read(xlsx);
    for (const XmlNode* n : package.xml("xl/workbook.xml").at("definedNames").all("definedName"))
        written << n->attr("name") + u'@' + n->attr("localSheetId") + u'=' + n->text;
    written.sort();
    EXPECT_EQ(written, (QStringList{"mixed@0=Sheet1!$A1*Sheet1!XFD$1", "mixed@1=Sheet2!$A1*Sheet2!XFD$1",
                                    "other@=Sheet2!XEY1*10", "rel@0=Sheet1!XFC1+Sheet1!XFD1",
                                    "rel@1=Sheet2!XFC1+Sheet2!XFD1", "rng@=Sheet1!XFB1:XFB3",
                                    "up@0=Sheet1!XFC1048575", "up@1=Sheet2!XFC1048575"}));
    const LumeraDocument fromFile = fromXlsx(xlsx);
    expectRelativeNameResults(fromFile);
    // Read back, each name is kept from the cell nearest A1 where it need not wrap.
    for (const NamedRange& n : fromFile.namedRanges) {
        if (n.name == u"rel" && n.sheetName == u"Sheet1") {
            EXPECT_EQ(n.formula.value_or(""), "Sheet1!A1+Sheet1!B1");
            EXPECT_EQ(n.base, (NameBase{2, 0}));
        }
    }

    const QByteArray ods = odsOf(doc);
    const QString content =
        QString::fromUtf8(OOXMLArchive::fromData(ods).value()->readPart(QStringLiteral("content.xml")).value());
    EXPECT_TRUE(content.contains(R"(table:name="rel" table:base-cell-address="$&apos;Sheet1&apos;.$C$1")"
                                 R"( table:expression="of:=[.A1]+[.B1]")"))
        << content.toStdString();
    expectRelativeNameResults(fromOds(ods));
    expectRelativeNameResults(fromOds(odsOf(fromFile)));
}

// A workbook name made in the name manager lies on the sheet it was made on:
// both formats write that sheet into its reference (quoted where its name
// needs it), and each read back gives the same result from another sheet.
TEST(WorkbookInterop, WorkbookNamesMadeHereCarryTheirSheet) {
    LumeraDocument doc({LumeraDocument::newSheet(QStringLiteral("Summary"), 10, 4),
                        LumeraDocument::newSheet(QStringLiteral("Sales 2026"), 10, 4)});
    for (int r = 1; r <= 3; ++r)
        doc.sheets[1].setCell(r, 1, [&] {
            Cell cell;
            cell.setValue(QString::number(r * 10));
            return cell;
        }());
    const auto made = NamedRangeInput::make(doc, QStringLiteral("SalesRev"), QStringLiteral("B2:B4"), {},
                                            QStringLiteral("Sales 2026"));
    ASSERT_TRUE(made && std::holds_alternative<NamedRange>(*made));
    doc.namedRanges.append(std::get<NamedRange>(*made));
    for (int s = 0; s < 2; ++s)
        doc.sheets[s].setCell(0, 0, [] {
            Cell cell;
            cell.setValue(QStringLiteral("=SUM(SalesRev)"));
            return cell;
        }());
    WorkbookRecalc::recalculateAll(doc);
    ASSERT_EQ(shown(doc, 0, "A1"), "60");
    ASSERT_EQ(shown(doc, 1, "A1"), "60");

    const QByteArray xlsx = xlsxOf(doc);
    const TestPackage package = TestPackage::read(xlsx);
    const XmlNode& workbook = package.xml("xl/workbook.xml");
    const XmlNode& name = workbook.at("definedNames").at("definedName");
    EXPECT_EQ(name.attr("localSheetId"), "");
    EXPECT_EQ(name.text, "'Sales 2026'!$B$2:$B$4");

    const QByteArray ods = odsOf(doc);
    auto archive = OOXMLArchive::fromData(ods);
    ASSERT_TRUE(archive);
    const QString content =
        QString::fromUtf8(archive.value()->readPart(QStringLiteral("content.xml")).value());
    EXPECT_TRUE(content.contains(R"(table:cell-range-address="$&apos;Sales 2026&apos;.$B$2:.$B$4")"));

    for (LumeraDocument again : {fromXlsx(xlsx), fromOds(ods)}) {
        ASSERT_EQ(again.namedRanges.size(), 1);
        EXPECT_EQ(again.namedRanges[0].sheetName, u"Sales 2026");
        EXPECT_FALSE(again.namedRanges[0].scope());
        WorkbookRecalc::recalculateAll(again);
        EXPECT_EQ(shown(again, 0, "A1"), "60");
        EXPECT_EQ(shown(again, 1, "A1"), "60");
    }
}

namespace {

// B3 gives the empty text and B4 a blank cell once A3 and A4 hold 1; the
// file's cached values are those of when they held 2. Each other column
// reads B: the formula (%1 stands for B's cell), the cached value, its type.
struct Reader {
    const char* col;
    const char* formula;
    const char* cached;
    const char* type;
};
constexpr Reader kReaders[] = {
    {"C", "%1&\"|\"", "5|", "str"},    {"D", "SUM(%1,10)", "15", nullptr}, {"E", "%1", "5", nullptr},
    {"F", "MIN(%1,7)", "5", nullptr},  {"G", "COUNT(%1)", "1", nullptr},   {"H", "ISNUMBER(%1)", "1", "b"},
    {"I", "COUNTA(%1)", "1", nullptr}, {"J", "LEN(%1)", "1", nullptr},
};
const char* const kEmptyResultFormulas[] = {"IF(A3=1,\"\",5)", "IF(A4=1,A9,5)"};

XlsxFixture emptyResultWorkbook() {
    QString rows;
    for (int r : {3, 4}) {
        const QString n = QString::number(r);
        const auto ref = [&](const char* col) { return (QString::fromLatin1(col) + n).toUtf8(); };
        rows += "<row r=\"" + n + "\">" + c(ref("A"), nullptr, "1") +
                c(ref("B"), kEmptyResultFormulas[r - 3], "5");
        for (const Reader& reader : kReaders)
            rows += c(ref(reader.col), QString::fromUtf8(reader.formula).arg("B" + n).toUtf8(), reader.cached,
                      reader.type);
        rows += "</row>";
    }
    XlsxFixture f;
    f.sheet("<sheetData>" + rows + "</sheetData>");
    return f;
}

// The same as an ODS file, with the same cached values.
QByteArray emptyResultOds() {
    QString rows;
    for (int r : {3, 4}) {
        const QString n = QString::number(r);
        const auto cell = [](const QString& formula, const char* cached, const char* type) {
            const QString engine = OpenFormula::fromEngine(formula);
            const QString typed =
                type && QByteArray(type) == "str"
                    ? QStringLiteral(R"( office:value-type="string"><text:p>%1</text:p>)").arg(cached)
                : type ? QStringLiteral(R"( office:value-type="boolean" office:boolean-value="true">)")
                       : QStringLiteral(R"( office:value-type="float" office:value="%1">)").arg(cached);
            return QStringLiteral(R"(<table:table-cell table:formula="of:=%1")").arg(engine.toHtmlEscaped()) +
                   typed + "</table:table-cell>";
        };
        rows += R"(<table:table-row><table:table-cell office:value-type="float" office:value="1"/>)" +
                cell(QString::fromUtf8(kEmptyResultFormulas[r - 3]), "5", nullptr);
        for (const Reader& reader : kReaders)
            rows += cell(QString::fromUtf8(reader.formula).arg("B" + n), reader.cached, reader.type);
        rows += "</table:table-row>";
    }
    const QString content =
        R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
        R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>)"
        R"(<table:table table:name="Sheet1"><table:table-row/><table:table-row/>)" +
        rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
    OOXMLArchiveWriter writer;
    writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    writer.addXMLPart(QStringLiteral("content.xml"), content);
    return writer.writeToData().take();
}

// What LibreOffice and Gnumeric show for rows 3 and 4 (LibreOffice: H4 FALSE).
void expectEmptyResultsRead(const LumeraDocument& doc) {
    const char* const rows[2][9] = {{"", "|", "10", "", "7", "0", "FALSE", "1", "0"},
                                    {"0", "0|", "10", "0", "0", "1", "TRUE", "1", "1"}};
    for (int r : {3, 4}) {
        for (int i = 0; i < 9; ++i) {
            const QByteArray ref =
                (i == 0 ? QByteArray("B") : QByteArray(kReaders[i - 1].col)) + QByteArray::number(r);
            SCOPED_TRACE(ref.constData());
            EXPECT_EQ(shown(doc, 0, ref.constData()), QString::fromUtf8(rows[r - 3][i]));
        }
    }
}

} // namespace

// A file's cached value stands in for a formula's result only until the
// formula is evaluated: its result, the empty text and a blank cell's 0
// included, is then what every reader and every writer sees.
TEST(WorkbookInterop, FormulasReadAnEmptyResultNotTheCachedValue) {
    LumeraDocument doc = fromXlsx(emptyResultWorkbook().build());
    WorkbookRecalc::recalculateAll(doc);
    expectEmptyResultsRead(doc);
    // Saved and opened again without a recalculation.
    expectEmptyResultsRead(fromXlsx(xlsxOf(doc)));
    expectEmptyResultsRead(fromOds(odsOf(doc)));
    Result<QByteArray> csv = CsvFormat::write(doc);
    ASSERT_TRUE(csv.ok());
    const QList<QByteArray> lines = csv.value().split('\n');
    ASSERT_GT(lines.size(), 3);
    EXPECT_EQ(lines[2].trimmed(), "1,,|,10,,7,0,FALSE,1,0");
    EXPECT_EQ(lines[3].trimmed(), "1,0,0|,10,0,0,1,TRUE,1,1");

    LumeraDocument fromOdsDoc = fromOds(emptyResultOds());
    WorkbookRecalc::recalculateAll(fromOdsDoc);
    expectEmptyResultsRead(fromOdsDoc);
}

// A one-cell array formula over a column of formulas that read formulas:
// every level is evaluated before the array, so none of the values the file
// cached (from when D6 held -1) reaches it. LibreOffice and Gnumeric show
// TRUE in G3 and H3.
TEST(WorkbookInterop, AnArrayFormulaReadsTheFormulasBelowItAsEvaluated) {
    QString rows =
        "<row r=\"3\"><c r=\"G3\" t=\"b\"><f t=\"array\" ref=\"G3\">AND(F4:F65536)</f><v>0</v></c>" +
        c("H3", "G3", "0", "b") + "</row>";
    for (int r = 4; r <= 7; ++r) {
        const QString n = QString::number(r);
        const auto ref = [&](const char* col) { return (QString::fromLatin1(col) + n).toUtf8(); };
        const bool cleared = r == 6;
        rows +=
            "<row r=\"" + n + "\">" + (cleared ? QString() : c(ref("D"), nullptr, "1")) +
            c(ref("E"), QStringLiteral("IF(D%1=\"\",\"\",D%1*1)").arg(n).toUtf8(), cleared ? "-1" : "1") +
            c(ref("F"), QStringLiteral("IF(E%1=\"\",\"\",E%1>0)").arg(n).toUtf8(), cleared ? "0" : "1", "b") +
            "</row>";
    }
    XlsxFixture f;
    f.sheet("<sheetData>" + rows + "</sheetData>");
    LumeraDocument doc = fromXlsx(f.build());
    ASSERT_TRUE(doc.sheets[0].cellAt(2, 6).isArrayFormula());
    WorkbookRecalc::recalculateAll(doc);
    for (const auto& [cell, value] :
         {std::pair{"E6", ""}, {"F6", ""}, {"F7", "TRUE"}, {"G3", "TRUE"}, {"H3", "TRUE"}}) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(shown(doc, 0, cell), QString::fromUtf8(value));
    }
}

// ODS names that are no plain range (a union of areas, a named range of
// several areas, an expression) are written into XLSX in its own syntax:
// unions in parentheses with commas, as other programs read them (and the
// engine reads them); a text still holding "~" is written so too.
TEST(WorkbookInterop, OdsNamesAreWrittenInXlsxSyntax) {
    EXPECT_EQ(OpenFormula::toEngine(u"[$Sheet1.$A$1:.$A$2;$Sheet1.$B$1]"), "(Sheet1!$A$1:$A$2,Sheet1!$B$1)");
    const XlsxSheetNames sheets({LumeraDocument::newSheet(QStringLiteral("Sheet1"))});
    struct Case {
        const char* engine;
        const char* file;
    };
    const Case cases[] = {
        {"Sheet1!$A$1:$A$2~Sheet1!$B$1", "(Sheet1!$A$1:$A$2,Sheet1!$B$1)"},
        {"A1 ~ B1~C1:D2", "(A1,B1,C1:D2)"},
        {"SUM(A1~B2:C3)*2", "SUM((A1,B2:C3))*2"},
        {"\"a~b\"&A1", "\"a~b\"&A1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        EXPECT_EQ(XlsxFormulaText::toFile(QString::fromUtf8(c.engine), sheets), QString::fromUtf8(c.file));
    }

    const QByteArray content =
        R"~(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")~"
        R"~( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"><office:body><office:spreadsheet>)~"
        R"~(<table:table table:name="Sheet1"><table:table-row><table:table-cell office:value-type="float" office:value="1"/>)~"
        R"~(</table:table-row></table:table><table:named-expressions>)~"
        R"~(<table:named-range table:name="Multi" table:base-cell-address="$Sheet1.$A$1" table:cell-range-address="$Sheet1.$A$1:.$A$2;$Sheet1.$B$1"/>)~"
        R"~(<table:named-expression table:name="Where" table:base-cell-address="$Sheet1.$A$1" table:expression="of:=[$Sheet1.$A$1:.$A$2]~[$Sheet1.$B$1]"/>)~"
        R"~(<table:named-expression table:name="Twice" table:base-cell-address="$Sheet1.$A$1" table:expression="of:=IF([$Sheet1.$A$1]&gt;0;[$Sheet1.$B$1];0)"/>)~"
        R"~(</table:named-expressions></office:spreadsheet></office:body></office:document-content>)~";
    OOXMLArchiveWriter writer;
    writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    writer.addXMLPart(QStringLiteral("content.xml"), content);
    const LumeraDocument doc = fromOds(writer.writeToData().take());
    const QString workbook = QString::fromUtf8(
        OOXMLArchive::fromData(xlsxOf(doc)).value()->readPart(QStringLiteral("xl/workbook.xml")).value());
    for (const char* name : {R"(<definedName name="Multi">(Sheet1!$A$1:$A$2,Sheet1!$B$1)</definedName>)",
                             R"(<definedName name="Where">(Sheet1!$A$1:$A$2,Sheet1!$B$1)</definedName>)",
                             R"(<definedName name="Twice">IF(Sheet1!$A$1&gt;0,Sheet1!$B$1,0)</definedName>)"})
        EXPECT_TRUE(workbook.contains(QString::fromUtf8(name))) << name << "\n" << workbook.toStdString();
}

// A blank a spill takes from its source (UNIQUE of a list with a gap, SORT of
// a range a row was inserted into, TRANSPOSE) shows 0, as a
// formula reading a blank cell does: the grid, COUNTA, ISBLANK and both
// saves hold one value, before and after the file is read again.
TEST(WorkbookInterop, ABlankInASpillIsZeroInTheGridAndTheSaves) {
    Sheet data(QStringLiteral("Data"), 6, 1);
    const char* regions[] = {"East", "West", "", "East", "North"};
    for (int r = 0; r < 5; ++r)
        data.cellPtr(r, 0)->setValue(QString::fromUtf8(regions[r]));
    Sheet summary(QStringLiteral("Summary"), 8, 8);
    const char* formulas[][2] = {{"A1", "UNIQUE(Data!A1:A5)"}, {"B1", "COUNTA(A1:A8)"}, {"B2", "ISBLANK(A3)"},
                                 {"C1", "SORT(Data!A1:A6)"},   {"D1", "COUNTA(C1:C8)"},  {"D2", "COUNTBLANK(C1:C6)"},
                                 {"E1", "TRANSPOSE(Data!A2:A3)"}, {"G1", "COUNTBLANK(E1:F1)"}};
    for (const auto& [ref, formula] : formulas) {
        const auto at = LumeraDocument::parseCellRef(QString::fromLatin1(ref));
        summary.cellPtr(at->row, at->col)->setFormula(QString::fromUtf8(formula));
    }
    LumeraDocument doc(QList<Sheet>{data, summary});
    WorkbookRecalc::recalculateAll(doc);
    const auto expectOneValue = [](const LumeraDocument& d) {
        const char* expected[][2] = {{"A1", "East"}, {"A2", "West"}, {"A3", "0"}, {"A4", "North"}, {"B1", "4"},
                                     {"B2", "FALSE"}, {"D1", "6"},   {"D2", "0"}, {"F1", "0"},     {"G1", "0"}};
        for (const auto& [ref, value] : expected)
            EXPECT_EQ(shown(d, 1, ref), QString::fromUtf8(value)) << ref;
    };
    expectOneValue(doc);
    for (LumeraDocument again : {fromXlsx(xlsxOf(doc)), fromOds(odsOf(doc))}) {
        expectOneValue(again);
        WorkbookRecalc::recalculateAll(again);
        expectOneValue(again);
    }
}

// A formula reading a blank cell shows 0; beside another array's spilled
// cells it stays a formula of one cell through both saves, not an array
// formula taking them in.
TEST(WorkbookInterop, AFormulaReadingABlankBesideASpillStaysOneCell) {
    Sheet data("Data", 6, 6);
    data.cellPtr(0, 1)->setFormula(QStringLiteral("SEQUENCE(3)"));
    data.cellPtr(1, 0)->setFormula(QStringLiteral("F6"));
    LumeraDocument doc(QList<Sheet>{data});
    WorkbookRecalc::recalculateAll(doc);
    ASSERT_EQ(shown(doc, 0, "A2"), "0");
    for (const bool ods : {false, true}) {
        SCOPED_TRACE(ods ? "ODS" : "XLSX");
        const LumeraDocument again = ods ? fromOds(odsOf(doc)) : fromXlsx(xlsxOf(doc));
        const Sheet& sheet = again.sheets[0];
        EXPECT_EQ(sheet.cellAt(1, 0).formula(), "F6");
        EXPECT_FALSE(sheet.cellAt(1, 0).isArrayFormula());
        EXPECT_EQ(shown(again, 0, "A2"), "0");
        EXPECT_TRUE(sheet.cellAt(1, 1).isSpillResult());
        EXPECT_TRUE(sheet.cellAt(2, 1).isSpillResult());
    }
}
