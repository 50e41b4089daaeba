#pragma once

#include <QWidget>

class QHBoxLayout;

// The bar along the bottom of a window that holds status items, 16 pixels
// apart, over the window background with a divider along its top.
class SuiteStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit SuiteStatusBar(QWidget* parent = nullptr);

    void addItem(QWidget* item);
    void addStretch();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_row;
};
