/*
 * Checks how OpenDocument text turns into a RichDocument. Most tests write a body fragment, which
 * content() wraps into a content part, package() zips in memory and ODTParser reads; paragraphAt()
 * and textRun() then pick out the results. The style parser is also tested on its own, with bare
 * XML. The later tests turn to input that must be refused or cut short: damaged packages, picture
 * paths that lead outside, oversized parts, and small files that ask for huge amounts of spaces,
 * cells or elements.
 */
#include "formatkit/OOXMLArchiveWriter.h"
#include "support/OrvexPackageSupport.h"
#include "support/PackageDamage.h"
#include "support/QtPrinters.h"
#include "orvex/model/DocumentImageStore.h"
#include "orvex/odt/ODTContentParser.h"
#include "orvex/odt/ODTParser.h"
#include "orvex/odt/ODTStylesParser.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace orvex;

namespace {

// The root start tag with the namespace prefixes that the fragments use. It is left open, so
// whoever appends to it must also add the closing tag.
const char* const kContentHead =
    R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
    R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
    R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )"
    R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" )"
    R"(xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0">)";

// Builds a package in memory from the parts given. Leaving out styles gives a package without
// styles.xml, and extra parts are added as they are, under their own paths.
QByteArray package(const QByteArray& content, std::optional<QByteArray> styles = std::nullopt,
                   const QList<std::pair<QString, QByteArray>>& extra = {}) {
    OOXMLArchiveWriter writer;
    writer.addPart("mimetype", "application/vnd.oasis.opendocument.text");
    // A null array leaves content.xml out altogether, which is how the test for the missing part
    // is built. An empty array that is not null would still write the part.
    if (!content.isNull())
        writer.addXMLPart("content.xml", content);
    if (styles)
        writer.addXMLPart("styles.xml", *styles);
    for (const auto& [path, bytes] : extra)
        writer.addPart(path, bytes);
    return writer.writeToData().value();
}

// A content part with automatic styles and a body text.
QByteArray content(const QByteArray& body, const QByteArray& automaticStyles = {}) {
    return QByteArray(kContentHead) + "<office:automatic-styles>" + automaticStyles +
           "</office:automatic-styles><office:body><office:text>" + body +
           "</office:text></office:body></office:document-content>";
}

// Takes a fragment the whole way through packing and parsing. A failed parse is recorded as a test
// failure and yields an empty document, so callers should check the number of blocks or go through
// paragraphAt() before indexing.
RichDocument read(const QByteArray& body, const QByteArray& automaticStyles = {},
                  std::optional<QByteArray> styles = std::nullopt) {
    auto document = ODTParser::parse(package(content(body, automaticStyles), styles));
    EXPECT_TRUE(document.ok()) << document.errorDescription().toStdString();
    return document.ok() ? document.take() : RichDocument();
}

// Returns a reference into the document, which must therefore outlive it; do not pass a temporary.
// On a bad index or a block that is no paragraph, it records a failure and returns a static empty
// paragraph, because the fatal ASSERT macros of GoogleTest cannot be used in a function that
// returns a value.
const Paragraph& paragraphAt(const RichDocument& document, size_t i) {
    static const Paragraph none;
    if (i >= document.blocks.size() || !document.blocks[i].paragraph()) {
        ADD_FAILURE() << "no paragraph at " << i;
        return none;
    }
    return *document.blocks[i].paragraph();
}


// Works like paragraphAt(), one level down. A run of another kind, such as a tab or an image, also
// counts as a failure here.
const TextRun& textRun(const Paragraph& paragraph, size_t i) {
    static const TextRun none;
    if (i >= paragraph.runs.size() || !paragraph.runs[i].as<TextRun>()) {
        ADD_FAILURE() << "no text run at " << i;
        return none;
    }
    return *paragraph.runs[i].as<TextRun>();
}

} // namespace

