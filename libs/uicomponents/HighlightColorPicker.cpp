/*
 * Draws the split button by hand and tells its halves apart by x position, with applyWidth as the
 * border. The left half asks for removal while m_color is valid, otherwise asks for m_lastApplied,
 * and with neither opens the palette as the right half does. These one-click requests only emit,
 * so the button looks the same until the owner calls setColor(), while palette choices store the
 * colour before emitting. The palette frame is built anew at each opening, so its marks reflect
 * m_color at that moment.
 */
#include "uicomponents/HighlightColorPicker.h"

#include "uicomponents/IconSet.h"
#include "themes/SuiteTheme.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kCell = 28;

class PaletteCell : public QAbstractButton {
public:
    // The selected mark is fixed for the cell's lifetime; a change of colour shows only in the
    // cells of the next palette.
    PaletteCell(const QColor& color, bool selected, QWidget* parent)
        : QAbstractButton(parent), m_color(color), m_selected(selected) {
        setFixedSize(kCell, kCell);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 2-pixel pen of a selected cell reaches one pixel past the outline, so the inset of 1
        // keeps it from being cut off at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setBrush(m_color);
        QColor gray(0x80, 0x80, 0x80);
        gray.setAlphaF(0.3);
        p.setPen(m_selected ? QPen(SuiteTheme::accentBlue().resolve(this), 2) : QPen(gray, 1));
        p.drawRoundedRect(r, 4, 4);
    }

private:
    QColor m_color;
    bool m_selected;
};

class NoHighlightButton : public QAbstractButton {
public:
    explicit NoHighlightButton(QWidget* parent) : QAbstractButton(parent) {
        // This class has no Q_OBJECT and so no translation context of its own; the text is looked
        // up in the picker's.
        setText(HighlightColorPicker::tr("No Highlight"));
        QFont f = font();
        f.setPixelSize(11);
        setFont(f);
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor gray(0x80, 0x80, 0x80);
        gray.setAlphaF(0.1);
        p.setPen(Qt::NoPen);
        p.setBrush(gray);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        const QColor secondary = SuiteTheme::textSecondary().resolve(this);
        const int textWidth = fontMetrics().horizontalAdvance(text());
        const int iconSize = 11;
        // Icon, 4-pixel gap and text are centred as one block: at width 130 with a 60-pixel text,
        // x is (130 - 75) / 2 = 27 and the text starts at 42.
        int x = (width() - (iconSize + 4 + textWidth)) / 2;
        p.drawPixmap(
            x, (height() - iconSize) / 2,
            IconSet::tinted(QStringLiteral("xmark.circle"), iconSize, secondary, devicePixelRatioF()));
        p.setPen(secondary);
        p.drawText(QRect(x + iconSize + 4, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   text());
    }
};

} // namespace

const QList<HighlightColorPicker::Preset>& HighlightColorPicker::presetColors() {
    static const QList<Preset> presets{
        {QStringLiteral("Yellow"), QColor::fromRgbF(1.0, 0.95, 0.4)},
        {QStringLiteral("Green"), QColor::fromRgbF(0.6, 0.95, 0.55)},
        {QStringLiteral("Cyan"), QColor::fromRgbF(0.55, 0.9, 1.0)},
        {QStringLiteral("Pink"), QColor::fromRgbF(1.0, 0.7, 0.78)},
        {QStringLiteral("Orange"), QColor::fromRgbF(1.0, 0.8, 0.4)},
        {QStringLiteral("Purple"), QColor::fromRgbF(0.82, 0.7, 1.0)},
        {QStringLiteral("Red"), QColor::fromRgbF(1.0, 0.6, 0.6)},
        {QStringLiteral("Gray"), QColor::fromRgbF(0.85, 0.85, 0.85)},
    };
    return presets;
}

// A bound colour of (1.0, 0.92, 0.4) still marks Yellow, whose green is 0.95. No two presets lie
// within 0.1 of each other in all three channels, so at most one palette cell is marked.
bool HighlightColorPicker::matches(const QColor& bound, const QColor& preset) {
    if (!bound.isValid())
        return false;
    const QColor a = bound.toRgb();
    const QColor b = preset.toRgb();
    return std::abs(a.redF() - b.redF()) < 0.05 && std::abs(a.greenF() - b.greenF()) < 0.05 &&
           std::abs(a.blueF() - b.blueF()) < 0.05;
}

HighlightColorPicker::HighlightColorPicker(const QColor& color, QWidget* parent)
    : QWidget(parent), m_color(color) {
    setObjectName(QStringLiteral("highlightColorPicker"));
    setFixedSize(applyWidth + chooserWidth, buttonHeight);
}

// Leaves m_lastApplied alone: a colour that came only from the owner is not offered again by the
// left half after its removal.
void HighlightColorPicker::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

// A closed palette stays allocated until the next opening, so a non-null m_popup alone does not
// mean it is shown.
QFrame* HighlightColorPicker::palettePopup() const {
    return m_popup && m_popup->isVisible() ? m_popup : nullptr;
}

void HighlightColorPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF swatch((applyWidth - 20) / 2.0, (buttonHeight - 18) / 2.0, 20, 18);
    if (m_color.isValid() || m_lastApplied.isValid()) {
        QColor fill = m_color.isValid() ? m_color : m_lastApplied;
        // A remembered colour is drawn at 40% of its own opacity, which sets it apart from a
        // highlight that is in force.
        if (!m_color.isValid())
            fill.setAlphaF(fill.alphaF() * 0.4);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(swatch, 3, 3);
    } else {
        QColor outline = SuiteTheme::textSecondary().resolve(this);
        outline.setAlphaF(0.35);
        QPen pen(outline, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dash lengths count in pen widths, so at width 1 this is 3 pixels drawn and 2 left out.
        pen.setDashPattern({3, 2});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Half a pixel inwards puts the 1-pixel line on pixel centres, where antialiasing does not
        // spread it over two rows.
        p.drawRoundedRect(swatch.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    QFont a = font();
    a.setPixelSize(12);
    a.setWeight(QFont::DemiBold);
    p.setFont(a);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(0, 0, applyWidth, buttonHeight), Qt::AlignCenter, QStringLiteral("A"));

    QFont arrow = font();
    arrow.setPixelSize(11);
    p.setFont(arrow);
    p.setPen(SuiteTheme::textSecondary().resolve(this));
    p.drawText(QRect(applyWidth, 0, chooserWidth, buttonHeight), Qt::AlignCenter, QStringLiteral("▾"));
}

void HighlightColorPicker::mousePressEvent(QMouseEvent* event) {
    // A press of another button stores -1, which matches neither half, so it also cancels a left
    // press still under way.
    m_pressedHalf = event->button() == Qt::LeftButton ? (event->position().x() < applyWidth ? 0 : 1) : -1;
}

void HighlightColorPicker::mouseReleaseEvent(QMouseEvent* event) {
    const int half = event->position().x() < applyWidth ? 0 : 1;
    // The half alone is not enough, as a release left of the widget also counts as half 0.
    // Pressing at x = 10 and releasing at x = 30 does nothing, since the halves differ.
    const bool inside = rect().contains(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !inside || half != m_pressedHalf)
        return;
    m_pressedHalf = -1;
    if (half == 1) {
        togglePalette();
    } else if (m_color.isValid()) {
        emit colorChangeRequested(QColor());
    } else if (m_lastApplied.isValid()) {
        emit colorChangeRequested(m_lastApplied);
    } else {
        togglePalette();
    }
}

bool HighlightColorPicker::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(
            help->globalPos(),
            help->pos().x() < applyWidth ? tr("Apply Highlight") : tr("Choose Highlight Color"), this);
        return true;
    }
    // The base class passes paint and mouse events on to their handlers, so whatever is not
    // handled here must reach it.
    return QWidget::event(event);
}

void HighlightColorPicker::togglePalette() {
    if (palettePopup()) {
        m_popup->close();
        return;
    }
    // Frees the frame of the previous opening; on the first one the pointer is null and nothing
    // happens.
    delete m_popup;
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("highlightPalette"));
    // The frame must survive close(): the click handlers close it from within a signal of its own
    // child, and palettePopup() reads m_popup afterwards.
    m_popup->setAttribute(Qt::WA_DeleteOnClose, false);
    m_popup->setFixedWidth(150);
    auto* column = new QVBoxLayout(m_popup);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    auto* grid = new QGridLayout;
    grid->setSpacing(6);
    const QList<Preset>& presets = presetColors();
    for (int i = 0; i < presets.size(); ++i) {
        auto* cell = new PaletteCell(presets[i].color, matches(m_color, presets[i].color), m_popup);
        cell->setToolTip(presets[i].name);
        cell->setObjectName(presets[i].name);
        const QColor c = presets[i].color;
        connect(cell, &QAbstractButton::clicked, this, [this, c] { choose(c); });
        // Four cells to a row: preset 5 goes to row 1, column 1. Four 28-pixel cells with three
        // gaps of 6 take 130 pixels, just what the fixed width of 150 leaves between the margins.
        grid->addWidget(cell, i / 4, i % 4);
    }
    column->addLayout(grid);
    auto* none = new NoHighlightButton(m_popup);
    none->setObjectName(QStringLiteral("noHighlight"));
    connect(none, &QAbstractButton::clicked, this, [this] {
        // Only the current colour is cleared. m_lastApplied stays, so the left half can bring the
        // removed highlight back.
        m_color = QColor();
        update();
        emit colorChangeRequested(QColor());
        m_popup->close();
    });
    column->addWidget(none);
    // The position below is worked out from the frame's size, so the size has to be settled first.
    m_popup->adjustSize();
    const QPoint below = mapToGlobal(QPoint(0, height()));
    // Centres the palette under the button: with widths of 40 and 150 the offset is -55, so it
    // starts 55 pixels left of the button.
    m_popup->move(below.x() + (width() - m_popup->width()) / 2, below.y());
    m_popup->show();
}

void HighlightColorPicker::choose(const QColor& color) {
    // Both fields are set before the signal, so a slot that reads color() sees the new colour, and
    // one that passes it back to setColor() changes nothing.
    m_color = color;
    m_lastApplied = color;
    update();
    emit colorChangeRequested(color);
    m_popup->close();
}
