/*
 * Turns a sequence of values into sorted numbers and position lists, then answers first, last and
 * all-matches questions from them. Both constructors feed build(), which makes one pass over the
 * values and then lays out the arrays that the const queries read, so nothing is added afterwards.
 * A query asks numbersOf() for a span of numbers and groupsOf() for groups of other values, and
 * combines the positions of the two. Repeated tail rows stay outside those arrays: each query
 * tests the key against one row and works out the positions by arithmetic.
 */
#include "formula/functions/ExactKeyIndex.h"

#include "formula/CellResolver.h"
#include "formula/FormulaLimits.h"
#include "formula/functions/DisplayTextMatcher.h"
#include "model/DecimalRounding.h"
#include "model/TextUnits.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

namespace {

// Orders numbers as they compare (-0 just below 0, both the same number).
quint64 orderKey(double x) {
    const quint64 bits = std::bit_cast<quint64>(x);
    // Read as integers, negative doubles grow as their value falls, so their bits are inverted;
    // the others get the top bit set, which puts them above every negative. Thus -0 becomes
    // 0x7FFF...F and 0 becomes 0x8000...0, next to each other.
    return (bits >> 63) ? ~bits : bits | (quint64(1) << 63);
}

} // namespace

// Different texts can share a hash, so each entry under it is compared in full before its group is
// accepted. The comparison follows m_cs, as the caller's canonicalHash does; the two must agree or
// equal texts would land in separate groups.
std::optional<quint32> ExactKeyIndex::longGroup(const QString& shown, size_t hash) const {
    const auto same = m_cs == Qt::CaseSensitive ? &TextUnits::canonicalEquals : &TextUnits::canonicalEqualsIgnoreCase;
    for (auto it = m_longGroups.constFind(hash); it != m_longGroups.cend() && it.key() == hash; ++it)
        if (same(it->first, shown))
            return it->second;
    return std::nullopt;
}

ExactKeyIndex::ExactKeyIndex(const CellResolver& cells, const CellRange& range, Qt::CaseSensitivity cs)
    : m_cs(cs) {
    // The count only sizes build()'s reservations, so capping it keeps a huge range from reserving
    // memory for cells it may not hold; the positions come from the values actually visited.
    build([&](const CellResolver::ValueVisitor& visit) { cells.visitValues(range, visit); },
          std::min<qint64>(range.cellCount(), FormulaLimits::kMaxAggregateCells));
}

ExactKeyIndex::ExactKeyIndex(const QList<FormulaValue>& values, Qt::CaseSensitivity cs, const FormulaRow& tail,
                             qint64 tailRows)
    : m_cs(cs), m_tail(tailRows > 0 ? tail : FormulaRow()), m_tailRows(tailRows > 0 ? tailRows : 0) {
    build(
        [&](const CellResolver::ValueVisitor& visit) {
            for (const FormulaValue& v : values)
                visit(ValueView(v));
        },
        values.size());
}