TEST(ODTStylesParser, ReadsPropertiesAndKeepsFieldsWhoseValuesDoNotParse) {
    const ODTStyleTable styles = ODTStylesParser::parse(R"(<office:document-styles xmlns:office="o" xmlns:style="s" xmlns:fo="f">
        <style:style style:name="P1" style:parent-style-name="Base">
          <style:paragraph-properties fo:margin-top="0.5cm" fo:margin-bottom="100%" fo:margin-left="11 pt"
             fo:margin-right="10mm" fo:text-indent="-0.25in" fo:text-align="end" fo:line-height="115%" fo:break-before="page"/>
          <style:text-properties style:font-name="'Liberation Serif'" fo:font-size="12pt" fo:font-weight="bold"
             fo:font-style="italic" style:text-underline-style="solid" style:text-line-through-style="none"
             fo:color="#ff0000" fo:background-color="transparent" style:text-position="super 58%"/>
        </style:style>
        <style:style><style:text-properties fo:font-weight="bold"/></style:style>
        <style:style style:name="P2"><style:paragraph-properties fo:line-height="abc%" fo:text-align="start"/>
          <style:text-properties fo:font-family="Sans" fo:font-size="11PT" fo:color="#f00" style:text-position="-33% 58%"/></style:style>
        <style:default-style><style:text-properties fo:font-weight="bold"/></style:default-style>
        <style:style style:name="P2" style:family="text"><style:paragraph-properties fo:line-height="0.5cm"/></style:style>
      </office:document-styles>)");
    // Five style elements leave two entries. The one without a name and the default style are not
    // entered, and the two named P2 share one key.
    ASSERT_EQ(styles.size(), 2);
    const ParsedODTStyle& p1 = styles["P1"];
    // A centimetre counts as 28.3465 points, so 0.5cm gives 14.17325.
    EXPECT_NEAR(p1.paragraphStyle.spacingBefore, 14.17325, 1e-9);
    EXPECT_EQ(p1.paragraphStyle.spacingAfter, 8);  // "100%" is no length
    EXPECT_EQ(p1.paragraphStyle.indent, 0);        // nor "11 pt"
    EXPECT_NEAR(p1.paragraphStyle.indentRight, 28.3465, 1e-9);
    // An inch is 72 points, so -0.25in gives -18; a negative first-line indent is kept as a
    // hanging one.
    EXPECT_EQ(p1.paragraphStyle.firstLineIndent, -18);
    EXPECT_EQ(p1.paragraphStyle.alignment, ParagraphStyle::TextAlignment::Right);
    EXPECT_NEAR(p1.paragraphStyle.lineSpacing, 1.15, 1e-12);
    EXPECT_TRUE(p1.paragraphStyle.isPageBreakBefore);
    // The quotes around the font name belong to the attribute's syntax and are stripped.
    EXPECT_EQ(p1.characterStyle.fontName, QString("Liberation Serif"));
    EXPECT_EQ(p1.characterStyle.fontSize, 12.0);
    // A line style other than "none" sets the flag, so "solid" underlines, while "none" in the
    // next check leaves the text without a strikethrough.
    EXPECT_TRUE(p1.characterStyle.isBold && p1.characterStyle.isItalic && p1.characterStyle.isUnderline);
    EXPECT_FALSE(p1.characterStyle.isStrikethrough);
    // Colours are stored without the hash sign and in upper case, the form the model uses
    // elsewhere.
    EXPECT_EQ(p1.characterStyle.color, QString("FF0000"));
    EXPECT_EQ(p1.characterStyle.highlightColor, std::nullopt);
    EXPECT_TRUE(p1.characterStyle.isSuperscript);
    EXPECT_EQ(p1.parentStyleName, QString("Base"));
    // The later style of a name wins, whatever its family.
    const ParsedODTStyle& p2 = styles["P2"];
    // The later P2 replaces the earlier one as a whole instead of merging with it. Its line height
    // of 0.5cm is no percentage, so the default 1.15 stays, and the font, size and colour of the
    // first P2 are gone.
    EXPECT_EQ(p2.paragraphStyle.lineSpacing, 1.15);
    EXPECT_EQ(p2.characterStyle, CharacterStyle());
}

