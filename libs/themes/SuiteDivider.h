#pragma once

#include <QWidget>

// A one-pixel line in the theme's divider colour along one edge of a host
// widget, spanning that edge. It overlays the host without changing its size
// and lets clicks through.
class SuiteDivider : public QWidget {
    Q_OBJECT
public:
    SuiteDivider(QWidget* host, Qt::Edge edge);

    Qt::Edge edge() const { return m_edge; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    Qt::Edge m_edge;
};
