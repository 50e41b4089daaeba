/*
 * Builds one checkable button for each entry of the chart type table and uses the enum value as
 * the button's id in an exclusive group, so a click's id converts straight back to a kind. A click
 * updates the current kind and then emits it; setting the kind from code moves the check mark
 * without emitting.
 */
#include "dialogs/ChartTypePicker.h"

#include "dialogs/DialogFrame.h"
#include "uicomponents/IconSet.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace {
constexpr int kSymbolSize = 20;
} // namespace

QString ChartTypePicker::symbolName(ChartType type) {
    switch (type) {
    case ChartType::Bar: return QStringLiteral("chart.bar.fill");
    case ChartType::Line: return QStringLiteral("chart.line.uptrend.xyaxis");
    case ChartType::Pie: return QStringLiteral("chart.pie.fill");
    case ChartType::Area: return QStringLiteral("chart.line.uptrend.xyaxis.circle.fill");
    case ChartType::Scatter: return QStringLiteral("chart.dots.scatter");
    case ChartType::Combo: return QStringLiteral("chart.bar.xaxis");
    case ChartType::Waterfall: return QStringLiteral("chart.bar.xaxis.ascending");
    }
    // Reached only by a value outside the enumerators above. The switch has no default, so
    // compilers that check enum switches can point out a newly added kind.
    return {};
}

ChartTypePicker::ChartTypePicker(ChartType current, QWidget* parent, Look look)
    : QWidget(parent), m_look(look), m_group(new QButtonGroup(this)), m_current(current) {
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
        button->setToolButtonStyle(look == Look::TextAndSymbol ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextOnly);
        button->setIconSize(QSize(kSymbolSize, kSymbolSize));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setFocusPolicy(Qt::StrongFocus);
        m_group->addButton(button, int(type));
        row->addWidget(button);
    }
    // This signal follows clicks and not setChecked. Clicking the kind that is already checked
    // emits chosen again, so listeners must accept a repeated value.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        m_current = ChartType(id);
        emit chosen(m_current);
    });
    refreshSymbols();
}

void ChartTypePicker::refreshSymbols() {
    if (m_look != Look::TextAndSymbol)
        return;
    // Drawn in the buttons' text colour, so they follow light and dark.
    const QColor ink = palette().color(QPalette::ButtonText);
    // The colour and the pixel density go into the image as it is made, so an icon doesn't follow
    // a later palette change by itself; changeEvent calls this again for that.
    for (QAbstractButton* button : m_group->buttons())
        button->setIcon(QIcon(IconSet::tinted(symbolName(ChartType(m_group->id(button))), kSymbolSize, ink,
                                              devicePixelRatioF())));
}

void ChartTypePicker::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refreshSymbols();
}

void ChartTypePicker::setCurrent(ChartType type) {
    m_current = type;
    // The exclusive group unchecks the previous button. A kind without a button is still stored,
    // and the check mark stays where it was.
    if (QAbstractButton* button = m_group->button(int(type)))
        button->setChecked(true);
}
