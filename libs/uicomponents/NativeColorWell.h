#pragma once

#include <QAbstractButton>
#include <QColor>

// A compact colour swatch of fixed size that opens the colour chooser when
// clicked. The owner sets the colour; a colour the user picks is stored first
// and then reported.
class NativeColorWell : public QAbstractButton {
    Q_OBJECT
public:
    explicit NativeColorWell(const QColor& color = Qt::black, int width = 32, int height = 22,
                             QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    // From the owner: repaints only when the colour differs; reports nothing.
    void setColor(const QColor& color);

signals:
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};
