#pragma once

#include "dialogs/DialogFrame.h"
#include "editor/CellAccess.h"
#include "model/SheetRecords.h"

#include <optional>

class EditorController;
class LumeraChartView;
class QLabel;

// Makes a new chart over the selected range: its kind, whether the range's
// first row and column hold names, a title and the legend, with a live
// preview. Every opening starts from Bar, "Chart" and all switches on. A
// selection of fewer than two rows or columns is refused with a red line,
// no preview and Insert off. Insert adds the chart to the active sheet (one
// undo step) and closes.
class ChartInsertDialog : public DialogFrame {
    Q_OBJECT
public:
    ChartInsertDialog(EditorController& editor, QWidget* parent = nullptr);

    // The record Insert makes from the dialog's settings over `range`: anchored
    // one column right of the range at its first row, 8 x 15 cells, grid lines
    // on, the default palette, no trendline or secondary axis.
    static EmbeddedChart newChart(const ChartRange& range, ChartType type, const QString& title, bool hasHeaderRow,
                                  bool hasCategoryColumn, bool showLegend);

    LumeraChartView* preview() const { return m_preview; }

private:
    void refreshPreview();
    EmbeddedChart current() const;

    EditorController& m_editor;
    std::optional<ChartRange> m_range;
    ChartType m_type = ChartType::Bar;
    QString m_title = QStringLiteral("Chart");
    bool m_hasHeaderRow = true;
    bool m_hasCategoryColumn = true;
    bool m_showLegend = true;
    LumeraChartView* m_preview = nullptr;
};
