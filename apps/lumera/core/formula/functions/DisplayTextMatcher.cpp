#include "formula/functions/DisplayTextMatcher.h"

#include "formatkit/NumberText.h"
#include "model/TextUnits.h"

#include <cmath>

namespace {

bool isAscii(QStringView s) {
    for (QChar c : s) {
        if (c.unicode() > 0x7f)
            return false;
    }
    return true;
}

// Equal ignoring ASCII case; none when a character outside ASCII decides.
std::optional<bool> asciiEqualsIgnoreCase(QStringView a, QStringView b) {
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        if (x > 0x7f || y > 0x7f)
            return std::nullopt;
        const char16_t lx = (x >= u'A' && x <= u'Z') ? x + 32 : x;
        const char16_t ly = (y >= u'A' && y <= u'Z') ? y + 32 : y;
        if (lx != ly)
            return false;
    }
    return true;
}

} // namespace

DisplayTextMatcher::DisplayTextMatcher(const QString& text, Qt::CaseSensitivity cs)
    : m_text(text), m_cs(cs), m_ascii(isAscii(text)) {
    // Only a number's own display form ("5", not "5.0" or "05") equals it.
    if (const auto n = NumberText::parse(text); n && NumberText::format(*n).compare(text, cs) == 0)
        m_number = n;
}

bool DisplayTextMatcher::matches(const ValueView& v) const {
    switch (v.type()) {
    case FormulaValue::Type::Number: {
        // Equal display texts of two numbers mean equal numbers of the same sign.
        const double n = v.numberValue();
        return m_number && n == *m_number && std::signbit(n) == std::signbit(*m_number);
    }
    case FormulaValue::Type::Text:
        return matchesText(v.textValue());
    case FormulaValue::Type::Empty:
        return m_text.isEmpty();
    default:
        return matchesText(v.description());
    }
}

bool DisplayTextMatcher::matchesText(const QString& shown) const {
    if (shown.size() == m_text.size()) {
        if (m_cs == Qt::CaseSensitive) {
            if (shown == m_text)
                return true;
        } else if (const auto equal = asciiEqualsIgnoreCase(shown, m_text)) {
            if (*equal)
                return true;
        } else if (shown.compare(m_text, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    if (m_ascii && isAscii(shown))
        return false;
    return m_cs == Qt::CaseSensitive ? TextUnits::canonicalEquals(shown, m_text)
                                     : TextUnits::canonicalEqualsIgnoreCase(shown, m_text);
}
