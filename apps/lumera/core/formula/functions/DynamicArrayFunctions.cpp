#include "formula/EvaluationBudget.h"
#include "formula/FormulaEvaluator.h"
#include "formula/FormulaLimits.h"
#include "formula/StringCache.h"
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
#include <span>
#include <vector>

// Functions that build, reshape, filter and sort arrays. Every result size is
// checked against the array cap before anything is allocated.

namespace {

constexpr qint64 kCap = FormulaLimits::kMaxBuiltElements;

FormulaValue valueError() {
    return FormulaError::InvalidValue;
}

FormulaValue notAvailable() {
    return FormulaError::NotAvailable;
}

// Past the cap: the whole formula's error, not one IFERROR may hide.
FormulaValue tooLarge(const FunctionArgs& a) {
    return a.evaluator().tooLarge();
}

// rows x columns within the cap (both non-negative) and what the formula
// may still hold.
bool fits(qint64 rows, qint64 columns) {
    return columns == 0 || (rows <= kCap / columns && EvaluationBudget::elementsFit(rows * columns));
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

// The array turned over: its columns become rows. An array without
// elements has no rows either way.
FormulaArray transposed(const FormulaArray& grid) {
    if (grid.elementCount() == 0)
        return {};
    FormulaArray out(grid.columnCount(), grid.rowCount());
    for (qsizetype r = 0; r < grid.rowCount(); ++r) {
        for (qsizetype c = 0; c < grid.columnCount(); ++c)
            out.set(c, r, grid.at(r, c));
    }
    return out;
}

// The rows of the grid at the given indexes, in that order.
FormulaArray pickedRows(const FormulaArray& grid, std::span<const qsizetype> indexes) {
    const qsizetype width = grid.columnCount();
    if (width == 0)
        return FormulaArray(qsizetype(indexes.size()), 0);
    QList<FormulaValue> values;
    values.reserve(qsizetype(indexes.size()) * width);
    for (const qsizetype i : indexes) {
        // Whole rows, a ragged array's short row padded.
        for (qsizetype c = 0; c < width; ++c)
            values.append(grid.at(i, c));
    }
    return FormulaArray(std::move(values), width);
}

// Rows kept by their key, each value told by its display text (so the
// number 1 and the text "1" are one key) and a row by its values: the first
// of each key, or only the keys that occur once. Each distinct value is
// read once: a long text many cells share (as stored) is told by place, so
// rows of long texts are hashed and compared by small numbers, not by
// their texts row after row.
FormulaArray uniqueRows(const FormulaArray& rows, bool exactlyOnce) {
    QHash<QString, qsizetype> idOfText;
    StringCache<qsizetype> idOfLongText;
    const auto idOf = [&](const FormulaValue& v) {
        const bool longText = v.isText() && v.textValue().size() >= StringCache<qsizetype>::kLongText;
        if (const qsizetype* stored = longText ? idOfLongText.find(v.textValue()) : nullptr)
            return *stored;
        const QString key = v.description();
        auto known = idOfText.constFind(key);
        if (known == idOfText.cend())
            known = idOfText.insert(key, idOfText.size());
        const qsizetype id = *known;
        if (longText)
            idOfLongText.insert(v.textValue(), id);
        return id;
    };
    std::vector<qsizetype> kinds(size_t(rows.rowCount()));
    std::vector<qsizetype> counts;
    QHash<QList<qsizetype>, qsizetype> kindOfRow;
    QList<qsizetype> ids;
    for (qsizetype r = 0; r < rows.rowCount(); ++r) {
        ids.clear();
        for (const FormulaValue& v : rows.row(r))
            ids.append(idOf(v));
        auto known = kindOfRow.find(ids);
        if (known == kindOfRow.end())
            known = kindOfRow.insert(ids, qsizetype(counts.size()));
        const qsizetype kind = *known;
        if (kind == qsizetype(counts.size()))
            counts.push_back(0);
        ++counts[size_t(kind)];
        kinds[size_t(r)] = kind;
    }
    std::vector<qsizetype> kept;
    std::vector<bool> seen(counts.size());
    for (qsizetype i = 0; i < rows.rowCount(); ++i) {
        const size_t kind = size_t(kinds[size_t(i)]);
        if (exactlyOnce ? counts[kind] == 1 : !seen[kind]) {
            kept.push_back(i);
            seen[kind] = true;
        }
    }
    return pickedRows(rows, kept);
}

// The text collation (TextUnits::collator) per thread, for the current
// default locale.
const QCollator& textCollator() {
    thread_local QLocale locale;
    thread_local QCollator collator = TextUnits::collator(locale);
    if (locale != QLocale()) {
        locale = QLocale();
        collator = TextUnits::collator(locale);
    }
    return collator;
}

// The positions of the keys in sort order: numbers ascending (a blank is the
// 0 it shows), then texts in the user's locale ignoring case, then every
// other value, all equal to each other. Stable; descending reverses the
// comparison, so equal keys keep their order either way. Each kind is sorted
// apart on compact entries of its own, texts through collation keys made once
// per value.
std::vector<qsizetype> sortOrder(const QList<FormulaValue>& keys, bool ascending) {
    std::vector<std::pair<double, qsizetype>> numbers;
    std::vector<qsizetype> texts;
    std::vector<qsizetype> others;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const FormulaValue& v = keys[i];
        if (v.isNumber())
            numbers.emplace_back(v.numberValue(), i);
        else if (v.isEmpty())
            numbers.emplace_back(0.0, i);
        else if (v.isText())
            texts.push_back(i);
        else
            others.push_back(i);
    }
    std::stable_sort(numbers.begin(), numbers.end(), [ascending](const auto& x, const auto& y) {
        return ascending ? x.first < y.first : y.first < x.first;
    });
    // One collation key per distinct text as stored: the cells that share a
    // long text share its key.
    std::vector<QCollatorSortKey> textKeys;
    std::vector<size_t> keyOfText;
    keyOfText.reserve(texts.size());
    StringCache<size_t> keyOfLongText;
    const QCollator& collator = textCollator();
    for (const qsizetype i : texts) {
        const QString& text = keys[i].textValue();
        const bool longText = text.size() >= StringCache<size_t>::kLongText;
        if (const size_t* known = longText ? keyOfLongText.find(text) : nullptr) {
            keyOfText.push_back(*known);
            continue;
        }
        keyOfText.push_back(textKeys.size());
        if (longText)
            keyOfLongText.insert(text, textKeys.size());
        textKeys.push_back(collator.sortKey(text));
    }
    // The keys are ordered once, each met once, and the texts by their
    // keys' ranks: two long texts down a column are compared once, not at
    // every step of the sort.
    std::vector<size_t> byKey(textKeys.size());
    std::iota(byKey.begin(), byKey.end(), size_t(0));
    std::sort(byKey.begin(), byKey.end(), [&](size_t x, size_t y) { return textKeys[x].compare(textKeys[y]) < 0; });
    std::vector<size_t> rank(textKeys.size());
    for (size_t k = 1; k < byKey.size(); ++k)
        rank[byKey[k]] = rank[byKey[k - 1]] + (textKeys[byKey[k - 1]].compare(textKeys[byKey[k]]) != 0 ? 1 : 0);
    std::vector<qsizetype> textOrder(texts.size());
    std::iota(textOrder.begin(), textOrder.end(), 0);
    std::stable_sort(textOrder.begin(), textOrder.end(), [&](qsizetype x, qsizetype y) {
        const size_t rx = rank[keyOfText[size_t(x)]], ry = rank[keyOfText[size_t(y)]];
        return ascending ? rx < ry : rx > ry;
    });
    std::vector<qsizetype> out;
    out.reserve(size_t(keys.size()));
    const auto addNumbers = [&] {
        for (const auto& n : numbers)
            out.push_back(n.second);
    };
    const auto addTexts = [&] {
        for (const qsizetype t : textOrder)
            out.push_back(texts[size_t(t)]);
    };
    if (ascending) {
        addNumbers();
        addTexts();
        out.insert(out.end(), others.begin(), others.end());
    } else {
        out.insert(out.end(), others.begin(), others.end());
        addTexts();
        addNumbers();
    }
    return out;
}

// The items reordered by their keys (see sortOrder).
FormulaArray sortedBy(const FormulaArray& items, const QList<FormulaValue>& keys, bool ascending) {
    return pickedRows(items, sortOrder(keys, ascending));
}

FormulaValue fnSequence(FunctionArgs& a) {
    const qint64 rows = wholeOr(a, 0, 1);
    const qint64 columns = wholeOr(a, 1, 1);
    const double start = a.number(2).value_or(1);
    const double step = a.number(3).value_or(1);
    if (rows < 1 || columns < 1)
        return valueError();
    if (!fits(rows, columns))
        return tooLarge(a);
    QList<FormulaValue> values;
    values.reserve(rows * columns);
    double value = start;
    for (qint64 i = 0; i < rows * columns; ++i) {
        values.append(value);
        value += step;
    }
    return FormulaValue::array(FormulaArray(std::move(values), columns));
}

FormulaValue fnTranspose(FunctionArgs& a) {
    const FormulaArray grid = a.rows(0);
    if (grid.isEmpty())
        return valueError();
    return FormulaValue::array(transposed(grid));
}

FormulaValue fnUnique(FunctionArgs& a) {
    // A whole column holds every row: its blank rows past the stored ones
    // give one blank row, however many the sheet stores.
    const bool byColumn = option(a, 1);
    const FormulaArray grid = byColumn ? a.rows(0) : a.distinctRows(0);
    if (grid.isEmpty())
        return valueError();
    const bool exactlyOnce = option(a, 2);
    if (!byColumn) {
        FormulaArray out = uniqueRows(grid, exactlyOnce);
        return out.isEmpty() ? notAvailable() : FormulaValue::array(std::move(out));
    }
    return FormulaValue::array(transposed(uniqueRows(transposed(grid), exactlyOnce)));
}

FormulaValue fnSort(FunctionArgs& a) {
    const FormulaArray grid = a.rows(0);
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
        if (position < 0) {
            keys.resize(items.rowCount());
            return keys;
        }
        keys.reserve(items.rowCount());
        for (qsizetype r = 0; r < items.rowCount(); ++r)
            keys.append(items.at(r, qsizetype(position)));
        return keys;
    };
    if (!byColumn) {
        const qint64 position = std::min<qint64>(index - 1, grid.columnCount() - 1);
        return FormulaValue::array(sortedBy(grid, keysAt(grid, position), ascending));
    }
    const FormulaArray columns = transposed(grid);
    const qint64 position = std::min<qint64>(index - 1, grid.rowCount() - 1);
    return FormulaValue::array(transposed(sortedBy(columns, keysAt(columns, position), ascending)));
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
    // Any array of the data's height: a range, or a condition computed over one.
    QList<FormulaValue> include;
    if (a.reference(1)) {
        include = a.values(1);
    } else if (const FormulaValue computed = a.arrayValue(1); computed.isArray()) {
        // The elements in reading order, as far as the data's rows reach.
        const FormulaArray& array = computed.arrayValue();
        const qsizetype count = std::min<qsizetype>(array.elementCount(), grid.rowCount());
        for (qsizetype i = 0; i < count; ++i)
            include.append(array.at(i / array.columnCount(), i % array.columnCount()));
    } else {
        include = {computed};
    }
    const std::optional<FormulaValue> ifEmpty = a.count() >= 3 ? std::optional(a.value(2)) : std::nullopt;
    std::vector<qsizetype> kept;
    const qsizetype rows = std::min(grid.rowCount(), include.size());
    for (qsizetype i = 0; i < rows; ++i) {
        if (includes(include[i]))
            kept.push_back(i);
    }
    if (kept.empty())
        return ifEmpty ? *ifEmpty : notAvailable();
    return FormulaValue::array(pickedRows(grid, kept));
}

