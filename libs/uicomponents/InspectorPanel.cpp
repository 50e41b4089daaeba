/*
 * Stacks a title bar, a divider line and a scroll area that takes the remaining height, over a
 * background painted here. The close button clears m_show before it emits, and further clicks are
 * ignored until setShowInspector() sets the flag again. Sections keep the order in which they were
 * added, above a stretch that must stay the last item of m_sections.
 */
#include "uicomponents/InspectorPanel.h"

#include "uicomponents/KitPrimitives.h"
#include "themes/SuiteDivider.h"
#include "themes/SuiteTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

InspectorPanel::InspectorPanel(bool showInspector, QWidget* parent) : QWidget(parent), m_show(showInspector) {
    setObjectName(QStringLiteral("inspectorPanel"));
    setFixedWidth(int(SuiteTheme::inspectorWidth));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* titleBar = new QWidget(this);
    auto* row = new QHBoxLayout(titleBar);
    row->setContentsMargins(12, 8, 12, 8);
    auto* title = new QLabel(tr("Inspector"), titleBar);
    SuiteTheme::applyLabelStyle(title);
    row->addWidget(title);
    row->addStretch(1);
    m_close = new SymbolButton(QStringLiteral("sidebar.trailing"), 12, SuiteTheme::textSecondary(), titleBar);
    m_close->setObjectName(QStringLiteral("hideInspector"));
    m_close->setToolTip(tr("Hide Inspector"));
    row->addWidget(m_close);
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (!m_show)
            return;
        m_show = false;
        emit showInspectorChanged(false);
    });
    column->addWidget(titleBar);
    column->addWidget(new DividerLine(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // Sections have to fit the panel's width, since no horizontal bar gives access to what lies
    // beyond it.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    m_sections = new QVBoxLayout(body);
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(0);
    // Takes up the spare height, so that a few sections stay at the top instead of spreading over
    // the body.
    m_sections->addStretch(1);
    m_scroll->setWidget(body);
    column->addWidget(m_scroll, 1);

    new SuiteDivider(this, Qt::LeftEdge);
}

void InspectorPanel::addSection(QWidget* section) {
    // Inserts just before the stretch: with two sections present the count is 3, so the new one
    // goes to index 2.
    m_sections->insertWidget(m_sections->count() - 1, section);
}

void InspectorPanel::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), SuiteTheme::windowBg().resolve(this));
}
