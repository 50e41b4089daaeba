/*
 * Feeds XML to the event reader and checks what its handler is told: the order of elements,
 * decoded attributes and joined text, and where a parse stops. Documents go in whole through
 * parse(), or in pieces through feed() followed by finish(), which is where a document that ends
 * too early can be noticed. Small handler classes record events, stop the parse from inside a
 * callback, or measure lengths. Refusals are checked by the reader's return value and its message,
 * for forbidden declarations, broken markup, deep nesting and oversized texts or tags.
 */
#include "support/QtPrinters.h"
#include "formatkit/XmlEventReader.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Records every event as one line: "<name a=v>", "</name>", "'text'".
class Recorder : public XmlEventReader::Handler {
public:
    QStringList events;
    // Names and values arrive as views with a length, so each is converted with its size instead
    // of being read up to a terminating zero. Attributes are written in the order the reader gives
    // them.
    void startElement(std::string_view name, const XmlEventReader::Attributes& attrs) override {
        QString e = u'<' + QString::fromUtf8(name.data(), qsizetype(name.size()));
        for (int i = 0; i < attrs.count(); ++i)
            e += u' ' + QString::fromUtf8(attrs.nameAt(i).data(), qsizetype(attrs.nameAt(i).size())) + u'=' +
                 QString::fromUtf8(attrs.valueAt(i).data(), qsizetype(attrs.valueAt(i).size()));
        events << e + u'>';
    }
    void endElement(std::string_view name) override {
        events << QStringLiteral("</") + QString::fromUtf8(name.data(), qsizetype(name.size())) + u'>';
    }
    void text(std::string_view t) override {
        events << u'\'' + QString::fromUtf8(t.data(), qsizetype(t.size())) + u'\'';
    }
};

} // namespace

TEST(XmlEventReader, EventsWithDecodedTextAndQualifiedNames) {
    const QByteArray doc =
        R"(<?xml version="1.0"?><r:a xmlns:r="urn:x" r:k="A&amp;B"><b/><c>x &lt; y<![CDATA[ & z]]></c></r:a>)";
    // Fed one byte at a time, text still arrives whole.
    Recorder rec;
    XmlEventReader reader(rec);
    // With pieces of one byte every tag, entity and CDATA border is split between two calls, so
    // the reader has to keep its state from one feed to the next.
    for (char ch : doc)
        ASSERT_TRUE(reader.feed(&ch, 1));
    ASSERT_TRUE(reader.finish()) << reader.errorMessage().toStdString();
    // The text of c comes from plain characters, an entity and a CDATA section but is one event.
    // An empty element gives both a start and an end, prefixes stay in the names, and the
    // namespace declaration is listed as an ordinary attribute.
    EXPECT_EQ(rec.events, (QStringList{"<r:a xmlns:r=urn:x r:k=A&B>", "<b>", "</b>", "<c>", "'x < y & z'",
                                       "</c>", "</r:a>"}));
}

