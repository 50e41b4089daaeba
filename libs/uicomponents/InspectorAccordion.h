#pragma once

#include <QWidget>
#include <functional>

class QAbstractButton;
class QVBoxLayout;
class SymbolView;

// A collapsible inspector section: a header row (chevron and small capital
// title) that toggles the section, and the section's controls below it while
// expanded, 8 pixels apart. The controls are built each time the section
// opens and removed when it closes.
class InspectorAccordion : public QWidget {
    Q_OBJECT
public:
    using ContentFactory = std::function<QList<QWidget*>()>;

    InspectorAccordion(const QString& title, bool isExpanded, ContentFactory content,
                       QWidget* parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    // From the owner; reports nothing.
    void setExpanded(bool expanded);
    QAbstractButton* header() const { return m_header; }
    // The expanded section's container, or none while collapsed.
    QWidget* contentArea() const { return m_content; }
    QString chevron() const;

signals:
    void expandedChanged(bool expanded);

private:
    void rebuild();

    bool m_expanded;
    ContentFactory m_factory;
    QAbstractButton* m_header;
    SymbolView* m_chevron;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
};
