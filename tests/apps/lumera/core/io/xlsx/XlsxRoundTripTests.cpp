/*
 * Builds documents in memory, saves them as XLSX, reads the bytes back and compares the result
 * with what went in; a few tests start from hand-written worksheet or style XML instead. Several
 * go through reopen, which also has TestPackage parse the saved package, so a malformed part fails
 * even where the import would tolerate it. Where the import gives back a fuller or tidier form
 * than was written, the expected value is brought to that form first, as spelledOut does for
 * formats. Formula results are set by hand, since nothing here calculates.
 */
#include "../XlsxFixture.h"
#include "../XlsxTestPackage.h"
#include "io/xlsx/XlsxReader.h"
#include "io/xlsx/XlsxWriter.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// Workbooks saved by the writer and opened again by the import.
namespace {

using Kind = ConditionalRuleType::Kind;

// Failures are reported with EXPECT, so the calling test goes on with a default document, which
// has one sheet. A caller has to check the number of sheets or scenarios with ASSERT before it
// indexes them.
LumeraDocument reopen(const LumeraDocument& doc) {
    Result<QByteArray> bytes = XlsxWriter::write(doc);
    EXPECT_TRUE(bytes.ok());
    if (!bytes)
        return {};
    const TestPackage package = TestPackage::read(bytes.value());
    EXPECT_TRUE(package.parseErrors.isEmpty()) << package.parseErrors.join(u'\n').toStdString();
    Result<LumeraDocument> back = XlsxReader::read(bytes.value());
    EXPECT_TRUE(back.ok()) << (back.ok() ? "" : back.error().description.toStdString());
    return back ? back.take() : LumeraDocument();
}

// A format as the import gives it back: font name and size and the number
// format code always spelled out.
CellFormat spelledOut(CellFormat f) {
    // Fields already set are kept. A format of Georgia at 13.5 with its own code comes through
    // unchanged, while one with nothing but borders gains all three entries.
    if (!f.fontName)
        f.fontName = QStringLiteral("Calibri");
    if (!f.fontSize)
        f.fontSize = CellFormat::standardFontSize;
    // Only id 0 can be named from the id alone; a format with another id and no code stays as it
    // is, and the comparison would then show what the import made of it.
    if (!f.numberFormat && f.numberFormatId == 0)
        f.numberFormat = QStringLiteral("General");
    return f;
}

// Positions are zero-based and give the column before the row, the reverse of cellPtr. Both ends
// belong to the range, so 1, 1, 1, 9 is B2:B10.
ConditionalFormatRule rule(ConditionalRuleType t, int c1, int r1, int c2, int r2, ConditionalFormat f = {}) {
    ConditionalFormatRule r;
    r.ruleType = t;
    r.format = f;
    r.startCol = c1, r.startRow = r1, r.endCol = c2, r.endRow = r2;
    return r;
}

// Row 0 holds headers, rows 1 to 9 regular data, and the rows below single awkward cells. The test
// compares rules, validations and names by position, so the order of the lists built here is part
// of what has to survive.
LumeraDocument richWorkbook() {
    Sheet data("Data", 20, 6);
    // These characters cannot stand in XML as they are: the bell and U+FFFF are not allowed, and a
    // parser turns a bare carriage return into a line feed. The literal _x0041_ looks like the
    // format's own escape for the letter A, so it has to be escaped itself to come back as seven
    // characters.
    const QString control = QString("tab\tline\ncr\r bell\x07 _x0041_ ") + QChar(0xFFFF);
    // The last three would change if they were read as numbers and printed anew, and the
    // comparison is by text: 007 must not become 7, nor -0 become 0.
    const char* values[] = {"Region", "Units", "Price", "1e308", "-0", "007"};
    for (int c = 0; c < 6; ++c)
        data.cellPtr(0, c)->setValue(QString::fromLatin1(values[c]));
    for (int r = 1; r < 10; ++r) {
        // Odd rows carry characters that XML has to escape, even rows blanks at both ends, which
        // are lost unless the text is marked to keep them.
        data.cellPtr(r, 0)->setValue(r % 2 ? QStringLiteral("North & \"South\"")
                                           : QStringLiteral("  padded "));
        data.cellPtr(r, 1)->setValue(QString::number(r * 3));
        data.cellPtr(r, 2)->setValue(QString::number(r) + QStringLiteral(".25"));
        // Formulas count rows from one, hence r + 1. At r = 4 the formula is B5*C5 and its result
        // 12 * 4.25 = 51.
        data.cellPtr(r, 3)->setFormula(QStringLiteral("B%1*C%1").arg(r + 1));
        data.cellPtr(r, 3)->setComputedValue(QString::number(r * 3 * (r + 0.25)));
        data.cellPtr(r, 4)->setFormula(QStringLiteral("IF(B%1>9,\"big\",\"small\")").arg(r + 1));
        // The condition repeats the formula's own: at r = 3 the units are 9, which is not above 9
        // and gives small; r = 4 gives 12 and big.
        data.cellPtr(r, 4)->setComputedValue(r * 3 > 9 ? QStringLiteral("big") : QStringLiteral("small"));
    }
    data.cellPtr(10, 0)->setValue(control);
    // Far longer than the 32,767 characters Excel allows in a cell; the text is still expected
    // back whole.
    data.cellPtr(11, 0)->setValue(QString(100000, u'z'));
    // Files store these newer functions with the prefix _xlfn. before their names. The formula has
    // to come back without it.
    data.cellPtr(12, 0)->setFormula(QStringLiteral("XLOOKUP(1,B2:B10,C2:C10)&TEXTJOIN(\",\",TRUE,A2:A3)"));
    data.cellPtr(12, 0)->setComputedValue(QStringLiteral("x"));
    data.cellPtr(0, 0)->editFormat([](CellFormat& f) {
        f.isBold = true, f.isUnderline = true, f.fontColor = "C00000", f.fillColor = "DDEBF7";
        f.alignment = CellAlignment::Center, f.borderBottom = true, f.borderThickBottom = true;
    });
    data.cellPtr(1, 2)->editFormat([](CellFormat& f) {
        // 4 is the format's built-in id for this very code, while the 164 used below is the first
        // id open to custom codes, so both ways of storing a number format are covered.
        f.numberFormatId = 4, f.numberFormat = "#,##0.00", f.isItalic = true, f.fontName = "Georgia";
        f.fontSize = 13.5;
    });
    data.cellPtr(2, 2)->editFormat(
        [](CellFormat& f) { f.numberFormatId = 164, f.numberFormat = "0.0 \"kg\""; });
    data.cellPtr(10, 0)->editFormat([](CellFormat& f) { f.wrapText = true, f.isStrikethrough = true; });
    // This cell has a format and no value. It must be written all the same, or its borders are
    // lost.
    data.cellPtr(15, 5)->editFormat(
        [](CellFormat& f) { f.borderLeft = true, f.borderRight = true, f.borderTop = true; });
    data.frozenRows = 1;
    data.frozenColumns = 1;
    // Widths and heights are keyed by zero-based column and row. Row 17 holds no cells, so its
    // height survives only if a row is written for it. The sizes are exact binary fractions, which
    // lets the test compare them for equality.
    data.columnWidths = {{0, 24.5}, {3, 9.140625}};
    data.rowHeights = {{0, 30}, {17, 8.25}};
    data.mergedRegions = {{0, 13, 2, 14}};
    data.tabColorHex = "00B050";
    // The control text goes through a comment as well as a cell, since comments are stored in a
    // part of their own and need the same escaping there.
    data.cellComments = {{Sheet::commentKey(1, 2), "Check & verify"}, {Sheet::commentKey(0, 0), control}};
    ConditionalFormat boldRed;
    boldRed.isBold = true;
    boldRed.fontColor = "FF0000";
    ConditionalFormat fill;
    fill.fillColor = "FFEB9C";
    fill.isItalic = true;
    // Ranges overlap, and B2:B10 alone carries three rules. Texts with a quote in them have to be
    // doubled up inside a rule's formula and undone on reading, and 0.3, which has no exact binary
    // form, must be written with enough digits to compare equal.
    data.conditionalFormats = {
        rule(ConditionalRuleType::number(Kind::GreaterThan, 10), 1, 1, 1, 9, boldRed),
        rule(ConditionalRuleType::withText(Kind::TextContains, "No\"rth"), 0, 1, 0, 9, fill),
        rule(ConditionalRuleType::range(Kind::NotBetween, -1.5, 5), 1, 1, 1, 9, fill),
        rule(ConditionalRuleType::rank(Kind::BottomN, 2), 2, 1, 2, 9),
        rule(ConditionalRuleType::colorScale3("F8696B", "FFEB84", "63BE7B"), 3, 1, 3, 9),
        rule(ConditionalRuleType::dataBar("638EC6"), 1, 1, 1, 9),
        rule(ConditionalRuleType::plain(Kind::BelowAverage), 2, 1, 2, 9, boldRed),
        rule(ConditionalRuleType::plain(Kind::IsNotBlank), 5, 5, 5, 5, fill),
        rule(ConditionalRuleType::withText(Kind::TextEndsWith, "th"), 0, 1, 0, 9),
        rule(ConditionalRuleType::equalText(Kind::EqualTo, "Re\"order"), 4, 1, 4, 9, fill),
        rule(ConditionalRuleType::number(Kind::NotEqualTo, 0.3), 4, 1, 4, 9, boldRed),
        rule(ConditionalRuleType::equalText(Kind::NotEqualTo, "Done"), 4, 1, 4, 9),
    };
    DataValidationRule list;
    list.validationType.kind = ValidationType::Kind::List;
    list.validationType.listValues = {"Yes", "No", "Maybe"};
    // Runs down to the last row and along the last column of the 20 by 6 grid.
    list.startCol = 5, list.startRow = 1, list.endCol = 5, list.endRow = 19;
    list.inputTitle = "Answer";
    list.inputMessage = "Pick one & go";
    // Every other kind, each with its error style, title and message.
    const auto validation = [](ValidationType::Kind kind, int col, ValidationErrorStyle style) {
        DataValidationRule v;
        v.validationType.kind = kind;
        v.startCol = v.endCol = col;
        v.startRow = 1;
        v.endRow = 9;
        v.errorStyle = style;
        v.errorTitle = QStringLiteral("Not allowed");
        v.errorMessage = QStringLiteral("Try <again>");
        v.showDropdown = false;
        return v;
    };
    DataValidationRule whole =
        validation(ValidationType::Kind::WholeNumber, 0, ValidationErrorStyle::Warning);
    whole.validationType.min = 1;
    whole.validationType.max = 10;
    DataValidationRule decimal =
        validation(ValidationType::Kind::Decimal, 1, ValidationErrorStyle::Information);
    // Either bound can be missing: whole has both, decimal only a lower one and length only an
    // upper one. A bound left out must come back as missing, not as zero.
    decimal.validationType.min = 0.5;
    DataValidationRule length = validation(ValidationType::Kind::TextLength, 2, ValidationErrorStyle::Stop);
    length.validationType.max = 20;
    DataValidationRule date = validation(ValidationType::Kind::Date, 3, ValidationErrorStyle::Warning);
    // Dates are held as texts, and have to come back in this same year-month-day spelling.
    date.validationType.after = QStringLiteral("2024-01-15");
    date.validationType.before = QStringLiteral("2024-12-31");
    DataValidationRule custom = validation(ValidationType::Kind::Custom, 4, ValidationErrorStyle::Stop);
    custom.validationType.formula = QStringLiteral("AND(A2>0,B2<>\"x\")");
    data.dataValidations = {list, whole, decimal, length, date, custom};

    Sheet hidden("Hidden & 'quoted' one", 20, 6);
    hidden.isHidden = true;
    hidden.tabColorHex = "4472C4";
    // Inside a quoted sheet name each apostrophe is doubled, so the formula spells the name
    // differently from hidden.name. The result is Data!B2, which is 3, plus this sheet's own B1,
    // which is 0.
    hidden.cellPtr(0, 0)->setFormula(QStringLiteral("Data!B2+'Hidden & ''quoted'' one'!B1"));
    hidden.cellPtr(0, 0)->setComputedValue(QStringLiteral("3"));
    hidden.cellPtr(0, 1)->setValue(QStringLiteral("0"));

    LumeraDocument doc({data, hidden});
    NamedRange units;
    units.name = "Units";
    units.sheetName = "Data";
    units.startCol = 1, units.startRow = 1, units.endCol = 1, units.endRow = 9;
    NamedRange corner;
    corner.name = "Corner";
    // The coordinates are left at their defaults and are compared like those of Units. The name
    // points at a hidden sheet whose own name needs quoting.
    corner.sheetName = hidden.name;
    doc.namedRanges = {units, corner};
    return doc;
}

} // namespace

