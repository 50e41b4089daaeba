/*
 * Builds one package part as UTF-8 text by appending to a single byte buffer; calls return the
 * object, so an element's pieces chain in order. Workbook texts pass through XmlText's encoders,
 * while names and string_view values go in as they are. The appending methods first reserve an
 * estimate; one that is too low costs a regrowth, not correctness.
 */
#include "io/xlsx/XlsxXmlText.h"

#include "formatkit/NumberText.h"
#include "formatkit/OOXMLArchiveWriter.h"
#include "formatkit/XmlText.h"

#include <charconv>

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace

XlsxXmlText XlsxXmlText::part(qsizetype reserve) {
    // The 64 bytes leave room for the declaration, so `reserve` need only count the caller's own
    // markup.
    XlsxXmlText x(reserve + 64);
    x.raw(OOXMLArchiveWriter::kXmlDeclaration).raw("\n");
    return x;
}

XlsxXmlText& XlsxXmlText::text(QStringView text) {
    // A UTF-16 unit becomes at most 3 bytes of UTF-8; an escaped ampersand takes 5, and the append
    // then grows the buffer itself.
    reserveMore(3 * text.size() + 16);
    XmlText::appendEncoded(m_out, text);
    return *this;
}

XlsxXmlText& XlsxXmlText::attr(std::string_view name, QStringView value) {
    reserveMore(qsizetype(name.size()) + 3 * value.size() + 16);
    m_out.append(' ').append(name.data(), qsizetype(name.size())).append("=\"");
    XmlText::appendEncodedAttribute(m_out, value);
    m_out.append('"');
    return *this;
}

XlsxXmlText& XlsxXmlText::attr(std::string_view name, std::string_view value) {
    reserveMore(qsizetype(name.size() + value.size()) + 4);
    m_out.append(' ').append(name.data(), qsizetype(name.size())).append("=\"");
    m_out.append(value.data(), qsizetype(value.size())).append('"');
    return *this;
}

XlsxXmlText& XlsxXmlText::attr(std::string_view name, qint64 value) {
    reserveMore(qsizetype(name.size()) + 24);
    m_out.append(' ').append(name.data(), qsizetype(name.size())).append("=\"");
    integer(value);
    m_out.append('"');
    return *this;
}

XlsxXmlText& XlsxXmlText::attrNumber(std::string_view name, double value) {
    reserveMore(qsizetype(name.size()) + 32);
    m_out.append(' ').append(name.data(), qsizetype(name.size())).append("=\"");
    number(value);
    m_out.append('"');
    return *this;
}

XlsxXmlText& XlsxXmlText::number(double value) {
    reserveMore(32);
    Q_ASSERT(std::isfinite(value));
    m_out.append(NumberText::format(value).toLatin1());
    return *this;
}

XlsxXmlText& XlsxXmlText::integer(qint64 value) {
    reserveMore(24);
    char buf[24];
    // The longest value, -9223372036854775808, has 20 characters, so 24 hold any qint64 and the
    // error code needs no check.
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    m_out.append(buf, ptr - buf);
    return *this;
}

XlsxXmlText& XlsxXmlText::textElement(std::string_view name, QStringView text) {
    reserveMore(2 * qsizetype(name.size()) + 3 * text.size() + 40);
    m_out.append('<').append(name.data(), qsizetype(name.size()));
    // Emptiness is tested first, since front() and back() need a character.
    if (!text.isEmpty() && (isBlank(text.front()) || isBlank(text.back())))
        m_out.append(" xml:space=\"preserve\"");
    m_out.append('>');
    XmlText::appendEncoded(m_out, text);
    m_out.append("</").append(name.data(), qsizetype(name.size())).append('>');
    return *this;
}