FormulaValue fnWrapRows(FunctionArgs& a) {
    const auto count = a.number(1);
    if (!count)
        return valueError();
    QList<FormulaValue> values = a.values(0);
    const qint64 width = saturated(*count);
    if (width < 1)
        return valueError();
    if (values.isEmpty())
        return notAvailable();
    const qint64 rows = (values.size() + width - 1) / width;
    if (!fits(rows, width))
        return tooLarge(a);
    // The last row is padded with empty values.
    return FormulaValue::array(FormulaArray(std::move(values), qsizetype(width)));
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
        return tooLarge(a);
    FormulaArray out(height, columns);
    for (qsizetype i = 0; i < values.size(); ++i)
        out.set(i % height, i / height, values[i]);
    return FormulaValue::array(std::move(out));
}

FormulaValue fnToCol(FunctionArgs& a) {
    return FormulaValue::array(FormulaArray::column(a.rows(0).heldValues()));
}

FormulaValue fnToRow(FunctionArgs& a) {
    const QList<FormulaValue> values = a.rows(0).heldValues();
    FormulaArray out(1, values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        out.set(0, i, values[i]);
    return FormulaValue::array(std::move(out));
}

// `source` copied into `out` with its first element at (top, left).
void place(FormulaArray& out, const FormulaArray& source, qsizetype top, qsizetype left) {
    for (qsizetype r = 0; r < source.rowCount(); ++r) {
        for (qsizetype c = 0; c < source.columnCount(); ++c)
            out.set(top + r, left + c, source.at(r, c));
    }
}

FormulaValue fnHStack(FunctionArgs& a) {
    QList<FormulaArray> grids;
    qsizetype height = 0;
    qint64 width = 0;
    for (int i = 0; i < a.count(); ++i) {
        grids.append(a.rows(i));
        height = std::max(height, grids.back().rowCount());
        width += grids.back().columnCount();
    }
    if (height < 1)
        return notAvailable();
    if (!fits(height, width))
        return tooLarge(a);
    FormulaArray out(height, width);
    qsizetype left = 0;
    for (const FormulaArray& grid : grids) {
        place(out, grid, 0, left);
        left += grid.columnCount();
    }
    return FormulaValue::array(std::move(out));
}

FormulaValue fnVStack(FunctionArgs& a) {
    QList<FormulaArray> grids;
    qsizetype width = 0;
    qint64 rows = 0;
    for (int i = 0; i < a.count(); ++i) {
        grids.append(a.rows(i));
        width = std::max(width, grids.back().columnCount());
        rows += grids.back().rowCount();
    }
    if (rows == 0)
        return notAvailable();
    if (!fits(rows, width))
        return tooLarge(a);
    FormulaArray out(rows, width);
    qsizetype top = 0;
    for (const FormulaArray& grid : grids) {
        place(out, grid, top, 0);
        top += grid.rowCount();
    }
    return FormulaValue::array(std::move(out));
}

// The positions [begin, end) of `size` items that TAKE keeps (or DROP leaves):
// the first n items for n > 0, the last |n| for n < 0, all for 0.
std::pair<qsizetype, qsizetype> cut(qsizetype size, qint64 n, bool take) {
    if (n == 0)
        return {0, size};
    const quint64 magnitude = n > 0 ? quint64(n) : quint64(-(n + 1)) + 1;
    const qsizetype count = magnitude >= quint64(size) ? size : qsizetype(magnitude);
    if (take)
        return n > 0 ? std::pair<qsizetype, qsizetype>(0, count) : std::pair(size - count, size);
    return n > 0 ? std::pair(count, size) : std::pair<qsizetype, qsizetype>(0, size - count);
}

template <bool Take> FormulaValue takeOrDrop(FunctionArgs& a) {
    const FormulaArray grid = a.rows(0);
    if (grid.isEmpty())
        return notAvailable();
    if (a.count() < 2)
        return FormulaValue::array(grid);
    const auto [top, bottom] = cut(grid.rowCount(), wholeOr(a, 1, 0), Take);
    const auto [left, right] = cut(grid.columnCount(), a.count() >= 3 ? wholeOr(a, 2, 0) : 0, Take);
    if (bottom == top)
        return notAvailable();
    FormulaArray out(bottom - top, right - left);
    for (qsizetype r = top; r < bottom; ++r) {
        for (qsizetype c = left; c < right; ++c)
            out.set(r - top, c - left, grid.at(r, c));
    }
    return FormulaValue::array(std::move(out));
}

FormulaValue fnExpand(FunctionArgs& a) {
    const FormulaArray grid = a.rows(0);
    const qint64 rows = a.count() >= 2 ? wholeOr(a, 1, 0) : grid.rowCount();
    const qint64 columns = a.count() >= 3 ? wholeOr(a, 2, 0) : grid.columnCount();
    if (rows < 0 || columns < 0)
        return valueError();
    if (rows > kCap || columns > kCap || !fits(rows, columns))
        return tooLarge(a);
    const FormulaValue filler = a.count() >= 4 ? a.value(3) : notAvailable();
    FormulaArray out(rows, columns, filler);
    for (qsizetype r = 0; r < std::min<qint64>(rows, grid.rowCount()); ++r) {
        for (qsizetype c = 0; c < std::min<qint64>(columns, grid.columnCount()); ++c)
            out.set(r, c, grid.at(r, c));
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
    if (!fits(grid.rowCount(), picks.size()))
        return tooLarge(a);
    if (std::any_of(picks.begin(), picks.end(), [](qint64 p) { return p < 1; }))
        return valueError();
    FormulaArray out(grid.rowCount(), picks.size());
    for (qsizetype r = 0; r < grid.rowCount(); ++r) {
        for (qsizetype i = 0; i < picks.size(); ++i) {
            if (picks[i] <= grid.columnCount())
                out.set(r, i, grid.at(r, qsizetype(picks[i] - 1)));
        }
    }
    return FormulaValue::array(std::move(out));
}

FormulaValue fnChooseRows(FunctionArgs& a) {
    const FormulaArray grid = a.rows(0);
    if (grid.isEmpty())
        return notAvailable();
    const QList<qint64> picks = positions(a);
    if (!fits(picks.size(), grid.columnCount()))
        return tooLarge(a);
    const auto rows = ValueFilters::pickRows(grid, picks);
    return rows ? FormulaValue::array(*rows) : FormulaValue(rows.error());
}

// The LAMBDA of two parameters an argument is written as, or null.
const FormulaNode* lambdaOfTwo(const FunctionArgs& a, int i) {
    if (!a.has(i))
        return nullptr;
    const FormulaNode& n = a.node(i);
    if (n.kind() != FormulaNode::Kind::FunctionCall || n.name() != u"LAMBDA" || n.args().size() != 3)
        return nullptr;
    for (const FormulaNode& parameter : n.args().first(2)) {
        if (parameter.kind() != FormulaNode::Kind::FunctionCall || !parameter.isBareName())
            return nullptr;
    }
    return &n;
}

// Each element the LAMBDA's value for its 1-based row and column; without a
// third argument the numbers 1, 2, 3 ... in reading order.
FormulaValue fnMakeArray(FunctionArgs& a) {
    const auto rowCount = a.number(0);
    const auto columnCount = rowCount ? a.number(1) : std::nullopt;
    if (!columnCount)
        return valueError();
    const FormulaNode* lambda = lambdaOfTwo(a, 2);
    if (a.has(2) && !lambda)
        return valueError();
    const qint64 rows = saturated(*rowCount);
    const qint64 columns = saturated(*columnCount);
    if (rows < 0 || columns < 0)
        return valueError();
    if (rows > kCap || columns > kCap || !fits(rows, columns))
        return tooLarge(a);
    FormulaArray out(rows, columns);
    EvaluationBudget::Making making;
    for (qint64 r = 0; r < rows; ++r) {
        if (EvaluationBudget::passed())
            return tooLarge(a);
        for (qint64 c = 0; c < columns; ++c) {
            if (!lambda) {
                out.set(r, c, double(r * columns + c + 1));
                continue;
            }
            const FormulaEvaluator::Binding bindings[] = {{lambda->args()[0].name(), double(r + 1)},
                                                          {lambda->args()[1].name(), double(c + 1)}};
            FormulaValue v = a.evaluator().evaluateWith(lambda->args()[2], bindings, a.depth() + 1);
            // One value per element: a one-element array gives its element, a larger one no value.
            if (v.isArray())
                v = v.arrayValue().elementCount() == 1 ? v.arrayValue().at(0, 0) : valueError();
            if (v.isText() && !making.holdText(v.textValue().size()))
                return tooLarge(a);
            out.set(r, c, v.isEmpty() ? FormulaValue(0.0) : std::move(v));
        }
    }
    making.done();
    return FormulaValue::array(std::move(out));
}

constexpr BuiltinFunction kRows[] = {
    {u"SEQUENCE", 0, 4, fnSequence, u"v"},
    {u"TRANSPOSE", 1, 1, fnTranspose, u"a"},
    {u"UNIQUE", 1, 3, fnUnique, u"avv"},
    {u"SORT", 1, 4, fnSort, u"avvv"},
    {u"FILTER", 2, 3, fnFilter, u"aav"},
    {u"WRAPROWS", 2, 3, fnWrapRows, u"avv"},
    {u"WRAPCOLS", 2, 3, fnWrapCols, u"avv"},
    {u"TOCOL", 1, 3, fnToCol, u"avv"},
    {u"TOROW", 1, 3, fnToRow, u"avv"},
    {u"HSTACK", 0, BuiltinFunction::kAnyCount, fnHStack, u"a"},
    {u"VSTACK", 0, BuiltinFunction::kAnyCount, fnVStack, u"a"},
    {u"TAKE", 1, 3, takeOrDrop<true>, u"avv"},
    {u"DROP", 1, 3, takeOrDrop<false>, u"avv"},
    {u"EXPAND", 1, 4, fnExpand, u"avvv"},
    {u"CHOOSECOLS", 1, BuiltinFunction::kAnyCount, fnChooseCols, u"av"},
    {u"CHOOSEROWS", 1, BuiltinFunction::kAnyCount, fnChooseRows, u"av"},
    {u"MAKEARRAY", 2, 3, fnMakeArray, u"v"},
};

} // namespace

std::span<const BuiltinFunction> dynamicArrayFunctions() {
    return kRows;
}
