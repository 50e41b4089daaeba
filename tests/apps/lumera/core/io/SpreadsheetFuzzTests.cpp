// Seeded fuzz runs of the spreadsheet readers: small valid files made here,
// damaged at random, opened as the application opens them. Each must open or
// fail with a message; none may crash or hang.
#include "io/DocumentIO.h"
#include "model/LumeraDocument.h"
#include "support/PackageDamage.h"
#include "support/QtPrinters.h"
#include "XlsxFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Both limits go to fuzzRounds. The tests demand only that more than zero rounds ran, not that all
// 400 did.
constexpr int kRounds = 400;
constexpr auto kBudget = 4s;

// Two sheets with texts, numbers, formulas (one over the other sheet), a
// merged range and a name.
LumeraDocument workbook() {
    Sheet first = LumeraDocument::newSheet(QStringLiteral("Data"), 20, 6);
    // The formulas cross sheets without a cycle: B5 here reads Other!A1, which reads Data!B2, so 3
    // gives 4 and then the text "4x".
    const char* values[][3] = {{"Item", "Count", "Price"}, {"apple", "3", "1.25"}, {"pear", "-2", "1e3"},
                               {"fig \"dried\"", "TRUE", "=B2*C2"}, {"=SUM(B2:B3)", "=Other!A1&\"x\"", "#DIV/0!"}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            first.cellPtr(r, c)->setValue(QString::fromUtf8(values[r][c]));
    first.mergedRegions.append({4, 0, 5, 1});
    Sheet second = LumeraDocument::newSheet(QStringLiteral("Other"), 10, 4);
    second.cellPtr(0, 0)->setValue(QStringLiteral("=Data!B2+1"));
    second.cellPtr(2, 1)->setValue(QStringLiteral("text, with comma\nand line"));
    LumeraDocument document({first, second});
    NamedRange name;
    name.name = QStringLiteral("Counts");
    // Counted from zero as in cellPtr, column 1 and rows 1 to 2 are B2:B3, the counts 3 and -2.
    name.startCol = 1;
    name.startRow = 1;
    name.endCol = 1;
    name.endRow = 2;
    name.sheetName = QStringLiteral("Data");
    document.namedRanges.append(name);
    return document;
}

// A failed save is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The caller then gets empty bytes and must stop on them itself.
QByteArray saved(DocumentType type) {
    auto bytes = DocumentIO::save(workbook(), type);
    EXPECT_TRUE(bytes.ok()) << bytes.error().userMessage().toStdString();
    return bytes.ok() ? bytes.value() : QByteArray();
}

// Opens or fails with a message a person can read.
void expectOpenOrMessage(const QByteArray& bytes, const QString& fileName) {
    const auto result = DocumentIO::open(bytes, fileName, std::nullopt);
    // Both outcomes pass; only a failure whose message is empty or all whitespace counts as an
    // error.
    if (!result.ok()) {
        EXPECT_FALSE(result.error().userMessage().trimmed().isEmpty());
    }
}

void fuzzPackage(const QByteArray& valid, const QString& fileName, unsigned seed,
                 QList<QByteArray> inserts) {
    // The undamaged package must open first, or the rounds would only exercise the failure path.
    ASSERT_TRUE(DocumentIO::open(valid, fileName, std::nullopt).ok());
    packagedamage::Mutator mutator(seed, std::move(inserts));
    const int rounds = packagedamage::fuzzRounds(kRounds, kBudget, [&](int round) {
        SCOPED_TRACE(round);
        // Each round damages the same valid bytes, so damage does not pile up from round to round.
        expectOpenOrMessage(mutator.mutatePackage(valid, round), fileName);
    });
    EXPECT_GT(rounds, 0);
}

} // namespace

