/*
 * Checks how charts survive reading from and writing to xlsx, both for workbooks saved by the
 * project's own writer and for hand-written XML in the style of other programs. Data takes two
 * routes: a document built in memory goes through the writer and back through the reader, or a
 * fixture is filled with chart parts and drawing anchors, packed and read. In a fixture the chart
 * list comes first, because the anchors point into it by relationship number. Expected values are
 * mostly cell positions counted from zero, so the A1-style references in the XML appear one lower
 * in the assertions. Each test builds its own input, and what the reader dropped or changed is
 * checked through the document's list of notes.
 */
#include "../XlsxFixture.h"
#include "../XlsxTestPackage.h"
#include "io/xlsx/XlsxReader.h"
#include "io/xlsx/XlsxWriter.h"
#include "support/PackageDamage.h"
#include "support/QtPrinters.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// A failed write or read is recorded as a test failure and does not stop the run: an empty byte
// array goes to the reader, or a default document comes back. Callers that index into sheets or
// charts therefore check the sizes first or use value(0).
LumeraDocument reopen(const LumeraDocument& doc) {
    Result<QByteArray> bytes = XlsxWriter::write(doc);
    EXPECT_TRUE(bytes.ok());
    Result<LumeraDocument> back = XlsxReader::read(bytes.ok() ? bytes.value() : QByteArray());
    EXPECT_TRUE(back.ok());
    return back.ok() ? back.take() : LumeraDocument();
}

// Reads a fixture without going through the writer, so the result depends on the reader alone. As
// with reopen, failure is recorded and a default document is returned.
LumeraDocument open(const XlsxFixture& fixture) {
    Result<LumeraDocument> doc = XlsxReader::read(fixture.build());
    EXPECT_TRUE(doc.ok());
    return doc.ok() ? doc.take() : LumeraDocument();
}

// Cells count from zero, and rel is the number in the rId that links to a chart, counted from one.
// Both offsets in the end cell are zero, so the chart stops at that cell's top left corner and the
// cell itself is not covered: columns 4 to 12 give a width of 8, rows 2 to 18 a height of 16.
QString twoCellAnchor(int col, int row, int toCol, int toRow, int rel) {
    return QStringLiteral(
               "<xdr:twoCellAnchor><xdr:from><xdr:col>%1</xdr:col><xdr:colOff>0</xdr:colOff>"
               "<xdr:row>%2</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>%3</xdr:col>"
               "<xdr:colOff>0</xdr:colOff><xdr:row>%4</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>"
               "<xdr:graphicFrame><a:graphic><a:graphicData><c:chart r:id=\"rId%5\"/></a:graphicData>"
               "</a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor>")
        .arg(col)
        .arg(row)
        .arg(toCol)
        .arg(toRow)
        .arg(rel);
}

// An empty tx or cat leaves the whole element out, which is how a test asks for a chart without
// headers or categories. The extra XML goes between the two, where the chart schema expects fill,
// data points and trendline. The cached point count stays at 3 whatever the range, so a data block
// longer than that can only have come from the formula.
QString series(const QString& tx, const QString& cat, const QString& val, const QString& extra = {}) {
    return QStringLiteral("<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/>") +
           (tx.isEmpty() ? QString()
                         : QStringLiteral("<c:tx><c:strRef><c:f>%1</c:f></c:strRef></c:tx>").arg(tx)) +
           extra +
           (cat.isEmpty() ? QString()
                          : QStringLiteral("<c:cat><c:strRef><c:f>%1</c:f></c:strRef></c:cat>").arg(cat)) +
           QStringLiteral("<c:val><c:numRef><c:f>%1</c:f><c:numCache><c:ptCount val=\"3\"/></c:numCache>"
                          "</c:numRef></c:val></c:ser>")
               .arg(val);
}

} // namespace

