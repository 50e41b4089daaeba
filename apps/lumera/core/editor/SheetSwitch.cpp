/*
 * Changes the active sheet and swaps the selection with it, filing the old one under the id of the
 * sheet left.
 */
#include "editor/SheetSwitch.h"

#include "editor/CellAccess.h"
#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"

namespace SheetSwitch {

void show(EditorContext& context, int index, const QUuid& left) {
    const QList<Sheet>& sheets = context.binding.document().sheets;
    if (index < 0 || index >= sheets.size())
        return;
    SelectionState& selection = context.state.selection;
    const auto action = context.state.action();
    const QUuid shown = sheets[index].id;
    // A formula being typed only points at the other sheet: the current cell
    // stays the edited one, on its own sheet.
    if (shown != left && !context.state.editing.editingCell()) {
        // A null `left` means no sheet was active, so there is no selection to file.
        if (!left.isNull())
            selection.kept.insert(left, {selection.selectedCell(), selection.selectionEnd(), selection.innerCurrent()});
        const SelectionState::Kept kept = selection.kept.take(shown);
        // take() removes the entry; a sheet without one gets a Kept whose cell is empty, and so
        // starts at row 0, column 0 with no range.
        selection.selectedCell = kept.cell.value_or(CellAddress{0, 0});
        selection.selectionEnd = kept.cell ? kept.end : std::nullopt;
        selection.innerCurrent = kept.cell ? kept.inner : std::nullopt;
    }
    selection.activeSheetIndex = index;
}

void show(EditorContext& context, int index) {
    const CellAccess access(context);
    show(context, index, access.hasActiveSheet() ? access.activeSheet().id : QUuid());
}

} // namespace SheetSwitch
