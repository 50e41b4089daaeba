// Tables, drawings, shapes, markup compatibility, revisions and comment
// offsets of the body reader.
#include "support/DocxFixture.h"
#include "orvex/docx/DocxXMLParser.h"
#include "orvex/model/DocumentImageStore.h"

#include "formatkit/OOXMLArchive.h"

using namespace orvex;
using namespace docxfixture;

namespace {

// The tcPr element is written even when its content is empty, so an empty argument tests a cell
// with empty properties, not one without them.
QByteArray cell(const QByteArray& tcPr, const QByteArray& content) {
    return "<w:tc><w:tcPr>" + tcPr + "</w:tcPr>" + content + "</w:tc>";
}

// Reads a document with one single-cell table and returns that cell. The checks are EXPECT, since
// ASSERT cannot be used in a function that returns a value. If the table is absent the result is a
// default cell, so the caller's comparison runs without touching a null table.
TableCell onlyCell(const QByteArray& tcPr) {
    const auto doc = readBody("<w:tbl><w:tr>" + cell(tcPr, p(r("x"))) + "</w:tr></w:tbl>");
    EXPECT_EQ(doc.blocks.size(), 1u);
    const DocTable* table = doc.blocks.empty() ? nullptr : doc.blocks[0].table();
    return table && !table->rows.empty() && !table->rows[0].cells.empty() ? table->rows[0].cells[0] : TableCell();
}

// The relationship id rImg leads to media/a.png, whose content is just the three bytes "PNG". The
// comment offset test takes these two entries by index, so their number and order matter there.
const Parts kImageParts{{"word/_rels/document.xml.rels", relsXml(rel("rImg", "image", "media/a.png"))},
                        {"word/media/a.png", "PNG"}};

QByteArray picture(const QByteArray& container) { return "<w:r><w:drawing>" + container + "</w:drawing></w:r>"; }
// The picture reference alone, without extent, position or wrap. Tests put those in front of it
// inside an inline or anchor element, which is why the size must be known before the blip is read.
const QByteArray kBlip = R"(<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed="rImg"/>)"
                         R"(</pic:blipFill></pic:pic></a:graphicData></a:graphic>)";

// Returns a copy of the single image in the single paragraph, or a default ImageRun when the run
// is missing or of another kind, so that a failed read shows up as a failed expectation and not as
// a crash.
ImageRun onlyImage(const QByteArray& drawing) {
    const auto doc = readBody(p(picture(drawing)), kImageParts);
    const auto runs = doc.paragraphs().empty() ? std::vector<Run>() : doc.paragraphs()[0].runs;
    EXPECT_EQ(runs.size(), 1u);
    return !runs.empty() && runs[0].as<ImageRun>() ? *runs[0].as<ImageRun>() : ImageRun();
}

} // namespace

