/*
 * Feeds damaged packages and generated documents to the ODT and DOCX readers and writers, and
 * requires a usable result or a failure that describes itself. The ODT reader gets a hand-written
 * content string, edited before packing or damaged after it. Generated models are written in both
 * formats, and the ODT form is read back and compared block by block. The DOCX reader gets a
 * mutated package, and whatever it can read goes on to both writers. Seeds are fixed and each
 * round is traced, so a failure names its round.
 */
#include "formatkit/OOXMLArchiveWriter.h"
#include "support/OrvexPackageSupport.h"
#include "support/DocxFixture.h"
#include "support/PackageDamage.h"
#include "support/QtPrinters.h"
#include "RandomDocument.h"
#include "formatkit/XmlText.h"
#include "orvex/docx/DocxParser.h"
#include "orvex/docx/DocxWriter.h"
#include "orvex/odt/ODTParser.h"
#include "orvex/odt/ODTWriter.h"

#include <gtest/gtest.h>


using namespace orvex;

namespace {

// What a reader of the written ODT sees of a paragraph: text with what XML
// cannot carry dropped and line ends as line feeds, tabs and breaks as
// characters, shape text inline, deletions, pictures and notes left out.
QString odtVisibleText(const std::vector<orvex::Run>& runs) {
    QString out;
    for (const orvex::Run& run : runs) {
        if (const TextRun* t = run.as<TextRun>()) {
            // Works on a copy, because the model's own text must stay as it was written.
            QString text = t->text;
            // The pair must be replaced before the lone carriage return: "a\r\nb" becomes "a\nb",
            // while the other order would give two line feeds. The loop below then keeps tab, line
            // feed and everything from 0x20 up, so U+0001 vanishes.
            text.replace("\r\n", "\n").replace('\r', '\n');
            for (const QChar c : std::as_const(text))
                if (c == u'\t' || c == u'\n' || c.unicode() >= 0x20)
                    out += c;
        } else if (run.is<Tab>()) {
            out += '\t';
        } else if (run.is<LineBreak>()) {
            out += '\n';
        } else if (const ShapeRun* shape = run.as<ShapeRun>()) {
            // Paragraphs of a shape are joined with nothing between them: "a" and "b" give "ab".
            for (const Paragraph& p : shape->textParagraphs)
                out += odtVisibleText(p.runs);
        } else if (const TrackedChangeRun* change = run.as<TrackedChangeRun>()) {
            // Runs inside an insertion go through the same rules again. A run kind that matches no
            // branch adds nothing.
            if (change->revision.type == TrackedRevision::RevisionType::Insertion)
                out += odtVisibleText(change->runs);
        }
    }
    return out;
}

// Reads what the parser returned without filtering or descending into nested runs. A control
// character that survived, or inserted text that came back as something other than plain runs,
// therefore shows up as a mismatch with odtVisibleText.
QString readText(const Paragraph& paragraph) {
    QString out;
    for (const orvex::Run& run : paragraph.runs) {
        if (const TextRun* t = run.as<TextRun>())
            out += t->text;
        else if (run.is<Tab>())
            out += '\t';
        else if (run.is<LineBreak>())
            out += '\n';
    }
    return out;
}

// P1 and P2 name each other as parent, so style lookup has to stop at a cycle. The body nests a
// list in a list, a table in a cell and a note in a paragraph, and puts a picture and a text box
// in one frame. The namespace names are single or double letters, which the reader has to accept
// for the unedited parse to succeed.
const char* const kOdtContent =
    R"(<office:document-content xmlns:office="o" xmlns:style="s" xmlns:text="t" xmlns:table="ta" xmlns:draw="d" xmlns:fo="f" xmlns:xlink="x" xmlns:svg="v">)"
    R"(<office:automatic-styles><style:style style:name="P1" style:parent-style-name="P2"><style:text-properties fo:font-weight="bold" fo:font-size="12pt"/></style:style>)"
    R"(<style:style style:name="P2" style:parent-style-name="P1"><style:paragraph-properties fo:margin-top="1cm" fo:line-height="120%"/></style:style></office:automatic-styles>)"
    R"(<office:body><office:text><text:h text:outline-level="2" text:style-name="P1">Head<text:s text:c="4"/>ing</text:h>)"
    R"(<text:list text:style-name="Numbering"><text:list-item><text:p>one<text:span text:style-name="P2">two</text:span></text:p>)"
    R"(<text:list><text:list-item><text:p>nested<text:tab/>x<text:line-break/></text:p></text:list-item></text:list></text:list-item></text:list>)"
    R"(<table:table><table:table-row><table:table-cell><text:p>c<text:note><text:note-citation>1</text:note-citation><text:note-body><text:p>n</text:p></text:note-body></text:note></text:p>)"
    R"(<table:table><table:table-row><table:table-cell><text:p>in</text:p></table:table-cell></table:table-row></table:table></table:table-cell></table:table-row></table:table>)"
    R"(<text:p><text:a xlink:href="http://x/">link</text:a><draw:frame svg:width="2cm"><draw:image xlink:href="Pictures/i.png"/><draw:text-box><text:p>box</text:p></draw:text-box></draw:frame></text:p>)"
    R"(</office:text></office:body></office:document-content>)";

// Takes the content as it comes, malformed or not, and adds valid surroundings. The mimetype part
// goes first, as the ODF package format asks, and the picture is only the eight-byte PNG signature
// with no image behind it.
QByteArray odtPackage(const QByteArray& content) {
    OOXMLArchiveWriter writer;
    writer.addPart("mimetype", "application/vnd.oasis.opendocument.text");
    writer.addXMLPart("content.xml", content);
    writer.addXMLPart("styles.xml", ODTWriter::stylesXML());
    writer.addPart("Pictures/i.png", "\x89PNG\r\n\x1a\n");
    return writer.writeToData().value();
}

} // namespace

