#pragma once

#include <QWidget>

// The translucent panel backdrop: the palette's window colour at the theme's
// glass opacity, behind a host widget's content and sized to it. There is no
// blur behind it.
class GlassBackground : public QWidget {
    Q_OBJECT
public:
    explicit GlassBackground(QWidget* host);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
