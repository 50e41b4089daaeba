/*
 * Checks how a number format code is split into sections and tokens, what those tokens are settled
 * to mean, and how they are written back as a code. Token lists are flattened into short strings
 * by shape() and shapes(), so that an expected result can be read next to its code. Colours,
 * conditions, grouping and scale belong to the section, not to its tokens, and are checked on
 * their own. The last test feeds very long codes and bounds what comes out of them.
 */
#include "model/NumberFormatTokens.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Kind = NumberFormatTokens::Token::Kind;

// One mark per token; tokens that carry a text show it in brackets after a letter.
QString shape(const NumberFormatTokens::Section& section) {
    QString out;
    for (const NumberFormatTokens::Token& t : section.tokens) {
        const auto tagged = [&out, &t](QChar letter) {
            out += letter;
            out += u'[';
            out += t.text;
            out += u']';
        };
        // There is no default, so a compiler that warns about unhandled enumerators will point
        // here when a kind is added. Until it gets a case, such a token would leave no trace in
        // the string.
        switch (t.kind) {
        case Kind::Literal:
            tagged(u'L');
            break;
        case Kind::Exponent:
            tagged(u'E');
            break;
        case Kind::Currency:
            tagged(u'C');
            break;
        case Kind::Space:
            tagged(u'S');
            break;
        case Kind::Fill:
            tagged(u'F');
            break;
        case Kind::DateCode:
            tagged(u'D');
            break;
        case Kind::Minutes:
            tagged(u'M');
            break;
        case Kind::Elapsed:
            tagged(u'T');
            break;
        case Kind::AmPm:
            tagged(u'A');
            break;
        case Kind::General:
            out += u'G';
            break;
        // These kinds appear as their bare text, so "#,##0.00" looks like itself. A literal "0"
        // still stands out, because it is shown as L[0].
        case Kind::Digit:
        case Kind::DecimalPoint:
        case Kind::Comma:
        case Kind::Percent:
        case Kind::Slash:
        case Kind::TextValue:
            out += t.text;
            break;
        }
    }
    return out;
}

// One string per section, empty ones included, so the length of the list also checks how many
// sections were read: ";;" gives three empty strings.
QStringList shapes(QStringView code) {
    QStringList out;
    for (const NumberFormatTokens::Section& s : NumberFormatTokens::read(code))
        out.append(shape(s));
    return out;
}

} // namespace

// ";" splits sections only outside quotes, escapes and brackets; quoted text
// and escapes are literals, whatever they hold.
TEST(NumberFormatTokens, SplitsSectionsOutsideQuotesEscapesAndBrackets) {
    struct Case {
        const char16_t* code;
        QStringList expected;
    };
    // Some results are less plain than their codes. In "[$€-407]" the token's text is the symbol
    // alone, and [Red] leaves no token at all. The 8 of "?/8" is a literal, being a fixed
    // denominator and not a digit place. "_)" and "* " each become one token holding the character
    // after the mark.
    const Case cases[] = {
        {u"#,##0.00;(#,##0.00)", {u"#,##0.00"_qs, u"L[(]#,##0.00L[)]"_qs}},
        {u"0\" a;b \"0;\\;", {u"0L[ a;b ]0"_qs, u"L[;]"_qs}},
        {u"[$€-407]#,##0.00_);[Red]-0", {u"C[€]#,##0.00S[)]"_qs, u"L[-]0"_qs}},
        {u"0.0,,\\M", {u"0.0,,L[M]"_qs}},
        {u"0.00E+00;?/8", {u"0.00E[E+]00"_qs, u"?/L[8]"_qs}},
        {u"* #,##0;@\"!\"", {u"F[ ]#,##0"_qs, u"@L[!]"_qs}},
        {u"yyyy-mm-dd hh:MM AM/PM", {u"D[yyyy]L[-]D[mm]L[-]D[dd]L[ ]D[hh]L[:]M[MM]L[ ]A[AM/PM]"_qs}},
        {u"[h]:mm:ss.00;General\" m\"", {u"T[h]L[:]M[mm]L[:]D[ss].00"_qs, u"GL[ m]"_qs}},
        {u";;", {u""_qs, u""_qs, u""_qs}},
        // A quote left open ends the code; a bracket left open ends its section.
        {u"0\"kg;0", {u"0"_qs}},
        {u"[Red0;0", {u""_qs, u"0"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.code).toStdString());
        EXPECT_EQ(shapes(c.code), c.expected);
    }
}

