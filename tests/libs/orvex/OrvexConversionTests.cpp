// Documents carried from one package to another: lists, tables, fields and
// pictures mean the same after the trip as before it.
#include "support/DocxFixture.h"
#include "support/OrvexPackageSupport.h"
#include "support/QtPrinters.h"
#include "orvex/docx/DocxWriter.h"
#include "orvex/docx/NumXMLParser.h"
#include "orvex/odt/ODTParser.h"
#include "orvex/odt/ODTWriter.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace orvex;
using namespace docxfixture;

namespace {

// A failed write is recorded with its description and gives empty bytes, so the checks that follow
// in the test fail too instead of ending it here.
QByteArray writeDocx(const RichDocument& document) {
    const auto bytes = DocxWriter::writeToData(document);
    EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error().description().toStdString());
    return bytes.ok() ? bytes.value() : QByteArray();
}

// The list kind each numbering id of a written package stands for at level 0.
NumberingLookup numberingOf(const WrittenPackage& package) {
    NumXMLParser reader;
    reader.run(package.bytes("word/numbering.xml"));
    return reader.result();
}

// Gives the first captured group of each match in document order, so the pattern needs one group
// around the part that is wanted.
QStringList allMatches(const QString& text, const char* pattern) {
    QStringList out;
    auto it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

// Headings numbered through their style (an outline list), a list made by a
// list style, and a list whose paragraphs name their numbering directly.
const QByteArray kStyles = wrapPart(
    "styles",
    R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/>)"
    R"(<w:pPr><w:numPr><w:numId w:val="1"/></w:numPr></w:pPr><w:rPr><w:b/></w:rPr></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="ListBullet"><w:name w:val="List Bullet"/><w:basedOn w:val="Normal"/>)"
    R"(<w:pPr><w:numPr><w:numId w:val="2"/></w:numPr></w:pPr></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/></w:style>)");

// Number 1 leads to the decimal list and number 2 to the bullets, by way of abstract lists 0 and
// 1. The styles above name these numbers: Heading1 uses 1 and ListBullet uses 2.
const QByteArray kNumbering = wrapPart(
    "numbering",
    R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/></w:lvl></w:abstractNum>)"
    R"(<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/><w:lvlText w:val="-"/></w:lvl></w:abstractNum>)"
    R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>)");

// The optional numbering goes into the paragraph's own properties after the style. Left empty, the
// paragraph is numbered only through its style, if that names a list.
QByteArray styled(const char* style, const QByteArray& text, const QByteArray& numbering = {}) {
    return "<w:p><w:pPr><w:pStyle w:val=\"" + QByteArray(style) + "\"/>" + numbering + "</w:pPr>" + r(text) + "</w:p>";
}

} // namespace

