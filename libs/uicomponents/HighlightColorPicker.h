#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QFrame;

// A split button for text highlight: the left half applies or removes a
// highlight in one click, the right half opens a palette of eight colours and
// "No Highlight". Only a choice in the palette changes the bound colour; the
// one-click half only asks the owner (an invalid colour asks for removal).
class HighlightColorPicker : public QWidget {
    Q_OBJECT
public:
    struct Preset {
        QString name;
        QColor color;
    };
    static const QList<Preset>& presetColors();
    // Whether a bound colour marks a palette colour: red, green and blue each
    // within 0.05 in sRGB; alpha is not compared.
    static bool matches(const QColor& bound, const QColor& preset);

    static constexpr int applyWidth = 26;
    static constexpr int chooserWidth = 14;
    static constexpr int buttonHeight = 30;

    explicit HighlightColorPicker(const QColor& color = {}, QWidget* parent = nullptr);

    // Invalid means no highlight.
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor lastAppliedColor() const { return m_lastApplied; }
    // The palette, while it is shown.
    QFrame* palettePopup() const;

signals:
    void colorChangeRequested(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void togglePalette();
    void choose(const QColor& color);

    QColor m_color;
    QColor m_lastApplied;
    QFrame* m_popup = nullptr;
    int m_pressedHalf = -1;
};
