/*
 * Keeps the header row and rebuilds what lies below it: rebuild() turns the chevron, deletes the
 * old content and, when expanded with a factory at hand, fills a new container from it. The
 * container owns the factory's widgets and destroys them with itself, so the factory must return
 * new ones at each call and any state worth keeping must live elsewhere.
 */
#include "uicomponents/InspectorAccordion.h"

#include "uicomponents/KitPrimitives.h"
#include "themes/SuiteDivider.h"
#include "themes/SuiteTheme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// The header row: the whole row takes clicks, its parts draw themselves.
class HeaderButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // The base class leaves paintEvent() pure virtual, so even a header that draws nothing has to
    // override it.
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

InspectorAccordion::InspectorAccordion(const QString& title, bool isExpanded, ContentFactory content,
                                       QWidget* parent)
    : QWidget(parent), m_expanded(isExpanded), m_factory(std::move(content)) {
    setObjectName(QStringLiteral("inspectorAccordion"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(12, 0, 12, 0);
    m_column->setSpacing(0);

    m_header = new HeaderButton(this);
    m_header->setObjectName(QStringLiteral("accordionHeader"));
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 8, 0, 8);
    // The symbol stays empty until rebuild() at the end of the constructor sets it from
    // m_expanded.
    m_chevron = new SymbolView(QString(), 9, SuiteTheme::textSecondary(), m_header);
    m_chevron->setFixedWidth(12);
    row->addWidget(m_chevron);
    auto* label = new QLabel(title, m_header);
    label->setObjectName(QStringLiteral("accordionTitle"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    SuiteTheme::applyLabelStyle(label);
    row->addWidget(label);
    row->addStretch(1);
    m_column->addWidget(m_header);
    connect(m_header, &QAbstractButton::clicked, this, [this] {
        // The section is rebuilt before the signal, so a slot already finds the new contentArea().
        setExpanded(!m_expanded);
        emit expandedChanged(m_expanded);
    });

    new SuiteDivider(this, Qt::BottomEdge);
    rebuild();
}

QString InspectorAccordion::chevron() const {
    return m_chevron->symbol();
}

void InspectorAccordion::setExpanded(bool expanded) {
    // Without this check, setting the same state again would destroy the open controls and build
    // them anew.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    rebuild();
}

void InspectorAccordion::rebuild() {
    m_chevron->setSymbol(m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    // Deleting the container also takes it out of m_column, so the new one added below again
    // follows the header.
    delete m_content;
    m_content = nullptr;
    if (!m_expanded || !m_factory)
        return;
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("accordionContent"));
    auto* stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(0, 4, 0, 8);
    stack->setSpacing(8);
    // Left alignment keeps each control at its preferred width instead of stretching it across the
    // section.
    for (QWidget* child : m_factory())
        stack->addWidget(child, 0, Qt::AlignLeft);
    m_column->addWidget(m_content);
}