// Covers the inline structure of paragraphs: heading levels, spans over a paragraph style, links,
// and the elements that stand for white space.
TEST(ODTContentParser, ParagraphsHeadingsSpansAndLinks) {
    const RichDocument document = read(
        R"(<text:h text:outline-level="2">Two</text:h><text:h>One</text:h><text:h text:style-name="H" text:outline-level="x">Bad</text:h>)"
        R"(<text:p text:style-name="It">a<text:span text:style-name="B">b</text:span>c<text:span text:style-name="Nope">d</text:span></text:p>)"
        R"(<text:p><text:a xlink:href="http://x.test/">in<text:span text:style-name="B">side</text:span></text:a>out</text:p>)"
        R"(<text:p>x<text:s text:c="3"/>y<text:s/>z<text:s text:c="-4"/><text:s text:c="99999999999999999999"/><text:s text:c="100000"/><text:tab/><text:line-break/></text:p>)",
        R"(<style:style style:name="It" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-style="italic"/></style:style>)"
        R"(<style:style style:name="B" style:family="text" style:parent-style-name="Base"><style:text-properties fo:font-weight="bold"/></style:style>)"
        R"(<style:style style:name="Base" style:family="text"><style:text-properties fo:color="#00ff00"/></style:style>)"
        R"(<style:style style:name="H" style:family="paragraph"/>)");
    ASSERT_EQ(document.blocks.size(), 6u);
    EXPECT_EQ(paragraphAt(document, 0).style.headingLevel, 2);
    // A heading without an outline level and one whose level is no number both become level 1.
    EXPECT_EQ(paragraphAt(document, 1).style.headingLevel, 1);
    EXPECT_EQ(paragraphAt(document, 2).style.headingLevel, 1);

    const Paragraph& styled = paragraphAt(document, 3);
    EXPECT_EQ(styled.style.alignment, ParagraphStyle::TextAlignment::Center);
    // One run for each stretch of constant style: a, b, c and d.
    ASSERT_EQ(styled.runs.size(), 4u);
    EXPECT_TRUE(textRun(styled, 0).style.isItalic);
    // A span's style lies over the paragraph's, with its parent's colour.
    EXPECT_TRUE(textRun(styled, 1).style.isBold && textRun(styled, 1).style.isItalic);
    // B comes before its parent Base in the XML, so parents have to be resolved by name once the
    // styles have been read, not while reading them.
    EXPECT_EQ(textRun(styled, 1).style.color, QString("00FF00"));
    // After the span closes, the text falls back to the paragraph's own style.
    EXPECT_TRUE(textRun(styled, 2).style.isItalic && !textRun(styled, 2).style.isBold);
    // The style name Nope is not defined anywhere, so the span adds nothing and its text is still
    // read.
    EXPECT_TRUE(textRun(styled, 3).style.isItalic);

    // The link's address applies to the text directly inside it and to the span nested in it,
    // which keeps its own bold as well. It ends with the link element, so "out" has none.
    const Paragraph& linked = paragraphAt(document, 4);
    ASSERT_EQ(linked.runs.size(), 3u);
    EXPECT_EQ(textRun(linked, 0).style.hyperlinkURL, QString("http://x.test/"));
    EXPECT_EQ(textRun(linked, 1).style.hyperlinkURL, QString("http://x.test/"));
    EXPECT_TRUE(textRun(linked, 1).style.isBold);
    EXPECT_EQ(textRun(linked, 2).style.hyperlinkURL, std::nullopt);

    const Paragraph& spaced = paragraphAt(document, 5);
    // Counts of 3 and the implied 1 are taken as they stand. The last three, one negative, one too
    // large for an integer and one of 100000, come to 10001 spaces together, so none of these can
    // blow up the text. The tab and the line break add nothing to paragraphText().
    EXPECT_EQ(paragraphText(spaced), "x   y z" + QString(1 + 10000, u' '));
    // Expanded spaces join the text around them, so everything before the tab is a single run.
    ASSERT_EQ(spaced.runs.size(), 3u);
    EXPECT_TRUE(spaced.runs[1].is<Tab>());
    EXPECT_TRUE(spaced.runs[2].is<LineBreak>());
}