TEST(OrvexConversion, DocxListsKeepTheirNumberingThroughAWrite) {
    // Covers the ways to be numbered side by side: two headings and two bullets through their
    // styles, and one paragraph that names number 2 itself in a style without numbering.
    const RichDocument original = readBody(
        styled("Heading1", "Intro") + styled("ListBullet", "apple") + styled("ListBullet", "pear") +
            styled("ListParagraph", "direct", R"(<w:numPr><w:ilvl w:val="0"/><w:numId w:val="2"/></w:numPr>)") +
            styled("Heading1", "End"),
        {{"word/styles.xml", kStyles}, {"word/numbering.xml", kNumbering}});
    const WrittenPackage written(writeDocx(original));
    const NumberingLookup numbering = numberingOf(written);
    const QString body = written.xml("word/document.xml");

    // The kept styles still name the package's own lists: headings stay
    // numbered, the list style keeps its bullets.
    EXPECT_TRUE(written.xml("word/styles.xml").contains(R"(<w:numId w:val="1"/>)"));
    // The ids have to keep their meaning as well as their presence. If the writer put its own
    // lists under 1 and 2, the kept styles would silently point at other lists.
    EXPECT_EQ(numbering.value("1"), ParagraphStyle::ListType::Numbered);
    EXPECT_EQ(numbering.value("2"), ParagraphStyle::ListType::Bullet);
    EXPECT_EQ(allMatches(body, R"re(<w:pStyle w:val="(\w+)"/>)re"),
              (QStringList{"Heading1", "ListBullet", "ListBullet", "ListParagraph", "Heading1"}));
    // The directly numbered paragraph names a bullet list of the written part.
    const QStringList direct = allMatches(body, R"re(<w:numId w:val="(\d+)"/>)re");
    // Only the fourth paragraph may carry a number of its own. Writing one for the others would
    // override what their styles say.
    ASSERT_EQ(direct.size(), 1);
    // The id is looked up and not compared with a fixed value, as the writer may give the list a
    // new number so long as it leads to bullets.
    EXPECT_EQ(numbering.value(direct[0]), ParagraphStyle::ListType::Bullet);

    // Read back, the same paragraphs are headings and list items, and a
    // second trip writes the same body.
    const RichDocument back = read(writeDocx(original));
    ASSERT_EQ(back.blocks.size(), 5u);
    EXPECT_EQ(back.blocks[0].paragraph()->style.headingLevel, 1);
    EXPECT_EQ(back.blocks[3].paragraph()->style.listType, ParagraphStyle::ListType::Bullet);
    EXPECT_EQ(back.blocks[4].paragraph()->style.headingLevel, 1);
    // Comparing the whole body shows that nothing is added or renumbered by reading and writing
    // again.
    EXPECT_EQ(WrittenPackage(writeDocx(back)).xml("word/document.xml"), body);

    // Ids at the end of the number range leave no room for ours: the fixed lists serve.
    QByteArray farNumbering = kNumbering;
    // This is the largest signed 64-bit number, so no higher id can be given after it. The
    // replacement changes only the list definition; the ListBullet style still names number 2.
    farNumbering.replace("w:numId=\"2\"", "w:numId=\"9223372036854775807\"");
    const RichDocument far = readBody(styled("ListBullet", "x"), {{"word/styles.xml", kStyles},
                                                                  {"word/numbering.xml", farNumbering}});
    // The input no longer defines number 2, so finding it in the written part shows that it comes
    // from the writer.
    EXPECT_TRUE(WrittenPackage(writeDocx(far)).xml("word/numbering.xml").contains("w:numId=\"2\""));
}

TEST(OrvexConversion, DocxWithoutItsOwnStylesUsesTheFixedLists) {
    // Documents built in code bring no styles or numbering part, so there are no list ids of a
    // package to keep.
    Paragraph bullet{{orvex::Run::text("b")}, {}};
    bullet.style.listType = ParagraphStyle::ListType::Bullet;
    Paragraph number{{orvex::Run::text("n")}, {}};
    number.style.listType = ParagraphStyle::ListType::LowerRoman;
    number.style.styleId = "Unknown"; // no styles of its own to carry it
    const WrittenPackage written(writeDocx(RichDocument::fromParagraphs({bullet, number})));
    const QString body = written.xml("word/document.xml");
    // Without lists of its own the document uses fixed ids, 1 for bullets and 2 for numbers. Here
    // each paragraph has to name its id directly.
    EXPECT_EQ(allMatches(body, R"re(<w:numId w:val="(\d+)"/>)re"), (QStringList{"1", "2"}));
    // The unknown style is not written, since the package would hold no definition for it. Both
    // list items fall back to ListParagraph.
    EXPECT_EQ(allMatches(body, R"re(<w:pStyle w:val="(\w+)"/>)re"), (QStringList{"ListParagraph", "ListParagraph"}));
    EXPECT_EQ(numberingOf(written).value("1"), ParagraphStyle::ListType::Bullet);
    // The lower roman list is read back as plain Numbered: the fixed list keeps that the items are
    // numbered, not their numeral style.
    EXPECT_EQ(numberingOf(written).value("2"), ParagraphStyle::ListType::Numbered);
}