TEST(DocxTables, CellProperties) {
    // Widths of type dxa are twentieths of a point: 2880 / 20 = 144. A missing type counts as dxa,
    // while pct and auto give no width.
    EXPECT_EQ(onlyCell(R"(<w:tcW w:w="2880" w:type="dxa"/>)").width, 144.0);
    EXPECT_EQ(onlyCell(R"(<w:tcW w:w="2880"/>)").width, 144.0);
    EXPECT_EQ(onlyCell(R"(<w:tcW w:w="5000" w:type="pct"/>)").width, std::nullopt);
    EXPECT_EQ(onlyCell(R"(<w:tcW w:w="0" w:type="auto"/>)").width, std::nullopt);
    using M = TableCell::VerticalMerge;
    // vMerge without a value continues the merge above. Only the exact lower-case "restart" starts
    // a new one, so "Restart" also continues, and a cell without the element has no merge state at
    // all.
    EXPECT_EQ(onlyCell("<w:vMerge/>").verticalMerge, M::Continues);
    EXPECT_EQ(onlyCell(R"(<w:vMerge w:val="restart"/>)").verticalMerge, M::Restart);
    EXPECT_EQ(onlyCell(R"(<w:vMerge w:val="Restart"/>)").verticalMerge, M::Continues);
    EXPECT_EQ(onlyCell("").verticalMerge, std::nullopt);
    // Whatever is below 2 or not a whole number ends up as a span of 1, so a cell takes up at
    // least one column. "2.5" is not cut down to 2. A leading plus sign is accepted, as the "+3"
    // after the loop shows.
    for (const char* span : {"1", "0", "-2", "x", "2.5"})
        EXPECT_EQ(onlyCell(QByteArray(R"(<w:gridSpan w:val=")") + span + R"("/>)").columnSpan, 1) << span;
    EXPECT_EQ(onlyCell(R"(<w:gridSpan w:val="+3"/>)").columnSpan, 3);
    EXPECT_EQ(onlyCell(R"(<w:shd w:fill="auto"/>)").backgroundColor, std::nullopt);
    EXPECT_EQ(onlyCell(R"(<w:shd w:fill="FFFF00"/>)").backgroundColor, QString("FFFF00"));
    // Shading of a paragraph in the cell is the paragraph's.
    const auto doc = readBody(R"(<w:tbl><w:tr><w:tc><w:p><w:pPr><w:shd w:fill="00FF00"/></w:pPr></w:p></w:tc>)"
                              "</w:tr></w:tbl>");
    const auto& c = doc.blocks[0].table()->rows[0].cells[0];
    EXPECT_EQ(c.backgroundColor, std::nullopt);
    EXPECT_EQ(c.paragraphs[0].style.backgroundColor, QString("00FF00"));
}

TEST(DocxTables, NestingBordersAndPlacement) {
    // The inner table has one visible border and one set to nil, and is expected to count as
    // borderless. The outer table says nothing about borders and is expected to have them.
    const QByteArray inner = R"(<w:tbl><w:tblPr><w:tblBorders><w:top w:val="single"/><w:insideH w:val="nil"/>)"
                             R"(</w:tblBorders></w:tblPr><w:tr>)" +
                             cell("", p(r("inner"))) + "</w:tr></w:tbl>";
    // The blocks expected are "before", the outer table, "between", the second table and "after".
    // The paragraph "lost" sits in a row but in no cell, so its row stays in the table with no
    // cells and the text appears nowhere.
    const auto doc = readBody(p(r("before")) + "<w:tbl><w:tr>" + cell("", p(r("a1")) + inner + p(r("a2"))) +
                              cell("", p(r("b"))) + "</w:tr><w:tr><w:p><w:r><w:t>lost</w:t></w:r></w:p></w:tr></w:tbl>" +
                              p(r("between")) + "<w:tbl><w:tr>" + cell("", p(r("c"))) + "</w:tr></w:tbl>" +
                              "<w:tr>" + cell("", p(r("stray row"))) + "</w:tr>" + p(r("after")));
    ASSERT_EQ(doc.blocks.size(), 5u);
    EXPECT_EQ(paragraphTexts(doc), (QStringList{"before", "between", "after"}));
    const DocTable& outer = *doc.blocks[1].table();
    EXPECT_TRUE(outer.hasBorders);
    ASSERT_EQ(outer.rows.size(), 2u);
    EXPECT_TRUE(outer.rows[1].cells.empty());
    // The inner table closes between a1 and a2. The reader has to return to the outer cell then,
    // or a2 would be lost or land in the wrong place.
    const TableCell& a = outer.rows[0].cells[0];
    ASSERT_EQ(a.paragraphs.size(), 2u);
    EXPECT_EQ(flatten(a.paragraphs[0]), "a1");
    EXPECT_EQ(flatten(a.paragraphs[1]), "a2");
    ASSERT_EQ(a.nestedTables.size(), 1u);
    EXPECT_FALSE(a.nestedTables[0].hasBorders);
    EXPECT_EQ(flatten(a.nestedTables[0].rows[0].cells[0].paragraphs[0]), "inner");
    // The second cell shows that the first one, nested table included, was closed properly.
    EXPECT_EQ(flatten(outer.rows[0].cells[1].paragraphs[0]), "b");
    ASSERT_TRUE(doc.blocks[3].table());
    // A row outside any table is dropped; the reading goes on.
    EXPECT_TRUE(doc.blocks[4].paragraph());
}

TEST(DocxDrawings, SizesWrapsAndAnchors) {
    // Extents are in EMU, 12700 to the point: 1905000 / 12700 = 150 and 952500 / 12700 = 75. An
    // inline picture has no anchor position.
    const auto in = onlyImage(R"(<wp:inline><wp:extent cx="1905000" cy="952500"/>)" + kBlip + "</wp:inline>");
    EXPECT_EQ(in.width, 150);
    EXPECT_EQ(in.height, 75);
    EXPECT_EQ(in.wrapMode, WrapMode::Inline);
    EXPECT_FALSE(in.anchorPosition);
    EXPECT_FALSE(in.altText);

    // Without an extent the size falls back to 200 by 150, and an extent of zero is treated like a
    // missing one.
    const auto noSize = onlyImage("<wp:inline>" + kBlip + "</wp:inline>");
    EXPECT_EQ(noSize.width, 200);
    EXPECT_EQ(noSize.height, 150);
    EXPECT_EQ(onlyImage(R"(<wp:inline><wp:extent cx="0" cy="0"/>)" + kBlip + "</wp:inline>").width, 200);

    struct WrapCase {
        const char* anchorAttributes;
        const char* wrap;
        WrapMode mode;
        bool behind;
    };
    // wrapNone alone does not settle the mode, as behindDoc decides between Behind and Floating.
    // Only "1" counts as set here: "true" gives Floating with behindDoc false. wrapThrough is
    // folded into Tight, and an anchor without a wrap element becomes Square.
    const WrapCase wraps[] = {
        {R"(behindDoc="1")", "<wp:wrapNone/>", WrapMode::Behind, true},
        {R"(behindDoc="0")", "<wp:wrapNone/>", WrapMode::Floating, false},
        {R"(behindDoc="true")", "<wp:wrapNone/>", WrapMode::Floating, false},
        {"", "<wp:wrapThrough/>", WrapMode::Tight, false},
        {"", "<wp:wrapTopAndBottom/>", WrapMode::TopAndBottom, false},
        {"", "", WrapMode::Square, false},
    };
    for (const auto& c : wraps) {
        SCOPED_TRACE(std::string(c.anchorAttributes) + c.wrap);
        const auto image = onlyImage(QByteArray("<wp:anchor ") + c.anchorAttributes + ">" + c.wrap + kBlip +
                                     "</wp:anchor>");
        EXPECT_EQ(image.wrapMode, c.mode);
        // An anchor element gives a position even when it holds no position elements and no
        // attributes.
        ASSERT_TRUE(image.anchorPosition);
        EXPECT_EQ(image.anchorPosition->behindDoc, c.behind);
    }

    // The wrap distance is turned into points, 114300 / 12700 = 9, while posOffset stays in EMU,
    // so 12700 is kept as it is. A positionV without relativeFrom is relative to the paragraph.
    const auto anchored = onlyImage(
        R"(<wp:anchor distT="0" distL="114300" relativeHeight="251658240" behindDoc="0">)"
        R"(<wp:positionH relativeFrom="page"><wp:posOffset>12700</wp:posOffset></wp:positionH>)"
        R"(<wp:positionV><wp:align>center</wp:align></wp:positionV><wp:wrapSquare/>)" +
        kBlip + "</wp:anchor>");
    ASSERT_TRUE(anchored.anchorPosition);
    const AnchorPosition& a = *anchored.anchorPosition;
    EXPECT_EQ(a.horizontalRelativeTo, HRelativeTo::Page);
    EXPECT_EQ(a.horizontalValue, PositionValue(PositionOffset{12700}));
    EXPECT_EQ(a.verticalRelativeTo, VRelativeTo::Paragraph);
    EXPECT_EQ(a.verticalValue, PositionValue(PositionAlignment{"center"}));
    EXPECT_EQ(a.wrapDistanceLeft, 9);
    EXPECT_EQ(a.wrapDistanceTop, 0);
    EXPECT_EQ(a.relativeHeight, 251658240u);

    // White space around the number is ignored and negative offsets are kept. "12.5" is not a
    // whole number and gives 0, not 12.
    for (const auto& [text, emu] : std::vector<std::pair<const char*, qint64>>{{" -254 ", -254}, {"12.5", 0}}) {
        const auto image = onlyImage(QByteArray(R"(<wp:anchor><wp:positionV relativeFrom="line"><wp:posOffset>)") +
                                     text + "</wp:posOffset></wp:positionV>" + kBlip + "</wp:anchor>");
        EXPECT_EQ(image.anchorPosition->verticalValue, PositionValue(PositionOffset{emu})) << text;
        EXPECT_EQ(image.anchorPosition->verticalRelativeTo, VRelativeTo::Line);
    }
}

TEST(DocxDrawings, SecondPictureGetsDefaultsAndOddTargetsStayInside) {
    // Two pictures share one anchor. The first uses up the extent, 12700 / 12700 = 1 point, and
    // the position. The second must not inherit either, so it has the default width of 200 and no
    // anchor. The text run that follows is the third run.
    const auto doc = readBody(
        p(picture(R"(<wp:anchor><wp:extent cx="12700" cy="12700"/>)" + kBlip + kBlip + "</wp:anchor>") + r("text")),
        kImageParts);
    const auto runs = doc.paragraphs()[0].runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].as<ImageRun>()->width, 1);
    EXPECT_EQ(runs[1].as<ImageRun>()->width, 200);
    EXPECT_FALSE(runs[1].as<ImageRun>()->anchorPosition);

    // External, missing and non-image targets add nothing.
    const Parts odd{{"word/_rels/document.xml.rels",
                     relsXml(rel("rExt", "image", "file:///etc/passwd", true) + rel("rLink", "hyperlink", "x"))}};
    // The four blips are an external target, a relationship of another type, an id with no
    // relationship, and a blip with no id. The paragraph itself is still there, only without runs.
    const auto none = readBody(p(picture(R"(<a:blip r:embed="rExt"/><a:blip r:embed="rLink"/>)"
                                         R"(<a:blip r:embed="rNone"/><a:blip/>)")),
                               odd);
    EXPECT_TRUE(none.paragraphs()[0].runs.empty());
}

