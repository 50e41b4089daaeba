// The package reader, the part readers it runs, the facade, and hostile packages.
#include "support/DocxFixture.h"
#include "orvex/docx/CommentsXMLParser.h"
#include "orvex/docx/FootnoteXMLParser.h"
#include "orvex/docx/HighlightColors.h"
#include "orvex/docx/NumXMLParser.h"
#include "orvex/docx/RelsXMLParser.h"
#include "orvex/docx/StylesParser.h"
#include "orvex/engine/OrvexEngine.h"
#include "orvex/odt/ODTParser.h"
#include "orvex/model/DocumentImageStore.h"

#include <QFile>
#include <QTemporaryDir>

using namespace orvex;
using namespace docxfixture;

// Missing optional parts leave their fields empty and do not fail the open. The image store is the
// exception: it is set even when the document has no pictures.
TEST(DocxPackage, OnlyTheDocumentPartIsRequired) {
    const auto doc = readBody(p(r("Hello")));
    EXPECT_EQ(paragraphTexts(doc), QStringList{"Hello"});
    EXPECT_FALSE(doc.rawStylesXML);
    EXPECT_TRUE(doc.footnotes.empty());
    EXPECT_TRUE(doc.comments.empty());
    EXPECT_TRUE(doc.headerParagraphs.empty());
    EXPECT_FALSE(doc.trackRevisionsEnabled);
    EXPECT_TRUE(doc.imageStore);
}