void ExactKeyIndex::build(const std::function<void(const CellResolver::ValueVisitor&)>& feed, qint64 count) {
    std::vector<quint32> numberPositions;
    // Group and position of each value that is no number.
    std::vector<std::pair<quint32, quint32>> others;
    // The indexes here are the group numbers, so the three entries must stay in step with kBlanks,
    // kFalse and kTrue. A new text takes the current size as its group and then adds an entry: the
    // first one becomes group 3.
    std::vector<quint32> sizes{0, 0, 0}; // the blank values' group, FALSE's and TRUE's first
    qint64 textBytes = 0;
    bool inOrder = true;
    const size_t expected = size_t(count);
    m_numbers.reserve(expected);
    numberPositions.reserve(expected);
    quint32 p = 0;
    feed([&](const ValueView& v) {
        switch (v.type()) {
        case FormulaValue::Type::Number:
            // NaN equals nothing.
            if (!std::isnan(v.numberValue())) {
                // Compared by orderKey rather than by <, so a 0 followed by -0 also counts as out
                // of order and the check agrees with the sort below.
                if (!m_numbers.empty() && orderKey(m_numbers.back()) > orderKey(v.numberValue()))
                    inOrder = false;
                m_numbers.push_back(v.numberValue());
                numberPositions.push_back(p);
            }
            break;
        case FormulaValue::Type::Empty:
            others.emplace_back(kBlanks, p);
            ++sizes[kBlanks];
            break;
        case FormulaValue::Type::Bool: {
            const quint32 group = v.boolValue() ? kTrue : kFalse;
            others.emplace_back(group, p);
            ++sizes[group];
            break;
        }
        default: {
            // Values of the remaining kinds are filed under their description, so they share a
            // group with a text that reads the same.
            const QString shown = v.type() == FormulaValue::Type::Text ? v.textValue() : v.description();
            const bool longText = shown.size() >= StringCache<quint32>::kLongText;
            // A long text met before in the same spelling gets its group here, which skips making
            // its canonical form again.
            const quint32* known = longText ? m_longTexts.find(shown) : nullptr;
            quint32 group;
            if (known) {
                group = *known;
            } else {
                const QString key = TextUnits::canonicalForm(shown, m_cs);
                if (key.size() >= TextUnits::kLongText) {
                    // A long text is grouped by what is kept of it: its hash
                    // and group, never read again for each text met.
                    const size_t hash = TextUnits::canonicalHash(shown, m_cs);
                    if (const std::optional<quint32> found = longGroup(shown, hash)) {
                        group = *found;
                    } else {
                        group = quint32(sizes.size());
                        m_longGroups.insert(hash, {shown, group});
                        sizes.push_back(0);
                        textBytes += 2 * key.size();
                    }
                } else {
                    auto it = m_texts.find(key);
                    if (it == m_texts.end()) {
                        it = m_texts.insert(key, quint32(sizes.size()));
                        sizes.push_back(0);
                        textBytes += 2 * key.size();
                    }
                    group = *it;
                }
                // The test is on the stored length, not the canonical one, so texts from either
                // branch above are remembered.
                if (longText)
                    m_longTexts.insert(shown, group);
            }
            others.emplace_back(group, p);
            ++sizes[group];
            break;
        }
        }
        // Every value takes a position, even a NaN that is filed nowhere; otherwise all later
        // positions would shift.
        ++p;
    });
    m_size = p;

    // Numbers and positions are parallel arrays, so an order of indexes is sorted and applied to
    // both. Values 5, 2, 5 at positions 0, 1, 2 give the order 1, 0, 2, hence numbers 2, 5, 5 with
    // positions 1, 0, 2.
    if (!inOrder) {
        // Sorted by number; equal numbers keep their order of position.
        std::vector<quint32> order(m_numbers.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](quint32 a, quint32 b) { return orderKey(m_numbers[a]) < orderKey(m_numbers[b]); });
        std::vector<double> numbers(m_numbers.size());
        std::vector<quint32> positions(m_numbers.size());
        for (size_t i = 0; i < order.size(); ++i) {
            numbers[i] = m_numbers[order[i]];
            positions[i] = numberPositions[order[i]];
        }
        m_numbers = std::move(numbers);
        numberPositions = std::move(positions);
    }
    m_numbers.shrink_to_fit();
    // Numbers read in order from the first position on need no positions.
    if (numberPositions.empty() || numberPositions.back() != numberPositions.size() - 1 || !inOrder) {
        m_numberPositions = std::move(numberPositions);
        m_numberPositions.shrink_to_fit();
    }

    // Running totals turn the sizes into starts: sizes 1, 2, 0, 3 give 0, 1, 3, 3, 6. The extra
    // last entry lets any group g, even an empty one, be read as the span from m_starts[g] to
    // m_starts[g + 1].
    m_starts.resize(sizes.size() + 1);
    quint32 at = 0;
    for (size_t g = 0; g < sizes.size(); ++g) {
        m_starts[g] = at;
        at += sizes[g];
    }
    m_starts[sizes.size()] = at;
    m_positions.resize(at);
    // A copy of the starts serves as write cursors. As `others` was filled in order of position,
    // each group comes out ascending, which first(), last() and the merge in positions() rely on.
    std::vector<quint32> fill(m_starts.begin(), m_starts.end() - 1);
    for (const auto& [group, position] : others)
        m_positions[fill[group]++] = position;
    m_bytes = qint64(m_numbers.size()) * 8 + qint64(m_numberPositions.size() + m_positions.size() + m_starts.size()) * 4 +
              (m_texts.size() + m_longGroups.size()) * 64 + textBytes;
}

std::shared_ptr<const ExactKeyIndex> ExactKeyIndex::kept(const CellResolver& cells, const CellRange& range,
                                                         Qt::CaseSensitivity cs) {
    // The case sensitivity is part of the memo's kind, so the two indexes of one range are kept
    // apart.
    const auto kind = cs == Qt::CaseSensitive ? RangeMemo::Kind::ExactIndex : RangeMemo::Kind::CaselessIndex;
    return cells.rangeMemo()->findOrBuild<ExactKeyIndex>(range, kind, {}, [&]() -> RangeMemo::Sized {
        auto built = std::make_shared<ExactKeyIndex>(cells, range, cs);
        return {built, built->bytes()};
    });
}

std::pair<size_t, size_t> ExactKeyIndex::numbersOf(const DisplayTextMatcher& key) const {
    if (!key.number() || m_numbers.empty() || std::isnan(*key.number()))
        return {0, 0};
    // The numbers the same as the key's at 15 digits are one run in order.
    const double t = *key.number();
    // Halving works because the column ascends: numbers below the key come first, then the equal
    // ones. For the key 0.3, a stored 0.3 and 0.30000000000000004 both compare as 0 and fall in
    // the span. Without a match both ends coincide.
    const auto lower = std::partition_point(m_numbers.begin(), m_numbers.end(),
                                            [t](double x) { return DecimalRounding::compare(x, t) < 0; });
    const auto upper =
        std::partition_point(lower, m_numbers.end(), [t](double x) { return DecimalRounding::compare(x, t) == 0; });
    return {size_t(lower - m_numbers.begin()), size_t(upper - m_numbers.begin())};
}

