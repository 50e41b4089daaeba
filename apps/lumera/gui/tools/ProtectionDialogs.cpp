/*
 * Hands the dialog host two functions for each of the two protection dialogs: one builds the
 * dialog for the parent it is given, the other calls the matching on-appear protection command.
 */
#include "tools/ProtectionDialogs.h"

#include "dialogs/DialogHost.h"
#include "editor/EditorController.h"
#include "tools/ProtectSheetDialog.h"
#include "tools/WorkbookProtectDialog.h"

namespace ProtectionDialogs {

void registerAll(DialogHost& host, EditorController& editor) {
    // The functions copy this pointer, so the editor must outlive them.
    EditorController* e = &editor;
    host.registerContent(PresentedSheet::ProtectSheet,
                         {[e](QWidget* parent) { return new ProtectSheetDialog(*e, parent); },
                          [e] { e->protection().protectSheetOnAppear(); }});
    host.registerContent(PresentedSheet::WorkbookProtect,
                         {[e](QWidget* parent) { return new WorkbookProtectDialog(*e, parent); },
                          [e] { e->protection().workbookProtectOnAppear(); }});
}

} // namespace ProtectionDialogs
