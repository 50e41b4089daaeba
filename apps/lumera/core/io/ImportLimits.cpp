/*
 * Sizes a list by its characters and separators, and charges a budget for validation rules whose
 * list comes from a name. The charging pass stops at the first charge the budget refuses.
 */
#include "io/ImportLimits.h"

#include "io/xlsx/XlsxSharedStringsReader.h"
#include "model/Sheet.h"

#include <algorithm>

namespace ImportLimits {

qint64 itemCharacters(std::string_view text) {
    const qint64 separators = std::count_if(text.begin(), text.end(), [](char c) { return c == ',' || c == ';' || c == '|'; });
    return qint64(text.size()) + separators * XlsxSharedStringsReader::kCharactersPerItem;
}

// Each separator adds a fixed cost, the first item none: "a,b,c" counts 5 + 2 *
// kCharactersPerItem, and empty text 0.
qint64 itemCharacters(QStringView text) {
    const qint64 separators = text.count(u',') + text.count(u';') + text.count(u'|');
    return text.size() + separators * XlsxSharedStringsReader::kCharactersPerItem;
}

bool chargeListsThroughNames(const QList<Sheet>& sheets,
                             const std::function<const QString*(const QString& name, const QString& sheet)>& formulaOf,
                             InputBudget& budget) {
    // A name's charge, worked out once for all the rules reading it.
    QHash<const QString*, qint64> charges;
    for (const Sheet& sheet : sheets) {
        for (const DataValidationRule& rule : sheet.dataValidations) {
            const QStringList& items = rule.validationType.listValues;
            // Only a lone item starting with "=" is looked up as a name; items written out in the
            // rule are not charged here.
            if (rule.validationType.kind != ValidationType::Kind::List || items.size() != 1 ||
                !items.front().startsWith(u'='))
                continue;
            const QString* formula = formulaOf(items.front().mid(1).trimmed(), sheet.name);
            if (!formula)
                continue;
            // Keyed by the address `formulaOf` returns, so those strings must stay in place until
            // the pass ends.
            auto charge = charges.constFind(formula);
            if (charge == charges.cend())
                charge = charges.insert(formula, itemCharacters(*formula));
            if (!budget.charge(InputBudget::Kind::Characters, *charge))
                return false;
        }
    }
    return true;
}

} // namespace ImportLimits
