#pragma once

#include "tools/ToolDialogFrame.h"

class EditorController;

// Creates a pivot table: a source range, the row, column and value fields
// picked among the source's columns by their header texts, and an aggregation;
// "Create" appends the pivot sheet, makes it active and closes.
class PivotTableDialog : public ToolDialogFrame {
    Q_OBJECT
public:
    PivotTableDialog(EditorController& editor, QWidget* parent = nullptr);
};
