/*
 * Answers order questions about a list of values from a sorted array of number and position pairs.
 * The constructor reads the range once, numbering every value visited from 0, and sorts the
 * entries it keeps by number. Both searches find their bounds by bisection and then turn entries
 * back into positions. Nothing changes after construction, so the instance that `kept` stores in
 * the memo can be shared by many lookups.
 */
#include "formula/functions/NumberOrder.h"

#include "formula/CellResolver.h"
#include "model/DecimalRounding.h"

#include <algorithm>
#include <cmath>

NumberOrder::NumberOrder(const CellResolver& cells, const CellRange& range, Form form) {
    // Only numbers have an entry, and in the form for criteria logical
    // values too: the nearest searches never land on a blank, a text or a
    // logical value.
    quint32 p = 0;
    m_size = cells.visitValues(range, [&](const ValueView& v) {
        if (v.type() == FormulaValue::Type::Number ||
            (form == Form::ForCriteria && v.type() == FormulaValue::Type::Bool)) {
            // A NaN has no place in an order and would break the sort's comparison, so it gets no
            // entry.
            if (const auto x = v.asNumber(); x && !std::isnan(*x))
                m_sorted.push_back(Entry{*x, p});
        }
        // Counts skipped values too: 5, a text, 3 gives the entries (3, 2) and (5, 0).
        ++p;
    });
    std::stable_sort(m_sorted.begin(), m_sorted.end(), [](const Entry& a, const Entry& b) { return a.x < b.x; });
    m_sorted.shrink_to_fit();
}

std::shared_ptr<const NumberOrder> NumberOrder::kept(const CellResolver& cells, const CellRange& range, Form form) {
    // The form is part of the key because the two forms of one range may hold different entries.
    return cells.rangeMemo()->findOrBuild<NumberOrder>(range, RangeMemo::Kind::NumberOrder, QString::number(int(form)),
                                                       [&]() -> RangeMemo::Sized {
                                                           auto built = std::make_shared<NumberOrder>(cells, range, form);
                                                           return {built, built->bytes()};
                                                       });
}

qint64 NumberOrder::bytes() const {
    return qint64(m_sorted.size() * sizeof(Entry));
}

// Numbers the same as t at 15 significant digits are one run in order: a
// number below t is one below that run.
qsizetype NumberOrder::nearest(double t, bool below) const {
    if (std::isnan(t))
        return -1;
    const auto under = [](double v) { return [v](const Entry& e) { return DecimalRounding::compare(e.x, v) < 0; }; };
    const auto upTo = [](double v) { return [v](const Entry& e) { return DecimalRounding::compare(e.x, v) <= 0; }; };
    auto first = m_sorted.begin(), last = m_sorted.end();
    if (below) {
        // The last entry not above t; then the run of its number.
        last = std::partition_point(m_sorted.begin(), m_sorted.end(), upTo(t));
        if (last == m_sorted.begin())
            return -1;
        // For 1, 3, 3, 7 and t = 5, `last` stands at the 7 and the run is both 3s.
        first = std::partition_point(m_sorted.begin(), last, under(std::prev(last)->x));
    } else {
        first = std::partition_point(m_sorted.begin(), m_sorted.end(), under(t));
        if (first == m_sorted.end())
            return -1;
        last = std::partition_point(first, m_sorted.end(), upTo(first->x));
    }
    // The first position among the run.
    quint32 best = first->p;
    // Entries sort by exact double, so numbers equal only at 15 digits may have positions out of
    // order; the whole run has to be looked at.
    for (auto it = first; it != last; ++it)
        best = std::min(best, it->p);
    return best;
}

std::vector<quint32> NumberOrder::positionsWhere(Compare op, double t) const {
    std::vector<quint32> out;
    if (std::isnan(t))
        return out;
    // `lower` is the first entry not below t and `upper` the first above it. For 4, 2, 4, 9 and t
    // = 4 they enclose both 4s: GreaterEqual gives positions 0, 2, 3 and Less gives 1.
    const auto lower = std::partition_point(m_sorted.begin(), m_sorted.end(),
                                            [t](const Entry& e) { return DecimalRounding::compare(e.x, t) < 0; });
    const auto upper = std::partition_point(lower, m_sorted.end(),
                                            [t](const Entry& e) { return DecimalRounding::compare(e.x, t) == 0; });
    auto begin = m_sorted.begin(), end = m_sorted.end();
    switch (op) {
    case Compare::Greater:
        begin = upper;
        break;
    case Compare::GreaterEqual:
        begin = lower;
        break;
    case Compare::Less:
        end = lower;
        break;
    case Compare::LessEqual:
        end = upper;
        break;
    }
    out.reserve(size_t(end - begin));
    for (auto it = begin; it != end; ++it)
        out.push_back(it->p);
    // The slice is in number order; callers are promised list order.
    std::sort(out.begin(), out.end());
    return out;
}
