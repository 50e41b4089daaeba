/*
 * Shows one chart card as a widget and keeps two derived things: the layout, in coordinates whose
 * origin is the card's top-left corner, and an image of the painted card. The setters drop what
 * their change makes stale and ask for a repaint. A card filling the widget is painted once into
 * the image and copied from there; a card placed by its own rectangle is painted directly, clipped
 * to the exposed part. Mouse positions and button places are shifted by the card's corner to pass
 * between the two coordinate systems.
 */
#include "charts/LumeraChartView.h"

#include "charts/ChartClip.h"
#include "charts/ChartFonts.h"
#include "charts/ChartRenderer.h"
#include "charts/ChartTheme.h"
#include "uicomponents/IconSet.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolButton>

namespace {

// The button belongs to `parent` and starts hidden; placeButtons() shows it once a layout gives it
// a place. It takes no focus, so a click leaves the keyboard where it was.
QToolButton* cardButton(QWidget* parent, const QString& objectName, const QString& help) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(11, 11));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    button->hide();
    return button;
}

} // namespace

LumeraChartView::LumeraChartView(QWidget* parent)
    : QWidget(parent), m_data(std::make_shared<const ChartData>()),
      m_editButton(cardButton(this, QStringLiteral("chartEditButton"), tr("Edit chart"))),
      m_deleteButton(cardButton(this, QStringLiteral("chartDeleteButton"), tr("Delete chart"))) {
    // Without tracking, moves would arrive only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, true);
    connect(m_editButton, &QToolButton::clicked, this, [this] {
        if (m_onEdit)
            m_onEdit();
    });
    connect(m_deleteButton, &QToolButton::clicked, this, [this] {
        if (m_onDelete)
            m_onDelete();
    });
    refreshIcons();
}

void LumeraChartView::setChart(const EmbeddedChart& chart) {
    if (chart == m_chart)
        return;
    m_chart = chart;
    invalidate();
}

// Data is compared by pointer, so new values must come in a new object. Null becomes an empty set,
// which keeps m_data safe to dereference everywhere else.
void LumeraChartView::setSeriesData(std::shared_ptr<const ChartData> data) {
    if (!data)
        data = std::make_shared<const ChartData>();
    if (data == m_data)
        return;
    m_data = std::move(data);
    invalidate();
}

void LumeraChartView::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    invalidate();
}

void LumeraChartView::setCardRect(const std::optional<QRectF>& card) {
    if (card == m_cardRect)
        return;
    m_cardRect = card;
    cardPlaced();
}

// For example, a widget of 300 by 200 filled by its card shrinks to a 300 by 50 part of it: with
// the card set first, the card stays 300 by 200 throughout and its layout is kept. The other order
// would lay it out at 300 by 50 in between.
void LumeraChartView::setPlacement(const QRect& geometry, const std::optional<QRectF>& card) {
    // In the order that never lays the card out at a size it does not take:
    // a card set before the widget takes its part, a card filling the widget after.
    if (card) {
        setCardRect(card);
        setGeometry(geometry);
    } else {
        setGeometry(geometry);
        setCardRect(card);
    }
}

void LumeraChartView::cardPlaced() {
    // A card of the size laid out keeps its layout: it is painted again.
    if (!m_layout || m_layout->card.size() != cardRect().size()) {
        invalidate();
    } else {
        m_painted = QImage();
        placeButtons();
        update();
    }
    // A card that covers the widget plainly paints every pixel opaque: the
    // grid and the cards under it are not painted there.
    setAttribute(Qt::WA_OpaquePaintEvent, coversWidget());
}

// The widget's rectangle is moved into the card's coordinates: a card 1000 tall at y -500 in a
// widget 200 tall is tested over its rows 500 to 700. A card that just fills the widget fails the
// test by its corners, so what lies behind them is still painted.
bool LumeraChartView::coversWidget() {
    return ChartRenderer::coversPlainly(cardLayout(), QRectF(rect()).translated(-cardRect().topLeft()));
}

void LumeraChartView::setResizeHandle(bool shown) {
    if (shown == m_resizeHandle)
        return;
    m_resizeHandle = shown;
    update();
}

// The layout depends on the card's size, not its position, which is why scrolling can keep it. A
// fresh layout knows no hover, so the current one is applied again. placeButtons() reads m_layout
// and must follow its assignment.
const ChartCardLayout& LumeraChartView::cardLayout() {
    if (!m_layout) {
        m_layout = ChartRenderer::layoutCard(m_chart, *m_data, QRectF(QPointF(0, 0), cardRect().size()), m_selected);
        ChartLayout::applyHover(*m_layout, *m_data, m_hover, ChartFonts::standard());
        placeButtons();
    }
    return *m_layout;
}

