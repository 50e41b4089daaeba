/*
 * Checks outline groups and sparklines in both directions: documents built in memory are written
 * and read again, and worksheet XML set down by hand is read on its own. The round trips go
 * through reopen(), which also parses the written package for XML errors before the reader sees
 * it. Rows are zero-based in the document while the file numbers them from 1, so a group over rows
 * 1 to 3 stands in file rows 2 to 4. The staircase test calls the sheet reader directly, because
 * it has to choose the number of threads.
 */
#include "../XlsxFixture.h"
#include "../XlsxTestPackage.h"
#include "formatkit/OOXMLArchive.h"
#include "io/xlsx/XlsxReader.h"
#include "io/xlsx/XlsxSheetReader.h"
#include "io/xlsx/XlsxStyles.h"
#include "io/xlsx/XlsxWriter.h"
#include "support/OutlineGroups.h"

#include <gtest/gtest.h>

// Outline groups kept as row outline levels and sparklines kept in the
// worksheet's extension list, both ways.
namespace {

LumeraDocument reopen(const LumeraDocument& doc, QByteArray* bytesOut = nullptr) {
    Result<QByteArray> bytes = XlsxWriter::write(doc);
    EXPECT_TRUE(bytes.ok());
    // ASSERT macros work only in functions that return void, so the failure is recorded above and
    // the function leaves here before a failed result is asked for its value.
    if (!bytes)
        return {};
    const TestPackage package = TestPackage::read(bytes.value());
    EXPECT_TRUE(package.parseErrors.isEmpty()) << package.parseErrors.join(u'\n').toStdString();
    if (bytesOut)
        *bytesOut = bytes.value();
    Result<LumeraDocument> back = XlsxReader::read(bytes.value());
    EXPECT_TRUE(back.ok());
    return back ? back.take() : LumeraDocument();
}

TEST(XlsxOutlineSparklines, RoundTrip) {
    Sheet sheet(QStringLiteral("Sales data"), 20, 6);
    for (int r = 0; r < 8; ++r)
        sheet.cellPtr(r, 0)->setValue(QString::number(r));
    // The arguments are first row, last row, summary row and collapsed: the first group holds rows
    // 1 and 2 under summary row 3, the second the single row 4 under summary row 5.
    sheet.outlineGroups = {outlineGroup(1, 2, 3, false), outlineGroup(4, 4, 5, true)};
    Sparkline line;
    line.dataStartCol = 4; // stored reversed: written in order
    line.dataEndCol = 0;
    line.locationCol = 5;
    line.locationRow = 1;
    line.colorHex = QStringLiteral("34A853");
    // A copy, so both sparklines share their data range and colour; type and width are then
    // checked on both, which would show a setting leaking from one to the other.
    Sparkline bars = line;
    bars.type = SparklineType::WinLoss;
    bars.locationRow = 2;
    bars.showHighPoint = true;
    bars.lineWidth = 2.25;
    sheet.sparklines = {line, bars};
    const LumeraDocument back = reopen(LumeraDocument({sheet}));
    ASSERT_EQ(back.sheets.size(), 1);
    const Sheet& s = back.sheets[0];
    ASSERT_EQ(s.outlineGroups.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const OutlineGroup& a = s.outlineGroups[i];
        const OutlineGroup& b = sheet.outlineGroups[i];
        EXPECT_EQ(std::tuple(a.startRow, a.endRow, a.summaryRow, a.level, a.isCollapsed),
                  std::tuple(b.startRow, b.endRow, b.summaryRow, b.level, b.isCollapsed));
    }
    ASSERT_EQ(s.sparklines.size(), 2);
    const Sparkline& a = s.sparklines[0];
    EXPECT_EQ(a.type, SparklineType::Line);
    EXPECT_EQ(std::tuple(a.dataStartCol, a.dataStartRow, a.dataEndCol, a.dataEndRow), std::tuple(0, 0, 4, 0));
    EXPECT_EQ(std::tuple(a.locationCol, a.locationRow), std::tuple(5, 1));
    EXPECT_EQ(a.colorHex, u"34A853");
    // This sparkline set no width, so 1.5 is the default and has to survive beside the 2.25 of the
    // second.
    EXPECT_EQ(a.lineWidth, 1.5);
    EXPECT_EQ(s.sparklines[1].type, SparklineType::WinLoss);
    EXPECT_TRUE(s.sparklines[1].showHighPoint);
    EXPECT_EQ(s.sparklines[1].lineWidth, 2.25);
}

TEST(XlsxOutlineSparklines, ReadAsOtherProgramsWriteThem) {
    XlsxFixture f;
    f.sheet(QStringLiteral(
        "<sheetFormatPr defaultRowHeight=\"15\" outlineLevelRow=\"2\"/><sheetData>"
        "<row r=\"2\" outlineLevel=\"1\"/><row r=\"3\" outlineLevel=\"2\" hidden=\"1\"/>"
        "<row r=\"4\" outlineLevel=\"2\" hidden=\"1\"/><row r=\"5\" outlineLevel=\"1\" collapsed=\"1\"/>"
        "<row r=\"6\"/></sheetData>"
        "<extLst><ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\" "
        "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
        "<x14:sparklineGroups xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">"
        "<x14:sparklineGroup type=\"column\"><x14:colorSeries rgb=\"FFEA4335\"/><x14:sparklines>"
        "<x14:sparkline><xm:f>'Sheet1'!B2:B9</xm:f><xm:sqref>C1</xm:sqref></x14:sparkline>"
        "<x14:sparkline><xm:f>Sheet1!nonsense</xm:f><xm:sqref>C2</xm:sqref></x14:sparkline>"
        "<x14:sparkline><xm:f>B2:D2</xm:f><xm:sqref>E2</xm:sqref></x14:sparkline>"
        "</x14:sparklines></x14:sparklineGroup></x14:sparklineGroups></ext></extLst>"));
    Result<LumeraDocument> doc = XlsxReader::read(f.build());
    ASSERT_TRUE(doc.ok());
    const Sheet& s = doc.value().sheets[0];
    // Level 1 over rows 2..5 (summary 6, open), level 2 over rows 3..4
    // (summary 5, collapsed), zero-based.
    ASSERT_EQ(s.outlineGroups.size(), 2);
    const OutlineGroup& outer = s.outlineGroups[0];
    const OutlineGroup& inner = s.outlineGroups[1];
    EXPECT_EQ(std::tuple(outer.startRow, outer.endRow, outer.summaryRow, outer.level, outer.isCollapsed),
              std::tuple(1, 4, 5, 1, false));
    EXPECT_EQ(std::tuple(inner.startRow, inner.endRow, inner.summaryRow, inner.level, inner.isCollapsed),
              std::tuple(2, 3, 4, 2, true));
    // The XML holds three sparklines. The one whose range is "nonsense" is dropped alone: the read
    // succeeds and the one after it is kept.
    ASSERT_EQ(s.sparklines.size(), 2);
    EXPECT_EQ(s.sparklines[0].type, SparklineType::Bar);
    EXPECT_EQ(s.sparklines[0].colorHex, u"EA4335");
    // B2:B9 starts in column 1 and ends in row index 8.
    EXPECT_EQ(std::tuple(s.sparklines[0].dataStartCol, s.sparklines[0].dataEndRow), std::tuple(1, 8));
    // This is the third sparkline of the file, placed at E2; its range B2:D2 names no sheet and is
    // accepted all the same.
    EXPECT_EQ(std::tuple(s.sparklines[1].locationCol, s.sparklines[1].locationRow), std::tuple(4, 1));
}

// A staircase of levels down a worksheet large enough to be parsed in
// pieces: the groups are those a read on one thread gives, each row's place
// as the file gave it last.
TEST(XlsxOutlineSparklines, AStaircaseReadInPiecesGivesTheGroupsOfASerialRead) {
    constexpr int kBlocks = 20000;
    // Each block climbs and descends once, which makes three nested groups: level 1 over offsets 0
    // to 4, level 2 over 1 to 3 and level 3 over offset 2, each closed by the row after it. The 0
    // keeps neighbouring blocks apart.
    const int steps[] = {1, 2, 3, 2, 1, 0};
    QString rows;
    for (int b = 0; b < kBlocks; ++b)
        for (int i = 0; i < 6; ++i) {
            const int r = b * 6 + i + 1;
            rows += QStringLiteral("<row r=\"%1\" outlineLevel=\"%2\"><c r=\"A%1\"><v>%1</v></c></row>")
                        .arg(r)
                        .arg(steps[i]);
        }
    // Row 3 again, at level 1: the later one counts.
    rows += QStringLiteral("<row r=\"3\" outlineLevel=\"1\"/>");
    XlsxFixture f;
    f.sheet("<sheetData>" + rows + "</sheetData>");
    const QByteArray bytes = f.build();
    // Opens a fresh archive and sheet for each call, so the two reads share no state but the
    // bytes. The sheet reader's result is true when it carries an error, hence EXPECT_FALSE.
    const auto read = [&](int threads) {
        auto archive = OOXMLArchive::fromData(bytes).take();
        const XlsxStyles styles;
        XlsxImportBudget budget;
        Sheet sheet;
        EXPECT_FALSE(XlsxSheetReader(styles, nullptr, budget)
                         .read(*archive, "xl/worksheets/sheet1.xml", sheet, threads));
        // The level stands before the summary row here, unlike in the tuples of the other tests.
        QList<std::tuple<int, int, int, int, bool>> groups;
        for (const OutlineGroup& g : sheet.outlineGroups)
            groups.append({g.startRow, g.endRow, g.level, g.summaryRow, g.isCollapsed});
        return groups;
    };
    const auto one = read(1);
    EXPECT_EQ(read(4), one);
    // Three groups a block; in the first, row 3 at level 1 splits level 2 in two.
    ASSERT_EQ(one.size(), 3 * kBlocks);
    EXPECT_EQ(one[0], std::tuple(0, 4, 1, 5, false));
    // With row index 2 at level 1, the level 2 run ends at index 1 and starts again at index 3.
    // The level 3 group of this block is gone, so the block still counts three.
    EXPECT_EQ(one[1], std::tuple(1, 1, 2, 2, false));
    EXPECT_EQ(one[2], std::tuple(3, 3, 2, 4, false));
    EXPECT_EQ(one[3], std::tuple(6, 10, 1, 11, false));
    // The last block starts at row 119994; its level 3 row is offset 2, 119996, closed by 119997.
    EXPECT_EQ(one.last(), std::tuple(6 * kBlocks - 4, 6 * kBlocks - 4, 3, 6 * kBlocks - 3, false));

    // A summary row of a lower level, with deeper rows after it, still closes its group.
    XlsxFixture small;
    small.sheet(
        QStringLiteral("<sheetData><row r=\"2\" outlineLevel=\"2\"/><row r=\"3\" outlineLevel=\"2\"/>"
                       "<row r=\"4\" outlineLevel=\"1\" collapsed=\"1\"/><row r=\"5\" outlineLevel=\"2\"/>"
                       "</sheetData>"));
    Result<LumeraDocument> doc = XlsxReader::read(small.build());
    ASSERT_TRUE(doc.ok());
    const QList<OutlineGroup>& groups = doc.value().sheets[0].outlineGroups;
    ASSERT_EQ(groups.size(), 3);
    // File row 4, at level 1, is the summary of rows 2 and 3, so its collapsed mark belongs to
    // them and leaves the level 2 run at row 5 open.
    EXPECT_EQ(std::tuple(groups[1].startRow, groups[1].endRow, groups[1].level, groups[1].isCollapsed),
              std::tuple(1, 2, 2, true));
    EXPECT_EQ(std::tuple(groups[2].startRow, groups[2].endRow, groups[2].level, groups[2].isCollapsed),
              std::tuple(4, 4, 2, false));
}

} // namespace

