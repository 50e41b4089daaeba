// Damaged and hostile DOCX packages: a clear failure or a small correct
// document, never a crash, a hang or runaway memory.
#include "support/DocxFixture.h"
#include "orvex/model/DocumentImageStore.h"

#include "formatkit/OOXMLArchive.h"
#include "support/PackageDamage.h"

using namespace orvex;
using namespace docxfixture;

namespace {

// Passes one part and nothing else to the package helper, so a test using it controls everything
// the reader meets. The data should arrive compressed, unlike in storedCopy, where the bytes can
// be found and changed in place.
QByteArray deflated(const QString& path, const QByteArray& data) {
    return packagedamage::deflatedPackage({{path, data}});
}

// Overwrites four bytes in place, lowest byte first, as ZIP headers store their numbers:
// 0xFFFFFFF0 becomes F0 FF FF FF. The length of the array stays the same, so the offsets of
// everything after it hold. The caller must make sure that at + 3 lies inside the array.
void put32(QByteArray& bytes, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// A fixture with every family the reader knows.
QByteArray richFixture() {
    // Four top-level blocks in this order: heading, a paragraph of inline marks, a table with
    // another nested in its cell, and a paragraph of drawings. FixtureReadsWhole counts and
    // indexes them, so a change here must be matched there. The ids used (rLink, rImg, rHdr,
    // numbering 1, footnote 1, comment 0) must exist in the parts passed below.
    const QByteArray body =
        R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr>)" +
        r("Title", "<w:b/>") + "</w:p>" +
        R"(<w:p><w:hyperlink r:id="rLink">)" + r("link") + R"(</w:hyperlink><w:ins w:id="1">)" + r("new") +
        R"(</w:ins><w:del w:id="2"><w:r><w:delText>old</w:delText></w:r></w:del><w:commentRangeStart w:id="0"/>)" +
        r("x") + R"(<w:commentRangeEnd w:id="0"/><w:r><w:footnoteReference w:id="1"/></w:r>)" +
        R"(<w:r><w:fldChar w:fldCharType="begin"/><w:instrText>PAGE</w:instrText><w:fldChar w:fldCharType="separate"/>)"
        R"(<w:t>1</w:t><w:fldChar w:fldCharType="end"/></w:r></w:p>)"
        R"(<w:tbl><w:tblPr><w:tblBorders><w:top w:val="nil"/></w:tblBorders></w:tblPr><w:tr><w:tc><w:tcPr>)"
        R"(<w:tcW w:w="2880" w:type="dxa"/><w:gridSpan w:val="2"/><w:vMerge w:val="restart"/></w:tcPr>)" +
        p(r("cell")) + "<w:tbl><w:tr><w:tc>" + p(r("nested")) + "</w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl>" +
        R"(<w:p><w:r><w:drawing><wp:anchor behindDoc="1"><wp:positionH relativeFrom="page"><wp:posOffset>100)"
        R"(</wp:posOffset></wp:positionH><wp:extent cx="12700" cy="12700"/><wp:wrapNone/><a:graphic><a:graphicData>)"
        R"(<a:blip r:embed="rImg"/></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>)"
        R"(<mc:AlternateContent><mc:Choice><w:r><w:drawing><wp:inline><wps:wsp><a:solidFill><a:schemeClr val="accent2"/>)"
        R"(</a:solidFill><w:txbxContent>)" + p(r("box")) + R"(</w:txbxContent></wps:wsp></wp:inline></w:drawing></w:r>)"
        R"(</mc:Choice><mc:Fallback><w:r><w:t>vml</w:t></w:r></mc:Fallback></mc:AlternateContent></w:p>)"
        R"(<w:sectPr><w:headerReference w:type="default" r:id="rHdr"/><w:pgSz w:w="12240" w:h="15840"/></w:sectPr>)";
    // The picture is just the three letters PNG: the tests that use the fixture need bytes to
    // resolve, not an image that can be drawn.
    return docx(body,
                {{"word/_rels/document.xml.rels",
                  relsXml(rel("rLink", "hyperlink", "http://x/", true) + rel("rImg", "image", "media/a.png") +
                          rel("rHdr", "header", "header1.xml"))},
                 {"word/styles.xml", wrapPart("styles", R"(<w:style w:styleId="Heading1"><w:rPr><w:sz w:val="32"/>)"
                                                        R"(</w:rPr></w:style>)")},
                 {"word/numbering.xml",
                  wrapPart("numbering", R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/>)"
                                        R"(</w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)")},
                 {"word/footnotes.xml", wrapPart("footnotes", R"(<w:footnote w:id="1">)" + p(r("note")) + "</w:footnote>")},
                 {"word/comments.xml", wrapPart("comments", R"(<w:comment w:id="0">)" + p(r("c")) + "</w:comment>")},
                 {"word/settings.xml", wrapPart("settings", "<w:trackRevisions/>")},
                 {"word/header1.xml", wrapPart("hdr", p(r("header")))},
                 {"word/media/a.png", "PNG"}});
}