TEST(NumberFormatTokens, ReadsConditionsAndColours) {
    using Op = NumberFormatTokens::Condition::Op;
    const auto sections = NumberFormatTokens::read(u"[Red][<=-5]0;[>=1e3]0;[<>0]0;[=2]\"two\"");
    // Stops the test before the indexing below could run past the end of a shorter list.
    ASSERT_EQ(sections.size(), 4);
    EXPECT_EQ(sections[0].colour, "Red");
    ASSERT_TRUE(sections[0].condition);
    EXPECT_EQ(sections[0].condition->op, Op::LessEqual);
    EXPECT_EQ(sections[0].condition->operand, -5);
    // True when no value of zero or above can meet the condition: "<=-5" qualifies, ">=1e3" does
    // not.
    EXPECT_TRUE(sections[0].condition->onlyNegative());
    EXPECT_TRUE(sections[1].condition->holds(1000));
    EXPECT_FALSE(sections[1].condition->holds(999.5));
    EXPECT_FALSE(sections[1].condition->onlyNegative());
    EXPECT_TRUE(sections[2].condition->holds(-1));
    EXPECT_FALSE(sections[2].condition->holds(0));
    EXPECT_EQ(sections[3].condition->op, Op::Equal);
    EXPECT_EQ(shape(sections[3]), "L[two]");
    // Names are matched without regard to case and "Color" with a number is understood too; both
    // give six hex digits. An unknown name gives no value, not a default colour.
    EXPECT_EQ(NumberFormatTokens::colourDigits(u"yellow"), u"ffff00"_qs);
    EXPECT_EQ(NumberFormatTokens::colourDigits(u"Color3"), u"ff0000"_qs);
    EXPECT_EQ(NumberFormatTokens::colourDigits(u"Purple"), std::nullopt);
}

// What the ambiguous tokens mean is settled once: commas group or scale, "m"
// is a minute beside an hour or a second and a month elsewhere.
TEST(NumberFormatTokens, SettlesCommasAndMinutes) {
    struct Case {
        const char16_t* code;
        bool grouping;
        int scale;
    };
    // A comma with digit places on both sides groups. One after the last digit place, or right
    // before the decimal point, scales, and scale counts those: "#,##0.0,,\M" has one grouping
    // comma and a scale of 2. A comma before the first digit place, as in ",0", does neither.
    const Case cases[] = {
        {u"#,##0", true, 0}, {u"#,##0,", true, 1}, {u"0.0,,", false, 2}, {u"#,##0.0,,\\M", true, 2},
        {u"0,.0", false, 1}, {u",0", false, 0},    {u"0.00", false, 0},  {u"#,##0,\"K\"", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.code).toStdString());
        const NumberFormatTokens::Section s = NumberFormatTokens::read(c.code).front();
        EXPECT_EQ(s.grouping, c.grouping);
        EXPECT_EQ(s.scale, c.scale);
    }
    // The first "m" stands beside a day and is a month, while the "mm" after the hour is minutes.
    EXPECT_EQ(shapes(u"m/d h:mm"), QStringList{u"D[m]/D[d]L[ ]D[h]L[:]M[mm]"_qs});
    EXPECT_EQ(shapes(u"mm:ss"), QStringList{u"M[mm]L[:]D[ss]"_qs});
    // Neighbours are looked for across literals: the spaces and the quoted "h" lie between the
    // elapsed hours and the "m", which is still read as minutes. In the next line three letters
    // stay a month although an hour follows.
    EXPECT_EQ(shapes(u"[h] \"h\" m"), QStringList{u"T[h]L[ ]L[h]L[ ]M[m]"_qs});
    EXPECT_EQ(shapes(u"mmm h"), QStringList{u"D[mmm]L[ ]D[h]"_qs});
}

