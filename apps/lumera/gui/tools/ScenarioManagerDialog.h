#pragma once

#include "tools/ToolDialogFrame.h"

class EditorController;
class QPushButton;
class QVBoxLayout;

// The scenario manager: the workbook's scenarios, each with Show and delete,
// "Restore Original Values" while a Show left values to put back, and a form
// that captures the listed cells' current values into a new scenario. Every
// button but Close leaves the dialog open.
class ScenarioManagerDialog : public ToolDialogFrame {
    Q_OBJECT
public:
    ScenarioManagerDialog(EditorController& editor, QWidget* parent = nullptr);

private:
    void rebuildList();
    void fitHeight();

    EditorController& m_editor;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    QPushButton* m_restore;
    QWidget* m_divider;
};
