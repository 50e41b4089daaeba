#pragma once

#include "formula/CellRange.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class CellResolver;

// The positions of a range's values grouped by display text, so exact
// lookups and equality criteria find what equals a text without testing
// every value. A position matches a text exactly when
// DisplayTextMatcher(text, cs) matches its value: numbers by their number,
// other values by their canonical display text, blank values the empty text.
//
// Numbers, the bulk of most key columns, are held as one sorted column of
// doubles searched by halving (with their positions beside them unless they
// were read in order from the first position on); the other values by their
// display texts.
class ExactKeyIndex {
public:
    // Reads the range's values through the resolver.
    ExactKeyIndex(const CellResolver& cells, const CellRange& range, Qt::CaseSensitivity cs);
    // The index of a range that cannot change during the calculation, built
    // once and kept in the resolver's memo (which must be set).
    static std::shared_ptr<const ExactKeyIndex> kept(const CellResolver& cells, const CellRange& range,
                                                     Qt::CaseSensitivity cs);

    // The first position that matches `text`; -1: none.
    qsizetype first(const QString& text) const;
    // Every position that matches `text`, ascending.
    std::vector<quint32> positions(const QString& text) const;
    // How many values the range holds.
    qsizetype size() const { return m_size; }
    // What the index takes in memory, roughly.
    qint64 bytes() const { return m_bytes; }

private:
    // The numbers equal to `text`'s number, as a span of m_numbers; empty
    // when `text` is not a number's own display form.
    std::pair<size_t, size_t> numbersOf(const QString& text) const;
    quint32 numberPosition(size_t i) const { return m_numberPositions.empty() ? quint32(i) : m_numberPositions[i]; }
    // The groups of other values that may hold matches of `text` (at most
    // two: its text, the blank values).
    int groupsOf(const QString& text, quint32 (&out)[2]) const;
    QString keyOf(const QString& shown) const;

    Qt::CaseSensitivity m_cs;
    qsizetype m_size = 0;
    std::vector<double> m_numbers;          // ascending (-0 before 0), equal numbers by position
    std::vector<quint32> m_numberPositions; // beside m_numbers; empty: position i holds m_numbers[i]
    QHash<QString, quint32> m_texts;        // canonical display text -> group
    quint32 m_blanks = 0;                   // the group of blank values (may be empty)
    std::vector<quint32> m_starts;          // group -> its first index in m_positions; one more at the end
    std::vector<quint32> m_positions;       // positions, group by group, ascending in each
    qint64 m_bytes = 0;
};