// Uses the parser directly, since the last argument must be null here: with no image store the
// bytes go straight into imageData. The two pictures of 3 and 300 bytes are both expected in full.
TEST(DocxDrawings, WithoutAStoreBytesAreReadUpToATotal) {
    const QByteArray body = documentXml(p(picture("<wp:inline>" + kBlip + "</wp:inline>") +
                                          picture(R"(<wp:inline><a:blip r:embed="rBig"/></wp:inline>)")));
    auto archive = OOXMLArchive::fromData(
        package({{"word/media/a.png", "PNG"}, {"word/media/big.png", QByteArray(300, 'b')}}));
    ASSERT_TRUE(archive.ok());
    const DocxRelationships rels = DocxRelationships::parse(
        relsXml(rel("rImg", "image", "media/a.png") + rel("rBig", "image", "media/big.png")));
    const StyleLookup styles;
    const NumberingLookup numbering;
    // The reader is declared after body, styles, numbering and rels, so these outlive it. take()
    // hands over the archive, so the result it came from is not used again.
    DocxXMLParser reader(body, styles, numbering, rels, std::shared_ptr<const OOXMLArchive>(archive.take()), nullptr);
    auto doc = reader.parse();
    ASSERT_TRUE(doc.ok());
    const auto runs = doc.value().paragraphs()[0].runs;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].as<ImageRun>()->imageData, QByteArray("PNG"));
    EXPECT_FALSE(runs[0].as<ImageRun>()->imageStore);
    EXPECT_EQ(runs[1].as<ImageRun>()->imageData->size(), 300);
}

