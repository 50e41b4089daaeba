/*
 * Builds small XLSX packages in memory and checks how the reader copes with damaged, oversized and
 * oddly shaped input. Sheet XML goes into an XlsxFixture, whose build() gives the package bytes;
 * these pass through the repair step, the single-sheet reader or the whole open path, and the
 * result or its error text is compared. Two helpers split a package into parts and join parts
 * again, so a test can damage one part inside a container that is still well formed. The budget
 * tests set or derive a limit and probe both sides of it.
 */
#include "../XlsxFixture.h"
#include "formatkit/OOXMLArchive.h"
#include "formatkit/OOXMLArchiveWriter.h"
#include "io/DocumentIO.h"
#include "io/xlsx/XlsxReader.h"
#include "io/xlsx/XlsxRepair.h"
#include "io/xlsx/XlsxSheetReader.h"
#include "io/xlsx/XlsxStyles.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Packs many features into one small workbook so that random edits can land in many kinds of
// markup: rich-text strings, styles, a frozen pane, a shared formula, an inline string, a merge, a
// validation list and a comment. C2 defines shared group 0 over C2:C4, and C3 and C4 only refer to
// it, so damage to C2 also reaches the cells that depend on it.
XlsxFixture richFixture() {
    XlsxFixture f;
    f.sharedStrings = "<si><t>alpha</t></si><si><r><t>be</t></r><r><t>ta</t></r></si>";
    f.styles =
        "<fonts><font><b/><sz val=\"12\"/></font></fonts><fills><fill><patternFill patternType=\"solid\">"
        "<fgColor rgb=\"FF00FF00\"/></patternFill></fill></fills><borders><border><bottom style=\"thick\"/>"
        "</border></borders><cellXfs><xf numFmtId=\"4\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellXfs>";
    f.definedNames = "<definedName name=\"Total\">Data!$C$2:$C$4</definedName>";
    f.sheet(
        "<sheetPr><tabColor rgb=\"FFFF0000\"/></sheetPr><sheetViews><sheetView><pane ySplit=\"1\" "
        "state=\"frozen\"/></sheetView></sheetViews><cols><col min=\"1\" max=\"3\" width=\"12\" "
        "customWidth=\"1\"/>"
        "</cols><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
        "t=\"s\"><v>1</v></c></row>"
        "<row r=\"2\" ht=\"20\" customHeight=\"1\"><c r=\"A2\" s=\"0\"><v>1.5</v></c><c r=\"B2\"><v>2</v></c>"
        "<c r=\"C2\"><f t=\"shared\" ref=\"C2:C4\" si=\"0\">A2*B2</f><v>3</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>2</v></c><c r=\"B3\"><v>3</v></c><c r=\"C3\"><f t=\"shared\" si=\"0\"/>"
        "<v>6</v></c></row><row r=\"4\"><c r=\"C4\"><f t=\"shared\" si=\"0\"/><v>0</v></c>"
        "<c r=\"D4\" t=\"inlineStr\"><is><t>in</t></is></c></row></sheetData>"
        "<mergeCells><mergeCell ref=\"D1:E1\"/></mergeCells><dataValidations><dataValidation type=\"list\" "
        "sqref=\"E2:E9\"><formula1>\"a,b\"</formula1></dataValidation></dataValidations>",
        "Data");
    // The comment is attached to an entry that the sheet() call above has just added, so this line
    // has to stay after it.
    f.sheets[0].comments = "<comment ref=\"A1\" authorId=\"0\"><text><t>hi</t></text></comment>";
    f.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>", "Second");
    return f;
}

// Lists the parts in archive order with their unpacked bytes. Both results are unwrapped without a
// check, so the package passed in must open and its entries must be readable; a mutated package
// does not belong here.
QList<std::pair<QString, QByteArray>> partsOf(const QByteArray& package) {
    auto archive = OOXMLArchive::fromData(package).take();
    QList<std::pair<QString, QByteArray>> parts;
    for (const QString& path : archive->listEntries())
        parts.append({path, archive->readPart(path).value()});
    return parts;
}

// Writes the parts in list order. The container bytes may differ from those of the package the
// parts came from, which is why callers compare part by part and not package by package.
QByteArray packageOf(const QList<std::pair<QString, QByteArray>>& parts) {
    OOXMLArchiveWriter w;
    for (const auto& [path, data] : parts)
        w.addPart(path, data);
    return w.writeToData().value();
}

} // namespace

