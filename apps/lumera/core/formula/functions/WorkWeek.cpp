/*
 * Counts working days between serial dates, or steps a number of them away, from a table of seven
 * weekday flags. Both start with weekends alone, in whole weeks plus a short remainder, and then
 * correct for holidays by binary search. That correction needs the list as workingHolidays returns
 * it for the same week: a holiday on a weekend, or listed twice, would be taken off once too
 * often.
 */
#include "formula/functions/WorkWeek.h"

#include "formula/functions/SerialDate.h"

#include <algorithm>

namespace {

// Holidays in [low, high] of a sorted list.
qint64 countBetween(const QList<qint64>& sorted, qint64 low, qint64 high) {
    if (low > high)
        return 0;
    const auto first = std::lower_bound(sorted.begin(), sorted.end(), low);
    const auto last = std::upper_bound(sorted.begin(), sorted.end(), high);
    return last - first;
}

} // namespace

WorkWeek::WorkWeek() : WorkWeek(std::array<bool, 7>{true, false, false, false, false, false, true}) {}

WorkWeek::WorkWeek(const std::array<bool, 7>& weekend) : m_weekend(weekend) {
    m_perWeek = int(std::count(weekend.begin(), weekend.end(), false));
}

std::optional<WorkWeek> WorkWeek::fromCode(qint64 code) {
    std::array<bool, 7> weekend{};
    if (code >= 1 && code <= 7) {
        // Code 1 gives slots 6 and 0, Saturday and Sunday; code 7 gives 5 and 6.
        weekend[size_t((code + 5) % 7)] = true;
        weekend[size_t((code + 6) % 7)] = true;
    } else if (code >= 11 && code <= 17) {
        weekend[size_t(code - 11)] = true;
    } else {
        return std::nullopt;
    }
    return WorkWeek(weekend);
}

std::optional<WorkWeek> WorkWeek::fromMask(QStringView mask) {
    if (mask.size() != 7)
        return std::nullopt;
    std::array<bool, 7> weekend{};
    for (int i = 0; i < 7; ++i) {
        if (mask[i] != u'0' && mask[i] != u'1')
            return std::nullopt;
        // The mask starts on Monday and the table on Sunday, so character 0 goes to slot 1 and
        // character 6 wraps to slot 0.
        weekend[size_t((i + 1) % 7)] = mask[i] == u'1';
    }
    return WorkWeek(weekend);
}

bool WorkWeek::isWorkday(qint64 serial) const {
    return !m_weekend[size_t(SerialDate::dayOfWeek(serial))];
}

QList<qint64> WorkWeek::workingHolidays(QList<qint64> holidays) const {
    holidays.removeIf([this](qint64 day) { return !isWorkday(day); });
    std::sort(holidays.begin(), holidays.end());
    holidays.erase(std::unique(holidays.begin(), holidays.end()), holidays.end());
    return holidays;
}

qint64 WorkWeek::countPlain(qint64 low, qint64 high) const {
    const qint64 length = high - low + 1;
    // Seven days in a row hold m_perWeek working days wherever they start, so only the rest is
    // tested day by day: 17 days at five a week give 10 plus the last 3 days.
    qint64 count = length / 7 * m_perWeek;
    for (qint64 day = low + length / 7 * 7; day <= high; ++day)
        count += isWorkday(day) ? 1 : 0;
    return count;
}

qint64 WorkWeek::networkDays(qint64 start, qint64 end, const QList<qint64>& holidays) const {
    const qint64 low = std::min(start, end);
    const qint64 high = std::max(start, end);
    const qint64 count = countPlain(low, high) - countBetween(holidays, low, high);
    return end < start ? -count : count;
}

// The `days`-th working day (days > 0) from `from` in the direction of step,
// weekends skipped and holidays not.
qint64 WorkWeek::advancePlain(qint64 from, qint64 days, int step) const {
    // Taking 1 off first leaves at least one day to walk, so the result lands on a working day
    // even from a weekend: 10 days at five a week jump one week and walk 5.
    const qint64 weeks = (days - 1) / m_perWeek;
    qint64 day = from + weeks * 7 * step;
    qint64 left = days - weeks * m_perWeek;
    while (left > 0) {
        day += step;
        if (isWorkday(day))
            --left;
    }
    return day;
}

std::optional<qint64> WorkWeek::workday(qint64 start, qint64 days, const QList<qint64>& holidays) const {
    if (days == 0)
        return start;
    // Checked before advancePlain, which divides by m_perWeek and would never finish without a
    // working day; the bound also keeps the negation below from overflowing.
    if (m_perWeek == 0 || days > 2 * SerialDate::kMaxSerial || days < -2 * SerialDate::kMaxSerial)
        return std::nullopt;
    const int step = days < 0 ? -1 : 1;
    qint64 day = start;
    qint64 left = days < 0 ? -days : days;
    // Each round skips the holidays that fell inside the stretch it crossed;
    // the stretches do not overlap, so every holiday is counted once.
    while (left > 0) {
        const qint64 next = advancePlain(day, left, step);
        // The start day is left out and the landing day included. Crossing one holiday in 5 days
        // makes the next round walk 1 more, until a stretch holds none.
        left = step > 0 ? countBetween(holidays, day + 1, next) : countBetween(holidays, next, day - 1);
        day = next;
        if (day < -SerialDate::kMaxSerial || day > SerialDate::kMaxSerial)
            return std::nullopt;
    }
    return day;
}
