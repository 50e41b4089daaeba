/*
 * Wraps the text and its other forms in one QMimeData for the desktop clipboard, and asks that
 * clipboard afresh on each read.
 */
#include "editor/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void SystemClipboard::write(const QString& text, const QMap<QString, QByteArray>& forms) {
    auto* mime = new QMimeData;
    // Set before the forms, so a form keyed text/plain would replace this text.
    mime->setText(text);
    for (auto it = forms.cbegin(); it != forms.cend(); ++it)
        mime->setData(it.key(), it.value());
    QGuiApplication::clipboard()->setMimeData(mime); // the clipboard takes it
}

std::optional<QString> SystemClipboard::text() const {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasText())
        return std::nullopt;
    return mime->text();
}

QByteArray SystemClipboard::data(const QString& mimeType) const {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime ? mime->data(mimeType) : QByteArray();
}
