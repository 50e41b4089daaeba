/*
 * Appends XML fragments to one byte buffer, each call returning the object so that calls chain.
 * Text given as QStringView goes through an encoder, while names and std::string_view values are
 * copied as they are and must already be valid markup. Open tags are not tracked: the caller must
 * add attributes before closing the start tag.
 */
#include "XlsxXmlText.h"

#include "NumberText.h"
#include "XmlText.h"

#include <charconv>

namespace {

// The four characters XML counts as white space; a no-break space is not among them.
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace

XlsxXmlText& XlsxXmlText::text(QStringView text) {
    XmlText::appendEncoded(m_out, text);
    return *this;
}

XlsxXmlText& XlsxXmlText::attr(std::string_view name, QStringView value) {
    m_out.append(' ').append(name.data(), qsizetype(name.size())).append("=\"");
    XmlText::appendEncodedAttribute(m_out, value);
    m_out.append('"');
    return *this;
}

XlsxXmlText& XlsxXmlText::attr(std::string_view name, std::string_view value) {
    m_out.append(' ').append(name.data(), qsizetype(name.size())).append("=\"");
    m_out.append(value.data(), qsizetype(value.size())).append('"');
    return *this;
}

XlsxXmlText& XlsxXmlText::attr(std::string_view name, qint64 value) {
    m_out.append(' ').append(name.data(), qsizetype(name.size())).append("=\"");
    integer(value);
    m_out.append('"');
    return *this;
}

XlsxXmlText& XlsxXmlText::attrNumber(std::string_view name, double value) {
    m_out.append(' ').append(name.data(), qsizetype(name.size())).append("=\"");
    number(value);
    m_out.append('"');
    return *this;
}

XlsxXmlText& XlsxXmlText::number(double value) {
    Q_ASSERT(std::isfinite(value));
    m_out.append(NumberText::format(value).toLatin1());
    return *this;
}

XlsxXmlText& XlsxXmlText::integer(qint64 value) {
    // The longest qint64, -9223372036854775808, takes 20 characters, so the conversion always
    // fits. No terminator is written, hence the length taken from ptr.
    char buf[24];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    m_out.append(buf, ptr - buf);
    return *this;
}

XlsxXmlText& XlsxXmlText::textElement(std::string_view name, QStringView text) {
    m_out.append('<').append(name.data(), qsizetype(name.size()));
    // Without this attribute a reader may drop blanks at the ends: " a" gets it, "a b" does not.
    if (!text.isEmpty() && (isBlank(text.front()) || isBlank(text.back())))
        m_out.append(" xml:space=\"preserve\"");
    m_out.append('>');
    XmlText::appendEncoded(m_out, text);
    m_out.append("</").append(name.data(), qsizetype(name.size())).append('>');
    return *this;
}
