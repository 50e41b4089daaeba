/*
 * Writes small hand-built documents and compares the resulting package, part by part, with the
 * exact markup expected. Most checks go through two helpers: written() turns a document into a
 * package that can be asked for its entries, bytes and XML, and body() cuts out what the document
 * part holds before its section properties. Because the markup is compared as text, the order of
 * elements and attributes counts as much as their values. The later tests cover what the writer
 * must refuse or repair: broken stored markup, values out of range, references to nothing and
 * nesting that is too deep. The last one goes through a real file instead of memory.
 */
#include "support/OrvexPackageSupport.h"
#include "support/QtPrinters.h"
#include "orvex/docx/DocxWriter.h"
#include "orvex/model/DocumentImageStore.h"
#include "orvex/model/RichDocument.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

using namespace orvex;

namespace {

// A failed write is recorded with the error's description, and the package is then built from no
// bytes, so the caller's own checks still run.
WrittenPackage written(const RichDocument& document) {
    auto bytes = DocxWriter::writeToData(document);
    EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error().description().toStdString());
    return WrittenPackage(bytes.ok() ? bytes.value() : QByteArray());
}

// The body between "<w:body>" and the section properties.
QString body(const RichDocument& document) {
    const QString xml = written(document).xml("word/document.xml");
    // 8 is the length of "<w:body>", so the slice starts right after the tag. Escaped text cannot
    // contain either mark, so neither search can stop inside a document's own words. Each call
    // writes the document anew.
    const qsizetype start = xml.indexOf("<w:body>") + 8;
    return xml.mid(start, xml.indexOf("<w:sectPr>") - start);
}

// With the default style the paragraph opens with an empty "<w:pPr></w:pPr>", which therefore
// shows up in many of the expected strings.
RichDocument oneParagraph(std::vector<orvex::Run> runs, ParagraphStyle style = {}) {
    return RichDocument::fromParagraphs({Paragraph{std::move(runs), std::move(style)}});
}

// The eight signature bytes and four filler bytes. The signature matters: no file type is given to
// the picture, yet the package must name its part with the right extension.
QByteArray pngBytes() {
    return QByteArray("\x89PNG\r\n\x1a\n....", 12);
}

CharacterStyle linked(const QString& url) {
    CharacterStyle style;
    style.hyperlinkURL = url;
    return style;
}

int count(const QString& text, const QString& what) {
    return int(text.count(what));
}

} // namespace