TEST(XmlEventReader, RefusesHostileAndBrokenInput) {
    // Expanded, lol3 would be ten times lol2, which is ten times lol: 100 copies from one
    // reference. Each further level would multiply that by ten.
    const QByteArray laughs = R"(<?xml version="1.0"?>
<!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
<!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">]><lolz>&lol3;</lolz>)";
    const QByteArray external = R"(<!DOCTYPE x [<!ENTITY e SYSTEM "file:///etc/passwd">]><x>&e;</x>)";
    // This document is well formed, so only the limit on nesting can refuse it.
    QByteArray deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<d>";
    for (int i = 0; i < 10000; ++i)
        deep += "</d>";
    struct Case {
        const char* name;
        QByteArray doc;
        const char* message;
    };
    const Case cases[] = {
        {"billion laughs", laughs, "XML document type declarations are not allowed"},
        {"external entity", external, "XML document type declarations are not allowed"},
        {"deep nesting", deep, "XML elements nested deeper than 256 levels"},
        {"undefined entity", "<a>&nope;</a>", "XML parse error at line 1"},
        {"unclosed", "<a><b></a>", "XML parse error at line 1"},
        {"truncated", "<a><b>", "XML parse error"},
        {"doubled declaration", "<?xml version=\"1.0\"?>\n<?xml version=\"1.0\"?><a/>",
         "XML parse error at line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        XmlEventReader reader(rec);
        EXPECT_FALSE(reader.parse(c.doc));
        EXPECT_TRUE(reader.failed());
        // Only the start of the message is compared, so the parser's own details may follow it.
        EXPECT_TRUE(reader.errorMessage().startsWith(QString::fromUtf8(c.message)))
            << reader.errorMessage().toStdString();
        // The root element is called lolz, which also contains "lol". The check therefore holds
        // only if the parse stops before the root is reported.
        EXPECT_FALSE(rec.events.join(u' ').contains(u"lol")) << "no entity is expanded";
    }
}

TEST(XmlEventReader, HandlerAbortStopsTheParse) {
    class Stopper : public XmlEventReader::Handler {
    public:
        // The reader needs its handler when it is built, so the handler gets its pointer to the
        // reader afterwards, before the parse starts.
        XmlEventReader* reader = nullptr;
        int starts = 0;
        void startElement(std::string_view name, const XmlEventReader::Attributes&) override {
            ++starts;
            if (name == "stop")
                reader->abort(QStringLiteral("too many cells"));
        }
    } stopper;
    XmlEventReader reader(stopper);
    stopper.reader = &reader;
    EXPECT_FALSE(reader.parse("<a><b/><stop/><c/><d/></a>"));
    // The three starts are a, b and stop. The elements c and d are in the same input but are no
    // longer reported after the abort.
    EXPECT_EQ(stopper.starts, 3);
    EXPECT_EQ(reader.errorMessage(), "too many cells");
    // An aborted reader stays failed and takes no further input.
    EXPECT_FALSE(reader.feed("<more/>"));
}

// A text past the cap stops the parse before it is held, and so does a tag
// that is still open past the cap once a piece is fed; a text at the cap is
// read whole, fed in pieces as a part inflates.
TEST(XmlEventReader, TextsAndTagsAreCapped) {
    constexpr qsizetype kCap = XmlEventReader::kMaxTextBytes;
    // Feeds pieces of 1 MiB, the last one shorter, and gives up at the first refused piece.
    // finish() is reached only if each piece was taken.
    const auto feedAll = [](XmlEventReader& reader, const QByteArray& doc) {
        constexpr qsizetype kPiece = qsizetype(1) << 20;
        for (qsizetype at = 0; at < doc.size(); at += kPiece)
            if (!reader.feed(doc.constData() + at, std::min(kPiece, doc.size() - at)))
                return false;
        return reader.finish();
    };
    // Keeps the longest text or attribute value seen, so that a document at the cap is known to
    // arrive in one event and uncut.
    class Sizes : public XmlEventReader::Handler {
    public:
        qsizetype longest = 0;
        void startElement(std::string_view, const XmlEventReader::Attributes& a) override {
            for (int i = 0; i < a.count(); ++i)
                longest = std::max(longest, qsizetype(a.valueAt(i).size()));
        }
        void text(std::string_view t) override { longest = std::max(longest, qsizetype(t.size())); }
    };
    struct Case {
        const char* name;
        QByteArray doc;
        const char* message; // empty: the document reads
        qsizetype longest;
    };
    // An open tag is measured between pieces, so the attribute past the cap goes 2 MiB over it: at
    // least one whole piece of 1 MiB then ends with the tag too long and still open. Blanks
    // between elements count as text like any other.
    const Case cases[] = {
        {"text at the cap", "<a>" + QByteArray(kCap, 'x') + "</a>", "", kCap},
        {"text past the cap", "<a>" + QByteArray(kCap + 1, 'x') + "</a>", "A text in the file is longer than 16 MB.",
         0},
        {"blanks past the cap", "<a><b/>" + QByteArray(kCap + 1, ' ') + "<b/></a>",
         "A text in the file is longer than 16 MB.", 0},
        {"attribute past the cap", "<a v=\"" + QByteArray(kCap + (qsizetype(2) << 20), 'x') + "\"/>",
         "A tag in the file is longer than 16 MB.", 0},
        {"attribute well below the cap", "<a v=\"" + QByteArray(kCap / 2, 'x') + "\"/>", "", kCap / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sizes sizes;
        XmlEventReader reader(sizes);
        // An empty message stands for a document that reads, so the expected result is true
        // exactly when the first character is the terminating zero.
        EXPECT_EQ(feedAll(reader, c.doc), !*c.message);
        EXPECT_EQ(reader.errorMessage(), QString::fromUtf8(c.message));
        if (!*c.message) {
            EXPECT_EQ(sizes.longest, c.longest);
        }
    }
}