TEST(OrvexFuzz, ODTReaderOnMutatedPackages) {
    // The strings handed to the mutator include lone opening and closing tags, a negative space
    // count, bytes that are never valid UTF-8, and a comment start with no end.
    packagedamage::Mutator mutator(2718, {"<text:p>", "</text:p>", "<text:span>", "<table:table-cell>",
                                          "<text:note-body>", "<draw:text-box>", "<text:s text:c=\"-9\"/>",
                                          "<text:list>", "</table:table>", "&amp;", "\xff\xfe", "<!--", "\""});
    const QByteArray base(kOdtContent);
    // The unedited package must parse. Otherwise the rounds below could all pass on failures that
    // have nothing to do with the edits.
    ASSERT_TRUE(ODTParser::parse(odtPackage(base)).ok());
    // Both outcomes are accepted; what fails is an error without a description, or a crash.
    auto expectReadOrClearFailure = [](const QByteArray& bytes) {
        const auto result = ODTParser::parse(bytes);
        if (!result.ok()) {
            EXPECT_FALSE(result.errorDescription().isEmpty());
        }
    };
    // Here the edit happens before packing, so the archive stays intact and the changed XML
    // reaches the content parser.
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        expectReadOrClearFailure(odtPackage(mutator.edit(base)));
    }
    // Damage to the package itself.
    const QByteArray bytes = odtPackage(base);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        expectReadOrClearFailure(mutator.damage(bytes, i));
    }
}

TEST(OrvexFuzz, WriteThenReadGeneratedModels) {
    RandomDocument generator(31337);
    for (int i = 0; i < 150; ++i) {
        SCOPED_TRACE(i);
        const RichDocument document = generator.next();

        const auto docx = DocxWriter::writeToData(document);
        ASSERT_TRUE(docx.ok()) << docx.error().description().toStdString();
        // Reopens the bytes as a package, which also fails the test if the archive cannot be read.
        WrittenPackage(docx.value()).expectAllXmlWellFormed();

        const auto odt = ODTWriter::writeToData(document);
        ASSERT_TRUE(odt.ok());
        const auto back = ODTParser::parse(odt.value());
        ASSERT_TRUE(back.ok()) << back.errorDescription().toStdString();
        // The loop indexes both block lists with b, so the sizes have to agree first.
        ASSERT_EQ(back.value().blocks.size(), document.blocks.size());
        for (size_t b = 0; b < document.blocks.size(); ++b) {
            const Paragraph* written = document.blocks[b].paragraph();
            const Paragraph* read = back.value().blocks[b].paragraph();
            // Once this holds, a non-null written paragraph means read is non-null too. Blocks
            // that are not paragraphs are compared no further than this.
            ASSERT_EQ(written == nullptr, read == nullptr) << b;
            if (written) {
                EXPECT_EQ(readText(*read), odtVisibleText(written->runs)) << b;
                // A level of zero or less counts as body text: 2 must come back as 2, while 0 must
                // come back as no level.
                const bool heading = written->style.headingLevel && *written->style.headingLevel > 0;
                EXPECT_EQ(read->style.headingLevel, heading ? written->style.headingLevel : std::nullopt);
                // Compares only whether the paragraph is in a list, not which kind of list.
                EXPECT_EQ(read->style.listType.has_value(), written->style.listType.has_value());
            }
        }
    }
}

