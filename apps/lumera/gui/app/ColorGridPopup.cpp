/*
 * Builds a popup with a heading, a no-colour button and a grid of painted colour buttons, and
 * reports a choice through signals. The constructor makes one swatch for each palette entry and
 * ties its click to colorChosen() with that entry's digits. A choice emits its own signal and then
 * hides the popup, and hideEvent() emits closed(), so a listener hears the choice before the
 * close. The two palettes are plain tables that a caller passes in.
 */
#include "app/ColorGridPopup.h"

#include "themes/HexStringColor.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One swatch: its colour filled in a rounded square; white gets a faint
// outline so it stays visible.
class Swatch : public QAbstractButton {
public:
    // The digits are compared as they are written: "FFFFFF" gets the spoken label and the outline,
    // while "ffffff" would be labelled with "#" and drawn without one.
    Swatch(const QString& hex, QWidget* parent) : QAbstractButton(parent), m_hex(hex) {
        setFixedSize(ColorGridPopup::swatchSize, ColorGridPopup::swatchSize);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        const QString label = hex == u"FFFFFF" ? QStringLiteral("White") : u'#' + hex;
        setToolTip(label);
        setAccessibleName(label);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel outline on whole pixels: in an 18 pixel swatch
        // the square runs from 0.5 to 17.5, and the line stays inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(m_hex == u"FFFFFF" ? QPen(QColor(128, 128, 128, 77), 1) : Qt::NoPen);
        // Digits that give no colour leave the square unfilled rather than black.
        p.setBrush(colorFromHexString(m_hex).value_or(Qt::transparent));
        p.drawRoundedRect(r, 2, 2);
    }

private:
    QString m_hex;
};

// The no-colour entry: a crossed-out square and the label.
class NoColorButton : public QAbstractButton {
public:
    NoColorButton(const QString& label, QWidget* parent) : QAbstractButton(parent) {
        setText(label);
        setAccessibleName(label);
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Centred by hand in the fixed height of 20: 2.5 above, 15 of square, 2.5 below. A change
        // of that height has to change this too.
        const QRectF icon(0.5, 2.5, 15, 15);
        p.setPen(QPen(QColor(128, 128, 128, 102), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(icon, 2, 2);
        p.setPen(QPen(QColor(255, 59, 48, 128), 1));
        p.drawLine(icon.bottomLeft(), icon.topRight());
        p.setPen(palette().color(QPalette::WindowText));
        // The label starts at 22, which leaves 6.5 pixels after the square's right edge at 15.5.
        p.drawText(QRectF(22, 0, width() - 22, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

} // namespace

const ColorGridPopup::Palette& ColorGridPopup::fillPalette() {
    // Built at the first call and kept until the program ends, so the reference handed out stays
    // good.
    static const Palette palette{
        {"FFFFFF", "FFF9C4", "DCEDC8", "C8E6C9", "B2DFDB", "B3E5FC", "BBDEFB", "C5CAE9", "D1C4E9", "F8BBD0"},
        {"F5F5F5", "FFF176", "AED581", "81C784", "4DB6AC", "4FC3F7", "64B5F6", "7986CB", "BA68C8", "F06292"},
        {"E0E0E0", "FFEE58", "9CCC65", "66BB6A", "26A69A", "29B6F6", "42A5F5", "5C6BC0", "AB47BC", "EC407A"},
        {"BDBDBD", "FFD600", "7CB342", "43A047", "00897B", "039BE5", "1E88E5", "3949AB", "8E24AA", "D81B60"},
        {"9E9E9E", "F9A825", "558B2F", "2E7D32", "00695C", "0277BD", "1565C0", "283593", "6A1B9A", "AD1457"},
        {"616161", "F57F17", "33691E", "1B5E20", "004D40", "01579B", "0D47A1", "1A237E", "4A148C", "880E4F"},
    };
    return palette;
}

const ColorGridPopup::Palette& ColorGridPopup::textPalette() {
    static const Palette palette{
        {"000000", "434343", "666666", "999999", "B7B7B7", "CCCCCC", "D9D9D9", "EFEFEF", "F3F3F3", "FFFFFF"},
        {"FF0000", "FF9900", "FFFF00", "00FF00", "00FFFF", "4A86E8", "0000FF", "9900FF", "FF00FF", "FF6666"},
        {"CC0000", "E69138", "F1C232", "6AA84F", "45818E", "3C78D8", "3D85C6", "674EA7", "A64D79", "C27BA0"},
        {"990000", "B45F06", "BF9000", "38761D", "134F5C", "1155CC", "0B5394", "351C75", "741B47", "85200C"},
        {"660000", "783F04", "7F6000", "274E13", "0C343D", "1C4587", "073763", "20124D", "4C1130", "5B0F00"},
    };
    return palette;
}

ColorGridPopup::ColorGridPopup(const QString& title, const Palette& palette, const QString& noColorLabel,
                               QWidget* parent)
    : QFrame(parent, Qt::Popup), m_noColor(new NoColorButton(noColorLabel, this)) {
    setAttribute(Qt::WA_NoMouseReplay); // a click on the opening button only closes
    setFrameShape(QFrame::StyledPanel);
    // The width has to hold the widest row: 220 less two margins of 10 leaves 200, and ten
    // swatches of 18 with nine gaps of 2 take 198.
    setFixedWidth(popupWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    auto* heading = new QLabel(title, this);
    QFont font = heading->font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    heading->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(heading);
    column->addWidget(m_noColor);
    connect(m_noColor, &QAbstractButton::clicked, this, [this] {
        emit noColorChosen();
        hide();
    });
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    column->addWidget(line);
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    for (qsizetype r = 0; r < palette.size(); ++r) {
        for (qsizetype c = 0; c < palette[r].size(); ++c) {
            // A copy, because the click handler keeps it after the constructor returns, when the
            // caller's palette may be gone.
            const QString hex = palette[r][c];
            auto* swatch = new Swatch(hex, this);
            grid->addWidget(swatch, int(r), int(c));
            // Appended row by row, so with rows of 10 the swatch at row 2, column 3 has index 23
            // ("66BB6A" in the fill palette).
            m_swatches.append(swatch);
            connect(swatch, &QAbstractButton::clicked, this, [this, hex] {
                emit colorChosen(hex);
                hide();
            });
        }
    }
    column->addLayout(grid);
}

void ColorGridPopup::popupBelow(QWidget* anchor) {
    adjustSize();
    // A popup is a window of its own and is placed in screen coordinates, hence the mapping of the
    // anchor's lower left corner.
    move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    show();
}

void ColorGridPopup::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    emit closed();
}