TEST(DocxShapes, ColoursTextBoxAndFallback) {
    // The shape has two fills, first a plain green and then the scheme colour accent1. The fill
    // inside a:ln belongs to the outline and must not touch the fill of the shape. There is no
    // extent, so the size is a default.
    const QByteArray shape =
        R"(<w:r><w:t>before </w:t><w:drawing><wp:anchor><wp:wrapSquare/><a:graphic><a:graphicData><wps:wsp>)"
        R"(<wps:spPr><a:prstGeom prst="roundRect"/><a:solidFill><a:srgbClr val="00FF00"/></a:solidFill>)"
        R"(<a:solidFill><a:schemeClr val="accent1"/></a:solidFill>)"
        R"(<a:ln w="25400"><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></a:ln></wps:spPr>)"
        R"(<wps:txbx><w:txbxContent><w:p><w:r><w:t>box one</w:t></w:r></w:p><w:p><w:r><w:rPr><w:b/></w:rPr>)"
        R"(<w:t>box two</w:t></w:r></w:p></w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic>)"
        R"(</wp:anchor></w:drawing><w:t>after</w:t></w:r>)";
    // The Choice content is read and the Fallback skipped as a whole. The Fallback holds another
    // AlternateContent and an empty paragraph: skipping must last until the outer Fallback ends,
    // and the paragraph must not split the one around it, hence the single paragraph expected
    // below.
    const QByteArray body = p(r("start ") + "<mc:AlternateContent><mc:Choice Requires=\"wps\">" + shape +
                              "</mc:Choice><mc:Fallback><w:r><w:t>VML copy</w:t></w:r>"
                              "<mc:AlternateContent><mc:Fallback><w:r><w:t>deeper</w:t></w:r></mc:Fallback>"
                              "</mc:AlternateContent><w:p/></mc:Fallback></mc:AlternateContent>" +
                              r(" end") + "<w:r><w:t>!</w:t><w:fallback/></w:r>");
    const auto doc = readBody(body);
    ASSERT_EQ(doc.paragraphs().size(), 1u);
    const auto runs = doc.paragraphs()[0].runs;
    // The text of the run is cut at the drawing, so the shape stands between "before " and "after"
    // just as in the markup.
    EXPECT_EQ(flatten(runs), "start before [shape]after end!");
    const ShapeRun* s = nullptr;
    for (const auto& run : runs)
        if (run.as<ShapeRun>())
            s = run.as<ShapeRun>();
    ASSERT_TRUE(s);
    // 4472C4 is the colour of accent1, so the later fill replaces the earlier 00FF00.
    EXPECT_EQ(s->fillColor, QString("4472C4"));
    EXPECT_EQ(s->outlineColor, QString("FF0000"));
    // Outline widths are EMU as well: 25400 / 12700 = 2.
    EXPECT_EQ(s->outlineWidth, 2);
    EXPECT_EQ(s->presetGeometry, QString("roundRect"));
    EXPECT_EQ(s->width, 100);
    EXPECT_EQ(s->wrapMode, WrapMode::Square);
    ASSERT_EQ(s->textParagraphs.size(), 2u);
    EXPECT_EQ(flatten(s->textParagraphs[1]), "box two");
    EXPECT_TRUE(s->textParagraphs[1].runs[0].as<TextRun>()->style.isBold);
    // The run holding the drawing keeps its own (plain) style after the box.
    EXPECT_FALSE(runs[2].as<TextRun>() && runs[2].as<TextRun>()->style.isBold);

    // Scheme names are matched exactly, case included, and a name without an entry, such as phClr,
    // gives no colour.
    EXPECT_EQ(DocxXMLParser::resolveSchemeColor(u"folHlink"), QString("954F72"));
    EXPECT_EQ(DocxXMLParser::resolveSchemeColor(u"Accent1"), std::nullopt);
    EXPECT_EQ(DocxXMLParser::resolveSchemeColor(u"phClr"), std::nullopt);
}

