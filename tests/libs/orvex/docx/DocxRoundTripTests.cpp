// DOCX written here and read back: a rich document keeps what the format
// carries, and a second round changes nothing more.
#include "support/OrvexPackageSupport.h"
#include "support/QtPrinters.h"
#include "../RandomDocument.h"
#include "orvex/docx/DocxParser.h"
#include "orvex/docx/DocxWriter.h"

#include <gtest/gtest.h>

using namespace orvex;
namespace describe = orvexdescribe;

namespace {

// Failures are recorded with EXPECT, so the calling test keeps running. A failed write hands the
// parser an empty byte array, and a failed parse returns an empty document, so callers check the
// block count or fetch blocks through paragraph() before relying on the content.
RichDocument roundTrip(const RichDocument& document) {
    const auto bytes = DocxWriter::writeToData(document);
    EXPECT_TRUE(bytes.ok());
    auto read = DocxParser::parse(bytes.ok() ? bytes.value() : QByteArray());
    EXPECT_TRUE(read.ok()) << read.errorDescription().toStdString();
    return read.ok() ? read.take() : RichDocument();
}

// The index counts blocks, tables included, unlike the paragraphIndex of a comment, which skips
// tables. The reference points into the document passed in, so that document must outlive it. On a
// bad index the test is marked failed and a shared empty paragraph comes back, which keeps the
// caller's reference valid.
const Paragraph& paragraph(const RichDocument& document, size_t block) {
    static const Paragraph none;
    if (block >= document.blocks.size() || !document.blocks[block].paragraph()) {
        ADD_FAILURE() << "no paragraph at block " << block;
        return none;
    }
    return *document.blocks[block].paragraph();
}

// Works like paragraph() one level down: a run that is out of range or of another kind marks the
// test failed and yields a default T. Each T has its own static fallback, so T must be default
// constructible. A successful result refers into p.
template <typename T> const T& runAt(const Paragraph& p, size_t i) {
    static const T none{};
    if (i >= p.runs.size() || !p.runs[i].as<T>()) {
        ADD_FAILURE() << "run " << i << " is not of the kind asked for";
        return none;
    }
    return *p.runs[i].as<T>();
}

// The eight-byte PNG signature followed by filler, so png(10) is 18 bytes long. There are no image
// chunks after it: the pictures here are compared as bytes and must not need decoding.
QByteArray png(int extra) {
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(extra, 'p');
}

// Author and date are the same for each revision made here, so two of them differ just by id and
// type. The date is in UTC without fractions, the form that the comparisons expect back unchanged.
TrackedRevision revision(const char* id, TrackedRevision::RevisionType type) {
    return {id, type, "Ann", "2024-05-06T07:08:09Z"};
}

// Headings, runs of every character style, paragraph properties, lists of
// every kind, tables, pictures, a shape, comments, footnotes, revisions and
// page setup.
RichDocument richDocument() {
    using Type = TrackedRevision::RevisionType;
    // The tests address blocks by position: 0 is the title, 1 the styled runs, 2 to 5 the list
    // items, 6 and 7 the tables, 8 the drawings, 9 the nested revisions, 10 the inserted paragraph
    // and 11 the reformatted one. A block added anywhere but at the end shifts those numbers and
    // the paragraph index of the second comment.
    RichDocument d;
    auto add = [&](Paragraph p) { d.blocks.emplace_back(std::move(p)); };

    Paragraph title{{Run::text("Title")}, {}};
    title.style.headingLevel = 1;
    add(title);

    CharacterStyle rich;
    rich.fontName = "Liberation Serif";
    // The format stores font sizes in half points, so 13.5 becomes 27 and survives exactly. A size
    // such as 10.75 would be cut to 21 half points and could not compare equal.
    rich.fontSize = 13.5;
    rich.isBold = rich.isItalic = rich.isUnderline = rich.isStrikethrough = true;
    rich.color = "1F3864";
    // Highlights are stored by colour name, not by value. This colour has an exact name; one
    // without a name would be written as yellow and fail the comparison.
    rich.highlightColor = "00FF00";
    // Superscript and subscript sit on separate runs because a run that asks for both is written
    // as superscript.
    CharacterStyle sup;
    sup.isSuperscript = true;
    CharacterStyle sub;
    sub.isSubscript = true;
    CharacterStyle link;
    link.hyperlinkURL = "https://example.test/a?b=1&c=2";
    CharacterStyle changed;
    changed.isBold = true;
    changed.formatRevision = revision("11", Type::Insertion);
    // The stored properties must be well-formed XML, since the writer replaces markup that does
    // not parse with an empty element.
    changed.previousStyleXML = "<w:rPr><w:i/></w:rPr>";
    // The test picks these runs by index: 5 is the tab, 6 the line break, 7 the run with a format
    // revision, 8 and 10 the footnote references. The note "fnB" is referred to before "fnA", so a
    // reader or writer that paired notes with references by order of appearance would swap them.
    Paragraph runs{{Run::text("plain "), Run::text("rich", rich), Run::text("up", sup), Run::text("down", sub),
                    Run::text("link", link), Run::tab(), Run::lineBreak(), Run::text("changed", changed),
                    Run::footnoteReference("fnB"), Run::text(" & <after>"), Run::footnoteReference("fnA")},
                   {}};
    runs.style.alignment = ParagraphStyle::TextAlignment::Center;
    // Distances are written in twentieths of a point and cut to whole numbers. Each value here
    // gives a whole number, such as 6 to 120 and 36 to 720, so nothing is lost on the way.
    runs.style.spacingBefore = 6;
    runs.style.spacingAfter = 4;
    runs.style.lineSpacing = 1.5;
    runs.style.indent = 36;
    runs.style.indentRight = 18;
    // A negative first line indent is a hanging indent: -18 is written as a hanging value of 360,
    // and the sign has to be restored on reading.
    runs.style.firstLineIndent = -18;
    runs.style.isPageBreakBefore = true;
    runs.style.topBorderColor = "FF0000";
    runs.style.topBorderSize = 8;
    // The left and bottom borders get a colour but no size, which makes the writer fill in its
    // default sizes. The top border has both.
    runs.style.leftBorderColor = "00FF00";
    runs.style.bottomBorderColor = "0000FF";
    runs.style.backgroundColor = "D9D9D9";
    add(runs);

    using List = ParagraphStyle::ListType;
    const std::pair<List, qint64> lists[] = {
        {List::Bullet, 0}, {List::Numbered, 1}, {List::LowerAlpha, 0}, {List::UpperRoman, 2}};
    for (const auto& [type, level] : lists) {
        Paragraph item{{Run::text("item")}, {}};
        item.style.listType = type;
        item.style.listLevel = level;
        add(item);
    }

    DocTable inner;
    inner.hasBorders = true;
    // The cell's fields are, in order, its paragraphs, nested tables, width in points, vertical
    // merge, fill colour and the number of grid columns it spans.
    inner.rows = {TableRow{{TableCell{{Paragraph{{Run::text("inner")}, {}}}, {}, 50, {}, {}, 1}}}};
    DocTable table;
    table.hasBorders = true;
    // Both rows cover three grid columns: a cell spanning two and a cell spanning one. The wide
    // cell of 200 points gives 100 to each column it spans, which matches the 100 of its
    // neighbour. The second row continues the vertical merge with the same span, so the merged
    // cells line up.
    table.rows = {
        TableRow{{TableCell{{Paragraph{{Run::text("wide")}, {}}}, {}, 200, TableCell::VerticalMerge::Restart, "FFFF00", 2},
                  TableCell{{Paragraph{{Run::text("c")}, {}}}, {inner}, 100, {}, {}, 1}}},
        TableRow{{TableCell{{Paragraph{}}, {}, 200, TableCell::VerticalMerge::Continues, {}, 2},
                  TableCell{{Paragraph{{Run::text("d")}, {}}}, {}, 100, {}, {}, 1}}}};
    d.blocks.emplace_back(table);
    DocTable bare;
    bare.hasBorders = false;
    bare.rows = {TableRow{{TableCell{{Paragraph{{Run::text("no borders")}, {}}}, {}, 72, {}, {}, 1}}}};
    d.blocks.emplace_back(bare);

    // One axis is placed by offset and the other by alignment, so both kinds of position are
    // covered. Offsets are in EMU, 12700 to a point, so 127000 is 10 points, while the wrap
    // distances are given in points.
    AnchorPosition anchor;
    anchor.horizontalRelativeTo = HRelativeTo::Page;
    anchor.horizontalValue = PositionOffset{127000};
    anchor.verticalRelativeTo = VRelativeTo::Paragraph;
    anchor.verticalValue = PositionAlignment{"top"};
    anchor.wrapDistanceTop = 3;
    anchor.wrapDistanceLeft = 9;
    anchor.behindDoc = false;
    // An explicit stacking height is kept. An anchor left at its default height comes back with
    // the writer's own number instead, as the picture cases further down show.
    anchor.relativeHeight = 5;
    ShapeRun shape;
    shape.textParagraphs = {Paragraph{{Run::text("boxed text")}, {}}};
    shape.fillColor = "C0C0C0";
    shape.outlineColor = "000080";
    shape.outlineWidth = 1.5;
    shape.presetGeometry = "roundRect";
    shape.width = 144;
    shape.height = 72;
    shape.wrapMode = WrapMode::TopAndBottom;
    shape.anchorPosition = anchor;
    add(Paragraph{{Run(ImageRun::withData(png(10), 100, 50)),
                   Run(ImageRun::withData(QByteArray("GIF89a-bytes"), 30, 20, "alt", WrapMode::Square, anchor)),
                   Run(shape)},
                  {}});

    // A deletion inside an insertion, followed by a deletion on its own. The whole run list is
    // later compared with ==, so the nesting, the ids and the text must all come back.
    Paragraph revised{{Run(TrackedChangeRun{revision("1", Type::Insertion),
                                            {Run::text("new "), Run(TrackedChangeRun{revision("2", Type::Deletion),
                                                                                     {Run::text("gone")}})}}),
                       Run(TrackedChangeRun{revision("3", Type::Deletion), {Run::text("old")}})},
                      {}};
    add(revised);
    Paragraph insertedParagraph{{Run::text("whole paragraph inserted")}, {}};
    // This revision belongs to the paragraph itself and is written on its paragraph mark; the text
    // run carries no change of its own.
    insertedParagraph.style.paragraphRevision = revision("4", Type::Insertion);
    add(insertedParagraph);
    Paragraph formatted{{Run::text("formatted")}, {}};
    formatted.style.alignment = ParagraphStyle::TextAlignment::Right;
    formatted.style.formatRevision = revision("5", Type::Insertion);
    // The former alignment is centre and the present one is right, so the test can tell the stored
    // properties from those in force.
    formatted.style.previousStyleXML = "<w:pPr><w:jc w:val=\"center\"/></w:pPr>";
    add(formatted);

    d.footnotes["fnA"] = {Paragraph{{Run::text("first note")}, {}}};
    // Two paragraphs, because the reference mark and the space after it are written for each
    // paragraph of a note and not just for the first.
    d.footnotes["fnB"] = {Paragraph{{Run::text("second note")}, {}}, Paragraph{{Run::text("more")}, {}}};
    // Paragraph 0 (the title) and paragraph 6, the first after the tables.
    d.comments = {DocumentComment{"c1", "Bo", "2024-01-02T03:04:05Z", "on the title", 0, 0, 5, false},
                  DocumentComment{"c2", "Cy", "", "after the table", 6, 0, 0, false}};
    d.trackRevisionsEnabled = true;
    // A4 turned on its side, in points. Fields not set here keep their defaults, and the test
    // compares the section properties as a whole, so the defaults must survive too.
    d.sectionProperties.pageWidth = 842;
    d.sectionProperties.pageHeight = 595;
    d.sectionProperties.isLandscape = true;
    d.sectionProperties.marginLeft = 54;
    d.sectionProperties.headerMargin = 30;
    return d;
}

} // namespace

