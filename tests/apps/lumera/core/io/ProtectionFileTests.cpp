/*
 * Passes protected documents through DocumentIO and checks which protection state comes out. One
 * test starts from a model built here, the other three from hand-written XLSX or ODS package text
 * that exercises how attributes and password hashes are read. reopen() is the shared step: it
 * saves a document and opens the bytes again, so that a model can be compared before and after a
 * full trip. Two of the package tests end with it, to see that hashes read from a file are kept on
 * saving.
 */
#include "formatkit/OOXMLArchiveWriter.h"
#include "io/DocumentIO.h"
#include "XlsxFixture.h"
#include "XlsxTestPackage.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// Sheet and workbook protection and locked cells, kept by XLSX and ODS both
// ways, and read from files other programs protected.
namespace {

// "abc" in the XLSX form with the salt 00 01 .. 0F and 100,000 rounds.
const char kAbcHash[] =
    "E+7WSo8ql36+mbRSswi0jStn04gb6wOl3GVVHieEBBEoJ6G9sK9buWFYny49QfapUc8X8oHbcezpHjM8M/y8uw==";
// A hash holds for one salt and one round count, so a change here, or to spinCount in the XML that
// uses it, needs kAbcHash computed anew.
const char kSalt[] = "AAECAwQFBgcICQoLDA0ODw==";

// Two sheets: the first protected, with A1 locked by default and B2:B5 unlocked, the second left
// open. The sheet and the workbook get different passwords, so a reader that mixed them up would
// fail verify().
LumeraDocument protectedWorkbook() {
    LumeraDocument doc;
    Sheet& s = doc.sheets[0];
    s.cellPtr(0, 0)->setValue(QStringLiteral("1"));
    for (int row = 1; row <= 4; ++row) {
        CellFormat f;
        f.isLocked = false;
        s.cellPtr(row, 1)->setFormat(f);
    }
    // Content below: ODS keeps only one of trailing rows that hold formats alone.
    s.cellPtr(6, 0)->setValue(QStringLiteral("end"));
    s.isProtected = true;
    s.protectionPassword = PasswordVerifier::make(QStringLiteral("abc"), 1000);
    // Permissions are set both ways, four granted and one withdrawn, so a reader that gave every
    // option the same value would fail the comparison.
    s.protectionOptions.allowFormatCells = true;
    s.protectionOptions.allowSort = true;
    s.protectionOptions.allowInsertColumns = true;
    s.protectionOptions.allowSelectLockedCells = false;
    s.protectionOptions.allowEditObjects = true;
    Sheet other = LumeraDocument::newSheet(QStringLiteral("Open"));
    doc.sheets.append(other);
    doc.isWorkbookProtected = true;
    doc.workbookPassword = PasswordVerifier::make(QStringLiteral("wb"), 1000);
    return doc;
}

// Saves `doc` and opens the bytes under `name`. It uses EXPECT because ASSERT returns without a
// value, which does not compile in a function with a result. On failure the caller gets a default
// document, so it has to assert the sheet count before indexing a later sheet.
LumeraDocument reopen(const LumeraDocument& doc, DocumentType type, const char* name) {
    Result<QByteArray> bytes = DocumentIO::save(doc, type);
    EXPECT_TRUE(bytes.ok());
    if (!bytes)
        return {};
    Result<LumeraDocument> back = DocumentIO::open(bytes.value(), QString::fromLatin1(name), std::nullopt);
    EXPECT_TRUE(back.ok()) << (back.ok() ? "" : back.error().description.toStdString());
    return back ? back.take() : LumeraDocument();
}

// Wraps `body` and `styles` in a small ODS package. The root declares the office, table, style and
// loext prefixes, so the fragments can use them undeclared; a fragment with another prefix needs
// it added here.
QByteArray odsPackage(const QByteArray& body, const QByteArray& styles = {}) {
    OOXMLArchiveWriter writer;
    // An OpenDocument package has its mimetype as the first entry, so this part is added before
    // content.xml.
    writer.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    writer.addXMLPart(
        QStringLiteral("content.xml"),
        QByteArray(R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                   R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
                   R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
                   R"( xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0">)"
                   "<office:automatic-styles>") +
            styles + "</office:automatic-styles><office:body>" + body + "</office:body></office:document-content>");
    return writer.writeToData().take();
}

} // namespace

