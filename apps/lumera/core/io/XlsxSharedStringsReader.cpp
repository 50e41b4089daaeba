/*
 * Streams a part through an event handler that keeps a stack with one node per open element, so a
 * tag is classified by its parent and depth. Character data is gathered only under the nodes that
 * matter, and closing an item turns it into one list entry. The list is returned only after both
 * the archive read and the parse succeed.
 */
#include "XlsxSharedStringsReader.h"

#include "OOXMLArchive.h"
#include "XlsxXml.h"
#include "XmlEventReader.h"

#include <vector>

namespace XlsxSharedStringsReader {

namespace {

enum class Node : quint8 { Other, Item, Plain, Run, RunText, Phonetic };

class Handler : public XmlEventReader::Handler {
public:
    QStringList items;

    void startElement(std::string_view qname, const XmlEventReader::Attributes&) override {
        const std::string_view name = XlsxXml::localName(qname);
        const Node parent = m_stack.empty() ? Node::Other : m_stack.back();
        Node node = Node::Other;
        // At depth 1 the stack holds just the root, so an si nested deeper starts no item and
        // cannot clear text already gathered.
        if (name == "si" && m_stack.size() == 1) {
            node = Node::Item;
            m_plain.clear();
            m_runs.clear();
        } else if (parent == Node::Item && name == "t") {
            node = Node::Plain;
        } else if (parent == Node::Item && name == "r") {
            node = Node::Run;
        } else if (parent == Node::Run && name == "t") {
            node = Node::RunText;
        }
        // Unrecognised elements are pushed too: pops stay matched, and a t inside one has parent
        // Other and is ignored.
        m_stack.push_back(node);
    }

    void endElement(std::string_view) override {
        // An item without text still adds an empty string, so later items keep their index.
        if (m_stack.back() == Node::Item)
            items.append(m_plain.isEmpty() ? m_runs : m_plain);
        m_stack.pop_back();
    }

    void text(std::string_view t) override {
        if (m_stack.empty())
            return;
        if (m_stack.back() == Node::Plain)
            m_plain += XlsxXml::text(t);
        else if (m_stack.back() == Node::RunText)
            m_runs += XlsxXml::text(t);
    }

private:
    std::vector<Node> m_stack;
    QString m_plain;
    QString m_runs;
};

} // namespace

FormatKitResult<QStringList> read(const OOXMLArchive& archive, const QString& path) {
    Handler handler;
    XmlEventReader reader(handler);
    auto failure =
        archive.readPart(path, [&](const char* data, qsizetype n) { return reader.feed(data, n); });
    if (failure)
        return *failure;
    if (!reader.finish())
        return FormatKitError::xmlParsing(reader.errorMessage());
    return handler.items;
}

} // namespace XlsxSharedStringsReader