// Walks both documents side by side: each cell of the original grid, then the sheet's settings and
// rules, then the named ranges. Empty cells are visited too, so a cell that gains a value in the
// file fails.
TEST(XlsxRoundTrip, RichWorkbookComesBackFieldByField) {
    const LumeraDocument doc = richWorkbook();
    const LumeraDocument back = reopen(doc);
    ASSERT_EQ(back.sheets.size(), doc.sheets.size());
    for (qsizetype s = 0; s < doc.sheets.size(); ++s) {
        const Sheet& a = doc.sheets[s];
        const Sheet& b = back.sheets[s];
        SCOPED_TRACE(a.name.toStdString());
        EXPECT_EQ(b.name, a.name);
        for (int r = 0; r < a.rowCount(); ++r)
            for (int c = 0; c < a.columnCount(); ++c) {
                SCOPED_TRACE(LumeraDocument::cellLabel(c, r).toStdString());
                const Cell& x = a.cellAt(r, c);
                const Cell& y = b.cellAt(r, c);
                // An imported formula cell gives its result as its value, so it is measured
                // against the result that was set, not against the original's value().
                EXPECT_EQ(y.value(), x.hasFormula() ? x.computedValue() : x.value());
                EXPECT_EQ(y.formulaOpt(), x.formulaOpt());
                if (x.hasFormula()) {
                    EXPECT_EQ(y.computedValueOpt(), x.computedValueOpt());
                }
                // Compares addresses, not contents: a cell without a format must come back sharing
                // the one default format. A separate format that merely spells out Calibri and
                // General would fail here.
                if (x.formatPointer() == CellFormat::defaultFormat()) {
                    EXPECT_EQ(y.formatPointer(), CellFormat::defaultFormat());
                } else {
                    EXPECT_EQ(y.format(), spelledOut(x.format()));
                }
            }
        EXPECT_EQ(b.frozenRows, a.frozenRows);
        EXPECT_EQ(b.frozenColumns, a.frozenColumns);
        EXPECT_EQ(b.columnWidths, a.columnWidths);
        EXPECT_EQ(b.rowHeights, a.rowHeights);
        EXPECT_EQ(b.mergedRegions, a.mergedRegions);
        EXPECT_EQ(b.isHidden, a.isHidden);
        EXPECT_EQ(b.tabColorHex, a.tabColorHex);
        EXPECT_EQ(b.cellComments, a.cellComments);
        ASSERT_EQ(b.conditionalFormats.size(), a.conditionalFormats.size());
        for (qsizetype i = 0; i < a.conditionalFormats.size(); ++i) {
            SCOPED_TRACE(i);
            ConditionalFormatRule expected = a.conditionalFormats[i];
            // The id is taken over from the rule that was read, which leaves it out of the
            // comparison while == covers the rest. Validations are treated alike below.
            expected.id = b.conditionalFormats[i].id;
            EXPECT_TRUE(b.conditionalFormats[i] == expected);
        }
        ASSERT_EQ(b.dataValidations.size(), a.dataValidations.size());
        for (qsizetype i = 0; i < a.dataValidations.size(); ++i) {
            DataValidationRule expected = a.dataValidations[i];
            expected.id = b.dataValidations[i].id;
            EXPECT_TRUE(b.dataValidations[i] == expected);
        }
    }
    ASSERT_EQ(back.namedRanges.size(), doc.namedRanges.size());
    for (qsizetype i = 0; i < doc.namedRanges.size(); ++i) {
        const NamedRange& x = doc.namedRanges[i];
        const NamedRange& y = back.namedRanges[i];
        EXPECT_EQ(y.name, x.name);
        EXPECT_EQ(y.sheetName, x.sheetName);
        EXPECT_EQ(QList<int>({y.startCol, y.startRow, y.endCol, y.endRow}),
                  QList<int>({x.startCol, x.startRow, x.endCol, x.endRow}));
    }
}