// A package with every part the reader takes: styles that number headings,
// numbering, footnotes, comments, a header, a picture and a hyperlink; read,
// and what was read written again in both formats.
TEST(OrvexFuzz, DocxReaderOnMutatedPackages) {
    using namespace docxfixture;
    using namespace std::chrono_literals;
    // Style C is based on itself, a cycle of one, and Heading1 takes its numbering from list 1 in
    // the numbering part.
    const QByteArray styles = wrapPart(
        "styles", R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:pPr><w:numPr><w:numId w:val="1"/></w:numPr>)"
                  R"(</w:pPr><w:rPr><w:b/></w:rPr></w:style><w:style w:type="character" w:styleId="C"><w:basedOn w:val="C"/></w:style>)");
    // Only level 0 is defined, while the second body paragraph asks for level 1, so the reader
    // meets a level with no definition.
    const QByteArray numbering = wrapPart(
        "numbering", R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>)"
                     R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)");
    // The ids here have to match the parts below: comment 0, footnote 2, and relationships rL, rP
    // and rH. The PAGE field carries its stored result "3" between the separate and end marks.
    const QByteArray body =
        R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:commentRangeStart w:id="0"/>)" + r("Head") +
        R"(<w:commentRangeEnd w:id="0"/></w:p><w:p><w:pPr><w:numPr><w:ilvl w:val="1"/><w:numId w:val="1"/></w:numPr></w:pPr>)" +
        r("item") + R"(<w:r><w:footnoteReference w:id="2"/></w:r><w:hyperlink r:id="rL">)" + r("link") +
        R"(</w:hyperlink><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>)"
        R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r>)" + r("3") + R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)"
        R"(<w:ins w:id="1" w:author="a">)" + r("new") + R"(</w:ins></w:p><w:tbl><w:tr><w:tc>)" + p(r("cell")) +
        R"(<w:tbl><w:tr><w:tc>)" + p(r("in")) + R"(</w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr></w:tbl>)" +
        p(R"(<w:r><w:drawing><wp:inline><wp:extent cx="12700" cy="12700"/><a:graphic><a:graphicData><pic:pic>)"
          R"(<pic:blipFill><a:blip r:embed="rP"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)") +
        R"(<w:sectPr><w:headerReference w:type="default" r:id="rH"/><w:pgSz w:w="12240" w:h="15840"/></w:sectPr>)";
    const QByteArray valid = docx(
        body, {{"word/styles.xml", styles},
               {"word/numbering.xml", numbering},
               {"word/footnotes.xml", wrapPart("footnotes", R"(<w:footnote w:id="2">)" + p(r("note")) + "</w:footnote>")},
               {"word/comments.xml", wrapPart("comments", R"(<w:comment w:id="0" w:author="a">)" + p(r("c")) + "</w:comment>")},
               {"word/header1.xml", wrapPart("hdr", p(r("top")))},
               {"word/_rels/document.xml.rels",
                relsXml(rel("rP", "image", "media/p.png") + rel("rH", "header", "header1.xml") +
                        rel("rL", "hyperlink", "http://x.test/", true))},
               {"word/media/p.png", "\x89PNG\r\n\x1a\n"}});
    ASSERT_TRUE(DocxParser::parse(valid).ok());

    // Among the strings are a negative list id, a huge column span, a picture reference that
    // points at the header's relationship, and a character reference that XML 1.0 forbids.
    packagedamage::Mutator mutator(4242, {"<w:p>", "</w:p>", "<w:tbl>", "</w:tc>", "<w:numId w:val=\"-1\"/>",
                                          R"(<w:fldChar w:fldCharType="end"/>)", "<w:gridSpan w:val=\"99999999\"/>",
                                          "r:embed=\"rH\"", "<w:abstractNum>", "<w:num w:numId=\"1\">", "&#1;",
                                          "\xff\xfe", "<!--", "\""});
    const int rounds = packagedamage::fuzzRounds(400, 4s, [&](int round) {
        SCOPED_TRACE(round);
        auto read = DocxParser::parse(mutator.mutatePackage(valid, round));
        if (!read.ok()) {
            EXPECT_FALSE(read.errorDescription().isEmpty());
            // Leaves this round only; there is no model to write.
            return;
        }
        // A model read from damaged input may be refused by the writer, but if it is written, its
        // XML must be well formed.
        const auto docxBytes = DocxWriter::writeToData(read.value());
        if (docxBytes.ok()) {
            WrittenPackage(docxBytes.value()).expectAllXmlWellFormed();
        } else {
            EXPECT_FALSE(docxBytes.error().description().isEmpty());
        }
        const auto odtBytes = ODTWriter::writeToData(read.value());
        if (!odtBytes.ok()) {
            EXPECT_FALSE(odtBytes.error().description().isEmpty());
        }
    });
    // Fails if the body never ran, which would otherwise look like a pass.
    EXPECT_GT(rounds, 0);
}