TEST(ODTContentParser, ListsTablesNotesAndFrames) {
    auto store = std::make_shared<DocumentImageStore>([](const QString&) { return std::optional<QByteArray>(); });
    const RichDocument document = read(
        R"(<text:list text:style-name="Numbering_20_1"><text:list-item><text:p>n0</text:p>)"
        R"(<text:list text:style-name="L2"><text:list-item><text:p>b1</text:p></text:list-item></text:list>)"
        R"(<text:p>n0 again</text:p></text:list-item></text:list><text:p>plain</text:p>)"
        R"(<table:table><table:table-column/><table:table-row><table:table-cell><text:p>c1</text:p>)"
        R"(<table:table><table:table-row><table:table-cell><text:p>inner</text:p></table:table-cell></table:table-row></table:table>)"
        R"(</table:table-cell><table:covered-table-cell><text:p>covered</text:p></table:covered-table-cell><table:table-cell/></table:table-row></table:table>)"
        R"(<text:p>before<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation>)"
        R"(<text:note-body><text:p>note text</text:p></text:note-body></text:note>after</text:p>)"
        R"(<text:p><draw:frame svg:width="5cm" svg:height="20mm"><draw:image xlink:href="Pictures/a.png"/></draw:frame>)"
        R"(<draw:frame svg:width="2in"><draw:image xlink:href="Pictures/b.png" svg:height="10mm"/></draw:frame>)"
        R"(<draw:frame><draw:text-box><text:p>boxed</text:p></draw:text-box></draw:frame>tail</text:p>)"
        R"(<text:tracked-changes><text:changed-region><text:deletion><text:p>gone</text:p></text:deletion></text:changed-region></text:tracked-changes>)");
    // Three list paragraphs, the plain one, the table and the last two paragraphs. Text inside
    // table cells, notes and boxes stays with its container, and the tracked-changes section
    // yields no block, so "gone" does not turn up.
    ASSERT_EQ(document.blocks.size(), 7u);
    struct Item {
        const char* text;
        ParagraphStyle::ListType type;
        qint64 level;
    };
    // No list styles are defined in this package, so numbered or bulleted has to be judged from
    // the style name. The level counts the enclosing lists from 0. "n0 again" follows the nested
    // list and must get back the type and level of the outer one.
    const Item items[] = {{"n0", ParagraphStyle::ListType::Numbered, 0},
                          {"b1", ParagraphStyle::ListType::Bullet, 1},
                          {"n0 again", ParagraphStyle::ListType::Numbered, 0}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(items[i].text);
        EXPECT_EQ(paragraphText(paragraphAt(document, i)), items[i].text);
        EXPECT_EQ(paragraphAt(document, i).style.listType, items[i].type);
        EXPECT_EQ(paragraphAt(document, i).style.listLevel, items[i].level);
    }
    EXPECT_EQ(paragraphAt(document, 3).style.listType, std::nullopt);

    const DocTable* table = document.blocks[4].table();
    ASSERT_TRUE(table);
    // The XML says nothing about borders, so this is what a table gets when it is read.
    EXPECT_TRUE(table->hasBorders);
    ASSERT_EQ(table->rows.size(), 1u);
    // The row has three cell elements. The covered one, hidden under a merged neighbour, is
    // dropped together with its text, while the empty one stays as a cell without paragraphs.
    ASSERT_EQ(table->rows[0].cells.size(), 2u);
    EXPECT_EQ(paragraphText(table->rows[0].cells[0].paragraphs.at(0)), "c1");
    // A table inside a cell goes to nestedTables, apart from the cell's paragraphs, so its
    // position between them is not kept.
    ASSERT_EQ(table->rows[0].cells[0].nestedTables.size(), 1u);
    EXPECT_EQ(paragraphText(table->rows[0].cells[0].nestedTables[0].rows[0].cells[0].paragraphs.at(0)), "inner");
    EXPECT_TRUE(table->rows[0].cells[1].paragraphs.empty());

    const Paragraph& noted = paragraphAt(document, 5);
    // The note splits the text into a run before, the reference and a run after. The note's own
    // text is kept out of the paragraph.
    ASSERT_EQ(noted.runs.size(), 3u);
    EXPECT_EQ(paragraphText(noted), "beforeafter");
    ASSERT_TRUE(noted.runs[1].as<FootnoteReference>());
    // The citation "1" becomes the key and not the id "n1". The reference and the footnotes map
    // must use the same key, or the note cannot be found.
    EXPECT_EQ(noted.runs[1].as<FootnoteReference>()->id, "1");
    ASSERT_EQ(document.footnotes.count("1"), 1u);
    EXPECT_EQ(paragraphText(document.footnotes.at("1").at(0)), "note text");

    const Paragraph& framed = paragraphAt(document, 6);
    // Two images, one text box and the text after the frames, in the order of the XML.
    ASSERT_EQ(framed.runs.size(), 4u);
    const ImageRun* a = framed.runs[0].as<ImageRun>();
    const ImageRun* b = framed.runs[1].as<ImageRun>();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->imagePath, QString("Pictures/a.png"));
    // Parsing records just the path; the bytes are fetched when the image is resolved.
    EXPECT_FALSE(a->imageData.has_value());
    // 5cm times 28.3465 is 141.7325, and 20mm is 2cm, so 56.693.
    EXPECT_NEAR(a->width, 141.7325, 1e-9);
    EXPECT_NEAR(a->height, 56.693, 1e-9);
    // The two sizes come from different elements: the width of 2in from the frame, 144 points, and
    // the height from the image inside it.
    EXPECT_EQ(b->width, 144);
    EXPECT_NEAR(b->height, 28.3465, 1e-9);
    const ShapeRun* box = framed.runs[2].as<ShapeRun>();
    ASSERT_TRUE(box);
    // A frame that states no width gets 100.
    EXPECT_EQ(box->width, 100);
    ASSERT_EQ(box->textParagraphs.size(), 1u);
    EXPECT_EQ(paragraphText(box->textParagraphs[0]), "boxed");
    EXPECT_EQ(textRun(framed, 3).text, "tail");
    EXPECT_TRUE(document.imageStore);
}

