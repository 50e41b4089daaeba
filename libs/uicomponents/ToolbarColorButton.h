#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>
#include <optional>

// A toolbar colour button, 34 by 30: a short label over a thin colour bar. A
// press in the bottom 10 pixels opens the colour chooser; a press above them
// applies the current colour again. The owner may show another colour on the
// bar (and label) than the one the chooser edits; the highlight style keeps
// the label in the text colour.
class ToolbarColorButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int buttonWidth = 34;
    static constexpr int buttonHeight = 30;
    static constexpr int chooserStrip = 10;

    ToolbarColorButton(const QString& label, const QFont& labelFont, const QColor& color,
                       bool isHighlightStyle = false, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    std::optional<QColor> displayColor() const { return m_displayColor; }
    bool isHighlightStyle() const { return m_highlightStyle; }
    // From the owner; reports nothing.
    void updateColor(const QColor& color, const std::optional<QColor>& displayColor, bool isHighlightStyle);

    // What is drawn: the bar's colour and the label's.
    QColor shownColor() const { return m_displayColor.value_or(m_color); }
    QColor labelColor() const;

signals:
    // A colour picked in the chooser (already stored) or applied again.
    void colorChange(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_label;
    QFont m_labelFont;
    QColor m_color;
    std::optional<QColor> m_displayColor;
    bool m_highlightStyle;
};
