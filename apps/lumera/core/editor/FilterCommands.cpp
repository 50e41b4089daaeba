/*
 * Lists the distinct values of a column in the auto filter's range, tells which of them are chosen
 * and changes that choice. Listing and checking only read; toggleFilterValue and showAll edit the
 * view state's map from column to chosen values and then have SheetViewWriteBack keep the result.
 * The listing, the check and the toggle all go through RowFilter::keyOf, so a text taken from the
 * list finds its own entry in the map.
 */
#include "editor/FilterCommands.h"

#include "editor/EditorContext.h"
#include "editor/DocumentBinding.h"
#include "editor/EditorState.h"
#include "editor/SheetViewWriteBack.h"
#include "formatkit/NumberText.h"
#include "model/CellTextFormatter.h"
#include "model/RowFilter.h"
#include "model/TextUnits.h"
#include "tools/CellOrder.h"

#include <QCollator>
#include <QSet>
#include <algorithm>
#include <vector>

FilterCommands::FilterCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

QList<FilterCommands::Value> FilterCommands::valuesInColumn(int col) const {
    QList<Value> values;
    if (!m_access.hasActiveSheet() || col < 0)
        return values;
    const Sheet& sheet = m_access.activeSheet();
    const std::optional<RowFilter::Range> range = m_access.autoFilterRange();
    if (!range)
        return values;
    const bool date1904 = m_context->binding.document().date1904;
    QSet<QString> seen;
    int filled = 0;
    // The header row is never a value; rows after the data hold none. Texts
    // equal without regard to case are one value, shown as the first of them.
    sheet.forEachStoredCellIn(range->headerRow + 1, col, range->lastRow, col, [&](int row, int, const Cell& cell) {
        QString text = TextUnits::nfc(cell.displayValue());
        if (text.isEmpty())
            return;
        // Counted before duplicates are dropped, since the test for blank cells below needs the
        // number of filled cells, not of distinct values.
        ++filled;
        const QString key = RowFilter::keyOf(text);
        if (seen.contains(key))
            return;
        seen.insert(key);
        QString shown = CellTextFormatter::current().cellText(sheet.shownCellAt(row, col), date1904);
        values.append(Value{std::move(text), std::move(shown)});
    });
    // Numbers by value, then texts by one collation key each, made from the
    // case-folded form (values equal without case keep code-point order).
    const QCollator collator = TextUnits::collator(m_context->locale);
    struct Keyed {
        std::optional<double> number;
        QCollatorSortKey key;
        Value value;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(values.size()));
    for (Value& v : values) {
        const std::optional<double> number = NumberText::parse(QStringView(v.value));
        // The members are initialized from left to right, so the sort key is made before v is
        // moved away.
        keyed.push_back(Keyed{number, collator.sortKey(number ? QString() : v.value.toCaseFolded()), std::move(v)});
    }
    // Stability matters for different texts of equal number, such as 1 and 1.0, which stay in row
    // order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.number || b.number) {
            if (a.number && b.number)
                return *a.number < *b.number;
            return a.number.has_value();
        }
        const int order = a.key.compare(b.key);
        return order != 0 ? order < 0 : TextUnits::compareCodePoints(a.value.value, b.value.value) < 0;
    });
    values.clear();
    for (Keyed& k : keyed)
        values.append(std::move(k.value));
    // Blank cells among the data rows are one more value, the empty text, last.
    const int lastRow = std::min(range->lastRow, sheet.rowCount() - 1);
    // Only stored cells are visited above, so blanks are found by counting: with the header in row
    // 0 and the last row 9 there are 9 data rows, and 7 filled cells mean some are blank. A column
    // outside the filter's range gets no blank entry.
    if (col >= range->left && col <= range->right && filled < lastRow - range->headerRow)
        values.append(Value{QString(), emptyValueText()});
    return values;
}

QString FilterCommands::emptyValueText() {
    return CellOrder::blankLabel();
}

QStringList FilterCommands::uniqueValuesInColumn(int col) const {
    QStringList out;
    for (const Value& v : valuesInColumn(col))
        out.append(v.value);
    return out;
}

bool FilterCommands::isValueChecked(int col, const QString& value) const {
    const QMap<int, QSet<QString>>& filters = m_context->state.view.autoFilterValues();
    const auto it = filters.constFind(col);
    // A column without a filter has no entry in the map, so none of its values counts as checked.
    return it != filters.cend() && it->contains(RowFilter::keyOf(value));
}

void FilterCommands::toggleFilterValue(int col, const QString& value) {
    const auto action = m_context->state.action();
    const QString text = RowFilter::keyOf(value);
    m_context->state.view.autoFilterShownRows = QSet<int>();
    m_context->state.view.autoFilterValues.update([&](QMap<int, QSet<QString>>& filters) {
        // This creates an empty set for a column not filtered so far, but remove then finds
        // nothing and the value is inserted at once, so no empty set stays behind.
        QSet<QString>& set = filters[col];
        if (set.remove(text)) {
            if (set.isEmpty())
                filters.remove(col);
        } else {
            set.insert(text);
        }
    });
    SheetViewWriteBack(m_context).keepAutoFilter();
}

void FilterCommands::showAll(int col) {
    const auto action = m_context->state.action();
    m_context->state.view.autoFilterShownRows = QSet<int>();
    m_context->state.view.autoFilterValues.update(
        [&](QMap<int, QSet<QString>>& filters) { filters.remove(col); });
    SheetViewWriteBack(m_context).keepAutoFilter();
}
