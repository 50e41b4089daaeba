#pragma once

class EditorOperations;
class LumeraEditorActions;

// What each of a window's editor actions does: 56 of its callbacks run an
// editor operation or change the window's state (find bar, zoom, the dialog
// to present, the Insert Function panel, the format painter); printSheet is
// left the no-op it was made with. Filling replaces what was there. Every
// callback but formatting, zoom, freezing panes and Insert Function first ends
// the cell entry being typed (EditorOperations::endEntry) and does nothing
// when that entry is refused.
namespace EditorActionTable {

inline constexpr double zoomStep = 0.1;
inline constexpr double maximumZoom = 4.0;
inline constexpr double minimumZoom = 0.25;

void fill(LumeraEditorActions& actions, EditorOperations& editor);

} // namespace EditorActionTable