TEST(DocxRevisions, InsertionsDeletionsAndNesting) {
    struct Case {
        QByteArray body;
        const char* expected;
    };
    // In the expected texts {+ } is an insertion, { - } a deletion, [fn:2] a footnote reference
    // and [img] a picture. Moves are read as pairs: moveTo is an insertion and moveFrom a
    // deletion. An empty insertion leaves nothing. Footnote references and pictures are not
    // wrapped in the revision, and a picture comes out before it, so "a", picture, tab gives
    // [img]{+a\t}.
    const Case cases[] = {
        {R"(<w:ins w:id="7" w:author="A" w:date="D">)" + r("x") + "</w:ins>", "{+x}"},
        {R"(<w:del w:id="1"><w:r><w:delText>old</w:delText></w:r></w:del>)", "{-old}"},
        {R"(<w:moveTo w:id="1">)" + r("m") + R"(</w:moveTo><w:moveFrom w:id="2">)" + r("n") + "</w:moveFrom>",
         "{+m}{-n}"},
        {"<w:ins>" + r("a") + "<w:del>" + r("b") + "</w:del>" + r("c") + "</w:ins>", "{+a{-b}c}"},
        {"<w:ins></w:ins><w:ins>" + QByteArray(R"(<w:r><w:footnoteReference w:id="2"/></w:r>)") + "</w:ins>",
         "[fn:2]"},
        {"<w:ins>" + r("a") + picture("<wp:inline>" + kBlip + "</wp:inline>") + "<w:r><w:tab/></w:r></w:ins>",
         "[img]{+a\t}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.constData());
        EXPECT_EQ(paragraphTexts(readBody(p(c.body), kImageParts)), QStringList{c.expected});
    }
    const auto doc = readBody(p(R"(<w:ins w:id="7" w:author="A" w:date="2024-05-06T07:08:09Z">)" + r("x") +
                                "</w:ins><w:ins>" + r("y") + "</w:ins>"));
    const auto runs = doc.paragraphs()[0].runs;
    const auto& first = *runs[0].as<TrackedChangeRun>();
    EXPECT_EQ(first.revision, (TrackedRevision{"7", TrackedRevision::RevisionType::Insertion, "A",
                                               "2024-05-06T07:08:09Z"}));
    // A revision without attributes gets the id "0" and empty author and date. The {} stands for
    // the enumerator with value zero.
    EXPECT_EQ(runs[1].as<TrackedChangeRun>()->revision, (TrackedRevision{"0", {}, "", ""}));
}

TEST(DocxRevisions, HighestIdentifier) {
    struct Case {
        const char* ids;
        qint64 expected;
    };
    // The identifier must be a whole number from end to end, so "12a" counts as 0 and not as 12.
    // The result does not drop below 0, as "-3" shows, and with several it is the largest, not the
    // last: 5, 40, 9 gives 40.
    const Case cases[] = {{"12", 12}, {"+12", 12}, {"-3", 0}, {"abc", 0}, {"12a", 0}, {"", 0}, {"5 40 9", 40}};
    for (const auto& c : cases) {
        QByteArray body;
        // Splitting the empty text gives one empty item, so that case still has an insertion, with
        // an empty id.
        for (const auto& id : QByteArray(c.ids).split(' '))
            body += R"(<w:ins w:id=")" + id + R"(">)" + r("x") + "</w:ins>";
        EXPECT_EQ(readBody(p(body)).maxRevisionId, c.expected) << c.ids;
    }
    // Identifiers of formatting changes count too, even in a run without text.
    EXPECT_EQ(readBody(p(R"(<w:r><w:rPr><w:rPrChange w:id="99"><w:rPr/></w:rPrChange></w:rPr></w:r>)")).maxRevisionId,
              99);
}

TEST(DocxRevisions, WholeParagraphsAndTheParagraphMark) {
    // An insertion around whole paragraphs is recorded in the style of each of them, empty ones
    // included, and their runs stay plain: "kept", not "{+kept}". In the third paragraph the
    // deletion sits in the properties of the paragraph mark, so again only the style carries it.
    // The last paragraph shows that the revision does not leak past its end.
    const auto doc = readBody(R"(<w:ins w:id="3" w:author="A">)" + p(r("kept")) + "<w:p/></w:ins>" +
                              R"(<w:p><w:pPr><w:rPr><w:del w:id="4" w:author="B"/></w:rPr></w:pPr>)" + r("mark") +
                              "</w:p>" + p(r("plain")));
    const auto paragraphs = doc.paragraphs();
    ASSERT_EQ(paragraphs.size(), 4u);
    EXPECT_EQ(flatten(paragraphs[0]), "kept");
    EXPECT_EQ(paragraphs[0].style.paragraphRevision->id, "3");
    EXPECT_EQ(paragraphs[1].style.paragraphRevision->id, "3");
    EXPECT_EQ(flatten(paragraphs[2]), "mark");
    EXPECT_EQ(paragraphs[2].style.paragraphRevision->type, TrackedRevision::RevisionType::Deletion);
    EXPECT_FALSE(paragraphs[3].style.paragraphRevision);
}

TEST(DocxRevisions, PropertyChangesKeepThePreviousPropertiesAsMarkup) {
    // The old properties sit inside the new ones and use the same element names. They must go into
    // previousStyleXML only: the old jc must not undo the centring, and the old indent of 720,
    // which would be 36 points, must not show up as the current indent.
    const auto doc = readBody(
        R"(<w:p><w:pPr><w:jc w:val="center"/><w:pPrChange w:id="8" w:author="C" w:date="D"><w:pPr>)"
        R"(<w:jc w:val="left"/><w:ind w:left="720"/></w:pPr></w:pPrChange></w:pPr>)"
        R"(<w:r><w:rPr><w:b/><w:rPrChange w:id="9" w:author="C"><w:rPr><w:i/>)"
        R"(<w:color w:val="A&amp;B" w14:x="1" xmlns:w14="urn:w14"/></w:rPr></w:rPrChange></w:rPr><w:t>x</w:t></w:r></w:p>)");
    const Paragraph paragraph = doc.paragraphs()[0];
    EXPECT_EQ(paragraph.style.alignment, ParagraphStyle::TextAlignment::Center);
    EXPECT_EQ(paragraph.style.indent, 0);
    EXPECT_EQ(paragraph.style.formatRevision->id, "8");
    EXPECT_EQ(paragraph.style.previousStyleXML, QString(R"(<w:pPr><w:jc w:val="left"/><w:ind w:left="720"/></w:pPr>)"));
    const auto& run = *paragraph.runs[0].as<TextRun>();
    EXPECT_TRUE(run.style.isBold);
    EXPECT_FALSE(run.style.isItalic);
    EXPECT_EQ(run.style.formatRevision->author, "C");
    // The markup is written anew from what was read. Attributes in the w namespace stay, the w14
    // attribute and its namespace declaration go, and the ampersand has to be escaped again for
    // the text to remain valid XML.
    EXPECT_EQ(run.style.previousStyleXML, QString(R"(<w:rPr><w:i/><w:color w:val="A&amp;B"/></w:rPr>)"));
}

TEST(DocxComments, OffsetsCountUserPerceivedCharacters) {
    struct Case {
        QByteArray before; // paragraph content before the range start
        qint64 offset;
    };
    // A tab and a line break count as one each; pictures, footnote references and text inside an
    // insertion count as nothing. Characters made of several code points count once: the flag is
    // two code points and the family is five, three people with two joiners between them, or eight
    // UTF-16 units, yet the offset is 1.
    const Case cases[] = {
        {r("Hello"), 5},
        {"<w:r><w:tab/><w:br/></w:r>", 2},
        {picture("<wp:inline>" + kBlip + "</wp:inline>") + R"(<w:r><w:footnoteReference w:id="1"/></w:r>)", 0},
        {r("e\xCC\x81"), 1},                                                // e and a combining accent
        {r("\xF0\x9F\x98\x80"), 1},                                         // an emoji
        {r("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"), 1},                         // a flag
        {r("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"), 1}, // a family
        {"<w:ins>" + r("ab") + "</w:ins>", 0},
    };
    // The id has to equal that of the commentRangeStart below, which is how the range finds its
    // comment.
    const QByteArray comments =
        wrapPart("comments", R"(<w:comment w:id="1"><w:p><w:r><w:t>c</w:t></w:r></w:p></w:comment>)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.constData());
        const auto doc = readBody(p(c.before + R"(<w:commentRangeStart w:id="1"/>)"), {{"word/comments.xml", comments},
                                                                                       kImageParts[0], kImageParts[1]});
        ASSERT_EQ(doc.comments.size(), 1u);
        EXPECT_EQ(doc.comments[0].rangeStart, c.offset);
    }
    // A range in a table cell takes the index the next body paragraph gets.
    const auto doc = readBody(p(r("a")) + "<w:tbl><w:tr>" + cell("", R"(<w:p><w:commentRangeStart w:id="1"/></w:p>)") +
                                  "</w:tr></w:tbl>" + p(r("b")),
                              {{"word/comments.xml", comments}});
    // Paragraph "a" has index 0. The cell's paragraph gets no number of its own, so the comment is
    // filed under 1, the same index as "b".
    EXPECT_EQ(doc.comments[0].paragraphIndex, 1);
}
