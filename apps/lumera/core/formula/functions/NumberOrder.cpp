#include "formula/functions/NumberOrder.h"

#include "formula/CellResolver.h"

#include <algorithm>
#include <cmath>

NumberOrder::NumberOrder(const CellResolver& cells, const CellRange& range, Form form) {
    // A value without a number (in the form for criteria, anything but a
    // number or a logical value) has no entry.
    quint32 p = 0;
    m_size = cells.visitValues(range, [&](const ValueView& v) {
        if (form != Form::ForCriteria || v.type() == FormulaValue::Type::Number ||
            v.type() == FormulaValue::Type::Bool) {
            if (const auto x = v.asNumber(); x && !std::isnan(*x))
                m_sorted.push_back(Entry{*x, p});
        }
        ++p;
    });
    std::stable_sort(m_sorted.begin(), m_sorted.end(), [](const Entry& a, const Entry& b) { return a.x < b.x; });
    m_sorted.shrink_to_fit();
}

std::shared_ptr<const NumberOrder> NumberOrder::kept(const CellResolver& cells, const CellRange& range, Form form) {
    return cells.rangeMemo()->findOrBuild<NumberOrder>(range, RangeMemo::Kind::NumberOrder, QString::number(int(form)),
                                                       [&]() -> RangeMemo::Sized {
                                                           auto built = std::make_shared<NumberOrder>(cells, range, form);
                                                           return {built, built->bytes()};
                                                       });
}

qint64 NumberOrder::bytes() const {
    return qint64(m_sorted.size() * sizeof(Entry));
}

qsizetype NumberOrder::nearest(double t, bool below) const {
    if (std::isnan(t))
        return -1;
    const auto byNumber = [](const Entry& e, double v) { return e.x < v; };
    if (below) {
        // The last entry not above t; then the first of its number.
        auto it = std::upper_bound(m_sorted.begin(), m_sorted.end(), t,
                                   [](double v, const Entry& e) { return v < e.x; });
        if (it == m_sorted.begin())
            return -1;
        const double x = std::prev(it)->x;
        return std::lower_bound(m_sorted.begin(), it, x, byNumber)->p;
    }
    const auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), t, byNumber);
    return it == m_sorted.end() ? -1 : qsizetype(it->p);
}

// The distance |t - x| falls toward t, so the entries at the least distance
// are one run next to the nearest number; the first position among them wins.
qsizetype NumberOrder::closest(double t, bool below) const {
    if (std::isnan(t))
        return -1;
    const auto distance = [t](const Entry& e) { return std::fabs(t - e.x); };
    auto first = m_sorted.begin(), last = m_sorted.begin();
    if (below) {
        last = std::upper_bound(m_sorted.begin(), m_sorted.end(), t,
                                [](double v, const Entry& e) { return v < e.x; });
        if (last == m_sorted.begin())
            return -1;
        const double least = distance(*std::prev(last));
        first = std::partition_point(m_sorted.begin(), last, [&](const Entry& e) { return distance(e) > least; });
    } else {
        first = std::lower_bound(m_sorted.begin(), m_sorted.end(), t,
                                 [](const Entry& e, double v) { return e.x < v; });
        if (first == m_sorted.end())
            return -1;
        const double least = distance(*first);
        last = std::partition_point(first, m_sorted.end(), [&](const Entry& e) { return distance(e) <= least; });
    }
    if (first->x == std::prev(last)->x)
        return first->p;
    quint32 best = first->p;
    for (auto it = first; it != last; ++it)
        best = std::min(best, it->p);
    return best;
}

std::vector<quint32> NumberOrder::positionsWhere(Compare op, double t) const {
    std::vector<quint32> out;
    if (std::isnan(t))
        return out;
    const auto lower = std::lower_bound(m_sorted.begin(), m_sorted.end(), t,
                                        [](const Entry& e, double v) { return e.x < v; });
    const auto upper = std::upper_bound(lower, m_sorted.end(), t, [](double v, const Entry& e) { return v < e.x; });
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
    std::sort(out.begin(), out.end());
    return out;
}
