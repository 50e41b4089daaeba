#include "dialogs/ChartDialogSections.h"

#include "charts/LumeraChartView.h"
#include "themes/SuiteTheme.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace ChartDialogSections {

QLabel* header(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    SuiteTheme::applyLabelStyle(label);
    return label;
}

LumeraChartView* addPreview(QVBoxLayout* body, QWidget* parent) {
    body->addWidget(header(QCoreApplication::translate("ChartDialogSections", "Preview"), parent));
    auto* preview = new LumeraChartView(parent);
    preview->setObjectName(QStringLiteral("chartPreview"));
    preview->setFixedHeight(200);
    body->addWidget(preview);
    return preview;
}

} // namespace ChartDialogSections