// Covers three inputs: a sound package and bytes that are no package must both come back byte for
// byte, while a package with one damaged part must come back with only that part changed.
TEST(XlsxRepair, RepairsOnlyWhatNeedsIt) {
    const QByteArray clean = richFixture().build();
    EXPECT_EQ(XlsxRepair::repaired(clean), clean);
    EXPECT_EQ(XlsxRepair::repaired("not a package"), "not a package");

    // If the workbook part already opens with a declaration, this puts a second one behind the
    // first, which XML forbids: a declaration may stand only at the very start.
    auto parts = partsOf(clean);
    const QByteArray decl = OOXMLArchiveWriter::kXmlDeclaration;
    for (auto& [path, data] : parts)
        if (path == "xl/workbook.xml")
            data.prepend(decl + "\n");
    const QByteArray fixed = XlsxRepair::repaired(packageOf(parts));
    const auto repairedParts = partsOf(fixed);
    // Stops here on a mismatch because the loop below indexes both lists by the same position.
    ASSERT_EQ(repairedParts.size(), parts.size());
    for (qsizetype i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(parts[i].first.toStdString());
        EXPECT_EQ(repairedParts[i].first, parts[i].first);
        if (parts[i].first == "xl/workbook.xml") {
            // The root element has to follow the first declaration directly, so a second
            // declaration left between them fails the match.
            EXPECT_TRUE(repairedParts[i].second.startsWith(decl + "\n<workbook"));
        } else {
            EXPECT_EQ(repairedParts[i].second, parts[i].second);
        }
    }
}

// Drives the sheet reader directly with hand-set budgets. read() yields a failure that tests true
// when the sheet is refused, so ASSERT_FALSE here means the sheet was read. Cells, grid slots and
// formulas are separate counters, and each is tried with enough left and, for cells and formulas,
// with too little.
TEST(XlsxSheetReader, BudgetsBoundCellsAndGridSlots) {
    XlsxFixture f;
    f.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"XFD1\"><v>2</v></c></row>"
            "<row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"B2\"><v>4</v></c></row>"
            "<row r=\"3\"><c r=\"C3\"><v>5</v></c></row></sheetData>");
    auto archive = OOXMLArchive::fromData(f.build()).take();
    const XlsxStyles styles;
    // Each fixture in this test holds a single sheet, so the same part path serves all three
    // archives.
    const QString path = "xl/worksheets/sheet1.xml";

    // A budget as for an input large enough for the most cells a workbook holds.
    constexpr qint64 kLargeInput = qint64(1) << 30;
    XlsxImportBudget few(kLargeInput);
    // The sheet has 2 + 2 + 1 = 5 cells, so 4 is one too few. Only the remaining count is lowered;
    // the size the budget was built from stays at 1 GiB.
    few.input.setLeft(InputBudget::Kind::Cells, 4);
    Sheet sheet;
    const auto failure = XlsxSheetReader(styles, nullptr, few).read(*archive, path, sheet);
    ASSERT_TRUE(failure);
    // The message quotes the limit that goes with the input size, not the 4 set above, which is
    // why the budget was built for a large input.
    EXPECT_EQ(DocumentIO::xlsxOpenError(*failure).userMessage(),
              "Could not open this XLSX file: The workbook holds more than 50,000,000 cells.");

    // A row is charged whole: a budget one cell short of the last row refuses it.
    XlsxFixture twoRows;
    twoRows.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>"
                  "<row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"B2\"><v>4</v></c></row></sheetData>");
    auto twoRowsArchive = OOXMLArchive::fromData(twoRows.build()).take();
    // Row 1 uses 2 cells of the budget. With 4 left at the start, row 2 finds the 2 it needs; with
    // 3 it finds only 1 and the sheet is refused.
    for (const auto& [left, opens] : {std::pair{4, true}, std::pair{3, false}}) {
        XlsxImportBudget budget;
        budget.input.setLeft(InputBudget::Kind::Cells, left);
        EXPECT_EQ(!XlsxSheetReader(styles, nullptr, budget).read(*twoRowsArchive, path, sheet), opens)
            << left;
    }

    // Far-apart cells: each row stores up to its last cell, and that is what is charged.
    XlsxImportBudget narrow;
    // XFD is column 16384, so the rows store 16384, 2 and 3 slots, 16389 together, and 100 are
    // spare. Storing all three rows at full width would take 49152 and be refused.
    narrow.slotsLeft = 16384 + 2 + 3 + 100;
    ASSERT_FALSE(XlsxSheetReader(styles, nullptr, narrow).read(*archive, path, sheet));
    EXPECT_EQ(sheet.columnCount(), 16384);
    EXPECT_EQ(sheet.storedRow(0).size(), 16384u);
    EXPECT_EQ(sheet.storedRow(1).size(), 2u);
    EXPECT_EQ(sheet.storedRow(2).size(), 3u);
    EXPECT_EQ(sheet.cellAt(2, 2).value(), "5");
    // Row 2 stores only two slots, so this reads past its end and must give an empty cell, though
    // the column lies within the sheet's width.
    EXPECT_EQ(sheet.cellAt(1, 500).value(), "");
    ASSERT_NE(sheet.cellPtr(1, 500), nullptr) << "a short row is still writable";

    XlsxImportBudget ample;
    ASSERT_FALSE(XlsxSheetReader(styles, nullptr, ample).read(*archive, path, sheet));
    // Checks the exact charge: the counter starts at the allowance for input size 0 and must fall
    // by 16389, no more.
    EXPECT_EQ(ample.slotsLeft.load(),
              InputBudget::allowance(InputBudget::Kind::Cells, 0) - (16384 + 2 + 3));

    // Formulas: the first cell of a shared formula ("A1") counts as four and
    // one per character, a short formula of its own and a use of a group as one.
    XlsxFixture withFormulas;
    withFormulas.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><f>1+1</f></c><c r=\"B1\"><f t=\"shared\" "
                       "ref=\"B1:B2\" si=\"0\">A1</f></c></row><row r=\"2\"><c r=\"B2\"><f t=\"shared\" "
                       "si=\"0\"/></c><c r=\"C2\"><f t=\"shared\" si=\"7\"/><v>1</v></c></row></sheetData>");
    auto formulaArchive = OOXMLArchive::fromData(withFormulas.build()).take();
    XlsxImportBudget exact;
    // A1 costs 1, B1 costs 4 plus 2 for the two characters of "A1", and B2 costs 1, which makes 8.
    // C2 refers to group 7, which no cell defines, and costs nothing.
    exact.formulasLeft = 8;
    ASSERT_FALSE(XlsxSheetReader(styles, nullptr, exact).read(*formulaArchive, path, sheet));
    EXPECT_EQ(exact.formulasLeft.load(), 0) << "a group never defined is no formula";
    XlsxImportBudget fewFormulas;
    // One less than the sheet needs: 1 and 6 use up the 7, and B2 finds nothing left.
    fewFormulas.formulasLeft = 7;
    const auto refused = XlsxSheetReader(styles, nullptr, fewFormulas).read(*formulaArchive, path, sheet);
    ASSERT_TRUE(refused);
    EXPECT_EQ(DocumentIO::xlsxOpenError(*refused).userMessage(),
              "Could not open this XLSX file: The workbook holds more than 10,000,000 formulas.");
}

