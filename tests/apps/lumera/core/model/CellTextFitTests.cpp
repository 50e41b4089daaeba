#include "model/Cell.h"
#include "model/CellLook.h"
#include "model/CellTextFit.h"
#include "model/CellTextFormatter.h"

#include <gtest/gtest.h>

namespace {

// One unit a character: the room is the number of characters that fit.
double characters(const QString& text) {
    return double(text.size());
}

CellLook lookOf(const QString& value, const std::optional<QString>& code = std::nullopt, int id = 0) {
    Cell cell;
    cell.setValue(value);
    cell.editFormat([&](CellFormat& f) {
        f.numberFormat = code;
        f.numberFormatId = id;
    });
    static const CellTextFormatter formatter(QLocale::c());
    return CellLook::of(cell, formatter, false, std::nullopt);
}

} // namespace

TEST(CellTextFit, ANumberIsShortenedUnderGeneralAndHashedUnderAFormat) {
    struct Case {
        const char* value;
        const char* code; // none: General
        double room;
        const char* shown;
    };
    const Case cases[] = {
        {"10000000000", nullptr, 8, "1E+10"}, // =100000*100000, never "10000000…"
        {"0.333333333333333", nullptr, 8, "0.333333"},
        {"0.333333333333333", nullptr, 3, "0.3"},
        {"123456789012", nullptr, 11, "1.23457E+11"},
        {"123456789012", nullptr, 6, "1E+11"},
        {"-0.0000123456", nullptr, 9, "-1.23E-05"}, // no "-0.0000" that reads as zero
        {"2.5", nullptr, 1, "3"},                   // halves away from zero
        {"1234567.89", nullptr, 8, "1234568"},
        {"1234567.89", "$#,##0.00", 10, "###"},
        {"1234567.89", "$#,##0.00", 13, "$1,234,567.89"},
        {"0.5", "0%", 2, "##"},
        {"45000", "yyyy-mm-dd", 8, "###"},
        {"42", nullptr, 0.5, ""},
        // Shortened forms keep no zeros at the end of their decimals.
        {"167787.22000000067", nullptr, 9, "167787.22"},
        {"167787.22000000067", nullptr, 12, "167787.22"},
        {"336443120.0", nullptr, 9, "336443120"},
        {"-1234567.89", nullptr, 8, "-1234568"},
        {"1e15", nullptr, 5, "1E+15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " in " + std::to_string(c.room));
        const CellLook look =
            lookOf(QString::fromLatin1(c.value), c.code ? std::optional(QString::fromLatin1(c.code)) : std::nullopt);
        EXPECT_EQ(CellTextFit::fitted(look, c.room, characters), QString::fromLatin1(c.shown));
    }

    // A text keeps its whole for the painter to cut with an ellipsis, and a
    // number in a text format or a built-in General shows as under General.
    EXPECT_EQ(CellTextFit::fitted(lookOf(QStringLiteral("Quarterly total")), 4, characters),
              QStringLiteral("Quarterly total"));
    EXPECT_EQ(CellTextFit::fitted(lookOf(QStringLiteral("10000000000"), QStringLiteral("@")), 6, characters),
              QStringLiteral("1E+10"));
    EXPECT_EQ(CellTextFit::fitted(lookOf(QStringLiteral("10000000000"), std::nullopt, 49), 6, characters),
              QStringLiteral("1E+10"));
}

// In a font of proportional signs (DejaVu Sans at 11 points: digits 9.33
// pixels, "." 4.66, "E" 9.27, "+" 12.29, "-" 5.3), General keeps every digit
// that fits: six digits of room show 167787, never a one-digit exponent, and
// a big exponent shows shortened rather than as "###".
TEST(CellTextFit, GeneralShowsTheDigitsItsRoomHolds) {
    const auto dejaVu = [](const QString& text) {
        double width = 0;
        for (const QChar c : text)
            width += c.isDigit() ? 9.33 : c == u'.' ? 4.66 : c == u'E' ? 9.27 : c == u'+' ? 12.29 : 5.3;
        return width;
    };
    const double digits = 9.33;
    struct Case {
        const char* value;
        double room;
        const char* shown;
    };
    const Case cases[] = {
        {"167787.22", 6 * digits, "167787"},
        {"167787.22", 72, "167787.2"}, // a default column of 80 pixels
        {"167787.22", 82.6, "167787.22"},
        {"-1234567.891", 72, "-1234568"},
        {"-1234567.891", 56, "-1E+06"},
        {"1E+100", 72, "1E+100"},
        {"4.19E+298", 70, "4E+298"},
        {"4.19E+298", 74, "4.2E+298"},
        {"4.19E+298", 83, "4.19E+298"},
        {"1E+100", 50, "###"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " in " + std::to_string(c.room));
        EXPECT_EQ(CellTextFit::fitted(lookOf(QString::fromLatin1(c.value)), c.room, dejaVu), QString::fromLatin1(c.shown));
    }
}

// Account, card and part numbers are kept as texts so that no digit is lost:
// such a text shows whole, left as texts are, under General, "@" or a number
// code alike, and is never shortened to a number or hashed.
TEST(CellTextFit, ATextOfDigitsStaysAText) {
    const char* const texts[] = {"00012345678901234", "4000123456789010", "12345678901234567890", "12.5"};
    const char* const codes[] = {nullptr, "General", "@", "0.00"};
    const CellTextFormatter formatter(QLocale::c());
    for (const char* text : texts)
        for (const char* code : codes) {
            SCOPED_TRACE(std::string(text) + " under " + (code ? code : "(none)"));
            Cell cell;
            cell.setText(QString::fromLatin1(text));
            cell.editFormat([&](CellFormat& f) {
                if (code)
                    f.numberFormat = QString::fromLatin1(code);
                f.numberFormatId = code && QByteArray(code) == "@" ? 49 : 0;
            });
            const CellLook look = CellLook::of(cell, formatter, false, std::nullopt);
            EXPECT_EQ(look.text, QString::fromLatin1(text));
            EXPECT_EQ(look.content, CellLook::Content::Text);
            EXPECT_EQ(look.alignment, Qt::AlignLeft);
            EXPECT_EQ(CellTextFit::fitted(look, 8, characters), QString::fromLatin1(text));
        }
}

// A number too wide for its cell is known as such from what the cell can
// hold: a long text is never measured whole.
TEST(CellTextFit, MeasuresANumberOnlyAsFarAsTheCellsWidth) {
    const QString literal = u'"' + QString(200, u'x') + QStringLiteral("\"0");
    const CellLook look = lookOf(QStringLiteral("7"), literal);
    ASSERT_EQ(look.text.size(), 201);
    qsizetype longest = 0;
    const auto measure = [&longest](const QString& text) {
        longest = std::max(longest, text.size());
        return double(text.size());
    };
    EXPECT_EQ(CellTextFit::fitted(look, 10, measure), QStringLiteral("###"));
    EXPECT_LE(longest, 64);
    EXPECT_EQ(CellTextFit::fitted(look, 300, measure), look.text);
}

// A wrapped text is laid out only as far as its room: a start of it whose
// lines pass the room, or all of it when it fits.
TEST(CellTextFit, WrappedTextIsLaidOutOnlyAsFarAsItsRoom) {
    int measured = 0;
    const auto tenALine = [&](const QString& part) {
        measured += int(part.size());
        return 12.0 * double((part.size() + 9) / 10); // ten characters a line, 12 points each
    };
    const QString longText(32000, u'w');
    const QString part = CellTextFit::wrappedPart(longText, 409, tenALine);
    EXPECT_TRUE(longText.startsWith(part));
    EXPECT_GT(tenALine(part), 409);
    EXPECT_LT(measured, 4000);
    EXPECT_EQ(CellTextFit::wrappedPart(QString(300, u'w'), 409, tenALine).size(), 300);
    EXPECT_EQ(CellTextFit::wrappedPart(QString(3000, u'w'), 100000, tenALine).size(), 3000);
    // A canvas that lays out nothing gets the text whole.
    EXPECT_EQ(CellTextFit::wrappedPart(longText, 409, [](const QString&) { return 0.0; }), longText);
}

// A stretch no line can break inside is cut to what a line could show of
// it; what follows still starts the next line, and short words stay whole.
TEST(CellTextFit, WrappedTextKeepsOfALongWordWhatALineShows) {
    const QString word(1000000, u'w');
    const QString words = QString(QStringLiteral("tea cup ")).repeated(5000);
    // Letters written as two UTF-16 units each, right where the cut falls.
    const QString pairs = QString(121, u'x').append(QString::fromUtf8("\U0001D400").repeated(10));
    struct Case {
        const char* name;
        QString text;
        QString shown;
    };
    // 60 wide in a font 10 high keeps 122 characters of a stretch.
    const Case cases[] = {
        {"short", QStringLiteral("a few words"), QStringLiteral("a few words")},
        {"one long word", word, QString(122, u'w')},
        {"a long word among others", QStringLiteral("ab ") + word + QStringLiteral("  cd\nef"),
         QStringLiteral("ab ") + QString(122, u'w') + QStringLiteral("  cd\nef")},
        {"many short words", words, words},
        {"no pair split", pairs, QString(121, u'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = CellTextFit::wrappable(c.text, 60, 10);
        EXPECT_EQ(shown.size(), c.shown.size());
        EXPECT_EQ(shown, c.shown);
    }
    EXPECT_EQ(CellTextFit::wrappable(word, 0, 10), word); // no room: nothing is laid out to cut
    // One line shows no more of a text than its width could hold.
    EXPECT_EQ(CellTextFit::lineStart(word, 60, 10), QString(122, u'w'));
    EXPECT_EQ(CellTextFit::lineStart(pairs, 60, 10), QString(121, u'x'));
    EXPECT_EQ(CellTextFit::lineStart(QStringLiteral("fits"), 60, 10), QStringLiteral("fits"));
}

TEST(CellLook, OneLookOfTheCellItsFormatAndItsConditionalStyle) {
    Cell cell;
    cell.setValue(QStringLiteral("12"));
    cell.editFormat([](CellFormat& f) {
        f.fillColor = QStringLiteral("FFEE00");
        f.fontColor = QStringLiteral("bogus");
        f.isUnderline = true;
        f.wrapText = true; // numbers do not wrap
        f.borderTop = f.borderThickBottom = true;
    });
    ConditionalStyle style;
    style.fillColor = QStringLiteral("00FF00");
    style.fontColor = QStringLiteral("FF0000");
    style.isBold = true;
    const CellLook look = CellLook::of(cell, QStringLiteral("12"), style);
    EXPECT_EQ(look.content, CellLook::Content::GeneralNumber);
    EXPECT_EQ(look.alignment, Qt::AlignRight);
    EXPECT_EQ(look.fill, 0xFFFFEE00u);
    EXPECT_EQ(look.conditionalFill, 0xFF00FF00u);
    EXPECT_EQ(look.textColor, 0xFFFF0000u);
    EXPECT_TRUE(look.bold && look.underline && !look.wrap);

    // The same borders on screen (y down) and on a page (y up).
    const auto down = look.borderLines(QRectF(10, 20, 100, 30));
    ASSERT_EQ(down.size(), 2u);
    EXPECT_EQ(down[0].from, QPointF(10, 20));
    EXPECT_EQ(down[1].from, QPointF(10, 50));
    EXPECT_EQ(down[1].width, 2.5);
    const auto up = look.borderLines(QRectF(10, 20, 100, 30), true);
    EXPECT_EQ(up[0].from, QPointF(10, 50));
    EXPECT_EQ(up[1].to, QPointF(110, 20));

    // In show-formulas mode the formula is a text, left as written.
    const CellLook formula = CellLook::of(cell, QStringLiteral("=6*2"), std::nullopt, true);
    EXPECT_EQ(formula.content, CellLook::Content::Text);
    EXPECT_EQ(formula.alignment, Qt::AlignLeft);
}

// A text with line breaks that does not wrap is drawn in lines; a long text
// many cells share is read once, and what is kept of it never answers for
// another text, short or long, or for the same text wrapped.
TEST(CellTextFit, LinesOfLongAndShortTextsAreToldApart) {
    static const CellTextFormatter formatter(QLocale::c());
    const QString inLines = QString(5000, u'a') + u'\n' + QString(5000, u'b');
    const QString inOneLine = QString(10001, u'a');
    const auto lineBreaks = [](const QString& text, bool wrap = false) {
        Cell cell;
        cell.setText(text);
        cell.editFormat([&](CellFormat& f) { f.wrapText = wrap; });
        const CellLook look = CellLook::of(cell, formatter, false, std::nullopt);
        return std::pair(look.lineBreaks, look.inLines());
    };
    using P = std::pair<bool, bool>;
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(lineBreaks(inLines), P(true, true));
        EXPECT_EQ(lineBreaks(inLines), P(true, true));
        EXPECT_EQ(lineBreaks(QString(inLines)), P(true, true));
        EXPECT_EQ(lineBreaks(inOneLine), P(false, false));
        EXPECT_EQ(lineBreaks(QStringLiteral("a\nb")), P(true, true));
        EXPECT_EQ(lineBreaks(QStringLiteral("ab")), P(false, false));
        EXPECT_EQ(lineBreaks(inLines, true), P(false, true));
        EXPECT_EQ(lineBreaks(inLines.first(4000) + u'c'), P(false, false));
    }
}
