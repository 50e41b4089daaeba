#include "dialogs/ChartTypePicker.h"

#include "dialogs/DialogFrame.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

ChartTypePicker::ChartTypePicker(ChartType current, QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this)), m_current(current) {
    setObjectName(QStringLiteral("chartTypePicker"));
    setAccessibleName(tr("Type"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_group->setExclusive(true);
    for (const auto& [type, raw] : chartTypeRaw.entries) {
        auto* button = new QToolButton(this);
        const QString text = QString::fromUtf16(raw);
        button->setText(text);
        button->setObjectName(QStringLiteral("chartType") + text);
        button->setCheckable(true);
        button->setChecked(type == current);
        button->setFont(dialogFont(11));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setFocusPolicy(Qt::StrongFocus);
        m_group->addButton(button, int(type));
        row->addWidget(button);
    }
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        m_current = ChartType(id);
        emit chosen(m_current);
    });
}

void ChartTypePicker::setCurrent(ChartType type) {
    m_current = type;
    if (QAbstractButton* button = m_group->button(int(type)))
        button->setChecked(true);
}
