/*
 * Works out the text a filled cell takes from the source cells it continues. A Line decides once,
 * when built, whether its cells form a numeric series; value then either extrapolates that series
 * or picks a source cell and passes it to advanced. There the helpers are tried in a fixed order,
 * and an empty result means the text is not of that kind or cannot be stepped.
 */
#include "editor/FillSeries.h"

#include "formatkit/NumberText.h"

#include <QStringList>
#include <array>
#include <cmath>
#include <limits>

namespace {

const std::array<const char*, 12> kMonthsFull = {"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};
const std::array<const char*, 12> kMonthsShort = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::array<const char*, 7> kDaysFull = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};
const std::array<const char*, 7> kDaysShort = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Spaces and tabs only, as typed around a value.
QString trimmedBlanks(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && (text[b] == u' ' || text[b] == u'\t'))
        ++b;
    while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t'))
        --e;
    return text.mid(b, e - b);
}

// The whole text must equal a name, in any case. Reducing step first keeps the sum small, and the
// second modulo brings negative steps back into range: January by -1 gives (0 - 1 + 12) % 12 = 11,
// December.
template <size_t N>
std::optional<QString> namedSeries(const QString& t, const std::array<const char*, N>& names, qint64 step) {
    for (size_t i = 0; i < N; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        if (t.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const qint64 n = qint64(N);
        const QString next = QString::fromLatin1(names[size_t(((qint64(i) + step % n) % n + n) % n)]);
        return t == t.toUpper() ? next.toUpper() : next;
    }
    return std::nullopt;
}

// A number as the fill writes it: with a decimal part kept when the source had one.
QString numberText(double value, bool decimal) {
    QString s = NumberText::format(value);
    // Exponent forms are left alone, as ".0" after an exponent would no longer read as a number.
    if (decimal && !s.contains(u'.') && !s.contains(u'e') && !s.contains(u'E'))
        s += QStringLiteral(".0");
    return s;
}

// The limits lie just inside the qint64 range, so the cast in numberSeries is defined.
bool fitsInteger(double d) {
    return std::isfinite(d) && d >= -9.2e18 && d <= 9.2e18;
}

std::optional<QString> numberSeries(const QString& t, qint64 step) {
    const std::optional<double> d = NumberText::parse(QStringView(t));
    if (!d)
        return std::nullopt;
    if (t.contains(u'.')) {
        const double next = *d + double(step);
        return std::isfinite(next) ? numberText(next, true) : t;
    }
    const double whole = std::trunc(*d);
    if (!fitsInteger(whole))
        return std::nullopt;
    qint64 next = 0;
    if (qAddOverflow(qint64(whole), step, &next))
        return std::nullopt;
    return QString::number(next);
}

// Only the digits at the end are counted up, and a minus before them stays part of the prefix:
// "A-1" by 1 gives "A-2".
std::optional<QString> trailingIntegerSeries(const QString& t, qint64 step) {
    qsizetype start = t.size();
    while (start > 0 && t[start - 1] >= u'0' && t[start - 1] <= u'9')
        --start;
    if (start == t.size())
        return std::nullopt;
    const std::optional<qint64> n = NumberText::parseInteger(QStringView(t).mid(start));
    qint64 next = 0;
    if (!n || qAddOverflow(*n, step, &next))
        return std::nullopt;
    return t.left(start) + QString::number(next);
}

} // namespace

namespace FillSeries {

QString advanced(const QString& text, qint64 step) {
    const QString t = trimmedBlanks(text);
    if (auto v = namedSeries(t, kMonthsFull, step))
        return *v;
    // "May" is in both month lists; with the full names tried first, it is followed by "June", not
    // "Jun".
    if (auto v = namedSeries(t, kMonthsShort, step))
        return *v;
    if (auto v = namedSeries(t, kDaysFull, step))
        return *v;
    if (auto v = namedSeries(t, kDaysShort, step))
        return *v;
    if (t.size() == 2 && t[0].toUpper() == u'Q' && t[1] >= u'1' && t[1] <= u'4') {
        const qint64 d = t[1].unicode() - u'0';
        return t.left(1) + QString::number((d - 1 + step % 4 + 4) % 4 + 1);
    }
    // A number ends here even when it cannot be stepped; falling through would count up its last
    // digits alone.
    if (NumberText::parse(QStringView(t)))
        return numberSeries(t, step).value_or(text);
    if (auto v = trailingIntegerSeries(t, step))
        return *v;
    return text;
}

// The step comes from the first and last cells only: 1, 2, 6 gives (6 - 1) / 2 = 2.5, so the first
// target is 8.5. A single cell that is not a number makes the whole line non-numeric.
Line::Line(QList<QString> values) : m_values(std::move(values)) {
    const qsizetype n = m_values.size();
    if (n < 2)
        return;
    std::optional<double> first, last;
    for (const QString& v : m_values) {
        const QString t = trimmedBlanks(v);
        const std::optional<double> d = NumberText::parse(QStringView(t));
        if (!d)
            return;
        m_decimal = m_decimal || t.contains(u'.');
        if (!first)
            first = d;
        last = d;
    }
    m_numeric = true;
    m_last = *last;
    m_step = (*last - *first) / double(n - 1);
}

QString Line::value(qint64 k) const {
    Q_ASSERT(k >= 1 && !m_values.isEmpty());
    const int n = int(m_values.size());
    const int s = sourceIndex(k, n);
    if (m_numeric) {
        const double next = m_last + m_step * double(k);
        if (!std::isfinite(next))
            return m_values[s];
        return numberText(next, m_decimal);
    }
    // Each repeat of the line moves every cell on by the line's length.
    const qint64 repeat = (k - 1) / n + 1;
    qint64 step = 0;
    if (qMulOverflow(repeat, qint64(n), &step))
        return m_values[s];
    // For Mon, Wed the length is 2: targets 1 and 2 advance by 2 to Wed and Fri, and target 3
    // takes Mon again, advanced by 4 to Fri.
    return advanced(m_values[s], step);
}

} // namespace FillSeries