// Mutated packages open or fail with a message; none crashes or hangs.
TEST(XlsxReader, FuzzedPackagesFailCleanly) {
    const QByteArray base = richFixture().build();
    const auto parts = partsOf(base);
    // The fixed seed gives the same number sequence on each run, so the traced round number points
    // to a repeatable input. Adding or removing a random() call shifts the mutations that follow
    // it.
    std::mt19937 random(20240611);
    const char alphabet[] = "<>/=\"'&;# x0A:\n";
    int opened = 0;
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes;
        // One round in four damages the raw container bytes. The others edit the content of one
        // part and pack it again, so the damage gets past the archive layer and reaches the XML
        // readers.
        if (round % 4 == 0) {
            bytes = base;
            const int flips = 1 + int(random() % 8);
            for (int i = 0; i < flips; ++i)
                bytes[qsizetype(random() % quint32(bytes.size()))] = char(random());
            // About a third of these rounds also cut the file short, to a length between 0 and one
            // byte less than before.
            if (random() % 3 == 0)
                bytes.truncate(qsizetype(random() % quint32(bytes.size())));
        } else {
            auto mutated = parts;
            auto& data = mutated[qsizetype(random() % quint32(mutated.size()))].second;
            const int edits = 1 + int(random() % 6);
            // Removals can empty a part, and the modulo by its size would then divide by zero, so
            // the loop ends as soon as no data is left.
            for (int i = 0; i < edits && !data.isEmpty(); ++i) {
                const qsizetype at = qsizetype(random() % quint32(data.size()));
                switch (random() % 3) {
                case 0:
                    // The array size counts the terminating null, so one is subtracted to pick
                    // only from the visible literal.
                    data[at] = alphabet[random() % (sizeof(alphabet) - 1)];
                    break;
                case 1:
                    data.remove(at, 1 + qsizetype(random() % 12));
                    break;
                default:
                    // Copies 1 to 40 bytes from elsewhere in the same part, which can produce
                    // repeated or unbalanced tags made of real markup.
                    data.insert(at, data.mid(qsizetype(random() % quint32(data.size())),
                                             1 + qsizetype(random() % 40)));
                    break;
                }
            }
            bytes = packageOf(mutated);
        }
        SCOPED_TRACE(round);
        Result<LumeraDocument> doc = DocumentIO::open(bytes, "fuzz.xlsx", std::nullopt);
        if (doc.ok()) {
            ++opened;
            EXPECT_FALSE(doc.value().sheets.isEmpty());
        } else {
            EXPECT_FALSE(doc.error().userMessage().isEmpty());
        }
    }
    // Without this, a reader that refused all input would pass, and the branch for opened
    // documents might never run.
    EXPECT_GT(opened, 0);
}