TEST(OrvexConversion, NestedTableStaysBelowItsCellsParagraph) {
    // The outer cell holds a paragraph followed by a table. The order of the two matters, because
    // the model keeps a cell's paragraphs and its nested tables in separate lists and the writer
    // has to put them in sequence again.
    const QByteArray content =
        R"(<office:document-content xmlns:office="o" xmlns:text="t" xmlns:table="ta"><office:body><office:text>)"
        R"(<table:table><table:table-row><table:table-cell><text:p>caption</text:p>)"
        R"(<table:table><table:table-row><table:table-cell><text:p>inner</text:p></table:table-cell></table:table-row></table:table>)"
        R"(</table:table-cell></table:table-row></table:table></office:text></office:body></office:document-content>)";
    auto odt = ODTParser::parse(package({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                         {"content.xml", content}}));
    ASSERT_TRUE(odt.ok()) << odt.errorDescription().toStdString();

    const QByteArray docx = writeDocx(odt.value());
    const QString body = WrittenPackage(docx).xml("word/document.xml");
    const qsizetype caption = body.indexOf("caption");
    // The search starts at the first cell, which passes over the outer table and finds the nested
    // one.
    const qsizetype inner = body.indexOf("<w:tbl>", body.indexOf("<w:tc>"));
    ASSERT_GE(caption, 0);
    // A nested table that was not written gives -1 and fails here too, as the caption's position
    // is at least 0.
    EXPECT_LT(caption, inner) << body.toStdString();

    // Read back: the cell's one paragraph and its table, and nothing grows
    // on a second trip.
    const RichDocument back = read(docx);
    const TableCell& cell = back.blocks.at(0).table()->rows.at(0).cells.at(0);
    // A table cell in this format ends with a paragraph, so one has to follow the nested table in
    // the file. Reading must not count it as content, or the cell would gain an empty paragraph
    // with each trip.
    ASSERT_EQ(cell.paragraphs.size(), 1u);
    EXPECT_EQ(flatten(cell.paragraphs[0]), "caption");
    ASSERT_EQ(cell.nestedTables.size(), 1u);
    EXPECT_EQ(WrittenPackage(writeDocx(back)).xml("word/document.xml"), body);

    // A cell of a nested table alone reads back with no paragraph of its own.
    const RichDocument onlyTable = readBody("<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc>" + p(r("in")) +
                                            "</w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr></w:tbl>");
    // The empty paragraph after the nested table is there for the format's sake and is left out of
    // the model.
    EXPECT_TRUE(onlyTable.blocks.at(0).table()->rows.at(0).cells.at(0).paragraphs.empty());
}

TEST(OrvexConversion, PageAndDateFieldsAreWrittenAsFields) {
    // The instruction is what the file holds for a field, the placeholder the text that stands for
    // it in the model.
    struct Case {
        const char* instruction;
        const char* placeholder;
    };
    const Case cases[] = {{" PAGE ", "{page}"}, {" NUMPAGES ", "{pages}"}, {" DATE \\@ \"d MMM\" ", "{date}"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instruction);
        const QByteArray bold = "<w:rPr><w:b/></w:rPr>";
        // A field is spread over several runs: a begin mark, the instruction, a separator, the
        // result last shown and an end mark. Each of them is bold here, so the style can be
        // checked whichever run it is taken from.
        const QByteArray field = "<w:r>" + bold + R"(<w:fldChar w:fldCharType="begin"/></w:r><w:r>)" + bold +
                                 "<w:instrText>" + c.instruction + R"(</w:instrText></w:r><w:r>)" + bold +
                                 R"(<w:fldChar w:fldCharType="separate"/></w:r>)" + r("7", "<w:b/>") + "<w:r>" +
                                 bold + R"(<w:fldChar w:fldCharType="end"/></w:r>)";
        const RichDocument original = readBody(p(r("Page ") + field));
        // The stored result "7" does not show up in the text. It belongs to the layout of the old
        // document, so the model holds the placeholder in its place.
        ASSERT_EQ(flatten(original.blocks.at(0).paragraph()->runs), QString("Page ") + c.placeholder);

        const QByteArray docx = writeDocx(original);
        const QString body = WrittenPackage(docx).xml("word/document.xml");
        // A placeholder left in the body would be printed as literal text instead of a page number
        // or date.
        EXPECT_FALSE(body.contains(c.placeholder)) << body.toStdString();
        EXPECT_TRUE(body.contains(R"(<w:fldChar w:fldCharType="begin"/>)"));
        // Only the first word of the instruction is expected. For the date, simplified() trims the
        // outer blanks and section() takes "DATE", so the format switch after it is not carried
        // over.
        EXPECT_TRUE(body.contains(QString("<w:instrText xml:space=\"preserve\"> ") +
                                  QString(c.instruction).simplified().section(' ', 0, 0) + " </w:instrText>"));

        // Read back: the same field, in the field's own style.
        const RichDocument back = read(docx);
        const Paragraph& paragraph = *back.blocks.at(0).paragraph();
        ASSERT_EQ(flatten(paragraph.runs), QString("Page ") + c.placeholder);
        // The field is the last run of the paragraph, after the plain "Page ", so its bold style
        // is looked for at the back.
        EXPECT_TRUE(paragraph.runs.back().as<TextRun>()->style.isBold);

        // The same through ODT: a field element, read back as the placeholder.
        const auto odt = ODTWriter::writeToData(original);
        ASSERT_TRUE(odt.ok());
        EXPECT_FALSE(WrittenPackage(odt.value()).xml("content.xml").contains(c.placeholder));
        const auto fromOdt = ODTParser::parse(odt.value());
        ASSERT_TRUE(fromOdt.ok());
        EXPECT_EQ(flatten(fromOdt.value().blocks.at(0).paragraph()->runs), QString("Page ") + c.placeholder);
    }
    // Text that merely contains a placeholder stays text.
    const QString body =
        WrittenPackage(writeDocx(RichDocument::fromParagraphs({Paragraph{{orvex::Run::text("see {page}")}, {}}})))
            .xml("word/document.xml");
    // The braces have to come out as typed, with no field mark anywhere in the body, so a document
    // that talks about placeholders is left unchanged.
    EXPECT_TRUE(body.contains("see {page}"));
    EXPECT_FALSE(body.contains("fldChar"));
}

