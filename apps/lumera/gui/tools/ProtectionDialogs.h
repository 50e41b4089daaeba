#pragma once

class DialogHost;
class EditorController;

// Registers the sheet and workbook protection dialogs with a window's dialog host.
namespace ProtectionDialogs {
void registerAll(DialogHost& host, EditorController& editor);
}