// Every kind, with and without its switches, comes back as the record it was.
TEST(XlsxChartReader, ChartsSavedHereRoundTrip) {
    // The second name has a space and an apostrophe, so a reference to that sheet must be quoted,
    // with the apostrophe doubled, to be read back.
    LumeraDocument doc(QList<Sheet>{Sheet("Data", 30, 10), Sheet("It's mine", 30, 10)});
    QList<EmbeddedChart> charts;
    // Going through the enum's own list of cases means a chart type added there is covered without
    // a change here. Each type gives two entries, so the entry for type t and variant v sits at
    // index 2t + v.
    for (ChartType type : chartTypeRaw.allCases()) {
        for (int variant = 0; variant < 2; ++variant) {
            EmbeddedChart c;
            c.chartType = type;
            // The ampersand and angle brackets must be escaped on writing, or the chart part would
            // not be well-formed XML. The other variant checks that an empty title stays empty.
            c.title = variant ? QStringLiteral("Sales & <costs>") : QString();
            c.dataStartCol = 1, c.dataStartRow = 2, c.dataEndCol = 3, c.dataEndRow = 8;
            // The row grows with the number of charts already in the list (1, 4, 7 and so on), so
            // no two charts of the loop share a place and a mix-up of order shows in the
            // comparison.
            c.anchorCol = 5 + variant, c.anchorRow = 1 + 3 * int(charts.size());
            c.widthCols = 8, c.heightRows = 15 + variant;
            c.showLegend = variant == 0;
            c.showGridLines = variant == 1;
            c.showTrendline = variant == 1;
            // Variant 0 sets a type while its trendline is switched off, so the type has to
            // survive even though no trendline is shown.
            c.trendlineType = variant ? TrendlineType::MovingAverage : TrendlineType::Exponential;
            c.useSecondaryYAxis = variant == 1;
            c.hasHeaderRow = variant == 0;
            c.hasCategoryColumn = variant == 1;
            if (variant)
                c.colorPalette = {"112233", "AABBCC"};
            charts.append(c);
        }
    }
    // A block past the stored cells and one drawn backwards keep their corners.
    EmbeddedChart wide;
    // The sheet is made with 30 rows and 10 columns, so this block ends well outside it. The
    // corners must come back as they are, not cut to the sheet's size.
    wide.dataEndCol = 40, wide.dataEndRow = 900;
    EmbeddedChart reversed;
    reversed.chartType = ChartType::Area;
    // The start row lies below the end row. Chart references are normally written from the upper
    // to the lower cell, so the comparison fails if the corners come back sorted.
    reversed.dataStartRow = 5, reversed.dataEndRow = 1;
    charts << wide << reversed;
    doc.sheets[0].charts = charts;
    // Index 3 is the second chart type with variant 1, so it brings the escaped title, the
    // trendline and the custom palette to the sheet whose name needs quoting.
    doc.sheets[1].charts = {charts[3]};
    const LumeraDocument back = reopen(doc);
    ASSERT_EQ(back.sheets.size(), 2);
    ASSERT_EQ(back.sheets[0].charts.size(), charts.size());
    for (qsizetype i = 0; i < charts.size(); ++i) {
        // The index in the trace tells which type and variant failed: halve it for the type, and
        // the remainder is the variant.
        SCOPED_TRACE(i);
        EXPECT_EQ(back.sheets[0].charts[i], charts[i]);
    }
    EXPECT_EQ(back.sheets[1].charts, QList<EmbeddedChart>{charts[3]});
}

