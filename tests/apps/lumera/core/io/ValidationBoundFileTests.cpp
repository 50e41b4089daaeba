// Validation rules whose bounds are cells, names and formulas, and list
// sources that read each row's own cells, through both formats: read as the
// format's own programs write them, enforced at the cell entered, and saved
// back so that other programs read the same rules.
#include "editor/EntryValidation.h"
#include "editor/RowColumnShift.h"
#include "formatkit/OOXMLArchiveWriter.h"
#include "formula/FormulaAdjuster.h"
#include "io/DocumentIO.h"
#include "XlsxFixture.h"
#include "XlsxTestPackage.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Each test builds a workbook in memory, as raw XLSX or ODS XML or as model objects, and follows
// its rules through reading, checking and saving. The helpers split that path: open() parses
// bytes, reopen() saves and parses again, and part() saves and returns one XML part so its exact
// text can be matched. expectEnforced() runs a shared table of typed entries against a document,
// so the same expectations hold for the file as read and for its XLSX and ODS round trips. Rows
// and columns in the model count from 0, while the XML and the entry table use A1 references.
Result<LumeraDocument> open(const QByteArray& bytes, const char* name) {
    return DocumentIO::open(bytes, QString::fromLatin1(name), std::nullopt);
}

// A failed save or open is recorded with EXPECT and an empty document is returned, so the caller
// carries on. Callers therefore need their own size check before they index into sheets.
LumeraDocument reopen(const LumeraDocument& doc, DocumentType type, const char* name) {
    Result<QByteArray> bytes = DocumentIO::save(doc, type);
    EXPECT_TRUE(bytes.ok());
    if (!bytes)
        return {};
    Result<LumeraDocument> back = open(bytes.value(), name);
    EXPECT_TRUE(back.ok()) << (back.ok() ? "" : back.error().description.toStdString());
    return back ? back.take() : LumeraDocument();
}

// Saves afresh on each call and unpacks the result. A failed save gives empty bytes, on which the
// callers' contains() checks then fail as well.
QByteArray part(const LumeraDocument& doc, DocumentType type, const char* name) {
    Result<QByteArray> bytes = DocumentIO::save(doc, type);
    EXPECT_TRUE(bytes.ok());
    return bytes ? TestPackage::read(bytes.value()).bytes.value(QString::fromLatin1(name)) : QByteArray();
}

