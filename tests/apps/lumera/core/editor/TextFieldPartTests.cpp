#include "editor/TextFieldPart.h"

#include <gtest/gtest.h>

// A field shows a bounded part of a long text; an edit there replaces only
// that part, however often it is edited.
TEST(TextFieldPart, ShowsABoundedPartAndEditsKeepTheRest) {
    constexpr qsizetype kShown = TextFieldPart::kShown;
    const QString shortText = QStringLiteral("=SUM(A1:A3)");
    const QString longText = QStringLiteral("head") + QString(3 * kShown, u'm') + QStringLiteral("tail");
    struct Case {
        const char* name;
        QString whole;
        TextFieldPart::Side side;
        QString shown;
    };
    const Case cases[] = {
        {"short", shortText, TextFieldPart::Side::Head, shortText},
        {"short at its tail", shortText, TextFieldPart::Side::Tail, shortText},
        {"exactly a field's", QString(kShown, u'a'), TextFieldPart::Side::Tail, QString(kShown, u'a')},
        {"long, its head", longText, TextFieldPart::Side::Head, longText.left(kShown)},
        {"long, its tail", longText, TextFieldPart::Side::Tail, longText.right(kShown)},
        // A character of two UTF-16 units at the part's edge stays whole, outside.
        {"a pair at the head's end", QString(kShown - 1, u'a') + QString::fromUtf8("\U0001F600") + u'z',
         TextFieldPart::Side::Head, QString(kShown - 1, u'a')},
        {"a pair at the tail's start", u'z' + QString::fromUtf8("\U0001F600") + QString(kShown - 1, u'a'),
         TextFieldPart::Side::Tail, QString(kShown - 1, u'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextFieldPart part(c.whole, c.side);
        EXPECT_EQ(part.shown(), c.shown);
        EXPECT_EQ(part.partial(), c.shown.size() < c.whole.size());
        // Typing at the shown part's end, then deleting what was typed.
        const qsizetype before = c.side == TextFieldPart::Side::Head ? c.shown.size() : c.whole.size();
        QString expected = c.whole;
        expected.insert(before, QStringLiteral("XY"));
        EXPECT_EQ(part.edit(c.shown + QStringLiteral("XY")), expected);
        EXPECT_EQ(part.shown(), c.shown + QStringLiteral("XY"));
        EXPECT_EQ(part.edit(c.shown), c.whole);
    }
    // Clearing the shown head leaves the rest.
    TextFieldPart head(longText, TextFieldPart::Side::Head);
    EXPECT_EQ(head.edit(QString()), longText.mid(kShown));
}

// A part around a caret holds the caret, mostly what comes before it, never
// more than asked and never half a pair; an edit keeps the text around it.
TEST(TextFieldPart, AroundACaretHoldsIt) {
    const QString digits = QString::fromLatin1("0123456789").repeated(10); // 100 characters
    const QString pair = QString::fromUtf8("\U0001F600");
    struct Case {
        const char* name;
        QString whole;
        qsizetype at;
        qsizetype most;
        QString shown;
    };
    const Case cases[] = {
        {"short: whole", QStringLiteral("=A1+B2"), 6, 20, QStringLiteral("=A1+B2")},
        {"at the end: the tail", digits, 100, 20, digits.right(20)},
        {"at the start: the head", digits, 0, 20, digits.left(20)},
        {"in the middle: three quarters before", digits, 50, 20, digits.mid(35, 20)},
        {"a caret past the end", digits, 500, 20, digits.right(20)},
        {"a pair at the start", QString(10, u'a') + pair + QString(20, u'b'), 32, 21, QString(20, u'b')},
        {"a pair at the end", QString(20, u'a') + pair + QString(10, u'b'), 15, 21, QString(20, u'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextFieldPart part = TextFieldPart::around(c.whole, c.at, c.most);
        const QString shown = part.shown();
        EXPECT_LE(shown.size(), c.most);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(c.whole.mid(part.start(), shown.size()), shown);
        EXPECT_EQ(part.edit(shown + u'X'), c.whole.left(part.start()) + shown + u'X' + c.whole.mid(part.start() + c.shown.size()));
    }
}

// A span holds what it is asked for, clamped to the text, and takes in the
// whole of a pair it would cut at either edge.
TEST(TextFieldPart, ASpanNeverCutsAPair) {
    const QString pair = QString::fromUtf8("\U0001F600");
    const QString text = QStringLiteral("ab") + pair + QStringLiteral("cd") + pair + QStringLiteral("ef");
    struct Case {
        qsizetype from;
        qsizetype to;
        qsizetype start;
        QString shown;
    };
    const Case cases[] = {
        {0, 2, 0, QStringLiteral("ab")},
        {3, 5, 2, pair + QStringLiteral("c")},       // from inside the first pair
        {4, 7, 4, QStringLiteral("cd") + pair},     // to inside the second pair
        {-5, 100, 0, text},                         // clamped
        {3, 3, 2, pair},                            // empty inside a pair
        {10, 10, 10, QString()},                    // empty at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        TextFieldPart part = TextFieldPart::span(text, c.from, c.to);
        EXPECT_EQ(part.start(), c.start);
        EXPECT_EQ(part.shown(), c.shown);
        EXPECT_EQ(part.length(), c.shown.size());
    }
}
