#include "formula/functions/NumberOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

} // namespace

NumberOrder::NumberOrder(const QList<FormulaValue>& values, Form form) {
    const auto numberAt = [&](qsizetype p) -> std::optional<double> {
        if (form == Form::SortedNoBlank && values[p].isEmpty())
            return std::nullopt;
        const auto x = values[p].asNumber();
        // NaN compares false with everything, as a value without a number does.
        return x && !std::isnan(*x) ? x : std::nullopt;
    };
    const qsizetype n = values.size();
    switch (form) {
    case Form::RunningMax: {
        m_extremes.resize(size_t(n));
        double best = -kInfinity;
        for (qsizetype p = 0; p < n; ++p) {
            if (const auto x = numberAt(p))
                best = std::max(best, *x);
            m_extremes[size_t(p)] = best;
        }
        break;
    }
    case Form::SuffixMin:
    case Form::SuffixMax: {
        const bool min = form == Form::SuffixMin;
        m_extremes.resize(size_t(n));
        double best = min ? kInfinity : -kInfinity;
        for (qsizetype p = n - 1; p >= 0; --p) {
            if (const auto x = numberAt(p))
                best = min ? std::min(best, *x) : std::max(best, *x);
            m_extremes[size_t(p)] = best;
        }
        break;
    }
    case Form::Sorted:
    case Form::SortedNoBlank:
        m_sorted.reserve(size_t(n));
        for (qsizetype p = 0; p < n; ++p) {
            if (const auto x = numberAt(p))
                m_sorted.push_back(Entry{*x, quint32(p)});
        }
        std::stable_sort(m_sorted.begin(), m_sorted.end(), [](const Entry& a, const Entry& b) { return a.x < b.x; });
        break;
    }
}

qint64 NumberOrder::bytes() const {
    return qint64(m_extremes.size() * sizeof(double) + m_sorted.size() * sizeof(Entry));
}

// The running maximum rises, and first exceeds t exactly where a number first does.
qsizetype NumberOrder::firstAbove(double t) const {
    if (std::isnan(t))
        return -1;
    const auto it = std::upper_bound(m_extremes.begin(), m_extremes.end(), t);
    return it == m_extremes.end() ? -1 : it - m_extremes.begin();
}

// The minimum of the numbers from each position on rises with the position;
// at the last position where it is not above t, the number itself is not.
qsizetype NumberOrder::lastNotAbove(double t) const {
    if (std::isnan(t))
        return -1;
    const auto it = std::upper_bound(m_extremes.begin(), m_extremes.end(), t);
    return (it - m_extremes.begin()) - 1;
}

qsizetype NumberOrder::lastNotBelow(double t) const {
    if (std::isnan(t))
        return -1;
    const auto it = std::lower_bound(m_extremes.begin(), m_extremes.end(), t, std::greater<double>());
    return (it - m_extremes.begin()) - 1;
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