// Elements nested deeper than the workbook reader tracks (an extension, a
// defined name with child elements) are passed over; the sheets and names
// around them are read as usual.
TEST(XlsxReader, DeepElementsInTheWorkbookAreSkipped) {
    XlsxFixture f;
    f.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>4</v></c></row></sheetData>", "Data");
    // "Plain" comes after the deeply nested name on purpose: if the reader lost its place while
    // leaving x, y and z, the later name would be the one to go missing. Whether "Deep" itself is
    // kept is not checked.
    f.definedNames = "<definedName name=\"Deep\"><x><y><z/></y></x>Data!$A$1</definedName>"
                     "<definedName name=\"Plain\">Data!$A$1</definedName>";
    Result<LumeraDocument> doc = DocumentIO::open(f.build(), "deep.xlsx", std::nullopt);
    ASSERT_TRUE(doc) << doc.error().userMessage().toStdString();
    ASSERT_EQ(doc.value().sheets.size(), 1);
    EXPECT_EQ(doc.value().sheets[0].name, "Data");
    QStringList names;
    for (const NamedRange& n : doc.value().namedRanges)
        names << n.name;
    EXPECT_TRUE(names.contains("Plain"));
}

// Sheets are read in parallel and large parts inflated ahead of the parser;
// the workbook is the one a serial read gives, and of several broken sheets
// the first in the workbook's order is reported.
TEST(XlsxReader, SheetsReadInParallelAsInOrder) {
    XlsxFixture f;
    for (int s = 0; s < 6; ++s) {
        QString rows;
        // arg() replaces each occurrence of the lowest-numbered marker, so the first call fills
        // the row number in all three places. Both cells carry the sheet number, so rows that
        // ended up in the wrong sheet would show.
        for (int r = 1; r <= 20000; ++r)
            rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%2</v></c><c r=\"B%1\" "
                                   "t=\"inlineStr\"><is><t>s%3</t></is></c></row>")
                        .arg(r)
                        .arg(r * 10 + s)
                        .arg(s);
        f.sheet("<sheetData>" + rows + "</sheetData>", QStringLiteral("S%1").arg(s));
    }
    Result<LumeraDocument> doc = XlsxReader::read(f.build());
    ASSERT_TRUE(doc.ok());
    ASSERT_EQ(doc.value().sheets.size(), 6);
    for (int s = 0; s < 6; ++s) {
        const Sheet& sheet = doc.value().sheets[s];
        EXPECT_EQ(sheet.name, QStringLiteral("S%1").arg(s));
        EXPECT_EQ(sheet.rowCount(), 20000);
        // Row 20000 holds 20000 * 10 + s, so the last row proves both that the sheet was read to
        // its end and that it is the right sheet.
        EXPECT_EQ(sheet.cellAt(19999, 0).number(), 200000 + s);
        EXPECT_EQ(sheet.cellAt(0, 1).value(), QStringLiteral("s%1").arg(s));
    }

    // Two sheets are broken in different ways: this one names row 0, and sheet 4 refers to shared
    // string 3 though this test sets no shared strings. Both are tiny, so either may finish first,
    // yet the error of the earlier sheet must be the one returned.
    f.sheets[2].body = "<sheetData><row r=\"0\"/></sheetData>";
    f.sheets[4].body = "<sheetData><row><c r=\"A1\" t=\"s\"><v>3</v></c></row></sheetData>";
    Result<LumeraDocument> broken = XlsxReader::read(f.build());
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().description, "A worksheet names row 0; rows run from 1 to 1048576.");
}

