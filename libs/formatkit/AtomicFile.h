#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <sys/types.h>

// Replaces a file's contents all at once: the bytes go to a temporary file
// beside the target, every write, the sync and the close are checked, and
// only then is the temporary file renamed over the target. On any failure
// (a short write followed by a full disk, a file-size limit, a failed sync or
// rename) the temporary file is removed and the old file stays byte for byte
// as it was. A symbolic link is followed to its target; a loop of links is
// refused. The new file keeps the old one's mode, and its owner and group
// where the process may set them. A path that names
// something other than a regular file (a directory, a device, a FIFO) is
// refused before anything is written, so it is never replaced by a regular
// file. A file whose permissions forbid writing is refused likewise, though
// its folder would allow the rename. Returns the system's reason of a failure, none on success.
namespace AtomicFile {

// The system calls a save goes through. Tests pass failing ones; callers use
// the defaults.
struct System {
    std::function<ssize_t(int fd, const void* data, size_t size)> write;
    std::function<int(int fd)> sync;
    std::function<int(const char* from, const char* to)> rename;

    static const System& standard();
};

// Whether `path` (a link followed) names an existing file whose permission
// bits forbid writing; such a file is never replaced.
bool forbidsWriting(const QString& path);

// What tells one state of a file from another: the file itself (its device
// and inode: a file renamed over the path is another), its size and the time
// it was last written, to the nanosecond.
struct Stamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const Stamp&) const = default;
};
// The stamp of the file `path` names (a link followed); none when there is none.
std::optional<Stamp> stampOf(const QString& path);

std::optional<QString> write(const QString& path, const QByteArray& data,
                             const System& system = System::standard());

// Hands each stretch of bytes to the file as it is made.
using Put = std::function<bool(const char* data, size_t size)>;
// Makes a file's bytes by calling `put` for each stretch, in order; `put`
// answers false once a write failed, and the producer should stop. A producer
// that fails returns its reason, and the save fails with it.
using Producer = std::function<std::optional<QString>(const Put& put)>;

// As write(), for bytes made while they are written: at no time are they all
// held in memory. A write failure's reason wins over the producer's.
std::optional<QString> writeStreamed(const QString& path, const Producer& produce,
                                     const System& system = System::standard());

} // namespace AtomicFile
