/*
 * Checks the OpenDocument text that ODTWriter produces, from two sides. Some tests compare the
 * written XML literally, using contentBody() to cut the body out of the package; others read the
 * package back with ODTParser and compare the models. Together they show what is kept, what is
 * flattened, such as shapes, and what is left out, such as deleted text. The last test covers
 * nesting that is too deep and writing to a file.
 */
#include "support/OrvexPackageSupport.h"
#include "support/QtPrinters.h"
#include "orvex/odt/ODTParser.h"
#include "orvex/odt/ODTWriter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvex;

namespace {

// Writes the document, unpacks content.xml and returns what stands between the start and end tags
// of office:text. The 13 is the length of the start tag, which must carry no attributes for the
// search to find it.
QString contentBody(const RichDocument& document) {
    auto bytes = ODTWriter::writeToData(document);
    EXPECT_TRUE(bytes.ok());
    const QString xml = WrittenPackage(bytes.value()).xml("content.xml");
    const qsizetype start = xml.indexOf("<office:text>") + 13;
    return xml.mid(start, xml.indexOf("</office:text>") - start);
}

Paragraph listItem(const QString& text, qint64 level) {
    ParagraphStyle style;
    style.listType = ParagraphStyle::ListType::Numbered;
    style.listLevel = level;
    return Paragraph{{Run::text(text)}, style};
}

// The level is passed on unchecked, so tests can also ask for levels such as 0 or 7.
Paragraph heading(const QString& text, qint64 level) {
    ParagraphStyle style;
    style.headingLevel = level;
    return Paragraph{{Run::text(text)}, style};
}


} // namespace

TEST(ODTWriter, PackageHasFourEntriesWithTheMimetypeFirstAndStored) {
    auto bytes = ODTWriter::writeToData(RichDocument());
    ASSERT_TRUE(bytes.ok());
    // A local ZIP header has 30 fixed bytes, followed by the name. "mimetype" takes 8, so its data
    // starts at 38 if there is no extra field. Finding the 39 characters of the type there in
    // plain form shows that the entry comes first and is not compressed, which lets tools
    // recognise the format from the first bytes.
    EXPECT_EQ(bytes.value().mid(30, 8), "mimetype");
    EXPECT_EQ(bytes.value().mid(38, 39), "application/vnd.oasis.opendocument.text");
    const WrittenPackage package(bytes.value());
    EXPECT_EQ(package.entries(), QStringList({"mimetype", "META-INF/manifest.xml", "content.xml", "styles.xml"}));
    package.expectAllXmlWellFormed();
    EXPECT_TRUE(package.xml("content.xml").endsWith(
        R"( office:version="1.2"><office:automatic-styles></office:automatic-styles><office:body><office:text></office:text></office:body></office:document-content>)"));
    // The heading styles are defined here and named by the headings in content.xml, so the names
    // must match on both sides. In them _20_ stands for a space.
    EXPECT_TRUE(package.xml("styles.xml").contains(
        R"(<style:style style:name="Heading_20_1" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-top="12pt" fo:margin-bottom="4pt"/><style:text-properties fo:font-size="28.0pt" fo:font-weight="bold"/></style:style>)"));
}