// Excel allows neither a colon nor a question mark in a sheet name, so each is written as an
// underscore. Formulas on other sheets must follow the new name, or they would refer to a sheet
// that no longer exists.
TEST(XlsxRoundTrip, ToolbarCodesAndRenamedSheetsSurvive) {
    LumeraDocument doc = LumeraDocument({Sheet("Q1: plan?", 5, 3), Sheet("Other", 5, 3)});
    doc.sheets[0].cellPtr(0, 0)->setValue("1.5");
    // The id and the code disagree here: built-in format 2 is 0.00. The code is what has to win.
    doc.sheets[0].cellPtr(0, 0)->editFormat(
        [](CellFormat& f) { f.numberFormatId = 2, f.numberFormat = "0.0"; });
    doc.sheets[1].cellPtr(0, 0)->setFormula("'Q1: plan?'!A1*2");
    doc.sheets[1].cellPtr(0, 0)->setComputedValue("3");
    const LumeraDocument back = reopen(doc);
    ASSERT_EQ(back.sheets.size(), 2);
    EXPECT_EQ(back.sheets[0].name, "Q1_ plan_");
    EXPECT_EQ(back.sheets[0].cellAt(0, 0).format().numberFormat, "0.0");
    EXPECT_EQ(back.sheets[1].cellAt(0, 0).formula(), "'Q1_ plan_'!A1*2");
    // The saved copy saves again unchanged.
    const Result<QByteArray> first = XlsxWriter::write(back);
    // One package is written from the read document directly, the other after a further round
    // trip. They differ wherever the import drops or alters something the writer puts out.
    const Result<QByteArray> second = XlsxWriter::write(reopen(back));
    ASSERT_TRUE(first.ok() && second.ok());
    const TestPackage p1 = TestPackage::read(first.value()), p2 = TestPackage::read(second.value());
    // Parts are compared byte for byte, apart from the core properties, which can hold times of
    // saving.
    for (const QString& part : p1.entries)
        if (part != u"docProps/core.xml") {
            EXPECT_EQ(p1.bytes.value(part), p2.bytes.value(part)) << part.toStdString();
        }
}

