/*
 * Collects the elements of one number style at a time and turns them into a format code when the
 * style ends. start() opens the style at depth 1, element() and end() keep the depth in step with
 * the tags, and the end() that reaches 0 stores the code by name. A style's maps look up codes
 * already stored, so the styles they name must have ended first.
 */
#include "io/ods/OdsNumberStyleReader.h"

bool OdsNumberStyleReader::start(std::string_view name, std::string_view local, const OdsAttributes& a) {
    if (!name.starts_with("number:") || !local.ends_with("-style"))
        return false;
    m_depth = 1;
    m_name = a.text("name");
    m_kind = QString::fromUtf8(local.data(), qsizetype(local.size()));
    m_parts = {part(local, a)};
    return true;
}

void OdsNumberStyleReader::element(std::string_view local, const OdsAttributes& a) {
    ++m_depth;
    // The style's elements, and the texts embedded in its numbers.
    if (m_depth == 2 || (m_depth == 3 && local == "embedded-text"))
        m_parts.append(part(local, a));
}

void OdsNumberStyleReader::text(std::string_view text) {
    // Text directly under the style (depth 1), such as white space between its elements, is
    // dropped.
    if ((m_depth == 2 || m_depth == 3) && !m_parts.isEmpty())
        m_parts.last().text += QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void OdsNumberStyleReader::end() {
    // The depth is already 0 here, so reading() turns false even for a nameless style, which is
    // not stored.
    if (--m_depth != 0 || m_name.isEmpty())
        return;
    if (const auto code = OdsNumberStyle::formatCode(m_kind, m_parts))
        m_codes.insert(m_name, OdsNumberStyle::withSections(*code, m_parts, [this](const QString& name) {
                           return this->code(name);
                       }));
}

std::optional<QString> OdsNumberStyleReader::code(const QString& name) const {
    const auto it = m_codes.constFind(name);
    if (it == m_codes.constEnd())
        return std::nullopt;
    return *it;
}

OdsNumberStyle::Part OdsNumberStyleReader::part(std::string_view local, const OdsAttributes& a) {
    OdsNumberStyle::Part part;
    part.element = QString::fromUtf8(local.data(), qsizetype(local.size()));
    for (int i = 0, n = a.count(); i < n; ++i) {
        const std::string_view attrName = a.localNameAt(i);
        const std::string_view value = a.valueAt(i);
        part.attributes.insert(QString::fromUtf8(attrName.data(), qsizetype(attrName.size())),
                               QString::fromUtf8(value.data(), qsizetype(value.size())));
    }
    return part;
}