// Bounds for the Data sheet's rules: B1 = 50 for A and K and, doubled, for E; B2 = 5 is G's text
// length; B3 = 45292 is the serial day of 2024-01-01 for F; B4 = 100 is reached through the name
// Limit for C; B5 = 0.75 of a day is 18:00 for I. Changing a value here means changing the entries
// in kEntries that sit on its edge.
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
        // The first arg() fills both %1 markers with the row number and the second fills %2, so
        // row 3 gives C3 = 20.
        rows += QStringLiteral("<row r=\"%1\"><c r=\"C%1\"><v>%2</v></c>").arg(r).arg((r - 1) * 10);
        // The letter follows the column's distance from M and the digit is the row, so row 3 holds
        // a3, b3, c3. Since no two rows share a choice, a list read from the wrong row shows up as
        // a wrong verdict.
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
    // ASSERT leaves this helper but not the calling test. It has to come before the lines below,
    // which index sheets[0], because reopen() hands back an empty document on failure.
    ASSERT_EQ(doc.sheets.size(), 2);
    // One rule for each of the columns A, B, C, E, F, G, H, I, K and L; adding a rule to the
    // fixture changes this number.
    EXPECT_EQ(doc.sheets[0].dataValidations.size(), 10);
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(std::string(e.cell) + " " + e.typed);
        // The parsed reference is dereferenced unchecked, so a cell in kEntries must be a valid A1
        // reference. CellAddress takes the column first, then the row.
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
TEST(ValidationBoundFiles, BoundsThatAreFormulasAreKeptAndEnforcedThroughBothFormats) {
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
    // Data is added first, which makes it sheet index 0 and sheet1.xml, as the checks below
    // expect. The references to Settings point forward to a sheet that comes later in the
    // workbook.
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
    // The two bounds of one rule may be held differently: the literal 1 becomes a number in min,
    // while the cell reference stays as text in maxFormula.
    const ValidationType& whole = doc.value().sheets[0].dataValidations[0].validationType;
    EXPECT_EQ(std::tuple(whole.min, whole.maxFormula), std::tuple(std::optional<double>(1), QString("Settings!$B$1")));

    // The operator is matched right after the type, so these strings also fix the attribute order.
    // The time rule came in without an operator and is expected to go out with "between" spelled
    // out.
    const QByteArray xml = part(doc.value(), DocumentType::Xlsx, "xl/worksheets/sheet1.xml");
    for (const char* written :
         {"<formula1>1</formula1><formula2>Settings!$B$1</formula2>", "<formula1>$D$1</formula1>",
          "<formula1>Limit</formula1>", "<formula1>Settings!$B$1*2</formula1>",
          R"(type="date" operator="greaterThanOrEqual")", "<formula1>Settings!$B$3</formula1>",
          R"(type="time" operator="between")", "<formula1>0.25</formula1><formula2>Settings!$B$5</formula2>",
          "<formula1>$M2:$O2</formula1>", "<formula1>$C2</formula1><formula2>$C2+10</formula2>"})
        EXPECT_TRUE(xml.contains(written)) << written;
    expectEnforced(reopen(doc.value(), DocumentType::Xlsx, "again.xlsx"), "xlsx");

    // In the ODS conditions references stand in brackets with a dot before the cell, the name
    // Limit stands bare, and "<" and the sheet's quotes are escaped. The base cell of the L rule
    // must be L2, its first cell, since [.$C2] is relative in its row and is read from there.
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
TEST(ValidationBoundFiles, AnOdsBaseCellIsWhereRelativeReferencesAreReadFrom) {
    OOXMLArchiveWriter writer;
    writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    // Row 1 holds C1 = 10 and no validation; B2 and B3 carry val1, next to C2 = 20 and C3 = 30.
    // The rule thus starts one row below the row its condition is written from.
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
    // The two cells that name val1 are joined into one rule over B2:B3.
    EXPECT_EQ(std::tuple(r.startCol, r.startRow, r.endRow), std::tuple(1, 1, 2));
    // The condition is written from row 1 and the rule starts in row 2, so its references move
    // down by one: $C1 becomes $C2 in both bounds.
    EXPECT_EQ(std::tuple(r.validationType.minFormula, r.validationType.maxFormula), std::tuple(QString("$C2"), QString("$C2+5")));
    // B2 allows 20 to 25 and B3 allows 30 to 35. Had the references stayed as written from A1, B2
    // would read C1 = 10 and refuse 20.
    for (const auto& [row, typed, allowed] :
         {std::tuple(1, "20", true), std::tuple(1, "26", false), std::tuple(2, "35", true), std::tuple(2, "25", false)}) {
        SCOPED_TRACE(std::to_string(row) + " " + typed);
        EXPECT_EQ(EntryValidation::check(doc.value(), 0, {{CellAddress{1, row}, QString::fromLatin1(typed)}}).isEmpty(),
                  allowed);
    }
    ASSERT_EQ(doc.value().namedRanges.size(), 1);
    const NamedRange& amounts = doc.value().namedRanges[0];
    // The column form must arrive as a plain range from the first row to the last, not as a
    // formula text, for the checks of its corners to mean anything.
    EXPECT_FALSE(amounts.formula);
    EXPECT_EQ(std::tuple(amounts.startCol, amounts.startRow, amounts.endRow), std::tuple(4, 0, kMaxRows - 1));
    // Written back bounded in ODS, which Gnumeric reads (not the column form).
    EXPECT_TRUE(part(doc.value(), DocumentType::Ods, "content.xml")
                    .contains(R"(table:cell-range-address="$&apos;Data&apos;.$E$1:.$E$1048576")"));
    // XLSX, unlike the ODS part above, gets the column form back, although the model holds just
    // the first and last row.
    EXPECT_TRUE(part(doc.value(), DocumentType::Xlsx, "xl/workbook.xml").contains(">Data!$E:$E</definedName>"));
}

// A whole column stays whole when rows come and go at its top, for a name, a
// validation and a conditional format alike, and is saved in its column form.
TEST(ValidationBoundFiles, WholeColumnsStayWholeThroughRowEditsAndSaves) {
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
    // An ordinary range would not pass this after an insert at row 0: its top would move to 1 and
    // its bottom past the last row.
    const auto whole = [](int top, int bottom) { return top == 0 && bottom == kMaxRows - 1; };
    // Two inserts and one delete leave a net shift of one row, so a range that had drifted would
    // still be off when the workbook is saved below.
    for (const bool insert : {true, true, false}) {
        RowColumnShift shift;
        shift.at = 0;
        shift.insert = insert;
        shift.apply(doc, 0);
        // Taken anew in each pass, after apply() has changed the document.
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
TEST(ValidationBoundFiles, FormulasOfRulesReadingADeletedSheetAreWrittenAsEachFormatWritesThem) {
    Sheet orders = LumeraDocument::newSheet(QStringLiteral("Orders"), 10, 6);
    ConditionalFormatRule kept;
    // This rule is held as the XML of its cfRule element, so its formula sits inside markup, with
    // ">" escaped, and not in a formula field of the model.
    kept.ruleType = ConditionalRuleType::kept(
        QStringLiteral("<cfRule type=\"expression\"><formula>$D2&gt;Settings!$B$2</formula></cfRule>"));
    kept.startRow = 1, kept.endRow = 5, kept.endCol = 3;
    orders.conditionalFormats = {kept};
    DataValidationRule bound;
    bound.validationType.kind = ValidationType::Kind::Decimal;
    // With a maximum alone the rule means "at most", which the ODS check below shows as "<=".
    bound.validationType.maxFormula = QStringLiteral("Settings!$B$1");
    bound.startCol = bound.endCol = 4;
    bound.startRow = 1, bound.endRow = 5;
    orders.dataValidations = {bound};
    LumeraDocument doc({orders, LumeraDocument::newSheet(QStringLiteral("Settings"), 5, 3)});
    // The cleanup is given the sheets as they were as well as those that remain, so this copy must
    // be taken before Settings is removed.
    const QList<Sheet> before = doc.sheets;
    doc.sheets.removeLast();
    FormulaAdjuster::cleanupReferencesToDeletedSheet(QStringLiteral("Settings"), doc.sheets, before);
    // The model keeps the cell part behind the error, "#REF!$B$1". Both writers must reduce that
    // to "#REF!", which the saved parts below are checked for.
    ASSERT_EQ(doc.sheets[0].dataValidations[0].validationType.maxFormula, QStringLiteral("#REF!$B$1"));

    const QByteArray xml = part(doc, DocumentType::Xlsx, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(xml.contains("<formula>$D2&gt;#REF!</formula>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<formula1>#REF!</formula1>"));
    EXPECT_TRUE(part(doc, DocumentType::Ods, "content.xml").contains("cell-content()&lt;=[#REF!]"));
    // Read back, the rule still refuses every entry, saying why.
    const LumeraDocument back = reopen(doc, DocumentType::Xlsx, "again.xlsx");
    // The entry goes into E3, inside the rule's range E2:E6. The number 1 is a valid decimal, so
    // the refusal comes from the bound, which evaluates to an error.
    const QList<EntryValidation::Violation> v = EntryValidation::check(back, 0, {{CellAddress{4, 2}, QStringLiteral("1")}});
    ASSERT_EQ(v.size(), 1);
    EXPECT_EQ(v[0].message, QStringLiteral("The rule's bound “=#REF!” gives #REF! here."));
}
