#pragma once

#include "formula/FormulaValue.h"

#include <QHash>
#include <QList>
#include <QString>
#include <vector>

// The positions of a list of values grouped by display text, so exact
// lookups and equality criteria find what equals a text without testing
// every value. A position matches a text exactly when
// DisplayTextMatcher(text, cs) matches its value: numbers by their number,
// other values by their canonical display text, blank values the empty text.
class ExactKeyIndex {
public:
    ExactKeyIndex(const QList<FormulaValue>& values, Qt::CaseSensitivity cs);

    // The first position that matches `text`; -1: none.
    qsizetype first(const QString& text) const;
    // Every position that matches `text`, ascending.
    std::vector<quint32> positions(const QString& text) const;
    // What the index takes in memory, roughly.
    qint64 bytes() const { return m_bytes; }

private:
    // The groups that may hold matches of `text` (at most three: its number,
    // its text, the blank values).
    int groupsOf(const QString& text, quint32 (&out)[3]) const;
    QString keyOf(const QString& shown) const;

    Qt::CaseSensitivity m_cs;
    QHash<quint64, quint32> m_numbers; // a number's bits -> group
    QHash<QString, quint32> m_texts;   // canonical display text -> group
    quint32 m_blanks;                  // the group of blank values (may be empty)
    std::vector<quint32> m_starts;     // group -> its first index in m_positions; one more at the end
    std::vector<quint32> m_positions;  // positions, group by group, ascending in each
    qint64 m_bytes = 0;
};
