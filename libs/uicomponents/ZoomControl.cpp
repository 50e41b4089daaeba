/*
 * Keeps a zoom value, a slider and a percentage label in step. A slider move by the user computes
 * the zoom and emits zoomChanged; a zoom from the owner goes through setZoom and showZoom, with
 * m_syncing set to keep the slider's signal from reporting back.
 */
#include "uicomponents/ZoomControl.h"

#include "uicomponents/KitPrimitives.h"
#include "themes/PaletteBinding.h"
#include "themes/SuiteTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kSteps = 10000; // the slider is continuous to the eye

} // namespace

// The bounds may come in either order. The 1.0 is only a start value until setZoom, at the end,
// clamps the requested zoom.
ZoomControl::ZoomControl(double zoom, double minZoom, double maxZoom, QWidget* parent)
    : QWidget(parent), m_zoom(1.0), m_min(std::min(minZoom, maxZoom)), m_max(std::max(minZoom, maxZoom)) {
    setObjectName(QStringLiteral("zoomControl"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(
        new SymbolView(QStringLiteral("minus.magnifyingglass"), 11, SuiteTheme::textSecondary(), this));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(0, kSteps);
    m_slider->setFixedWidth(100);
    PaletteBinding::bind(m_slider, QPalette::Highlight, SuiteTheme::accentBlue());
    row->addWidget(m_slider);
    row->addWidget(
        new SymbolView(QStringLiteral("plus.magnifyingglass"), 11, SuiteTheme::textSecondary(), this));
    m_percent = new QLabel(this);
    m_percent->setObjectName(QStringLiteral("zoomPercent"));
    m_percent->setFont(SuiteTheme::captionFont());
    m_percent->setFixedWidth(36);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PaletteBinding::bind(m_percent, QPalette::WindowText, SuiteTheme::textSecondary());
    row->addWidget(m_percent);

    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (m_syncing)
            return;
        // With bounds 0.25 and 4, value 2000 gives 0.25 + 3.75 * 2000 / 10000 = 1.0.
        m_zoom = m_min + (m_max - m_min) * value / kSteps;
        m_percent->setText(percentText());
        emit zoomChanged(m_zoom);
    });
    setZoom(zoom);
}

void ZoomControl::setZoom(double zoom) {
    // Clamping would let a NaN through, since its comparisons are all false.
    if (std::isnan(zoom))
        return;
    m_zoom = std::clamp(zoom, m_min, m_max);
    showZoom();
}

QString ZoomControl::percentText() const {
    return QString::number(qint64(m_zoom * 100)) + u'%';
}

void ZoomControl::showZoom() {
    // Without the flag the slider's rounded step would overwrite m_zoom: 1.0001 lands on step 2000
    // and would come back as 1.0.
    m_syncing = true;
    const double span = m_max - m_min;
    // Equal bounds leave no span to divide by, so the slider rests at 0.
    m_slider->setValue(span > 0 ? int(std::lround((m_zoom - m_min) / span * kSteps)) : 0);
    m_syncing = false;
    m_percent->setText(percentText());
}