// The new layout is made at once, not at the next paint, because the buttons are placed from it.
void LumeraChartView::invalidate() {
    m_layout.reset();
    m_painted = QImage();
    // A category that is gone is no longer hovered.
    if (m_hover.category && !m_data->categories.contains(*m_hover.category))
        m_hover.category.reset();
    cardLayout();
    update();
}

// Hover is applied to the existing layout in place; only the image, which has the tooltip painted
// in, must go. With no layout yet, cardLayout() applies m_hover when it makes one.
void LumeraChartView::setHover(const ChartHover& hover) {
    if (hover == m_hover)
        return;
    m_hover = hover;
    m_painted = QImage();
    if (m_layout)
        ChartLayout::applyHover(*m_layout, *m_data, m_hover, ChartFonts::standard());
    update();
}

void LumeraChartView::placeButtons() {
    const bool show = m_selected && m_layout && !m_layout->editButton.isEmpty();
    m_editButton->setVisible(show);
    m_deleteButton->setVisible(show);
    if (show) {
        const QPointF at = cardRect().topLeft();
        // Rounded outwards to whole pixels: a side from 10.4 to 21.4 becomes 10 to 22.
        m_editButton->setGeometry(m_layout->editButton.translated(at).toAlignedRect());
        m_deleteButton->setGeometry(m_layout->deleteButton.translated(at).toAlignedRect());
    }
}

// The icons are tinted for one palette and pixel density, so they have to be made again when the
// appearance changes.
void LumeraChartView::refreshIcons() {
    const ChartTheme theme = ChartTheme::forWidget(this);
    const qreal dpr = devicePixelRatioF();
    m_editButton->setIcon(QIcon(IconSet::tinted(QStringLiteral("slider.horizontal.3"), 11, theme.primaryText, dpr)));
    m_deleteButton->setIcon(QIcon(IconSet::tinted(QStringLiteral("trash"), 11, theme.negative, dpr)));
}

void LumeraChartView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRectF at = cardRect();
    if (m_cardRect) {
        // A part of a long card, drawn again at every scroll anyway:
        // straight onto the widget, and only where it is exposed.
        m_painted = QImage();
        // Set before the translation, since the event's region is in widget coordinates; the
        // layout is cut with the same area in card coordinates.
        painter.setClipRegion(event->region().intersected(QRectF(rect()).intersected(at).toAlignedRect()));
        painter.translate(at.topLeft());
        const QRectF exposed = QRectF(event->rect()).intersected(at).translated(-at.topLeft());
        ChartRenderer::paintCard(painter, ChartClip::visiblePart(cardLayout(), exposed), ChartTheme::forWidget(this));
        // The handle below is drawn in widget coordinates. The clip stays in force.
        painter.resetTransform();
    } else {
        const qreal dpr = devicePixelRatioF();
        // A move to a screen of another density makes the image again: 200 by 100 at density 2
        // takes 400 by 200 pixels.
        if (m_painted.isNull() || m_painted.devicePixelRatio() != dpr) {
            m_painted = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
            if (m_painted.isNull())
                return;
            m_painted.setDevicePixelRatio(dpr);
            // A new image holds undefined pixels; those outside the rounded corners must be
            // transparent.
            m_painted.fill(Qt::transparent);
            QPainter card(&m_painted);
            ChartRenderer::paintCard(card, cardLayout(), ChartTheme::forWidget(this));
        }
        painter.drawImage(QPointF(0, 0), m_painted);
    }
    // Drawn over the card and kept out of the image, so showing or hiding the handle needs just an
    // update().
    if (m_resizeHandle) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ChartTheme::forWidget(this).accent);
        painter.drawRoundedRect(resizeHandleRect(), 2, 2);
    }
}

// Even when the card keeps its size, a resized widget may gain or lose a corner, so whether it is
// opaque is decided again.
void LumeraChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    cardPlaced();
}

void LumeraChartView::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    setHover(ChartLayout::hoverAt(cardLayout(), event->position() - cardRect().topLeft(), m_hover));
}

// The position is kept and the category cleared.
void LumeraChartView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHover({std::nullopt, m_hover.position});
}

// The layout stays, as the theme's colours are looked up while painting; the image and the icons
// have them baked in.
void LumeraChartView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::DynamicPropertyChange) {
        refreshIcons();
        m_painted = QImage();
        update();
    }
}
