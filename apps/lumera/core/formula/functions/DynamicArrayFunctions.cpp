#include "formula/FormulaLimits.h"
#include "formula/functions/FunctionArgs.h"
#include "formula/functions/FunctionFamilies.h"
#include "model/TextUnits.h"
#include "formula/functions/ValueFilters.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

// Functions that build, reshape, filter and sort arrays. Every result size is
// checked against the array cap before anything is allocated.

namespace {

constexpr qint64 kCap = FormulaLimits::kMaxArrayElements;

FormulaValue valueError() {
    return FormulaError::InvalidValue;
}

FormulaValue notAvailable() {
    return FormulaError::NotAvailable;
}

FormulaValue tooLarge() {
    return FormulaError::InvalidNumber;
}

// rows x columns within the cap (both non-negative).
bool fits(qint64 rows, qint64 columns) {
    return columns == 0 || rows <= kCap / columns;
}

// A number truncated toward zero and saturated to the 64-bit range.
qint64 saturated(double n) {
    if (const auto whole = FunctionArgs::toInteger(n))
        return *whole;
    return n < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

// A whole-number argument, saturated; `fallback` when it is missing or not
// numeric.
qint64 wholeOr(const FunctionArgs& a, int i, qint64 fallback) {
    const auto n = a.number(i);
    return n ? saturated(*n) : fallback;
}

bool option(const FunctionArgs& a, int i) {
    const auto n = a.number(i);
    return n && *n != 0;
}

qsizetype firstRowWidth(const FormulaArray& grid) {
    return grid.isEmpty() ? 0 : grid.front().size();
}

qsizetype widestRow(const FormulaArray& grid) {
    qsizetype width = 0;
    for (const FormulaRow& row : grid)
        width = std::max(width, row.size());
    return width;
}

// The grid turned over: as many rows as the widest row, short rows padded
// with empty values. None past the cap.
std::optional<FormulaArray> transposed(const FormulaArray& grid) {
    const qsizetype width = widestRow(grid);
    if (!fits(width, grid.size()))
        return std::nullopt;
    FormulaArray out(width, FormulaRow(grid.size()));
    for (qsizetype r = 0; r < grid.size(); ++r) {
        for (qsizetype c = 0; c < grid[r].size(); ++c)
            out[c][r] = grid[r][c];
    }
    return out;
}

FormulaValue arrayOrTooLarge(const std::optional<FormulaArray>& rows) {
    return rows ? FormulaValue::array(*rows) : tooLarge();
}

// Rows kept by their key, the display texts joined by tabs (so the number 1
// and the text "1" are one key): the first of each key, or only the keys that
// occur once.
FormulaArray uniqueRows(const FormulaArray& rows, bool exactlyOnce) {
    QList<QString> keys;
    keys.reserve(rows.size());
    QHash<QString, qsizetype> counts;
    counts.reserve(rows.size());
    for (const FormulaRow& row : rows) {
        QString key;
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                key += u'\t';
            key += row[i].description();
        }
        ++counts[key];
        keys.append(std::move(key));
    }
    FormulaArray out;
    QSet<QString> seen;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (exactlyOnce ? counts.value(keys[i]) == 1 : !seen.contains(keys[i])) {
            out.append(rows[i]);
            if (!exactlyOnce)
                seen.insert(keys[i]);
        }
    }
    return out;
}

