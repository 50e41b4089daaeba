#pragma once

#include "model/Sheet.h"

#include <QList>
#include <QMap>
#include <QRect>
#include <QSet>
#include <QString>
#include <algorithm>
#include <optional>

// The auto filter's row test, shared by the grid and the editor so both hide the
// same rows. The choices map a column index to the display texts a row may show
// in that column (a cell's computed text, else its raw value, unformatted),
// each in its key form (keyOf): texts are compared canonically and without
// regard to case, as other programs' filters compare them.
namespace RowFilter {

using Choices = QMap<int, QSet<QString>>;

// The form a shown text takes in the choices: canonical, case-folded.
QString keyOf(const QString& text);

// The block the filter works on (see FilterRange); the sheet's used block
// when the filter was turned on over no block of its own.
using Range = FilterRange;

// None on a sheet that holds nothing.
std::optional<Range> range(const Sheet& sheet);

// True when `row` shows: the filter is off or has no choices, the row is not
// a data row of `range`, or every choice whose column the row reaches accepts
// the row's text there. A choice with an empty set accepts nothing; a choice
// on a column past the end of a short row is ignored and the others still
// apply, so the order of the choices never matters.
bool rowVisible(const Sheet& sheet, int row, bool enabled, const Choices& choices,
                const std::optional<Range>& range);
// The same with the sheet's range worked out for this one row.
bool rowVisible(const Sheet& sheet, int row, bool enabled, const Choices& choices);

// A filter in force over one sheet, with its block worked out once: a
// command that must leave the rows it hides alone asks it row by row.
struct Active {
    const Sheet* sheet = nullptr;
    Range range;
    Choices choices;
    // Rows shown whatever they hold (rows the user inserted under the filter).
    QSet<int> kept;
    bool hides(int row) const { return !kept.contains(row) && !rowVisible(*sheet, row, true, choices, range); }
    // The first `count` rows from `first` down that the filter shows, each
    // below `limit`: where rows written one under another go, so that
    // nothing lands in a row the filter hides.
    QList<int> shownRows(int first, int count, int limit) const;
    // The rows of `block` (columns as x, rows as y) the filter shows, as
    // bands of the block's width, top to bottom.
    QList<QRect> shownBands(const QRect& block) const;
    // Where rows written from `first` down must stop: past the block's last
    // row when `first` is one of its data rows (the rows below it, a Total,
    // are not the filtered list's), else `limit`.
    int writeLimit(int first, int limit) const {
        return first > range.headerRow && first <= range.lastRow ? std::min(limit, range.lastRow + 1) : limit;
    }
};

// The data rows the sheet's own auto filter hides (none without one).
QSet<int> hiddenRows(const Sheet& sheet);
// For a reader: the sheet's filter as a file gave it, with the rows the file
// hid among its data rows in `hiddenRows`. Those rows become the filter's
// (taken out of hiddenRows) where its condition hides them; rows it shows
// that the file hid stay hidden by hand, and rows the file showed that it
// would hide are kept shown. A choice that names a cell's formatted text
// (a file's "$10.00") is turned into that cell's unformatted text.
void adoptFileFilter(Sheet& sheet, bool date1904);

// The texts a file names for the choice of column `col`: for each key, the
// text of the first data cell showing it (the key itself when none does),
// in order; the empty text stands for blanks.
QStringList choiceTexts(const Sheet& sheet, const AutoFilter& filter, int col);

// Same columns with the same sets of texts.
inline bool choicesEqual(const Choices& a, const Choices& b) {
    return a == b;
}

} // namespace RowFilter
