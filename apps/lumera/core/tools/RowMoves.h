#pragma once

#include "model/LumeraDocument.h"

#include <QList>
#include <optional>
#include <utility>
#include <vector>

// Rows of one sheet that a command rearranges (sort, subtotals, remove
// duplicates): the block of rows first..first+oldCount-1 is laid out anew as
// first..first+layout.size()-1, where the row placed at first+i is the one
// that stood at first+layout[i], or a new empty row where layout[i] is -1.
// Old rows missing from the layout are deleted; the rows below the block move
// by the change of its height.
//
// What belongs to a row goes with it: its cells, comments, and the data
// validations and per-cell conditional formats over it (a rule whose rows
// part splits into one rule per run of rows that stay together). A formula
// that moves keeps reading its own row: its relative references move as far
// as the rows were reordered. Everything that names rows by position (names,
// formulas outside the moved rows, outline groups, charts, rules over a whole
// range) sees the deletions and insertions as a row edit would: a reference
// follows its row, one to a deleted row becomes "#REF!", and a span grows by
// the rows inserted inside it and shrinks by those deleted. A reordering
// alone moves none of them.
struct RowMoves {
    int first = 0;
    int oldCount = 0;
    std::vector<int> layout;

    // What apply() changed: the sheets it rewrote (the moved sheet first) and
    // whether the workbook's names changed.
    struct Result {
        QList<int> sheets;
        bool namesChanged = false;
    };

    // Moves the rows of sheet `sheetIndex` and all that follows them. Results
    // move with their cells; the caller recalculates.
    Result apply(LumeraDocument& doc, int sheetIndex) const;
};
