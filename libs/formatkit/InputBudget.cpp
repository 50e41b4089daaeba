#include "formatkit/InputBudget.h"

#include <QLocale>

#include <algorithm>

namespace {

struct Allowance {
    qint64 floor;   // for any input, however small
    qint64 perByte; // more for each byte of the input (negative: one more per that many bytes)
    qint64 most;    // whatever the input's size...
    qint64 mostPerByte = 0; // ...or the floor and this much for each byte, where that is more
};

// Cells: four whole columns, and a little over a cell a byte, as a real
// file's cells take some bytes each even packed; at most the cells a
// workbook opens. Elements: a long book's paragraphs and runs.
// Characters: the text a small workbook holds, and 16 for each byte, as
// real text packs about 15 characters into a byte (a ticket log's texts of
// one template), while a file that repeats one text packs hundreds. Held
// as UTF-16, they stay within what opening a file may take: 144 Mi
// characters (302 MB), or the floor and 8 characters (16 bytes) for each
// byte of a file past 14 MB.
constexpr Allowance kAllowances[] = {
    {qint64(4) << 20, 8, 50'000'000},
    {qint64(128) << 10, -4, 50'000'000},
    {qint64(32) << 20, 16, qint64(144) << 20, 8},
};

} // namespace

InputBudget::InputBudget(qint64 inputBytes) : m_inputBytes(std::max<qint64>(inputBytes, 0)) {
    for (const Kind kind : {Kind::Cells, Kind::Elements, Kind::Characters})
        refill(kind);
}

qint64 InputBudget::allowance(Kind kind, qint64 inputBytes) {
    const Allowance& a = kAllowances[size_t(kind)];
    const qint64 bytes = std::clamp<qint64>(inputBytes, 0, qint64(1) << 40);
    const qint64 share = a.perByte >= 0 ? bytes * a.perByte : bytes / -a.perByte;
    return std::min(std::max(a.most, a.floor + bytes * a.mostPerByte), a.floor + share);
}

QString InputBudget::refusal(Kind kind) {
    switch (kind) {
    case Kind::Cells:
        return QStringLiteral("The file asks for more cells than a file of its size can hold.");
    case Kind::Elements:
        return QStringLiteral("The file repeats its parts (paragraphs, runs, table cells, comments, merges) "
                              "more often than a file of its size can hold.");
    case Kind::Characters:
        return QStringLiteral("The file holds more text than a workbook can open.");
    }
    return {};
}

QString InputBudget::figures(Kind kind) const {
    if (kind != Kind::Characters)
        return {};
    const qint64 most = allowance(kind, m_inputBytes);
    const QLocale locale;
    return QStringLiteral("past %1 million characters (%2 once read), the most a file of %3 may hold")
        .arg(locale.toString(double(most) / 1e6, 'f', 1),
             locale.formattedDataSize(most * qint64(sizeof(char16_t)), 0, QLocale::DataSizeSIFormat),
             locale.formattedDataSize(m_inputBytes, 1, QLocale::DataSizeSIFormat));
}

QString InputBudget::refusalWithFigures(Kind kind) const {
    const QString of = figures(kind);
    return of.isEmpty() ? refusal(kind) : refusal(kind).chopped(1) + QStringLiteral(": ") + of + u'.';
}
