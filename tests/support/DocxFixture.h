/*
 * Builds DOCX packages in memory from XML snippets, parses them and reduces the result to values a
 * test can compare. Body XML goes through documentXml, docx and package to become archive bytes,
 * which read hands to the parser; readBody runs that whole path. Failures are recorded as
 * non-fatal GoogleTest failures and an empty value is returned, so the calling test carries on.
 * Text is inserted into the XML unescaped, so callers must pass "&amp;" for an ampersand.
 */
#pragma once

#include "orvex/docx/DocxParser.h"
#include "orvex/model/RichDocument.h"

#include "formatkit/OOXMLArchiveWriter.h"
#include "support/QtPrinters.h"

#include <QList>
#include <gtest/gtest.h>
#include <utility>

// DOCX packages built in the tests from XML texts.
namespace docxfixture {

// Every piece starts with a space, so the list can follow an element name directly. Content using
// a prefix not listed here must declare it itself.
inline const char* kNamespaces =
    R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
    R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
    R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
    R"( xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture")"
    R"( xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape")"
    R"( xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")";

// `root` is the name without its prefix: "document" gives <w:document ...>...</w:document>.
inline QByteArray wrapPart(const char* root, const QByteArray& content) {
    return QByteArray("<w:") + root + kNamespaces + ">" + content + "</w:" + root + ">";
}

// A word/document.xml around the given body content.
inline QByteArray documentXml(const QByteArray& body) {
    return wrapPart("document", "<w:body>" + body + "</w:body>");
}

// Takes the joined results of rel(). docx() adds no relationships part, so a test passes this
// among its other parts, under its own path.
inline QByteArray relsXml(const QByteArray& relationships) {
    return R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
           relationships + "</Relationships>";
}

// `type` is only the last segment of the relationship type: "image" ends the URI in
// "/relationships/image". `external` marks a target outside the package, such as a web link.
inline QByteArray rel(const char* id, const char* type, const char* target, bool external = false) {
    return QByteArray(R"(<Relationship Id=")") + id +
           R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)" + type +
           R"(" Target=")" + target + (external ? R"(" TargetMode="External"/>)" : R"("/>)");
}

using Parts = QList<std::pair<QString, QByteArray>>;

inline QByteArray package(const Parts& parts) {
    OOXMLArchiveWriter writer;
    for (const auto& [path, data] : parts)
        writer.addPart(path, data);
    auto bytes = writer.writeToData();
    // EXPECT, not ASSERT: the ASSERT macros return without a value, which does not compile in a
    // function with a result.
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? bytes.value() : QByteArray();
}

// A package with word/document.xml of `body` and the other parts given.
inline QByteArray docx(const QByteArray& body, Parts others = {}) {
    others.prepend({"word/document.xml", documentXml(body)});
    return package(others);
}

inline orvex::RichDocument read(const QByteArray& packageBytes) {
    auto result = orvex::DocxParser::parse(packageBytes);
    EXPECT_TRUE(result.ok()) << result.errorDescription().toStdString();
    return result.ok() ? result.take() : orvex::RichDocument();
}

inline orvex::RichDocument readBody(const QByteArray& body, Parts others = {}) {
    return read(docx(body, std::move(others)));
}

// The paragraph's runs as one line: text as is, "\t" for tabs, "\n" for
// breaks, "[img]", "[shape]", "[fn:ID]", and "{+...}" / "{-...}" around
// tracked insertions and deletions.
inline QString flatten(const std::vector<orvex::Run>& runs) {
    // Tracked changes recurse, so "a" followed by an inserted "b" gives "a{+b}". Run kinds without
    // a branch add nothing.
    QString out;
    for (const auto& run : runs) {
        if (auto t = run.as<orvex::TextRun>())
            out += t->text;
        else if (run.is<orvex::Tab>())
            out += u'\t';
        else if (run.is<orvex::LineBreak>())
            out += u'\n';
        else if (run.is<orvex::ImageRun>())
            out += QStringLiteral("[img]");
        else if (run.is<orvex::ShapeRun>())
            out += QStringLiteral("[shape]");
        else if (auto f = run.as<orvex::FootnoteReference>())
            out += QStringLiteral("[fn:") + f->id + u']';
        else if (auto c = run.as<orvex::TrackedChangeRun>())
            out += (c->revision.type == orvex::TrackedRevision::RevisionType::Insertion ? QStringLiteral("{+")
                                                                                         : QStringLiteral("{-")) +
                   flatten(c->runs) + u'}';
    }
    return out;
}

inline QString flatten(const orvex::Paragraph& p) { return flatten(p.runs); }

// An empty paragraph still gives an empty string, so indexes match those of doc.paragraphs().
inline QStringList paragraphTexts(const orvex::RichDocument& doc) {
    QStringList out;
    for (const auto& p : doc.paragraphs())
        out << flatten(p);
    return out;
}

// The first paragraph's first text run.
inline orvex::TextRun firstText(const orvex::RichDocument& doc) {
    // Moves on to later paragraphs while none has a text run; text inside tracked changes is not
    // searched.
    for (const auto& p : doc.paragraphs())
        for (const auto& r : p.runs)
            if (auto t = r.as<orvex::TextRun>())
                return *t;
    ADD_FAILURE() << "no text run";
    return {};
}

inline QByteArray p(const QByteArray& inner) { return "<w:p>" + inner + "</w:p>"; }
// `props` is the XML inside w:rPr, left out when empty. Without xml:space="preserve", spaces at
// the ends of the text could be dropped.
inline QByteArray r(const QByteArray& text, const QByteArray& props = {}) {
    return "<w:r>" + (props.isEmpty() ? QByteArray() : "<w:rPr>" + props + "</w:rPr>") + "<w:t xml:space=\"preserve\">" +
           text + "</w:t></w:r>";
}

} // namespace docxfixture

// Lets GoogleTest print QStringLists.
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[';
    // Quotes make empty items and outer spaces visible: a, b prints as ["a" "b" ].
    for (const auto& s : list)
        *os << '"' << s.toStdString() << "\" ";
    *os << ']';
}
