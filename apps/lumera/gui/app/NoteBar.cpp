/*
 * Lays out an icon, two stacked text labels and a close button in one row, and keeps the whole bar
 * hidden until showNote() fills the labels. Closing only hides the bar, so text() and detail()
 * still return the last note and a later showNote() reuses the same widgets.
 */
#include "app/NoteBar.h"

#include "uicomponents/IconSet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

NoteBar::NoteBar(QWidget* parent) : QFrame(parent) {
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::StyledPanel);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_text = new QLabel(this);
    m_detail = new QLabel(this);
    // Plain text keeps markup characters in a note as typed, instead of letting the label detect
    // rich text.
    for (QLabel* label : {m_text, m_detail}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setForegroundRole(QPalette::ToolTipText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(label);
    }
    QFont small = m_detail->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_detail->setFont(small);
    row->addLayout(texts, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("noteClose"));
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setIcon(IconSet::icon(QStringLiteral("xmark.circle")));
    m_close->setToolTip(tr("Close"));
    m_close->setAccessibleName(tr("Close the note"));
    row->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &QToolButton::clicked, this, &QWidget::hide);
    // An explicit hide() is needed: a child left alone would appear together with its parent.
    hide();
}

void NoteBar::showNote(const QString& text, const QString& detail) {
    m_text->setText(text);
    m_detail->setText(detail);
    // An empty detail is taken out of the layout, so a short note leaves no gap under its text.
    m_detail->setVisible(!detail.isEmpty());
    setAccessibleName(text);
    show();
}

QString NoteBar::text() const {
    return m_text->text();
}

QString NoteBar::detail() const {
    return m_detail->text();
}
