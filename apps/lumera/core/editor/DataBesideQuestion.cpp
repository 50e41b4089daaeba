/*
 * Settles whether a command works on the selection or on the wider block around it, asking through
 * the state's callback and changing the selection only when the answer is to extend.
 */
#include "editor/DataBesideQuestion.h"

#include "editor/CellAccess.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"

#include <algorithm>

namespace DataBesideQuestion {

bool settle(EditorContext& context) {
    const CellAccess access(context);
    const std::optional<DataBlock> data = access.dataBlock();
    const std::optional<DataBlock> wider = data ? data->extension() : std::nullopt;
    // With no data, or nothing beside the selection, there is no question and the command goes on.
    if (!wider)
        return true;
    EditorState& state = context.state;
    const DataBesideAnswer answer =
        state.answerDataBeside ? state.answerDataBeside(data->rect(), wider->rect()) : DataBesideAnswer::Extend;
    if (answer == DataBesideAnswer::Cancel)
        return false;
    if (answer == DataBesideAnswer::Extend) {
        const DataBlock::Range& b = wider->range;
        const OptionalAddress cell = state.selection.selectedCell();
        // The current cell is clamped into the block: in a block of rows 2 to 9, a current row of
        // 0 becomes 2.
        const int col = cell ? std::clamp(cell->col, b.left, b.right) : b.left;
        const int row = cell ? std::clamp(cell->row, b.headerRow, b.lastRow) : b.headerRow;
        auto action = state.action();
        state.selection.selectInside(CellAddress{b.left, b.headerRow}, CellAddress{b.right, b.lastRow},
                                     CellAddress{col, row});
    }
    return true;
}

} // namespace DataBesideQuestion
