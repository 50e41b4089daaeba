#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Replaces a file's contents all at once (QSaveFile): a failed write leaves
// the old file as it was. A symbolic link is followed to its target. A path
// that names something other than a regular file (a directory, a device, a
// FIFO) is refused before anything is written, so it is never replaced by a
// regular file. Returns the reason of a failure, none on success.
namespace AtomicFile {

std::optional<QString> write(const QString& path, const QByteArray& data);

} // namespace AtomicFile
