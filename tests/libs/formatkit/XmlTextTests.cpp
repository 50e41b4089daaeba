/*
 * Checks how strings are made fit for XML and come back from it. Plain escaping replaces markup
 * characters and drops those XML cannot hold, while the encoded form writes the latter as _xHHHH_
 * so that decodeEscapes() can restore them. Each string function is compared with its variant that
 * appends UTF-8 bytes, and round trips go through XmlEventReader to show what a real parse leaves.
 */
#include "support/QtPrinters.h"
#include "formatkit/XmlEventReader.h"
#include "formatkit/XmlText.h"

#include <gtest/gtest.h>

TEST(XmlText, EscapesAndDropsForbiddenCharacters) {
    struct Case {
        QString input;
        QString text;
        QString attribute;
    };
    // The first half of a surrogate pair without its second half stands for no character and has
    // no valid UTF-8 form.
    const QChar loneHigh(char16_t(0xD800));
    // A parser turns a bare carriage return into a line feed, so it is written as &#13; in text
    // and attributes alike. Tabs and line feeds survive in text but become blanks in attribute
    // values, so only the attribute form escapes them. The emoji is a complete surrogate pair and
    // stays, unlike the lone half.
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
        // Starting with a byte already there shows that the function adds to the buffer and does
        // not replace it.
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
    // Holds the characters that attribute normalization would change, including a \r\n pair that
    // has to come back as two characters.
    const QString original = QStringLiteral("a\tb\nc\r\nd & \"e\" <f>");
    XmlEventReader reader(grab);
    ASSERT_TRUE(reader.parse("<x v=\"" + XmlText::escapeAttribute(original).toUtf8() + "\"/>"));
    EXPECT_EQ(grab.value, original);
}

TEST(XmlText, EncodedFormKeepsForbiddenCharactersAndDecodes) {
    struct Case {
        QString input;
        QString encoded;
    };
    const QChar loneHigh(char16_t(0xD800));
    // The string "a\x01" is cut before the b because a hex escape takes all hex digits after it. A
    // literal "_x0041_" has its first underscore encoded as _x005F_, as it would otherwise decode
    // to "A"; "_x004g_" is no valid escape and needs nothing.
    const Case cases[] = {
        {"plain_x", "plain_x"},
        {QString("a\x01"
                 "b\x1F"),
         "a_x0001_b_x001F_"},
        {QString("tab\tcr\r") + QChar(0xFFFF) + loneHigh, "tab\tcr&#13;_xFFFF__xD800_"},
        {"_x0041_ stays literal", "_x005F_x0041_ stays literal"},
        {"_x004g_ & <", "_x004g_ &amp; &lt;"},
        {QString::fromUtf8("😀"), QString::fromUtf8("😀")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(XmlText::encode(c.input), c.encoded);
        QByteArray bytes;
        XmlText::appendEncoded(bytes, c.input);
        EXPECT_EQ(bytes, c.encoded.toUtf8());
    }
    // What a reader decodes after the XML parse gives the original back.
    const QString original = QString("x\x02y_x0041_z") + loneHigh;
    class Grab : public XmlEventReader::Handler {
    public:
        QString content;
        void text(std::string_view t) override {
            content += QString::fromUtf8(t.data(), qsizetype(t.size()));
        }
    } grab;
    XmlEventReader reader(grab);
    ASSERT_TRUE(reader.parse("<t>" + XmlText::encode(original).toUtf8() + "</t>"));
    EXPECT_EQ(XmlText::decodeEscapes(grab.content), original);
    // Lower case hex digits decode too, but exactly four are needed: "_xZZZZ_" and "_x41_" stay as
    // they are.
    EXPECT_EQ(XmlText::decodeEscapes(u"_x00e9_ _xZZZZ_ _x41_"), QString::fromUtf8("é _xZZZZ_ _x41_"));
}
