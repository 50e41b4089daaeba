#pragma once

#include "editor/CellAccess.h"
#include "editor/CellAddress.h"

#include <memory>
#include <optional>

struct EditorContext;

// Formula pointing: while a formula is typed, a click or drag on the grid, or
// an arrow key, writes a reference to the cell or range into the formula text.
// The first pointing appends the reference; pointing again before anything
// else is typed replaces that reference (and whatever followed it). While the
// formula is edited by hand, a click with the caret after an operator points
// there, before the text that follows the caret.
class PointingCommands {
public:
    explicit PointingCommands(const std::shared_ptr<EditorContext>& context);

    // Inserts or replaces the pointed reference ("B3", "B3:D7", corners as
    // given; "Sheet2!B3" on another sheet than the edited cell's) and switches
    // to pointing. A stored insertion position past the
    // end of the text (text was deleted meanwhile) appends a new reference.
    void pointToCell(const CellAddress& start, const std::optional<CellAddress>& end = std::nullopt);
    // A row or column header clicked or dragged over while a formula is
    // typed: the same for the whole columns `first`..`last` ("B:B", "B:D"),
    // or with `columns` false the whole rows ("2:2", "2:5").
    void pointToLines(bool columns, int first, int last);

    // An arrow key while a formula is typed: moves the pointed cell one step
    // (dx, dy each -1, 0 or +1), kept inside the sheet and passing over rows
    // and columns the grid hides, as the other keys step. With `extend`, while a
    // reference is pointed, the range end moves from the unchanged start;
    // otherwise the single pointed cell moves from the pointed start, or from
    // the edited cell when nothing is pointed yet.
    void pointByArrow(int dx, int dy, bool extend);

    // A click on the grid while the formula is edited by hand, the caret at
    // `caret` in the text: after an operator ("=SUM(B2:B3,|)") pointing
    // begins there and the text after the caret is kept behind what is
    // pointed. False, with nothing changed, anywhere else.
    bool pointAtCaret(int caret);

private:
    // Writes `reference` as the pointed one, marking start..end as pointed.
    void insertReference(QString reference, const CellAddress& start, const std::optional<CellAddress>& end);
    CellAddress clamped(const CellAddress& cell, int dx, int dy) const;

    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
