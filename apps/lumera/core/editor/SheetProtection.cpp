#include "editor/SheetProtection.h"

#include "model/Sheet.h"

namespace {

bool optionAllows(const SheetProtectionOptions& o, ProtectedAction action) {
    switch (action) {
    case ProtectedAction::EditContents: return false;
    case ProtectedAction::FormatCells: return o.allowFormatCells;
    case ProtectedAction::FormatColumns: return o.allowFormatColumns;
    case ProtectedAction::FormatRows: return o.allowFormatRows;
    case ProtectedAction::InsertColumns: return o.allowInsertColumns;
    case ProtectedAction::InsertRows: return o.allowInsertRows;
    case ProtectedAction::DeleteColumns: return o.allowDeleteColumns;
    case ProtectedAction::DeleteRows: return o.allowDeleteRows;
    case ProtectedAction::Sort: return o.allowSort;
    case ProtectedAction::AutoFilter: return o.allowAutoFilter;
    }
    return false;
}

} // namespace

bool SheetProtection::allows(const Sheet& sheet, ProtectedAction action, const QRect& cells) {
    if (!sheet.isProtected || cells.isEmpty() || optionAllows(sheet.protectionOptions, action))
        return true;
    for (int r = cells.top(); r <= cells.bottom(); ++r)
        for (int c = cells.left(); c <= cells.right(); ++c)
            if (sheet.cellAt(r, c).isLocked())
                return false;
    return true;
}
