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
