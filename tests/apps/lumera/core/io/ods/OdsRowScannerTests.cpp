/*
 * Tests a row scanner by holding it against the general XML reader, whose result is the reference.
 * Both hand their events to the same kind of recorder, which turns them into lines of text, so
 * that agreement is plain equality of two string lists. Three outcomes are covered: pieces the
 * scanner must read just as the XML reader does, pieces it must refuse without handing on any
 * event, and cells from which it leaves out content on purpose. Random pieces, made from a fixed
 * seed, then search for disagreement the listed pieces miss.
 */
#include "formatkit/XmlEventReader.h"
#include "io/ods/OdsRowScanner.h"
#include "support/QtPrinters.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Makes an owned copy, so a recorded line does not depend on the view lent to the handler. The
// length is passed along because a string_view need not end in a NUL.
QString utf8(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The events a handler meets, a line each.
class Recorder : public XmlEventReader::Handler {
public:
    // Order counts, and each call adds one line: a text handed in two parts would give two lines
    // and differ from the same text handed whole.
    QStringList events;

    void startElement(std::string_view name, const XmlEventReader::Attributes& a) override {
        QString line = u'<' + utf8(name);
        // Attributes are written in the order they come, so a changed order shows as a difference.
        // The brackets keep an empty value visible, as b=[], and show blanks at either end.
        for (int i = 0; i < a.count(); ++i)
            line += QStringLiteral(" %1=[%2]").arg(utf8(a.nameAt(i)), utf8(a.valueAt(i)));
        events << line;
    }
    void endElement(std::string_view name) override { events << QStringLiteral("</") + utf8(name); }
    void text(std::string_view text) override { events << QStringLiteral("text[%1]").arg(utf8(text)); }
};

// The piece as the XML reader reads it, wrapped as a piece of rows is; "failed" when it fails.
QStringList parsed(std::string_view piece, int maxDepth = XmlEventReader::kDefaultMaxDepth) {
    // The wrapper gives the piece the single root element XML asks for, since a piece may hold
    // several rows or none. It also shows in the events: an empty piece yields "<w" and "</w".
    Recorder recorder;
    XmlEventReader reader(recorder, maxDepth);
    // The first step that fails ends the chain. Events recorded up to then are dropped, so a
    // failed piece never looks like a shorter one that was read.
    if (!reader.feed("<w>", 3) || !reader.feed(piece.data(), qsizetype(piece.size())) ||
        !reader.feed("</w>", 4) || !reader.finish())
        return {QStringLiteral("failed")};
    return recorder.events;
}

// The piece as the scanner hands it; none where it leaves the piece to the XML reader.
std::optional<QStringList> scanned(std::string_view piece, int maxDepth = XmlEventReader::kDefaultMaxDepth) {
    Recorder recorder;
    XmlEventReader reader(recorder, maxDepth);
    OdsRowScanner scanner;
    // The reader is passed in but never fed here, so the events come from the scanner's run alone.
    // They must include the wrapper's "<w" and "</w", or they could not equal those of parsed().
    if (!scanner.read(piece, reader, recorder, maxDepth)) {
        // A refused piece goes to the XML reader from its start, so events already handed on would
        // reach the handler twice.
        EXPECT_TRUE(recorder.events.isEmpty()) << "a piece left to the XML reader hands nothing";
        return std::nullopt;
    }
    return recorder.events;
}

} // namespace

// Rows of the plain forms reach the handler as the XML reader hands them:
// references decoded, blanks in values made spaces, texts whole.
TEST(OdsRowScanner, HandsThePlainFormsAsTheXmlReaderDoes) {
    // No cell here has an office:value-type with its value. Such a cell could lose its paragraph
    // in the scanner and no longer match parsed(). The formula piece needs the R"x( delimiter
    // because its text holds a )" of its own.
    const char* const pieces[] = {
        R"(<table:table-row table:style-name="ro1"><table:table-cell table:style-name="ce1">)"
        "<text:p>Z\xC3\xBCrich &amp; \xE6\x9D\xB1\xE4\xBA\xAC</text:p><text:p>2</text:p>"
        "</table:table-cell></table:table-row>",
        R"x(<table:table-row><table:table-cell table:formula="of:=IF([.A1]&gt;1;&quot;a&quot;;&apos;b&apos;)")x"
        R"( x="&#233;&#x1F600;&#10;&#9;"><text:p>a&lt;b &#x41;<text:s text:c="2"/>c</text:p>)"
        "</table:table-cell></table:table-row>",
        "<table:table-row\n  table:style-name = \"ro1\"\t>\n <table:table-cell a=\"x\ty\nz\"/>\n</table:table-row >\n",
        R"(<table:table-row><table:table-cell/><table:covered-table-cell /></table:table-row>)",
        R"(<table:table-row><table:table-cell a="1>0" b=""><text:p>2>1 ]]</text:p></table:table-cell>)"
        "</table:table-row><table:table-row/> ",
        "",
    };
    for (const char* piece : pieces) {
        SCOPED_TRACE(piece);
        // The piece must be readable to begin with, or there would be no reference to compare
        // with. A refusal by the scanner fails the comparison too, as nullopt equals no list.
        const QStringList expected = parsed(piece);
        ASSERT_NE(expected, QStringList{QStringLiteral("failed")});
        EXPECT_EQ(scanned(piece), std::optional(expected));
    }
}

