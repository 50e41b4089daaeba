#pragma once

#include "formula/CellRange.h"

#include <QtGlobal>
#include <memory>
#include <vector>

class CellResolver;

// What the nearest-number lookups (XLOOKUP, XMATCH) and numeric criteria ask
// of a list of values, answered by binary search over a form built once per
// list. Each answer is the one a scan from the top gives, on any data, sorted
// or not. Only numbers take part (a nearest search never lands on a blank,
// a text or a logical value), and in the form for criteria logical values
// too, as 1 and 0 (as Criteria compares them). The values are read through a
// resolver, in place.
class NumberOrder {
public:
    enum class Form : quint8 {
        Sorted,      // nearest()
        ForCriteria, // positionsWhere()
    };
    NumberOrder(const CellResolver& cells, const CellRange& range, Form form);
    // The form of a range that cannot change during the calculation, built
    // once and kept in the resolver's memo (which must be set).
    static std::shared_ptr<const NumberOrder> kept(const CellResolver& cells, const CellRange& range, Form form);

    // The first position of the largest number not above t (below) or of the
    // smallest not below it; -1: none. Numbers compare at 15 significant
    // digits, as = compares them.
    qsizetype nearest(double t, bool below) const;

    enum class Compare : quint8 { Greater, GreaterEqual, Less, LessEqual };
    // The positions whose number compares to t so (at 15 significant
    // digits), ascending.
    std::vector<quint32> positionsWhere(Compare op, double t) const;

    qint64 bytes() const;
    // How many values the range holds.
    qsizetype size() const { return m_size; }

private:
    struct Entry {
        double x;
        quint32 p;
    };
    std::vector<Entry> m_sorted; // by number, then position
    qsizetype m_size = 0;
};
