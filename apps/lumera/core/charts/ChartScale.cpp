/*
 * Turns a value range into an axis. The constructor settles a usable domain, picks a round step,
 * widens both ends to multiples of it and lists the ticks. Labels are then written from that
 * stored step and those ends, so tick texts agree in unit and decimals.
 */
#include "charts/ChartScale.h"

#include "formatkit/NumberText.h"

#include <algorithm>
#include <cmath>

namespace {

// Splits the rough step into a power of ten and a fraction, then takes the first multiplier the
// fraction fits under: 23 is 2.3 times 10 and gives 25, while 7 fits none and gives 10.
double niceStep(double rough, bool integerSteps) {
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double fraction = rough / power;
    double nice = 10;
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (fraction <= m + 1e-9) {
            nice = m;
            break;
        }
    double step = nice * power;
    // Whole steps may leave the nice set: 2.5 becomes 3, and 0.2 is raised to 1.
    if (integerSteps)
        step = std::max(1.0, std::round(step));
    return step;
}

} // namespace

ChartScale::ChartScale(double low, double high, int targetIntervals, bool integerSteps) {
    if (!std::isfinite(low) || !std::isfinite(high) || high < low) {
        low = 0;
        high = 1;
    }
    if (high == low) {
        // A flat domain still needs a span: around the value, or 0..1.
        if (low == 0)
            high = 1;
        else if (low > 0)
            low = 0;
        else
            high = 0;
    }
    const int intervals = std::max(1, targetIntervals);
    m_step = niceStep((high - low) / intervals, integerSteps);
    if (!std::isfinite(m_step) || m_step <= 0)
        m_step = 1;
    // For 3 to 37 in 5 intervals the rough 6.8 becomes a step of 10, and the domain 0 to 40.
    m_low = std::floor(low / m_step) * m_step;
    m_high = std::ceil(high / m_step) * m_step;
    if (m_high <= m_low)
        m_high = m_low + m_step;
    // The tick count is bounded however the floating point rounds.
    const int count = std::min(1000, int(std::llround((m_high - m_low) / m_step)));
    m_ticks.reserve(size_t(count + 1));
    for (int i = 0; i <= count; ++i) {
        // Multiplying rather than adding up steps keeps rounding errors from piling up; a tick
        // that misses zero by a hair becomes exactly 0.
        const double t = m_low + i * m_step;
        m_ticks.push_back(std::abs(t) < m_step * 1e-9 ? 0.0 : t);
    }
}

// The unit comes from the larger end, not from the value: on an axis from 0 to 20000 with step
// 2500, the scaled step 2.5 needs one decimal and 12500 reads "12.5k".
QString ChartScale::label(double value) const {
    // Past four digits the axis counts in thousands, millions, ...
    const double magnitude = std::max(std::abs(m_low), std::abs(m_high));
    double unit = 1;
    QString suffix;
    if (magnitude >= 1e4) {
        static const struct {
            double size;
            char16_t letter;
        } units[] = {{1e12, u'T'}, {1e9, u'B'}, {1e6, u'M'}, {1e3, u'k'}};
        for (const auto& u : units)
            if (magnitude >= u.size) {
                unit = u.size;
                suffix = QString(QChar(u.letter));
                break;
            }
    }
    const double step = m_step / unit;
    // As many decimals as the step has: 2.5 -> 1, 0.25 -> 2.
    int decimals = 0;
    while (decimals < 12 && std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) >
                                1e-6 * std::pow(10.0, decimals))
        ++decimals;
    QString text = NumberText::formatFixed(value / unit, decimals).value_or(QString());
    // A small negative value that rounds to zero would otherwise keep its minus sign.
    if (text.startsWith(u'-') && std::abs(value / unit) < 0.5 * std::pow(10.0, -decimals))
        text.remove(0, 1);
    return text + suffix;
}
