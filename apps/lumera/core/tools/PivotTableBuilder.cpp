#include "tools/PivotTableBuilder.h"

#include "formatkit/NumberText.h"
#include "model/DecimalRounding.h"
#include "model/TextUnits.h"
#include "tools/CellOrder.h"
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

// What a cell shows as a heading: its result or its content; an empty text is a blank.
CellValue headingValue(const Cell& cell) {
    const CellValue shown = cell.shownValue();
    return shown.hasEmptyText() ? CellValue() : shown;
}

// Cells make one heading when they hold the same kind of value and the same
// value: numbers the same at 15 significant digits, texts canonically and
// without regard to case (as "=" compares them; the heading shows the first
// cell's text), the same truth, the same error; blanks one heading.
QString identityOf(const CellValue& v) {
    switch (v.kind()) {
    case CellKind::Empty:
        return {};
    case CellKind::Number:
        return u'n' + NumberText::format(DecimalRounding::shown(v.numberValue()) + 0.0);
    case CellKind::Boolean:
        return v.booleanValue() ? QStringLiteral("b1") : QStringLiteral("b0");
    case CellKind::Error:
        return u'e' + v.textValue();
    case CellKind::Text:
        return u't' + TextUnits::foldedForOrder(v.textValue());
    }
    return {};
}

// The headings of one field in first-seen order, each with its slot: the
// value of the first cell that showed it, with that cell's number format,
// and its place in the sort's order.
struct KeySet {
    explicit KeySet(const CellOrder& order) : order(order) {}
    struct Heading {
        CellValue value;
        CellFormat look;
        CellOrder::Key place;
    };
    const CellOrder& order;
    QHash<QString, int> index;
    std::vector<Heading> headings;

    int slotOf(const Sheet& sheet, int row, int col, const QRect& block) {
        const bool inside = col >= block.left() && col <= block.right();
        const Cell& cell = inside ? sheet.cellAt(row, col) : Sheet::defaultCell();
        const CellValue value = headingValue(cell);
        const QString identity = identityOf(value);
        const auto found = index.constFind(identity);
        if (found != index.constEnd())
            return *found;
        const int slot = int(headings.size());
        index.insert(identity, slot);
        CellFormat look;
        if (inside && value.isNumber()) {
            const CellFormat& shown = sheet.formatAt(row, col);
            look.numberFormat = shown.numberFormat;
            look.numberFormatId = shown.numberFormatId;
        }
        CellOrder::Key place = order.key(cell);
        place.empty = value.isEmpty();
        headings.push_back({value, look, std::move(place)});
        return slot;
    }
    // Slot numbers in the sort's ascending order, blanks last; headings the
    // order ties keep the order they were met in.
    std::vector<int> sortedSlots() const {
        std::vector<int> ordered(headings.size());
        for (size_t i = 0; i < ordered.size(); ++i)
            ordered[i] = int(i);
        std::stable_sort(ordered.begin(), ordered.end(), [this](int a, int b) {
            const CellOrder::Key& x = headings[size_t(a)].place;
            const CellOrder::Key& y = headings[size_t(b)].place;
            if (x.empty != y.empty)
                return y.empty;
            return CellOrder::compare(x, y) < 0;
        });
        return ordered;
    }
    // The heading's cell on the pivot sheet: shown as the field's cells show
    // it; the blanks' heading says so.
    Cell cellOf(int slot) const {
        const Heading& h = headings[size_t(slot)];
        Cell cell;
        if (h.value.isEmpty())
            cell.setText(CellOrder::blankLabel());
        else
            cell.setContent(h.value);
        cell.setFormat(h.look);
        return cell;
    }
};

// A cell's key for the proposal is what it shows: a formula's result, a
// constant's text, in any case.
QString keyOf(const Cell& cell) {
    return TextUnits::foldedForOrder(cell.displayValue());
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
    for (qsizetype n = 1;; ++n) {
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
    // Aggregated: the rightmost column of amounts that is no key (neither
    // field, no dates or times, not whole numbers that repeat: an amount, not
    // a month's number); without one, the key of the most distinct numbers;
    // a column whose sum means nothing (a running total, a rate, a price)
    // only when there is no other.
    std::optional<ToolInput::NumberColumn> value;
    const auto rank = [](const ToolInput::NumberColumn& c) { return c.noAmount() ? 0 : c.looksLikeKey() ? 1 : 2; };
    for (const ToolInput::NumberColumn& c : ToolInput::numberColumns(sheet, block)) {
        const int i = c.column - block.left();
        if (i == rowField || i == columnField)
            continue;
        if (!value || rank(c) > rank(*value) || (rank(c) == rank(*value) && (rank(c) == 2 || c.distinct >= value->distinct)))
            value = c;
    }
    if (value)
        valueField = value->column - block.left();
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

    const CellOrder order(request.locale, true);
    KeySet rowKeys(order);
    KeySet columnKeys(order);
    // Per (row slot, column slot) figures, and per row slot the line's figures.
    QHash<quint64, Figures> pairs;
    std::vector<Figures> lines;
    const bool hasColumns = request.columnField >= block.left() && request.columnField <= block.right();
    const bool hasValue = request.valueField >= block.left() && request.valueField <= block.right();
    // Results show in the value field's number format (a count is a plain number).
    CellFormat valueLook;
    bool valueLookFound = !hasValue || request.aggregation == AggregationType::Count;
    for (int row = block.top() + 1; row <= block.bottom(); ++row) {
        const int r = rowKeys.slotOf(source, row, request.rowField, block);
        // A column field outside the data makes no column: the lines have their totals alone.
        const int c = hasColumns ? columnKeys.slotOf(source, row, request.columnField, block) : 0;
        const double value = hasValue ? ToolInput::numberOf(source.cellAt(row, request.valueField)) : 0;
        if (!valueLookFound && source.cellAt(row, request.valueField).shownValue().isNumber()) {
            const CellFormat& shown = source.formatAt(row, request.valueField);
            valueLook.numberFormat = shown.numberFormat;
            valueLook.numberFormatId = shown.numberFormatId;
            valueLookFound = true;
        }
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
    const auto put = [&pivot](int row, int col, const Cell& cell) {
        if (!cell.isEmpty())
            pivot.setCell(row, col, cell);
    };
    const auto result = [&](const Figures& figures) {
        Cell cell;
        ToolInput::setResult(cell, figures.result(request.aggregation));
        cell.setFormat(valueLook);
        return cell;
    };

    for (int i = 0; i < int(columnOrder.size()); ++i)
        put(0, i + 1, columnKeys.cellOf(columnOrder[size_t(i)]));
    Cell total;
    total.setText(QStringLiteral("Total"));
    put(0, width - 1, total);
    for (int line = 0; line < int(rowOrder.size()); ++line) {
        const int r = rowOrder[size_t(line)];
        put(line + 1, 0, rowKeys.cellOf(r));
        for (int i = 0; i < int(columnOrder.size()); ++i) {
            const auto pair = pairs.constFind((quint64(quint32(r)) << 32) | quint32(columnOrder[size_t(i)]));
            if (pair != pairs.constEnd())
                put(line + 1, i + 1, result(*pair));
        }
        put(line + 1, width - 1, result(lines[size_t(r)]));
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
