#include "io/xlsx/XlsxSharedStringsReader.h"

#include "formatkit/OOXMLArchive.h"
#include "formatkit/XmlEventReader.h"
#include "io/InflateAhead.h"
#include "io/xlsx/XlsxXml.h"

namespace XlsxSharedStringsReader {

namespace {

constexpr qsizetype kMaxItems = qsizetype(16) << 20;

class Handler : public XmlEventReader::Handler {
public:
    explicit Handler(qint64 maxChars) : m_maxChars(maxChars) {}
    QStringList items;
    bool tooLarge = false;
    void attach(XmlEventReader* reader) { m_reader = reader; }

    void startElement(std::string_view qname, const XmlEventReader::Attributes&) override {
        const std::string_view name = XlsxXml::localName(qname);
        if (m_inItem)
            m_item.startElement(name);
        else if (name == "si" && m_depth == 1) {
            m_inItem = true;
            m_item.clear();
        }
        ++m_depth;
    }

    void endElement(std::string_view) override {
        --m_depth;
        if (!m_inItem)
            return;
        if (m_depth == 1) {
            items.append(m_item.result());
            m_chars += items.last().size();
            m_inItem = false;
            // Past these the table could not be held: a hostile part repeats tiny items.
            if (items.size() > kMaxItems || m_chars > m_maxChars) {
                tooLarge = true;
                m_reader->abort(QString());
            }
        } else {
            m_item.endElement();
        }
    }

    void text(std::string_view t) override {
        if (m_inItem)
            m_item.text(t);
    }

private:
    XmlEventReader* m_reader = nullptr;
    qint64 m_maxChars;
    qint64 m_chars = 0;
    XlsxXml::RichTextItem m_item;
    int m_depth = 0;
    bool m_inItem = false;
};

} // namespace

FormatKitResult<QStringList> read(const OOXMLArchive& archive, const QString& path, qint64 maxChars) {
    Handler handler(maxChars);
    XmlEventReader reader(handler);
    handler.attach(&reader);
    auto failure = InflateAhead::readPart(
        archive, path, [&](const char* data, qsizetype n) { return reader.feed(data, n); });
    if (handler.tooLarge)
        return FormatKitError{FormatKitError::Kind::EntryTooLarge, path};
    if (failure)
        return *failure;
    if (!reader.finish())
        return FormatKitError::xmlParsing(reader.errorMessage());
    return handler.items;
}

} // namespace XlsxSharedStringsReader