TEST(XlsxRoundTrip, FarCornerCellSavesSmall) {
    LumeraDocument doc;
    // Grows the default document's sheet to 1,048,576 rows by 16,384 columns, more than 17 billion
    // positions. Saving is only possible if the writer visits stored cells instead of the whole
    // grid.
    ASSERT_TRUE(doc.ensureGridSize(0, kMaxRows, kMaxColumns));
    doc.sheets[0].cellPtr(kMaxRows - 1, kMaxColumns - 1)->setValue(QStringLiteral("corner"));
    const Result<QByteArray> bytes = XlsxWriter::write(doc);
    ASSERT_TRUE(bytes.ok());
    EXPECT_LT(bytes.value().size(), 10000);
    const TestPackage p = TestPackage::read(bytes.value());
    // XFD1048576 is the last cell of the format, and the one looked up here, so no blank cells
    // were written for the grid around it.
    EXPECT_EQ(p.xml("xl/worksheets/sheet1.xml").at("sheetData/row/c").attr("r"), "XFD1048576");
    const Result<LumeraDocument> back = XlsxReader::read(bytes.value());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value().sheets[0].cellAt(kMaxRows - 1, kMaxColumns - 1).value(), "corner");
}

TEST(XlsxRoundTrip, TheWorkbooksDefaultFontIsKept) {
    XlsxFixture f;
    // Style 0 is Arial 10 and gives the workbook its default font; style 1, used by A1, is bold
    // Arial 14.
    f.styles = "<fonts><font><sz val=\"10\"/><name val=\"Arial\"/></font><font><b/><sz val=\"14\"/>"
               "<name val=\"Arial\"/></font></fonts><cellXfs><xf fontId=\"0\"/><xf fontId=\"1\"/></cellXfs>";
    f.sheet("<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c></row></sheetData>");
    Result<LumeraDocument> doc = XlsxReader::read(f.build());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc.value().defaultFontName.value_or(""), "Arial");
    EXPECT_EQ(doc.value().defaultFontSize.value_or(0), 10);
    // A cell typed in Lumera has no font of its own: it takes the workbook's.
    doc.value().sheets[0].cellPtr(1, 0)->setValue("2");
    doc.value().sheets[0].cellPtr(1, 0)->editFormat([](CellFormat& f) { f.isItalic = true; });
    const TestPackage p = TestPackage::read(XlsxWriter::write(doc.value()).value());
    QStringList fonts;
    for (const XmlNode* font : p.xml("xl/styles.xml").at("fonts").all("font"))
        fonts << font->at("name").attr("val") + u' ' + font->at("sz").attr("val");
    // The italic cell adds a third font instead of reusing the first, because only its slant
    // differs. Had the new cell fallen back on a fixed font, Calibri would appear in the last
    // place.
    EXPECT_EQ(fonts, (QStringList{"Arial 10", "Arial 14", "Arial 10"}));
}

