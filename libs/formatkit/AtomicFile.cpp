#include "formatkit/AtomicFile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace AtomicFile {

std::optional<QString> write(const QString& path, const QByteArray& data) {
    const QFileInfo target(path); // follows symbolic links
    if (target.exists() && !target.isFile())
        return target.isDir() ? QStringLiteral("Is a directory") : QStringLiteral("Not a regular file");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace AtomicFile