// The sort order of values: numbers ascending, then texts in the user's
// locale ignoring case, then every other value, all equal to each other.
// Texts are compared through collation keys made once per value.
class ValueOrder {
public:
    explicit ValueOrder(const QList<FormulaValue>& keys) {
        const QCollator& collator = textCollator();
        m_entries.reserve(size_t(keys.size()));
        for (const FormulaValue& v : keys) {
            Entry e;
            if (v.isNumber()) {
                e.rank = 0;
                e.number = v.numberValue();
            } else if (v.isText()) {
                e.rank = 1;
                e.text = qint32(m_textKeys.size());
                m_textKeys.push_back(collator.sortKey(v.textValue()));
            }
            m_entries.push_back(e);
        }
    }
    // Whether key a comes before key b.
    bool before(qsizetype a, qsizetype b) const {
        const Entry& x = m_entries[size_t(a)];
        const Entry& y = m_entries[size_t(b)];
        if (x.rank != y.rank)
            return x.rank < y.rank;
        if (x.rank == 0)
            return x.number < y.number;
        if (x.rank != 1)
            return false;
        return m_textKeys[size_t(x.text)].compare(m_textKeys[size_t(y.text)]) < 0;
    }

private:
    struct Entry {
        double number = 0;
        qint32 text = -1;
        qint8 rank = 2;
    };

    // One case-insensitive collator per thread for the current default locale.
    // The C locale collates by plain code, ignoring the case setting, so it
    // takes the neutral English collation instead.
    static const QCollator& textCollator() {
        thread_local QLocale locale;
        thread_local QCollator collator = makeCollator(locale);
        if (locale != QLocale()) {
            locale = QLocale();
            collator = makeCollator(locale);
        }
        return collator;
    }
    static QCollator makeCollator(const QLocale& locale) {
        QCollator c(locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                    : locale);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }

    std::vector<Entry> m_entries;
    std::vector<QCollatorSortKey> m_textKeys;
};

// The items reordered by their keys, stably; descending reverses the
// comparison, so equal keys keep their order either way.
FormulaArray sortedBy(FormulaArray items, const QList<FormulaValue>& keys, bool ascending) {
    const ValueOrder order(keys);
    std::vector<qsizetype> index(size_t(items.size()));
    std::iota(index.begin(), index.end(), 0);
    std::stable_sort(index.begin(), index.end(), [&](qsizetype a, qsizetype b) {
        return ascending ? order.before(a, b) : order.before(b, a);
    });
    FormulaArray out;
    out.reserve(items.size());
    for (const qsizetype i : index)
        out.append(std::move(items[i]));
    return out;
}

FormulaValue fnSequence(FunctionArgs& a) {
    const qint64 rows = wholeOr(a, 0, 1);
    const qint64 columns = wholeOr(a, 1, 1);
    const double start = a.number(2).value_or(1);
    const double step = a.number(3).value_or(1);
    if (rows < 1 || columns < 1)
        return valueError();
    if (!fits(rows, columns))
        return tooLarge();
    FormulaArray out;
    out.reserve(rows);
    double value = start;
    for (qint64 r = 0; r < rows; ++r) {
        FormulaRow row;
        row.reserve(columns);
        for (qint64 c = 0; c < columns; ++c) {
            row.append(value);
            value += step;
        }
        out.append(std::move(row));
    }
    return FormulaValue::array(std::move(out));
}

FormulaValue fnTranspose(FunctionArgs& a) {
    const FormulaArray grid = a.rows(0);
    if (grid.isEmpty())
        return valueError();
    return arrayOrTooLarge(transposed(grid));
}

FormulaValue fnUnique(FunctionArgs& a) {
    const FormulaArray grid = a.rows(0);
    if (grid.isEmpty())
        return valueError();
    const bool byColumn = option(a, 1);
    const bool exactlyOnce = option(a, 2);
    if (!byColumn) {
        FormulaArray out = uniqueRows(grid, exactlyOnce);
        return out.isEmpty() ? notAvailable() : FormulaValue::array(std::move(out));
    }
    const auto columns = transposed(grid);
    if (!columns)
        return tooLarge();
    return arrayOrTooLarge(transposed(uniqueRows(*columns, exactlyOnce)));
}