// Notes of one citation and no id each get a key of their own: "1" for the
// first, then numbers going on from the last given, however many notes came
// before (a paragraph of thousands of notes reads in linear time).
TEST(ODTContentParser, NotesOfOneCitationGetKeysOfTheirOwn) {
    const QByteArray note = "<text:note><text:note-citation>1</text:note-citation>"
                            "<text:note-body><text:p>n</text:p></text:note-body></text:note>";
    const RichDocument document = read("<text:p>" + note.repeated(20000) + "</text:p>" +
                                       R"(<text:p><text:note text:id="note3"><text:note-citation>1</text:note-citation>)"
                                       R"(<text:note-body><text:p>late</text:p></text:note-body></text:note></text:p>)");
    // 20000 notes from the first paragraph and the late one from the second.
    ASSERT_EQ(document.footnotes.size(), 20001u);
    const Paragraph& many = paragraphAt(document, 0);
    ASSERT_EQ(many.runs.size(), 20000u);
    // A set drops duplicates, so its size reaches 20000 only if no two references share a key.
    QSet<QString> keys;
    for (const orvex::Run& run : many.runs)
        if (const FootnoteReference* ref = run.as<FootnoteReference>())
            keys.insert(ref->id);
    EXPECT_EQ(keys.size(), 20000);
    EXPECT_TRUE(keys.contains("1"));
    EXPECT_TRUE(keys.contains("note19999"));
    // An id taken already as a number's key gives way to the next number.
    const FootnoteReference* late = paragraphAt(document, 1).runs.at(0).as<FootnoteReference>();
    ASSERT_TRUE(late);
    // The id "note3" already belongs to one of the numbered notes. Reusing it would overwrite that
    // note's text, so the late note gets the number after note19999.
    EXPECT_EQ(late->id, "note20000");
    EXPECT_EQ(paragraphText(document.footnotes.at("note20000").at(0)), "late");
}