TEST(DocxWriter, EmptyDocumentHasTheSixFixedParts) {
    const WrittenPackage package = written(RichDocument());
    // The comparison includes the order of the entries. Later tests rely on these six coming first
    // and skip them to reach the media parts.
    EXPECT_EQ(package.entries(),
              QStringList({"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/styles.xml",
                           "word/numbering.xml", "word/_rels/document.xml.rels"}));
    package.expectAllXmlWellFormed();
    const QString types = package.xml("[Content_Types].xml");
    EXPECT_EQ(count(types, "<Default "), 5);
    EXPECT_EQ(count(types, "<Override "), 3);
    EXPECT_TRUE(types.contains(R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"));
    const QString rels = package.xml("word/_rels/document.xml.rels");
    // With no links or pictures in the body, just the relationships to the styles and the
    // numbering remain.
    EXPECT_EQ(count(rels, "<Relationship "), 2);
    // Looks at the raw bytes, because an XML declaration is valid only at the very start of a
    // part.
    EXPECT_TRUE(package.bytes("word/document.xml").startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "));
    // The default page in twentieths of a point: 12240 by 15840 is 612 by 792 points, or US
    // Letter. The margins of 1440 are 72 points, and the header and footer distances of 720 are
    // 36.
    EXPECT_TRUE(package.xml("word/document.xml").contains(
        R"(<w:body><w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:bottom="1440" w:left="1440" w:right="1440" w:header="720" w:footer="720"/></w:sectPr></w:body>)"));
    // Every style the body may name is defined.
    const QString styles = package.xml("word/styles.xml");
    for (const char* id : {"Normal", "Heading1", "Heading6", "ListParagraph", "FootnoteText", "FootnoteReference",
                           "CommentReference", "TableGrid"})
        EXPECT_TRUE(styles.contains(QString("w:styleId=\"%1\"").arg(id))) << id;
    const QString numbering = package.xml("word/numbering.xml");
    // Two list definitions, bullets and numbers, with nine levels each.
    EXPECT_EQ(count(numbering, "<w:lvl "), 18);
    // Levels count from 0, but the placeholders in the level text count from 1, so level 2 shows
    // "%3.". The indent grows by 720 a level: 720 * (2 + 1) = 2160.
    EXPECT_TRUE(numbering.contains(R"(<w:lvl w:ilvl="2"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%3."/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="2160" w:hanging="360"/></w:pPr></w:lvl>)"));
}

TEST(DocxWriter, ParagraphProperties) {
    // The expected string is the complete property element, so a surplus or misplaced child fails
    // the case as surely as a missing one.
    struct Case {
        const char* name;
        ParagraphStyle style;
        const char* properties;
    };
    // Applies a change to a default style and returns it, so that each row of the table names just
    // the fields that matter to it.
    auto with = [](auto change) {
        ParagraphStyle s;
        change(s);
        return s;
    };
    // Points are multiplied by 20 and cut, not rounded: 10.99 gives 219.8 and so 219. Line spacing
    // is multiplied by 240. A wholly default style writes no spacing, but as soon as one spacing
    // value differs, the defaults for after (160) and line (276) are written with it. A heading
    // style takes precedence over the list paragraph style, and heading levels stop at 6.
    const Case cases[] = {
        {"default", {}, "<w:pPr></w:pPr>"},
        {"single", with([](auto& s) { s.lineSpacing = 1.0; }),
         R"(<w:pPr><w:spacing w:after="160" w:line="240" w:lineRule="auto"/></w:pPr>)"},
        {"before", with([](auto& s) { s.spacingBefore = 6; }),
         R"(<w:pPr><w:spacing w:before="120" w:after="160" w:line="276" w:lineRule="auto"/></w:pPr>)"},
        {"truncated", with([](auto& s) { s.spacingBefore = 10.99; }),
         R"(<w:pPr><w:spacing w:before="219" w:after="160" w:line="276" w:lineRule="auto"/></w:pPr>)"},
        {"hanging", with([](auto& s) { s.firstLineIndent = -18; }), R"(<w:pPr><w:ind w:hanging="360"/></w:pPr>)"},
        {"indents", with([](auto& s) { s.indent = 36; s.firstLineIndent = 18; }),
         R"(<w:pPr><w:ind w:left="720" w:firstLine="360"/></w:pPr>)"},
        {"heading list", with([](auto& s) { s.headingLevel = 2; s.listType = ParagraphStyle::ListType::LowerRoman; }),
         R"(<w:pPr><w:pStyle w:val="Heading2"/><w:numPr><w:ilvl w:val="0"/><w:numId w:val="2"/></w:numPr></w:pPr>)"},
        {"heading 7", with([](auto& s) { s.headingLevel = 7; }), "<w:pPr></w:pPr>"},
        {"bullet 12", with([](auto& s) { s.listType = ParagraphStyle::ListType::Bullet; s.listLevel = 12; }),
         R"(<w:pPr><w:pStyle w:val="ListParagraph"/><w:numPr><w:ilvl w:val="12"/><w:numId w:val="1"/></w:numPr></w:pPr>)"},
        {"borders shading", with([](auto& s) {
             // Colours are written in upper case. This border has no size and gets 4, while the
             // bottom one keeps its 12. The assignments are in no special order; the expected
             // markup has the fixed order of page break, borders, shading and alignment.
             s.topBorderColor = "ff0000";
             s.bottomBorderColor = "00FF00";
             s.bottomBorderSize = 12;
             s.leftBorderSize = 8; // no colour: no border
             s.backgroundColor = "D9D9D9";
             s.alignment = ParagraphStyle::TextAlignment::Justified;
             s.isPageBreakBefore = true;
         }),
         R"(<w:pPr><w:pageBreakBefore/><w:pBdr><w:top w:val="single" w:sz="4" w:space="1" w:color="FF0000"/><w:bottom w:val="single" w:sz="12" w:space="1" w:color="00FF00"/></w:pBdr><w:shd w:val="clear" w:color="auto" w:fill="D9D9D9"/><w:jc w:val="both"/></w:pPr>)"},
        {"bad colours", with([](auto& s) { s.topBorderColor = "red\""; s.backgroundColor = "#12"; }),
         "<w:pPr></w:pPr>"},
        {"not finite", with([](auto& s) {
             // Not a number leaves the attribute out altogether, while infinity and -1e300 are
             // held to plus and minus 2147483647. Without that limit, converting such a double to
             // an integer would be undefined behaviour.
             s.spacingBefore = std::numeric_limits<double>::quiet_NaN();
             s.spacingAfter = std::numeric_limits<double>::infinity();
             s.indent = -1e300;
         }),
         R"(<w:pPr><w:spacing w:after="2147483647" w:line="276" w:lineRule="auto"/><w:ind w:left="-2147483647"/></w:pPr>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The paragraph has no runs, so its properties are all that stands between the paragraph
        // tags.
        EXPECT_EQ(body(oneParagraph({}, c.style)), QString("<w:p>") + c.properties + "</w:p>");
    }
}

TEST(DocxWriter, TextRuns) {
    CharacterStyle rich;
    // The ampersand checks that attribute values are escaped as well as text.
    rich.fontName = "A&B";
    // 10.75 points are 21.5 half points, written as 21.
    rich.fontSize = 10.75;
    rich.isBold = rich.isItalic = rich.isUnderline = rich.isStrikethrough = true;
    rich.color = "ff0000";
    rich.highlightColor = "c0c0c0";
    // Both are set on purpose: the run has room for one vertical alignment, and superscript wins.
    rich.isSuperscript = rich.isSubscript = true;
    // The control character \x01 has no legal form in XML 1.0, escaped or not, so it is dropped
    // from the text. The quote and the apostrophe are escaped even though this is element content.
    EXPECT_EQ(body(oneParagraph({Run::text("a<b\x01\"'", rich)})),
              R"(<w:p><w:pPr></w:pPr><w:r><w:rPr><w:rFonts w:ascii="A&amp;B" w:hAnsi="A&amp;B"/><w:b/><w:bCs/><w:i/><w:iCs/><w:strike/><w:color w:val="FF0000"/><w:sz w:val="21"/><w:szCs w:val="21"/><w:highlight w:val="lightGray"/><w:u w:val="single"/><w:vertAlign w:val="superscript"/></w:rPr><w:t xml:space="preserve">a&lt;b&quot;&apos;</w:t></w:r></w:p>)");

    // A form feed is a page break; empty pieces leave nothing.
    EXPECT_EQ(body(oneParagraph({Run::text("x\fy"), Run::text("\f")})),
              R"(<w:p><w:pPr></w:pPr><w:r><w:rPr></w:rPr><w:t xml:space="preserve">x</w:t></w:r><w:r><w:br w:type="page"/></w:r><w:r><w:rPr></w:rPr><w:t xml:space="preserve">y</w:t></w:r><w:r><w:br w:type="page"/></w:r></w:p>)");

    // Highlights: exact names, "yellow" for other colours, none for no colour.
    struct Highlight {
        const char* color;
        // Null means that no highlight element may be written.
        const char* written;
    };
    // Highlighting takes a fixed set of colour names. A valid colour outside the set, such as
    // FFFFFF, falls back to yellow, so the text stays marked. A leading # is accepted, but five
    // digits are not a colour and give no highlight.
    for (const Highlight& h : {Highlight{"000080", "darkBlue"}, Highlight{"FFFFFF", "yellow"},
                               Highlight{"ABCDEF", "yellow"}, Highlight{"none", nullptr},
                               Highlight{"#FFFF00", "yellow"}, Highlight{"FFFF0", nullptr}}) {
        SCOPED_TRACE(h.color);
        CharacterStyle style;
        style.highlightColor = h.color;
        const QString xml = body(oneParagraph({Run::text("x", style)}));
        if (h.written)
            EXPECT_TRUE(xml.contains(QString("<w:highlight w:val=\"%1\"/>").arg(h.written))) << xml.toStdString();
        else
            EXPECT_FALSE(xml.contains("w:highlight")) << xml.toStdString();
    }
}

TEST(DocxWriter, RelationshipNumbersAreSharedInBodyOrder) {
    // The address holds an ampersand, quotes and a control character. The first two must be
    // escaped in the relationship target and the last dropped, or the part would not parse.
    CharacterStyle link = linked("http://x.test/?a=1&b=\"2\"\x01");
    CharacterStyle red = link;
    red.color = "FF0000";
    // One counter serves pictures and links alike, in the order the body meets them: picture 1,
    // link 2, picture 3, link 4. The two links share an address and still get a relationship each.
    const RichDocument document = oneParagraph({orvex::Run(ImageRun::withData(pngBytes(), 10, 10)), Run::text("l", link),
                                                orvex::Run(ImageRun::withData("GIF89a", 10, 10)), Run::text("m", red)});
    const WrittenPackage package = written(document);
    package.expectAllXmlWellFormed();
    const QStringList entries = package.entries();
    // Skips the six parts that even an empty document has. The media names use the shared number,
    // so image2 is missing by design: that number went to a link.
    EXPECT_EQ(entries.mid(6), QStringList({"word/media/image1.png", "word/media/image3.gif"}));
    EXPECT_EQ(package.bytes("word/media/image1.png"), pngBytes());
    const QString rels = package.xml("word/_rels/document.xml.rels");
    // The relationships are grouped, pictures before links, so the order in the part is 1, 3, 2
    // and not that of the numbers.
    EXPECT_LT(rels.indexOf("Id=\"rImg1\""), rels.indexOf("Id=\"rImg3\""));
    EXPECT_LT(rels.indexOf("Id=\"rImg3\""), rels.indexOf("Id=\"rLink2\""));
    // A link leads outside the package and has to say so with its target mode; without it the
    // address would be taken for a part name. Media targets are relative to the word folder.
    EXPECT_TRUE(rels.contains(R"(Target="http://x.test/?a=1&amp;b=&quot;2&quot;" TargetMode="External")"));
    EXPECT_TRUE(rels.contains(R"(Target="media/image3.gif")"));
    EXPECT_TRUE(package.xml("[Content_Types].xml").contains(R"(<Default Extension="gif" ContentType="image/gif"/>)"));
    // This writes the document a second time. The ids agree with the package above because
    // numbering starts afresh with each write.
    const QString xml = body(document);
    // A link with no colour of its own gets the usual blue; the red one below keeps its colour.
    // Both are underlined.
    EXPECT_TRUE(xml.contains(R"(<w:hyperlink r:id="rLink2"><w:r><w:rPr><w:color w:val="0563C1"/><w:u w:val="single"/></w:rPr>)"));
    EXPECT_TRUE(xml.contains(R"(<w:hyperlink r:id="rLink4"><w:r><w:rPr><w:color w:val="FF0000"/><w:u w:val="single"/></w:rPr>)"));
}

TEST(DocxWriter, Tables) {
    // Spans two grid columns, starts a vertical merge and has a lower-case fill, which comes out
    // in upper case.
    TableCell wide{{Paragraph{{Run::text("a")}, {}}}, {}, 100, TableCell::VerticalMerge::Restart, "d9d9d9", 2};
    TableCell empty;
    TableCell half;
    // A fractional width that still gives a whole number: 50.5 * 20 = 1010.
    half.width = 50.5;
    DocTable nested;
    nested.rows = {TableRow{{TableCell{}}}};
    // Continues the vertical merge and has no width, so its properties hold the merge element
    // alone.
    TableCell holder{{Paragraph{}}, {nested}, std::nullopt, TableCell::VerticalMerge::Continues, std::nullopt, 1};
    DocTable table;
    table.hasBorders = true;
    // The first row covers four grid columns, two for the wide cell and one for each of the
    // others, and so it settles the size of the grid.
    table.rows = {TableRow{{wide, empty, half}}, TableRow{{holder, empty}}};
    const QString xml = body(RichDocument({DocumentBlock(table)}));
    EXPECT_TRUE(xml.startsWith(R"(<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/><w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="auto"/>)"));
    // The wide cell's 100 points are 2000 twentieths, shared as 1000 and 1000 by its two columns.
    // The cell without a width counts as 2400, and the last column takes its 1010.
    EXPECT_TRUE(xml.contains(R"(<w:tblGrid><w:gridCol w:w="1000"/><w:gridCol w:w="1000"/><w:gridCol w:w="2400"/><w:gridCol w:w="1010"/></w:tblGrid>)"));
    EXPECT_TRUE(xml.contains(R"(<w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/><w:gridSpan w:val="2"/><w:vMerge w:val="restart"/><w:shd w:val="clear" w:color="auto" w:fill="D9D9D9"/></w:tcPr><w:p><w:pPr></w:pPr>)"));
    // A cell must contain at least one paragraph, so one without content gets an empty one.
    EXPECT_TRUE(xml.contains("<w:tc><w:tcPr></w:tcPr><w:p/></w:tc>"));
    // The cell's paragraphs, its nested table, and the paragraph a cell ends with.
    EXPECT_TRUE(xml.contains(R"(<w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p><w:pPr></w:pPr></w:p><w:tbl>)")) << xml.toStdString();
    // A cell may not end with a table: the format wants a paragraph last, and the writer adds an
    // empty one after the nested table.
    EXPECT_TRUE(xml.contains("</w:tbl><w:p/></w:tc>"));

    DocTable plain;
    plain.hasBorders = false;
    const QString bare = body(RichDocument({DocumentBlock(plain)}));
    // The six are the four outer edges and the inner horizontal and vertical lines. They are
    // switched off by name rather than left out.
    EXPECT_EQ(count(bare, "w:val=\"nil\""), 6);
    EXPECT_TRUE(bare.endsWith("<w:tblGrid></w:tblGrid></w:tbl>"));
}

TEST(DocxWriter, Pictures) {
    // The two links take numbers 1 and 2, so the picture must be 3. This tells the shared counter
    // apart from one that counts pictures.
    const RichDocument inlinePicture = oneParagraph({Run::text("a", linked("u")), Run::text("b", linked("u")),
                                                     orvex::Run(ImageRun::withData("jpg", 100, 50))});
    const QString xml = body(inlinePicture);
    // Sizes are in EMU, 12700 to a point: 100 gives 1270000 and 50 gives 635000. No description
    // was passed, and "Image" is written in its place.
    EXPECT_TRUE(xml.contains(R"(<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="1270000" cy="635000"/><wp:docPr id="3" name="Picture 3" descr="Image"/><a:graphic>)"));
    EXPECT_TRUE(xml.contains(R"(<pic:cNvPr id="3" name="Picture 3"/>)"));
    EXPECT_TRUE(xml.contains(R"(<a:blip r:embed="rImg3"/>)"));
    // The effect extent belongs to anchored pictures; the one checked here is inline.
    EXPECT_FALSE(xml.contains("effectExtent"));

    // Anchored without a placement: column and paragraph origin.
    const QString behind = body(oneParagraph({orvex::Run(ImageRun::withData(pngBytes(), 1.5, 1, "a\"<\x02'", WrapMode::Behind))}));
    // The wrap mode is Behind, but behindDoc is taken from the anchor position, and there is none
    // here, so it stays 0. The width 1.5 gives 19050, and the control character in the description
    // is dropped.
    EXPECT_TRUE(behind.contains(R"(<wp:anchor distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="251658240" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>0</wp:posOffset></wp:positionH><wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV><wp:extent cx="19050" cy="12700"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapNone/><wp:docPr id="1" name="Picture 1" descr="a&quot;&lt;&apos;"/><wp:cNvGraphicFramePr>)"));

    AnchorPosition anchor;
    anchor.horizontalRelativeTo = HRelativeTo::Page;
    // The alignment is free text as far as the model goes, so it has to be escaped like any other
    // value.
    anchor.horizontalValue = PositionAlignment{"center<"};
    anchor.verticalRelativeTo = VRelativeTo::Line;
    // Offsets are already in EMU and are written as they stand, unlike the wrap distances below,
    // which are in points and get multiplied: -1 becomes -12700.
    anchor.verticalValue = PositionOffset{-5};
    anchor.wrapDistanceTop = -1;
    // Infinity is first held to 2147483647 points and then multiplied by 12700, which gives
    // 27273042316900. The product needs 64 bits.
    anchor.wrapDistanceLeft = std::numeric_limits<double>::infinity();
    anchor.behindDoc = true;
    anchor.relativeHeight = 7;
    const QString tight = body(oneParagraph({orvex::Run(ImageRun::withData(pngBytes(), 1, 1, {}, WrapMode::Tight, anchor))}));
    EXPECT_TRUE(tight.contains(R"(<wp:anchor distT="-12700" distB="0" distL="27273042316900" distR="0" simplePos="0" relativeHeight="7" behindDoc="1")"));
    EXPECT_TRUE(tight.contains(R"(<wp:positionH relativeFrom="page"><wp:align>center&lt;</wp:align></wp:positionH><wp:positionV relativeFrom="line"><wp:posOffset>-5</wp:posOffset></wp:positionV>)"));
    // A tight wrap has to carry a polygon, so the writer supplies one although the model has none.
    EXPECT_TRUE(tight.contains(R"(<wp:wrapTight wrapText="bothSides"><wp:wrapPolygon edited="0"><wp:start x="0" y="0"/>)"));

    // A picture whose bytes cannot be found is left out and takes no number.
    auto store = std::make_shared<DocumentImageStore>([](const QString&) { return std::optional<QByteArray>(); });
    // The store finds no bytes for any name. Had the picture still used up a number, the link
    // after it would be rLink2 instead of rLink1.
    const RichDocument missing = oneParagraph({orvex::Run(ImageRun::fromStore(store, "word/media/gone.png", 5, 5)),
                                               Run::text("l", linked("u"))});
    const WrittenPackage package = written(missing);
    // Just the six standard parts: no media part is written for the missing picture.
    EXPECT_EQ(package.entries().size(), 6);
    EXPECT_FALSE(package.xml("word/document.xml").contains("w:drawing"));
    EXPECT_TRUE(package.xml("word/document.xml").contains("rLink1"));
}

TEST(DocxWriter, Shapes) {
    CharacterStyle link = linked("u");
    // Four links use up numbers 1 to 4, so the shape is number 5. Shapes draw on the same counter
    // as pictures and links.
    std::vector<orvex::Run> before = {Run::text("1", link), Run::text("2", link), Run::text("3", link), Run::text("4", link)};
    // No fill, outline or text is set. The expected markup then has an explicit "no fill", no line
    // element and an empty fallback.
    ShapeRun plain;
    plain.width = 72;
    plain.height = 36;
    before.push_back(orvex::Run(plain));
    const QString xml = body(oneParagraph(before));
    EXPECT_TRUE(xml.contains(R"(<wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="914400" cy="457200"/><wp:docPr id="5" name="Shape 5"/>)"));
    EXPECT_TRUE(xml.contains(R"(<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/></wps:spPr><wps:bodyPr )"));
    EXPECT_TRUE(xml.contains("<mc:Fallback></mc:Fallback>"));

    struct Outline {
        std::optional<QString> color;
        double width;
        // Null means that no outline element may be written.
        const char* line;
    };
    // A colour or a positive width asks for an outline. Width 0 with a colour is raised to one
    // point, 12700, and a missing or unusable colour becomes black. Infinity is held to 20116800,
    // which is 1584 points. Not a number does not count as a width, so without a colour it gives
    // no outline.
    const Outline outlines[] = {
        {"112233", 0, R"(<a:ln w="12700"><a:solidFill><a:srgbClr val="112233"/></a:solidFill></a:ln>)"},
        {"112233", 2, R"(<a:ln w="25400">)"},
        {{}, 2, R"(<a:ln w="25400"><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:ln>)"},
        {"bad", 1, R"(<a:ln w="12700"><a:solidFill><a:srgbClr val="000000"/>)"},
        {{}, std::numeric_limits<double>::infinity(), R"(<a:ln w="20116800">)"},
        {{}, 0, nullptr},
        {{}, std::numeric_limits<double>::quiet_NaN(), nullptr},
    };
    for (const Outline& o : outlines) {
        SCOPED_TRACE(o.width);
        ShapeRun shape;
        shape.outlineColor = o.color;
        shape.outlineWidth = o.width;
        const QString x = body(oneParagraph({orvex::Run(shape)}));
        if (o.line)
            EXPECT_TRUE(x.contains(o.line)) << x.toStdString();
        else
            EXPECT_FALSE(x.contains("<a:ln")) << x.toStdString();
    }

    // A text box: its paragraphs in the choice, its plain text in the fallback.
    ShapeRun box;
    box.fillColor = "00ff00";
    box.presetGeometry = "ellipse";
    box.wrapMode = WrapMode::Square;
    // Picked to show what the fallback drops: the page break, the picture and the footnote
    // reference have no plain text. The reference also names a note that the document does not
    // have.
    box.textParagraphs = {Paragraph{{Run::text("a\fb"), orvex::Run(ImageRun::withData(pngBytes(), 1, 1))}, {}},
                          Paragraph{{Run::tab(), Run::footnoteReference("9")}, {}}};
    const WrittenPackage package = written(oneParagraph({orvex::Run(box)}));
    package.expectAllXmlWellFormed();
    const QString boxed = package.xml("word/document.xml");
    EXPECT_TRUE(boxed.contains(R"(<a:prstGeom prst="ellipse"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="00FF00"/></a:solidFill>)"));
    EXPECT_TRUE(boxed.contains("<wps:txbx><w:txbxContent><w:p>"));
    EXPECT_TRUE(boxed.contains(R"(<wp:docPr id="2" name="Shape 2"/>)")); // the picture inside took 1
    // The two paragraphs are flattened into one run of content: "a" and "b" join up, the paragraph
    // boundary becomes a line break and the tab is kept.
    EXPECT_TRUE(boxed.contains(R"(<mc:Fallback><w:t xml:space="preserve">ab</w:t><w:br/><w:tab/></mc:Fallback>)"));
    // The aspect lock belongs to pictures. The pattern runs on to the shape's own graphic data, so
    // that the lock of the picture inside the box does not trip the check.
    EXPECT_FALSE(boxed.contains("<wp:cNvGraphicFramePr><a:graphicFrameLocks xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" noChangeAspect=\"1\"/></wp:cNvGraphicFramePr><a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"));
    // Six standard parts and one picture. The box's paragraphs are visited for both the choice and
    // the fallback, and a fallback that registered its picture would make it eight.
    EXPECT_EQ(package.entries().size(), 7); // one media part: the fallback registers nothing

    // Stored markup goes back as it stands only when it parses in a paragraph.
    ShapeRun original;
    original.originalXML = R"(<w:r><w:t>kept</w:t></w:r>)";
    EXPECT_EQ(body(oneParagraph({orvex::Run(original)})), R"(<w:p><w:pPr></w:pPr><w:r><w:t>kept</w:t></w:r></w:p>)");
    // The run is never closed, so this cannot be put into a paragraph without breaking the whole
    // part. The shape is then written from its fields instead.
    original.originalXML = R"(<w:r><v:shape/>)";
    EXPECT_TRUE(body(oneParagraph({orvex::Run(original)})).contains(R"(<wp:docPr id="1" name="Shape 1"/>)"));
}

TEST(DocxWriter, TrackedChanges) {
    // An empty date leaves the date attribute out. The author's name needs escaping, since it ends
    // up in an attribute.
    const TrackedRevision ins{"3", TrackedRevision::RevisionType::Insertion, "Ann & \"Bo\"", ""};
    const TrackedRevision del{"5", TrackedRevision::RevisionType::Deletion, "Bo", "2024-01-01T00:00:00Z"};
    TrackedChangeRun inner{del, {Run::text("old")}};
    // All the ways a change can hold content: another change, a note reference, a tab and a line
    // break. Text under the deletion must be written as deleted text, not as ordinary text.
    TrackedChangeRun outer{ins, {orvex::Run(inner), Run::footnoteReference("f"), Run::tab(), Run::lineBreak()}};
    RichDocument document = oneParagraph({orvex::Run(outer)});
    document.footnotes["f"] = {Paragraph{{Run::text("note")}, {}}};
    const WrittenPackage package = written(document);
    const QString xml = package.xml("word/document.xml");
    EXPECT_TRUE(xml.contains(
        R"(<w:ins w:id="3" w:author="Ann &amp; &quot;Bo&quot;"><w:del w:id="5" w:author="Bo" w:date="2024-01-01T00:00:00Z"><w:r><w:rPr></w:rPr><w:delText xml:space="preserve">old</w:delText></w:r></w:del><w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:footnoteReference w:id="2"/></w:r><w:r><w:tab/></w:r><w:r><w:br/></w:r></w:ins>)"));
    // The recorded changes call for a settings part, but tracking itself is off, so the part has
    // no content.
    EXPECT_EQ(package.xml("word/settings.xml"), "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"></w:settings>");
    EXPECT_TRUE(package.xml("word/_rels/document.xml.rels").contains("rIdSettings"));

    // The paragraph's own revision marks its paragraph mark; property
    // changes carry the stored properties only when they parse.
    ParagraphStyle style;
    // Written as an empty element within the properties of the paragraph mark, not wrapped around
    // the runs. The format revision below goes into a separate change element after it.
    style.paragraphRevision = del;
    style.formatRevision = ins;
    style.previousStyleXML = "<w:pPr><w:jc w:val=\"center\"/></w:pPr>";
    CharacterStyle changed;
    changed.formatRevision = ins;
    // The bold element is not closed, so these properties are discarded. The change itself is
    // still recorded, with an empty property element, whereas the well-formed paragraph properties
    // above are kept.
    changed.previousStyleXML = "<w:rPr><w:b></w:rPr>";
    const QString marked = body(oneParagraph({Run::text("x", changed)}, style));
    EXPECT_TRUE(marked.startsWith(
        R"(<w:p><w:pPr><w:rPr><w:del w:id="5" w:author="Bo" w:date="2024-01-01T00:00:00Z"/></w:rPr><w:pPrChange w:id="3" w:author="Ann &amp; &quot;Bo&quot;"><w:pPr><w:jc w:val="center"/></w:pPr></w:pPrChange></w:pPr>)"));
    EXPECT_TRUE(marked.contains(R"(<w:rPrChange w:id="3" w:author="Ann &amp; &quot;Bo&quot;"><w:rPr/></w:rPrChange></w:rPr>)"));

    // Tracking switched on without changes; a change only deep in a table.
    RichDocument tracking;
    // The flag alone is enough to get a settings part, even when the document is empty.
    tracking.trackRevisionsEnabled = true;
    EXPECT_TRUE(written(tracking).xml("word/settings.xml").contains("<w:trackRevisions/>"));
    DocTable deep;
    // The change sits in a table within a cell of another table, so the search for changes has to
    // descend into nested tables.
    deep.rows = {TableRow{{TableCell{{}, {DocTable{{TableRow{{TableCell{{Paragraph{{Run::text("x", changed)}, {}}}, {}, {}, {}, {}, 1}}}}, true}}, {}, {}, {}, 1}}}};
    EXPECT_TRUE(written(RichDocument({DocumentBlock(deep)})).has("word/settings.xml"));
    // The same run inside a text box does not bring a settings part with it: the search covers
    // tables but does not enter shapes.
    ShapeRun box;
    box.textParagraphs = {Paragraph{{Run::text("x", changed)}, {}}};
    EXPECT_FALSE(written(oneParagraph({orvex::Run(box)})).has("word/settings.xml"));
}

TEST(DocxWriter, FootnotesAreRenumberedAndReferencesFollow) {
    // The references are in neither key order nor number order, which makes a wrong mapping
    // visible. The last one names a note that does not exist.
    RichDocument document = oneParagraph({Run::footnoteReference("a"), Run::footnoteReference("10"),
                                          Run::footnoteReference("B"), Run::footnoteReference("2"),
                                          Run::footnoteReference("missing")});
    // Keys that are numbers come first, in numeric order, so 2 comes before 10, which a plain
    // string sort would reverse. The others follow with capitals ahead of small letters. New
    // numbers start at 2: "2" becomes 2, "10" becomes 3, "B" becomes 4 and "a" becomes 5.
    document.footnotes["10"] = {Paragraph{{Run::text("ten"), Run::tab(), Run::lineBreak()}, {}}};
    document.footnotes["2"] = {Paragraph{{Run::text("<two>")}, {}}, Paragraph{}};
    // A note without paragraphs still gets one that holds the reference mark.
    document.footnotes["B"] = {};
    document.footnotes["a"] = {Paragraph{{Run::text("")}, {}}};
    const WrittenPackage package = written(document);
    package.expectAllXmlWellFormed();
    const QString notes = package.xml("word/footnotes.xml");
    QStringList ids;
    // The type attribute is optional in the pattern so that the notes 0 and 1, the separators kept
    // by the format, are matched along with the real ones.
    for (const auto& m : QRegularExpression(R"x(<w:footnote(?: w:type="\w+")? w:id="(\d+)">)x").globalMatch(notes))
        ids << m.captured(1);
    EXPECT_EQ(ids, QStringList({"0", "1", "2", "3", "4", "5"}));
    const QString mark = R"(<w:p><w:pPr><w:pStyle w:val="FootnoteText"/></w:pPr><w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteRef/></w:r><w:r><w:t xml:space="preserve"> </w:t></w:r>)";
    EXPECT_TRUE(notes.contains(QString(R"(<w:footnote w:id="2">)") + mark +
                               R"(<w:r><w:rPr></w:rPr><w:t xml:space="preserve">&lt;two&gt;</w:t></w:r></w:p>)" + mark +
                               "</w:p></w:footnote>"));
    EXPECT_TRUE(notes.contains(R"(<w:t xml:space="preserve">ten</w:t></w:r><w:r><w:br/></w:r></w:p>)"));
    EXPECT_TRUE(notes.contains(QString(R"(<w:footnote w:id="4">)") + mark + "</w:p></w:footnote>"));
    EXPECT_TRUE(notes.contains(R"(<w:footnote w:id="5">)" + mark + R"(<w:r><w:t xml:space="preserve"></w:t></w:r></w:p>)"));
    QStringList references;
    for (const auto& m : QRegularExpression(R"x(<w:footnoteReference w:id="(\d+)"/>)x").globalMatch(package.xml("word/document.xml")))
        references << m.captured(1);
    // In body order: "a" is 5, "10" is 3, "B" is 4 and "2" is 2. The reference to the missing note
    // leaves nothing behind.
    EXPECT_EQ(references, QStringList({"5", "3", "4", "2"}));
}

TEST(DocxWriter, CommentsAreNumberedByPositionAndAnchorInBodyParagraphs) {
    DocTable table;
    // This paragraph is in a cell and must not be counted, or the comments meant for "p1" would
    // land in the table.
    table.rows = {TableRow{{TableCell{{Paragraph{}}, {}, {}, {}, {}, 1}, TableCell{}}}};
    RichDocument document({DocumentBlock(Paragraph{{Run::text("p0")}, {}}), DocumentBlock(table),
                           DocumentBlock(Paragraph{{Run::text("p1")}, {}})});
    // The number written is the comment's position in this list; its own id is not used, and "a"
    // occurs twice. The second comment is the resolved one. The last points at paragraph 7, which
    // does not exist.
    document.comments = {DocumentComment{"a", "Ann", "", "one\ntwo", 0, 0, 2, false},
                         DocumentComment{"b", "", "2024-02-02T00:00:00Z", "", 1, 0, 0, true},
                         DocumentComment{"a", "A<", "", "x", 1, 0, 0, false},
                         DocumentComment{"c", "", "", "nowhere", 7, 0, 0, false}};
    const WrittenPackage package = written(document);
    package.expectAllXmlWellFormed();
    const QString xml = package.xml("word/document.xml");
    // The reference run that must follow the end of each range, with the comment's number to be
    // filled in.
    const QString reference = R"(<w:r><w:rPr><w:rStyle w:val="CommentReference"/></w:rPr><w:commentReference w:id="%1"/></w:r>)";
    EXPECT_TRUE(xml.contains(QString(R"(<w:p><w:pPr></w:pPr><w:commentRangeStart w:id="0"/><w:r><w:rPr></w:rPr><w:t xml:space="preserve">p0</w:t></w:r><w:commentRangeEnd w:id="0"/>)") + reference.arg(0)));
    // After the table, the next body paragraph is still index 1.
    EXPECT_TRUE(xml.contains(QString(R"(<w:commentRangeStart w:id="1"/><w:commentRangeStart w:id="2"/><w:r><w:rPr></w:rPr><w:t xml:space="preserve">p1</w:t></w:r><w:commentRangeEnd w:id="1"/>)") +
                             reference.arg(1) + R"(<w:commentRangeEnd w:id="2"/>)" + reference.arg(2)));
    // The comment without a paragraph gets no anchor in the body, though its text is still written
    // to the comments part, as checked below.
    EXPECT_FALSE(xml.contains(R"(w:id="3")"));
    const QString comments = package.xml("word/comments.xml");
    // The line break in the text splits the comment into two paragraphs.
    EXPECT_TRUE(comments.contains(R"(<w:comment w:id="0" w:author="Ann"><w:p><w:r><w:t xml:space="preserve">one</w:t></w:r></w:p><w:p><w:r><w:t xml:space="preserve">two</w:t></w:r></w:p></w:comment>)"));
    // Just the resolved comment's paragraph carries an id, made from its position plus one. The
    // extended part uses that id to mark it as done, so the two have to agree. Empty text still
    // gives a paragraph with an empty run.
    EXPECT_TRUE(comments.contains(R"(<w:comment w:id="1" w:author="" w:date="2024-02-02T00:00:00Z"><w:p w14:paraId="00000002"><w:r><w:t xml:space="preserve"></w:t></w:r></w:p></w:comment>)"));
    EXPECT_TRUE(comments.contains(R"(<w:comment w:id="2" w:author="A&lt;">)"));
    EXPECT_TRUE(comments.contains(R"(<w:comment w:id="3" w:author="">)"));
    EXPECT_TRUE(package.xml("word/commentsExtended.xml").contains(R"(<w15:commentEx w15:paraId="00000002" w15:done="1"/>)"));
    EXPECT_TRUE(package.xml("[Content_Types].xml").contains("/word/commentsExtended.xml"));
}

TEST(DocxWriter, StoredStylesAreUsedOnlyWhenWellFormed) {
    RichDocument document;
    // The stored part brings its own declaration and line ending. The writer puts its standard
    // declaration in their place, since a second one in the part would make it unreadable.
    document.rawStylesXML = "<?xml version=\"1.0\"?>\r\n<w:styles xmlns:w=\"urn:w\"><w:style w:styleId=\"Own\"/></w:styles>";
    const WrittenPackage package = written(document);
    EXPECT_EQ(package.bytes("word/styles.xml"),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:styles xmlns:w=\"urn:w\"><w:style w:styleId=\"Own\"/></w:styles>"));
    // In turn: an element left open, two roots, no markup at all and an undeclared prefix. Each
    // must lead back to the built-in styles, recognized by their first heading style.
    for (const char* broken : {"<w:styles xmlns:w=\"urn:w\">", "<w:styles/><x/>", "plain", "<x:styles/>"}) {
        document.rawStylesXML = broken;
        EXPECT_TRUE(written(document).xml("word/styles.xml").contains("w:styleId=\"Heading1\"")) << broken;
    }
}

TEST(DocxWriter, ModelNestedPastTheCapFailsWithAMessage) {
    auto nestedTables = [](int depth) {
        DocTable table;
        table.rows = {TableRow{{TableCell{}}}};
        // Starts at 1 because the innermost table already counts as a level, so the result holds
        // exactly depth tables.
        for (int i = 1; i < depth; ++i) {
            DocTable outer;
            outer.rows = {TableRow{{TableCell{{}, {table}, {}, {}, {}, 1}}}};
            table = outer;
        }
        return RichDocument({DocumentBlock(table)});
    };
    // The limit itself is allowed; it is going beyond it that fails. Well past it, the writer must
    // return an error instead of recursing on.
    EXPECT_TRUE(DocxWriter::writeToData(nestedTables(DocxWriter::kMaxNesting)).ok());
    const auto deep = DocxWriter::writeToData(nestedTables(200));
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error().detail, "The document nests tables, shapes or tracked changes deeper than 16 levels");

    // Alternates tracked changes and shapes, 100 of each, to show that nesting through runs is
    // limited as well as nesting through tables.
    orvex::Run run = orvex::Run::text("x");
    for (int i = 0; i < 200; ++i) {
        ShapeRun shape;
        // The run is copied into the shape before it is replaced below, so each pass wraps the
        // result of the one before.
        shape.textParagraphs = {Paragraph{{run}, {}}};
        run = i % 2 ? orvex::Run(shape) : orvex::Run(TrackedChangeRun{{"1", TrackedRevision::RevisionType::Insertion, "a", ""}, {run}});
    }
    EXPECT_FALSE(DocxWriter::writeToData(oneParagraph({run})).ok());
}

TEST(DocxWriter, WritesAFileThroughASaveFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.docx");
    // write() returns an optional error, so an empty result means success. The directory and the
    // file in it are removed when dir goes out of scope.
    ASSERT_FALSE(DocxWriter::write(oneParagraph({Run::text("saved")}), path).has_value());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(WrittenPackage(file.readAll()).xml("word/document.xml").contains("saved"));
    // The writer does not create missing folders; a path it cannot open has to come back as an
    // error.
    EXPECT_TRUE(DocxWriter::write(RichDocument(), dir.filePath("missing/folder/out.docx")).has_value());
}
