#pragma once

#include "editor/CellAccess.h"

#include <QString>
#include <memory>
#include <optional>

struct EditorContext;

// Sheet and workbook protection, the commands behind their dialogs and the
// Format menu's Locked switch. A password is kept only as a verifier; with
// one set, unprotecting and protecting anew ask for it ("Incorrect password."
// on a mismatch, nothing changes). Protecting and unprotecting are each one
// undo step; the dialog closes after each.
class ProtectionCommands {
public:
    explicit ProtectionCommands(const std::shared_ptr<EditorContext>& context);

    static QString mismatchMessage();
    static QString incorrectPasswordMessage();

    // Sheet protection dialog: empties the fields and the message and loads
    // the check boxes from the active sheet.
    void protectSheetOnAppear();
    bool activeSheetProtected() const;
    bool activeSheetHasPassword() const;
    // "Protect": refused with a message when the passwords differ or the
    // current password is wrong; else protects the active sheet with the
    // password (none when empty) and the check boxes, and closes the dialog.
    bool applySheetProtection();
    // "Unprotect Sheet": refused with a message when the current password is wrong.
    bool unprotectSheet();

    // Workbook protection dialog.
    void workbookProtectOnAppear();
    bool workbookHasPassword() const;
    // True while a password is typed and its confirmation differs (shown live).
    bool workbookPasswordsDiffer() const;
    bool applyWorkbookProtection();
    bool unprotectWorkbook();

    // Format > Locked: whether every selected cell is locked (none without a selection).
    std::optional<bool> selectionLocked() const;
    // Unlocks the selection when all of it is locked, else locks all of it;
    // one undo step, refused with a message while the sheet is protected.
    void toggleLocked();

private:
    // Canonically equal, letter case and spaces counting.
    static bool samePassword(const QString& a, const QString& b);
    void close();

    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
