#include "formula/ValidationFormulas.h"

#include <QRegularExpression>

namespace ValidationFormulas {

std::optional<QString> listSource(const ValidationType& type) {
    if (type.kind != ValidationType::Kind::List || type.listValues.size() != 1)
        return std::nullopt;
    const QString& item = type.listValues.front();
    if (item.startsWith(u'='))
        return item;
    // Files keep a range source without "=": a reference, on a sheet or not.
    static const QRegularExpression ref(QStringLiteral(
        R"(^(('([^']|'')+'|[^'!:\s,"]+)!)?\$?[A-Za-z]{1,3}\$?[0-9]+(:\$?[A-Za-z]{1,3}\$?[0-9]+)?$)"));
    if (ref.match(item).hasMatch())
        return item;
    return std::nullopt;
}

QStringList of(const DataValidationRule& rule) {
    const ValidationType& type = rule.validationType;
    if (type.kind == ValidationType::Kind::Custom && !type.formula.isEmpty())
        return {type.formula};
    if (const std::optional<QString> source = listSource(type))
        return {*source};
    return {};
}

bool rewrite(DataValidationRule& rule, const Rewrite& rewrite) {
    ValidationType& type = rule.validationType;
    if (type.kind == ValidationType::Kind::Custom && !type.formula.isEmpty()) {
        if (std::optional<QString> out = rewrite(type.formula)) {
            type.formula = std::move(*out);
            return true;
        }
        return false;
    }
    if (const std::optional<QString> source = listSource(type)) {
        if (std::optional<QString> out = rewrite(*source)) {
            type.listValues = QStringList{std::move(*out)};
            // A source that no longer reads as a plain reference ("Lists!#REF!")
            // stays a formula, never a literal item.
            if (!listSource(type))
                type.listValues.front().prepend(u'=');
            return true;
        }
    }
    return false;
}

} // namespace ValidationFormulas
