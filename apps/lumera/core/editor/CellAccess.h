#pragma once

#include "editor/CellAddress.h"
#include "editor/CellFormatSnapshot.h"
#include "editor/DataBlock.h"
#include "model/LumeraDocument.h"
#include "model/RowFilter.h"
#include "model/ShownRows.h"

#include <functional>
#include <memory>
#include <optional>

struct EditorContext;

// The normalised rectangle of a range selection, inclusive.
struct SelectionRange {
    int minCol = 0;
    int maxCol = 0;
    int minRow = 0;
    int maxRow = 0;
    bool operator==(const SelectionRange&) const = default;
};

// A block of at least two rows and two columns, the first data range offered
// for a new chart.
struct ChartRange {
    int startCol = 0;
    int startRow = 0;
    int endCol = 0;
    int endRow = 0;
    bool operator==(const ChartRange&) const = default;
};

// Read access to the active sheet and the selection, as every editor command
// and view needs it. Each call reads the state and the document as they are
// now. With the active sheet index out of range the answers fall back: the
// first sheet, default cells, 26 columns and 0 rows, nothing selected visited.
class CellAccess {
public:
    explicit CellAccess(const EditorContext& context) : m_context(context) {}

    bool hasActiveSheet() const;
    int activeSheetIndex() const;
    // The active sheet, or the first sheet when the index is out of range.
    const Sheet& activeSheet() const;
    // The cell of the active sheet at `address`, or a default cell.
    Cell cellAt(const CellAddress& address) const;
    // The text an edit of the cell starts from: "=" and the formula, else the
    // raw value (never the computed text).
    QString editTextAt(const CellAddress& address) const;
    // True when the active sheet holds a cell at (row, col).
    bool cellExists(int row, int col) const;

    // Visits the existing cells of the selection row by row, passing (row,
    // column); the body may change the document, later visits see it. Returns
    // whether the pass counts as one change of the document: not with the
    // sheet index out of range, nor for an active cell outside the sheet.
    bool forEachSelectedCell(const std::function<void(int row, int col)>& body) const;

    int visibleCols() const;
    // The rows laid out in the active sheet's grid.
    int visibleRows() const;
    std::optional<SelectionRange> selectionRange() const;
    // The cells the data commands work on: the selection of several cells,
    // else the block around the current cell.
    std::optional<DataBlock> dataBlock() const;
    CellFormatSnapshot currentCellFormatSnapshot() const;
    // The cell under a point of the unscrolled grid content, header band
    // included, in points at the current zoom. Hidden columns and rows, rows
    // the auto filter hides and rows of collapsed outline groups take no space.
    CellAddress cellAddressAtPixel(double x, double y) const;
    // The active sheet's rows as the window shows them (see ShownRows), kept
    // until the document or what the view hides changes.
    std::shared_ptr<const ShownRows> shownRows() const;
    std::optional<ChartRange> chartSelectionRange() const;
    // True while the auto filter is on over the active sheet.
    bool autoFilterOnActiveSheet() const;
    // The block the auto filter works on: the one it was turned on over when
    // that was on the active sheet, else the active sheet's used block; none
    // without an active sheet.
    std::optional<RowFilter::Range> autoFilterRange() const;
    // The active sheet's auto filter while it hides rows (it has choices):
    // clearing, filling, copying and the status bar's figures pass over the
    // rows it hides.
    std::optional<RowFilter::Active> activeRowFilter() const;
    // The editor's auto filter as the active sheet keeps it: none while it is
    // off there or the sheet has no block.
    std::optional<AutoFilter> autoFilterRecord() const;

private:
    const EditorContext& m_context;
};
