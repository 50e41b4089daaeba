#include "editor/DocumentChange.h"

DocumentChange DocumentChange::merged(const DocumentChange& other) const {
    DocumentChange out;
    out.edited = edited || other.edited;
    if (isWorkbook() || other.isWorkbook() || sheetId != other.sheetId)
        return out;
    out.sheetId = sheetId;
    if (!isWholeSheet() && !other.isWholeSheet())
        out.cells = cells.united(other.cells);
    return out;
}
