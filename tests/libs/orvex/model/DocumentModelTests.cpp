/*
 * Pins down the value behaviour of the document model without a file or parser: defaults,
 * equality, deep copying, the merging of character styles, the exact texts of enums, and page
 * geometry given as attribute texts. The tests build paragraphs, tables and nested runs in place,
 * then compare single fields and often whole objects, so a stray change in a field outside the one
 * under test also shows up. The page geometry tests feed string attributes to a SectionProperties,
 * which keeps its former values wherever an attribute is absent or unusable.
 */
#include "support/QtPrinters.h"
#include "orvex/model/RichDocument.h"

#include <gtest/gtest.h>

using namespace orvex;

// The paragraph is given runs and no style, so the values checked are those a caller gets by
// leaving the style out. Readers depend on them too: a property that does not parse leaves the
// field at its default, such as 8 for spacingAfter.
TEST(ParagraphStyle, NeutralDefaults) {
    const Paragraph p{{orvex::Run::text("x")}};
    EXPECT_EQ(p.style.alignment, ParagraphStyle::TextAlignment::Left);
    EXPECT_EQ(p.style.spacingAfter, 8);
    EXPECT_EQ(p.style.lineSpacing, 1.15);
    EXPECT_EQ(p.style.spacingBefore, 0);
    EXPECT_FALSE(p.style.headingLevel);
    EXPECT_FALSE(p.style.listType);
    EXPECT_EQ(p.style, ParagraphStyle());
    EXPECT_FALSE(ParagraphStyle::isNumbered(ParagraphStyle::ListType::Bullet));
    for (auto t : {ParagraphStyle::ListType::Numbered, ParagraphStyle::ListType::LowerAlpha,
                   ParagraphStyle::ListType::UpperAlpha, ParagraphStyle::ListType::LowerRoman,
                   ParagraphStyle::ListType::UpperRoman})
        EXPECT_TRUE(ParagraphStyle::isNumbered(t));
}

// Merging fills the gaps of the receiver from the argument. A value set on the receiver stays, the
// flags of both sides are ORed, and revision data is carried over from neither side.
TEST(CharacterStyle, MergingKeepsReceiverValuesOrsFlagsAndDropsRevisions) {
    CharacterStyle base;
    base.fontSize = 12;
    base.fontName = "Base";
    base.isBold = true;
    base.color = "FF0000";
    base.formatRevision = TrackedRevision{"1", TrackedRevision::RevisionType::Insertion, "a", "d"};

    // The font size and font name stay unset here, so they have to come from the base, while the
    // colour is set on both sides and has to stay 00FF00.
    CharacterStyle receiver;
    receiver.isItalic = true;
    receiver.color = "00FF00";
    receiver.formatRevision = TrackedRevision{"2", TrackedRevision::RevisionType::Deletion, "b", "e"};
    receiver.previousStyleXML = "<w:rPr/>";

    const CharacterStyle merged = receiver.merging(base);
    EXPECT_EQ(merged.fontSize, 12.0);
    EXPECT_EQ(merged.fontName, QString("Base"));
    EXPECT_EQ(merged.color, QString("00FF00"));
    EXPECT_TRUE(merged.isBold);
    EXPECT_TRUE(merged.isItalic);
    EXPECT_FALSE(merged.isUnderline);
    // Both inputs had a formatRevision, so an empty result shows that the base's revision does not
    // slip in once the receiver's is dropped.
    EXPECT_FALSE(merged.formatRevision);
    EXPECT_FALSE(merged.previousStyleXML);

    // With a size on both sides, 10 on the receiver beats 12 on the base.
    receiver.fontSize = 10;
    EXPECT_EQ(receiver.merging(base).fontSize, 10.0);
    EXPECT_EQ(CharacterStyle().merging(CharacterStyle()), CharacterStyle());
}

