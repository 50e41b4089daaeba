#include "formula/CellResolver.h"
#include "formula/FormulaEvaluator.h"
#include "formula/functions/ApproximateMatch.h"
#include "formula/functions/DisplayTextMatcher.h"
#include "formula/functions/ExactKeyIndex.h"
#include "formula/functions/FunctionArgs.h"
#include "formula/functions/FunctionFamilies.h"
#include "formula/functions/NumberOrder.h"
#include "model/DecimalRounding.h"
#include "model/LumeraDocument.h"
#include "model/TextUnits.h"

#include <cmath>
#include <limits>
#include <vector>

// Lookups, selectors, reference measures and the reference builder. XLOOKUP,
// MATCH and XMATCH search flat value lists; VLOOKUP, HLOOKUP and INDEX read a
// range (written, named, or given by INDIRECT or INDEX) cell by cell and
// never outside it. ROW, COLUMN,
// ROWS and COLUMNS look at the reference as written, without evaluating it.

namespace {

// Exact lookups match texts without regard to case, as other programs do.
constexpr Qt::CaseSensitivity kExact = Qt::CaseInsensitive;

// The 0-based position of the first value of the range the key matches
// exactly (-1: none), through an index built once per calculation
// for a large range that cannot change; none when there is no such index and
// the caller must scan.
std::optional<qsizetype> indexedFind(const FunctionArgs& a, const CellRange& range, const FormulaValue& key) {
    if (!a.isStableRange(range))
        return std::nullopt;
    return ExactKeyIndex::kept(a.resolver(), range, kExact)->first(DisplayTextMatcher(key, kExact));
}

// The form of the numbers of a large range that cannot change, built once per
// calculation; null when there is none and the caller must scan.
std::shared_ptr<const NumberOrder> numberOrder(const FunctionArgs& a, const CellRange& range,
                                               NumberOrder::Form form) {
    if (!a.isStableRange(range))
        return nullptr;
    return NumberOrder::kept(a.resolver(), range, form);
}

// The same for a list argument.
std::shared_ptr<const NumberOrder> numberOrder(const FunctionArgs& a, int listArg, NumberOrder::Form form) {
    const auto range = a.listRange(listArg);
    return range ? numberOrder(a, *range, form) : nullptr;
}

// The 0-based position an approximate lookup finds for the key among the
// values of a range (-1: none), through the search kept for a large stable
// range.
qsizetype approximateFind(const FunctionArgs& a, const CellRange& range, const FormulaValue& key, bool descending) {
    const auto kind = ApproximateMatch::kindOf(key);
    if (!kind)
        return -1;
    if (a.isStableRange(range))
        return ApproximateMatch::kept(a.resolver(), range, *kind)->find(key, descending);
    return ApproximateMatch(a.resolver(), range, *kind).find(key, descending);
}

// Hands `consider` each of a list's values with its position; of the rows
// past the read values (an array's tail, alike) only the one that can be
// chosen: the first, or with `last` the last.
template <typename Consider>
void visitList(const FunctionArgs::AggregateSource& list, bool last, Consider&& consider) {
    for (qsizetype p = 0; p < list.values.size(); ++p)
        consider(list.values[p], p);
    const qsizetype tailRow = last ? qsizetype(list.pastRows) - 1 : 0;
    for (qsizetype c = 0; list.pastRows > 0 && c < list.pastRow.size(); ++c)
        consider(list.pastRow[c], list.values.size() + tailRow * list.pastRow.size() + c);
}

// The first of the largest numbers not above `target` (`below`), or of the
// smallest not below it, among a list's values of one kind (-1: none): its
// numbers, or its logical values as 1 and 0; blanks, texts and the other kind
// are never landed on. With `last` the last of them. The rows past the read
// values (an array's tail) read alike: only their first can be first, only
// their last last.
qsizetype nearestNumber(const FunctionArgs::AggregateSource& list, double target, bool below, bool last = false,
                        FormulaValue::Type kind = FormulaValue::Type::Number) {
    qsizetype found = -1;
    double best = 0;
    const auto consider = [&](const FormulaValue& v, qsizetype p) {
        if (v.type() != kind)
            return;
        const double x = kind == FormulaValue::Type::Bool ? (v.boolValue() ? 1 : 0) : v.numberValue();
        if (std::isnan(x))
            return;
        const int side = DecimalRounding::compare(x, target);
        if (below ? side > 0 : side < 0)
            return;
        const int gain = found < 0 ? 1 : below ? DecimalRounding::compare(x, best) : DecimalRounding::compare(best, x);
        if (gain > 0 || (last && gain == 0)) {
            found = p;
            best = x;
        }
    };
    visitList(list, last, consider);
    return found;
}

// The same for a key that reads as no number: the nearest among the list's
// texts, ordered without regard to case as the halving searches order them.
qsizetype nearestText(const FunctionArgs::AggregateSource& list, const QString& key, bool below, bool last) {
    const QString target = TextUnits::foldedForOrder(key);
    qsizetype found = -1;
    QString best;
    const auto consider = [&](const FormulaValue& v, qsizetype p) {
        if (!v.isText())
            return;
        const QString folded = TextUnits::foldedForOrder(v.textValue());
        const int side = TextUnits::compareCodePoints(folded, target);
        if (below ? side > 0 : side < 0)
            return;
        const int gain = found < 0 ? 1
                         : below  ? TextUnits::compareCodePoints(folded, best)
                                  : TextUnits::compareCodePoints(best, folded);
        if (gain > 0 || (last && gain == 0)) {
            found = p;
            best = folded;
        }
    };
    visitList(list, last, consider);
    return found;
}

// The next smaller (`below`) or next larger value than the key in a list
// (-1: none), among the values of the key's kind as the halving search takes
// them: a number among numbers, a text among texts, a logical value among
// logical values (a blank key is 0 among numbers).
qsizetype nearestValue(const FunctionArgs::AggregateSource& list, const FormulaValue& key, bool below,
                       bool last = false) {
    switch (key.type()) {
    case FormulaValue::Type::Number:
        return nearestNumber(list, key.numberValue(), below, last);
    case FormulaValue::Type::Empty:
        return nearestNumber(list, 0, below, last);
    case FormulaValue::Type::Bool:
        return nearestNumber(list, key.boolValue() ? 1 : 0, below, last, FormulaValue::Type::Bool);
    case FormulaValue::Type::Text:
        return nearestText(list, key.textValue(), below, last);
    default:
        return -1;
    }
}

// The number a key of the nearest searches seeks among numbers: its own, 0
// for a blank; none for a key of another kind.
std::optional<double> numberKey(const FormulaValue& key) {
    if (key.isNumber())
        return key.numberValue();
    if (key.isEmpty())
        return 0.0;
    return std::nullopt;
}

// The last position of a list's values the key matches (-1: none); of the
// rows past them (an array's tail, alike) the last stands for all.
qsizetype lastMatch(const FunctionArgs::AggregateSource& list, const DisplayTextMatcher& matcher) {
    const qsizetype width = list.pastRow.size();
    for (qsizetype c = width - 1; list.pastRows > 0 && c >= 0; --c) {
        if (matcher.matches(list.pastRow[c]))
            return list.values.size() + (qsizetype(list.pastRows) - 1) * width + c;
    }
    for (qsizetype p = list.values.size() - 1; p >= 0; --p) {
        if (matcher.matches(list.values[p]))
            return p;
    }
    return -1;
}

// The last position of `list` (argument `listArg`) equal to `key`: through
// the list's index where the call keeps one, as a call taken element by
// element over many keys does (the list is indexed once, not walked for
// each key), else walking back from its end.
qsizetype findLast(const FunctionArgs& a, int listArg, const FormulaValue& key,
                   const FunctionArgs::AggregateSource& list) {
    const DisplayTextMatcher matcher(key, kExact);
    if (const auto index = a.keptExactIndex(listArg, kExact))
        return index->last(matcher);
    return lastMatch(list, matcher);
}

// How XLOOKUP (its sixth argument) and XMATCH (its fourth) walk the list.
enum class Search { FirstToLast, LastToFirst, Ascending, Descending };

// 1 (or omitted) first to last, -1 last to first, 2 halving over a list in
// ascending order, -2 in descending order; any other value #VALUE!.
ArgResult<Search> searchMode(const FunctionArgs& a, int i) {
    if (!a.given(i))
        return Search::FirstToLast;
    const auto n = a.number(i);
    switch (n ? FunctionArgs::toInteger(*n).value_or(0) : 0) {
    case 1:
        return Search::FirstToLast;
    case -1:
        return Search::LastToFirst;
    case 2:
        return Search::Ascending;
    case -2:
        return Search::Descending;
    default:
        return FormulaError::InvalidValue;
    }
}

// What halving finds in a list argument in order: the key's own value (the
// first of equal ones), else for `nearest` -1 the next smaller value, for 1
// the next larger one, for 0 nothing. Only values of the key's kind take part
// (numbers among numbers, texts among texts without regard to case, logical
// values among logical values), as in the approximate lookups; over a list
// out of order, what halving finds there. The values of the kind are
// gathered once: for all the elements when the body runs once per element,
// for the calculation over a large stable range, else from `list`.
ApproximateMatch::Found halvingFind(const FunctionArgs& a, int listArg, const FunctionArgs::AggregateSource& list,
                                    const FormulaValue& key, int nearest, bool descending) {
    const auto kind = ApproximateMatch::kindOf(key);
    if (!kind)
        return {};
    std::shared_ptr<const ApproximateMatch> search = a.keptHalving(listArg, *kind);
    if (!search) {
        if (const auto range = a.listRange(listArg); range && a.isStableRange(*range))
            search = ApproximateMatch::kept(a.resolver(), *range, *kind);
    }
    if (!search)
        search = std::make_shared<ApproximateMatch>(list.values, *kind, list.pastRow, list.pastRows);
    return search->halve(key, descending, nearest);
}

// The first position of a list's values the key matches (-1: none); the
// rows past them (an array's tail) read alike, so their first stands for all.
qsizetype firstMatch(const FunctionArgs::AggregateSource& list, const DisplayTextMatcher& matcher) {
    for (qsizetype p = 0; p < list.values.size(); ++p) {
        if (matcher.matches(list.values[p]))
            return p;
    }
    for (qsizetype c = 0; list.pastRows > 0 && c < list.pastRow.size(); ++c) {
        if (matcher.matches(list.pastRow[c]))
            return list.values.size() + c;
    }
    return -1;
}

// The first position of a list argument the key matches exactly (-1: none).
// A row or column of cells is searched only as far as its sheet stores cells:
// past them every cell is blank, which no key matches. A large stable range
// is searched through its kept index, and so is any list when the body runs
// once per element; `list` (read when null) otherwise.
qsizetype findEqual(const FunctionArgs& a, int listArg, const FormulaValue& key,
                    const FunctionArgs::AggregateSource* list = nullptr) {
    const DisplayTextMatcher matcher(key, kExact);
    if (const auto range = a.listRange(listArg)) {
        const bool line = range->columnCount() == 1 || range->rowCount() == 1;
        const std::optional<CellRange> stored = line ? a.resolver().clipToStored(*range) : range;
        if (!stored)
            return -1;
        if (const auto p = indexedFind(a, *stored, key))
            return *p;
        if (const auto index = a.keptExactIndex(listArg, kExact))
            return index->first(matcher);
        if (line) {
            qsizetype p = 0, found = -1;
            a.resolver().visitValues(*stored, [&](const ValueView& v) {
                if (found < 0 && matcher.matches(v))
                    found = p;
                ++p;
            });
            return found;
        }
    } else if (const auto index = a.keptExactIndex(listArg, kExact)) {
        return index->first(matcher);
    }
    if (list)
        return firstMatch(*list, matcher);
    return firstMatch(a.aggregateValues(listArg), matcher);
}

// What XLOOKUP returns for the position its key was found at: of a return
// list, its value there (#REF! past its end); of a block as tall as a
// column of keys, its row there, and as wide as a row of keys, its column;
// a block of any other shape #VALUE!.
class ReturnBlock {
public:
    ReturnBlock(const FunctionArgs::AggregateSource& keys, const FunctionArgs::AggregateSource& results)
        : m_results(results) {
        const bool line = results.rows == 1 || results.columns == 1;
        if (!line && keys.columns == 1 && keys.rows == results.rows)
            m_across = results.columns;
        else if (!line && keys.rows == 1 && keys.columns == results.columns)
            m_down = results.rows;
        else
            m_valid = line;
    }
    bool isValid() const { return m_valid; }
    // The positions a match may lie at and still have something to return.
    qint64 count() const {
        if (m_across)
            return m_results.rows;
        if (m_down)
            return m_results.columns;
        return m_results.values.size() + m_results.pastCount();
    }
    FormulaValue at(qint64 p) const {
        if (!m_across && !m_down)
            return m_results.at(p).value_or(FormulaValue(FormulaError::InvalidReference));
        const qint64 n = m_across ? m_across : m_down;
        QList<FormulaValue> picked;
        picked.reserve(n);
        for (qint64 k = 0; k < n; ++k) {
            const qint64 flat = m_across ? p * m_across + k : k * m_results.columns + p;
            picked.append(m_results.at(flat).value_or(FormulaValue()));
        }
        return FormulaValue::array(m_across ? FormulaArray(std::move(picked), n) : FormulaArray::column(std::move(picked)));
    }

private:
    const FunctionArgs::AggregateSource& m_results;
    qint64 m_across = 0; // the width of the row returned
    qint64 m_down = 0;   // the height of the column returned
    bool m_valid = true;
};

// XLOOKUP: exact, then for mode -1 or 1 the next smaller or larger value
// (mode 2, without wildcards, exact); not found: the fourth argument, or #N/A
// when it is left out or empty. The sixth argument says how the list is
// searched: from its first value, from its last, or halving over values in
// order. An error as the key is the answer.
FormulaValue fnXLookup(FunctionArgs& a) {
    if (a.isMissing(1) || a.isMissing(2))
        return FormulaError::InvalidValue;
    const FormulaValue lookup = a.value(0);
    if (lookup.isError())
        return lookup;
    // Searched lists, not array results: read up to the aggregate limit, so a
    // whole column of a full sheet is searched too; an array computed over
    // whole columns is searched in the rows its sheets store, its tail once.
    const FunctionArgs::AggregateSource keys = a.aggregateValues(1);
    const FunctionArgs::AggregateSource results = a.aggregateValues(2);
    const ReturnBlock block(keys, results);
    if (!block.isValid())
        return FormulaError::InvalidValue;
    const std::optional<FormulaValue> notFound = a.given(3) ? std::optional(a.value(3)) : std::nullopt;
    double mode = 0;
    if (a.count() >= 5)
        mode = a.number(4).value_or(0);
    const auto search = searchMode(a, 5);
    if (!search)
        return search.error();
    const qint64 resultCount = block.count();
    const FormulaValue missing = notFound ? *notFound : FormulaValue(FormulaError::NotAvailable);
    const bool nearest = mode == -1 || mode == 1;
    const auto nearestResult = [&](qsizetype p) { return p >= 0 && p < resultCount ? block.at(p) : missing; };

    if (*search == Search::Ascending || *search == Search::Descending) {
        const auto found = halvingFind(a, 1, keys, lookup, nearest ? int(mode) : 0, *search == Search::Descending);
        if (found.position >= 0 && (found.exact || found.position < resultCount))
            return block.at(found.position);
        return missing;
    }
    if (*search == Search::LastToFirst) {
        if (const qsizetype p = findLast(a, 1, lookup, keys); p >= 0)
            return block.at(p);
        return nearestResult(nearest ? nearestValue(keys, lookup, mode == -1, true) : -1);
    }
    if (const qsizetype p = findEqual(a, 1, lookup, &keys); p >= 0)
        return block.at(p);
    if (!nearest)
        return missing;
    const auto target = numberKey(lookup);
    if (const auto order = target ? numberOrder(a, 1, NumberOrder::Form::Sorted) : nullptr)
        return nearestResult(order->nearest(*target, mode == -1));
    return nearestResult(nearestValue(keys, lookup, mode == -1));
}

// The 0-based column (row) a table lookup returns from a table `width` wide.
ArgResult<qint64> tableOffset(const FunctionArgs& a, qint64 width) {
    const auto index = a.number(2);
    if (!index || !(*index >= 1))
        return FormulaError::InvalidValue;
    const auto whole = FunctionArgs::toInteger(*index);
    if (!whole || *whole > width)
        return FormulaError::InvalidReference;
    return *whole - 1;
}

// Whether a table lookup matches exactly (its fourth argument FALSE or 0).
bool exactTableLookup(const FunctionArgs& a) {
    if (a.count() < 4)
        return false;
    const FormulaValue flag = a.value(3);
    const auto b = flag.asBool();
    const auto n = flag.asNumber();
    return (b && !*b) || (!b && n && *n == 0);
}

// VLOOKUP and HLOOKUP over an array (an inline constant, or a table computed
// by the formula).
template <bool Vertical> FormulaValue arrayTableLookup(const FunctionArgs& a, const FormulaValue& lookup) {
    const FormulaValue table = a.value(1);
    if (table.isError())
        return table;
    if (!table.isArray())
        return FormulaError::InvalidValue;
    const FormulaArray& grid = table.arrayValue();
    const auto offset = tableOffset(a, Vertical ? grid.columnCount() : grid.rowCount());
    if (!offset)
        return offset.error();
    const auto cellAt = [&](qsizetype step, qsizetype across) {
        const qsizetype r = Vertical ? step : across, c = Vertical ? across : step;
        return c < grid.rowLength(r) ? grid.at(r, c) : FormulaValue(FormulaError::NotAvailable);
    };
    QList<FormulaValue> keys;
    // The rows of a tail (a whole column's past the stored ones) read alike:
    // the first of them stands for all, so the search reads what is held.
    const qsizetype held = Vertical ? std::min(grid.rowCount(), grid.heldRows()) : grid.columnCount();
    const qsizetype tailRows = Vertical ? grid.rowCount() - held : 0;
    keys.reserve(held);
    for (qsizetype step = 0; step < held; ++step)
        keys.append(cellAt(step, 0));
    const FormulaRow tailKey = tailRows > 0 ? FormulaRow{cellAt(held, 0)} : FormulaRow();
    qsizetype p = -1;
    if (exactTableLookup(a)) {
        const DisplayTextMatcher key(lookup, kExact);
        for (qsizetype step = 0; step < held + (tailRows > 0 ? 1 : 0) && p < 0; ++step) {
            if (key.matches(step < held ? keys[step] : tailKey[0]))
                p = step;
        }
    } else if (const auto kind = ApproximateMatch::kindOf(lookup)) {
        p = ApproximateMatch(keys, *kind, tailKey, tailRows).find(lookup, false);
    }
    return p < 0 ? FormulaValue(FormulaError::NotAvailable) : cellAt(p, *offset);
}

// VLOOKUP walks down the first column, HLOOKUP along the first row.
template <bool Vertical> FormulaValue tableLookup(FunctionArgs& a) {
    const FormulaValue lookup = a.value(0);
    // An error as the key is the answer, in either match.
    if (lookup.isError())
        return lookup;
    // A table of cells: a range, a defined name of one, or INDIRECT or INDEX
    // naming one; anything else is a table of values.
    const std::optional<CellRange> table = a.reference(1);
    if (!table)
        return a.forcedError() ? FormulaValue(*a.forcedError()) : arrayTableLookup<Vertical>(a, lookup);
    const CellRange range = *table;
    const auto whole = tableOffset(a, Vertical ? range.columnCount() : range.rowCount());
    if (!whole)
        return whole.error();
    const int offset = int(*whole);
    const bool exact = exactTableLookup(a);

    const CellResolver& cells = a.resolver();
    const int first = Vertical ? range.top() : range.left();
    const int last = Vertical ? range.bottom() : range.right();
    const auto cellAt = [&](int step, int across) {
        return Vertical ? cells.cellValue(CellRef{range.left() + across, step, range.sheet()})
                        : cells.cellValue(CellRef{step, range.top() + across, range.sheet()});
    };

    const CellRange keys = Vertical ? CellRange{CellRef{range.left(), first, range.sheet()},
                                                CellRef{range.left(), last, range.sheet()}}
                                    : CellRange{CellRef{first, range.top(), range.sheet()},
                                                CellRef{last, range.top(), range.sheet()}};
    if (exact) {
        // Past the cells the sheet stores every key cell is blank, which no
        // key matches: a whole column is searched only as far as its rows go.
        const std::optional<CellRange> stored = cells.clipToStored(keys);
        if (!stored)
            return FormulaError::NotAvailable;
        if (const auto p = indexedFind(a, *stored, lookup))
            return *p < 0 ? FormulaValue(FormulaError::NotAvailable) : cellAt(first + int(*p), offset);
        const DisplayTextMatcher key(lookup, kExact);
        const int end = Vertical ? stored->bottom() : stored->right();
        for (int step = first; step <= end; ++step) {
            if (key.matches(cellAt(step, 0)))
                return cellAt(step, offset);
        }
        return FormulaError::NotAvailable;
    }
    // A sorted first column (row) assumed: the last key not above the
    // lookup value among the keys of its kind.
    const qsizetype p = approximateFind(a, keys, lookup, false);
    return p < 0 ? FormulaValue(FormulaError::NotAvailable) : cellAt(first + int(p), offset);
}

// Type 0: the first equal display text; 1 (or above): the last value not
// above the lookup value in a list sorted ascending; below 0: the last not
// below it in a list sorted descending (values of other kinds stepped over).
FormulaValue fnMatch(FunctionArgs& a) {
    if (a.isMissing(1))
        return FormulaError::InvalidValue;
    const FormulaValue lookup = a.value(0);
    // An error as the key is the answer, never an error cell found.
    if (lookup.isError())
        return lookup;
    const double type = std::trunc(a.number(2, 1));
    if (type == 0) {
        const qsizetype p = findEqual(a, 1, lookup);
        return p < 0 ? FormulaValue(FormulaError::NotAvailable) : FormulaValue(qint64(p + 1));
    }
    // Any positive type reads the list as ascending, as other programs do.
    const bool descending = type < 0;
    qsizetype found = -1;
    if (const auto range = a.listRange(1)) {
        found = approximateFind(a, *range, lookup, descending);
    } else if (const auto kind = ApproximateMatch::kindOf(lookup)) {
        const FunctionArgs::AggregateSource list = a.aggregateValues(1);
        found = ApproximateMatch(list.values, *kind, list.pastRow, list.pastRows).find(lookup, descending);
    }
    if (found < 0)
        return FormulaError::NotAvailable;
    return qint64(found + 1);
}

// Mode 0 (and 2, without wildcards): the first equal display text; -1 and 1:
// that, else the first of the next smaller (larger) values, numbers among
// numbers and texts among texts. The fourth argument says how the list is
// searched, as XLOOKUP's sixth: from the last value the last of them, or
// halving over values in order. An error as the key is the answer.
FormulaValue fnXMatch(FunctionArgs& a) {
    if (a.isMissing(1))
        return FormulaError::InvalidValue;
    const FormulaValue lookup = a.value(0);
    if (lookup.isError())
        return lookup;
    const double mode = a.count() >= 3 ? std::trunc(a.number(2).value_or(0)) : 0;
    const auto search = searchMode(a, 3);
    if (!search)
        return search.error();
    const bool exact = mode == 0 || mode == 2;
    const auto position = [](qsizetype p) {
        return p < 0 ? FormulaValue(FormulaError::NotAvailable) : FormulaValue(qint64(p + 1));
    };
    const bool below = mode == -1;
    switch (*search) {
    case Search::Ascending:
    case Search::Descending:
        return position(halvingFind(a, 1, a.aggregateValues(1), lookup, exact ? 0 : below ? -1 : 1,
                                    *search == Search::Descending)
                            .position);
    case Search::LastToFirst: {
        const FunctionArgs::AggregateSource list = a.aggregateValues(1);
        const qsizetype p = findLast(a, 1, lookup, list);
        return position(exact || p >= 0 ? p : nearestValue(list, lookup, below, true));
    }
    case Search::FirstToLast:
        break;
    }
    if (const qsizetype p = findEqual(a, 1, lookup); exact || p >= 0)
        return position(p);
    const auto target = numberKey(lookup);
    if (const auto order = target ? numberOrder(a, 1, NumberOrder::Form::Sorted) : nullptr)
        return position(order->nearest(*target, below));
    return position(nearestValue(a.aggregateValues(1), lookup, below));
}

// One cell of the range by 1-based row and column, or with 0 for the row
// (column) every row (column); nothing outside it. INDEX of a reference reads
// its cells (several only in an array formula: elsewhere, where one value is
// asked, the one in the formula's row or column); of any other expression,
// computed as an array in any formula ((A2:A9="East")*B2:B9), its elements.
// A single row or column takes the one position given as its index.
FormulaValue fnIndex(FunctionArgs& a) {
    const std::optional<CellRange> range =
        a.node(0).kind() == FormulaNode::Kind::Literal ? std::nullopt : a.reference(0);
    if (range) {
        const auto at = a.indexBlock(range->rowCount(), range->columnCount());
        if (!at)
            return at.error();
        const FunctionArgs::IndexBlock& block = *at;
        const CellRef first{range->left() + int(block.left), range->top() + int(block.top), range->sheet()};
        if (block.isSingle())
            return a.resolver().cellValue(first);
        const CellRange cells{first, CellRef{first.col + int(block.columns - 1),
                                             first.row + int(block.rows - 1), range->sheet()}};
        if (!a.evaluator().elementWise())
            return a.evaluator().atFormulaCell(cells);
        return a.evaluator().rangeArray(cells);
    }
    const FormulaValue v = a.value(0);
    if (v.isError())
        return v;
    const FormulaArray rows = v.isArray() ? v.arrayValue() : FormulaArray(1, 1, v);
    const auto at = a.indexBlock(rows.rowCount(), rows.columnCount());
    if (!at)
        return at.error();
    const FunctionArgs::IndexBlock& block = *at;
    // A ragged array's short row has no element past its end.
    const auto element = [&](qsizetype r, qsizetype c) {
        return c < rows.rowLength(r) ? rows.at(r, c) : FormulaValue(FormulaError::NotAvailable);
    };
    if (block.isSingle())
        return element(qsizetype(block.top), qsizetype(block.left));
    if (block.rows == rows.rowCount() && block.columns == rows.columnCount())
        return v;
    // A whole column keeps the array's tail as its own.
    const qsizetype held = block.rows == rows.rowCount() ? rows.heldRows() : block.rows;
    return FormulaEvaluator::arrayOf(
        block.rows, block.columns,
        [&](qsizetype r, qsizetype c) { return element(qsizetype(block.top) + r, qsizetype(block.left) + c); },
        held);
}

// The position of the argument an index picks; none for an index that is no
// number from 1 to the count of choices.
std::optional<int> pickedBy(const FunctionArgs& a, const FormulaValue& index) {
    const auto k = index.asNumber();
    if (!k || !(*k >= 1) || *k >= double(a.count()))
        return std::nullopt;
    return int(*k);
}

// The argument an index picks whole; an index that is an error is the answer.
FormulaValue pick(FunctionArgs& a, const FormulaValue& index) {
    if (index.isError())
        return index;
    const std::optional<int> k = pickedBy(a, index);
    return k ? a.value(*k) : FormulaValue(FormulaError::InvalidValue);
}

FormulaValue fnChoose(FunctionArgs& a) {
    return pick(a, a.value(0));
}

// An array of indexes picks element by element from the arguments, read as
// arrays (CHOOSE({1,2},B1:B9,A1:A9) puts two columns side by side): in an
// array formula any array, in any formula an array constant or an array an
// operator or a function computed for the index. One index picks its
// argument whole.
FormulaValue fnChooseEach(FunctionArgs& a) {
    if (a.evaluator().elementWise())
        return a.value(0).isArray() ? a.overElements(fnChoose) : fnChoose(a);
    const FormulaValue indexes = a.value(0);
    if (!indexes.isArray())
        return pick(a, indexes);
    QList<FormulaValue> operands{indexes};
    qsizetype rows = 1, cols = 1;
    for (int k = 0; k < a.count(); ++k) {
        if (k)
            operands.append(a.arrayValue(k));
        const auto [r, c] = FormulaEvaluator::shapeOf(operands[k]);
        rows = std::max(rows, r);
        cols = std::max(cols, c);
    }
    const qsizetype held = FormulaEvaluator::heldRows({operands.constData(), size_t(operands.size())}, rows);
    if (!a.evaluator().withinLimits(rows, cols, held))
        return FormulaError::InvalidNumber;
    return FormulaEvaluator::arrayOf(
        rows, cols,
        [&](qsizetype r, qsizetype c) -> FormulaValue {
            const FormulaValue index = FormulaEvaluator::elementAt(indexes, r, c);
            if (index.isError())
                return index;
            const std::optional<int> k = pickedBy(a, index);
            return k ? FormulaEvaluator::elementAt(operands[*k], r, c) : FormulaValue(FormulaError::InvalidValue);
        },
        held);
}

// Where the first argument lies, for the functions that measure a reference:
// a reference, or of cells across several sheets those of the first sheet.
std::optional<CellRange> placeOf(const FunctionArgs& a) {
    if (const std::optional<CellRange> range = a.reference(0))
        return range;
    const std::optional<FunctionArgs::Areas> areas = a.areas(0);
    if (!areas || areas->size() < 2 ||
        areas->front().sheet().compare(areas->back().sheet(), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return areas->front();
}

// ROW and COLUMN: of the reference as written (in an array formula, one
// number per row or column of a range), or of the formula's own cell.
template <bool Row> FormulaValue position(FunctionArgs& a) {
    if (!a.has(0)) {
        const std::optional<CellRef> self = a.evaluator().formulaCell();
        return self ? (Row ? self->row : self->col) + 1 : 1;
    }
    const std::optional<CellRange> range = placeOf(a);
    if (!range)
        return FormulaError::InvalidValue;
    const int first = Row ? range->top() : range->left();
    const int last = Row ? range->bottom() : range->right();
    if (!a.evaluator().elementWise() || first == last)
        return first + 1;
    QList<FormulaValue> numbers;
    numbers.reserve(last - first + 1);
    for (int n = first; n <= last; ++n)
        numbers.append(FormulaValue(n + 1));
    const qsizetype count = numbers.size();
    return FormulaValue::array(Row ? FormulaArray::column(std::move(numbers))
                                   : FormulaArray(std::move(numbers), count));
}

// INDIRECT: the cells its text names: one cell's value; a range as a range
// reads where it stands (element by element in an array formula, alone its
// cell in the formula's row or column). Any other text gives #REF!. Several
// texts give the array of the values of the cells each names (#VALUE! when
// one names several cells); the criteria functions and N read them as
// references, one at a time.
FormulaValue fnIndirect(FunctionArgs& a) {
    FormulaValue texts;
    const std::optional<CellRange> range = a.referenceNamedBy(0, &texts);
    if (texts.isArray()) {
        const std::optional<bool> a1 = a.has(1) ? a.boolean(1) : std::optional<bool>(true);
        if (!a1 || !*a1)
            return FormulaError::InvalidReference;
        const FormulaArray& list = texts.arrayValue();
        bool several = false;
        FormulaValue values = FormulaEvaluator::arrayOf(
            list.rowCount(), list.columnCount(),
            [&](qsizetype r, qsizetype c) -> FormulaValue {
                const FormulaValue text = FormulaEvaluator::elementAt(texts, r, c);
                if (text.isError())
                    return text;
                const std::optional<CellRange> named = a.rangeNamed(text.asText());
                if (!named)
                    return FormulaError::InvalidReference;
                a.resolver().noteComputedReference(*named);
                several = several || !named->isSingleCell();
                return a.resolver().cellValue(named->start);
            },
            list.heldRows());
        return several ? FormulaValue(FormulaError::InvalidValue) : values;
    }
    if (!range)
        return FormulaError::InvalidReference;
    a.resolver().noteComputedReference(*range);
    if (a.evaluator().elementWise() && !range->isSingleCell())
        return a.evaluator().rangeArray(*range);
    return a.evaluator().atFormulaCell(*range);
}

// The texts INDIRECT is given, when they are several: it then makes a list
// of references, as large as the texts.
std::optional<FormulaArray> indirectTexts(const FunctionArgs& a, int i) {
    const FormulaNode& n = a.node(i);
    if (n.kind() != FormulaNode::Kind::FunctionCall || n.name() != u"INDIRECT" || !n.function() ||
        n.args().empty() || a.depth() >= FormulaEvaluator::kMaxDepth)
        return std::nullopt;
    const FunctionArgs indirect(a.evaluator(), n.name(), n.args(), a.depth() + 1, n.function());
    const FormulaValue texts = indirect.value(0);
    if (!texts.isArray() || texts.arrayValue().elementCount() == 1)
        return std::nullopt;
    return texts.arrayValue();
}

// ROWS and COLUMNS: the size of a reference as written, or of a list of
// references, or of an array result; 1 for a single value.
template <bool Rows> FormulaValue extent(FunctionArgs& a) {
    if (!a.has(0))
        return 1;
    if (const std::optional<FormulaArray> texts = indirectTexts(a, 0))
        return Rows ? qint64(texts->rowCount()) : qint64(texts->columnCount());
    if (a.node(0).kind() != FormulaNode::Kind::Literal) {
        if (const std::optional<CellRange> range = placeOf(a))
            return Rows ? range->rowCount() : range->columnCount();
    }
    const FormulaValue v = a.value(0);
    if (v.isError())
        return v;
    if (!v.isArray())
        return 1;
    const FormulaArray& array = v.arrayValue();
    return Rows ? qint64(array.rowCount()) : qint64(array.isEmpty() ? 0 : array.rowLength(0));
}

// "$C$5", "C$5", "$C5" or "C5" by the kind 1, 2, 3 or 4, or 5 to 8 (1 when
// omitted or left empty); a row or column below 1 or another kind is #VALUE!.
FormulaValue fnAddress(FunctionArgs& a) {
    const auto row = a.number(0);
    const auto column = row ? a.number(1) : std::nullopt;
    if (!column)
        return FormulaError::InvalidValue;
    const auto r = FunctionArgs::toInteger(*row);
    const auto c = FunctionArgs::toInteger(*column);
    if (!r || !c || *r < 1 || *c < 1 || *c > std::numeric_limits<int>::max())
        return FormulaError::InvalidValue;
    const QString letters = LumeraDocument::columnLetter(int(*c - 1));
    if (letters.isEmpty())
        return FormulaError::InvalidValue;
    qint64 kind = 1;
    if (a.given(2)) {
        kind = FunctionArgs::toInteger(a.number(2, 1)).value_or(0);
    }
    if (kind >= 5 && kind <= 8)
        kind -= 4;
    const QString rowText = QString::number(*r);
    switch (kind) {
    case 1:
        return u'$' + letters + u'$' + rowText;
    case 2:
        return letters + u'$' + rowText;
    case 3:
        return u'$' + letters + rowText;
    case 4:
        return letters + rowText;
    default:
        return FormulaError::InvalidValue;
    }
}

constexpr int kAny = BuiltinFunction::kAnyCount;

constexpr BuiltinFunction kLookupFunctions[] = {
    {u"XLOOKUP", 3, 6, overElementsAt<fnXLookup, argumentsAt({0, 4, 5})>, u"vaavvv", FormulaError::WrongArgumentCount},
    {u"VLOOKUP", 3, 4, overElementsAt<tableLookup<true>, argumentsAt({0, 2, 3})>, u"vavv"},
    {u"HLOOKUP", 3, 4, overElementsAt<tableLookup<false>, argumentsAt({0, 2, 3})>, u"vavv"},
    {u"MATCH", 2, 3, overElements<fnMatch, 0, 2>, u"vav"},
    {u"XMATCH", 2, 4, overElementsAt<fnXMatch, argumentsAt({0, 2, 3})>, u"vav"},
    {u"INDEX", 2, 3, overElements<fnIndex, 1>, u"bv"},
    {u"CHOOSE", 2, kAny, fnChooseEach, u"vr"},
    {u"INDIRECT", 1, 2, fnIndirect, u"v", FormulaError::InvalidValue, true, true},
    {u"ROW", 0, 1, position<true>, u"r"},
    {u"COLUMN", 0, 1, position<false>, u"r"},
    {u"ROWS", 0, 1, extent<true>, u"r"},
    {u"COLUMNS", 0, 1, extent<false>, u"r"},
    {u"ADDRESS", 2, 3, overElements<fnAddress>, u"v"},
};

} // namespace

std::span<const BuiltinFunction> lookupFunctions() {
    return kLookupFunctions;
}
