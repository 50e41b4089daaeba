// Paragraphs, runs, hyperlinks, breaks, tabs, fields and sections of the body reader.
#include "support/DocxFixture.h"

using namespace orvex;
using namespace docxfixture;

namespace {

// Wraps the properties in a paragraph with one run and returns the style read. The parts are taken
// by value and moved on, so a caller that passes a named set in a loop keeps its own copy.
ParagraphStyle styleOf(const QByteArray& pPr, Parts others = {}) {
    const auto doc = readBody("<w:p><w:pPr>" + pPr + "</w:pPr>" + r("x") + "</w:p>", std::move(others));
    return doc.paragraphs().empty() ? ParagraphStyle() : doc.paragraphs()[0].style;
}

CharacterStyle runStyleOf(const QByteArray& rPr) { return firstText(readBody(p(r("x", rPr)))).style; }

} // namespace

TEST(DocxBody, EmptyBodyAndEmptyParagraph) {
    // A body without content gives defaults throughout, and it is no failure. An empty paragraph,
    // in contrast, is still a block.
    const auto empty = readBody("");
    EXPECT_TRUE(empty.blocks.empty());
    EXPECT_EQ(empty.maxRevisionId, 0);
    EXPECT_EQ(empty.sectionProperties, SectionProperties());

    const auto one = readBody("<w:p/>");
    ASSERT_EQ(one.blocks.size(), 1u);
    EXPECT_TRUE(one.paragraphs()[0].runs.empty());
    EXPECT_EQ(one.paragraphs()[0].style, ParagraphStyle());
}

TEST(DocxBody, TextOnlyInsideTextElements) {
    // Text pieces join; text outside "t" (in "p", in "r", a "t" outside a run) is dropped.
    const auto doc = readBody("<w:p>stray<w:r>also stray<w:t>ab</w:t><w:t>c</w:t></w:r><w:t>lost</w:t>"
                              "<w:unknown><w:r><w:t>d</w:t></w:r></w:unknown><w:r><w:rPr><w:b/></w:rPr></w:r></w:p>");
    ASSERT_EQ(doc.paragraphs().size(), 1u);
    const auto runs = doc.paragraphs()[0].runs;
    // The first run joins "ab" and "c". The second comes from within an unknown element, which is
    // looked through, not skipped. The last run has properties but no text and so adds nothing.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(flatten(runs), "abcd");
}

TEST(DocxBody, ParagraphProperties) {
    using A = ParagraphStyle::TextAlignment;
    // "end" and "both" are translated, while "distribute" has no counterpart and falls back to
    // Left.
    EXPECT_EQ(styleOf(R"(<w:jc w:val="end"/>)").alignment, A::Right);
    EXPECT_EQ(styleOf(R"(<w:jc w:val="both"/>)").alignment, A::Justified);
    EXPECT_EQ(styleOf(R"(<w:jc w:val="distribute"/>)").alignment, A::Left);
    // Line spacing is a factor in 240ths, 360 / 240 = 1.5, and the space before is in twentieths
    // of a point, 240 / 20 = 12.
    EXPECT_EQ(styleOf(R"(<w:spacing w:line="360" w:before="240"/>)").lineSpacing, 1.5);
    EXPECT_EQ(styleOf(R"(<w:spacing w:line="360" w:before="240"/>)").spacingBefore, 12);
    // A hanging indent is a negative first-line indent, -(360 / 20) = -18, and it wins when
    // firstLine is given as well.
    EXPECT_EQ(styleOf(R"(<w:ind w:hanging="360"/>)").firstLineIndent, -18);
    EXPECT_EQ(styleOf(R"(<w:ind w:firstLine="720" w:hanging="360"/>)").firstLineIndent, -18);
    // w:left takes precedence over w:start even when it cannot be read. The result is then 0 and
    // not the 36 that start would give.
    EXPECT_EQ(styleOf(R"(<w:ind w:left="abc" w:start="720"/>)").indent, 0);
    EXPECT_EQ(styleOf(R"(<w:ind w:start="720" w:end="360"/>)").indentRight, 18);
    EXPECT_EQ(styleOf(R"(<w:shd w:fill="auto"/>)").backgroundColor, std::nullopt);
    EXPECT_EQ(styleOf(R"(<w:shd w:fill="EEEEEE"/>)").backgroundColor, QString("EEEEEE"));

    // A left border without a colour gets 007AFF, and it also brings an indent of 20. That indent
    // is only for paragraphs without one of their own: in the next case 720 / 20 = 36 stays.
    const auto left = styleOf(R"(<w:pBdr><w:left w:val="single"/></w:pBdr>)");
    EXPECT_EQ(left.indent, 20);
    EXPECT_EQ(left.leftBorderColor, QString("007AFF"));
    EXPECT_EQ(styleOf(R"(<w:ind w:left="720"/><w:pBdr><w:left w:val="single"/></w:pBdr>)").indent, 36);
    // A border with the value none is still recorded, with "auto" turned into 999999. A size must
    // be a whole number, so "4.5" leaves the size unset while the colour is kept.
    const auto top = styleOf(R"(<w:pBdr><w:top w:val="none" w:color="auto" w:sz="4"/>)"
                             R"(<w:bottom w:color="112233" w:sz="4.5"/></w:pBdr>)");
    EXPECT_EQ(top.topBorderColor, QString("999999"));
    EXPECT_EQ(top.topBorderSize, 4);
    EXPECT_EQ(top.bottomBorderColor, QString("112233"));
    EXPECT_EQ(top.bottomBorderSize, std::nullopt);
}

