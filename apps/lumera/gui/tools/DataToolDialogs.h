#pragma once

class DialogHost;
class EditorController;

// Registers the data tools' dialogs (name manager, pivot table, data
// consolidation, remove duplicates, custom number format, data validation,
// sparkline, subtotals, text to columns) with a window's dialog host.
namespace DataToolDialogs {
void registerAll(DialogHost& host, EditorController& editor);
}