TEST(ProtectionFiles, SheetAndWorkbookProtectionSurviveXlsxAndOds) {
    const LumeraDocument doc = protectedWorkbook();
    // Only the first element names std::pair: that fixes the list's element type, and the second
    // braces convert to it.
    for (const auto& [type, name] : {std::pair{DocumentType::Xlsx, "book.xlsx"}, {DocumentType::Ods, "book.ods"}}) {
        SCOPED_TRACE(name);
        const LumeraDocument back = reopen(doc, type, name);
        // The second sheet is indexed below. The default document that reopen() returns on failure
        // stops here instead of being read out of range.
        ASSERT_EQ(back.sheets.size(), 2);
        const Sheet& s = back.sheets[0];
        EXPECT_TRUE(s.isProtected);
        EXPECT_EQ(s.protectionOptions, doc.sheets[0].protectionOptions);
        EXPECT_TRUE(s.cellAt(0, 0).isLocked());
        for (int row = 1; row <= 4; ++row)
            EXPECT_FALSE(s.cellAt(row, 1).isLocked()) << row;
        // B6 lies just under the unlocked block B2:B5. It must still be locked, which shows that
        // the unlocked format did not run on past its last row.
        EXPECT_TRUE(s.cellAt(5, 1).isLocked());
        EXPECT_FALSE(back.sheets[1].isProtected);
        EXPECT_TRUE(back.isWorkbookProtected);
        if (type == DocumentType::Xlsx) {
            // The salted hash round-trips: the password still unlocks.
            ASSERT_TRUE(s.protectionPassword);
            // Equality covers the stored verifier itself; verify() then shows that it still works
            // with the password typed in.
            EXPECT_EQ(*s.protectionPassword, *doc.sheets[0].protectionPassword);
            EXPECT_TRUE(s.protectionPassword->verify(QStringLiteral("abc")));
            ASSERT_TRUE(back.workbookPassword);
            EXPECT_TRUE(back.workbookPassword->verify(QStringLiteral("wb")));
        } else {
            // ODS has no place for a salted hash: protected, without one,
            // and saving as ODS says so first.
            EXPECT_FALSE(s.protectionPassword);
            EXPECT_FALSE(back.workbookPassword);
            // The sheet and the workbook each carry a password, yet the list has a single entry
            // for both. The reopened document has none left to lose, so its list is empty.
            EXPECT_EQ(DocumentIO::lostOnSave(doc, type), QStringList{"protection passwords"});
            EXPECT_TRUE(DocumentIO::lostOnSave(back, type).isEmpty());
        }
    }
}

