#include "editor/FilterCommands.h"

#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "model/RowFilter.h"
#include "model/TextUnits.h"

#include <QCollator>
#include <QSet>
#include <algorithm>
#include <vector>

FilterCommands::FilterCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

QStringList FilterCommands::uniqueValuesInColumn(int col) const {
    QStringList values;
    if (!m_access.hasActiveSheet() || col < 0)
        return values;
    const Sheet& sheet = m_access.activeSheet();
    const std::optional<RowFilter::Range> range = RowFilter::range(sheet);
    if (!range)
        return values;
    QSet<QString> seen;
    // The header row is never a value; rows after the data hold none.
    sheet.forEachStoredCellIn(range->headerRow + 1, col, range->lastRow, col, [&](int, int, const Cell& cell) {
        QString text = TextUnits::nfc(cell.displayValue());
        if (text.isEmpty() || seen.contains(text))
            return;
        seen.insert(text);
        values.append(std::move(text));
    });
    // One collation key per value, made from its case-folded form (the C
    // locale's collator does not honour case insensitivity); values equal
    // without case keep code-point order.
    QCollator collator(m_context->locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QCollatorSortKey, QString>> keyed;
    keyed.reserve(values.size());
    for (QString& v : values)
        keyed.emplace_back(collator.sortKey(v.toCaseFolded()), std::move(v));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        return order != 0 ? order < 0 : TextUnits::compareCodePoints(a.second, b.second) < 0;
    });
    values.clear();
    for (auto& [key, value] : keyed)
        values.append(std::move(value));
    return values;
}

bool FilterCommands::isValueChecked(int col, const QString& value) const {
    const QMap<int, QSet<QString>>& filters = m_context->state.view.autoFilterValues();
    const auto it = filters.constFind(col);
    return it != filters.cend() && it->contains(TextUnits::nfc(value));
}

void FilterCommands::toggleFilterValue(int col, const QString& value) {
    const auto action = m_context->state.action();
    const QString text = TextUnits::nfc(value);
    m_context->state.view.autoFilterValues.update([&](QMap<int, QSet<QString>>& filters) {
        QSet<QString>& set = filters[col];
        if (set.remove(text)) {
            if (set.isEmpty())
                filters.remove(col);
        } else {
            set.insert(text);
        }
    });
}

void FilterCommands::showAll(int col) {
    const auto action = m_context->state.action();
    m_context->state.view.autoFilterValues.update(
        [&](QMap<int, QSet<QString>>& filters) { filters.remove(col); });
}
