/*
 * Streams a shared-strings part through an XML event handler and returns the items' texts in file
 * order, so that an item's position is its index. The handler tracks depth to recognise items and
 * leaves what is inside them to one reused RichTextItem. Budget charges are made while reading,
 * and a refused charge aborts the parse through the reader.
 */
#include "io/xlsx/XlsxSharedStringsReader.h"

#include "formatkit/OOXMLArchive.h"
#include "formatkit/XmlEventReader.h"
#include "io/InflateAhead.h"
#include "io/xlsx/XlsxXml.h"

namespace XlsxSharedStringsReader {

namespace {

class Handler : public XmlEventReader::Handler {
public:
    explicit Handler(InputBudget& budget) : m_budget(budget), m_item(&budget) {}
    QStringList items;
    bool tooLarge = false;
    // The reader is constructed from the handler, so its pointer can only follow afterwards; it
    // must be set before the first feed, as refuse uses it.
    void attach(XmlEventReader* reader) { m_reader = reader; }

    void startElement(std::string_view qname, const XmlEventReader::Attributes&) override {
        const std::string_view name = XlsxXml::localName(qname);
        if (m_inItem)
            m_item.startElement(name);
        else if (name == "si" && m_depth == 1) {
            // What an item holds beside its text is charged before it is
            // made: a table of millions of tiny items is refused early.
            if (!m_budget.charge(InputBudget::Kind::Characters, kCharactersPerItem) || items.size() >= kMaxItems)
                return refuse();
            m_inItem = true;
            m_item.clear();
        }
        ++m_depth;
    }

    void endElement(std::string_view) override {
        --m_depth;
        if (!m_inItem)
            return;
        // The root's start tag makes the depth 1 and an si inside it makes it 2, so returning to 1
        // means the si itself has closed.
        if (m_depth == 1) {
            // The item's text was charged as it was read.
            if (m_item.passedBudget())
                return refuse();
            items.append(m_item.result());
            m_inItem = false;
        } else {
            m_item.endElement();
        }
    }

    void text(std::string_view t) override {
        if (m_inItem)
            m_item.text(t);
    }

private:
    // The abort carries no message, so tooLarge is what tells read why parsing ended. Clearing
    // m_inItem drops the unfinished item.
    void refuse() {
        tooLarge = true;
        m_inItem = false;
        m_reader->abort(QString());
    }

    XmlEventReader* m_reader = nullptr;
    InputBudget& m_budget;
    XlsxXml::RichTextItem m_item;
    int m_depth = 0;
    bool m_inItem = false;
};

} // namespace

FormatKitResult<QStringList> read(const OOXMLArchive& archive, const QString& path, InputBudget& budget) {
    Handler handler(budget);
    XmlEventReader reader(handler);
    handler.attach(&reader);
    auto failure = InflateAhead::readPart(
        archive, path, [&](const char* data, qsizetype n) { return reader.feed(data, n); });
    // Checked ahead of the other outcomes, so a refusal is reported as too large and not as a
    // failure of the aborted read.
    if (handler.tooLarge)
        return FormatKitError{FormatKitError::Kind::EntryTooLarge, path};
    if (failure)
        return *failure;
    if (!reader.finish())
        return FormatKitError::xmlParsing(reader.errorMessage());
    return handler.items;
}

} // namespace XlsxSharedStringsReader
