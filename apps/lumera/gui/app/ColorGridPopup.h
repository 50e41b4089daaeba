#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>

class QAbstractButton;

// A colour palette popover, 220 wide: a title, a no-colour entry and a grid
// of swatches. Choosing a swatch or the entry reports it and closes the
// popover; so do Escape and a click outside, which report nothing. Colours
// are six hexadecimal digits, "FFFFFF" style, without "#".
class ColorGridPopup : public QFrame {
    Q_OBJECT
public:
    using Palette = QList<QStringList>;
    static constexpr int popupWidth = 220;
    static constexpr int swatchSize = 18;

    // The fill palette, 6 rows of 10, and the text palette, 5 rows of 10.
    static const Palette& fillPalette();
    static const Palette& textPalette();

    ColorGridPopup(const QString& title, const Palette& palette, const QString& noColorLabel,
                   QWidget* parent = nullptr);

    QList<QAbstractButton*> swatches() const { return m_swatches; }
    QAbstractButton* noColorButton() const { return m_noColor; }
    // Shows the popover below `anchor`.
    void popupBelow(QWidget* anchor);

signals:
    void colorChosen(const QString& hex);
    void noColorChosen();
    // Every close: a choice, Escape or a click outside.
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QList<QAbstractButton*> m_swatches;
    QAbstractButton* m_noColor;
};
