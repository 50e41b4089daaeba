#pragma once

#include "model/LumeraDocument.h"

// The editor's address of a cell on the active sheet: the model's position, so
// the grid and the editor pass one type.
using CellAddress = CellPosition;