TEST(DocxBody, OnOffValues) {
    struct Case {
        const char* value; // attribute text, or nullptr for none
        bool on;
    };
    // The bare element, with no value at all, switches the property on. Only an explicit "0",
    // "false" or "off" switches it off.
    const Case cases[] = {{nullptr, true}, {"1", true},   {"true", true},  {"on", true},
                          {"0", false},    {"false", false}, {"off", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        const QByteArray val = c.value ? QByteArray(" w:val=\"") + c.value + "\"" : QByteArray();
        EXPECT_EQ(runStyleOf("<w:b" + val + "/>").isBold, c.on);
        EXPECT_EQ(runStyleOf("<w:i" + val + "/>").isItalic, c.on);
        EXPECT_EQ(runStyleOf("<w:strike" + val + "/>").isStrikethrough, c.on);
        EXPECT_EQ(styleOf("<w:pageBreakBefore" + val + "/>").isPageBreakBefore, c.on);
    }
}

TEST(DocxBody, RunProperties) {
    // Font sizes are in half points, so 21 gives 10.5.
    EXPECT_EQ(runStyleOf(R"(<w:sz w:val="21"/>)").fontSize, 10.5);
    // Any of the line kinds may underline: "double" gives a plain underline, and "none" takes it
    // away.
    EXPECT_TRUE(runStyleOf(R"(<w:u w:val="double"/>)").isUnderline);
    EXPECT_FALSE(runStyleOf(R"(<w:u w:val="none"/>)").isUnderline);
    EXPECT_EQ(runStyleOf(R"(<w:rFonts w:hAnsi="Arial"/>)").fontName, QString("Arial"));
    EXPECT_EQ(runStyleOf(R"(<w:color w:val="FF0000"/>)").color, QString("FF0000"));
    // Highlights are named in the markup and stored as hex values.
    EXPECT_EQ(runStyleOf(R"(<w:highlight w:val="yellow"/>)").highlightColor, QString("FFFF00"));
    EXPECT_EQ(runStyleOf(R"(<w:highlight w:val="none"/>)").highlightColor, std::nullopt);
    // The later vertAlign replaces the earlier one, so a run is not both subscript and
    // superscript.
    const auto sup = runStyleOf(R"(<w:vertAlign w:val="subscript"/><w:vertAlign w:val="superscript"/>)");
    EXPECT_TRUE(sup.isSuperscript);
    EXPECT_FALSE(sup.isSubscript);
    // Outside run properties "sz" means nothing.
    EXPECT_EQ(firstText(readBody(p(R"(<w:r><w:sz w:val="40"/><w:t>x</w:t></w:r>)"))).style.fontSize, std::nullopt);
}

TEST(DocxBody, StylesGiveParagraphsAndRunsTheirProperties) {
    // Centred builds on Base, so paragraphs with it also get Base's font and green highlight.
    // Strong is a separate style for runs and sets bold and a font, but no highlight.
    const QByteArray styles = wrapPart("styles", R"(
        <w:style w:styleId="Base"><w:rPr><w:rFonts w:ascii="Base Font"/><w:highlight w:val="green"/></w:rPr></w:style>
        <w:style w:styleId="Centred"><w:basedOn w:val="Base"/><w:pPr><w:jc w:val="center"/>
          <w:spacing w:after="0" w:line="276"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>
        <w:style w:styleId="Strong"><w:rPr><w:b/><w:rFonts w:ascii="Strong Font"/></w:rPr></w:style>
        <w:style w:styleId="Heading 2"/>)");
    const Parts parts{{"word/styles.xml", styles}};
    // The first paragraph has two runs: "plain" undoes the bold and highlight of the styles
    // directly, and "strong" adds a run style. The second names its style after its own jc, and
    // the third uses a style whose only content is its id.
    const auto doc = readBody(R"(<w:p><w:pPr><w:pStyle w:val="Centred"/></w:pPr>)" +
                                  r("plain", R"(<w:b w:val="0"/><w:highlight w:val="none"/>)") +
                                  r("strong", R"(<w:rStyle w:val="Strong"/>)") + "</w:p>" +
                                  R"(<w:p><w:pPr><w:jc w:val="right"/><w:pStyle w:val="Centred"/></w:pPr></w:p>)" +
                                  R"(<w:p><w:pPr><w:pStyle w:val="Heading 2"/></w:pPr></w:p>)",
                              parts);
    const auto paragraphs = doc.paragraphs();
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_EQ(paragraphs[0].style.alignment, ParagraphStyle::TextAlignment::Center);
    EXPECT_EQ(paragraphs[0].style.spacingAfter, 8);  // a style's zero leaves the default
    EXPECT_EQ(paragraphs[0].style.lineSpacing, 1.15); // 276 / 240 is the default factor
    // An explicit off value beats the bold of Centred, and "none" removes the highlight from Base.
    // The font was not touched by the run, so it still comes from Base.
    const auto& plain = *paragraphs[0].runs[0].as<TextRun>();
    EXPECT_FALSE(plain.style.isBold);
    EXPECT_EQ(plain.style.highlightColor, std::nullopt);
    EXPECT_EQ(plain.style.fontName, QString("Base Font"));
    const auto& strong = *paragraphs[0].runs[1].as<TextRun>();
    EXPECT_TRUE(strong.style.isBold);
    EXPECT_EQ(strong.style.fontName, QString("Base Font")); // the paragraph style's font wins
    // Strong says nothing about highlighting, so the green of Base, two styles down, remains.
    EXPECT_EQ(strong.style.highlightColor, QString("00FF00"));
    // The jc comes before the pStyle here, and the style's centring replaces it.
    EXPECT_EQ(paragraphs[1].style.alignment, ParagraphStyle::TextAlignment::Center);
    EXPECT_EQ(paragraphs[2].style.headingLevel, 2);
}

TEST(DocxBody, HeadingLevelsFromStyleIds) {
    struct Case {
        const char* id;
        std::optional<qint64> level;
    };
    // Case does not matter and white space around the digit is allowed. Only a single digit makes
    // a level: "heading10" gives none, neither 1 nor 10. Title and Subtitle count as levels 1 and
    // 2.
    const Case cases[] = {{"Heading 2", 2}, {"heading7", 7},  {"HEADING 3", 3}, {"heading10", {}},
                          {"Title", 1},     {"subtitle", 2},  {"Normal", {}},   {"heading\t4 ", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(styleOf(QByteArray(R"(<w:pStyle w:val=")") + c.id + R"("/>)").headingLevel, c.level);
    }
}

TEST(DocxBody, ListMembershipFromNumbering) {
    const QByteArray numbering = wrapPart("numbering", R"(
        <w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl>
          <w:lvl w:ilvl="1"><w:numFmt w:val="lowerRoman"/></w:lvl></w:abstractNum>
        <w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:numFmt w:val="upperLetter"/></w:lvl></w:abstractNum>
        <w:num w:numId="3"><w:abstractNumId w:val="0"/></w:num>
        <w:num w:numId="4"><w:abstractNumId w:val="1"/></w:num>)");
    const Parts parts{{"word/numbering.xml", numbering}};
    using L = ParagraphStyle::ListType;
    struct Case {
        const char* numPr;
        std::optional<L> type;
        qint64 level;
    };
    // Number 3 has a definition for level 1, lowerRoman. Number 4 has only level 0, so level 1
    // borrows its upperLetter. Number 9 does not exist and gives a bullet, with the level kept.
    // numId 0 means no list, so the type stays unset. An unreadable level counts as 0, which is
    // decimal in number 3.
    const Case cases[] = {
        {R"(<w:ilvl w:val="1"/><w:numId w:val="3"/>)", L::LowerRoman, 1}, // "3:1"
        {R"(<w:ilvl w:val="1"/><w:numId w:val="4"/>)", L::UpperAlpha, 1}, // then "4"
        {R"(<w:ilvl w:val="1"/><w:numId w:val="9"/>)", L::Bullet, 1},     // then a bullet
        {R"(<w:numId w:val="0"/>)", std::nullopt, 0},
        {R"(<w:ilvl w:val="x"/><w:numId w:val="3"/>)", L::Numbered, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numPr);
        const auto style = styleOf(QByteArray("<w:numPr>") + c.numPr + "</w:numPr>", parts);
        EXPECT_EQ(style.listType, c.type);
        EXPECT_EQ(style.listLevel, c.level);
    }
}

TEST(DocxBody, Hyperlinks) {
    const Parts parts{{"word/_rels/document.xml.rels",
                       relsXml(rel("rLink", "hyperlink", "https://example.com/", true) +
                               rel("rStyles", "styles", "styles.xml"))}};
    // Run "b" sets its own colour and underline inside the link, which must win over the link's
    // look. Run "c" follows the link, "d" has a relationship that is no hyperlink, and "e" has
    // only an anchor.
    const auto doc = readBody(R"(<w:p><w:hyperlink r:id="rLink">)" + r("a") +
                                  r("b", R"(<w:color w:val="FF0000"/><w:u w:val="none"/>)") +
                                  R"(</w:hyperlink>)" + r("c") + R"(<w:hyperlink r:id="rStyles">)" + r("d") +
                                  R"(</w:hyperlink><w:hyperlink w:anchor="x">)" + r("e") + "</w:hyperlink></w:p>",
                              parts);
    const auto runs = doc.paragraphs()[0].runs;
    ASSERT_EQ(runs.size(), 5u);
    const auto& a = runs[0].as<TextRun>()->style;
    EXPECT_EQ(a.hyperlinkURL, QString("https://example.com/"));
    // A link run without formatting of its own gets the link colour and an underline.
    EXPECT_EQ(a.color, QString("0563C1"));
    EXPECT_TRUE(a.isUnderline);
    const auto& b = runs[1].as<TextRun>()->style;
    EXPECT_EQ(b.color, QString("FF0000"));
    EXPECT_FALSE(b.isUnderline);
    // Comparing with a default style checks the address, the colour and the underline at once, so
    // nothing of the first link may carry over to "c".
    for (int i : {2, 3, 4})
        EXPECT_EQ(runs[size_t(i)].as<TextRun>()->style, CharacterStyle());
}

TEST(DocxBody, BreaksAndTabsKeepDocumentOrderWithinARun) {
    const auto doc = readBody(p(R"(<w:r><w:t>ab</w:t><w:tab/><w:t>cd</w:t><w:br/><w:t>e</w:t></w:r>)"
                                R"(<w:r><w:t>f</w:t><w:br w:type="page"/></w:r>)") +
                              R"(<w:p><w:pPr><w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs></w:pPr>)" + r("g") +
                              "</w:p>");
    const auto paragraphs = doc.paragraphs();
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(flatten(paragraphs[0]), "ab\tcd\nef");
    // A page break adds no character to the text. It sets the flag on the paragraph it occurs in,
    // although here it stands at the end.
    EXPECT_TRUE(paragraphs[0].style.isPageBreakBefore);
    EXPECT_EQ(flatten(paragraphs[1]), "g"); // a tab stop is no tab
}

TEST(DocxBody, FieldsBecomePlaceholders) {
    // Builds a field the long way: begin, instruction, optionally a separator with the cached
    // result, and end. Without the separator the field has no result, and cached is not used.
    auto complex = [](const char* instruction, bool separate, const char* cached = "3") {
        QByteArray x = R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve">)" +
                       QByteArray(instruction) + "</w:instrText></w:r>";
        if (separate)
            x += QByteArray(R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r>)") + r(cached);
        return x + R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)";
    };
    struct Case {
        QByteArray body;
        const char* expected;
    };
    // Page numbers, page counts and dates give a placeholder in place of the cached result, and
    // other fields keep that result. The whole word is compared, so PAGEREF is not taken for PAGE,
    // and in the simple form case and outer spaces are ignored. Without a separator PAGE still
    // gives its placeholder, but DATE gives nothing.
    const Case cases[] = {
        {complex(" PAGE ", true), "{page}"},
        {complex("NUMPAGES", true), "{pages}"},
        {complex("SECTIONPAGES", true), "{pages}"},
        {complex("DATE \\@ \"d.M.yyyy\"", true, "1.2.2024"), "{date}"},
        {complex("DATE", false), ""},
        {complex("PAGE", false), "{page}"},
        {complex("PAGEREF _Toc1 \\h", true), "3"},                                 // keeps its cached result
        {complex("HYPERLINK \"https://example.com\"", true, "link"), "link"},
        {R"(<w:fldSimple w:instr=" page "><w:r><w:t>7</w:t></w:r></w:fldSimple>)", "{page}"},
        {R"(<w:fldSimple w:instr="AUTHOR"><w:r><w:t>Ann</w:t></w:r></w:fldSimple>)", "Ann"},
        // A field nested in another's result: each keeps its own rule.
        {R"(<w:r><w:fldChar w:fldCharType="begin"/><w:instrText>HYPERLINK "x"</w:instrText>)"
         R"(<w:fldChar w:fldCharType="separate"/><w:t>p.</w:t></w:r>)" +
             complex("PAGE", true, "9") + r(" end") + R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)",
         "p.{page} end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.constData());
        // The brackets around the field show that the text before and after it is neither
        // swallowed nor replaced.
        const auto doc = readBody(p(r("[") + c.body + r("]")));
        EXPECT_EQ(flatten(doc.paragraphs()[0]), QString("[") + c.expected + "]");
    }
    // The placeholder has the field run's properties.
    const auto doc = readBody(p(R"(<w:r><w:rPr><w:b/></w:rPr><w:fldChar w:fldCharType="begin"/>)"
                                R"(<w:instrText>PAGE</w:instrText><w:fldChar w:fldCharType="separate"/></w:r>)"
                                R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)"));
    // The field begins and separates within one bold run, and the placeholder must take over that
    // bold.
    EXPECT_TRUE(firstText(doc).style.isBold);
}

TEST(DocxBody, LastSectionGivesThePageSetup) {
    // The first section ends in a paragraph and the last one belongs to the body, whose values are
    // expected. The former size in sectPrChange must not replace the current one, or the width
    // would be 100 / 20 = 5.
    const auto doc = readBody(R"(<w:p><w:pPr><w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:pPr></w:p>)"
                              R"(<w:sectPr><w:pgSz w:w="15840" w:h="12240" w:orient="landscape"/>)"
                              R"(<w:pgMar w:top="720" w:left="-720" w:right="12a"/>)"
                              R"(<w:sectPrChange w:id="5"><w:sectPr><w:pgSz w:w="100" w:h="100"/></w:sectPr>)"
                              R"(</w:sectPrChange></w:sectPr>)");
    EXPECT_TRUE(doc.sectionProperties.isLandscape);
    // Page sizes and margins are twentieths of a point: 15840 / 20 = 792 and 720 / 20 = 36. A
    // negative margin is kept as it is.
    EXPECT_EQ(doc.sectionProperties.pageWidth, 792);
    EXPECT_EQ(doc.sectionProperties.marginTop, 36);
    EXPECT_EQ(doc.sectionProperties.marginLeft, -36);
    // "12a" is no number, so the right margin stays at 72.
    EXPECT_EQ(doc.sectionProperties.marginRight, 72);
}
