#include "formula/FormulaAutocomplete.h"

#include "model/TextUnits.h"

namespace {

constexpr QStringView kDelimiters = u"(),+-*/><&=: ";

// The token of a text already trimmed that begins with "=".
QStringView tokenOf(QStringView formula) {
    const QStringView rest = formula.mid(1);
    qsizetype start = rest.size();
    while (start > 0 && !kDelimiters.contains(rest[start - 1]))
        --start;
    return TextUnits::trimBlanks(rest.mid(start));
}

} // namespace

QStringView FormulaAutocomplete::currentToken(QStringView formulaText) {
    const QStringView text = TextUnits::trimBlanks(formulaText);
    if (!text.startsWith(u'='))
        return {};
    return tokenOf(text);
}

QList<const FunctionDef*> FormulaAutocomplete::suggestions(QStringView formulaText) {
    const QStringView token = currentToken(formulaText);
    if (token.isEmpty())
        return {};
    const QString upper = token.toString().toUpper();
    QList<const FunctionDef*> out;
    for (const FunctionDef& def : FunctionCatalogue::entries()) {
        if (def.name.startsWith(upper)) {
            out.append(&def);
            if (out.size() == maxSuggestions)
                break;
        }
    }
    return out;
}

QString FormulaAutocomplete::apply(QStringView formulaText, const FunctionDef& function) {
    QString text = TextUnits::trimBlanks(formulaText).toString();
    if (!text.startsWith(u'='))
        text.prepend(u'=');
    // The token, trimmed, ends the trimmed text, so its last occurrence is
    // that end; an empty token leaves the whole text in front.
    text.chop(tokenOf(text).size());
    return text + function.name + u'(';
}
