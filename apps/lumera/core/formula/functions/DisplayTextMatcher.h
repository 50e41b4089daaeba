#pragma once

#include "formula/FormulaValue.h"
#include "formula/ValueView.h"

#include <QString>
#include <optional>

// Tests many values against one key, as exact lookups and equality criteria
// do. Values of different kinds are unequal (TRUE is not "TRUE"), but for
// the display-text rule between numbers and texts: a number matches the
// texts that show it ("5"), a text that shows a number matches that number.
// Numbers are compared at 15 significant digits (0.7+0.1 matches 0.8), texts
// canonically, case-sensitive or ignoring case. A number is compared as a
// number, without writing its display text, so a scan of a long range stays
// cheap.
class DisplayTextMatcher {
public:
    // The key of an exact lookup: a number, a text, a logical value; a blank
    // key matches nothing, the empty text only empty texts (never a blank
    // cell), an error the errors of its kind.
    DisplayTextMatcher(const FormulaValue& key, Qt::CaseSensitivity cs);
    // A criterion's text after its operator: one that reads as a number (a
    // date or a time too) matches numbers by value ("05" matches 5) and the
    // texts written the same; TRUE or FALSE matches that logical value only;
    // any other text matches texts, and the empty text blank values too.
    static DisplayTextMatcher criterion(const QString& text, Qt::CaseSensitivity cs);

    bool matches(const FormulaValue& v) const { return matches(ValueView(v)); }
    bool matches(const ValueView& v) const;

    // What matches, for an index of a range: numbers the same as number(),
    // texts (and errors) whose display text is text() when matchesTexts(),
    // blank values when matchesBlanks(), logical values equal to logical().
    const std::optional<double>& number() const { return m_number; }
    const QString& text() const { return m_text; }
    bool matchesTexts() const { return m_matchTexts; }
    bool matchesBlanks() const { return m_matchBlanks; }
    const std::optional<bool>& logical() const { return m_logical; }

private:
    DisplayTextMatcher(Qt::CaseSensitivity cs) : m_cs(cs) {}
    void setText(const QString& text);
    bool matchesText(const QString& shown) const;

    QString m_text;
    Qt::CaseSensitivity m_cs;
    std::optional<double> m_number;
    std::optional<bool> m_logical;
    bool m_matchTexts = false;
    bool m_matchBlanks = false;
    mutable std::optional<bool> m_ascii; // whether the text is ASCII, once asked
};
