#pragma once

#include <QWidget>

class QLabel;
class QSlider;

// A zoom slider with its percentage, for a window's status area. The zoom is
// kept within the slider's bounds (0.25 to 4 unless given); the read-out
// drops the fraction (0.999 shows 99%).
class ZoomControl : public QWidget {
    Q_OBJECT
public:
    explicit ZoomControl(double zoom = 1.0, double minZoom = 0.25, double maxZoom = 4.0,
                         QWidget* parent = nullptr);

    double zoom() const { return m_zoom; }
    double minZoom() const { return m_min; }
    double maxZoom() const { return m_max; }
    // From the owner; reports nothing. A zoom that is not a number is ignored.
    void setZoom(double zoom);
    QString percentText() const;
    QSlider* slider() const { return m_slider; }

signals:
    void zoomChanged(double zoom);

private:
    void showZoom();

    double m_zoom;
    double m_min;
    double m_max;
    QSlider* m_slider;
    QLabel* m_percent;
    bool m_syncing = false;
};
