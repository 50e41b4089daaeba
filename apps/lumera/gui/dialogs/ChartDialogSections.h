#pragma once

#include <QString>

class LumeraChartView;
class QLabel;
class QVBoxLayout;
class QWidget;

// The pieces the chart insert and edit dialogs share: a section's small
// upper-case heading, and the "Preview" section with its 200-high card.
namespace ChartDialogSections {

QLabel* header(const QString& text, QWidget* parent);
LumeraChartView* addPreview(QVBoxLayout* body, QWidget* parent);

} // namespace ChartDialogSections