// Sections written back read as the same tokens; literals are quoted or
// escaped where a bare character would mean something else.
TEST(NumberFormatTokens, WritesSectionsBackAsACode) {
    struct Case {
        const char16_t* code;
        const char16_t* written;
    };
    // A literal of one character that needs protection gets a backslash and a longer one gets
    // quotes, so "m" in quotes comes back as \m. Without it, the literal 0 in 0"0"0 would turn
    // into a digit place and the literal percent sign into a real one. Brackets for colour,
    // condition and locale come first again, and a trailing empty section keeps its semicolon.
    const Case cases[] = {
        {u"#,##0.00;[Red](#,##0.00)", u"#,##0.00;[Red](#,##0.00)"},
        {u"0.00\\%", u"0.00\\%"},
        {u"0.0 \"m\"", u"0.0 \\m"},
        {u"0.0\" kg\"", u"0.0\" kg\""},
        {u"[>=100]\"big\";\"small\"", u"[>=100]\"big\";\"small\""},
        {u"[$\u20ac-407]#,##0.00", u"[$\u20ac-407]#,##0.00"},
        {u"[$-409]d-mmm-yy", u"[$-409]d-mmm-yy"},
        {u"[$-F400]h:mm:ss AM/PM", u"[$-F400]h:mm:ss AM/PM"},
        {u"# ?/8", u"# ?/8"},
        {u"[h]:mm:ss", u"[h]:mm:ss"},
        {u"0\"0\"0", u"0\\00"},
        {u"_(* #,##0_)", u"_(* #,##0_)"},
        {u"0;0;", u"0;0;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.code).toStdString());
        const QList<NumberFormatTokens::Section> read = NumberFormatTokens::read(c.code);
        const QString written = NumberFormatTokens::code(read);
        EXPECT_EQ(written, QString::fromUtf16(c.written));
        // Both checks are needed: the shapes show that the tokens survive, but they leave out
        // colour and condition, which just the comparison of the written text covers.
        EXPECT_EQ(shapes(written), shapes(c.code));
    }
    // A quotation mark in a literal is escaped between quoted runs.
    NumberFormatTokens::Section quoted;
    // Built by hand, because a quotation mark cannot stand inside a quoted run: the writer has to
    // close the run, escape the mark and open a new one.
    quoted.tokens = {{Kind::Literal, u"say \"hi\""_qs}, {Kind::TextValue, u"@"_qs}};
    const QString written = NumberFormatTokens::code({quoted});
    EXPECT_EQ(written, u"\"say \"\\\"\"hi\"\\\"@"_qs);
    QString literal;
    const QList<NumberFormatTokens::Section> back = NumberFormatTokens::read(written);
    // Read back, the text may be spread over several literal tokens, so they are joined before
    // comparing; how many there are does not matter.
    for (const NumberFormatTokens::Token& t : back.front().tokens)
        if (t.kind == Kind::Literal)
            literal += t.text;
    EXPECT_EQ(literal, u"say \"hi\""_qs);
}

// A code is read up to 255 characters and four sections, in one pass,
// however long the file makes it.
TEST(NumberFormatTokens, ReadsNoFurtherThanACodeMayReach) {
    // Each code strains another part of the reader: digit places, bracketed parts, sections,
    // commas, one long quoted run and brackets that never close. All of them are far beyond 255
    // characters.
    for (const QString& code : {QString(1000000, u'0'), QStringLiteral("[Red]").repeated(200000),
                                QString(1000000, u';'), u'0' + QString(1000000, u','),
                                QStringLiteral("\"") + QString(100000, u'x') + u'"', QString(100000, u'[')}) {
        SCOPED_TRACE(code.left(12).toStdString());
        std::optional<NumberFormatTokens::Problem> problem;
        const QList<NumberFormatTokens::Section> sections = NumberFormatTokens::read(code, &problem);
        EXPECT_LE(sections.size(), 4);
        qsizetype tokens = 0;
        for (const NumberFormatTokens::Section& s : sections)
            tokens += s.tokens.size();
        // A token takes at least one character of the code, so a reader that stops at the limit
        // cannot return more tokens than that.
        EXPECT_LE(tokens, NumberFormatTokens::kMaxCodeLength);
        ASSERT_TRUE(problem);
        // Length is the problem reported even for the million semicolons, which exceed the four
        // sections as well.
        EXPECT_EQ(problem->kind, NumberFormatTokens::Problem::Kind::TooLong);
    }
}