TEST(OrvexConversion, OnePictureUsedManyTimesIsStoredOnce) {
    // The PNG signature followed by filler. It is no picture that could be shown; the test needs
    // only its bytes to come through unchanged.
    const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(2000, 'p');
    // The extent is given in English Metric Units, 12700 to a point, so each picture is one point
    // wide and high.
    const QByteArray drawing =
        R"(<w:r><w:drawing><wp:inline><wp:extent cx="12700" cy="12700"/><a:graphic><a:graphicData>)"
        R"(<pic:pic><pic:blipFill><a:blip r:embed="rPic"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>)"
        R"(</wp:inline></w:drawing></w:r>)";
    constexpr int kUses = 20000;
    QByteArray body;
    for (int i = 0; i < kUses; ++i)
        body += drawing;
    const RichDocument original =
        readBody(p(body), {{"word/_rels/document.xml.rels", relsXml(rel("rPic", "image", "media/one.png"))},
                           {"word/media/one.png", picture}});
    // Each use stays a run of its own, although all of them lead to the same part.
    ASSERT_EQ(original.blocks.at(0).paragraph()->runs.size(), size_t(kUses));

    const QByteArray docx = writeDocx(original);
    // The limit comes to 900000 bytes. A ZIP entry needs at least 76 bytes of headers besides its
    // name and data, so 20000 separate pictures would take over 1.5 MB however well they compress.
    EXPECT_LT(docx.size(), 40 * kUses + 100000);
    const WrittenPackage written(docx);
    QStringList media;
    for (const QString& entry : written.entries())
        if (entry.startsWith("word/media/"))
            media << entry;
    ASSERT_EQ(media.size(), 1);
    EXPECT_EQ(written.bytes(media[0]), picture);
    const QString xml = written.xml("word/document.xml");
    const QStringList embeds = allMatches(xml, R"re(r:embed="(\w+)")re");
    ASSERT_EQ(embeds.size(), kUses);
    // All the uses share one relationship id. The set is built to count the different values, so 1
    // means that no drawing points elsewhere.
    EXPECT_EQ(QSet<QString>(embeds.begin(), embeds.end()).size(), 1);
    // Each drawing keeps a number of its own.
    const QStringList ids = allMatches(xml, R"re(<wp:docPr id="(\d+)")re");
    // The drawing ids have to differ within a document even where the picture is the same, so
    // sharing the media must not lead to sharing these.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), kUses);
    // One picture also means one relationship. An entry for each use would let the relationships
    // part grow with the number of drawings.
    EXPECT_EQ(allMatches(written.xml("word/_rels/document.xml.rels"), R"re(Id="(rImg\d+)")re").size(), 1);

    // Pictures held in the model: the same bytes once, other bytes apart.
    const QByteArray other = QByteArray("\xff\xd8\xff", 3) + QByteArray(100, 'j');
    Paragraph pictures;
    // The second picture is copied from raw bytes and so has a buffer of its own. It can be
    // matched with the first only by comparing content, not by a shared pointer.
    pictures.runs = {orvex::Run(ImageRun::withData(picture, 10, 10)),
                     orvex::Run(ImageRun::withData(QByteArray(picture.constData(), picture.size()), 10, 10)),
                     orvex::Run(ImageRun::withData(other, 10, 10))};
    const WrittenPackage held(writeDocx(RichDocument::fromParagraphs({pictures})));
    QStringList heldMedia;
    for (const QString& entry : held.entries())
        if (entry.startsWith("word/media/"))
            heldMedia << entry;
    // Three runs leave two media parts: the picture that occurs twice, and the one with other
    // bytes.
    EXPECT_EQ(heldMedia.size(), 2);
}
