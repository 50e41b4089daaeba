#include "formula/FunctionArguments.h"

#include "formula/functions/FunctionLibrary.h"
#include "model/TextUnits.h"

bool FunctionArguments::isOptional(QStringView argumentName) {
    return argumentName.endsWith(u"...");
}

bool FunctionArguments::isOptional(const FunctionDef& function, int index) {
    const QStringList names = function.argumentNames();
    if (index >= 0 && index < names.size() && isOptional(names[index]))
        return true;
    const BuiltinFunction* builtin = FunctionLibrary::find(function.name.toUpper());
    return builtin && index >= builtin->minArgs;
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
    while (count > 0 && TextUnits::trimBlanks(values[count - 1]).isEmpty())
        --count;
    return u'=' + name + u'(' + values.first(count).join(u',') + u')';
}
