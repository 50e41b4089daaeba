#include "formula/functions/NumberOrder.h"

#include "formula/CellResolver.h"
#include "formula/FormulaLimits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

NumberOrder::NumberOrder(const CellResolver& cells, const CellRange& range, Form form) {
    // Each position's number; NaN for none, as NaN compares false with
    // everything, as a value without a number does.
    std::vector<double> numbers;
    numbers.reserve(size_t(std::min<qint64>(range.cellCount(), FormulaLimits::kMaxAggregateCells)));
    cells.visitValues(range, [&](const ValueView& v) {
        std::optional<double> x;
        if (form != Form::SortedNoBlank || !v.isEmpty())
            x = v.asNumber();
        numbers.push_back(x ? *x : kNaN);
    });
    const qsizetype n = qsizetype(numbers.size());
    m_size = n;
    switch (form) {
    case Form::RunningMax: {
        // The numbers are replaced by their running maximum where they stand.
        double best = -kInfinity;
        for (double& x : numbers) {
            if (!std::isnan(x))
                best = std::max(best, x);
            x = best;
        }
        m_extremes = std::move(numbers);
        break;
    }
    case Form::SuffixMin:
    case Form::SuffixMax: {
        const bool min = form == Form::SuffixMin;
        double best = min ? kInfinity : -kInfinity;
        for (qsizetype p = n - 1; p >= 0; --p) {
            double& x = numbers[size_t(p)];
            if (!std::isnan(x))
                best = min ? std::min(best, x) : std::max(best, x);
            x = best;
        }
        m_extremes = std::move(numbers);
        break;
    }
    case Form::Sorted:
    case Form::SortedNoBlank:
        for (qsizetype p = 0; p < n; ++p) {
            if (!std::isnan(numbers[size_t(p)]))
                m_sorted.push_back(Entry{numbers[size_t(p)], quint32(p)});
        }
        std::stable_sort(m_sorted.begin(), m_sorted.end(), [](const Entry& a, const Entry& b) { return a.x < b.x; });
        m_sorted.shrink_to_fit();
        break;
    }
}

std::shared_ptr<const NumberOrder> NumberOrder::kept(const CellResolver& cells, const CellRange& range, Form form) {
    return cells.rangeMemo()->findOrBuild<NumberOrder>(range, RangeMemo::Kind::NumberOrder, QString::number(int(form)),
                                                       [&]() -> RangeMemo::Sized {
                                                           auto built = std::make_shared<NumberOrder>(cells, range, form);
                                                           return {built, built->bytes()};
                                                       });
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
    // The maximum of the numbers from each position on falls with the
    // position; where it is last not below t, the number itself is not.
    const auto it = std::partition_point(m_extremes.begin(), m_extremes.end(), [t](double x) { return x >= t; });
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