// Runs one document with nearly every kind of block and run through the writer and compares the
// whole body, so changes in order, escaping or nesting show up as well.
TEST(ODTWriter, Content) {
    CharacterStyle bold;
    bold.isBold = true;
    CharacterStyle link = bold;
    link.hyperlinkURL = "http://x.test/?a&b";
    CharacterStyle highlighted;
    highlighted.highlightColor = "FFFF00";
    ParagraphStyle negative;
    negative.listType = ParagraphStyle::ListType::Bullet;
    // A level below zero is written like level 0, as a single list.
    negative.listLevel = -3;
    DocTable table;
    table.rows = {TableRow{{TableCell{}, TableCell{{Paragraph{{Run::text("x")}, {}}}, {}, {}, {}, {}, 1}}}};
    // Tracked changes are flattened to the accepted state: the inserted "in" is written as plain
    // text and the deleted "out" is left out.
    TrackedChangeRun inserted{{"1", TrackedRevision::RevisionType::Insertion, "a", ""}, {Run::text("in")}};
    TrackedChangeRun deleted{{"2", TrackedRevision::RevisionType::Deletion, "a", ""}, {Run::text("out")}};
    ShapeRun box;
    // The paragraphs of a shape are joined into the surrounding paragraph, so "bo" and "x" come
    // out as "box".
    box.textParagraphs = {Paragraph{{Run::text("bo")}, {}}, Paragraph{{Run::text("x")}, {}}};
    // Items a, b and c share one list, with b in a nested list inside an item of its own. Heading
    // level 0 becomes an ordinary paragraph, while 7 stays a heading. In the last paragraph the
    // control character is dropped, since XML 1.0 cannot hold it, and the link run becomes a
    // text:a element instead of a span.
    RichDocument document({DocumentBlock(listItem("a", 0)), DocumentBlock(listItem("b", 1)),
                           DocumentBlock(listItem("c", 0)), DocumentBlock(Paragraph{{Run::text("plain")}, {}}),
                           DocumentBlock(Paragraph{{}, negative}), DocumentBlock(table),
                           DocumentBlock(heading("H", 2)), DocumentBlock(heading("H7", 7)),
                           DocumentBlock(heading("H0", 0)),
                           DocumentBlock(Paragraph{{Run::text("a<b & \"c\"\x01", bold), Run::text("l", link),
                                                    Run::text("hi", highlighted), orvex::Run(inserted),
                                                    orvex::Run(deleted), orvex::Run(box),
                                                    orvex::Run(ImageRun::withData("x", 1, 1)),
                                                    Run::footnoteReference("3"), Run::footnoteReference("none")},
                                                   {}})});
    // The note refers to itself. References inside a note are not written, which keeps this from
    // going on forever. The id "none" has no entry in the map and gives a note with an empty body.
    // The written ids count upwards, ftn1 and ftn2, while the citation keeps the model's id.
    document.footnotes["3"] = {Paragraph{{Run::text("note"), Run::footnoteReference("3")}, {}}};
    EXPECT_EQ(contentBody(document),
              "<text:list><text:list-item><text:p>a</text:p></text:list-item>"
              "<text:list-item><text:list><text:list-item><text:p>b</text:p></text:list-item></text:list></text:list-item>"
              "<text:list-item><text:p>c</text:p></text:list-item></text:list>"
              "<text:p>plain</text:p>"
              "<text:list><text:list-item><text:p></text:p></text:list-item></text:list>"
              "<table:table><table:table-column/><table:table-column/><table:table-row><table:table-cell><text:p/>"
              "</table:table-cell><table:table-cell><text:p>x</text:p></table:table-cell></table:table-row></table:table>"
              R"(<text:h text:style-name="Heading_20_2" text:outline-level="2">H</text:h>)"
              R"(<text:h text:style-name="Heading_20_7" text:outline-level="7">H7</text:h><text:p>H0</text:p>)"
              R"(<text:p><text:span>a&lt;b &amp; &quot;c&quot;</text:span><text:a xlink:type="simple" xlink:href="http://x.test/?a&amp;b">l</text:a>hiinbox)"
              R"(<text:note text:id="ftn1" text:note-class="footnote"><text:note-citation>3</text:note-citation><text:note-body><text:p>note</text:p></text:note-body></text:note>)"
              R"(<text:note text:id="ftn2" text:note-class="footnote"><text:note-citation>none</text:note-citation><text:note-body><text:p/></text:note-body></text:note></text:p>)");
}

// OpenDocument readers collapse a series of spaces into one and drop those at the start of a
// paragraph. So the first space after a character is written as it is and the others as text:s:
// four spaces become one plain space and a count of 3. At the start or after a tab, even a single
// space needs the element.
TEST(ODTWriter, WhiteSpaceIsWrittenSoReadersKeepIt) {
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"a b", "a b"},
        {"a  b", "a <text:s/>b"},
        {"a    b", "a <text:s text:c=\"3\"/>b"},
        {" lead", "<text:s/>lead"},
        {"t\tu\nv\r\nw", "t<text:tab/>u<text:line-break/>v<text:line-break/>w"},
        {"x\t y", "x<text:tab/><text:s/>y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RichDocument document = RichDocument::fromParagraphs({Paragraph{{Run::text(c.text)}, {}}});
        EXPECT_EQ(contentBody(document), QString("<text:p>") + c.written + "</text:p>");
        const auto back = ODTParser::parse(ODTWriter::writeToData(document).value());
        ASSERT_TRUE(back.ok());
        // A carriage return with a line feed is written as one line break, so it comes back as a
        // single line feed.
        QString expected = QString(c.text).replace("\r\n", "\n");
        QString got;
        // The reader returns tabs and line breaks as runs of their own; they are turned back into
        // characters here so that the text can be compared as one string.
        for (const orvex::Run& run : back.value().blocks.at(0).paragraph()->runs) {
            if (const TextRun* t = run.as<TextRun>())
                got += t->text;
            else
                got += run.is<Tab>() ? "\t" : "\n";
        }
        EXPECT_EQ(got, expected);
    }
}

