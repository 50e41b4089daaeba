#pragma once

#include "editor/CellAccess.h"
#include "editor/CellAddress.h"

#include <QRect>
#include <functional>
#include <memory>
#include <optional>

struct EditorContext;
class Cell;
class Sheet;

// The fill handle: the selected block copied down or right up to a target
// cell, continuing series (FillSeries) and moving relative references; rows
// the auto filter hides are neither filled nor filled from, as with Fill
// Down. Refused as a whole when any target is a locked cell of a protected
// sheet, and held to the targets' validation rules as an entry of the filled
// values is. One edit of the document and one undo step, which also restores
// the sheet's size; then the active sheet is recalculated. A target above or
// left of the block fills nothing and only recalculates.
class FillHandle {
public:
    explicit FillHandle(const std::shared_ptr<EditorContext>& context);

    void fillTo(const CellAddress& target);

    // The cells a fill of `block` (columns as x, rows as y) toward `target`
    // writes, or none when the target lies above, left of or inside it. Down
    // wins over right.
    static std::optional<QRect> targetArea(const QRect& block, const CellAddress& target);
    // Writes the fill into `sheet`, whose grid must already hold `area`.
    // Rows `skipped` answers true for (rows a filter hides) are neither
    // filled nor filled from; it must not read the sheet being written.
    static void fill(Sheet& sheet, const QRect& block, const QRect& area,
                     const std::function<bool(int row)>& skipped = {});
    // The cells that fill writes, each handed to `visit` with its position.
    static void forEachFilled(const Sheet& sheet, const QRect& block, const QRect& area,
                              const std::function<void(int row, int col, Cell&& cell)>& visit,
                              const std::function<bool(int row)>& skipped = {});

private:
    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