TEST(DocxRoundTrip, RichDocumentKeepsWhatTheFormatCarries) {
    using Type = TrackedRevision::RevisionType;
    const RichDocument source = richDocument();
    const RichDocument read = roundTrip(source);
    // The checks below index blocks by position, so a different count ends the test here instead
    // of letting them read past the end.
    ASSERT_EQ(read.blocks.size(), source.blocks.size());

    EXPECT_EQ(paragraph(read, 0).style.headingLevel, 1);

    // Runs and their character styles.
    const Paragraph& runs = paragraph(read, 1);
    ASSERT_EQ(runs.runs.size(), source.blocks[1].paragraph()->runs.size());
    // These are the text runs whose whole style is predictable. Run 7 is checked apart because its
    // stored properties need not return character for character.
    for (size_t i : {0u, 1u, 2u, 3u, 4u, 9u}) {
        SCOPED_TRACE(i);
        const TextRun& written = runAt<TextRun>(*source.blocks[1].paragraph(), i);
        const TextRun& back = runAt<TextRun>(runs, i);
        EXPECT_EQ(back.text, written.text);
        CharacterStyle expected = written.style;
        if (expected.hyperlinkURL) { // links come back blue and underlined
            expected.isUnderline = true;
            expected.color = "0563C1";
        }
        EXPECT_EQ(back.style, expected);
    }
    EXPECT_TRUE(runs.runs[5].is<Tab>());
    EXPECT_TRUE(runs.runs[6].is<LineBreak>());
    const TextRun& changed = runAt<TextRun>(runs, 7);
    EXPECT_TRUE(changed.style.isBold);
    EXPECT_EQ(changed.style.formatRevision, source.blocks[1].paragraph()->runs[7].as<TextRun>()->style.formatRevision);
    // The stored markup is an optional, hence the test for presence before the look inside. The
    // check is for the italic element alone, which leaves the reader free to serialize the rest
    // differently.
    EXPECT_TRUE(changed.style.previousStyleXML && changed.style.previousStyleXML->contains("w:i"));

    // Paragraph properties.
    ParagraphStyle expectedStyle = source.blocks[1].paragraph()->style;
    expectedStyle.leftBorderSize = 16; // sizes not given are written as the defaults
    expectedStyle.bottomBorderSize = 4;
    EXPECT_EQ(describe::paragraphStyle(runs.style), describe::paragraphStyle(expectedStyle));

    // Lists: letters and roman numerals come back numbered.
    const ParagraphStyle::ListType kinds[] = {ParagraphStyle::ListType::Bullet, ParagraphStyle::ListType::Numbered,
                                              ParagraphStyle::ListType::Numbered, ParagraphStyle::ListType::Numbered};
    // Item i sits in block 2 + i. The level survives even where the kind of list does not: the
    // upper roman item at level 2 comes back as a numbered item at level 2.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(paragraph(read, 2 + i).style.listType, kinds[i]);
        EXPECT_EQ(paragraph(read, 2 + i).style.listLevel, source.blocks[2 + i].paragraph()->style.listLevel);
    }

    // Tables: widths, spans, merges, fills, nesting, borders.
    const DocTable* table = read.blocks[6].table();
    // The pointer is dereferenced on the next line, so a block that is not a table must stop the
    // test.
    ASSERT_TRUE(table);
    EXPECT_EQ(describe::table(*table), describe::table(*source.blocks[6].table()));
    ASSERT_TRUE(read.blocks[7].table());
    EXPECT_EQ(describe::table(*read.blocks[7].table()), describe::table(*source.blocks[7].table()));

    // Pictures and the shape.
    const Paragraph& drawings = paragraph(read, 8);
    ASSERT_EQ(drawings.runs.size(), 3u);
    const ImageRun& inlinePicture = runAt<ImageRun>(drawings, 0);
    // The bytes are fetched through resolveImageData because a picture that was read back refers
    // to the document's image store.
    EXPECT_EQ(inlinePicture.resolveImageData(), png(10));
    EXPECT_EQ(inlinePicture.width, 100);
    EXPECT_EQ(inlinePicture.height, 50);
    EXPECT_EQ(inlinePicture.wrapMode, WrapMode::Inline);
    const ImageRun& anchored = runAt<ImageRun>(drawings, 1);
    EXPECT_EQ(anchored.resolveImageData(), QByteArray("GIF89a-bytes"));
    EXPECT_EQ(anchored.wrapMode, WrapMode::Square);
    EXPECT_EQ(anchored.anchorPosition, source.blocks[8].paragraph()->runs[1].as<ImageRun>()->anchorPosition);
    const ShapeRun& shape = runAt<ShapeRun>(drawings, 2);
    ShapeRun expectedShape = *source.blocks[8].paragraph()->runs[2].as<ShapeRun>();
    EXPECT_EQ(shape, expectedShape);

    // Tracked changes, nested, on a paragraph and on properties.
    const Paragraph& revised = paragraph(read, 9);
    EXPECT_EQ(revised.runs, source.blocks[9].paragraph()->runs);
    EXPECT_EQ(paragraph(read, 10).style.paragraphRevision, revision("4", Type::Insertion));
    EXPECT_EQ(paragraphText(paragraph(read, 10)), "whole paragraph inserted");
    EXPECT_EQ(paragraph(read, 11).style.formatRevision, revision("5", Type::Insertion));
    EXPECT_EQ(paragraph(read, 11).style.alignment, ParagraphStyle::TextAlignment::Right);
    EXPECT_TRUE(paragraph(read, 11).style.previousStyleXML &&
                paragraph(read, 11).style.previousStyleXML->contains("center"));
    EXPECT_TRUE(read.trackRevisionsEnabled);

    // Footnotes, through their references.
    const QString refB = runAt<FootnoteReference>(runs, 8).id;
    const QString refA = runAt<FootnoteReference>(runs, 10).id;
    ASSERT_EQ(read.footnotes.count(refA), 1u);
    ASSERT_EQ(read.footnotes.count(refB), 1u);
    EXPECT_EQ(paragraphText(read.footnotes.at(refA).at(0)), " first note"); // the space after the mark
    ASSERT_EQ(read.footnotes.at(refB).size(), 2u);
    EXPECT_EQ(paragraphText(read.footnotes.at(refB).at(1)), " more");

    // Comments and their anchors, one after the tables.
    ASSERT_EQ(read.comments.size(), 2u);
    EXPECT_EQ(read.comments[0].text, "on the title");
    EXPECT_EQ(read.comments[0].author, "Bo");
    EXPECT_EQ(read.comments[0].date, "2024-01-02T03:04:05Z");
    EXPECT_EQ(read.comments[0].paragraphIndex, 0);
    // The writer puts the range marks around the whole paragraph, whatever length the comment had.
    // Here that equals the length given.
    EXPECT_EQ(read.comments[0].rangeLength, 5); // the whole paragraph
    EXPECT_EQ(read.comments[1].paragraphIndex, 6);
    EXPECT_EQ(read.comments[1].text, "after the table");

    EXPECT_EQ(read.sectionProperties, source.sectionProperties);

    // A second round changes nothing.
    RichDocument again = roundTrip(read);
    again.imageStore = read.imageStore;
    EXPECT_EQ(again.blocks.size(), read.blocks.size());
    // The size check above does not stop the test, so the loop is bounded by both documents.
    for (size_t i = 0; i < read.blocks.size() && i < again.blocks.size(); ++i) {
        SCOPED_TRACE(i);
        if (read.blocks[i].table()) {
            EXPECT_EQ(describe::block(again.blocks[i]), describe::block(read.blocks[i]));
            continue;
        }
        // Pictures read back share the first reading's store; their bytes were compared above.
        EXPECT_EQ(describe::block(again.blocks[i]), describe::block(read.blocks[i]));
    }
    // The notes read first already begin with the space after the mark. Equality here requires
    // that another round does not add a second space.
    EXPECT_EQ(describe::footnotes(again.footnotes), describe::footnotes(read.footnotes));
    EXPECT_EQ(describe::comments(again.comments), describe::comments(read.comments));
}