// Another program's charts: kind, series block, title, legend, colours,
// trendline and place; what our record cannot hold is skipped.
TEST(XlsxChartReader, OtherProgramsChartsKeepTheirSeries) {
    // Seven chart parts go in and four charts are expected out. The sheet has no cells at all, so
    // header row, category column and data block have to be worked out from the references in the
    // series.
    XlsxFixture f;
    f.sheet("<sheetData/>", "My Data");
    const QString barSeries =
        series("'My Data'!$B$1", "'My Data'!$A$2:$A$4", "'My Data'!$B$2:$B$4",
               "<c:spPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></c:spPr>") +
        series("'My Data'!$C$1", "'My Data'!$A$2:$A$4", "'My Data'!$C$2:$C$4");
    // A chart's place in this list decides its relationship number: the first is rId1, the seventh
    // rId7. Putting a chart in the middle shifts the numbers used by the anchors below as well as
    // the order of the results.
    f.sheets[0].charts = {
        // 1: a clustered bar chart with a title and legend
        "<c:chart><c:title><c:tx><c:rich><a:p><a:r><a:t>Q</a:t></a:r><a:r><a:t>1</a:t></a:r></a:p></c:rich></"
        "c:tx>"
        "</c:title><c:plotArea><c:barChart><c:barDir val=\"col\"/>" +
            barSeries +
            "<c:axId val=\"7\"/><c:axId val=\"8\"/></c:barChart><c:catAx/><c:valAx><c:axId val=\"8\"/>"
            "<c:majorGridlines/></c:valAx></c:plotArea><c:legend/></c:chart>",
        // 2: a line chart without category or header, with a trendline
        "<c:chart><c:plotArea><c:lineChart>" +
            series("", "", "'My Data'!$D$5:$D$9",
                   "<c:trendline><c:trendlineType val=\"exp\"/></c:trendline>") +
            "</c:lineChart></c:plotArea></c:chart>",
        // 3: bar and line on two axes
        "<c:chart><c:plotArea><c:barChart>" + series("", "$A$2:$A$4", "$B$2:$B$4") +
            "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart><c:lineChart>" +
            series("", "$A$2:$A$4", "$C$2:$C$4") +
            "<c:axId val=\"3\"/><c:axId val=\"4\"/></c:lineChart></c:plotArea></c:chart>",
        // 4: a scatter chart
        "<c:chart><c:plotArea><c:scatterChart><c:ser><c:tx><c:strRef><c:f>'My Data'!$F$1</c:f></c:strRef>"
        "</c:tx><c:xVal><c:numRef><c:f>'My Data'!$E$2:$E$6</c:f></c:numRef></c:xVal><c:yVal><c:numRef>"
        "<c:f>'My Data'!$F$2:$F$6</c:f></c:numRef></c:yVal></c:ser></c:scatterChart></c:plotArea></c:chart>",
        // 5: a radar chart, a kind of its own: skipped
        "<c:chart><c:plotArea><c:radarChart>" + series("", "", "$B$2:$B$4") +
            "</c:radarChart></c:plotArea></c:chart>",
        // 6: series on another sheet: skipped
        "<c:chart><c:plotArea><c:pieChart>" + series("", "", "Other!$B$2:$B$4") +
            "</c:pieChart></c:plotArea></c:chart>",
        // 7: a series in a row: skipped
        "<c:chart><c:plotArea><c:areaChart>" + series("", "", "$B$2:$E$2") +
            "</c:areaChart></c:plotArea></c:chart>",
    };
    // For k = 3 this produces exactly the text of twoCellAnchor(4, 5, 12, 21, 4), which the
    // replacement below searches for. If the numbers here change, that search finds nothing and
    // chart 4 silently keeps its two-cell anchor.
    for (int k = 0; k < f.sheets[0].charts.size(); ++k)
        f.sheets[0].drawing += twoCellAnchor(4, 2 + k, 12, 18 + k, k + 1);
    // A one-cell anchor sized in EMU, and an anchor whose chart part is missing.
    f.sheets[0].drawing.replace(
        twoCellAnchor(4, 5, 12, 21, 4),
        "<xdr:oneCellAnchor><xdr:from><xdr:col>2</xdr:col><xdr:row>3</xdr:row></xdr:from>"
        "<xdr:ext cx=\"3048000\" cy=\"1905000\"/><xdr:graphicFrame><a:graphic>"
        "<a:graphicData><c:chart r:id=\"rId4\"/></a:graphicData></a:graphic>"
        "</xdr:graphicFrame><xdr:clientData/></xdr:oneCellAnchor>");
    // The fixture has no chart for rId99. This anchor must not stop the others from being read,
    // and it adds one to the count of unreadable charts.
    f.sheets[0].drawing += twoCellAnchor(0, 0, 3, 3, 99);

    const LumeraDocument doc = open(f);
    const QList<EmbeddedChart>& charts = doc.sheets[0].charts;
    ASSERT_EQ(charts.size(), 4);

    const EmbeddedChart& bar = charts[0];
    EXPECT_EQ(bar.chartType, ChartType::Bar);
    // The title is stored as two text runs, "Q" and "1", which have to be joined without a space.
    EXPECT_EQ(bar.title, "Q1");
    EXPECT_TRUE(bar.showLegend);
    EXPECT_TRUE(bar.showGridLines);
    EXPECT_TRUE(bar.hasHeaderRow);
    EXPECT_TRUE(bar.hasCategoryColumn);
    // The block is the union of all references: names in B1 and C1, categories in A2:A4 and values
    // in B2:C4 span A1:C4, which is columns 0 to 2 and rows 0 to 3.
    EXPECT_EQ((QList<int>{bar.dataStartCol, bar.dataStartRow, bar.dataEndCol, bar.dataEndRow}),
              (QList<int>{0, 0, 2, 3}));
    EXPECT_EQ((QList<int>{bar.anchorCol, bar.anchorRow, bar.widthCols, bar.heightRows}),
              (QList<int>{4, 2, 8, 16}));
    // Only the first series has a fill of its own. The second takes the default colour for its own
    // position, not the first default colour.
    EXPECT_EQ(bar.colorPalette, (QStringList{"FF0000", defaultChartPalette()[1]}));

    const EmbeddedChart& line = charts[1];
    EXPECT_EQ(line.chartType, ChartType::Line);
    EXPECT_FALSE(line.hasHeaderRow);
    EXPECT_FALSE(line.hasCategoryColumn);
    EXPECT_FALSE(line.showLegend);
    EXPECT_TRUE(line.showTrendline);
    EXPECT_EQ(line.trendlineType, TrendlineType::Exponential);
    // D5:D9 becomes column 3, rows 4 to 8. With no name and no category reference, the block is
    // not widened upwards or to the left.
    EXPECT_EQ((QList<int>{line.dataStartCol, line.dataStartRow, line.dataEndCol, line.dataEndRow}),
              (QList<int>{3, 4, 3, 8}));
    EXPECT_EQ(line.colorPalette, defaultChartPalette());

    EXPECT_EQ(charts[2].chartType, ChartType::Combo);
    // The bar group uses axes 1 and 2 and the line group axes 3 and 4; that difference is what
    // marks the second axis. These references carry no sheet name and are taken to mean the
    // chart's own sheet.
    EXPECT_TRUE(charts[2].useSecondaryYAxis);
    EXPECT_EQ(charts[2].dataEndCol, 2);

    // The x values in E2:E6 act as the category column and the name in F1 as the header, giving
    // E1:F6. Its anchor gives a size in EMU, at 9525 to the pixel: 3048000 is 320 pixels and
    // 1905000 is 200. Dividing 200 by 24 gives 8.33, which rounds to 8 rows.
    const EmbeddedChart& scatter = charts[3];
    EXPECT_EQ(scatter.chartType, ChartType::Scatter);
    EXPECT_EQ(
        (QList<int>{scatter.dataStartCol, scatter.dataStartRow, scatter.dataEndCol, scatter.dataEndRow}),
        (QList<int>{4, 0, 5, 5}));
    // 320 by 200 pixels: five columns of the format's default 64 and eight rows of 24 (18 points), rounded.
    EXPECT_EQ((QList<int>{scatter.anchorCol, scatter.anchorRow, scatter.widthCols, scatter.heightRows}),
              (QList<int>{2, 3, 5, 8}));
    EXPECT_NE(charts[0].id, charts[1].id);
    // What was skipped is named for the open's note.
    EXPECT_EQ(doc.notKept, (QStringList{"1 radar chart", "3 charts Lumera cannot read"}));
}

