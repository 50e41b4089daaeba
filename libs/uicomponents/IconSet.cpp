#include "uicomponents/IconSet.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>

static void initIconResources() {
    Q_INIT_RESOURCE(uicomponents_icons);
}

namespace IconSet {

namespace {

// Desktop theme names of the symbols that have a common equivalent.
const QHash<QString, QString>& themeNames() {
    static const QHash<QString, QString> names{
        {QStringLiteral("minus.magnifyingglass"), QStringLiteral("zoom-out")},
        {QStringLiteral("plus.magnifyingglass"), QStringLiteral("zoom-in")},
        {QStringLiteral("chevron.down"), QStringLiteral("go-down")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
    };
    return names;
}

// The bundled symbol of that name, or a null icon; the set of names is the
// program's own, so every one read stays.
QIcon bundled(const QString& name) {
    static const bool resourcesReady = (initIconResources(), true);
    Q_UNUSED(resourcesReady);
    static QHash<QString, QIcon> read;
    const auto known = read.constFind(name);
    if (known != read.constEnd())
        return *known;
    const QString path = QStringLiteral(":/uicomponents/icons/%1.svg").arg(name);
    return *read.insert(name, QFile::exists(path) ? QIcon(path) : QIcon());
}

} // namespace

QIcon icon(const QString& name) {
    // The theme is asked each time: the desktop's may change while the program runs.
    return QIcon::fromTheme(themeNames().value(name, name), bundled(name));
}

QPixmap tinted(const QString& name, int size, const QColor& color, qreal devicePixelRatio) {
    const QString key = QStringLiteral("IconSet/%1/%2/%3/%4/%5")
                            .arg(name, QIcon::themeName())
                            .arg(size)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const QIcon source = icon(name);
    pixmap = QPixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    if (!source.isNull()) {
        QPainter painter(&pixmap);
        source.paint(&painter, QRect(0, 0, size, size));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(0, 0, size, size), color);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace IconSet