TEST(ODTParser, PackagesAndStyleSources) {
    // The automatic style of a name wins over the named one.
    const RichDocument document = read(
        R"(<text:p text:style-name="S">x</text:p>)",
        R"(<style:style style:name="S"><style:text-properties fo:font-style="italic"/></style:style>)",
        QByteArray(R"(<office:document-styles xmlns:office="o" xmlns:style="s" xmlns:fo="f"><office:styles>)"
                   R"(<style:style style:name="S"><style:text-properties fo:font-weight="bold"/></style:style></office:styles></office:document-styles>)"));
    // The automatic style hides the named one as a whole: bold from styles.xml does not mix with
    // the italic of content.xml.
    EXPECT_TRUE(textRun(paragraphAt(document, 0), 0).style.isItalic);
    EXPECT_FALSE(textRun(paragraphAt(document, 0), 0).style.isBold);

    // Broken styles.xml: what was read before the fault counts.
    const RichDocument partial = read(R"(<text:p text:style-name="S">x</text:p>)", {},
                                      QByteArray(R"(<s xmlns:style="s" xmlns:fo="f"><style:style style:name="S"><style:text-properties fo:font-weight="bold"/></style:style><broken>)"));
    EXPECT_TRUE(textRun(paragraphAt(partial, 0), 0).style.isBold);

    // The message is compared as a prefix, because the XML errors go on with details from the
    // parser.
    struct Failure {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    // The rows run from the outside in: no content part, bytes that start like a ZIP file but are
    // none, XML cut off inside the root tag, a document type with nested entities, and 10000
    // paragraphs opened inside each other. A damaged content part fails the parse, unlike the
    // damaged styles.xml above.
    const Failure failures[] = {
        {"no content", package(QByteArray(), QByteArray("<x/>")), "Required part missing from ODT: content.xml"},
        {"not a package", "PK but not really", "The file is not a valid ZIP archive"},
        {"cut off", package(content("<text:p>x</text:p>").left(300)), "Failed to parse ODT XML: "},
        {"doctype", package(R"(<!DOCTYPE x [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;&a;">]><x>&b;</x>)"),
         "Failed to parse ODT XML: "},
        {"deep", package(content(QByteArray("<text:p>").repeated(10000))), "Failed to parse ODT XML: "},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        const auto result = ODTParser::parse(f.bytes);
        ASSERT_FALSE(result.ok());
        EXPECT_TRUE(result.errorDescription().startsWith(f.message)) << result.errorDescription().toStdString();
    }
    // A content part without a body is well-formed, so it counts as an empty document and not as
    // an error.
    EXPECT_EQ(ODTParser::parse(package(QByteArray(kContentHead) + "</office:document-content>")).value().blocks.size(), 0u);
}