// Cells without a style (no `s`, as most writers leave General cells) are
// drawn in style 0's font, which need not be the first font listed.
TEST(XlsxRoundTrip, TheDefaultFontIsThatOfStyleZero) {
    XlsxFixture f;
    // Style 0 points at the second font, Calibri 11, and style 1 at the first, Arial 10. Taking
    // the first font listed would give Arial.
    f.styles = "<fonts><font><sz val=\"10\"/><name val=\"Arial\"/></font><font><sz val=\"11\"/>"
               "<name val=\"Calibri\"/></font></fonts><cellXfs><xf fontId=\"1\"/><xf fontId=\"0\"/></cellXfs>";
    f.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>167787.22</v></c><c r=\"B1\" s=\"1\"><v>1</v></c>"
            "</row></sheetData>");
    const Result<LumeraDocument> doc = XlsxReader::read(f.build());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc.value().defaultFontName.value_or(""), "Calibri");
    EXPECT_EQ(doc.value().defaultFontSize.value_or(0), 11);
    // A cell in the default font leaves its own font unset, and so keeps following the workbook's.
    // B1 differs from the default and names Arial itself.
    EXPECT_FALSE(doc.value().sheets[0].cellAt(0, 0).format().fontName);
    EXPECT_EQ(doc.value().sheets[0].cellAt(0, 1).format().fontName.value_or(""), "Arial");
}

