/*
 * Decides whether markup is well-formed and uses only declared namespace prefixes. A fragment is
 * first wrapped in a root element that declares the given prefixes, while a whole document is
 * parsed as it stands. Both go through one parse, in which a handler keeps a stack of prefixes in
 * scope and aborts at the first unknown one.
 */
#include "orvex/docx/XmlFragment.h"

#include "formatkit/XmlEventReader.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvex::XmlFragment {

namespace {

constexpr std::string_view kXmlnsPrefix = "xmlns:";

// Tracks the prefixes in scope and stops the parse at the first one that is
// not declared (expat runs without namespace processing, so it would pass).
class PrefixCheck : public XmlEventReader::Handler {
public:
    XmlEventReader* reader = nullptr;

    void startElement(std::string_view name, const XmlEventReader::Attributes& attributes) override {
        // An element may use prefixes it declares itself, whatever the order of its attributes, so
        // its declarations are all in scope before any name is checked. With five prefixes in
        // scope and one declared here, scopeStart is 5, and the matching end tag cuts the list
        // back to five.
        const size_t scopeStart = m_inScope.size();
        for (int i = 0; i < attributes.count(); ++i) {
            const std::string_view attribute = attributes.nameAt(i);
            if (attribute.substr(0, kXmlnsPrefix.size()) == kXmlnsPrefix)
                m_inScope.emplace_back(attribute.substr(kXmlnsPrefix.size()));
        }
        m_scopeStarts.push_back(scopeStart);
        bool ok = declared(name);
        for (int i = 0; ok && i < attributes.count(); ++i) {
            const std::string_view attribute = attributes.nameAt(i);
            // Declarations are exempt from the check, since "xmlns" is itself never declared as a
            // prefix.
            ok = attribute.substr(0, kXmlnsPrefix.size()) == kXmlnsPrefix || attribute == "xmlns" ||
                 declared(attribute);
        }
        if (!ok)
            reader->abort(QStringLiteral("undeclared prefix"));
    }

    void endElement(std::string_view) override {
        m_inScope.resize(m_scopeStarts.back());
        m_scopeStarts.pop_back();
    }

private:
    bool declared(std::string_view qualifiedName) const {
        const size_t colon = qualifiedName.find(':');
        if (colon == std::string_view::npos)
            return true;
        const std::string_view prefix = qualifiedName.substr(0, colon);
        // XML binds this prefix by itself, so xml:space and the like need no declaration.
        if (prefix == "xml")
            return true;
        for (const std::string& p : m_inScope)
            if (p == prefix)
                return true;
        return false;
    }

    std::vector<std::string> m_inScope;
    std::vector<size_t> m_scopeStarts;
};

constexpr Prefix kDocumentPrefixes[] = {
    {"w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
};

} // namespace

std::span<const Prefix> documentPrefixes() {
    return kDocumentPrefixes;
}

namespace {

bool parses(const QByteArray& document) {
    PrefixCheck check;
    XmlEventReader reader(check);
    // The reader takes the handler when it is built, so the link back can be set only now, and
    // must be set before parsing, as startElement aborts through it.
    check.reader = &reader;
    return reader.parse(document);
}

} // namespace

bool isWellFormedDocument(QStringView document) {
    return parses(document.toUtf8());
}

// The wrapper supplies the single root XML demands, so plain text, several sibling elements or an
// empty fragment can pass. Prefix names and URIs are written in unescaped and must already be
// valid inside a quoted attribute.
bool isWellFormed(QStringView fragment, std::span<const Prefix> declared) {
    QByteArray document = "<fragment";
    for (const Prefix& p : declared) {
        document += " xmlns:";
        document += p.name;
        document += "=\"";
        document += p.uri;
        document += '"';
    }
    document += '>';
    document += fragment.toUtf8();
    document += "</fragment>";
    return parses(document);
}

} // namespace orvex::XmlFragment
