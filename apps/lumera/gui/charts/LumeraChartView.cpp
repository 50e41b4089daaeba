#include "charts/LumeraChartView.h"

#include "charts/ChartClip.h"
#include "charts/ChartFonts.h"
#include "charts/ChartRenderer.h"
#include "charts/ChartTheme.h"
#include "uicomponents/IconSet.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace {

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
    const QSizeF size = cardRect().size();
    m_cardRect = card;
    // A card that only moved in the widget keeps its layout: it is painted again.
    if (cardRect().size() != size) {
        invalidate();
    } else {
        m_painted = QImage();
        placeButtons();
        update();
    }
}

void LumeraChartView::setResizeHandle(bool shown) {
    if (shown == m_resizeHandle)
        return;
    m_resizeHandle = shown;
    update();
}

const ChartCardLayout& LumeraChartView::cardLayout() {
    if (!m_layout) {
        m_layout = ChartRenderer::layoutCard(m_chart, *m_data, QRectF(QPointF(0, 0), cardRect().size()), m_selected);
        ChartLayout::applyHover(*m_layout, *m_data, m_hover, ChartFonts::standard());
        placeButtons();
    }
    return *m_layout;
}

void LumeraChartView::invalidate() {
    m_layout.reset();
    m_painted = QImage();
    // A category that is gone is no longer hovered.
    if (m_hover.category && !m_data->categories.contains(*m_hover.category))
        m_hover.category.reset();
    cardLayout();
    update();
}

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
        m_editButton->setGeometry(m_layout->editButton.translated(at).toAlignedRect());
        m_deleteButton->setGeometry(m_layout->deleteButton.translated(at).toAlignedRect());
    }
}

void LumeraChartView::refreshIcons() {
    const ChartTheme theme = ChartTheme::forWidget(this);
    const qreal dpr = devicePixelRatioF();
    m_editButton->setIcon(QIcon(IconSet::tinted(QStringLiteral("slider.horizontal.3"), 11, theme.primaryText, dpr)));
    m_deleteButton->setIcon(QIcon(IconSet::tinted(QStringLiteral("trash"), 11, theme.negative, dpr)));
}

void LumeraChartView::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    if (m_painted.isNull() || m_painted.devicePixelRatio() != dpr) {
        m_painted = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        if (m_painted.isNull())
            return;
        m_painted.setDevicePixelRatio(dpr);
        m_painted.fill(Qt::transparent);
        QPainter card(&m_painted);
        // Only the part of the card the widget shows.
        const QRectF at = cardRect();
        const QRectF shown = QRectF(rect()).intersected(at).translated(-at.topLeft());
        card.translate(at.topLeft());
        card.setClipRect(shown);
        ChartRenderer::paintCard(card, shown.size() == at.size() ? cardLayout() : ChartClip::visiblePart(cardLayout(), shown),
                                 ChartTheme::forWidget(this));
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_painted);
    if (m_resizeHandle) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ChartTheme::forWidget(this).accent);
        painter.drawRoundedRect(resizeHandleRect(), 2, 2);
    }
}

void LumeraChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_cardRect) {
        // The card stands where it was set: the widget shows another part of it.
        m_painted = QImage();
        update();
    } else {
        invalidate();
    }
}

void LumeraChartView::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    setHover(ChartLayout::hoverAt(cardLayout(), event->position() - cardRect().topLeft(), m_hover));
}

void LumeraChartView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHover({std::nullopt, m_hover.position});
}

void LumeraChartView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::DynamicPropertyChange) {
        refreshIcons();
        m_painted = QImage();
        update();
    }
}
