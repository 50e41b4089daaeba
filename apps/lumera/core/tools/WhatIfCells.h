#pragma once

#include "model/LumeraDocument.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

class WorkbookCalculator;

// One sheet's cells as the what-if tools try values in them. A text is written
// the way a user's commit stores it (content and result; the format stays),
// and only what depends on the written cells is recalculated, through the
// workbook's kept calculators, with the results a full recalculation gives.
// Nothing copies the workbook. Reads give the number a cell shows, or none.
class WhatIfCells {
public:
    WhatIfCells(LumeraDocument& document, int sheetIndex, WorkbookCalculator& calculators);

    const Sheet& sheet() const { return m_document.sheets[m_sheetIndex]; }
    // Inside the sheet's grid.
    bool exists(const CellPosition& at) const;
    // Writes each text into its cell (cells outside the grid are skipped),
    // then recalculates what depends on them, once.
    void write(const QList<std::pair<CellPosition, QString>>& texts);
    // Puts cells' content back as it was (formulas included), then recalculates once.
    void restore(const QList<std::pair<CellPosition, Cell>>& cells);
    // The number the cell shows: a number result or content, or a text that
    // reads whole as one. None for anything else (errors, words, empty).
    std::optional<double> numberAt(const CellPosition& at) const;

    // The text a tool writes for a number: the one number writer's text, which
    // reads back as the same double (1234567 stays 1234567).
    static QString numberText(double value);
    // Gives `cell` the content a commit of `text` stores; a text starting
    // with "=" is kept as that text and never becomes a formula.
    static void setCommitted(Cell& cell, const QString& text);

private:
    template <typename Item, typename Put>
    void writeEach(const QList<std::pair<CellPosition, Item>>& items, Put&& put);

    LumeraDocument& m_document;
    int m_sheetIndex;
    WorkbookCalculator& m_calculators;
};
