/*
 * Turns text into typed values and gives the same text back. Entered text and display text are
 * both tried as a number first, then as a boolean, and whatever is left stays a text. A number or
 * boolean stores its source text only where that differs from the canonical one, so an empty
 * m_text there tells text() to rebuild it from m_number.
 */
#include "model/CellValue.h"

#include "formatkit/NumberText.h"

namespace {

// Equality compares m_text too, so dropping a canonical text makes a typed "TRUE" equal to
// boolean(true), while "true" is kept and compares unequal.
QString keptText(const QString& given, const QString& canonical) {
    return given.isEmpty() || given == canonical ? QString() : given;
}

} // namespace

CellValue CellValue::number(double n, const QString& typedText) {
    CellValue v;
    v.m_kind = CellKind::Number;
    v.m_number = n;
    // Without a typed text there is nothing to compare, so the number is not formatted.
    if (!typedText.isEmpty())
        v.m_text = keptText(typedText, NumberText::format(n));
    return v;
}

CellValue CellValue::boolean(bool b, const QString& typedText) {
    CellValue v;
    v.m_kind = CellKind::Boolean;
    v.m_number = b ? 1 : 0;
    v.m_text = keptText(typedText, b ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    return v;
}

CellValue CellValue::error(const QString& displayText) {
    CellValue v;
    v.m_kind = CellKind::Error;
    v.m_text = displayText;
    return v;
}

CellValue CellValue::fromText(const QString& text) {
    CellValue v;
    v.m_kind = CellKind::Text;
    v.m_text = text;
    return v;
}

std::optional<bool> CellValue::logicalWord(const QString& text) {
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    // Only a word starting with t or f can upper-case to TRUE or FALSE.
    const char16_t first = text.front().unicode();
    if (first < 0x80 && first != u't' && first != u'T' && first != u'f' && first != u'F')
        return std::nullopt;
    const QString upper = text.toUpper();
    if (upper == u"TRUE")
        return true;
    if (upper == u"FALSE")
        return false;
    return std::nullopt;
}

CellValue CellValue::fromEnteredText(const QString& text) {
    if (text.isEmpty())
        return {};
    if (const auto n = NumberText::parse(text))
        return number(*n, text);
    if (const auto b = logicalWord(text))
        return boolean(*b, text);
    return fromText(text);
}

CellValue CellValue::fromDisplayText(const QString& text) {
    if (const auto n = NumberText::parse(text))
        return number(*n, text);
    // Case matters here: "true" stays a Text, where fromEnteredText makes it a boolean that keeps
    // "true" as its text.
    if (text == u"TRUE")
        return boolean(true);
    if (text == u"FALSE")
        return boolean(false);
    return fromText(text);
}

QString CellValue::text() const {
    switch (m_kind) {
    case CellKind::Empty:
        return {};
    case CellKind::Number:
        return m_text.isEmpty() ? NumberText::format(m_number) : m_text;
    case CellKind::Boolean:
        return m_text.isEmpty() ? (m_number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE")) : m_text;
    case CellKind::Error:
    case CellKind::Text:
        return m_text;
    }
    return {};
}