// Anything else is left whole to the XML reader, which reads it or names its fault.
TEST(OdsRowScanner, LeavesEverythingElseToTheXmlReader) {
    const struct {
        const char* name;
        // A std::string because one piece holds a NUL, where a bare literal would be cut short.
        // Its length is given as 20: 8 bytes of start tag, 3 of text, 9 of end tag.
        std::string piece;
        bool readable; // by the XML reader
        // The wrapper takes up a level: w, a and b are three deep, so the case with a limit of 2
        // fails.
        int maxDepth = XmlEventReader::kDefaultMaxDepth;
    } cases[] = {
        {"a comment", "<!-- c --><table:table-row/>", true},
        {"a CDATA section", "<table:table-row><text:p><![CDATA[<x>]]></text:p></table:table-row>", true},
        {"an instruction", "<?pi x?><table:table-row/>", true},
        {"a carriage return", "<table:table-row>\r\n</table:table-row>", true},
        {"a value in single quotes", "<table:table-row a='1'/>", true},
        {"a name of other scripts", "<t\xC3\xA4" "ble/>", true},
        {"more attributes than are compared", [] {
             std::string tag = "<table:table-row";
             // The 40 names, a0 to a39, all differ, so the piece is well formed and the refusal
             // cannot come from a duplicate.
             for (int i = 0; i < 40; ++i)
                 tag += " a" + std::to_string(i) + "=\"1\"";
             return tag + "/>";
         }(),
         true},
        {"an entity a document type would declare", "<text:p>&nbsp;</text:p>", false},
        {"a reference without its semicolon", "<text:p>&amp</text:p>", false},
        {"an empty reference", "<text:p>&;</text:p>", false},
        {"a reference to NUL", "<text:p>&#0;</text:p>", false},
        {"a reference to a surrogate", "<text:p a=\"&#xD800;\"/>", false},
        {"a reference past Unicode", "<text:p>&#x110000;</text:p>", false},
        {"a reference to U+FFFE", "<text:p>&#xFFFE;</text:p>", false},
        {"a duplicated attribute", "<table:table-row a=\"1\" a=\"2\"/>", false},
        {"attributes without a blank between", "<table:table-row a=\"1\"b=\"2\"/>", false},
        {"a less-than in a value", "<table:table-row a=\"<\"/>", false},
        {"the end of a section in a text", "<text:p>a]]>b</text:p>", false},
        {"an end tag of another element", "<text:p></text:span>", false},
        {"an element left open", "<table:table-row>", false},
        {"an end tag of nothing", "</table:table-row>", false},
        {"a control character", "<text:p>a\x01</text:p>", false},
        {"broken UTF-8", "<text:p>\xC3\x28</text:p>", false},
        {"an overlong UTF-8 form", "<text:p>\xC0\xAF</text:p>", false},
        {"a surrogate in UTF-8", "<text:p>\xED\xA0\x80</text:p>", false},
        {"U+FFFF in UTF-8", "<text:p>\xEF\xBF\xBF</text:p>", false},
        {"a NUL", std::string("<text:p>a\0b</text:p>", 20), false},
        {"nested deeper than allowed", "<a><b/></a>", false, 2},
        {"a row of megabytes", [] {
             std::string row = "<table:table-row><table:table-cell><text:p>";
             // Each element is 9 bytes, which makes about 7.2 million bytes of well-formed row.
             for (int i = 0; i < 800000; ++i)
                 row += "<text:s/>";
             return row + "</text:p></table:table-cell></table:table-row>";
         }(),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scanned(c.piece, c.maxDepth), std::nullopt);
        // Shows that the fallback is right as well: a refused piece is either read in full by the
        // XML reader or rejected by it, as the case states.
        EXPECT_EQ(parsed(c.piece, c.maxDepth) != QStringList{QStringLiteral("failed")}, c.readable);
    }
}

