#pragma once

#include "tools/ToolDialogFrame.h"

class EditorController;

// Insert sparkline: the kind (line, bar, win/loss), the data range and one of
// eight colours; Insert draws a small chart of the range in the selected cell,
// as one undo step. The choices are kept for the next opening.
class SparklineDialog : public ToolDialogFrame {
    Q_OBJECT
public:
    SparklineDialog(EditorController& editor, QWidget* parent = nullptr);

    // The swatches' colours, in order.
    static const QStringList& swatches();
};
