#pragma once

#include <QString>
#include <vector>

// A linear value scale with "nice" ticks: steps of 1, 2, 2.5 or 5 times a power
// of ten, the domain widened to whole steps. Maps values to pixel positions
// between two ends (`from` for the domain's low end, `to` for its high end).
class ChartScale {
public:
    ChartScale() = default;
    // A scale over at least [low, high] with about `targetIntervals` steps
    // (at least 1). An empty or non-finite span becomes [0, 1]; `integerSteps`
    // keeps steps whole (positions within a series).
    ChartScale(double low, double high, int targetIntervals, bool integerSteps = false);

    double low() const { return m_low; }
    double high() const { return m_high; }
    double step() const { return m_step; }
    const std::vector<double>& ticks() const { return m_ticks; }

    // The pixel position of `value` on an axis running from `from` to `to`.
    double map(double value, double from, double to) const {
        return from + (value - m_low) / (m_high - m_low) * (to - from);
    }

    // A tick's text: as many decimals as the step needs, large values with
    // k, M, B or T ("12k", "2.5M"), never "-0".
    QString label(double value) const;

private:
    double m_low = 0;
    double m_high = 1;
    double m_step = 0.2;
    std::vector<double> m_ticks;
};