// Every picture of a document resolves (or not) without harm.
void touchPictures(const std::vector<Run>& runs) {
    // The resolved data is thrown away, since reaching the end without a crash is the whole check.
    // A tracked change holds runs of its own, so the function calls itself to reach pictures
    // inside insertions and deletions.
    for (const auto& run : runs) {
        if (const ImageRun* image = run.as<ImageRun>())
            image->resolveImageData();
        else if (const TrackedChangeRun* change = run.as<TrackedChangeRun>())
            touchPictures(change->runs);
    }
}

} // namespace

TEST(DocxHostile, DamagedPackages) {
    const QByteArray good = docx(p(r("Hello world")));

    // A stored entry whose bytes changed after its checksum was taken.
    QByteArray crc = packagedamage::storedCopy(good);
    // The stored copy keeps the text uncompressed, which is why it can be searched for here.
    // Changing H to J leaves every length and offset right, so only the checksum disagrees with
    // the data.
    const qsizetype at = crc.indexOf("Hello world");
    // indexOf gives -1 when the text is missing, and the write below would then fall outside the
    // array.
    ASSERT_GT(at, 0);
    crc[at] = 'J';
    const auto damaged = DocxParser::parse(crc);
    ASSERT_FALSE(damaged.ok());
    EXPECT_TRUE(damaged.errorAs<FormatKitError>());

    // A declared size far past the cap, in both headers.
    QByteArray huge = good;
    // These are the signatures of a central directory record and a local file header, and the
    // search stops at the first of each. The uncompressed size sits 24 bytes into the central
    // record and 22 bytes into the local one. Both copies get the same value, so the refusal
    // cannot come from the two headers disagreeing.
    const qsizetype central = huge.indexOf("PK\x01\x02");
    const qsizetype local = huge.indexOf("PK\x03\x04");
    ASSERT_GE(central, 0);
    put32(huge, central + 24, 0xFFFFFFF0u);
    put32(huge, local + 22, 0xFFFFFFF0u);
    EXPECT_FALSE(DocxParser::parse(huge).ok());

    // A small entry that inflates past the entry cap: the document part is absent, so the open fails.
    const QByteArray bomb = deflated("word/document.xml", documentXml(p(r(QByteArray(4 << 20, ' ')))));
    // Proves the part really was compressed: 4 MiB of spaces must fit in less than 64 KiB,
    // otherwise the case would not show a small file growing large.
    ASSERT_LT(bomb.size(), 64 << 10);
    auto archive = OOXMLArchive::fromData(bomb);
    ASSERT_TRUE(archive.ok());
    std::shared_ptr<OOXMLArchive> capped(archive.take());
    // The cap of 1 MiB is a quarter of what the entry inflates to. It has to be set before
    // parseArchive runs, because that is when the document part is read.
    capped->setMaxPartSize(1 << 20);
    const auto bombed = DocxParser::parseArchive(capped);
    ASSERT_FALSE(bombed.ok());
    EXPECT_TRUE(bombed.errorAs<FormatKitError>());
    // Pins the parser's own cap at 256 MiB, which the lowered cap above does not exercise.
    EXPECT_EQ(DocxParser::kMaxPartBytes, 256 << 20);
    // Deflated parts within the cap read normally.
    EXPECT_TRUE(DocxParser::parse(deflated("word/document.xml", documentXml(p(r("ok"))))).ok());
}