TEST(XlsxRoundTrip, SpilledResultsComeBackAsTheArraysResults) {
    LumeraDocument doc;
    Sheet& s = doc.sheets[0];
    s.cellPtr(0, 0)->setFormula("SEQUENCE(3)");
    s.cellPtr(0, 0)->setResult(CellValue::number(1));
    for (int r = 1; r < 3; ++r) {
        // SEQUENCE(3) gives 1, 2 and 3 down A1:A3. Only A1 holds the formula; the cells below hold
        // a result and the mark that it was spilled into them.
        s.cellPtr(r, 0)->setResult(CellValue::number(r + 1));
        s.cellPtr(r, 0)->setSpillResult(true);
    }
    const Result<LumeraDocument> back = XlsxReader::read(XlsxWriter::write(doc).value());
    ASSERT_TRUE(back);
    const Sheet& b = back.value().sheets[0];
    EXPECT_EQ(b.cellAt(0, 0).formula(), "SEQUENCE(3)");
    for (int r = 1; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(b.cellAt(r, 0).isSpillResult());
        // Nothing counts as typed into the cell although it shows a value. If the value came back
        // as content, the cell would look like an entry standing in the array's way.
        EXPECT_TRUE(b.cellAt(r, 0).content().isEmpty());
        EXPECT_EQ(b.cellAt(r, 0).displayValue(), QString::number(r + 1));
    }
}

