#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>
#include <string_view>

// One XML part of an XLSX package being built as UTF-8 text: markup the writer
// spells itself goes in as is, every text from the workbook goes through the
// shared escaping helper. Elements are written without whitespace between
// them, in the order the caller gives.
class XlsxXmlText {
public:
    explicit XlsxXmlText(qsizetype reserve = 0) { m_out.reserve(reserve); }
    // The text of a whole part: it starts with the XML declaration, so the
    // package takes the bytes as they are, without another copy.
    static XlsxXmlText part(qsizetype reserve = 0);

    // Trusted markup, written unchanged.
    XlsxXmlText& raw(std::string_view markup) {
        reserveMore(qsizetype(markup.size()));
        m_out.append(markup.data(), qsizetype(markup.size()));
        return *this;
    }
    XlsxXmlText& raw(const char* markup) { return raw(std::string_view(markup)); }
    XlsxXmlText& raw(const QByteArray& markup) {
        reserveMore(markup.size());
        m_out.append(markup);
        return *this;
    }
    // Text known to be ASCII without markup characters (number texts).
    XlsxXmlText& ascii(QStringView text) {
        reserveMore(text.size());
        const qsizetype at = m_out.size();
        m_out.resize(at + text.size());
        char* out = m_out.data() + at;
        for (QChar c : text)
            *out++ = char(c.unicode());
        return *this;
    }
    // Element content taken from the workbook, escaped.
    XlsxXmlText& text(QStringView text);
    // ' name="value"' with the value escaped for an attribute.
    XlsxXmlText& attr(std::string_view name, QStringView value);
    XlsxXmlText& attr(std::string_view name, const QString& value) { return attr(name, QStringView(value)); }
    // ' name="value"' with a value the writer spells itself (ASCII, no escaping).
    XlsxXmlText& attr(std::string_view name, std::string_view value);
    XlsxXmlText& attr(std::string_view name, const char* value) {
        return attr(name, std::string_view(value));
    }
    XlsxXmlText& attr(std::string_view name, qint64 value);
    XlsxXmlText& attr(std::string_view name, int value) { return attr(name, qint64(value)); }
    // A finite number in the workbook's number text; callers check finiteness.
    XlsxXmlText& attrNumber(std::string_view name, double value);
    XlsxXmlText& number(double value);
    XlsxXmlText& integer(qint64 value);

    // <name>text</name>, with xml:space="preserve" when the text starts or
    // ends with white space (which readers would otherwise drop).
    XlsxXmlText& textElement(std::string_view name, QStringView text);

    // Streams the part: at each point a caller marks with flushIfFull(), what
    // was built is handed to `flush` once it reaches `pieceSize` bytes, so a
    // large part never sits whole in memory; finish() hands the rest.
    using Flush = std::function<void(QByteArray& piece)>;
    void streamTo(const Flush* flush, qsizetype pieceSize = qsizetype(1) << 20) {
        m_flush = flush;
        m_pieceSize = pieceSize;
    }
    void flushIfFull() {
        if (m_flush && m_out.size() >= m_pieceSize) {
            (*m_flush)(m_out);
            // A part this large fills its pieces: room for one saves regrowing.
            m_out = QByteArray();
            m_out.reserve(m_pieceSize + (m_pieceSize >> 2));
        }
    }
    void finish() {
        if (m_flush && !m_out.isEmpty())
            (*m_flush)(m_out);
        m_out = QByteArray();
    }

    const QByteArray& bytes() const { return m_out; }
    QByteArray take() { return std::move(m_out); }
    qsizetype size() const { return m_out.size(); }

private:
    // Grows the buffer geometrically: appends alone reallocate too often
    // once a capacity has been reserved.
    void reserveMore(qsizetype n) {
        if (m_out.size() + n > m_out.capacity())
            m_out.reserve(qMax(m_out.capacity() * 2, m_out.size() + n + 64));
    }

    QByteArray m_out;
    const Flush* m_flush = nullptr;
    qsizetype m_pieceSize = 0;
};
