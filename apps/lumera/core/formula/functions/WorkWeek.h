#pragma once

#include <QList>
#include <QStringView>
#include <array>
#include <optional>

// The working days of a week (by default Monday to Friday) and the counting of
// working days between serial dates, skipping weekends and holidays. Counting
// is arithmetic over whole weeks, so spans of centuries cost no more than a
// week.
class WorkWeek {
public:
    // Saturday and Sunday off.
    WorkWeek();

    // A weekend code: 1 Saturday and Sunday, 2 Sunday and Monday, ..., 7 Friday
    // and Saturday; 11 Sunday only, 12 Monday only, ..., 17 Saturday only.
    static std::optional<WorkWeek> fromCode(qint64 code);
    // Seven characters "0" (working) or "1" (weekend), Monday first.
    static std::optional<WorkWeek> fromMask(QStringView mask);

    bool isWorkday(qint64 serial) const;
    int workdaysPerWeek() const { return m_perWeek; }

    // The holidays that matter: those on working days, sorted, each once.
    QList<qint64> workingHolidays(QList<qint64> holidays) const;

    // Working days from start to end, both included; negative when the end
    // is before the start. `holidays` as workingHolidays() returns them.
    qint64 networkDays(qint64 start, qint64 end, const QList<qint64>& holidays) const;
    // The working day `days` working days after (before, when negative) the
    // start; the start itself for 0. None when the week has no working day or
    // the result leaves the serial range.
    std::optional<qint64> workday(qint64 start, qint64 days, const QList<qint64>& holidays) const;

private:
    explicit WorkWeek(const std::array<bool, 7>& weekend);
    qint64 countPlain(qint64 low, qint64 high) const;
    qint64 advancePlain(qint64 from, qint64 days, int step) const;

    std::array<bool, 7> m_weekend{}; // indexed Sunday 0 .. Saturday 6
    int m_perWeek = 0;
};
