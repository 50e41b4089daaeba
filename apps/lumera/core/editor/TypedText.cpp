#include "editor/TypedText.h"

#include "formatkit/NumberText.h"

#include <cmath>

QString TypedText::storedValue(const QString& typed, const QLocale& locale) {
    if (typed.isEmpty() || NumberText::parse(typed))
        return typed;
    // Blanks around a number make it text, as in the C-locale reader.
    if (typed.front().isSpace() || typed.back().isSpace())
        return typed;
    bool ok = false;
    const double d = locale.toDouble(typed, &ok);
    if (!ok || !std::isfinite(d))
        return typed;
    const bool whole = std::trunc(d) == d;
    const QString decimal = locale.decimalPoint().isEmpty() ? QStringLiteral(".") : locale.decimalPoint();
    if (whole && !typed.contains(decimal))
        return NumberText::formatFixed(d, 0).value_or(typed);
    QString out = NumberText::format(d);
    // A whole number typed with a decimal separator keeps one decimal ("2.0").
    if (whole && !out.contains(u'.') && !out.contains(u'e') && !out.contains(u'E'))
        out += QStringLiteral(".0");
    return out;
}
