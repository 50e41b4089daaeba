#pragma once

#include <QString>

class LumeraChartView;
class QCheckBox;
class QLabel;
class QVBoxLayout;
class QWidget;

// The pieces the chart insert and edit dialogs (and the PDF export) share: a
// section's small upper-case heading, a switch in the dialogs' font, and the
// "Preview" section with its 200-high card.
namespace ChartDialogSections {

QLabel* header(const QString& text, QWidget* parent);
QCheckBox* toggle(const char* objectName, const QString& text, bool on, QWidget* parent);
LumeraChartView* addPreview(QVBoxLayout* body, QWidget* parent);

} // namespace ChartDialogSections