// The sheetProtection flags for single actions are prohibitions: "1" or "true" forbids, "0" or
// "false" allows. The model holds permissions, so each flag is inverted on reading, and a missing
// flag takes its own default.
TEST(ProtectionFiles, XlsxProtectedByAnotherProgramAsksForItsPassword) {
    XlsxFixture f;
    f.styles = QStringLiteral(
        "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\"/>"
        "<xf numFmtId=\"0\" fontId=\"0\" applyProtection=\"1\"><protection locked=\"0\"/></xf></cellXfs>");
    f.sheet(QStringLiteral("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" s=\"1\"><v>2</v></c></row>"
                           "</sheetData><sheetProtection algorithmName=\"SHA-512\" hashValue=\"%1\" saltValue=\"%2\" "
                           "spinCount=\"100000\" sheet=\"true\" formatCells=\"false\" selectUnlockedCells=\"1\"/>")
                .arg(QLatin1String(kAbcHash), QLatin1String(kSalt)));
    // The old 16-bit hash of "abc", as some programs still write it.
    f.sheet(QStringLiteral("<sheetData/><sheetProtection sheet=\"1\" objects=\"1\" password=\"CC1A\"/>"),
            QStringLiteral("Old"));
    // A protection element that leaves the sheet unprotected.
    f.sheet(QStringLiteral("<sheetData/><sheetProtection sheet=\"0\" password=\"CC1A\"/>"), QStringLiteral("Off"));
    Result<LumeraDocument> doc = DocumentIO::open(f.build(), QStringLiteral("other.xlsx"), std::nullopt);
    ASSERT_TRUE(doc.ok());
    const Sheet& s = doc.value().sheets[0];
    EXPECT_TRUE(s.isProtected);
    ASSERT_TRUE(s.protectionPassword);
    EXPECT_TRUE(s.protectionPassword->verify(QStringLiteral("abc")));
    // One letter off, so a verifier that accepts everything would be caught.
    EXPECT_FALSE(s.protectionPassword->verify(QStringLiteral("abd")));
    // formatCells="false" allows formatting. sort is missing and stays forbidden, while the
    // missing selectLockedCells stays allowed; selectUnlockedCells="1" forbids that selection.
    EXPECT_TRUE(s.protectionOptions.allowFormatCells);
    EXPECT_FALSE(s.protectionOptions.allowSort);
    EXPECT_TRUE(s.protectionOptions.allowSelectLockedCells);
    EXPECT_FALSE(s.protectionOptions.allowSelectUnlockedCells);
    // Objects are protected only where the file says so.
    EXPECT_TRUE(s.protectionOptions.allowEditObjects);
    EXPECT_TRUE(s.cellAt(0, 0).isLocked());
    EXPECT_FALSE(s.cellAt(0, 1).isLocked());

    const Sheet& old = doc.value().sheets[1];
    EXPECT_TRUE(old.isProtected);
    ASSERT_TRUE(old.protectionPassword);
    EXPECT_TRUE(old.protectionPassword->verify(QStringLiteral("abc")));
    // objects="1" on this sheet forbids editing objects, where the first sheet, without the
    // attribute, allows it.
    EXPECT_FALSE(old.protectionOptions.allowEditObjects);
    // sheet="0" wins over the password beside it: neither the protection nor the hash is taken
    // over.
    EXPECT_FALSE(doc.value().sheets[2].isProtected);
    EXPECT_FALSE(doc.value().sheets[2].protectionPassword);

    // Saved again, the other program's hashes are written back as they came.
    const LumeraDocument back = reopen(doc.value(), DocumentType::Xlsx, "again.xlsx");
    // `s` and `old` refer into `doc`, which must stay alive for the comparisons below.
    ASSERT_EQ(back.sheets.size(), 3);
    EXPECT_EQ(back.sheets[0].protectionPassword, s.protectionPassword);
    EXPECT_EQ(back.sheets[1].protectionPassword, old.protectionPassword);
}

// Each sheet has one bad field among otherwise well-formed ones, so that field alone decides the
// outcome. Protection has to stay on while the password is dropped: the file still opens, and no
// sheet loses its protection over an unusable hash.
TEST(ProtectionFiles, DamagedOrHostileProtectionFieldsOpenWithoutAPassword) {
    XlsxFixture f;
    // An unknown hash, a damaged hash and rounds that would take hours.
    f.sheet(QStringLiteral("<sheetData/><sheetProtection sheet=\"1\" algorithmName=\"ROT-13\" hashValue=\"%1\" "
                           "saltValue=\"%2\" spinCount=\"10\"/>")
                .arg(QLatin1String(kAbcHash), QLatin1String(kSalt)),
            QStringLiteral("A"));
    f.sheet(QStringLiteral("<sheetData/><sheetProtection sheet=\"1\" algorithmName=\"SHA-512\" hashValue=\"**\" "
                           "saltValue=\"%1\" spinCount=\"10\"/>")
                .arg(QLatin1String(kSalt)),
            QStringLiteral("B"));
    // 4294967295 is the largest 32-bit unsigned value, so it is a well-formed number and has to be
    // turned down for its size.
    f.sheet(QStringLiteral("<sheetData/><sheetProtection sheet=\"1\" algorithmName=\"SHA-512\" hashValue=\"%1\" "
                           "saltValue=\"%2\" spinCount=\"4294967295\"/>")
                .arg(QLatin1String(kAbcHash), QLatin1String(kSalt)),
            QStringLiteral("C"));
    Result<LumeraDocument> doc = DocumentIO::open(f.build(), QStringLiteral("bad.xlsx"), std::nullopt);
    ASSERT_TRUE(doc.ok());
    for (const Sheet& s : doc.value().sheets) {
        EXPECT_TRUE(s.isProtected) << s.name.toStdString();
        EXPECT_FALSE(s.protectionPassword) << s.name.toStdString();
    }
}