TEST(TrackedRevision, TypeTextIsExact) {
    EXPECT_EQ(TrackedRevision::typeFromText(u"deletion"), TrackedRevision::RevisionType::Deletion);
    EXPECT_EQ(TrackedRevision::typeFromText(u"insertion"), TrackedRevision::RevisionType::Insertion);
    // Matching is case-sensitive, and an unknown or empty text gives no value instead of a
    // fallback type.
    EXPECT_FALSE(TrackedRevision::typeFromText(u"Insertion"));
    EXPECT_FALSE(TrackedRevision::typeFromText(u""));
    EXPECT_EQ(TrackedRevision::typeText(TrackedRevision::RevisionType::Deletion), "deletion");
}

TEST(DrawingEnums, TextValuesAreExactAndPerAxis) {
    EXPECT_EQ(wrapModeFromText(u"topAndBottom"), WrapMode::TopAndBottom);
    EXPECT_FALSE(wrapModeFromText(u"TopAndBottom"));
    EXPECT_EQ(wrapModeText(WrapMode::Inline), "inline");
    // The two axes have separate vocabularies: "character" is known to the horizontal one alone
    // and "line" to the vertical one alone, so a text must be looked up on its own axis.
    EXPECT_EQ(hRelativeToFromText(u"character"), HRelativeTo::Character);
    EXPECT_FALSE(vRelativeToFromText(u"character"));
    EXPECT_EQ(vRelativeToFromText(u"line"), VRelativeTo::Line);
    EXPECT_FALSE(hRelativeToFromText(u"line"));
    EXPECT_EQ(hRelativeToText(HRelativeTo::OutsideMargin), "outsideMargin");
    EXPECT_EQ(vRelativeToText(VRelativeTo::BottomMargin), "bottomMargin");
    // Every case reads back from its own text.
    for (int i = 0; i <= int(WrapMode::Floating); ++i)
        EXPECT_EQ(wrapModeFromText(wrapModeText(WrapMode(i))), WrapMode(i));
    // The loops cast integers to enumerators, so they rely on the values running from 0 without
    // gaps and on the named bound being the last one. An enumerator added after that bound would
    // go untested.
    for (int i = 0; i <= int(HRelativeTo::OutsideMargin); ++i)
        EXPECT_EQ(hRelativeToFromText(hRelativeToText(HRelativeTo(i))), HRelativeTo(i));
    for (int i = 0; i <= int(VRelativeTo::OutsideMargin); ++i)
        EXPECT_EQ(vRelativeToFromText(vRelativeToText(VRelativeTo(i))), VRelativeTo(i));
}

TEST(RichDocument, ParagraphsSkipTables) {
    std::vector<Paragraph> three{{{orvex::Run::text("a")}}, {{orvex::Run::text("b")}}, {{orvex::Run::text("c")}}};
    const RichDocument doc = RichDocument::fromParagraphs(three);
    ASSERT_EQ(doc.blocks.size(), 3u);
    EXPECT_TRUE(doc.blocks[1].paragraph());
    EXPECT_EQ(doc.paragraphs(), three);
    EXPECT_EQ(doc.sectionProperties, SectionProperties());
    EXPECT_FALSE(doc.trackRevisionsEnabled);
    EXPECT_EQ(doc.maxRevisionId, 0);

    // The cell holds three paragraphs, yet paragraphs() stays empty: it gathers top-level blocks
    // and does not go down into tables.
    TableCell cell;
    cell.paragraphs = three;
    DocTable table{{TableRow{{cell}}}, true};
    const RichDocument onlyTable({DocumentBlock(table)});
    EXPECT_TRUE(onlyTable.paragraphs().empty());
}

