#include "formula/FunctionArguments.h"

#include "model/TextUnits.h"

bool FunctionArguments::isOptional(QStringView argumentName) {
    return argumentName.endsWith(u"...");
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
