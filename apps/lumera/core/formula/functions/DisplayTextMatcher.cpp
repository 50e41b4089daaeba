#include "formula/functions/DisplayTextMatcher.h"

#include "formatkit/NumberText.h"
#include "formula/functions/SerialDate.h"
#include "model/DecimalRounding.h"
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

// The number a criterion's text stands for: a plain number between blanks
// (" 5 "), a date ("2023-03-15", "3/15/2023", "15-Mar-2023", "Mar 15, 2023")
// with an optional time after a blank, or a time alone.
std::optional<double> criterionNumber(const QString& text) {
    // No date or time takes this many characters: a long text (one that many
    // cells share, each a criterion) is not read again for one.
    constexpr qsizetype kLongestDate = 256;
    const QStringView trimmed = TextUnits::trimBlanks(text);
    if (const auto n = NumberText::parse(trimmed))
        return n;
    return trimmed.size() > kLongestDate ? std::nullopt : SerialDate::parseDateTime(text);
}

} // namespace

DisplayTextMatcher::DisplayTextMatcher(const FormulaValue& key, Qt::CaseSensitivity cs) : m_cs(cs) {
    switch (key.type()) {
    case FormulaValue::Type::Number:
        m_number = key.numberValue();
        setText(NumberText::format(key.numberValue()));
        break;
    case FormulaValue::Type::Text:
        setText(key.textValue());
        // Only a number's own display form ("5", not "5.0" or "05") equals it.
        if (const auto n = NumberText::parse(m_text); n && NumberText::format(*n).compare(m_text, cs) == 0)
            m_number = n;
        break;
    case FormulaValue::Type::Bool:
        m_logical = key.boolValue();
        break;
    case FormulaValue::Type::Empty:
        break;
    default:
        setText(key.description());
        break;
    }
}

DisplayTextMatcher DisplayTextMatcher::criterion(const QString& text, Qt::CaseSensitivity cs) {
    DisplayTextMatcher out(cs);
    if (text.compare(u"TRUE", Qt::CaseInsensitive) == 0 || text.compare(u"FALSE", Qt::CaseInsensitive) == 0) {
        out.m_logical = text.size() == 4;
        return out;
    }
    out.setText(text);
    out.m_number = criterionNumber(text);
    out.m_matchBlanks = text.isEmpty();
    return out;
}

void DisplayTextMatcher::setText(const QString& text) {
    m_text = text;
    m_matchTexts = true;
    m_ascii.reset();
}

bool DisplayTextMatcher::matches(const ValueView& v) const {
    switch (v.type()) {
    case FormulaValue::Type::Number:
        return m_number && DecimalRounding::same(v.numberValue(), *m_number);
    case FormulaValue::Type::Text:
        return m_matchTexts && matchesText(v.textValue());
    case FormulaValue::Type::Empty:
        return m_matchBlanks;
    case FormulaValue::Type::Bool:
        return m_logical && *m_logical == v.boolValue();
    default:
        return m_matchTexts && matchesText(v.description());
    }
}

bool DisplayTextMatcher::matchesText(const QString& shown) const {
    if (TextUnits::sameStorage(shown, m_text))
        return true;
    // Long texts are compared by what is kept of them, never read again
    // for each value.
    if (shown.size() >= TextUnits::kLongText || m_text.size() >= TextUnits::kLongText)
        return m_cs == Qt::CaseSensitive ? TextUnits::canonicalEquals(shown, m_text)
                                         : TextUnits::canonicalEqualsIgnoreCase(shown, m_text);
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
    // Read once, when the quick tests leave a text open: a long key that
    // every cell of a range shares is never read whole.
    if (!m_ascii)
        m_ascii = isAscii(m_text);
    if (*m_ascii && isAscii(shown))
        return false;
    return m_cs == Qt::CaseSensitive ? TextUnits::canonicalEquals(shown, m_text)
                                     : TextUnits::canonicalEqualsIgnoreCase(shown, m_text);
}
