#pragma once

#include "model/LumeraDocument.h"
#include "editor/KeyPress.h"
#include "editor/LumeraEditorActions.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// What the grid asks of the editor, fire and forget: each effect comes back in
// the next GridRecord. The first three are always set; an empty one of the
// others means the editor offers no such action and the grid skips it.
struct GridCallbacks {
    // Ends the edit of a cell with its text; false when the entry was refused
    // (the edit stays open).
    std::function<bool(CellPosition, const QString&)> onCellValueCommit;
    std::function<void(int row)> onSelectEntireRow;
    std::function<void(int col)> onSelectEntireColumn;
    std::function<void(int col, double width)> onColumnResize; // unzoomed
    std::function<void(int row, double height)> onRowResize;   // unzoomed
    // A border drag or an auto-fit ended: the sizes reported since are the
    // user's, to keep with the sheet.
    std::function<void()> onResizeEnd;
    // Wrapped text needs a taller row (unzoomed): shown, never kept.
    std::function<void(int row, double height)> onRowGrowth;
    std::function<void()> onDeleteSelection;
    std::function<void()> onRecalculate;
    std::function<void(int rows, int cols)> onExpandGrid;
    std::function<void(int col)> onFilterColumn;
    std::function<void(CellPosition, std::optional<CellPosition>)> onFormulaReferenceInsert;
    // Whole columns (or rows) first..last pointed into the formula being typed.
    std::function<void(bool columns, int first, int last)> onFormulaLinesInsert;
    // A click while the formula is edited by hand, the caret at the given
    // place: true when pointing began there.
    std::function<bool(int caret)> onFormulaPointAtCaret;
    // A double-click began the edit of the cell's stored content: a formula
    // in it is edited by hand, as F2 edits it.
    std::function<void()> onStoredContentEdited;
    std::function<void(CellPosition, std::optional<CellPosition>)> onFunctionArgCellSelect;
    std::function<void()> onCommitFunctionArgs;
    std::function<void()> onCancelFunctionArgs;
    std::function<void(CellPosition, const QStringList& values)> onValidationDropdown;
    // The fill handle dropped on a target cell: fill the selection toward it
    // (down before right), or only recalculate when it lies above or left.
    std::function<void(CellPosition target)> onFillHandle;
};

// The grid's link to the editor of its window: the document and the four
// bindings it may write, and the callbacks. The window implements it over its
// editor state; tests use a fake. The grid reads what it draws from GridRecord.
class GridHost {
public:
    virtual ~GridHost() = default;

    virtual const LumeraDocument& document() const = 0;
    // Changes the document in place (the fill handle and outline boxes write it).
    virtual void modifyDocument(const std::function<void(LumeraDocument&)>& change) = 0;
    virtual void setSelectedCell(std::optional<CellPosition> cell) = 0;
    virtual void setSelectionEnd(std::optional<CellPosition> cell) = 0;
    virtual void setEditingCell(std::optional<CellPosition> cell) = 0;
    virtual void setFormulaBarText(const QString& text) = 0;

    virtual const GridCallbacks& callbacks() const = 0;
    // The editor's action callbacks for shortcuts and the context menu; none
    // when the host has no editor.
    virtual LumeraEditorActions* editorActions() const { return nullptr; }
    // The editor's key handler, offered every press of the grid and of its
    // in-cell field first; the grid acts only on what it ignores. A host
    // without an editor ignores every press.
    virtual KeyResult handleKey(const KeyPress&) { return KeyResult::Ignored; }
    // Ends the entry of `cell`, showing `text`, before the grid acts on a
    // press elsewhere (a click, a header, the fill handle, a context menu):
    // false when it was refused (it stays open). An editor ends it through
    // its one guard of every path; without one it is a plain commit.
    virtual bool endEntry(CellPosition cell, const QString& text) { return callbacks().onCellValueCommit(cell, text); }

    // The sheet at `index`, or the first when the index is past the last.
    static const Sheet& activeSheet(const LumeraDocument& document, int index);
};