// Picture paths are looked up inside the package. A path that climbs out or starts with a slash
// still gives an image run, so the document loads, but resolving it returns no bytes. That holds
// for "/content.xml" too, although a part called content.xml exists.
TEST(ODTParser, PicturesResolveInsideThePackageOnly) {
    const QByteArray png("\x89PNG\r\n\x1a\nbytes", 13);
    const auto document = ODTParser::parse(package(
        content(R"(<text:p><draw:image xlink:href="Pictures/p.png"/><draw:image xlink:href="../etc/passwd"/><draw:image xlink:href="/content.xml"/></text:p>)"),
        std::nullopt, {{"Pictures/p.png", png}}));
    ASSERT_TRUE(document.ok());
    const Paragraph& p = *document.value().blocks.at(0).paragraph();
    ASSERT_EQ(p.runs.size(), 3u);
    EXPECT_EQ(p.runs[0].as<ImageRun>()->resolveImageData(), png);
    EXPECT_EQ(p.runs[1].as<ImageRun>()->resolveImageData(), std::nullopt);
    EXPECT_EQ(p.runs[2].as<ImageRun>()->resolveImageData(), std::nullopt);
}

TEST(ODTParser, OversizedPartsCountAsMissing) {
    const QByteArray good = package(content("<text:p>ok</text:p>"));
    // A declared size far past the cap, in both headers of content.xml.
    QByteArray huge = good;
    // Walks over the ZIP headers with the given signature and overwrites the uncompressed size of
    // the one that names content.xml. The value is little-endian, 0xFFFFFFF0 or 4294967280 bytes,
    // and stays below 0xFFFFFFFF, which ZIP64 reserves as a marker.
    auto declareHuge = [&](const QByteArray& signature, qsizetype nameAt, qsizetype sizeAt) {
        for (qsizetype at = huge.indexOf(signature); at >= 0; at = huge.indexOf(signature, at + 4))
            if (huge.mid(at + nameAt, 11) == "content.xml")
                huge.replace(at + sizeAt, 4, QByteArray("\xf0\xff\xff\xff", 4));
    };
    // In a central directory record the name starts at byte 46 and the uncompressed size is at
    // byte 24; in a local header they are at 30 and 22. Both are changed so that the two headers
    // agree.
    declareHuge(QByteArray("PK\x01\x02", 4), 46, 24);
    declareHuge(QByteArray("PK\x03\x04", 4), 30, 22);
    // Makes sure that a header was really found and changed; otherwise the parse below would run
    // on the intact package.
    ASSERT_NE(huge, good);
    const auto declared = ODTParser::parse(huge);
    ASSERT_FALSE(declared.ok());
    EXPECT_EQ(declared.errorDescription(), "Required part missing from ODT: content.xml");

    // A small entry that inflates past the cap.
    const QByteArray bomb = packagedamage::deflatedPackage(
        {{"content.xml", content("<text:p>" + QByteArray(4 << 20, ' ') + "</text:p>")}});
    // 4 MiB of spaces shrink to less than 64 KiB, so the size of the file gives no hint of what it
    // unpacks to.
    ASSERT_LT(bomb.size(), 64 << 10);
    auto archive = OOXMLArchive::fromData(bomb);
    ASSERT_TRUE(archive.ok());
    std::shared_ptr<OOXMLArchive> capped(archive.take());
    // The cap has to be in place before parseArchive() reads the parts. At 1 MiB it lies well
    // under the 4 MiB that content.xml inflates to.
    capped->setMaxPartSize(1 << 20);
    const auto bombed = ODTParser::parseArchive(capped);
    ASSERT_FALSE(bombed.ok());
    EXPECT_EQ(bombed.errorDescription(), "Required part missing from ODT: content.xml");
    // The same builder with a small part parses, so the failure above is due to the size and not
    // to the deflated package.
    EXPECT_TRUE(ODTParser::parse(packagedamage::deflatedPackage({{"content.xml", content("<text:p>ok</text:p>")}})).ok());
}

