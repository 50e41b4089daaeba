#include "FilterCommands.h"

#include "EditorContext.h"
#include "EditorState.h"
#include "TextUnits.h"

#include <QCollator>
#include <QSet>
#include <algorithm>

FilterCommands::FilterCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

QStringList FilterCommands::uniqueValuesInColumn(int col) const {
    QStringList values;
    if (!m_access.hasActiveSheet() || col < 0)
        return values;
    const Sheet& sheet = m_access.activeSheet();
    QSet<QString> seen;
    // The first row is the header row: it is never a value.
    sheet.forEachStoredCellIn(1, col, sheet.rowCount() - 1, col, [&](int, int, const Cell& cell) {
        QString text = TextUnits::nfc(cell.displayValue());
        if (text.isEmpty() || seen.contains(text))
            return;
        seen.insert(text);
        values.append(std::move(text));
    });
    QCollator collator(m_context->locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(values.begin(), values.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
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
