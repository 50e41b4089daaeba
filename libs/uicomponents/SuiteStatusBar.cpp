/*
 * Lines up the items in one row, in the order of the addItem() and addStretch() calls, over a
 * background painted here.
 */
#include "uicomponents/SuiteStatusBar.h"

#include "themes/SuiteDivider.h"
#include "themes/SuiteTheme.h"

#include <QHBoxLayout>
#include <QPainter>

SuiteStatusBar::SuiteStatusBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("suiteStatusBar"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(12, 4, 12, 4);
    m_row->setSpacing(16);
    new SuiteDivider(this, Qt::TopEdge);
}

void SuiteStatusBar::addItem(QWidget* item) {
    m_row->addWidget(item, 0, Qt::AlignVCenter);
}

void SuiteStatusBar::addStretch() {
    // Equal factors make several stretches share the spare width evenly; a single one pushes later
    // items to the far end.
    m_row->addStretch(1);
}

void SuiteStatusBar::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), SuiteTheme::windowBg().resolve(this));
}
