#pragma once

struct EditorContext;

// Asked before a command that moves rows (the quick sort, the sort dialog,
// Subtotals), so that it never moves part of a record: when the selection has
// data beside it in its block (DataBlock::extension), the window is asked
// (EditorState::answerDataBeside; without one the block is taken).
namespace DataBesideQuestion {

// Extending selects the block with the current cell's column kept, so the
// key stays the column the user chose; keeping leaves the selection as it
// is. False when the user leaves the command.
bool settle(EditorContext& context);

} // namespace DataBesideQuestion