TEST(DocxHostile, HostileXml) {
    // Entity c stands for ten b, each of them ten a, each of them ten letters, so a full expansion
    // would be 10 x 10 x 10 = 1,000 letters. The test asks for an XML error and no text at all.
    const QByteArray laughs = R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa">)"
                              R"(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>)" +
                              documentXml(p(r("&c;")));
    const auto entity = DocxParser::parse(package({{"word/document.xml", laughs}}));
    ASSERT_FALSE(entity.ok());
    EXPECT_TRUE(entity.errorDescription().startsWith("Failed to parse DOCX XML: "));

    // None of the 10,000 runs is closed, so the part is ill-formed as well as deep. The check
    // accepts a DocxError for either reason; what matters is that the depth does not exhaust the
    // stack.
    QByteArray deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<w:r>";
    const auto nested = DocxParser::parse(docx(p(deep)));
    ASSERT_FALSE(nested.ok());
    EXPECT_TRUE(nested.errorAs<DocxError>());

    // Prefixes nobody declared still name their elements.
    const auto undeclared = DocxParser::parse(
        package({{"word/document.xml", "<x:document><x:body><x:p><x:r><x:t>plain</x:t></x:r></x:p></x:body></x:document>"}}));
    // No xmlns declares the prefix x, which a namespace-aware reader would normally reject. The
    // text is still found, so elements are matched by the name after the colon.
    ASSERT_TRUE(undeclared.ok());
    EXPECT_EQ(paragraphTexts(undeclared.value()), QStringList{"plain"});

    // Field beginnings without ends and many relationships to one header part stay cheap.
    QByteArray begins;
    // With 50,000 open fields and 50,000 texts after them, a reader that walked all open fields
    // for each text would take 2.5 billion steps. There is no time limit in the test, so a
    // slowdown shows only as a long run.
    for (int i = 0; i < 50000; ++i)
        begins += R"(<w:fldChar w:fldCharType="begin"/>)";
    QByteArray texts;
    for (int i = 0; i < 50000; ++i)
        texts += "<w:t>x</w:t>";
    EXPECT_TRUE(DocxParser::parse(docx(p("<w:r>" + begins + texts + "</w:r>"))).ok());
    // All 20,000 relationships have ids of their own but share one target with 100,000 letters.
    // Reading the part again for each of them would mean 2 billion letters.
    QByteArray headerRels;
    for (int i = 0; i < 20000; ++i)
        headerRels += rel(QByteArray("h" + QByteArray::number(i)).constData(), "header", "header1.xml");
    const auto manyHeaders = readBody(p(r("x")), {{"word/_rels/document.xml.rels", relsXml(headerRels)},
                                                  {"word/header1.xml", wrapPart("hdr", p(r(QByteArray(100000, 'h'))))}});
    // One paragraph, not one for each relationship.
    EXPECT_EQ(manyHeaders.headerParagraphs.size(), 1u);

    // A malformed optional part gives what was read before the fault.
    const auto partial = readBody(p(r("x")), {{"word/footnotes.xml", wrapPart("footnotes", R"(<w:footnote w:id="1">)" +
                                                                                               p(r("kept")) + "</w:footnote>")
                                                                         .chopped(5)}});
    // The cut takes the last five bytes of the part, after footnote 1 has been closed, so that
    // footnote is complete and must survive.
    EXPECT_EQ(partial.footnotes.size(), 1u);
}

TEST(DocxHostile, FixtureReadsWhole) {
    const auto doc = read(richFixture());
    // Three paragraphs and the outer table. The nested table belongs to its cell, and the section
    // properties make no block.
    EXPECT_EQ(doc.blocks.size(), 4u);
    EXPECT_EQ(doc.comments.size(), 1u);
    EXPECT_EQ(doc.footnotes.size(), 1u);
    EXPECT_EQ(doc.headerParagraphs.size(), 1u);
    EXPECT_TRUE(doc.trackRevisionsEnabled);
    // The field appears as {page} and its stored result "1" is dropped, while the comment range
    // around x leaves no mark.
    EXPECT_EQ(paragraphTexts(doc)[1], "link{+new}{-old}x[fn:1]{page}");
    // Index 2 is the fourth block, because the texts of table cells are not in this list. The
    // shape comes from mc:Choice; the "vml" text of mc:Fallback must not appear beside it.
    EXPECT_EQ(paragraphTexts(doc)[2], "[img][shape]");
}

