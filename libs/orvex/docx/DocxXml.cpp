/*
 * Sits between the XML event reader and the DOCX part readers, so that these can work with local
 * names and need not care about prefixes. Each start or end event is stripped of its prefix and
 * passed to the virtual start or end, with the attributes wrapped for lookup by bare or prefixed
 * name. A run ends early when a charge exceeds the budget, and the refusal then comes back as the
 * error of that run.
 */
#include "orvex/docx/DocxXml.h"

#include "formatkit/InputBudget.h"

namespace orvex {

namespace DocxXml {

// "w:p" gives "p", and a name without a colon comes back whole.
std::string_view localName(std::string_view name) {
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::optional<bool> onOff(std::optional<std::string_view> value) {
    if (!value || *value == "1" || *value == "true" || *value == "on")
        return true;
    if (*value == "0" || *value == "false" || *value == "off")
        return false;
    return std::nullopt;
}

} // namespace DocxXml

std::optional<std::string_view> DocxAttributes::get(std::string_view bare, std::string_view prefix) const {
    if (auto v = m_raw.value(bare))
        return v;
    if (prefix.empty())
        return std::nullopt;
    const int n = m_raw.count();
    for (int i = 0; i < n; ++i) {
        const std::string_view name = m_raw.nameAt(i);
        // The length is compared first, which keeps the index of the colon in range and rules out
        // partial matches. For "w:val" it is 1 + 1 + 3 = 5.
        if (name.size() == prefix.size() + 1 + bare.size() && name.starts_with(prefix) &&
            name[prefix.size()] == ':' && name.ends_with(bare))
            return m_raw.valueAt(i);
    }
    return std::nullopt;
}

std::optional<QString> DocxAttributes::text(std::string_view bare, std::string_view prefix) const {
    const auto v = get(bare, prefix);
    if (!v)
        return std::nullopt;
    return DocxXml::toQString(*v);
}

QHash<QString, QString> DocxAttributes::prefixedMap(std::string_view prefix) const {
    QHash<QString, QString> out;
    const QString p = DocxXml::toQString(prefix) + u':';
    const int n = m_raw.count();
    for (int i = 0; i < n; ++i) {
        const std::string_view name = m_raw.nameAt(i);
        const size_t colon = name.find(':');
        // A bare name gains the prefix, so "val" and "w:val" share one key and the later one wins.
        // Names with another prefix, such as "w14:paraId", are left out.
        if (colon == std::string_view::npos)
            out.insert(p + DocxXml::toQString(name), DocxXml::toQString(m_raw.valueAt(i)));
        else if (name.substr(0, colon) == prefix)
            out.insert(DocxXml::toQString(name), DocxXml::toQString(m_raw.valueAt(i)));
    }
    return out;
}

std::optional<QString> DocxXmlHandler::run(const QByteArray& xml) {
    XmlEventReader reader(*this);
    // Set just for the duration of the parse, because the reader is a local object; stop does
    // nothing at other times.
    m_reader = &reader;
    const bool parsed = reader.parse(xml);
    m_reader = nullptr;
    if (parsed)
        return std::nullopt;
    // No value means success, so a failure without a message still has to return some text.
    return reader.errorMessage().isEmpty() ? QStringLiteral("Unknown") : reader.errorMessage();
}

bool DocxXmlHandler::charge() {
    if (!m_budget || m_budget->charge(InputBudget::Kind::Elements, 1))
        return true;
    // Aborts the parse under way, but the current handler goes on running, so callers must return
    // at once when they get false.
    stop(InputBudget::refusal(InputBudget::Kind::Elements));
    return false;
}

void DocxXmlHandler::startElement(std::string_view name, const XmlEventReader::Attributes& attributes) {
    start(DocxXml::localName(name), DocxAttributes(attributes));
}

void DocxXmlHandler::endElement(std::string_view name) { end(DocxXml::localName(name)); }

void DocxXmlHandler::text(std::string_view text) { characters(text); }

} // namespace orvex
