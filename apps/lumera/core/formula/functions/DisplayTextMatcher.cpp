#include "DisplayTextMatcher.h"

#include "NumberText.h"
#include "TextUnits.h"

#include <cmath>

namespace {

bool isAscii(QStringView s) {
    for (QChar c : s) {
        if (c.unicode() > 0x7f)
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

bool DisplayTextMatcher::matches(const FormulaValue& v) const {
    if (v.isNumber()) {
        // Equal display texts of two numbers mean equal numbers of the same sign.
        const double n = v.numberValue();
        return m_number && n == *m_number && std::signbit(n) == std::signbit(*m_number);
    }
    const QString shown = v.description();
    if (m_ascii && isAscii(shown))
        return shown.compare(m_text, m_cs) == 0;
    return m_cs == Qt::CaseSensitive ? TextUnits::canonicalEquals(shown, m_text)
                                     : TextUnits::canonicalEqualsIgnoreCase(shown, m_text);
}
