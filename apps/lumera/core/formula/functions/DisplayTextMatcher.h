#pragma once

#include "formula/FormulaValue.h"
#include "formula/ValueView.h"

#include <QString>
#include <optional>

// Tests many values against one text by their display texts, as criteria and
// exact lookups do: canonical equality, case-sensitive or ignoring case. A
// number is compared as a number, without writing its display text, so a scan
// of a long range stays cheap.
class DisplayTextMatcher {
public:
    DisplayTextMatcher(const QString& text, Qt::CaseSensitivity cs);

    bool matches(const FormulaValue& v) const { return matches(ValueView(v)); }
    bool matches(const ValueView& v) const;
    const QString& text() const { return m_text; }

private:
    bool matchesText(const QString& shown) const;

    QString m_text;
    Qt::CaseSensitivity m_cs;
    // The number whose display text is m_text, when there is one.
    std::optional<double> m_number;
    bool m_ascii = true;
};
