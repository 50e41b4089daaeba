#pragma once

#include <QList>
#include <cmath>

// The sum of many numbers as the decimals they show add up: the rounding
// error of each step is carried beside the running total (the Neumaier form
// of Kahan's sum), so 18,000 amounts of 55.71 total 1002780, not
// 1002779.99999977. The last number is held back and added at the end as the
// + operator adds two numbers: a total that = calls the opposite of it gives 0
// (0.1, 0.2 and -0.3 sum to 0; a balance paid off in parts closes).
// Every function and command that adds many numbers adds through this.
class CompensatedSum {
public:
    void add(double x) {
        if (x == 0)
            return;
        if (m_held != 0)
            fold(m_held);
        m_held = x;
    }
    double result() const;

    // The sum, the mean and the sum of squared deviations from the mean of a
    // list of numbers (the mean of none is NaN: callers check the count).
    static double total(const QList<double>& xs);
    static double mean(const QList<double>& xs);
    static double squaredDeviations(const QList<double>& xs);

private:
    void fold(double x) {
        const double t = m_sum + x;
        m_error += std::fabs(m_sum) >= std::fabs(x) ? (m_sum - t) + x : (x - t) + m_sum;
        m_sum = t;
    }

    double m_sum = 0;
    double m_error = 0;
    double m_held = 0;
};