// An array formula listed by its first cell fills its area as it is read:
// the area is charged to the file's budget before a row is walked, so a
// ref over sixteen whole columns in a small file is refused at once, naming
// what the file's size allows, while one whole column opens.
TEST(XlsxReader, ArrayAreasAreFilledWithinTheFilesBudget) {
    XlsxFixture wide;
    // Columns A to P over 1,048,576 rows make 16,777,216 cells, from a file with a single cell
    // element. The one-column case below needs 1,048,576, so the allowance for so small a file has
    // to lie between the two.
    wide.sheet(R"(<sheetData><row r="1"><c r="A1"><f t="array" ref="A1:P1048576">1</f><v>1</v></c></row></sheetData>)");
    const QByteArray bytes = wide.build();
    Result<LumeraDocument> refused = DocumentIO::open(bytes, "wide.xlsx", std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().userMessage(),
              QStringLiteral("Could not open this XLSX file: The workbook holds more than %L1 cells.")
                  .arg(InputBudget::allowance(InputBudget::Kind::Cells, bytes.size())));

    XlsxFixture column;
    column.sheet(R"(<sheetData><row r="1"><c r="A1"><f t="array" ref="A1:A1048576">1</f><v>1</v></c></row>)"
                 R"(</sheetData>)");
    Result<LumeraDocument> opened = DocumentIO::open(column.build(), "column.xlsx", std::nullopt);
    ASSERT_TRUE(opened);
    // Checks the last row of the area, which shows that the fill ran to the end of the column.
    EXPECT_TRUE(opened.value().sheets[0].cellAt(1048575, 0).isSpillResult());
}

// Array formulas whose areas overlap: each area counts whole as it is read,
// so a few overlapping areas read as before (each formula kept, its area's
// cells its results) and areas that together pass what the file's size
// allows are refused before they are walked again.
TEST(XlsxReader, OverlappingArrayAreasCountWhole) {
    XlsxFixture few;
    // B1:D2 and A2:C3 share B2 and C2, while neither area covers the cell holding the other's
    // formula, so both formulas can be kept.
    few.sheet(R"(<sheetData><row r="1"><c r="B1"><f t="array" ref="B1:D2">1</f><v>1</v></c></row>)"
              R"(<row r="2"><c r="A2"><f t="array" ref="A2:C3">2</f><v>2</v></c></row></sheetData>)");
    Result<LumeraDocument> opened = DocumentIO::open(few.build(), "few.xlsx", std::nullopt);
    ASSERT_TRUE(opened);
    const Sheet& s = opened.value().sheets[0];
    EXPECT_TRUE(s.cellAt(0, 1).isArrayFormula());
    EXPECT_TRUE(s.cellAt(1, 0).isArrayFormula());
    // D1 lies only in the first area, C2 in both and C3 only in the second.
    for (const auto& [r, c] : {std::pair(0, 3), std::pair(1, 2), std::pair(2, 2)}) {
        SCOPED_TRACE(r * 4 + c);
        EXPECT_TRUE(s.cellAt(r, c).isSpillResult());
    }

    XlsxFixture many;
    QString rows;
    // Each area runs from its own row down to the last one in two columns, so the first covers
    // 2,097,152 cells and each later one 2 fewer. Together they count about 209.7 million, though
    // they cover no cell outside the first area; only counting each area whole gets them refused.
    for (int r = 1; r <= 100; ++r)
        rows += QStringLiteral(R"(<row r="%1"><c r="A%1"><f t="array" ref="A%1:B1048576">1</f><v>1</v></c></row>)")
                    .arg(r);
    many.sheet("<sheetData>" + rows + "</sheetData>");
    const QByteArray bytes = many.build();
    Result<LumeraDocument> refused = DocumentIO::open(bytes, "many.xlsx", std::nullopt);
    ASSERT_FALSE(refused);
    // The expected text is the one about array formulas, not the cell-count message of the
    // sixteen-column case, so the two limits must stay distinguishable to the user.
    EXPECT_EQ(refused.error().userMessage(),
              QStringLiteral("Could not open this XLSX file: The workbook's array formulas cover more than %L1 cells.")
                  .arg(InputBudget::allowance(InputBudget::Kind::Cells, bytes.size())));
}