// A group collapsed here (after Subtotals, say) is written as other programs
// write one: its rows hidden at their level, its summary row collapsed; and
// it reads back collapsed, its rows the group's to show again.
TEST(XlsxOutlineSparklines, CollapsedGroupsAreWrittenHiddenAndCollapsed) {
    Sheet sheet(QStringLiteral("Sheet1"), 20, 3);
    for (int r = 0; r < 6; ++r)
        sheet.cellPtr(r, 0)->setValue(QString::number(r));
    sheet.outlineGroups = {outlineGroup(1, 3, 4, true)};
    Result<QByteArray> bytes = XlsxWriter::write(LumeraDocument({sheet}));
    ASSERT_TRUE(bytes.ok());
    const QByteArray xml = TestPackage::read(bytes.value()).bytes.value(QStringLiteral("xl/worksheets/sheet1.xml"));
    // These are plain substring searches, so they also fix the order of the attributes as written.
    for (const char* row : {R"(<row r="2" hidden="1" outlineLevel="1">)", R"(<row r="4" hidden="1" outlineLevel="1">)",
                            R"(<row r="5" collapsed="1">)"})
        EXPECT_TRUE(xml.contains(row)) << row << "\n" << xml.toStdString();
    const LumeraDocument back = reopen(LumeraDocument({sheet}));
    ASSERT_EQ(back.sheets[0].outlineGroups.size(), 1);
    EXPECT_TRUE(back.sheets[0].outlineGroups[0].isCollapsed);
    // Rows hidden by the group must not turn up as rows hidden by themselves, or opening the group
    // would leave them hidden.
    EXPECT_TRUE(back.sheets[0].hiddenRows.isEmpty());
}