FormulaValue fnSort(FunctionArgs& a) {
    FormulaArray grid = a.rows(0);
    if (grid.isEmpty())
        return valueError();
    const qint64 index = wholeOr(a, 1, 1);
    if (index < 1)
        return valueError();
    const auto order = a.number(2);
    const bool ascending = !order || *order == 1;
    const bool byColumn = option(a, 3);

    const auto keysAt = [](const FormulaArray& items, qint64 position) {
        QList<FormulaValue> keys;
        keys.reserve(items.size());
        for (const FormulaRow& item : items)
            keys.append(position >= 0 && position < item.size() ? item[position] : FormulaValue());
        return keys;
    };
    if (!byColumn) {
        const qint64 position = std::min<qint64>(index - 1, firstRowWidth(grid) - 1);
        const QList<FormulaValue> keys = keysAt(grid, position);
        return FormulaValue::array(sortedBy(std::move(grid), keys, ascending));
    }
    auto columns = transposed(grid);
    if (!columns)
        return tooLarge();
    const qint64 position = std::min<qint64>(index - 1, grid.size() - 1);
    // Back to rows: as many as the grid has, short columns padded.
    const QList<FormulaValue> keys = keysAt(*columns, position);
    FormulaArray sorted = sortedBy(std::move(*columns), keys, ascending);
    FormulaArray out(grid.size(), FormulaRow(sorted.size()));
    for (qsizetype c = 0; c < sorted.size(); ++c) {
        for (qsizetype r = 0; r < sorted[c].size() && r < out.size(); ++r)
            out[r][c] = sorted[c][r];
    }
    return FormulaValue::array(std::move(out));
}

// An include value counts as true when it is TRUE or a non-zero number
// (numeric texts included); blanks and errors count as false.
bool includes(const FormulaValue& v) {
    if (const auto b = v.asBool())
        return *b;
    const auto n = v.asNumber();
    return n && *n != 0 && !v.isEmpty();
}

FormulaValue fnFilter(FunctionArgs& a) {
    const FormulaArray grid = a.rows(0);
    const QList<FormulaValue> include = a.values(1);
    const std::optional<FormulaValue> ifEmpty = a.count() >= 3 ? std::optional(a.value(2)) : std::nullopt;
    FormulaArray out;
    for (qsizetype i = 0; i < grid.size(); ++i) {
        if (i < include.size() && includes(include[i]))
            out.append(grid[i]);
    }
    if (out.isEmpty())
        return ifEmpty ? *ifEmpty : notAvailable();
    return FormulaValue::array(std::move(out));
}

FormulaValue fnWrapRows(FunctionArgs& a) {
    const auto count = a.number(1);
    if (!count)
        return valueError();
    const QList<FormulaValue> values = a.values(0);
    const qint64 width = saturated(*count);
    if (width < 1)
        return valueError();
    if (values.isEmpty())
        return notAvailable();
    const qint64 rows = (values.size() + width - 1) / width;
    if (!fits(rows, width))
        return tooLarge();
    FormulaArray out;
    out.reserve(rows);
    for (qint64 start = 0; start < values.size(); start += width) {
        FormulaRow row = values.mid(start, width);
        row.resize(width);
        out.append(std::move(row));
    }
    return FormulaValue::array(std::move(out));
}

FormulaValue fnWrapCols(FunctionArgs& a) {
    const auto count = a.number(1);
    if (!count)
        return valueError();
    const QList<FormulaValue> values = a.values(0);
    const qint64 height = saturated(*count);
    if (height < 1)
        return valueError();
    const qint64 columns = (values.size() + height - 1) / height;
    if (height > kCap || !fits(height, columns))
        return tooLarge();
    FormulaArray out(height, FormulaRow(columns));
    for (qsizetype i = 0; i < values.size(); ++i)
        out[i % height][i / height] = values[i];
    return FormulaValue::array(std::move(out));
}

FormulaRow flattened(const FormulaArray& grid) {
    FormulaRow all;
    for (const FormulaRow& row : grid)
        all.append(row);
    return all;
}

FormulaValue fnToCol(FunctionArgs& a) {
    FormulaArray out;
    for (const FormulaValue& v : flattened(a.rows(0)))
        out.append(FormulaRow{v});
    return FormulaValue::array(std::move(out));
}

FormulaValue fnToRow(FunctionArgs& a) {
    return FormulaValue::array(FormulaArray{flattened(a.rows(0))});
}

