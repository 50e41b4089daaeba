#include "tools/PivotTableBuilder.h"

#include "model/TextUnits.h"
#include "tools/RunningFigures.h"
#include "tools/ToolInput.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>
#include <vector>

namespace PivotTableBuilder {

namespace {

constexpr int kMinRows = 50;
constexpr int kMinColumns = 26;

using Figures = RunningFigures;

// Distinct keys in first-seen order, each with its slot.
struct KeySet {
    QHash<QString, int> index;
    QStringList keys;
    int slotOf(const QString& key) {
        const auto found = index.constFind(key);
        if (found != index.constEnd())
            return *found;
        const int slot = int(keys.size());
        index.insert(key, slot);
        keys.append(key);
        return slot;
    }
    // Slot numbers in sorted key order.
    std::vector<int> sortedSlots() const {
        std::vector<int> order(size_t(keys.size()));
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::sort(order.begin(), order.end(), [this](int a, int b) {
            return TextUnits::compareCodePoints(keys[a], keys[b]) < 0;
        });
        return order;
    }
};

// A cell's key is what it shows: a formula's result, a constant's text.
QString keyOf(const Cell& cell) {
    return TextUnits::nfc(cell.displayValue());
}

QString keyAt(const Sheet& sheet, int row, int col, const QRect& block) {
    if (col < block.left() || col > block.right())
        return {};
    return keyOf(sheet.cellAt(row, col));
}

} // namespace

std::optional<QRect> sourceBlock(const Sheet& sheet, const std::optional<QRect>& source) {
    const int usedRows = ToolInput::usedRowEnd(sheet);
    QRect block;
    if (source) {
        block = source->intersected(QRect(0, 0, sheet.columnCount(), sheet.rowCount()));
    } else {
        const int usedCols = std::max(1, ToolInput::usedColumnEnd(sheet, usedRows));
        block = QRect(0, 0, usedCols, usedRows);
    }
    if (block.isEmpty())
        return std::nullopt;
    block.setBottom(std::min(block.bottom(), usedRows - 1));
    if (block.height() < 2)
        return std::nullopt;
    return block;
}

QString freeSheetName(const QList<Sheet>& sheets) {
    for (qsizetype n = sheets.size() + 1;; ++n) {
        const QString name = QStringLiteral("Pivot_%1").arg(n);
        const bool taken = std::any_of(sheets.begin(), sheets.end(), [&](const Sheet& s) {
            return s.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!taken)
            return name;
    }
}

Request proposedFields(const Sheet& sheet, const QRect& block) {
    Request request;
    request.source = block;
    // Per column: how many data cells show a number, how many a text, and
    // the distinct texts (counted up to a bound: a column past it has too
    // many to be read as lines or headings, and reads as not repeating).
    constexpr int kManyKeys = 1000;
    struct Column {
        int numbers = 0;
        int texts = 0;
        QSet<QString> keys;
        bool manyKeys = false;
    };
    const int width = block.width();
    std::vector<Column> columns(size_t(std::max(width, 0)));
    sheet.forEachStoredCellIn(block.top() + 1, block.left(), block.bottom(), block.right(),
                              [&](int, int col, const Cell& cell) {
                                  Column& c = columns[size_t(col - block.left())];
                                  const CellValue shown = cell.shownValue();
                                  if (shown.isNumber())
                                      ++c.numbers;
                                  else if (!cell.displayValue().isEmpty()) {
                                      ++c.texts;
                                      if (c.manyKeys)
                                          return;
                                      c.keys.insert(keyOf(cell));
                                      if (c.keys.size() > kManyKeys) {
                                          c.manyKeys = true;
                                          c.keys.clear();
                                      }
                                  }
                              });
    // Text columns whose texts repeat.
    std::vector<int> candidates;
    for (int i = 0; i < width; ++i) {
        const Column& c = columns[size_t(i)];
        if (c.texts > c.numbers && !c.manyKeys && c.keys.size() < c.texts)
            candidates.push_back(i);
    }
    const auto distinct = [&](int i) { return columns[size_t(i)].keys.size(); };
    int rowField = -1, columnField = -1, valueField = -1;
    // Across: the fewest distinct texts (of equals the rightmost), few enough
    // to read, when another column is left to go down; down: the fewest of
    // the others (of equals the leftmost).
    constexpr int kFewKeys = 50;
    if (candidates.size() >= 2) {
        const int across = *std::min_element(candidates.rbegin(), candidates.rend(),
                                             [&](int a, int b) { return distinct(a) < distinct(b); });
        if (distinct(across) <= kFewKeys) {
            columnField = across;
            std::erase(candidates, across);
        }
    }
    if (!candidates.empty())
        rowField = *std::min_element(candidates.begin(), candidates.end(),
                                     [&](int a, int b) { return distinct(a) < distinct(b); });
    // Aggregated: the last column of numbers.
    for (int i = width - 1; i >= 0 && valueField < 0; --i)
        if (columns[size_t(i)].numbers > columns[size_t(i)].texts)
            valueField = i;
    request.rowField = block.left() + std::max(rowField, 0);
    request.columnField = columnField < 0 ? -1 : block.left() + columnField;
    request.valueField = block.left() + (valueField < 0 ? std::min(2, width - 1) : valueField);
    return request;
}

std::optional<Sheet> build(const Sheet& source, const Request& request, const QString& name, QString* refusal) {
    const std::optional<QRect> found = sourceBlock(source, request.source);
    if (!found)
        return std::nullopt;
    const QRect block = *found;

    KeySet rowKeys;
    KeySet columnKeys;
    // Per (row slot, column slot) figures, and per row slot the line's figures.
    QHash<quint64, Figures> pairs;
    std::vector<Figures> lines;
    const bool hasColumns = request.columnField >= block.left() && request.columnField <= block.right();
    for (int row = block.top() + 1; row <= block.bottom(); ++row) {
        const int r = rowKeys.slotOf(keyAt(source, row, request.rowField, block));
        // A column field outside the data makes no column: the lines have their totals alone.
        const int c = hasColumns ? columnKeys.slotOf(keyAt(source, row, request.columnField, block)) : 0;
        const bool hasValue = request.valueField >= block.left() && request.valueField <= block.right();
        const double value = hasValue ? ToolInput::numberOf(source.cellAt(row, request.valueField)) : 0;
        pairs[(quint64(quint32(r)) << 32) | quint32(c)].add(value);
        if (size_t(r) >= lines.size())
            lines.resize(size_t(r) + 1);
        lines[size_t(r)].add(value);
    }

    const std::vector<int> rowOrder = rowKeys.sortedSlots();
    const std::vector<int> columnOrder = columnKeys.sortedSlots();
    const int width = int(columnOrder.size()) + 2;
    const int height = int(rowOrder.size()) + 1;
    if (width > kMaxColumns || height > kMaxRows) {
        // Cut at the sheet's edge it would lose keys and its Total.
        if (refusal)
            *refusal = QStringLiteral("The pivot table would need %1 columns and %2 rows; a sheet holds %3 columns "
                                      "and %4 rows. Choose a column field with fewer distinct values.")
                           .arg(width)
                           .arg(height)
                           .arg(kMaxColumns)
                           .arg(kMaxRows);
        return std::nullopt;
    }
    Sheet pivot(name, std::max(height, kMinRows), std::max(width, kMinColumns));
    const auto put = [&pivot](int row, int col, const QString& text) {
        if (text.isEmpty())
            return;
        Cell cell;
        cell.setValue(text);
        pivot.setCell(row, col, cell);
    };

    for (int i = 0; i < int(columnOrder.size()); ++i)
        put(0, i + 1, columnKeys.keys[columnOrder[size_t(i)]]);
    put(0, width - 1, QStringLiteral("Total"));
    for (int line = 0; line < int(rowOrder.size()); ++line) {
        const int r = rowOrder[size_t(line)];
        put(line + 1, 0, rowKeys.keys[r]);
        for (int i = 0; i < int(columnOrder.size()); ++i) {
            const auto pair = pairs.constFind((quint64(quint32(r)) << 32) | quint32(columnOrder[size_t(i)]));
            if (pair != pairs.constEnd())
                put(line + 1, i + 1, ToolInput::twoDecimals(pair->result(request.aggregation)));
        }
        put(line + 1, width - 1, ToolInput::twoDecimals(lines[size_t(r)].result(request.aggregation)));
    }

    PivotTable record;
    record.name = name;
    record.sourceStartCol = block.left();
    record.sourceStartRow = block.top();
    record.sourceEndCol = block.right();
    record.sourceEndRow = block.bottom();
    record.rowField = request.rowField;
    record.columnField = request.columnField;
    record.valueField = request.valueField;
    record.aggregation = request.aggregation;
    pivot.pivotTables = {record};
    return pivot;
}

} // namespace PivotTableBuilder
