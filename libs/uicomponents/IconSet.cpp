#include "uicomponents/IconSet.h"

#include <QFile>
#include <QHash>
#include <QPainter>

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

} // namespace

QIcon icon(const QString& name) {
    static const bool resourcesReady = (initIconResources(), true);
    Q_UNUSED(resourcesReady);
    const QString bundledPath = QStringLiteral(":/uicomponents/icons/%1.svg").arg(name);
    const QIcon bundled = QFile::exists(bundledPath) ? QIcon(bundledPath) : QIcon();
    const QString themeName = themeNames().value(name, name);
    return QIcon::fromTheme(themeName, bundled);
}

QPixmap tinted(const QString& name, int size, const QColor& color, qreal devicePixelRatio) {
    const QIcon source = icon(name);
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    if (source.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    source.paint(&painter, QRect(0, 0, size, size));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(0, 0, size, size), color);
    return pixmap;
}

} // namespace IconSet