namespace {

// A formula's result of the empty text comes back as that text, before any
// calculation: a blank would read as 0 and count as blank.
TEST(XlsxRoundTrip, AnEmptyTextResultStaysText) {
    Sheet sheet("S", 3, 2);
    sheet.cellPtr(0, 0)->setNumber(1);
    sheet.cellPtr(0, 1)->setFormula("IF(A1>0,\"\",\"x\")");
    // A1 is 1, so B1 takes the branch of the empty text, while B2 below takes the branch of A3,
    // which is blank. Both look alike on screen and differ only in the type of the result.
    sheet.cellPtr(0, 1)->setResult(CellValue::fromText(QString()));
    sheet.cellPtr(1, 1)->setFormula("IF(A1>0,A3,\"x\")");
    sheet.cellPtr(1, 1)->setResult(CellValue());
    const LumeraDocument back = reopen(LumeraDocument({sheet}));
    ASSERT_EQ(back.sheets.size(), 1);
    const CellValue text = back.sheets[0].cellAt(0, 1).result();
    EXPECT_TRUE(text.isText() && text.hasEmptyText());
    EXPECT_TRUE(back.sheets[0].cellAt(0, 1).hasFormula());
    EXPECT_FALSE(back.sheets[0].cellAt(1, 1).result().isText()); // a blank stays no text
}

TEST(XlsxRoundTrip, ScenariosStayWithTheirSheets) {
    LumeraDocument doc(
        {LumeraDocument::newSheet(QStringLiteral("One")), LumeraDocument::newSheet(QStringLiteral("Two"))});
    Scenario high;
    high.name = QStringLiteral("High <&\"> case");
    high.changingCells = {{QStringLiteral("A2"), QStringLiteral("100")},
                          {QStringLiteral("$B$3"), QStringLiteral("=x")}};
    high.comment = QStringLiteral("best\ncase");
    // A scenario is tied to its sheet by id. High belongs to the second sheet but stands first in
    // the list, so a scenario attached to the wrong sheet or kept in list order shows up below.
    high.sheetId = doc.sheets[1].id;
    Scenario low;
    low.name = QStringLiteral("Low");
    // Both keys name one cell. In the map's key order $A$2 comes before A2, and the value expected
    // back is that first one, 2.
    low.changingCells = {{QStringLiteral("A2"), QStringLiteral("1")},
                         {QStringLiteral("$A$2"), QStringLiteral("2")}};
    low.sheetId = doc.sheets[0].id;
    Scenario empty;
    empty.name = QStringLiteral("Nothing");
    empty.sheetId = doc.sheets[0].id;
    doc.scenarios = {high, low, empty};

    const Result<QByteArray> bytes = XlsxWriter::write(doc);
    ASSERT_TRUE(bytes.ok());
    const TestPackage p = TestPackage::read(bytes.value());
    // The count is that of the scenario's changing cells, two for High, read from the saved XML
    // because the import does not show it.
    EXPECT_EQ(p.xml("xl/worksheets/sheet2.xml").at("scenarios/scenario").attr("count"), "2");

    const LumeraDocument back = reopen(doc);
    // Sheet by sheet; a cell named twice is kept once, a scenario without cells is left out.
    ASSERT_EQ(back.scenarios.size(), 2);
    EXPECT_EQ(back.scenarios[0].name, u"Low");
    EXPECT_EQ(back.scenarios[0].changingCells, (QMap<QString, QString>{{"A2", "2"}}));
    // Compared with the ids of the reopened sheets, not with those of the document that was
    // written. Cell names also come back without dollar signs, so $B$3 is expected as B3.
    EXPECT_EQ(back.scenarios[0].sheetId, back.sheets[0].id);
    EXPECT_EQ(back.scenarios[1].name, high.name);
    EXPECT_EQ(back.scenarios[1].comment, high.comment);
    EXPECT_EQ(back.scenarios[1].changingCells, (QMap<QString, QString>{{"A2", "100"}, {"B3", "=x"}}));
    EXPECT_EQ(back.scenarios[1].sheetId, back.sheets[1].id);
}

// A worksheet large enough to be written in pieces as the package is
// assembled reads back whole: its cells and its scenarios.
TEST(XlsxRoundTrip, ALargeSheetWrittenInPiecesReadsBackWhole) {
    LumeraDocument doc({LumeraDocument::newSheet(QStringLiteral("Large"), 50000, 5)});
    Sheet& sheet = doc.sheets[0];
    // Each value is its cell's running number, from 0 to 249999, so a row lost, repeated or
    // swapped between pieces cannot go unnoticed.
    for (int r = 0; r < 50000; ++r)
        for (int c = 0; c < 5; ++c)
            sheet.cellPtr(r, c)->setValue(QString::number(r * 5 + c));
    Scenario scenario;
    scenario.name = QStringLiteral("Many");
    // The changing cells F1 to F30000 lie just outside the sheet's five columns, and their list
    // comes after the rows in the worksheet.
    for (int r = 0; r < 30000; ++r)
        scenario.changingCells.insert(LumeraDocument::cellLabel(5, r), QString::number(r));
    scenario.sheetId = sheet.id;
    doc.scenarios = {scenario};

    const LumeraDocument back = reopen(doc);
    ASSERT_EQ(back.sheets.size(), 1);
    const Sheet& read = back.sheets[0];
    // Differences are counted, which leaves one expectation to report instead of up to 250,000.
    int differ = 0;
    for (int r = 0; r < 50000; ++r)
        for (int c = 0; c < 5; ++c)
            differ += read.cellAt(r, c).value() != QString::number(r * 5 + c);
    EXPECT_EQ(differ, 0);
    ASSERT_EQ(back.scenarios.size(), 1);
    EXPECT_EQ(back.scenarios[0].changingCells, scenario.changingCells);
}

TEST(XlsxRoundTrip, HostileScenariosAreBounded) {
    XlsxFixture fixture;
    // Each of the 5000 scenarios has one usable cell and one whose reference is no cell name. The
    // import stops at 4096 scenarios without failing, and drops the bad reference while keeping
    // the cell beside it.
    QString many = QStringLiteral("<sheetData/><scenarios>");
    for (int i = 0; i < 5000; ++i)
        many += QStringLiteral("<scenario name=\"s\"><inputCells r=\"A1\" val=\"1\"/>"
                               "<inputCells r=\"bogus\" val=\"2\"/></scenario>");
    many += QStringLiteral("</scenarios>");
    fixture.sheet(many);
    const Result<LumeraDocument> doc = XlsxReader::read(fixture.build());
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc.value().scenarios.size(), 4096);
    EXPECT_EQ(doc.value().scenarios[0].changingCells.size(), 1);
}

} // namespace