TEST(DocxPackage, FailuresAreTheFirstErrorMet) {
    struct Case {
        QByteArray bytes;
        const char* message;
    };
    // The rows follow the order in which reading can fail: the container, then the required part,
    // then its XML. A document part that is present but empty counts as bad XML, not as a missing
    // file.
    const Case cases[] = {
        {"not a zip at all", "The file is not a valid ZIP archive"},
        {QByteArray(), "The file is not a valid ZIP archive"},
        {package({{"word/styles.xml", "<w:styles/>"}}), "File not found in archive: word/document.xml"},
        {package({{"word/document.xml", "<w:document><w:body>"}}), "Failed to parse DOCX XML: "},
        {package({{"word/document.xml", ""}}), "Failed to parse DOCX XML: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto result = DocxParser::parse(c.bytes);
        ASSERT_FALSE(result.ok());
        // Compares only the beginning, because the XML messages go on with details after the
        // colon.
        EXPECT_TRUE(result.errorDescription().startsWith(QString::fromUtf8(c.message)))
            << result.errorDescription().toStdString();
    }
}

TEST(DocxPackage, ForbiddenCharactersAreStripped) {
    // The literal is split because a hex escape swallows every hex digit after it: "\x01B" would
    // be the single character 0x1B. The bytes EF BF BE are U+FFFE, which XML 1.0 forbids just as
    // it does U+0001.
    const QByteArray body = p(r("A\x01" "B\xEF\xBF\xBE" "C"));
    EXPECT_EQ(paragraphTexts(readBody(body)), QStringList{"ABC"});
    // Bytes that are not UTF-8 are left alone (and then fail as XML).
    EXPECT_EQ(DocxParser::sanitizeXMLData("a\x01\xFF"), QByteArray("a\x01\xFF"));
    // C3 opens a two-byte sequence and 28 cannot continue it, so this is not UTF-8. Stripping is
    // all or nothing: as the line above shows, even a forbidden control character stays in when
    // the bytes around it do not decode.
    EXPECT_FALSE(DocxParser::parse(docx(p(r("bad \xC3\x28 text")))).ok());
}

TEST(DocxPackage, TrackChangesFromTheSettingsElement) {
    struct Case {
        const char* settings;
        bool enabled;
    };
    // The element alone switches tracking on, and "false" or "0" switches it off. The last row has
    // the word only in an XML comment, which a plain text search would take for the setting.
    const Case cases[] = {{"<w:trackRevisions/>", true},
                          {R"(<w:trackRevisions w:val="true"/>)", true},
                          {R"(<w:trackRevisions w:val="false"/>)", false},
                          {R"(<w:trackRevisions w:val="0"/>)", false},
                          {R"(<w:zoom w:percent="100"/><!-- trackRevisions -->)", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        const auto doc = readBody(p(r("x")), {{"word/settings.xml", wrapPart("settings", c.settings)}});
        EXPECT_EQ(doc.trackRevisionsEnabled, c.enabled);
    }
}

TEST(DocxPackage, StylesAreKeptAsReadAndResolvedThroughChains) {
    // Seven styles, one of them without an id. C builds on B and B on A, X and Y build on each
    // other, and Orphan names a base that does not exist.
    const QByteArray styles = wrapPart("styles", R"(
        <w:docDefaults><w:rPrDefault><w:rPr><w:b/></w:rPr></w:rPrDefault></w:docDefaults>
        <w:style w:styleId="A"><w:rPr><w:rFonts w:ascii="Font A"/><w:color w:val="auto"/></w:rPr></w:style>
        <w:style w:styleId="B"><w:basedOn w:val="A"/><w:rPr><w:b/></w:rPr></w:style>
        <w:style w:styleId="C"><w:basedOn w:val="B"/><w:pPr><w:jc w:val="right"/><w:ind w:left="720"/>
          <w:spacing w:after="160"/><w:pBdr><w:top w:color="FF0000"/></w:pBdr></w:pPr>
          <w:rPr><w:sz w:val="21"/><w:u w:val="double"/></w:rPr></w:style>
        <w:style w:styleId="X"><w:basedOn w:val="Y"/><w:rPr><w:i/></w:rPr></w:style>
        <w:style w:styleId="Y"><w:basedOn w:val="X"/><w:rPr><w:strike/></w:rPr></w:style>
        <w:style w:styleId="Orphan"><w:basedOn w:val="Missing"/><w:rPr><w:i/></w:rPr></w:style>
        <w:style><w:rPr><w:i/></w:rPr></w:style>)");
    StylesParser reader;
    // A well-formed part makes run test false, even with a cycle and a missing base in it.
    EXPECT_FALSE(reader.run(styles));
    auto resolved = reader.takeResolved();
    // The style without an id has nothing to be looked up by and is left out, leaving six.
    ASSERT_EQ(resolved.size(), 6);
    EXPECT_FALSE(resolved["A"].characterStyle.isBold); // defaults reach no style
    EXPECT_EQ(resolved["A"].characterStyle.color, std::nullopt);
    // Each value of C shows where it came from: the font from A, two steps up, bold from B, and
    // underline, size and paragraph settings from C itself. The size is in half-points, 21 / 2 =
    // 10.5; indent and spacing are in twentieths of a point, 720 / 20 = 36 and 160 / 20 = 8.
    const auto& c = resolved["C"];
    EXPECT_EQ(c.characterStyle.fontName, QString("Font A"));
    EXPECT_TRUE(c.characterStyle.isBold);
    EXPECT_TRUE(c.characterStyle.isUnderline);
    EXPECT_EQ(c.characterStyle.fontSize, 10.5);
    EXPECT_EQ(c.paragraphStyle.alignment, ParagraphStyle::TextAlignment::Right);
    EXPECT_EQ(c.paragraphStyle.indent, 36);
    EXPECT_EQ(c.paragraphStyle.spacingAfter, 8);
    EXPECT_EQ(c.paragraphStyle.topBorderColor, std::nullopt); // borders are read from the body only
    EXPECT_EQ(c.basedOn, QString("B"));
    // Settings flow from a base to the styles built on it, never back: B must not pick up the
    // alignment of C.
    EXPECT_FALSE(resolved["B"].paragraphStyle.alignment == ParagraphStyle::TextAlignment::Right);
    // A cycle: each takes the other's flags once and stops.
    EXPECT_TRUE(resolved["X"].characterStyle.isStrikethrough && resolved["X"].characterStyle.isItalic);
    EXPECT_TRUE(resolved["Y"].characterStyle.isStrikethrough && resolved["Y"].characterStyle.isItalic);
    // A base that cannot be found costs the style nothing of its own.
    EXPECT_TRUE(resolved["Orphan"].characterStyle.isItalic);

    const auto doc = readBody(p(r("x")), {{"word/styles.xml", styles}});
    // The document also keeps the part's text unchanged, next to the resolved styles.
    EXPECT_EQ(doc.rawStylesXML, QString::fromUtf8(styles));
}

// A style on a cycle folds each other style of it once, nearest first, however
// long the cycle; a style whose chain runs into the cycle folds it after its
// own ancestors.
TEST(DocxPackage, CyclesOfStylesFoldEachStyleOnceNearestFirst) {
    StylesParser small;
    EXPECT_FALSE(small.run(wrapPart("styles", R"(
        <w:style w:styleId="A"><w:basedOn w:val="B"/><w:rPr><w:rFonts w:ascii="Font A"/></w:rPr></w:style>
        <w:style w:styleId="B"><w:basedOn w:val="C"/><w:rPr><w:sz w:val="30"/><w:b/></w:rPr></w:style>
        <w:style w:styleId="C"><w:basedOn w:val="A"/><w:rPr><w:rFonts w:ascii="Font C"/><w:i/></w:rPr></w:style>
        <w:style w:styleId="T"><w:basedOn w:val="B"/><w:rPr><w:u w:val="single"/></w:rPr></w:style>)")));
    auto r = small.takeResolved();
    // Gathers font, size, bold, italic and underline for one style. An unset font becomes an empty
    // string and an unset size 0, so that whole tuples can be compared.
    const auto look = [&](const char* id) {
        const CharacterStyle& c = r[id].characterStyle;
        return std::tuple(c.fontName.value_or(QString()), c.fontSize.value_or(0), c.isBold, c.isItalic, c.isUnderline);
    };
    // The chain from A runs A, B, C: its own font stays, the size 30 / 2 = 15 and bold come from
    // B, italic from C.
    EXPECT_EQ(look("A"), std::tuple(QString("Font A"), 15.0, true, true, false));
    // From B the next style is C and only then A, so Font C wins over Font A. Folding in the wrong
    // order would show here.
    EXPECT_EQ(look("B"), std::tuple(QString("Font C"), 15.0, true, true, false));
    EXPECT_EQ(look("C"), std::tuple(QString("Font C"), 15.0, true, true, false));
    // T is not on the cycle itself. It keeps its underline and then takes B, C and A in that
    // order, and the underline does not leak into the other three.
    EXPECT_EQ(look("T"), std::tuple(QString("Font C"), 15.0, true, true, true));
    // Resolving does not rewrite the link to the base, even on a cycle.
    EXPECT_EQ(r["A"].basedOn, QString("B"));

    // A cycle through every style of a large part, and more styles than are
    // held: every id stays known, the first ones resolved.
    QByteArray many;
    // Ten more than the limit, so the last ten ids, s20000 to s20009, are known but get no
    // resolved style. The ids written out below assume a limit of 20,000 and must change with it.
    const int count = StylesParser::kMaxStyles + 10;
    // The remainder closes the cycle: s19999 builds on s0. The ten extra styles point back into
    // it, s20000 at s1 for example. Only s7 is bold, so any bold found elsewhere has travelled
    // along the chain.
    for (int i = 0; i < count; ++i)
        many += "<w:style w:styleId=\"s" + QByteArray::number(i) + "\"><w:basedOn w:val=\"s" +
                QByteArray::number((i + 1) % StylesParser::kMaxStyles) + "\"/>" +
                (i == 7 ? "<w:rPr><w:b/></w:rPr>" : "") + "</w:style>";
    StylesParser large;
    EXPECT_FALSE(large.run(wrapPart("styles", many)));
    EXPECT_EQ(large.styleIds().size(), count);
    const StyleLookup resolved = large.takeResolved();
    ASSERT_EQ(resolved.size(), StylesParser::kMaxStyles);
    // Bold reaches s0 over seven links, and s19999 over eight, the first of which crosses the
    // point where the cycle closes.
    EXPECT_TRUE(resolved["s0"].characterStyle.isBold);
    EXPECT_TRUE(resolved["s19999"].characterStyle.isBold);
    EXPECT_FALSE(resolved.contains("s20000"));
}

TEST(DocxPackage, NumberingKeysPerLevel) {
    NumXMLParser reader;
    // The order matters. Number 7 comes before the abstract definition it names and yields no
    // keys, whereas number 1 comes after the same definition and does. The abstract level without
    // an index and the number without an id yield nothing either.
    reader.run(wrapPart("numbering", R"(
        <w:num w:numId="7"><w:abstractNumId w:val="0"/></w:num>
        <w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl>
          <w:lvl w:ilvl="1"><w:numFmt w:val="decimal"/></w:lvl><w:lvl w:ilvl="2"><w:numFmt w:val="none"/></w:lvl>
        </w:abstractNum>
        <w:abstractNum w:abstractNumId="5"><w:lvl><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>
        <w:num w:numId="1"><w:abstractNumId w:val="0"/>
          <w:lvlOverride w:ilvl="0"><w:lvl w:ilvl="0"><w:numFmt w:val="upperRoman"/></w:lvl></w:lvlOverride></w:num>
        <w:num><w:abstractNumId w:val="0"/></w:num>
        <w:num w:numId="2"><w:abstractNumId w:val="5"/></w:num>)"));
    using L = ParagraphStyle::ListType;
    // The key "1" without a level has the same kind as level 0. Level 0 stays a bullet although
    // number 1 overrides it with upperRoman, and the format "none" counts as numbered.
    const NumberingLookup expected{{"1", L::Bullet}, {"1:0", L::Bullet}, {"1:1", L::Numbered}, {"1:2", L::Numbered}};
    EXPECT_EQ(reader.result(), expected);
}

TEST(DocxPackage, RelationshipTypesAreShortened) {
    const auto rels = DocxRelationships::parse(relsXml(
        rel("r1", "image", "media/a.png") + rel("r2", "hyperlink", "http://x", true) + rel("r3", "header", "h.xml") +
        rel("r4", "footer", "f.xml") + rel("r5", "styles", "styles.xml") +
        R"(<Relationship Id="r6" Type="http://x/image"/>)"));
    // Four types are cut to their last word. The styles type keeps its full address, so code that
    // compares types must expect both forms.
    const QStringList types{"image", "hyperlink", "header", "footer",
                            "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles"};
    // Six were given and five are kept, in the order of the part: r6 has no target and cannot be
    // found by its id either.
    ASSERT_EQ(rels.inOrder().size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rels.inOrder()[i].type, types[i]);
    EXPECT_FALSE(rels.find("r6"));
}

TEST(DocxPackage, HighlightNames) {
    // Case does not matter, and both spellings of grey work. A name that is not known, such as
    // Teal, comes back unchanged, so a caller cannot assume it was given a hex value.
    const std::pair<const char*, const char*> cases[] = {
        {"darkBlue", "000080"}, {"LightGrey", "C0C0C0"}, {"Yellow", "FFFF00"}, {"darkgray", "808080"},
        {"darkgrey", "808080"}, {"lightgray", "C0C0C0"}, {"none", "none"},     {"Teal", "Teal"}, {"", ""}};
    for (const auto& [name, hex] : cases)
        EXPECT_EQ(highlightHexFromName(name), hex) << name;
}

TEST(DocxPackage, FootnotesKeepPlainTextWithBoldAndItalic) {
    // The separator notes and the one without an id are expected to be dropped, while the type
    // "normal" is kept like no type at all. The values "0" and "off" turn bold off, and "on" turns
    // italic on.
    const QByteArray footnotes = wrapPart("footnotes", R"(
        <w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>
        <w:footnote w:type="continuationSeparator" w:id="0"><w:p/></w:footnote>
        <w:footnote w:id="1"><w:p><w:r><w:rPr><w:b w:val="0"/><w:i w:val="on"/></w:rPr><w:t>Hello</w:t>
          <w:t>World</w:t></w:r><w:r><w:rPr><w:b/><w:sz w:val="40"/></w:rPr><w:tab/></w:r></w:p></w:footnote>
        <w:footnote w:type="normal" w:id="2"><w:p><w:r><w:rPr><w:b w:val="off"/></w:rPr><w:t>x</w:t></w:r></w:p>
          <w:p/></w:footnote>
        <w:footnote><w:p><w:r><w:t>no id</w:t></w:r></w:p></w:footnote>)");
    const auto doc = readBody(p(r("a") + R"(<w:r><w:footnoteReference w:id="1"/></w:r>)"),
                              {{"word/footnotes.xml", footnotes}});
    ASSERT_EQ(doc.footnotes.size(), 2u);
    const auto& one = doc.footnotes.at("1");
    ASSERT_EQ(one.size(), 1u);
    // The second run holds only a tab and leaves no run behind, so its bold and its size of 40
    // half-points must not show up anywhere.
    ASSERT_EQ(one[0].runs.size(), 1u);
    const auto& run = *one[0].runs[0].as<TextRun>();
    EXPECT_EQ(run.text, "World");
    EXPECT_FALSE(run.style.isBold);
    EXPECT_TRUE(run.style.isItalic);
    // The note states neither a size nor a spacing for this text; 10 and the 4 checked next are
    // what the footnote reader supplies.
    EXPECT_EQ(run.style.fontSize, 10);
    EXPECT_EQ(one[0].style.spacingAfter, 4);
    const auto& two = doc.footnotes.at("2");
    // The empty second paragraph is kept, without runs, so paragraph counts match the part.
    ASSERT_EQ(two.size(), 2u);
    EXPECT_FALSE(two[0].runs[0].as<TextRun>()->style.isBold);
    EXPECT_TRUE(two[1].runs.empty());
    EXPECT_EQ(paragraphTexts(doc), QStringList{"a[fn:1]"});
}

TEST(DocxPackage, CommentsJoinTheirRangesInPartOrder) {
    // The ids run 9, 4, 5 on purpose: the result must follow the order of this part, not the id or
    // the place in the body. The comment without an id is dropped, and the empty one with id 5 is
    // kept.
    const QByteArray comments = wrapPart("comments", R"(
        <w:comment w:id="9" w:author="Bo" w:date="2024-01-02T03:04:05Z" w:done="1">
          <w:p><w:r><w:t xml:space="preserve">  Hello</w:t></w:r></w:p><w:p><w:r><w:t>World  </w:t></w:r></w:p>
        </w:comment>
        <w:comment w:id="4" w15:done="true" xmlns:w15="urn:w15"><w:p><w:r><w:t>on range</w:t></w:r></w:p></w:comment>
        <w:comment w:author="nobody"/>
        <w:comment w:id="5"/>)");
    const QByteArray body = p(r("one")) + p(r("two")) +
                            p(r("Hello") + R"(<w:commentRangeStart w:id="4"/>)" + r("World") +
                              R"(<w:commentRangeEnd w:id="4"/><w:r><w:commentReference w:id="4"/></w:r>)") +
                            p(R"(<w:commentRangeStart w:id="5"/>)" + r("abcd")) +
                            p(r("x") + R"(<w:commentRangeEnd w:id="5"/>)");
    const auto doc = readBody(body, {{"word/comments.xml", comments}});
    ASSERT_EQ(doc.comments.size(), 3u);
    const auto& c9 = doc.comments[0];
    EXPECT_EQ(c9.id, "9");
    EXPECT_EQ(c9.author, "Bo");
    EXPECT_EQ(c9.date, "2024-01-02T03:04:05Z");
    // Paragraphs are joined with nothing between them, and the spaces at both ends are trimmed.
    EXPECT_EQ(c9.text, "HelloWorld");
    EXPECT_TRUE(c9.isResolved);
    // No range in the body names comment 9, so its position and length stay at 0.
    EXPECT_EQ(c9.paragraphIndex, 0);
    EXPECT_EQ(c9.rangeLength, 0);
    const auto& c4 = doc.comments[1];
    // The done mark with the other prefix does not count here, unlike the one on comment 9.
    EXPECT_FALSE(c4.isResolved);
    EXPECT_EQ(c4.author, "");
    EXPECT_EQ(c4.paragraphIndex, 2);
    // The range opens after the five letters of "Hello" and covers the five of "World". Offsets
    // count characters within the paragraph, whose index is 2, counted from 0.
    EXPECT_EQ(c4.rangeStart, 5);
    EXPECT_EQ(c4.rangeLength, 5);
    // The end in a later paragraph at offset 1, before the start offset 0 + ... gives its difference.
    EXPECT_EQ(doc.comments[2].paragraphIndex, 3);
    EXPECT_EQ(doc.comments[2].rangeLength, 1);
}

TEST(DocxPackage, HeadersAndFootersFromTheDefaultReference) {
    // The targets cover three forms: relative to the word folder, absolute from the package root,
    // and one that climbs out of the package and names no part, which must not disturb the rest.
    const QByteArray rels = relsXml(rel("h1", "header", "header1.xml") + rel("h2", "header", "/word/header2.xml") +
                                    rel("h3", "header", "../../outside.xml") + rel("f1", "footer", "footer1.xml") +
                                    rel("f2", "footer", "footer2.xml"));
    const Parts parts{
        {"word/_rels/document.xml.rels", rels},
        {"word/header1.xml", wrapPart("hdr", p(r("First header")))},
        {"word/header2.xml", wrapPart("hdr", p(r("Default header")))},
        {"word/footer1.xml", wrapPart("ftr", "<w:tbl><w:tr><w:tc>" + p(r("in table")) + "</w:tc></w:tr></w:tbl>")},
        {"word/footer2.xml", wrapPart("ftr", p(r("Footer")) + "<w:p><w:r><w:t>broken")},
    };
    const auto doc = readBody(p(r("body")) + R"(<w:sectPr><w:headerReference w:type="first" r:id="h1"/>)"
                                             R"(<w:headerReference w:type="default" r:id="h2"/></w:sectPr>)",
                              parts);
    // The reference of type "first" comes earlier in the section, yet the "default" one decides.
    ASSERT_EQ(doc.headerParagraphs.size(), 1u);
    EXPECT_EQ(flatten(doc.headerParagraphs[0]), "Default header");
    // No footer part holds top-level paragraphs that read.
    EXPECT_TRUE(doc.footerParagraphs.empty());

    // Without a default reference, the last header in the relationships' order with paragraphs.
    const auto noRef = readBody(p(r("body")), parts);
    // Header h3 is last in order but has no part to read, so h2 is the last one that gives
    // paragraphs.
    ASSERT_EQ(noRef.headerParagraphs.size(), 1u);
    EXPECT_EQ(flatten(noRef.headerParagraphs[0]), "Default header");
}

TEST(DocxPackage, PicturesStayInThePackageUntilAsked) {
    // Twelve bytes: the eight of the PNG signature and "fake". Only the bytes are compared, so no
    // drawable image is needed.
    const QByteArray png("\x89PNG\r\n\x1a\nfake", 12);
    const Parts parts{{"word/_rels/document.xml.rels", relsXml(rel("rImg", "image", "../media/a.png"))},
                      {"word/media/a.png", png}};
    const auto doc = readBody(
        p(R"(<w:r><w:drawing><wp:inline><wp:extent cx="1905000" cy="952500"/><a:graphic><a:graphicData>)"
          R"(<pic:pic><pic:blipFill><a:blip r:embed="rImg"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>)"
          R"(</wp:inline></w:drawing></w:r>)"),
        parts);
    // Copies the runs, so the image reference taken below does not depend on the list that
    // paragraphs() returned.
    const auto runs = doc.paragraphs()[0].runs;
    ASSERT_EQ(runs.size(), 1u);
    const auto& image = *runs[0].as<ImageRun>();
    // The target starts with "../", yet the path stays inside the word folder.
    EXPECT_EQ(image.imagePath, QString("word/media/a.png"));
    EXPECT_FALSE(image.imageData);
    // Sizes arrive in units of 12,700 to the point: 1,905,000 / 12,700 = 150 and 952,500 / 12,700
    // = 75.
    EXPECT_EQ(image.width, 150);
    EXPECT_EQ(image.height, 75);
    EXPECT_EQ(image.imageStore, doc.imageStore);
    // This check has to come before resolveImageData, which is the call that reads the picture.
    EXPECT_EQ(doc.imageStore->cachedBytes(), 0); // nothing read while opening
    EXPECT_EQ(image.resolveImageData(), png);
}

TEST(OrvexEngine, OpensByExtension) {
    QTemporaryDir dir;
    // Returns the full path, and the file is closed as the lambda ends, so its content is on disk
    // before the engine opens it. EXPECT is used because a fatal assertion cannot stand in a
    // function that returns a value.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const OrvexEngine& engine = OrvexEngine::shared();
    EXPECT_EQ(&engine, &OrvexEngine::shared());
    EXPECT_EQ(engine.version(), "0.1.0");
    EXPECT_FALSE(engine.isLOKAvailable());

    // The upper-case extension shows that case is ignored. The helper needs its namespace in front
    // because the variable declared on this line has the same name and hides it.
    const auto docx = engine.openDocument(write("Report.DOCX", docxfixture::docx(p(r("Hi")))));
    ASSERT_TRUE(docx.ok()) << docx.errorDescription().toStdString();
    EXPECT_EQ(docx.value().type(), DocumentModel::DocumentType::Text);
    ASSERT_TRUE(std::holds_alternative<RichDocument>(docx.value().content));
    EXPECT_EQ(paragraphTexts(std::get<RichDocument>(docx.value().content)), QStringList{"Hi"});

    const auto rtf = engine.openDocument(write("a.rtf", "{\\rtf1 caf\xC3\xA9}"));
    ASSERT_TRUE(rtf.ok());
    // The text is the RTF source itself, control words included: it is decoded as UTF-8 but not
    // interpreted.
    EXPECT_EQ(std::get<QString>(rtf.value().content), QString::fromUtf8("{\\rtf1 caf\xC3\xA9}"));

    struct Case {
        QString path;
        const char* message;
    };
    // The extension decides first, which is why a single letter is enough content for the formats
    // that are refused. A name without an extension leaves just the dot in the message. The two
    // DOCX rows show that the package reader's own messages reach the caller unchanged.
    const Case cases[] = {
        {write("bad.txt", "\xFF\xFE"), "Could not read file encoding"},
        {write("noext", "x"), "Unsupported file format: ."},
        {write("a.ODS", "x"), "ODF parsing is not yet implemented"},
        {write("a.odp", "x"), "ODF parsing is not yet implemented"},
        {write("a.odt", "x"), "ODF parsing is not yet implemented"},
        {write("a.xlsx", "x"), "XLSX parsing is not yet implemented"},
        {write("a.pages", "x"), "Unsupported file format: .pages"},
        {write("fake.docx", "not a zip"), "The file is not a valid ZIP archive"},
        {write("empty.docx", package({{"word/styles.xml", "<x/>"}})), "File not found in archive: word/document.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto result = engine.openDocument(c.path);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.errorDescription(), c.message);
    }
    const auto missing = engine.openDocument(dir.filePath("missing.txt"));
    ASSERT_FALSE(missing.ok());
    // Checks the type of the error and not its wording, which sets a file that cannot be read
    // apart from one that cannot be decoded.
    EXPECT_TRUE(missing.errorAs<FileReadError>());

    const DocumentModel model(DocumentModel::DocumentType::Text, QString("x"));
    // Writing is refused according to the target's extension, with a separate message for a known
    // format and for an unknown one.
    EXPECT_EQ(errorDescription(engine.saveDocument(model, "a.docx")), "DOCX writing is not yet implemented");
    EXPECT_EQ(errorDescription(engine.saveDocument(model, "a.txt")), "Unsupported file format: .txt");
    EXPECT_EQ(errorDescription(engine.exportToPDF(model, "a.pdf")), "PDF export is not yet implemented");
    // Built by hand to check its wording, because none of the engine calls in this test returns
    // it.
    const EngineError lok{EngineError::Kind::LokNotAvailable, {}};
    EXPECT_EQ(lok.description(), "LibreOfficeKit is not available");
}

// A path that names no readable file is answered as such, not as a damaged package.
TEST(DocxPackage, PathsThatAreNoFileSaySo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder exists, so checking for existence alone would not tell the two cases apart.
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {dir.filePath("missing.docx"), "The file could not be read: " + dir.filePath("missing.docx") + " (no such file)"},
        {dir.path(), "The file could not be read: " + dir.path() + " (a folder, not a file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto docx = DocxParser::parseFile(c.path);
        ASSERT_FALSE(docx.ok());
        EXPECT_EQ(docx.errorDescription(), c.message);
        // Both parsers must give exactly the same sentence, path included, so a change to the
        // wording has to reach both.
        const auto odt = ODTParser::parseFile(c.path);
        ASSERT_FALSE(odt.ok());
        EXPECT_EQ(odt.errorDescription(), c.message);
    }
}
