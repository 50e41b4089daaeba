/*
 * Decides whether a change to a sheet may go ahead, and supplies the message for a refusal. The
 * checks run from cheap to costly: an unprotected sheet, an empty rectangle or an allowing option
 * passes at once, and only then are cells scanned for a locked one. The checks themselves report
 * nothing; a caller passes the refused action to refused(), which emits the message as a signal.
 */
#include "editor/SheetProtection.h"

#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "model/Sheet.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

// False does not refuse by itself; it sends allows() on to the cell scan. That is how contents,
// which no option frees, can still be edited in unlocked cells.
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
    case ProtectedAction::EditObjects: return o.allowEditObjects;
    }
    // Reached only by a value outside the enumerators, which is then treated as not allowed.
    return false;
}

} // namespace

bool SheetProtection::allows(const Sheet& sheet, ProtectedAction action, const QRect& cells) {
    if (!sheet.isProtected || cells.isEmpty() || optionAllows(sheet.protectionOptions, action))
        return true;
    // QRect's bottom() and right() are inclusive, hence <=. The scan stops at the first locked
    // cell, but a rectangle without one is read in full.
    for (int r = cells.top(); r <= cells.bottom(); ++r)
        for (int c = cells.left(); c <= cells.right(); ++c)
            if (sheet.cellAt(r, c).isLocked())
                return false;
    return true;
}

bool SheetProtection::allows(const Sheet& sheet, ProtectedAction action, const QList<QRect>& bands) {
    // One refused band refuses the whole change, and an empty list is allowed.
    return std::all_of(bands.cbegin(), bands.cend(),
                       [&](const QRect& band) { return allows(sheet, action, band); });
}

bool SheetProtection::allowsResizing(const Sheet& sheet, bool column, int index) {
    // Column 3 of a 100-row sheet becomes QRect(3, 0, 1, 100), rows 0 to 99. The minimum of 1
    // matters for a sheet without rows or columns: a zero-sized rectangle is empty, and allows()
    // would let it through without looking at a cell.
    const QRect line = column ? QRect(index, 0, 1, qMax(1, sheet.rowCount())) : QRect(0, index, qMax(1, sheet.columnCount()), 1);
    return allows(sheet, column ? ProtectedAction::FormatColumns : ProtectedAction::FormatRows, line);
}

// Looks at no cell, so unlocked cells beneath a chart make no difference.
bool SheetProtection::allowsEditingObjects(const Sheet& sheet) {
    return !sheet.isProtected || sheet.protectionOptions.allowEditObjects;
}

QString SheetProtection::refusalMessage(ProtectedAction action) {
    switch (action) {
    case ProtectedAction::EditContents:
        return QCoreApplication::translate("SheetProtection",
                                           "The cells you are changing are locked on a protected sheet.");
    case ProtectedAction::FormatCells:
    case ProtectedAction::FormatColumns:
    case ProtectedAction::FormatRows:
        return QCoreApplication::translate("SheetProtection",
                                           "Locked cells of a protected sheet cannot be formatted.");
    case ProtectedAction::InsertColumns:
    case ProtectedAction::InsertRows:
    case ProtectedAction::DeleteColumns:
    case ProtectedAction::DeleteRows:
        return QCoreApplication::translate("SheetProtection",
                                           "Rows and columns with locked cells of a protected sheet cannot be "
                                           "inserted or deleted.");
    case ProtectedAction::Sort:
        return QCoreApplication::translate("SheetProtection", "Locked cells of a protected sheet cannot be sorted.");
    case ProtectedAction::AutoFilter:
        return QCoreApplication::translate("SheetProtection", "The filter of a protected sheet cannot be changed.");
    case ProtectedAction::EditObjects:
        return QCoreApplication::translate("SheetProtection",
                                           "Charts on a protected sheet cannot be moved, resized or deleted.");
    }
    return QString();
}

void SheetProtection::refused(EditorContext& context, ProtectedAction action) {
    emit context.state.protectionRefused(refusalMessage(action));
}
