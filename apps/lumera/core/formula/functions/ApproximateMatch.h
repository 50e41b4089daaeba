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
    ApproximateMatch(const QList<FormulaValue>& values, Kind kind);
    // The search of a range that cannot change during the calculation, built
    // once and kept in the resolver's memo (which must be set).
    static std::shared_ptr<const ApproximateMatch> kept(const CellResolver& cells, const CellRange& range,
                                                        Kind kind);

    // The 0-based position found for a key of this kind; -1: none.
    qsizetype find(const FormulaValue& key, bool descending) const;
    // What the search takes in memory, roughly.
    qint64 bytes() const;

private:
    void add(const ValueView& v, qsizetype position);
    // The sign of the value at `i` less the key.
    int compareAt(size_t i, double number, const QString& text) const;

    Kind m_kind;
    std::vector<double> m_numbers; // Number and Logical (1 or 0)
    std::vector<QString> m_texts;  // Text, as TextUnits::foldedForOrder gives them
    std::vector<quint32> m_positions;
};
