/*
 * Decides from an argument's name and from the evaluator's own minimum which fields may stay
 * empty, and joins the typed fields into the preview and the final formula.
 */
#include "formula/FunctionArguments.h"

#include "formula/functions/FunctionLibrary.h"
#include "model/TextUnits.h"

#include <algorithm>

bool FunctionArguments::isOptional(QStringView argumentName) {
    return argumentName.endsWith(u"...");
}

bool FunctionArguments::isOptional(const FunctionDef& function, int index) {
    const QStringList names = function.argumentNames();
    if (index >= 0 && index < names.size() && isOptional(names[index]))
        return true;
    // A catalogued function the evaluator lacks gives none here, so that only its "..." argument
    // counts as optional.
    const BuiltinFunction* builtin = FunctionLibrary::find(function.name.toUpper());
    // The first argument of a function that takes any is never left out here.
    return builtin && index >= std::max(builtin->minArgs, 1);
}

bool FunctionArguments::hasRequiredArgs(const FunctionDef& function, const QStringList& values) {
    const QStringList names = function.argumentNames();
    if (names.isEmpty() || isOptional(names.first()))
        return true;
    return !values.isEmpty() && !values.first().isEmpty();
}

QString FunctionArguments::preview(const QString& name, const QStringList& values) {
    QStringList kept;
    for (const QString& value : values) {
        if (!value.isEmpty())
            kept.append(value);
    }
    return u'=' + name + u'(' + kept.join(u", ") + u')';
}

QString FunctionArguments::formula(const QString& name, const QStringList& values) {
    qsizetype count = values.size();
    // Only the tail is dropped, since removing an inner field would shift the arguments after it:
    // "A1", "", "2", " " gives "=NAME(A1,,2)".
    while (count > 0 && TextUnits::trimBlanks(values[count - 1]).isEmpty())
        --count;
    return u'=' + name + u'(' + values.first(count).join(u',') + u')';
}