// The reader settles some markup its own way (a shape inside a tracked change
// moves out of it, style properties fold into paragraphs), so the documents
// compared are those of the second and third rounds.
TEST(DocxRoundTrip, GeneratedDocumentsReachAFixedPoint) {
    RandomDocument generator(4242);
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        // The inner two rounds let the document settle; the comparison is then between what went
        // into the third round and what came out.
        const RichDocument once = roundTrip(roundTrip(generator.next()));
        const RichDocument twice = roundTrip(once);
        // ASSERT guards the indexing in the loop below. It leaves the whole test, so a mismatch in
        // document 3 also skips documents 4 to 59.
        ASSERT_EQ(twice.blocks.size(), once.blocks.size());
        EXPECT_EQ(describe::footnotes(twice.footnotes), describe::footnotes(once.footnotes));
        EXPECT_EQ(describe::comments(twice.comments), describe::comments(once.comments));
        EXPECT_EQ(twice.sectionProperties, once.sectionProperties);
        for (size_t b = 0; b < once.blocks.size(); ++b)
            EXPECT_EQ(describe::block(twice.blocks[b]), describe::block(once.blocks[b])) << b;
    }
}

TEST(DocxRoundTrip, PicturesAndShapesComeBackAsTheReaderSettlesThem) {
    // The first fields describe the picture to write, and those ending in Back hold what the
    // reader must return for it.
    struct PictureCase {
        const char* name;
        WrapMode wrap;
        bool behindDoc;
        double width;
        WrapMode wrapBack;
        double widthBack;
    };
    // The anchor's flag outweighs the wrap mode: Behind with the flag off returns as Floating, and
    // Floating with the flag on returns as Behind. A width of 0 comes back as 200.
    const PictureCase pictures[] = {
        {"behind, not behind the text", WrapMode::Behind, false, 10, WrapMode::Floating, 10},
        {"floating behind the text", WrapMode::Floating, true, 10, WrapMode::Behind, 10},
        {"tight", WrapMode::Tight, false, 10, WrapMode::Tight, 10},
        {"top and bottom, no width", WrapMode::TopAndBottom, false, 0, WrapMode::TopAndBottom, 200},
    };
    for (const PictureCase& c : pictures) {
        SCOPED_TRACE(c.name);
        AnchorPosition anchor;
        anchor.behindDoc = c.behindDoc;
        const RichDocument read = roundTrip(RichDocument::fromParagraphs(
            {Paragraph{{orvex::Run(ImageRun::withData(png(1), c.width, 5, "alt", c.wrap, anchor))}, {}}}));
        const ImageRun& image = runAt<ImageRun>(paragraph(read, 0), 0);
        EXPECT_EQ(image.wrapMode, c.wrapBack);
        EXPECT_EQ(image.width, c.widthBack);
        ASSERT_TRUE(image.anchorPosition);
        // The anchor was left at its default height, for which the writer puts this number in the
        // file. The reader then returns it as if it had been given.
        EXPECT_EQ(image.anchorPosition->relativeHeight, 251658240u);
    }

    struct ShapeCase {
        const char* name;
        std::optional<QString> outline;
        double outlineWidth;
        double width;
        std::optional<QString> outlineBack;
        double outlineWidthBack;
        double widthBack;
    };
    // A colour or a positive width is enough to get an outline, and the missing half is filled in:
    // black for the colour, one point for the width. With neither there is none. A width of 0
    // comes back as 100 for a shape, where a picture gets 200.
    const ShapeCase shapes[] = {
        {"black by default", std::nullopt, 2, 10, QString("000000"), 2, 10},
        {"one point at least", QString("FF0000"), 0, 10, QString("FF0000"), 1, 10},
        {"no outline", std::nullopt, 0, 0, std::nullopt, 0, 100},
    };
    for (const ShapeCase& c : shapes) {
        SCOPED_TRACE(c.name);
        ShapeRun shape;
        shape.outlineColor = c.outline;
        shape.outlineWidth = c.outlineWidth;
        shape.width = c.width;
        shape.height = 10;
        const RichDocument read = roundTrip(RichDocument::fromParagraphs({Paragraph{{orvex::Run(shape)}, {}}}));
        const ShapeRun& back = runAt<ShapeRun>(paragraph(read, 0), 0);
        // No geometry was set on the shape; the writer puts a rectangle in the file and the reader
        // reports it.
        EXPECT_EQ(back.presetGeometry, QString("rect"));
        EXPECT_EQ(back.outlineColor, c.outlineBack);
        EXPECT_EQ(back.outlineWidth, c.outlineWidthBack);
        EXPECT_EQ(back.width, c.widthBack);
    }
}