// Unsalted digests do fit into ODS, so here, unlike with the salted hashes above, the passwords
// must survive a save as ODS.
TEST(ProtectionFiles, OdsKeysOfOtherProgramsAreReadAndWrittenBack) {
    // SHA-1 of the UTF-16LE "abc", as one program writes it; the table's
    // permissions on its table-protection element; B1 unlocked by its style.
    const QByteArray styles = R"(<style:style style:name="ce1" style:family="table-cell">)"
                              R"(<style:table-cell-properties style:cell-protect="none"/></style:style>)";
    // Sheet S and the workbook carry a SHA-1 key and sheet T a SHA-256 key, so both digest names
    // are read. T has no table-protection element, which tests the defaults.
    const QByteArray body =
        R"(<office:spreadsheet table:structure-protected="true" table:protection-key="nwT0GoSFFBYgUOPWjBp6u0QdwrU=")"
        R"( table:protection-key-digest-algorithm="http://www.w3.org/2000/09/xmldsig#sha1">)"
        R"(<table:table table:name="S" table:protected="true" table:protection-key="nwT0GoSFFBYgUOPWjBp6u0QdwrU=")"
        R"( table:protection-key-digest-algorithm="http://www.w3.org/2000/09/xmldsig#sha1">)"
        R"(<loext:table-protection loext:select-protected-cells="true" loext:select-unprotected-cells="true")"
        R"( loext:delete-rows="true"/>)"
        R"(<table:table-row><table:table-cell/><table:table-cell table:style-name="ce1"/></table:table-row>)"
        R"(</table:table>)"
        R"(<table:table table:name="T" table:protected="true" table:protection-key="ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=")"
        R"( table:protection-key-digest-algorithm="http://www.w3.org/2000/09/xmldsig#sha256"/>)"
        R"(</office:spreadsheet>)";
    Result<LumeraDocument> doc = DocumentIO::open(odsPackage(body, styles), QStringLiteral("o.ods"), std::nullopt);
    // The message is evaluated only when the check fails, so error() is not called on a successful
    // result.
    ASSERT_TRUE(doc.ok()) << doc.error().description.toStdString();
    const LumeraDocument& d = doc.value();
    ASSERT_EQ(d.sheets.size(), 2);
    const Sheet& s = d.sheets[0];
    EXPECT_TRUE(s.isProtected);
    ASSERT_TRUE(s.protectionPassword);
    EXPECT_TRUE(s.protectionPassword->verify(QStringLiteral("abc")));
    // These attributes grant, the reverse of the XLSX flags: delete-rows="true" allows deleting
    // rows, and the missing insert-rows leaves inserting forbidden.
    EXPECT_TRUE(s.protectionOptions.allowDeleteRows);
    EXPECT_FALSE(s.protectionOptions.allowInsertRows);
    EXPECT_TRUE(s.protectionOptions.allowSelectLockedCells);
    EXPECT_TRUE(s.cellAt(0, 0).isLocked());
    EXPECT_FALSE(s.cellAt(0, 1).isLocked());
    ASSERT_TRUE(d.sheets[1].protectionPassword);
    EXPECT_TRUE(d.sheets[1].protectionPassword->verify(QStringLiteral("abc")));
    // Without a table-protection element, selecting stays allowed.
    EXPECT_TRUE(d.sheets[1].protectionOptions.allowSelectUnlockedCells);
    EXPECT_TRUE(d.isWorkbookProtected);
    ASSERT_TRUE(d.workbookPassword);
    EXPECT_TRUE(d.workbookPassword->verify(QStringLiteral("abc")));

    const LumeraDocument back = reopen(d, DocumentType::Ods, "again.ods");
    ASSERT_EQ(back.sheets.size(), 2);
    // Comparing the optionals as a whole also fails if a password was dropped on the way.
    EXPECT_EQ(back.sheets[0].protectionPassword, s.protectionPassword);
    EXPECT_EQ(back.sheets[0].protectionOptions, s.protectionOptions);
    EXPECT_EQ(back.sheets[1].protectionPassword, d.sheets[1].protectionPassword);
    EXPECT_EQ(back.workbookPassword, d.workbookPassword);
    EXPECT_FALSE(back.sheets[0].cellAt(0, 1).isLocked());
}
