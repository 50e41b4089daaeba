#include "QtPrinters.h"
#include "XmlEventReader.h"
#include "XmlText.h"

#include <gtest/gtest.h>

TEST(XmlText, EscapesAndDropsForbiddenCharacters) {
    struct Case {
        QString input;
        QString text;
        QString attribute;
    };
    const QChar loneHigh(char16_t(0xD800));
    const Case cases[] = {
        {"plain", "plain", "plain"},
        {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
        {"l1\nl2\tx\r", "l1\nl2\tx&#13;", "l1&#10;l2&#9;x&#13;"},
        {QString("bell\x07\x01") + QChar(0xFFFE) + QChar(0xFFFF) + loneHigh + "end", "bellend", "bellend"},
        {QString::fromUtf8("😀 ü"), QString::fromUtf8("😀 ü"), QString::fromUtf8("😀 ü")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(XmlText::escape(c.input), c.text);
        EXPECT_EQ(XmlText::escapeAttribute(c.input), c.attribute);
        QByteArray bytes = "x";
        XmlText::appendEscaped(bytes, c.input);
        EXPECT_EQ(bytes, "x" + c.text.toUtf8());
        bytes.clear();
        XmlText::appendEscapedAttribute(bytes, c.input);
        EXPECT_EQ(bytes, c.attribute.toUtf8());
    }
}

TEST(XmlText, AttributeValuesSurviveAParse) {
    class Grab : public XmlEventReader::Handler {
    public:
        QString value;
        void startElement(std::string_view, const XmlEventReader::Attributes& a) override {
            value = a.text("v");
        }
    } grab;
    const QString original = QStringLiteral("a\tb\nc\r\nd & \"e\" <f>");
    XmlEventReader reader(grab);
    ASSERT_TRUE(reader.parse("<x v=\"" + XmlText::escapeAttribute(original).toUtf8() + "\"/>"));
    EXPECT_EQ(grab.value, original);
}
