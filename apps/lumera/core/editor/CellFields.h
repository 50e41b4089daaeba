#pragma once

#include "model/Cell.h"

// A group of a cell's fields that one kind of edit changes, and so the fields
// its undo restores, leaving the others as later commands set them.
struct CellFields {
    void (*copy)(Cell& target, const Cell& source);
    bool recalculates; // the cell's result depends on these fields

    // The raw value, formula and computed text.
    static CellFields content();
    static CellFields fillColor();
    // Every format field (the interned format is shared, not copied).
    static CellFields format();
    // Content and format together ("Clear All").
    static CellFields contentAndFormat();
};
