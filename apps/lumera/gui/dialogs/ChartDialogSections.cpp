/*
 * Builds widgets for the chart dialogs: the heading and the switch come back parented but not yet
 * placed, so the caller adds them to a layout, while the preview section puts its own heading and
 * card into the given layout.
 */
#include "dialogs/ChartDialogSections.h"

#include "charts/LumeraChartView.h"
#include "dialogs/DialogFrame.h"
#include "themes/SuiteTheme.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace ChartDialogSections {

QLabel* header(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    SuiteTheme::applyLabelStyle(label);
    return label;
}

QCheckBox* toggle(const char* objectName, const QString& text, bool on, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setFont(dialogFont(12));
    box->setChecked(on);
    return box;
}

LumeraChartView* addPreview(QVBoxLayout* body, QWidget* parent) {
    body->addWidget(header(QCoreApplication::translate("ChartDialogSections", "Preview"), parent));
    auto* preview = new LumeraChartView(parent);
    preview->setObjectName(QStringLiteral("chartPreview"));
    // Only the height is fixed; the width follows the layout the card sits in.
    preview->setFixedHeight(200);
    body->addWidget(preview);
    return preview;
}

} // namespace ChartDialogSections