// LibreOffice's second value type and the shown text of a cell whose
// attributes give its value are passed over: the reader reads neither.
TEST(OdsRowScanner, PassesOverWhatTheReaderNeverReads) {
    const std::string piece =
        R"(<table:table-row><table:table-cell office:value-type="float" office:value="2.5" )"
        R"(calcext:value-type="float"><text:p>2.5</text:p></table:table-cell>)"
        R"(<table:table-cell office:value-type="string" office:string-value="a" calcext:value-type="string">)"
        R"(<text:p>a</text:p></table:table-cell>)"
        // Kept: a value that reads as no number, a value type given twice, a text of two paragraphs.
        R"(<table:table-cell office:value-type="float" office:value="x"><text:p>x</text:p></table:table-cell>)"
        R"(<table:table-cell table:value-type="float" office:value-type="float" office:value="1">)"
        R"(<text:p>1</text:p></table:table-cell>)"
        R"(<table:table-cell office:value-type="float" office:value="3"><text:p>3</text:p><text:p/>)"
        R"(</table:table-cell></table:table-row>)";
    // Written out by hand, since parsed() would also give the calcext attributes and the
    // paragraphs left out here. The first cell keeps office:value=[2.5] but has no "<text:p" line,
    // while the cell with value x keeps its paragraph.
    const QStringList expected = {
        "<w",
        "<table:table-row",
        "<table:table-cell office:value-type=[float] office:value=[2.5]",
        "</table:table-cell",
        "<table:table-cell office:value-type=[string] office:string-value=[a]",
        "</table:table-cell",
        "<table:table-cell office:value-type=[float] office:value=[x]",
        "<text:p",
        "text[x]",
        "</text:p",
        "</table:table-cell",
        "<table:table-cell table:value-type=[float] office:value-type=[float] office:value=[1]",
        "<text:p",
        "text[1]",
        "</text:p",
        "</table:table-cell",
        "<table:table-cell office:value-type=[float] office:value=[3]",
        "<text:p",
        "text[3]",
        "</text:p",
        "<text:p",
        "</text:p",
        "</table:table-cell",
        "</table:table-row",
        "</w",
    };
    EXPECT_EQ(scanned(piece), std::optional(expected));
}

// Pieces strung together at random from plain and other forms: wherever the
// scanner reads one, the XML reader reads it alike.
TEST(OdsRowScanner, ReadsRandomPiecesAsTheXmlReaderDoes) {
    // Parts also combine into forms not listed: "]]" before ">" gives the forbidden "]]>", and
    // "<", "text", ">" give a start tag. None carries a value that would let the scanner pass over
    // a cell's text.
    const char* const parts[] = {
        "<a>", "</a>", "<b x=\"1\"/>", "<a y=\"&amp;&#x41;\">", "<c\tz = \"v\tw\n\" >", "</c>", "<a/>",
        "<d a=\"1\" a=\"2\"/>", "text", "&lt;", "&#65;", "&#x10FFFF;", "&#xD800;", "&bogus;", "\t", "\n",
        " ", "\xC3\xA9", "\xC3", "<!--c-->", "\r", "]]>", "]]", "'", "\"", "=", ">", "<", "&", "<e f='1'/>",
        "<g h=\"<\"/>", "\x01",
        // Names longer than the bytes looked at at once, plain and not.
        "<table:table-cell-of-a-long-name office:value-type-of-a-long-name=\"1\"/>",
        "<table:table-cell-of-a-long-n\xC3\xA4me/>",
        "<table:table-cell-of-a-long-name=\"1\"/>",
    };
    // The fixed seed makes each run test the same pieces, so a failure can be repeated. Adding or
    // removing a part changes nearly all of them.
    std::uint32_t state = 12345;
    const auto next = [&state](std::uint32_t bound) {
        // Unsigned arithmetic wraps around by definition. The low 8 bits are shifted out because
        // in a generator of this kind they repeat after short cycles. The result lies between 0
        // and bound - 1, and bound must not be 0.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    int read = 0;
    for (int round = 0; round < 50000; ++round) {
        std::string piece;
        // Draws between 1 and 10 parts, as next(10) gives 0 to 9.
        for (std::uint32_t n = 1 + next(10); n > 0; --n)
            piece += parts[next(std::size(parts))];
        SCOPED_TRACE(piece);
        // Only pieces the scanner accepts are compared; a refusal is allowed for any piece. Where
        // it accepts one the XML reader rejects, parsed() gives "failed" and the lists differ.
        if (const auto events = scanned(piece)) {
            ++read;
            EXPECT_EQ(*events, parsed(piece));
        }
    }
    // Without this bound a scanner that refused everything would pass. More than 2000 of 50000
    // rounds, or 4 in 100, must be read, so parts that make more pieces unreadable can bring the
    // count below it.
    EXPECT_GT(read, 2000) << "too few of the pieces were plain: the comparison rests on them";
}