// Copies a paragraph whose tracked change holds a shape that holds a paragraph, changes the
// innermost run of the copy, and expects the original to keep its text. Sharing nested runs
// between copies would break this.
TEST(Run, NestedRunsCopyDeeply) {
    Paragraph inner{{orvex::Run::text("in box")}};
    ShapeRun shape;
    shape.textParagraphs = {inner};
    TrackedChangeRun change{TrackedRevision{"7", TrackedRevision::RevisionType::Insertion, "A", "2024"},
                            {orvex::Run::text("new"), orvex::Run(shape), orvex::Run::footnoteReference("3"),
                             orvex::Run(ImageRun::withData("png", 10, 20)), orvex::Run::tab(), orvex::Run::lineBreak()}};
    Paragraph p{{orvex::Run(change)}};
    Paragraph copy = p;
    ASSERT_EQ(copy, p);
    auto* copied = copy.runs[0].as<TrackedChangeRun>();
    ASSERT_TRUE(copied);
    // The path goes from the change to its second run, the shape, then to the first run of the
    // shape's first paragraph.
    copied->runs[1].as<ShapeRun>()->textParagraphs[0].runs[0] = orvex::Run::text("changed");
    EXPECT_NE(copy, p);
    EXPECT_EQ(std::get<TextRun>(p.runs[0].as<TrackedChangeRun>()->runs[1].as<ShapeRun>()->textParagraphs[0].runs[0])
                  .text,
              "in box");
    EXPECT_TRUE(p.runs[0].as<TrackedChangeRun>()->runs[2].is<FootnoteReference>());
}

// Twips are twentieths of a point, so 12240 becomes 612 and 15840 becomes 792. The three calls
// work on one object, so each starts from what the one before left.
TEST(SectionProperties, PageSizeFromTwips) {
    SectionProperties s;
    s.applyPageSize({{"w:w", "12240"}, {"w:h", "15840"}});
    EXPECT_EQ(s.pageWidth, 612);
    EXPECT_EQ(s.pageHeight, 792);
    EXPECT_FALSE(s.isLandscape);
    s.applyPageSize({{"w:w", "15840"}, {"w:h", "12240"}, {"w:orient", "landscape"}});
    EXPECT_TRUE(s.isLandscape);
    EXPECT_EQ(s.pageWidth, 792); // not swapped
    s.applyPageSize({{"w:orient", "portrait"}});
    EXPECT_TRUE(s.isLandscape); // never cleared here
}

// An attribute counts when its whole text reads as a finite number of twips; fractions, signs and
// exponents are allowed. So "30.5" gives 30.5 / 20 = 1.525 and "1e3" gives 50, while a leading
// space, trailing letters or an overflow to infinity leave the margin at 72.
TEST(SectionProperties, MarginsTakeOnlyWholeNumberTexts) {
    struct Case {
        const char* name;
        const char* value;
        // A pointer to member lets each row name the margin it expects to change.
        double SectionProperties::*field;
        double expected;
    };
    const Case cases[] = {
        {"w:top", "1440", &SectionProperties::marginTop, 72},
        {"w:left", "-720", &SectionProperties::marginLeft, -36},
        {"w:bottom", "30.5", &SectionProperties::marginBottom, 1.525},
        {"w:header", "1e3", &SectionProperties::headerMargin, 50},
        {"w:footer", "0", &SectionProperties::footerMargin, 0},
        {"w:right", "abc", &SectionProperties::marginRight, 72},
        {"w:right", " 1440", &SectionProperties::marginRight, 72},
        {"w:right", "12a", &SectionProperties::marginRight, 72},
        {"w:right", "", &SectionProperties::marginRight, 72},
        {"w:right", "nan", &SectionProperties::marginRight, 72},
        {"w:right", "inf", &SectionProperties::marginRight, 72},
        {"w:right", "1e999", &SectionProperties::marginRight, 72},
        {"w:gutter", "1440", &SectionProperties::marginRight, 72},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        SectionProperties s;
        s.applyMargins({{c.name, c.value}});
        EXPECT_DOUBLE_EQ(s.*c.field, c.expected);
        // An expected 72 means that nothing differs from the defaults. This also holds for the
        // accepted "w:top" row, since 1440 / 20 is the default margin itself.
        if (c.expected == 72) {
            EXPECT_EQ(s, SectionProperties());
        }
    }
    SectionProperties s;
    s.applyMargins({});
    s.applyPageSize({});
    EXPECT_EQ(s, SectionProperties());
}
