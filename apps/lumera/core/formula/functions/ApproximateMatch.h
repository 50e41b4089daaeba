#pragma once

#include "formula/CellRange.h"
#include "formula/FormulaValue.h"
#include "formula/ValueView.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class CellResolver;

// The search of the approximate lookups (VLOOKUP and HLOOKUP over a sorted
// first column or row, MATCH of type 1 or -1): halving over the list's values
// of the key's own kind, as other spreadsheet programs search. Numbers are
// searched among numbers, texts among texts without regard to case, logical
// values among logical values; values of other kinds, blanks and errors are
// stepped over, so the text "5" is not found among numbers.
//
// Over values in order it finds the last one not above the key (ascending)
// or not below it (descending); over values out of order, what halving finds
// there. The values of the key's kind are read once per list.
class ApproximateMatch {
public:
    enum class Kind : quint8 { Number, Text, Logical };
    // The kind of value a key is searched among; none for a blank, an error
    // or an array, which find nothing.
    static std::optional<Kind> kindOf(const FormulaValue& key);

    // The values of the range through the resolver (the blank rows past its
    // sheet's stored ones are not read), or of a list.
    ApproximateMatch(const CellResolver& cells, const CellRange& range, Kind kind);
    // A list may end in `tailRows` rows that each read as `tail` (an array's
    // tail, FormulaArray): they are searched as if made, without being made.
    ApproximateMatch(const QList<FormulaValue>& values, Kind kind, const FormulaRow& tail = {},
                     qint64 tailRows = 0);
    // The search of a range that cannot change during the calculation, built
    // once and kept in the resolver's memo (which must be set).
    static std::shared_ptr<const ApproximateMatch> kept(const CellResolver& cells, const CellRange& range,
                                                        Kind kind);

    // The 0-based position found for a key of this kind; -1: none.
    qsizetype find(const FormulaValue& key, bool descending) const;
    // The halving of XLOOKUP and XMATCH: the first value equal to the key
    // (`exact`), else for `nearest` -1 the next smaller value, for 1 the next
    // larger one, for 0 none (position -1). Over values out of order only a
    // value equal to the key is found as equal.
    struct Found {
        qsizetype position = -1;
        bool exact = false;
    };
    Found halve(const FormulaValue& key, bool descending, int nearest) const;
    // What the search takes in memory, roughly.
    qint64 bytes() const;

private:
    // Adds the value when it is of the kind searched; false otherwise.
    bool add(const ValueView& v, qsizetype position);
    // The sign of the value at `i` less the key.
    int compareAt(qsizetype i, double number, const QString& text) const;
    // The values of the kind searched, those of the tail's rows included, and
    // the position of the i-th of them.
    qsizetype count() const { return qsizetype(m_positions.size()) + m_tailKinds * qsizetype(m_tailRows); }
    qsizetype positionAt(qsizetype i) const;

    Kind m_kind;
    std::vector<double> m_numbers; // Number and Logical (1 or 0)
    std::vector<QString> m_texts;  // Text, as TextUnits::foldedForOrder gives them
    std::vector<quint32> m_positions;
    // The tail's values of the kind searched are added last, at the end of
    // m_numbers or m_texts, and read again for each of its rows.
    qsizetype m_tailKinds = 0;         // how many of its columns are of the kind
    std::vector<qsizetype> m_tailColumns; // those columns
    qint64 m_tailRows = 0;
    qsizetype m_tailStart = 0; // the position of the tail's first element
    qsizetype m_tailWidth = 0;
};
