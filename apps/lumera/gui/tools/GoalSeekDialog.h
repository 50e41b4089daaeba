#pragma once

#include "tools/ToolDialogFrame.h"

class EditorController;

// Goal seek: the set cell, the wanted value and the changing cell, the fixed
// 200 trials, and the outcome of the last Seek in a box, green for a
// solution found and orange otherwise. The dialog stays open after a Seek.
class GoalSeekDialog : public ToolDialogFrame {
    Q_OBJECT
public:
    GoalSeekDialog(EditorController& editor, QWidget* parent = nullptr);
};
