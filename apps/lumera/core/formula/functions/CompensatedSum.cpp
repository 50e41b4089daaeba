/*
 * Finishes a compensated sum by adding its held number last, and builds the total, the mean and
 * the squared deviations of a list on it, the last in two passes.
 */
#include "formula/functions/CompensatedSum.h"

#include "model/DecimalRounding.h"

double CompensatedSum::result() const {
    // Past the double range the error term means nothing.
    if (!std::isfinite(m_sum) || !std::isfinite(m_error))
        return m_sum + m_held;
    if (DecimalRounding::same(m_sum + m_error, -m_held))
        return 0.0;
    // Folded into a copy, since this sum must keep its held number for later add() calls.
    CompensatedSum all = *this;
    all.fold(m_held);
    return std::isfinite(all.m_sum) ? all.m_sum + all.m_error : all.m_sum;
}

double CompensatedSum::total(const QList<double>& xs) {
    CompensatedSum sum;
    for (double x : xs)
        sum.add(x);
    return sum.result();
}

double CompensatedSum::mean(const QList<double>& xs) {
    return total(xs) / double(xs.size());
}

double CompensatedSum::squaredDeviations(const QList<double>& xs) {
    const double m = mean(xs);
    CompensatedSum squares;
    for (double x : xs)
        squares.add((x - m) * (x - m));
    return squares.result();
}