FormulaValue fnHStack(FunctionArgs& a) {
    QList<FormulaArray> grids;
    qsizetype height = 0;
    qint64 width = 0;
    for (int i = 0; i < a.count(); ++i) {
        grids.append(a.rows(i));
        height = std::max(height, grids.back().size());
        width += widestRow(grids.back());
    }
    if (height < 1)
        return notAvailable();
    if (!fits(height, width))
        return tooLarge();
    FormulaArray out(height);
    for (const FormulaArray& grid : grids) {
        for (qsizetype r = 0; r < height; ++r) {
            if (r < grid.size())
                out[r].append(grid[r]);
            else
                out[r].append(FormulaRow(firstRowWidth(grid)));
        }
    }
    return FormulaValue::array(std::move(out));
}

FormulaValue fnVStack(FunctionArgs& a) {
    QList<FormulaArray> grids;
    qsizetype width = 0;
    qint64 rows = 0;
    for (int i = 0; i < a.count(); ++i) {
        grids.append(a.rows(i));
        width = std::max(width, firstRowWidth(grids.back()));
        rows += grids.back().size();
    }
    if (rows == 0)
        return notAvailable();
    qint64 elements = 0;
    for (const FormulaArray& grid : grids) {
        for (const FormulaRow& row : grid)
            elements += std::max(row.size(), width);
    }
    if (elements > kCap)
        return tooLarge();
    FormulaArray out;
    out.reserve(rows);
    for (const FormulaArray& grid : grids) {
        for (FormulaRow row : grid) {
            if (row.size() < width)
                row.resize(width);
            out.append(std::move(row));
        }
    }
    return FormulaValue::array(std::move(out));
}

// The part of a list TAKE keeps (or DROP removes): the first n items for
// n > 0, the last |n| for n < 0, all for 0.
template <typename List> List cut(const List& list, qint64 n, bool take) {
    const qint64 size = list.size();
    if (n == 0)
        return list;
    const quint64 magnitude = n > 0 ? quint64(n) : quint64(-(n + 1)) + 1;
    const qint64 count = magnitude >= quint64(size) ? size : qint64(magnitude);
    if (take)
        return n > 0 ? list.first(count) : list.last(count);
    return n > 0 ? list.last(size - count) : list.first(size - count);
}

template <bool Take> FormulaValue takeOrDrop(FunctionArgs& a) {
    FormulaArray grid = a.rows(0);
    if (grid.isEmpty())
        return notAvailable();
    if (a.count() < 2)
        return FormulaValue::array(std::move(grid));
    const qint64 r = wholeOr(a, 1, 0);
    const qint64 c = a.count() >= 3 ? wholeOr(a, 2, 0) : 0;
    FormulaArray out = cut(grid, r, Take);
    if (c != 0) {
        for (FormulaRow& row : out)
            row = cut(row, c, Take);
    }
    if (out.isEmpty())
        return notAvailable();
    return FormulaValue::array(std::move(out));
}

FormulaValue fnExpand(FunctionArgs& a) {
    const FormulaArray grid = a.rows(0);
    const qint64 rows = a.count() >= 2 ? wholeOr(a, 1, 0) : grid.size();
    const qint64 columns = a.count() >= 3 ? wholeOr(a, 2, 0) : firstRowWidth(grid);
    if (rows < 0 || columns < 0)
        return valueError();
    if (rows > kCap || columns > kCap || !fits(rows, columns))
        return tooLarge();
    const FormulaValue filler = a.count() >= 4 ? a.value(3) : notAvailable();
    const qsizetype width = firstRowWidth(grid);
    FormulaArray out;
    out.reserve(rows);
    for (qint64 r = 0; r < rows; ++r) {
        FormulaRow row;
        row.reserve(columns);
        for (qint64 c = 0; c < columns; ++c) {
            const bool inside = r < grid.size() && c < width && c < grid[r].size();
            row.append(inside ? grid[r][c] : filler);
        }
        out.append(std::move(row));
    }
    return FormulaValue::array(std::move(out));
}