int ExactKeyIndex::groupsOf(const DisplayTextMatcher& key, quint32 (&out)[2]) const {
    int n = 0;
    // A logical key matches its own group alone, so texts and blanks are not looked at.
    if (key.logical()) {
        out[n++] = *key.logical() ? kTrue : kFalse;
        return n;
    }
    if (key.matchesTexts()) {
        const QString& text = key.text();
        if (const quint32* known = m_longTexts.find(text)) {
            // The lookup must take the same branches as build(), with the same length limit, or it
            // would search the map that does not hold the text. `form` stays in scope for the last
            // branch.
            out[n++] = *known;
        } else if (const QString form = TextUnits::canonicalForm(text, m_cs); form.size() >= TextUnits::kLongText) {
            if (const std::optional<quint32> found = longGroup(text, TextUnits::canonicalHash(text, m_cs)))
                out[n++] = *found;
        } else if (const auto it = m_texts.constFind(form); it != m_texts.cend()) {
            out[n++] = *it;
        }
    }
    if (key.matchesBlanks())
        out[n++] = kBlanks;
    return n;
}

qsizetype ExactKeyIndex::first(const DisplayTextMatcher& key) const {
    qsizetype best = -1;
    if (const auto [begin, end] = numbersOf(key); begin < end) {
        // Equal at 15 digits, not equal in binary: the run is not in order of position.
        best = numberPosition(begin);
        for (size_t i = begin + 1; i < end; ++i)
            best = std::min<qsizetype>(best, numberPosition(i));
    }
    quint32 groups[2];
    const int n = groupsOf(key, groups);
    for (int i = 0; i < n; ++i) {
        const quint32 begin = m_starts[groups[i]], end = m_starts[groups[i] + 1];
        if (begin < end && (best < 0 || m_positions[begin] < best))
            best = m_positions[begin];
    }
    // The tail's first row stands for all of them.
    for (qsizetype c = 0; best < 0 && c < m_tail.size(); ++c) {
        if (key.matches(m_tail[c]))
            best = m_size + c;
    }
    return best;
}

qsizetype ExactKeyIndex::last(const DisplayTextMatcher& key) const {
    // The tail's last row comes after every value held.
    for (qsizetype c = m_tail.size() - 1; m_tailRows > 0 && c >= 0; --c) {
        if (key.matches(m_tail[c]))
            return m_size + qsizetype(m_tailRows - 1) * m_tail.size() + c;
    }
    qsizetype best = -1;
    const auto [begin, end] = numbersOf(key);
    for (size_t i = begin; i < end; ++i)
        best = std::max<qsizetype>(best, numberPosition(i));
    quint32 groups[2];
    const int n = groupsOf(key, groups);
    for (int i = 0; i < n; ++i) {
        const quint32 from = m_starts[groups[i]], to = m_starts[groups[i] + 1];
        // Groups ascend, so the last entry of the span is the group's highest position; an empty
        // group has none to read.
        if (from < to)
            best = std::max<qsizetype>(best, m_positions[to - 1]);
    }
    return best;
}

std::vector<quint32> ExactKeyIndex::positions(const DisplayTextMatcher& key) const {
    std::vector<quint32> out;
    const auto [first, last] = numbersOf(key);
    for (size_t i = first; i < last; ++i)
        out.push_back(numberPosition(i));
    // Numbers equal at 15 digits but not in binary come in order of number.
    if (!std::is_sorted(out.begin(), out.end()))
        std::sort(out.begin(), out.end());
    quint32 groups[2];
    const int n = groupsOf(key, groups);
    for (int i = 0; i < n; ++i) {
        const auto begin = m_positions.begin() + m_starts[groups[i]];
        const auto end = m_positions.begin() + m_starts[groups[i] + 1];
        const size_t had = out.size();
        out.insert(out.end(), begin, end);
        // Both parts are ascending already, so a merge is enough to keep the whole in order. No
        // position appears twice, since each value is filed either as a number or in one group.
        std::inplace_merge(out.begin(), out.begin() + qsizetype(had), out.end());
    }
    std::vector<qsizetype> tailColumns;
    for (qsizetype c = 0; c < m_tail.size(); ++c) {
        if (key.matches(m_tail[c]))
            tailColumns.push_back(c);
    }
    // Going row by row, with columns ascending in each, keeps the result sorted: 10 values held
    // and 2 tail rows of 3 columns matching in columns 0 and 2 add 10, 12, 13, 15.
    for (qint64 r = 0; !tailColumns.empty() && r < m_tailRows; ++r) {
        for (qsizetype c : tailColumns)
            out.push_back(quint32(m_size + r * m_tail.size() + c));
    }
    return out;
}