// Each element stays at 10000 spaces, the most that one count gave above, yet together they ask
// for 17,000,000. It is the limit for the whole document that stops them, and the text ends up
// exactly that long, so the test needs kMaxExpandedSpaces to be no more than 17,000,000.
TEST(ODTContentParser, SpacesExpandWithinABudget) {
    const RichDocument document = read(QByteArray("<text:p>") +
                                       QByteArray(R"(<text:s text:c="10000"/>)").repeated(1700) + "</text:p>");
    EXPECT_EQ(paragraphText(paragraphAt(document, 0)).size(), ODTContentParser::kMaxExpandedSpaces);
}

TEST(ODTContentParser, RepeatedRowsAndCellsAreReadAsOftenAsTheyRepeat) {
    const auto doc = read("<table:table><table:table-row table:number-rows-repeated=\"3\">"
                          "<table:table-cell table:number-columns-repeated=\"2\"><text:p>x</text:p></table:table-cell>"
                          "<table:table-cell><text:p>y</text:p></table:table-cell></table:table-row>"
                          "<table:table-row><table:table-cell table:number-columns-repeated=\"0\"><text:p>z</text:p>"
                          "</table:table-cell></table:table-row></table:table>");
    ASSERT_EQ(doc.blocks.size(), 1u);
    const DocTable& table = *doc.blocks[0].table();
    // The first row is read three times and the second once, which makes 4.
    ASSERT_EQ(table.rows.size(), 4u);
    for (size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        // The cell with x is repeated twice and y follows once, so the columns read x, x, y in
        // each copy of the row.
        ASSERT_EQ(table.rows[r].cells.size(), 3u);
        EXPECT_EQ(paragraphText(table.rows[r].cells[0].paragraphs.at(0)), "x");
        EXPECT_EQ(paragraphText(table.rows[r].cells[1].paragraphs.at(0)), "x");
        EXPECT_EQ(paragraphText(table.rows[r].cells[2].paragraphs.at(0)), "y");
    }
    // A count below one reads the cell once.
    ASSERT_EQ(table.rows[3].cells.size(), 1u);

    // Huge counts stop at the document's budget, also when nested.
    const auto huge = read("<table:table><table:table-row table:number-rows-repeated=\"2147483647\">"
                           "<table:table-cell table:number-columns-repeated=\"2147483647\"><text:p>x</text:p>"
                           "<table:table><table:table-row table:number-rows-repeated=\"99999999\"><table:table-cell/>"
                           "</table:table-row></table:table></table:table-cell></table:table-row></table:table>");
    ASSERT_EQ(huge.blocks.size(), 1u);
    // Counts the cells and the rows of their nested tables together, since both draw on the same
    // budget. Multiplied out, the three counts in the XML would not even fit in 64 bits.
    qint64 cells = 0;
    for (const TableRow& row : huge.blocks[0].table()->rows)
        for (const TableCell& cell : row.cells)
            cells += 1 + qint64(cell.nestedTables.empty() ? 0 : cell.nestedTables[0].rows.size());
    // More than one shows that repetition still takes place; the upper bound leaves room for two
    // items beyond the constant.
    EXPECT_GT(cells, 1);
    EXPECT_LE(cells, ODTContentParser::kMaxRepeatedItems + 2);
}

// The body's elements come out of one budget sized by the package: a million
// tabs and line breaks of a few kilobytes are refused with a message.
TEST(ODTParser, ElementsOfAFewKilobytesAreBudgeted) {
    const auto read = ODTParser::parse(
        package(content("<text:p>" + QByteArray("<text:tab/><text:line-break/>").repeated(1000000) + "</text:p>")));
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.errorDescription().contains("more often than a file of its size can hold"))
        << read.errorDescription().toStdString();
    // 20000 paragraphs with a tab in each, 40000 elements in all, still fit in the budget, so long
    // documents of simple content are not turned away.
    EXPECT_TRUE(ODTParser::parse(package(content(QByteArray("<text:p>x<text:tab/></text:p>").repeated(20000)))).ok());
}
