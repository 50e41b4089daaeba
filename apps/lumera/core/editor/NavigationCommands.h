#pragma once

#include "editor/CellAccess.h"

#include <QString>
#include <memory>

struct EditorContext;

// Keyboard navigation of the selection: single steps that move the anchor or
// the range end (growing the sheet at its far edges, up to the grid limits,
// as no edit), data-edge jumps, the jump to the last used cell, and the F4
// cycling of a reference's "$" markers in the formula text.
class NavigationCommands {
public:
    explicit NavigationCommands(const std::shared_ptr<EditorContext>& context);

    // dx and dy are -1, 0 or +1.
    void moveSelection(int dx, int dy);
    void extendSelection(int dx, int dy);
    // Ctrl+arrow, the jump the grid makes too.
    void jumpToEdge(int dx, int dy);
    void extendSelectionToEdge(int dx, int dy);
    // Selects the bottom-right corner of the cells holding a value or a
    // formula; A1 on an empty sheet. With `extend` the selection reaches from
    // its anchor to that corner instead.
    void goToLastUsedCell(bool extend = false);
    // A1 to the last column of the last row laid out.
    void selectAll();
    // The name box's jump to `text` (blanks around it ignored): a cell
    // ("B12", "$B$12") or a range ("A1:B3") of the active sheet, or a defined
    // name of the workbook or of the active sheet (its range, on its own
    // sheet), becomes the selection; the sheet's laid-out grid grows to reach
    // it (no edit). Anything else, cells past a sheet's limits included,
    // changes nothing: the result says why (empty after a jump and for a
    // blank text).
    QString goTo(const QString& text);
    // Moves the current cell off a hidden row or column: to the first shown
    // cell of the selection (which keeps its shown cells), else of the auto
    // filter's block it lies in, else to the nearest shown cell. Nothing
    // changes while a cell is edited or when the current cell is shown.
    void keepCurrentCellShown();
    // Cycles the markers of the last upper-case reference in the formula
    // text: A1, $A$1, A$1, $A1, A1. Only that reference changes.
    void cycleReferenceMode();

    // The formula text with its last upper-case reference cycled; the text
    // itself when it has none.
    static QString cycledReference(const QString& formulaText);

private:
    // The step target from `from`, growing the active sheet to hold it.
    CellAddress stepTarget(const CellAddress& from, int dx, int dy);

    CellAddress edgeTarget(const CellAddress& from, int dx, int dy) const;

    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