// The positions of CHOOSECOLS and CHOOSEROWS (arguments 1, 2, ...); those
// without a number are skipped.
QList<qint64> positions(const FunctionArgs& a) {
    QList<qint64> out;
    for (int i = 1; i < a.count(); ++i) {
        if (const auto n = a.number(i))
            out.append(saturated(*n));
    }
    return out;
}

FormulaValue fnChooseCols(FunctionArgs& a) {
    const FormulaArray grid = a.rows(0);
    if (grid.isEmpty())
        return notAvailable();
    const QList<qint64> picks = positions(a);
    if (!fits(grid.size(), picks.size()))
        return tooLarge();
    FormulaArray out;
    out.reserve(grid.size());
    for (const FormulaRow& row : grid) {
        FormulaRow chosen;
        chosen.reserve(picks.size());
        for (const qint64 p : picks) {
            if (p < 1)
                return valueError();
            chosen.append(p <= row.size() ? row[p - 1] : FormulaValue());
        }
        out.append(std::move(chosen));
    }
    return FormulaValue::array(std::move(out));
}

FormulaValue fnChooseRows(FunctionArgs& a) {
    const FormulaArray grid = a.rows(0);
    if (grid.isEmpty())
        return notAvailable();
    const QList<qint64> picks = positions(a);
    qint64 elements = 0;
    for (const qint64 p : picks)
        elements += p >= 1 && p <= grid.size() ? grid[p - 1].size() : firstRowWidth(grid);
    if (elements > kCap)
        return tooLarge();
    const auto rows = ValueFilters::pickRows(grid, picks);
    return rows ? FormulaValue::array(*rows) : FormulaValue(rows.error());
}

FormulaValue fnMakeArray(FunctionArgs& a) {
    const auto rowCount = a.number(0);
    const auto columnCount = rowCount ? a.number(1) : std::nullopt;
    if (!columnCount)
        return valueError();
    const qint64 rows = saturated(*rowCount);
    const qint64 columns = saturated(*columnCount);
    if (rows < 0 || columns < 0)
        return valueError();
    if (rows > kCap || columns > kCap || !fits(rows, columns))
        return tooLarge();
    FormulaArray out;
    out.reserve(rows);
    for (qint64 r = 0; r < rows; ++r) {
        FormulaRow row;
        row.reserve(columns);
        for (qint64 c = 0; c < columns; ++c)
            row.append(double(r * columns + c + 1));
        out.append(std::move(row));
    }
    return FormulaValue::array(std::move(out));
}

constexpr BuiltinFunction kRows[] = {
    {u"SEQUENCE", 0, 4, fnSequence},
    {u"TRANSPOSE", 1, 1, fnTranspose},
    {u"UNIQUE", 1, 3, fnUnique},
    {u"SORT", 1, 4, fnSort},
    {u"FILTER", 2, 3, fnFilter},
    {u"WRAPROWS", 2, 3, fnWrapRows},
    {u"WRAPCOLS", 2, 3, fnWrapCols},
    {u"TOCOL", 1, 3, fnToCol},
    {u"TOROW", 1, 3, fnToRow},
    {u"HSTACK", 0, BuiltinFunction::kAnyCount, fnHStack},
    {u"VSTACK", 0, BuiltinFunction::kAnyCount, fnVStack},
    {u"TAKE", 1, 3, takeOrDrop<true>},
    {u"DROP", 1, 3, takeOrDrop<false>},
    {u"EXPAND", 1, 4, fnExpand},
    {u"CHOOSECOLS", 1, BuiltinFunction::kAnyCount, fnChooseCols},
    {u"CHOOSEROWS", 1, BuiltinFunction::kAnyCount, fnChooseRows},
    {u"MAKEARRAY", 2, 3, fnMakeArray},
};

} // namespace

std::span<const BuiltinFunction> dynamicArrayFunctions() {
    return kRows;
}
