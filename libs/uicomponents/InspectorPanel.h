#pragma once

#include <QWidget>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

// A side inspector column, 250 pixels wide: a fixed title bar with a close
// button, and a vertically scrolling body for the owner's sections. Closing
// only tells the owner; hiding and showing the panel is the owner's business.
class InspectorPanel : public QWidget {
    Q_OBJECT
public:
    explicit InspectorPanel(bool showInspector = true, QWidget* parent = nullptr);

    void addSection(QWidget* section);
    bool showInspector() const { return m_show; }
    void setShowInspector(bool show) { m_show = show; }
    QAbstractButton* closeButton() const { return m_close; }
    QScrollArea* scrollArea() const { return m_scroll; }

signals:
    void showInspectorChanged(bool show);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_show;
    QAbstractButton* m_close;
    QScrollArea* m_scroll;
    QVBoxLayout* m_sections;
};
