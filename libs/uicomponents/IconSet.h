#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The kit's symbols by name ("chevron.down", "xmark.circle", ...): the
// desktop theme's icon where it has one for that symbol, else the bundled one.
// An unknown name gives a null icon. A bundled symbol is read from its file
// once per process, and a tinted one is drawn once per size and colour while
// the pixmap cache keeps it, so controls may ask again on every paint.
namespace IconSet {

QIcon icon(const QString& name);
// The symbol drawn in one colour at `size` device-independent pixels, as the
// kit's controls show their symbols.
QPixmap tinted(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1.0);

} // namespace IconSet