TEST(DocxHostile, MutatedFixturePackages) {
    // The fixed seed makes a failing run repeatable. The one mutator serves both loops, so adding
    // or removing a round may change what later rounds receive. The fragments include lone end
    // tags, a byte that is never valid in UTF-8 and a control character XML forbids.
    packagedamage::Mutator mutator(1729, {"<w:p>", "</w:p>", "<w:r>", "</w:tbl>", "<w:tc>", "</w:tr>", "<w:ins>",
                                          "</w:del>", "<w:txbxContent>", "</wps:wsp>", "<mc:Fallback>",
                                          "<w:fldChar w:fldCharType=\"end\"/>", "\xff", "&amp;", "\x01"});
    const QByteArray fixture = richFixture();
    auto archive = OOXMLArchive::fromData(fixture);
    ASSERT_TRUE(archive.ok());
    Parts parts;
    // Unpacks the fixture so that edits land in the XML itself and not in the packed bytes, where
    // the container checks could stop them first.
    for (const auto& path : archive.value()->listEntries())
        parts.append({path, archive.value()->readPart(path).value()});

    // Either outcome is accepted: a failure must explain itself, and a document that opened must
    // also survive having its pictures resolved. The early return is needed because a failed
    // result has no value to look at.
    auto check = [](const OrvexResult<RichDocument>& result) {
        if (!result.ok()) {
            EXPECT_FALSE(result.errorDescription().isEmpty());
            return;
        }
        for (const auto& p : result.value().paragraphs())
            touchPictures(p.runs);
    };
    // Edits inside one part at a time.
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        // A fresh copy each round keeps the damage from piling up, so one round tests one edited
        // part.
        Parts mutated = parts;
        // The upper bound is size - 1 because the pick is used directly as an index. The reference
        // points into mutated, so that list must not grow or shrink before the edit is stored.
        auto& content = mutated[mutator.pick(0, mutated.size() - 1)].second;
        content = mutator.edit(content);
        check(DocxParser::parse(package(mutated)));
    }
    // Damage to the container.
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        check(DocxParser::parse(mutator.damage(fixture, i)));
    }
}

// A document's paragraphs, runs, table rows and cells, tabs, breaks and
// fields, and those of its footnotes, comments, headers, styles and
// numbering, come out of one budget sized by the package: a few kilobytes of
// empty paragraphs or fields in any part are refused with a message, a
// document of what its size pays for reads whole.
TEST(DocxHostile, ElementsOfAFewKilobytesAreBudgeted) {
    // Six bytes 300,000 times make 1.8 MB of XML, but such repetition packs down to very little.
    const QByteArray empties = QByteArray("<w:p/>").repeated(300000);
    // Cases about other parts use a one-word body, so their refusal can only come from the extra
    // part. The table has 600 x 600 = 360,000 cells, and the runs case counts twice per repeat,
    // 150,000 runs and as many tabs.
    const struct {
        const char* name;
        QByteArray body;
        Parts parts;
    } refused[] = {
        {"empty paragraphs", empties, {}},
        {"runs", p(QByteArray("<w:r><w:tab/></w:r>").repeated(150000)), {}},
        {"table cells", "<w:tbl>" + ("<w:tr>" + QByteArray("<w:tc/>").repeated(600) + "</w:tr>").repeated(600) +
                            "</w:tbl>", {}},
        {"empty fields", p(QByteArray(R"(<w:fldSimple w:instr="PAGE"/>)").repeated(300000)), {}},
        {"a footnote's paragraphs", p(r("x")), {{"word/footnotes.xml", wrapPart("footnotes", "<w:footnote w:id=\"1\">" + empties + "</w:footnote>")}}},
        {"a comment's paragraphs", p(r("x")), {{"word/comments.xml", wrapPart("comments", "<w:comment w:id=\"1\">" + empties + "</w:comment>")}}},
        {"a header's paragraphs", p(r("x")),
         {{"word/_rels/document.xml.rels", relsXml(rel("rHdr", "header", "header1.xml"))},
          {"word/header1.xml", wrapPart("hdr", empties)}}},
        {"styles", p(r("x")), {{"word/styles.xml", wrapPart("styles", QByteArray("<w:style w:styleId=\"s\"/>").repeated(300000))}}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const auto read = DocxParser::parse(docx(c.body, c.parts));
        ASSERT_FALSE(read.ok());
        // Looks for the budget's own wording, so a failure from the ZIP or XML layer does not pass
        // as a refusal.
        EXPECT_TRUE(read.errorDescription().contains("more often than a file of its size can hold"))
            << read.errorDescription().toStdString();
    }
    const auto whole = DocxParser::parse(docx(p(r("x")).repeated(50000)));
    ASSERT_TRUE(whole.ok());
    // The opposite side of the limit: the count must be exact, as a reader that quietly stopped
    // early would also report success.
    EXPECT_EQ(whole.value().blocks.size(), 50000u);
}
