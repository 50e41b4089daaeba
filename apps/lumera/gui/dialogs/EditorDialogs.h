#pragma once

class DialogHost;
class EditorController;

// Registers the editor's own dialogs (comment, paste special, column width,
// row height, conditional formatting, sort, chart insert and edit, PDF export) with a window's dialog host.
namespace EditorDialogs {
void registerAll(DialogHost& host, EditorController& editor);
}