TEST(SpreadsheetFuzz, XlsxFromTheWriter) {
    // The inserts sit just past the format's limits: XFE is one column beyond the last, XFD, and
    // rows count from 1, so row 0 does not exist.
    fuzzPackage(saved(DocumentType::Xlsx), QStringLiteral("f.xlsx"), 1001,
                {"<c r=\"XFE1\"><v>1</v></c>", "<row r=\"0\">", "t=\"s\"", "<v>99</v>", "<f t=\"array\" ref=\"A1:B2\">",
                 "<mergeCell ref=\"A1:XFD1048576\"/>", "<a><b><c><d><e/></d></c></b></a>", "&#0;", "\xef\xbb\xbf"});
}

TEST(SpreadsheetFuzz, XlsxWithStringsStylesAndComments) {
    XlsxFixture f;
    // The second string is split into two runs, which join to "beta"; A1 and A2 refer to these
    // strings by index 0 and 1.
    f.sharedStrings = "<si><t>alpha</t></si><si><r><t>be</t></r><r><t>ta</t></r></si>";
    f.styles = "<numFmts><numFmt numFmtId=\"164\" formatCode=\"0.00%\"/></numFmts><fonts><font><b/></font></fonts>"
               "<cellXfs><xf numFmtId=\"164\" fontId=\"0\"/></cellXfs>";
    f.definedNames = "<definedName name=\"R\">S!$A$1:$A$2</definedName>";
    // B2 holds the shared formula B1*2 and B3 only its index, so B3 stands for B2*2.
    f.sheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"0\"><v>0.5</v></c></row>"
            "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\"><f t=\"shared\" ref=\"B2:B3\" si=\"0\">B1*2</f>"
            "<v>1</v></c></row><row r=\"3\"><c r=\"B3\"><f t=\"shared\" si=\"0\"/></c></row></sheetData>"
            "<mergeCells><mergeCell ref=\"C1:D2\"/></mergeCells>",
            "S");
    // The sheet must be added before its comments can be set through sheets[0].
    f.sheets[0].comments = "<comment ref=\"A1\" authorId=\"0\"><text><t>note</t></text></comment>";
    // Several inserts point at nothing: style 99 where one exists, shared formula 7 where only 0
    // is defined. 4294967296 is 2^32, one more than 32 unsigned bits hold.
    fuzzPackage(f.build(), QStringLiteral("g.xlsx"), 1002,
                {"<si><t>x</t></si>", "<v>4294967296</v>", "s=\"99\"", "<f t=\"shared\" si=\"7\"/>", "</row>",
                 "<!DOCTYPE x [<!ENTITY e \"e\">]>", "ref=\"A0\""});
}

TEST(SpreadsheetFuzz, OdsFromTheWriter) {
    // Together the two repeat counts would describe 2^34 cells, far too many to expand one by one.
    fuzzPackage(saved(DocumentType::Ods), QStringLiteral("f.ods"), 1003,
                {"table:number-rows-repeated=\"1048576\"", "table:number-columns-repeated=\"16384\"",
                 "table:number-columns-spanned=\"99999\"", "<table:covered-table-cell/>",
                 "office:value-type=\"float\" office:value=\"x\"", "table:formula=\"of:=[.A1]\"", "</table:table-row>",
                 "<text:s text:c=\"99999999\"/>"});
}

TEST(SpreadsheetFuzz, Csv) {
    const QByteArray valid = saved(DocumentType::Csv);
    ASSERT_FALSE(valid.isEmpty());
    // The NUL byte is built by length because a "\0" literal would convert to an empty array.
    packagedamage::Mutator mutator(1004, {"\"", "\"\"", ",", "\r\n", "\n\n\n", QByteArray(1, '\0'), "\xef\xbb\xbf",
                                          "\xff\xfe", "\xfe\xff", "\xc3", "=cmd|' /C calc'!A0", "=1/0"});
    const int rounds = packagedamage::fuzzRounds(kRounds, kBudget, [&](int round) {
        SCOPED_TRACE(round);
        QByteArray text = mutator.edit(valid);
        // The cut is drawn from the size after the edit, which may differ from that of the valid
        // text.
        if (round % 10 == 0)
            text.truncate(mutator.pick(0, text.size()));
        expectOpenOrMessage(text, QStringLiteral("f.csv"));
    });
    EXPECT_GT(rounds, 0);
}