// Pictures and shapes are not read, and some kinds are drawn as another:
// each is counted for the open's note; a chart kept as it was is not.
TEST(XlsxChartReader, WhatIsNotReadOrNotKeptAsItIsIsNamed) {
    // Nine charts go in, and the fifth, the bubble chart, is dropped. Results after it therefore
    // move down by one: the flat bar made from the 3-D chart is input 8 but index 6.
    XlsxFixture f;
    f.sheet("<sheetData/>", "Data");
    const QString one = series("", "$A$2:$A$4", "$B$2:$B$4");
    const QString plot = "<c:chart><c:plotArea>%1</c:plotArea></c:chart>";
    f.sheets[0].charts = {
        plot.arg("<c:doughnutChart>" + one + "<c:holeSize val=\"50\"/></c:doughnutChart>"),
        plot.arg("<c:barChart><c:barDir val=\"bar\"/>" + one + "</c:barChart>"),
        plot.arg("<c:ofPieChart><c:ofPieType val=\"bar\"/>" + one + "</c:ofPieChart>"),
        plot.arg("<c:barChart>" + one + "</c:barChart><c:areaChart>" + series("", "$A$2:$A$4", "$C$2:$C$4") +
                 "</c:areaChart>"),
        plot.arg("<c:bubbleChart>" + one + "</c:bubbleChart>"),
        plot.arg("<c:barChart><c:barDir val=\"col\"/>" + one + "</c:barChart>"),
        plot.arg("<c:doughnutChart>" + one + "</c:doughnutChart>"),
        plot.arg("<c:view3D/><c:bar3DChart><c:barDir val=\"col\"/>" + one + "</c:bar3DChart>"),
        plot.arg("<c:pie3DChart>" + one + "</c:pie3DChart>"),
    };
    for (int k = 0; k < f.sheets[0].charts.size(); ++k)
        f.sheets[0].drawing += twoCellAnchor(4, 2 + k, 12, 18 + k, k + 1);
    // The smallest useful anchor, one pixel square at the top left cell, into which each kind of
    // drawing object is placed. Position and size play no part in the counting.
    const QString at = "<xdr:oneCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:row>0</xdr:row></xdr:from>"
                       "<xdr:ext cx=\"9525\" cy=\"9525\"/>%1<xdr:clientData/></xdr:oneCellAnchor>";
    // Four objects must count as two pictures and two shapes. The alternate content holds the same
    // shape twice, once as a choice and once as a fallback, and counts once. The group counts as
    // one shape, and the picture inside it is not added to the pictures.
    f.sheets[0].drawing +=
        at.arg("<xdr:pic><xdr:nvPicPr/></xdr:pic>") + at.arg("<xdr:pic/>") +
        at.arg("<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
               "<mc:Choice Requires=\"a14\"><xdr:sp/></mc:Choice><mc:Fallback><xdr:sp/></mc:Fallback>"
               "</mc:AlternateContent>") +
        at.arg("<xdr:grpSp><xdr:sp/><xdr:pic/></xdr:grpSp>");

    const LumeraDocument doc = open(f);
    const QList<EmbeddedChart>& charts = doc.sheets[0].charts;
    ASSERT_EQ(charts.size(), 8); // all but the bubble chart
    EXPECT_EQ(charts[0].chartType, ChartType::Pie);
    EXPECT_EQ(charts[1].chartType, ChartType::Bar);
    EXPECT_EQ(charts[6].chartType, ChartType::Bar);
    EXPECT_EQ(charts[7].chartType, ChartType::Pie);
    // The order of the notes is compared too: pictures and shapes come first although they stand
    // last in the drawing, then the chart kinds in the order they were first met. Notes of one
    // kind are added up, so the two doughnuts share a line, as do the two 3-D charts. The plain
    // upright bar chart adds nothing.
    EXPECT_EQ(doc.notKept, (QStringList{"2 pictures", "2 shapes", "2 doughnut charts (kept as pie charts)",
                                        "1 horizontal bar chart (kept with upright bars)",
                                        "1 bar-of-pie chart (kept as one pie)",
                                        "1 chart of several kinds (kept as one kind)", "1 bubble chart",
                                        "2 3-D charts (kept flat)"}));
    // Saved here and read again, the workbook holds nothing it does not keep.
    EXPECT_TRUE(reopen(doc).notKept.isEmpty());
}

