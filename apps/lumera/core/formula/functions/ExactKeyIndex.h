#pragma once

#include "formula/CellRange.h"
#include "formula/CellResolver.h"
#include "formula/StringCache.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DisplayTextMatcher;

// The positions of a range's values grouped by kind and display text, so
// exact lookups and equality criteria find what a key matches without
// testing every value. A position is found exactly when the key's
// DisplayTextMatcher (of the index's case sensitivity) matches its value:
// numbers by their number at 15 significant digits, texts and errors by
// their canonical display text, logical values and blank values by kind.
//
// Numbers, the bulk of most key columns, are held as one sorted column of
// doubles searched by halving (with their positions beside them unless they
// were read in order from the first position on); the other values by their
// display texts.
class ExactKeyIndex {
public:
    // Reads the range's values through the resolver.
    ExactKeyIndex(const CellResolver& cells, const CellRange& range, Qt::CaseSensitivity cs);
    // Of a list of values (an array's elements), positions counting from 0,
    // and after them `tailRows` rows that each read as `tail` (an array's
    // tail, FormulaArray), tested once rather than indexed row by row.
    ExactKeyIndex(const QList<FormulaValue>& values, Qt::CaseSensitivity cs, const FormulaRow& tail = {},
                  qint64 tailRows = 0);
    // The index of a range that cannot change during the calculation, built
    // once and kept in the resolver's memo (which must be set).
    static std::shared_ptr<const ExactKeyIndex> kept(const CellResolver& cells, const CellRange& range,
                                                     Qt::CaseSensitivity cs);

    // The first position the key matches; -1: none.
    qsizetype first(const DisplayTextMatcher& key) const;
    // The last position the key matches; -1: none.
    qsizetype last(const DisplayTextMatcher& key) const;
    // Every position the key matches, ascending.
    std::vector<quint32> positions(const DisplayTextMatcher& key) const;
    // How many values the range holds (the tail's included).
    qsizetype size() const { return m_size + qsizetype(m_tailRows * m_tail.size()); }
    // What the index takes in memory, roughly.
    qint64 bytes() const { return m_bytes; }

private:
    // Indexes the `count` values `feed` hands to the visitor, in order.
    void build(const std::function<void(const CellResolver::ValueVisitor&)>& feed, qint64 count);
    // The numbers the key matches, as a span of m_numbers.
    std::pair<size_t, size_t> numbersOf(const DisplayTextMatcher& key) const;
    quint32 numberPosition(size_t i) const { return m_numberPositions.empty() ? quint32(i) : m_numberPositions[i]; }
    // The groups of other values the key matches (at most two: its text,
    // the blank values; or one logical value).
    int groupsOf(const DisplayTextMatcher& key, quint32 (&out)[2]) const;
    // The group of texts of long canonical forms the same as `shown`'s, of hash `hash`.
    std::optional<quint32> longGroup(const QString& shown, size_t hash) const;

    Qt::CaseSensitivity m_cs;
    qsizetype m_size = 0; // the values indexed, before the tail
    FormulaRow m_tail;
    qint64 m_tailRows = 0;
    std::vector<double> m_numbers;          // ascending, equal numbers by position
    std::vector<quint32> m_numberPositions; // beside m_numbers; empty: position i holds m_numbers[i]
    QHash<QString, quint32> m_texts;        // canonical display text -> group
    // Long canonical forms: hash -> a text of the group, and the group.
    QMultiHash<size_t, std::pair<QString, quint32>> m_longGroups;
    StringCache<quint32> m_longTexts;       // a long text as stored -> its group, found without reading it
    static constexpr quint32 kBlanks = 0;   // the groups of blank values, FALSE and TRUE (may be empty)
    static constexpr quint32 kFalse = 1;
    static constexpr quint32 kTrue = 2;
    std::vector<quint32> m_starts;          // group -> its first index in m_positions; one more at the end
    std::vector<quint32> m_positions;       // positions, group by group, ascending in each
    qint64 m_bytes = 0;
};
