/*
 * Shows a colour dialog without blocking and hands the accepted colour to a callback.
 */
#include "uicomponents/ColorChooser.h"

#include <QColorDialog>
#include <QPointer>

namespace ColorChooser {

void open(QWidget* control, const QColor& initial, std::function<void(const QColor&)> picked) {
    auto* dialog = new QColorDialog(initial, control->window());
    dialog->setObjectName(QStringLiteral("colorChooser"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QColorDialog::ShowAlphaChannel);
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog belongs to the window and can outlive the control; the guard then drops the
    // callback, which may rely on the control.
    QPointer<QWidget> guard(control);
    QObject::connect(dialog, &QColorDialog::colorSelected, dialog, [guard, picked](const QColor& color) {
        if (guard && color.isValid())
            picked(color);
    });
    dialog->open();
}

} // namespace ColorChooser
