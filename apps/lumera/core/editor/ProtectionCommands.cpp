/*
 * Protects and unprotects the active sheet or the workbook, and locks or unlocks the selected
 * cells. The dialogs' fields live in the shared protection state: an OnAppear call resets them,
 * then an apply or unprotect call reads them. Such a call verifies the current password where one
 * is set, records the state before and after, writes the new one through ProtectionStep, pushes an
 * undo step, empties the password fields and closes the dialog. A refusal returns false before
 * anything is written to the document.
 */
#include "editor/ProtectionCommands.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "editor/FormatCommands.h"
#include "editor/ProtectionStep.h"

#include <QCoreApplication>

namespace {

// Copies the three values, so the record keeps its state after the sheet is changed and can serve
// an undo step.
ProtectionRecord recordOf(const Sheet& sheet) {
    return {sheet.isProtected, sheet.protectionPassword, sheet.protectionOptions};
}

// For a workbook just the flag and the password are recorded; the options stay at their defaults.
ProtectionRecord recordOf(const LumeraDocument& document) {
    return {document.isWorkbookProtected, document.workbookPassword, {}};
}

// Empties a password field; the text it held is overwritten first.
void clear(Observable<QString>& field) {
    // Qt strings share their buffer until one is written to. The field therefore lets go first:
    // while it still held the text, fill would detach and overwrite a fresh copy instead.
    QString text = field();
    field = QString();
    text.fill(QChar(0));
}

} // namespace

ProtectionCommands::ProtectionCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

QString ProtectionCommands::mismatchMessage() {
    return QCoreApplication::translate("ProtectionCommands", "Passwords do not match.");
}

QString ProtectionCommands::incorrectPasswordMessage() {
    return QCoreApplication::translate("ProtectionCommands", "Incorrect password.");
}

bool ProtectionCommands::samePassword(const QString& a, const QString& b) {
    // Both sides are normalized first, so two entries that differ only in what normalizing removes
    // count as the same password.
    return PasswordVerifier::normalized(a) == PasswordVerifier::normalized(b);
}

void ProtectionCommands::close() {
    // The commands here come to this only after a change was made. A refusal returns earlier,
    // which leaves the dialog open.
    m_context->state.dialogs.presentedSheet = std::nullopt;
}

// Sheet protection -----------------------------------------------------------

void ProtectionCommands::protectSheetOnAppear() {
    ProtectionState& p = m_context->state.protection;
    auto action = m_context->state.action();
    clear(p.protectPassword);
    clear(p.protectConfirmPassword);
    clear(p.protectCurrentPassword);
    p.protectMessage = QString();
    // The dialog starts from the permissions the sheet has now. Without an active sheet the
    // earlier choice stays.
    if (m_access.hasActiveSheet())
        p.protectOptions = m_access.activeSheet().protectionOptions;
}

bool ProtectionCommands::activeSheetProtected() const {
    return m_access.hasActiveSheet() && m_access.activeSheet().isProtected;
}

bool ProtectionCommands::activeSheetHasPassword() const {
    // A password counts only while the sheet is protected. The first test also keeps activeSheet()
    // from being called when there is none.
    return activeSheetProtected() && m_access.activeSheet().protectionPassword.has_value();
}

