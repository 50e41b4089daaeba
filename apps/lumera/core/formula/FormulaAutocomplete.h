#pragma once

#include "formula/FunctionCatalogue.h"

#include <QList>
#include <QString>
#include <QStringView>

// Completion of function names while a formula is typed: the word at the end
// of the formula text is matched against the beginnings of the catalogue's
// names. Pure functions over the text; they never look at a sheet.
class FormulaAutocomplete {
public:
    static constexpr int maxSuggestions = 8;

    // The word being typed: the text is trimmed of blanks and must begin with
    // "="; the word is what follows the last of the characters
    // "(),+-*/><&=: " after it, trimmed of blanks. Empty when there is none.
    static QStringView currentToken(QStringView formulaText);

    // Up to `maxSuggestions` catalogue entries, in catalogue order, whose
    // names begin with the upper-cased current token. The entries are the
    // catalogue's own; nothing is copied.
    static QList<const FunctionDef*> suggestions(QStringView formulaText);

    // The formula with its current token replaced by the function's name and
    // "(" (appended when there is no token); the text is trimmed and given a
    // leading "=" first.
    static QString apply(QStringView formulaText, const FunctionDef& function);
};