// Takes a document through the writer and the reader. The result is not identical: the checks
// below also fix the differences that the trip brings.
TEST(ODTWriter, ReadsBackWhatItWrites) {
    CharacterStyle link;
    link.hyperlinkURL = "http://x.test/";
    DocTable inner;
    inner.rows = {TableRow{{TableCell{{Paragraph{{Run::text("deep")}, {}}}, {}, {}, {}, {}, 1}}}};
    DocTable table;
    table.rows = {TableRow{{TableCell{}, TableCell{{Paragraph{{Run::text("x")}, {}}}, {inner}, {}, {}, {}, 1}}},
                  TableRow{{TableCell{{Paragraph{{Run::text("y")}, {}}}, {}, {}, {}, {}, 1}}}};
    RichDocument document({DocumentBlock(heading("Title", 1)), DocumentBlock(listItem("a", 0)),
                           DocumentBlock(listItem("b", 2)), DocumentBlock(table),
                           DocumentBlock(Paragraph{{Run::text("go "), Run::text("here", link), Run::tab(),
                                                    Run::lineBreak(), Run::text("  two  spaces"),
                                                    Run::footnoteReference("7"), Run::footnoteReference("7")},
                                                   {}})});
    document.footnotes["7"] = {Paragraph{{Run::text("seven")}, {}}};
    auto bytes = ODTWriter::writeToData(document);
    ASSERT_TRUE(bytes.ok());
    auto back = ODTParser::parse(bytes.value());
    ASSERT_TRUE(back.ok()) << back.errorDescription().toStdString();
    const RichDocument& read = back.value();
    ASSERT_EQ(read.blocks.size(), 5u);
    EXPECT_EQ(read.blocks[0].paragraph()->style.headingLevel, 1);
    EXPECT_EQ(paragraphText(*read.blocks[0].paragraph()), "Title");
    // The items went in as numbered. The writer gives its lists no style name, and the reader
    // takes a list without one as bulleted.
    EXPECT_EQ(read.blocks[1].paragraph()->style.listType, ParagraphStyle::ListType::Bullet);
    EXPECT_EQ(read.blocks[1].paragraph()->style.listLevel, 0);
    // The level itself survives, even with the jump from 0 to 2, because it is expressed by the
    // nesting of the lists.
    EXPECT_EQ(read.blocks[2].paragraph()->style.listLevel, 2);
    const DocTable& t = *read.blocks[3].table();
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].cells[0].paragraphs.size(), 1u); // written as one empty paragraph
    EXPECT_EQ(paragraphText(t.rows[0].cells[1].paragraphs.at(0)), "x");
    EXPECT_EQ(paragraphText(t.rows[0].cells[1].nestedTables.at(0).rows.at(0).cells.at(0).paragraphs.at(0)), "deep");
    EXPECT_EQ(paragraphText(t.rows[1].cells[0].paragraphs.at(0)), "y");
    const Paragraph& last = *read.blocks[4].paragraph();
    // Two texts, the tab, the line break, the text with the double spaces and two footnote
    // references.
    ASSERT_EQ(last.runs.size(), 7u);
    EXPECT_EQ(last.runs[1].as<TextRun>()->style.hyperlinkURL, QString("http://x.test/"));
    EXPECT_TRUE(last.runs[2].is<Tab>());
    EXPECT_TRUE(last.runs[3].is<LineBreak>());
    EXPECT_EQ(last.runs[4].as<TextRun>()->text, "  two  spaces");
    EXPECT_EQ(last.runs[5].as<FootnoteReference>()->id, "7");
    // The second reference points to the note written at the first.
    ASSERT_TRUE(last.runs[6].as<FootnoteReference>());
    EXPECT_EQ(last.runs[6].as<FootnoteReference>()->id, "7");
    // Both references share one entry, so the second did not come back as a note of its own under
    // a new key.
    EXPECT_EQ(read.footnotes.size(), 1u);
    EXPECT_EQ(paragraphText(read.footnotes.at("7").at(0)), "seven");
}

// Wraps a run in 100 shapes, each inside the next, far beyond the 16 levels allowed. The writer
// has to return an error with a readable message instead of recursing all the way down.
TEST(ODTWriter, ModelNestedPastTheCapFailsWithAMessage) {
    orvex::Run run = Run::text("x");
    for (int i = 0; i < 100; ++i) {
        ShapeRun shape;
        shape.textParagraphs = {Paragraph{{run}, {}}};
        run = orvex::Run(shape);
    }
    const auto result = ODTWriter::writeToData(RichDocument::fromParagraphs({Paragraph{{run}, {}}}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().detail, "The document nests tables, shapes or tracked changes deeper than 16 levels");

    QTemporaryDir dir;
    // write() returns an error or nothing, so having no value means success. The file is then read
    // back to show that an empty document makes a valid package on disk too.
    EXPECT_FALSE(ODTWriter::write(RichDocument(), dir.filePath("a.odt")).has_value());
    EXPECT_TRUE(ODTParser::parseFile(dir.filePath("a.odt")).ok());
}
