#pragma once

#include "editor/CellAddress.h"

class Sheet;

// Ctrl+arrow: where a jump from a cell lands. A cell counts as filled when it
// holds a value, a formula or a result. From a filled cell the jump runs to the
// last filled cell of its run; from the end of a run or an empty cell to the
// next filled cell, or to the sheet's edge when there is none. Shared by every key path.
namespace EdgeJump {

bool isFilled(const Sheet& sheet, int row, int col);
// The landing cell for a jump from `from` in direction (dx, dy) (only the
// signs count; dy first), kept inside the sheet's grid.
CellAddress target(const Sheet& sheet, const CellAddress& from, int dx, int dy);
// Works out ahead, for vertical jumps to come, which rows of the blocks from
// `fromBlock` on are filled, in every column (in column `col` only where a
// block is too sparse to keep them all; see Sheet::learnFilledRows), at most
// `blocks` blocks not known yet; returns the block to go on from, or -1 once
// the last stored row is passed. Meant for idle time after writes.
int prepareBlocks(const Sheet& sheet, int col, int fromBlock, int blocks);

} // namespace EdgeJump
