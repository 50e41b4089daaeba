#pragma once

class EditorState;
class QWidget;

// The window's question when the quick sort, the sort dialog or Subtotals is
// given a selection with data beside it in its block: expand the selection
// to the block (the default, Return), continue with the selected cells, or
// cancel (Escape).
namespace DataBesidePrompt {

// Answers the editor's question (EditorState::answerDataBeside) with a box
// over `window`.
void install(EditorState& state, QWidget* window);

} // namespace DataBesidePrompt