// A part of a sheet's drawing or comments that cannot be read is left out
// and named; everything else opens. Charts: 4 in, 3 out, and the note says why.
TEST(XlsxChartReader, DamagedPartsBesideTheSheetAreNamed) {
    XlsxFixture f;
    f.sheet("<sheetData/>", "Data");
    f.sheets[0].comments = R"(<comment ref="A1" authorId="0"><text><t>kept</t></text></comment>)";
    for (int k = 0; k < 4; ++k) {
        f.sheets[0].charts.append("<c:chart><c:plotArea><c:barChart>" + series("", "$A$2:$A$4", "$B$2:$B$4") +
                                  "</c:barChart></c:plotArea></c:chart>");
        f.sheets[0].drawing += twoCellAnchor(4, 2 + 20 * k, 12, 18 + 20 * k, k + 1);
    }
    // Packed once, and every case below damages one part of this same package, so damage from one
    // case cannot carry over into the next.
    const QByteArray whole = f.build();
    // Names the part to damage, the numbers of charts and comments that must be left, and the
    // words by which the note describes what was lost.
    struct Case {
        const char* part;
        qsizetype charts;
        qsizetype comments;
        const char* held;
    };
    // The counts follow what hangs on each part. Losing one chart costs only that chart, while
    // losing the drawing or its links costs all four. The sheet's own links lead to both the
    // drawing and the comments, so both are gone in that case.
    const Case cases[] = {
        {"xl/charts/chart1_2.xml", 3, 1, "a chart of sheet “Data”"},
        {"xl/drawings/drawing1.xml", 0, 1, "the charts and pictures of sheet “Data”"},
        {"xl/drawings/_rels/drawing1.xml.rels", 0, 1, "the links to the charts and pictures of sheet “Data”"},
        {"xl/worksheets/_rels/sheet1.xml.rels", 0, 0, "the links to the comments and drawings of sheet “Data”"},
        {"xl/comments1.xml", 4, 0, "the comments of sheet “Data”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        Result<LumeraDocument> doc = XlsxReader::read(packagedamage::withWrongCrc(whole, c.part));
        // A damaged side part must not fail the open as a whole. The assertion also guards the
        // calls to value() below.
        ASSERT_TRUE(doc.ok()) << doc.error().description.toStdString();
        EXPECT_EQ(doc.value().sheets[0].charts.size(), c.charts);
        EXPECT_EQ(doc.value().sheets[0].cellComments.size(), c.comments);
        EXPECT_EQ(doc.value().notKept,
                  QStringList(QStringLiteral("the damaged part %1 (%2)").arg(c.part, QString::fromUtf8(c.held))));
    }
    // The control case: undamaged, the same fixture gives all four charts and no note, so the
    // losses above come from the damage alone.
    const LumeraDocument intact = open(f);
    EXPECT_EQ(intact.sheets[0].charts.size(), 4);
    EXPECT_TRUE(intact.notKept.isEmpty());
}

namespace {

// Unlike twoCellAnchor, the end point may lie inside its last cell, with offsets in EMU from that
// cell's top left corner. The start offsets stay at zero.
QString anchorWithOffsets(int col, int row, int toCol, qint64 toColOff, int toRow, qint64 toRowOff, int rel) {
    return QStringLiteral(
               "<xdr:twoCellAnchor><xdr:from><xdr:col>%1</xdr:col><xdr:colOff>0</xdr:colOff>"
               "<xdr:row>%2</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>%3</xdr:col>"
               "<xdr:colOff>%4</xdr:colOff><xdr:row>%5</xdr:row><xdr:rowOff>%6</xdr:rowOff></xdr:to>"
               "<xdr:graphicFrame><a:graphic><a:graphicData><c:chart r:id=\"rId%7\"/></a:graphicData>"
               "</a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor>")
        .arg(col)
        .arg(row)
        .arg(toCol)
        .arg(toColOff)
        .arg(toRow)
        .arg(toRowOff)
        .arg(rel);
}

// Fill and stroke get separate colours so that a test can tell which of them the reader picked.
// The stroke width is in EMU, about one and a half points.
QString lineSeries(const QString& val, const QString& fill, const QString& line) {
    return series("", "$A$2:$A$7", val,
                  "<c:spPr><a:solidFill><a:srgbClr val=\"" + fill +
                      "\"/></a:solidFill><a:ln w=\"19080\">"
                      "<a:solidFill><a:srgbClr val=\"" +
                      line + "\"/></a:solidFill></a:ln></c:spPr>");
}

} // namespace

// Charts as another program saves ours back: anchors end inside their last
// cell, lines carry their colour in their stroke, bars come clustered, and
// the combo's line group sits on axes of its own.
TEST(XlsxChartReader, ChartsSavedBackByAnotherProgram) {
    XlsxFixture f;
    f.sheet("<sheetData/>", "Data");
    // Both line series share the fill 99CCFF and differ only in their strokes, so a reader that
    // took the fill would give two equal colours. In the third chart the axis numbers of the two
    // groups have nothing in common, which puts the line on a second axis.
    f.sheets[0].charts = {
        "<c:chart><c:plotArea><c:lineChart><c:grouping val=\"standard\"/>" +
            lineSeries("$B$2:$B$7", "99CCFF", "4285F4") + lineSeries("$C$2:$C$7", "99CCFF", "EA4335") +
            "</c:lineChart></c:plotArea></c:chart>",
        "<c:chart><c:plotArea><c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/>" +
            series("", "$A$2:$A$7", "$B$2:$B$7") + series("", "$A$2:$A$7", "$C$2:$C$7") +
            "<c:gapWidth val=\"100\"/><c:overlap val=\"-27\"/></c:barChart></c:plotArea></c:chart>",
        "<c:chart><c:plotArea><c:barChart><c:grouping val=\"stacked\"/>" +
            series("", "$A$2:$A$7", "$B$2:$B$7") +
            "<c:axId val=\"2209063\"/><c:axId val=\"92764861\"/></c:barChart><c:lineChart>"
            "<c:grouping val=\"stacked\"/>" +
            series("", "$A$2:$A$7", "$C$2:$C$7") +
            "<c:axId val=\"56724031\"/><c:axId val=\"90618534\"/></c:lineChart></c:plotArea></c:chart>",
    };
    // A column of the sheet is 952,500 EMU and a row 304,800 here; the other
    // program measured its cells larger, so its offsets pass ours.
    f.sheets[0].drawing = anchorWithOffsets(4, 2, 12, 952000, 19, 304200, 1) +
                          anchorWithOffsets(0, 11, 5, 1387800, 28, 304560, 2) +
                          anchorWithOffsets(2, 30, 4, 476250, 40, 0, 3);

    const LumeraDocument doc = open(f);
    const QList<EmbeddedChart>& charts = doc.sheets[0].charts;
    ASSERT_EQ(charts.size(), 3);
    struct Place {
        int col, row, width, height;
    };
    // Width is the difference in columns plus the part of the last one covered, rounded. The first
    // chart runs from column 4 to 12 and covers nearly all of column 12, so 8 becomes 9; rows 2 to
    // 19 likewise give 18. The third ends 476250 EMU into a column of 952500, exactly half, so 2.5
    // rounds up to 3, while its zero row offset leaves 10.
    const Place places[] = {{4, 2, 9, 18}, {0, 11, 6, 18}, {2, 30, 3, 10}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const EmbeddedChart& c = charts[i];
        EXPECT_EQ((QList<int>{c.anchorCol, c.anchorRow, c.widthCols, c.heightRows}),
                  (QList<int>{places[i].col, places[i].row, places[i].width, places[i].height}));
    }
    EXPECT_EQ(charts[0].chartType, ChartType::Line);
    EXPECT_EQ(charts[0].colorPalette, (QStringList{"4285F4", "EA4335"}));
    EXPECT_EQ(charts[1].chartType, ChartType::Bar);
    EXPECT_EQ(charts[1].grouping, ChartGrouping::Clustered);
    EXPECT_EQ(charts[1].barOverlap, -27);
    EXPECT_EQ(charts[1].barGapWidth, 100);
    EXPECT_EQ(charts[1].dataEndCol, 2);
    EXPECT_EQ(charts[2].chartType, ChartType::Combo);
    EXPECT_TRUE(charts[2].useSecondaryYAxis);

    // A chart saved here keeps its place through another program's anchors.
    LumeraDocument mine(QList<Sheet>{Sheet("Data", 30, 10)});
    EmbeddedChart chart;
    chart.anchorCol = 4, chart.anchorRow = 2, chart.widthCols = 9, chart.heightRows = 18;
    mine.sheets[0].charts = {chart};
    // Column 5 and row 3 lie under the chart and get sizes of their own. The place must still come
    // back in the same number of cells, so uneven cells may not distort the conversion to an
    // anchor and back.
    mine.sheets[0].columnWidths = {{5, 30}};
    mine.sheets[0].rowHeights = {{3, 40}};
    // value(0) gives a default chart if none came back, so a loss shows as a failed comparison and
    // not as an access past the end of the list.
    const EmbeddedChart back = reopen(mine).sheets[0].charts.value(0);
    EXPECT_EQ((QList<int>{back.anchorCol, back.anchorRow, back.widthCols, back.heightRows}),
              (QList<int>{4, 2, 9, 18}));
}

// Another program's chart is saved with the meaning it had: its bars beside
// one another or stacked to the whole, its areas each from the axis, its gap
// and overlap, its slice colours and its dots.
TEST(XlsxChartReader, OtherProgramsGroupingGapAndColoursAreSavedAsRead) {
    XlsxFixture f;
    f.sheet("<sheetData/>", "Data");
    const QString two = series("", "$A$2:$A$7", "$B$2:$B$7") + series("", "$A$2:$A$7", "$C$2:$C$7");
    // Builds the colour of a single pie slice, where i is the slice's position counted from zero.
    // Positions may be skipped, which the pie chart below makes use of.
    const auto slice = [](int i, const char* color) {
        return QStringLiteral("<c:dPt><c:idx val=\"%1\"/><c:spPr><a:solidFill><a:srgbClr val=\"%2\"/>"
                              "</a:solidFill></c:spPr></c:dPt>")
            .arg(i)
            .arg(QLatin1String(color));
    };
    // The numbers in the output's part names follow this order from one, and the cases further
    // down rely on it. The fourth chart has no grouping element and must be treated as clustered.
    // The scatter chart hides its line, so its only colour is that of the marker.
    f.sheets[0].charts = {
        "<c:chart><c:plotArea><c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/>" + two +
            "<c:gapWidth val=\"219\"/><c:overlap val=\"-27\"/></c:barChart></c:plotArea></c:chart>",
        "<c:chart><c:plotArea><c:areaChart><c:grouping val=\"standard\"/>" + two +
            "</c:areaChart></c:plotArea></c:chart>",
        "<c:chart><c:plotArea><c:barChart><c:grouping val=\"percentStacked\"/>" + two +
            "<c:overlap val=\"100\"/></c:barChart></c:plotArea></c:chart>",
        "<c:chart><c:plotArea><c:barChart>" + two + "</c:barChart></c:plotArea></c:chart>", // clustered
        "<c:chart><c:plotArea><c:pieChart><c:varyColors val=\"1\"/>" +
            series("", "$A$2:$A$5", "$B$2:$B$5",
                   slice(0, "FF0000") + slice(2, "00FF00") + slice(3, "0000FF")) +
            "</c:pieChart></c:plotArea></c:chart>",
        "<c:chart><c:plotArea><c:scatterChart><c:ser><c:spPr><a:ln><a:noFill/></a:ln></c:spPr><c:marker>"
        "<c:symbol val=\"circle\"/><c:spPr><a:solidFill><a:srgbClr val=\"AA5500\"/></a:solidFill></c:spPr>"
        "</c:marker><c:xVal><c:numRef><c:f>$A$2:$A$7</c:f></c:numRef></c:xVal><c:yVal><c:numRef>"
        "<c:f>$B$2:$B$7</c:f></c:numRef></c:yVal></c:ser></c:scatterChart></c:plotArea></c:chart>",
    };
    for (int k = 0; k < f.sheets[0].charts.size(); ++k)
        f.sheets[0].drawing += twoCellAnchor(4, 20 * k, 10, 20 * k + 15, k + 1);
    LumeraDocument doc = open(f);
    ASSERT_EQ(doc.sheets[0].charts.size(), 6);
    // Slices 0, 2 and 3 have colours and slice 1 has none, so the gap is filled with the default
    // for position 1. Closing it up would move the later colours to the wrong slices.
    EXPECT_EQ(doc.sheets[0].charts[4].colorPalette,
              (QStringList{"FF0000", defaultChartPalette()[1], "00FF00", "0000FF"}));
    EXPECT_EQ(doc.sheets[0].charts[5].colorPalette, QStringList{"AA5500"});

    Result<QByteArray> bytes = XlsxWriter::write(doc);
    ASSERT_TRUE(bytes.ok());
    const TestPackage p = TestPackage::read(bytes.value());
    // The explicit return type matters: without it the lambda would return a copy of the node, and
    // the pointers collected in slices below would point into a temporary that is already gone.
    const auto plot = [&p](int k) -> const XmlNode& {
        return p.xml(QStringLiteral("xl/charts/chart%1.xml").arg(k)).at("c:chart/c:plotArea");
    };
    struct Case {
        int chart;
        const char* group;
        const char* grouping;
        const char* gap;     // empty: not written
        const char* overlap; // empty: not written
    };
    // These check the written XML itself, since a round trip alone would not notice a mistake that
    // the writer and the reader share. Chart 4 came in without a grouping and is now written as
    // clustered, while gaps and overlaps that were absent stay absent.
    const Case cases[] = {
        {1, "c:barChart", "clustered", "219", "-27"},
        {2, "c:areaChart", "standard", "", ""},
        {3, "c:barChart", "percentStacked", "", "100"},
        {4, "c:barChart", "clustered", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chart);
        const XmlNode& group = plot(c.chart).at(c.group);
        EXPECT_EQ(group.at("c:grouping").attr("val"), c.grouping);
        EXPECT_EQ(group.at("c:gapWidth").attr("val"), c.gap);
        EXPECT_EQ(group.at("c:overlap").attr("val"), c.overlap);
    }
    // Three coloured slices were read but four are written, because the palette now holds the
    // default colour for slice 1 as well.
    const QList<const XmlNode*> slices = plot(5).at("c:pieChart/c:ser").all("c:dPt");
    ASSERT_EQ(slices.size(), 4);
    EXPECT_EQ(slices[0]->at("c:spPr/a:solidFill/a:srgbClr").attr("val"), "FF0000");
    EXPECT_EQ(slices[3]->at("c:spPr/a:solidFill/a:srgbClr").attr("val"), "0000FF");
    EXPECT_EQ(plot(6).at("c:scatterChart/c:ser/c:marker/c:spPr/a:solidFill/a:srgbClr").attr("val"), "AA5500");

    // Saved here and opened again, the same charts come back.
    const LumeraDocument back = reopen(doc);
    EXPECT_EQ(back.sheets[0].charts, doc.sheets[0].charts);
}

// Anchors past what a sheet shows, all on one chart, and drawings named
// again and again: each part is read once and the anchors stop at the cap.
TEST(XlsxChartReader, ManyAnchorsAndDrawingsOnOneChart) {
    XlsxFixture f;
    f.sheet("<sheetData/>", "Data");
    f.sheets[0].charts = {"<c:chart><c:plotArea><c:barChart>" + series("", "$A$2:$A$4", "$B$2:$B$4") +
                          "</c:barChart></c:plotArea></c:chart>"};
    // All 1500 anchors point to the single chart rId1. Each row number equals the anchor's index,
    // so the row of the last kept chart shows where reading stopped.
    for (int i = 0; i < 1500; ++i)
        f.sheets[0].drawing += twoCellAnchor(i % 20, i, i % 20 + 2, i + 3, 1);
    // Names the drawing 50 times over. Were it read each time, 75,000 anchors would be counted and
    // the note would speak of 74,000 charts left out; the expected 500 is what one reading gives.
    f.sheets[0].drawingRelationships = 50;
    const LumeraDocument doc = open(f);
    const QList<EmbeddedChart>& charts = doc.sheets[0].charts;
    ASSERT_EQ(charts.size(), 1000);
    // The charts share one chart part but must not share an id, so a set of the ids has to be as
    // large as the list.
    QSet<QUuid> ids;
    for (const EmbeddedChart& c : charts)
        ids.insert(c.id);
    EXPECT_EQ(ids.size(), 1000);
    // With the first 1000 kept in drawing order, the last one is index 999, which was placed at
    // row 999.
    EXPECT_EQ(charts.last().anchorRow, 999);
    EXPECT_EQ(doc.notKept, QStringList("500 charts past the first 1,000 of a sheet"));
}

// A combo of two bar series and a line keeps each series' kind through a
// save: both bars in the bar group, the line in the line group.
TEST(XlsxChartReader, ComboSeriesKeepTheirKinds) {
    // Both groups use the same axes 1 and 2 here, so the bars and the line can be told apart only
    // by the group they stand in, not by a second axis.
    XlsxFixture f;
    f.sheet("<sheetData/>", "Data");
    f.sheets[0].charts = {
        "<c:chart><c:plotArea><c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/>" +
        series("", "$A$2:$A$4", "$B$2:$B$4") + series("", "$A$2:$A$4", "$C$2:$C$4") +
        "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart><c:lineChart>" + series("", "$A$2:$A$4", "$D$2:$D$4") +
        "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:lineChart></c:plotArea></c:chart>"};
    f.sheets[0].drawing = twoCellAnchor(5, 1, 10, 15, 1);
    const LumeraDocument doc = open(f);
    ASSERT_EQ(doc.sheets[0].charts.size(), 1);
    const EmbeddedChart& combo = doc.sheets[0].charts[0];
    EXPECT_EQ(combo.chartType, ChartType::Combo);
    // The kinds are held as a count: the first two series are bars and the one after them is a
    // line.
    EXPECT_EQ(combo.comboBarSeries, 2);

    Result<QByteArray> bytes = XlsxWriter::write(doc);
    ASSERT_TRUE(bytes.ok());
    const QByteArray chart = TestPackage::read(bytes.value()).bytes.value(QStringLiteral("xl/charts/chart1.xml"));
    // Splits the XML at the start of the line group and counts the series on either side, which
    // also requires the bar group to be written first. A missing group gives -1, and the check
    // stops the test before the split is used.
    const qsizetype lineAt = chart.indexOf("<c:lineChart>");
    ASSERT_GT(lineAt, 0) << chart.toStdString();
    EXPECT_EQ(chart.left(lineAt).count("<c:ser>"), 2) << "two bar series";
    EXPECT_EQ(chart.mid(lineAt).count("<c:ser>"), 1) << "one line";
    // Read back by another program, which skips our own record, and by us.
    QByteArray stripped = chart;
    // The 11 is the length of the closing tag, so that the tag is removed along with the rest of
    // the block. What stays is the standard chart XML alone.
    stripped.replace(stripped.indexOf("<c:extLst>"), stripped.indexOf("</c:extLst>") + 11 - stripped.indexOf("<c:extLst>"),
                     "");
    XlsxFixture g;
    g.sheet("<sheetData/>", "Data");
    // Cuts out the text from the opening chart tag up to the end of the chart space, the same form
    // in which the other tests hand their charts to a fixture.
    g.sheets[0].charts = {QString::fromUtf8(stripped.mid(stripped.indexOf("<c:chart>"),
                                                         stripped.indexOf("</c:chartSpace>") - stripped.indexOf("<c:chart>")))};
    g.sheets[0].drawing = twoCellAnchor(5, 1, 10, 15, 1);
    // With the extension block gone, the count of two can come only from the series in the bar
    // group. The last line keeps the block and expects the whole record back unchanged.
    EXPECT_EQ(open(g).sheets[0].charts.value(0).comboBarSeries, 2);
    EXPECT_EQ(reopen(doc).sheets[0].charts.value(0), combo);
}
