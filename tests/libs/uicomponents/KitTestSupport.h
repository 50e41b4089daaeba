#pragma once

#include "support/GuiTestEnvironment.h"

#include <QColorDialog>
#include <QImage>
#include <QLayout>
#include <QWidget>

// Renders a widget alone into an image, over a known background.
inline QImage renderWidget(QWidget& w, const QColor& background = Qt::white) {
    w.ensurePolished();
    if (w.layout())
        w.layout()->activate();
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(background);
    w.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// The colour chooser a control opened, if one is showing.
inline QColorDialog* openChooser() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QColorDialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// `over` blended onto `under` at `alpha`.
inline QColor blend(const QColor& over, const QColor& under, double alpha) {
    return QColor::fromRgbF(over.redF() * alpha + under.redF() * (1 - alpha),
                            over.greenF() * alpha + under.greenF() * (1 - alpha),
                            over.blueF() * alpha + under.blueF() * (1 - alpha));
}
