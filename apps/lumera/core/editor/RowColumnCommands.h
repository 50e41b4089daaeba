#pragma once

#include "editor/CellAccess.h"
#include "editor/RowColumnShift.h"
#include "editor/SheetProtection.h"
#include "editor/UndoStep.h"

#include <memory>
#include <utility>

struct EditorContext;

// Inserting a row above or a column left of the current cell, and deleting
// its row or column. Every reference to the moved cells follows them (the
// formulas of every sheet, the workbook's names), and so do the sheet's
// records with cell coordinates and the editor's sizes, hidden rows and
// columns, filter columns and comments; references into deleted cells become
// "#REF!". The sheet is recalculated. Each command is one undo step, refused
// on a protected sheet whose options do not allow it when the row or column
// holds a locked cell, and refused with a message naming the range when it
// would insert inside an array formula or delete part of one (ArrayRanges):
// an array moves or goes whole.
class RowColumnCommands {
public:
    explicit RowColumnCommands(const std::shared_ptr<EditorContext>& context);

    void insertRowAbove();
    void insertColumnLeft();
    // Nothing happens on a sheet of one row (one column). Delete Row takes
    // every selected row the auto filter shows (the rows it hides stay) as
    // one step; the current cell then lands on the first row's place, or
    // the next row below it the filter shows.
    void deleteSelectedRow();
    void deleteSelectedColumn();
    // Insert Column Left and Delete Column from a column's header: every
    // selected column when the selection holds `column`, else that column.
    // The menu commands above act so from the current cell's column.
    void insertColumnsAt(int column);
    void deleteColumnsAt(int column);

    // The edit itself, at any row or column of the active sheet.
    void edit(const RowColumnShift& shift);

private:
    // Makes the edit and returns its undo step; none when refused or without undo.
    std::unique_ptr<UndoStep> apply(const RowColumnShift& shift);
    // The first column and the count the column commands act on.
    std::pair<int, int> selectedColumnsAt(int column) const;
    // Deletes several runs of rows (listed bottom first) as one edit.
    void deleteRuns(const QList<RowColumnShift>& runs);
    void landOnShownRow(int row, const CellAddress& cell, const std::optional<SelectionRange>& range);

    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