bool ProtectionCommands::applySheetProtection() {
    if (!m_access.hasActiveSheet())
        return false;
    EditorContext& ctx = *m_context;
    ProtectionState& p = ctx.state.protection;
    auto action = ctx.state.action();
    const QString password = p.protectPassword();
    // The confirmation matters only when a new password was typed; with that field empty, whatever
    // it holds is ignored. A mismatch keeps both entries, so the user can correct one of them.
    if (!password.isEmpty() && !samePassword(password, p.protectConfirmPassword())) {
        p.protectMessage = mismatchMessage();
        return false;
    }
    const Sheet& sheet = m_access.activeSheet();
    // Changing the protection of a sheet with a password needs that password.
    if (activeSheetHasPassword() && !sheet.protectionPassword->verify(p.protectCurrentPassword())) {
        p.protectMessage = incorrectPasswordMessage();
        clear(p.protectCurrentPassword);
        return false;
    }
    // Taken before the write, because `sheet` is a reference into the document and undo needs the
    // old values.
    const ProtectionRecord before = recordOf(sheet);
    // Starts without a password. If the new field is left empty on a sheet that had one, the sheet
    // stays protected but the old password is gone, which is why the current one was verified
    // above.
    ProtectionRecord after{true, std::nullopt, p.protectOptions()};
    if (!password.isEmpty())
        after.password = PasswordVerifier::make(password);
    const QUuid id = sheet.id;
    ProtectionStep::write(ctx, id, after);
    // Without an undo stack the protection is still applied; it just cannot be undone from here.
    if (ctx.undo)
        ctx.undo->push(std::make_unique<ProtectionStep>(m_context, QStringLiteral("Protect Sheet"), id, before, after));
    clear(p.protectPassword);
    clear(p.protectConfirmPassword);
    clear(p.protectCurrentPassword);
    qCDebug(lcEditor) << "sheet protected" << (after.password ? "with" : "without") << "a password";
    close();
    return true;
}

bool ProtectionCommands::unprotectSheet() {
    if (!activeSheetProtected())
        return false;
    EditorContext& ctx = *m_context;
    ProtectionState& p = ctx.state.protection;
    auto action = ctx.state.action();
    const Sheet& sheet = m_access.activeSheet();
    // A sheet protected without a password is unprotected whatever the field holds.
    if (sheet.protectionPassword && !sheet.protectionPassword->verify(p.protectCurrentPassword())) {
        p.protectMessage = incorrectPasswordMessage();
        clear(p.protectCurrentPassword);
        return false;
    }
    // Holds the old password verifier too, so undoing brings the protection back with the same
    // password.
    const ProtectionRecord before = recordOf(sheet);
    // The permissions stay for the next protection.
    const ProtectionRecord after{false, std::nullopt, sheet.protectionOptions};
    const QUuid id = sheet.id;
    ProtectionStep::write(ctx, id, after);
    if (ctx.undo)
        ctx.undo->push(
            std::make_unique<ProtectionStep>(m_context, QStringLiteral("Unprotect Sheet"), id, before, after));
    clear(p.protectPassword);
    clear(p.protectConfirmPassword);
    clear(p.protectCurrentPassword);
    p.protectMessage = QString();
    close();
    return true;
}

// Workbook protection --------------------------------------------------------

void ProtectionCommands::workbookProtectOnAppear() {
    ProtectionState& p = m_context->state.protection;
    auto action = m_context->state.action();
    clear(p.wbProtectPassword);
    clear(p.wbProtectConfirm);
    clear(p.wbCurrentPassword);
    p.wbMessage = QString();
}

bool ProtectionCommands::workbookHasPassword() const {
    const LumeraDocument& doc = m_context->binding.document();
    return doc.isWorkbookProtected && doc.workbookPassword.has_value();
}

bool ProtectionCommands::workbookPasswordsDiffer() const {
    const ProtectionState& p = m_context->state.protection;
    // Writes no message, so it can be asked while the user is typing. An empty new password never
    // differs, even if the confirmation holds text.
    return !p.wbProtectPassword().isEmpty() && !samePassword(p.wbProtectPassword(), p.wbProtectConfirm());
}

bool ProtectionCommands::applyWorkbookProtection() {
    EditorContext& ctx = *m_context;
    ProtectionState& p = ctx.state.protection;
    auto action = ctx.state.action();
    if (workbookPasswordsDiffer())
        return false; // the mismatch is already shown under the fields
    const LumeraDocument& doc = ctx.binding.document();
    // A workbook that is protected without a password skips this check, and its protection can be
    // replaced freely.
    if (workbookHasPassword() && !doc.workbookPassword->verify(p.wbCurrentPassword())) {
        p.wbMessage = incorrectPasswordMessage();
        clear(p.wbCurrentPassword);
        return false;
    }
    const ProtectionRecord before = recordOf(doc);
    ProtectionRecord after{true, std::nullopt, {}};
    // As for a sheet, an empty field gives protection without a password, even where there was one
    // before.
    if (!p.wbProtectPassword().isEmpty())
        after.password = PasswordVerifier::make(p.wbProtectPassword());
    // These calls pass a null id for the workbook, where the sheet commands pass the sheet's own
    // id.
    ProtectionStep::write(ctx, QUuid(), after);
    if (ctx.undo)
        ctx.undo->push(
            std::make_unique<ProtectionStep>(m_context, QStringLiteral("Protect Workbook"), QUuid(), before, after));
    clear(p.wbProtectPassword);
    clear(p.wbProtectConfirm);
    clear(p.wbCurrentPassword);
    close();
    return true;
}

