#include "formatkit/InputBudget.h"

#include <algorithm>

namespace {

struct Allowance {
    qint64 floor;   // for any input, however small
    qint64 perByte; // more for each byte of the input (negative: one more per that many bytes)
    qint64 most;    // whatever the input's size
};

// Cells: four whole columns, and a little over a cell a byte, as a real
// file's cells take some bytes each even packed; at most the cells a
// workbook opens. Elements: a long book's paragraphs and runs. Characters:
// the text a small workbook or document holds, about a million pages.
// Calls: some seconds of calculation.
constexpr Allowance kAllowances[] = {
    {qint64(4) << 20, 8, 50'000'000},
    {qint64(128) << 10, -4, 50'000'000},
    {qint64(32) << 20, 8, qint64(1) << 40},
    {qint64(8) << 20, 16, qint64(1) << 40},
};

} // namespace

InputBudget::InputBudget(qint64 inputBytes) : m_inputBytes(std::max<qint64>(inputBytes, 0)) {
    for (const Kind kind : {Kind::Cells, Kind::Elements, Kind::Characters, Kind::Calls})
        refill(kind);
}

qint64 InputBudget::allowance(Kind kind, qint64 inputBytes) {
    const Allowance& a = kAllowances[size_t(kind)];
    const qint64 bytes = std::clamp<qint64>(inputBytes, 0, qint64(1) << 40);
    const qint64 share = a.perByte >= 0 ? bytes * a.perByte : bytes / -a.perByte;
    return std::min(a.most, a.floor + share);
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
    case Kind::Calls:
        return QStringLiteral("The file asks for more calculation than a file of its size can make.");
    }
    return {};
}