bool ProtectionCommands::unprotectWorkbook() {
    EditorContext& ctx = *m_context;
    const LumeraDocument& doc = ctx.binding.document();
    // Returns before the action starts, so a workbook that is not protected leaves fields, message
    // and dialog as they were.
    if (!doc.isWorkbookProtected)
        return false;
    ProtectionState& p = ctx.state.protection;
    auto action = ctx.state.action();
    if (doc.workbookPassword && !doc.workbookPassword->verify(p.wbCurrentPassword())) {
        p.wbMessage = incorrectPasswordMessage();
        clear(p.wbCurrentPassword);
        return false;
    }
    const ProtectionRecord before = recordOf(doc);
    const ProtectionRecord after{false, std::nullopt, {}};
    ProtectionStep::write(ctx, QUuid(), after);
    if (ctx.undo)
        ctx.undo->push(
            std::make_unique<ProtectionStep>(m_context, QStringLiteral("Unprotect Workbook"), QUuid(), before, after));
    clear(p.wbProtectPassword);
    clear(p.wbProtectConfirm);
    clear(p.wbCurrentPassword);
    p.wbMessage = QString();
    close();
    return true;
}

// Locked cells ---------------------------------------------------------------

std::optional<bool> ProtectionCommands::selectionLocked() const {
    if (!m_access.hasActiveSheet() || !m_context->state.selection.selectedCell())
        return std::nullopt;
    const Sheet& sheet = m_access.activeSheet();
    QRect rect(m_context->state.selection.selectedCell()->col, m_context->state.selection.selectedCell()->row,
               1, 1);
    // A range replaces the single cell. QRect built from two corner points includes both, so B2:D4
    // gives left 1, right 3, top 1 and bottom 3, the inclusive bounds passed to
    // forEachStoredCellIn below.
    if (const std::optional<SelectionRange> r = m_access.selectionRange())
        rect = QRect(QPoint(r->minCol, r->minRow), QPoint(r->maxCol, r->maxRow));
    // A selection wholly outside the sheet has no lock state. Without this test it would visit no
    // cell and be reported as locked.
    if (rect.intersected(QRect(0, 0, sheet.columnCount(), sheet.rowCount())).isEmpty())
        return std::nullopt;
    // Empty cells are locked: only the cells that hold something can say
    // otherwise, so a selection of the whole sheet costs what it holds.
    bool all = true;
    sheet.forEachStoredCellIn(rect.top(), rect.left(), rect.bottom(), rect.right(),
                              [&](int, int, const Cell& cell) { all = all && cell.isLocked(); });
    return all;
}

void ProtectionCommands::toggleLocked() {
    if (!m_access.hasActiveSheet())
        return;
    // Tested before the lock state is read, so on a protected sheet the user gets the refusal
    // message even when nothing is selected.
    if (m_access.activeSheet().isProtected) {
        emit m_context->state.protectionRefused(QCoreApplication::translate(
            "ProtectionCommands", "Cells cannot be locked or unlocked while the sheet is protected."));
        return;
    }
    const std::optional<bool> locked = selectionLocked();
    if (!locked)
        return;
    // A mixed selection reads as not locked, so the first toggle locks all of it and the next one
    // unlocks it. A selection of empty cells reads as locked and is therefore unlocked first.
    FormatCommands(m_context).setLocked(!*locked);
}
