#include "formatkit/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace AtomicFile {

namespace {

// One write asks for at most this much, below what Linux moves per call.
constexpr size_t kLargestWrite = size_t(1) << 30;

QString reasonOf(int error) {
    return QString::fromStdString(std::error_code(error, std::generic_category()).message());
}

// The file a save replaces: a symbolic link's final target, even when that
// target does not exist yet.
QString finalPath(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    if (info.exists())
        return info.canonicalFilePath();
    return info.symLinkTarget();
}

// The temporary file is removed on every way out but a successful rename.
class TemporaryFile {
public:
    ~TemporaryFile() {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }

    // Creates a fresh file beside `target`, with the target's permissions when
    // it exists, else those a new file gets. Returns errno on failure.
    int create(const QString& target) {
        const QFileInfo info(target);
        const QByteArray stem = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName());
        struct stat existing {};
        const bool exists = ::stat(QFile::encodeName(target).constData(), &existing) == 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name =
                stem + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                return errno;
            }
            m_fd = fd;
            m_name = name;
            // The owner and group stay where the process may set them (as
            // root; the group where the user belongs to it); else they are
            // the saving user's, as the system gives them.
            if (exists && ::fchown(fd, existing.st_uid, existing.st_gid) != 0)
                (void)::fchown(fd, uid_t(-1), existing.st_gid);
            if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
                return errno;
            return 0;
        }
        return EEXIST;
    }

    int fd() const { return m_fd; }
    const QByteArray& name() const { return m_name; }

    // Closes the file, reporting what the close reports (a delayed write error).
    int close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

    // The file now has its final name: nothing is left to remove.
    void release() { m_name.clear(); }

private:
    int m_fd = -1;
    QByteArray m_name;
};

int writeAll(const System& system, int fd, const char* p, size_t left) {
    while (left > 0) {
        const ssize_t written = system.write(fd, p, std::min(left, kLargestWrite));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A regular file that takes nothing of a non-empty write is as full
        // as one that refuses it.
        if (written == 0)
            return ENOSPC;
        p += written;
        left -= size_t(written);
    }
    return 0;
}

// Makes the rename itself durable; a directory that cannot be synced still
// holds the new file, so a failure here is not one of the save.
void syncDirectory(const QString& target) {
    const int fd = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// The folder would let a rename put a new file in place of a read-only one;
// the permission bits decide even for a user the system lets write anyway.
bool forbidsWriting(const QString& path) {
    const QByteArray name = QFile::encodeName(finalPath(path));
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(name.constData(), W_OK) != 0;
}

std::optional<Stamp> stampOf(const QString& path) {
    const QByteArray name = QFile::encodeName(finalPath(path));
    struct stat st {};
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0)
        return std::nullopt;
    return Stamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                 qint64(st.st_mtim.tv_sec) * 1'000'000'000 + qint64(st.st_mtim.tv_nsec)};
}

const System& System::standard() {
    static const System system{
        [](int fd, const void* data, size_t size) { return ::write(fd, data, size); },
        [](int fd) { return ::fsync(fd); },
        [](const char* from, const char* to) { return ::rename(from, to); },
    };
    return system;
}

std::optional<QString> write(const QString& path, const QByteArray& data, const System& system) {
    return writeStreamed(
        path, [&](const Put& put) -> std::optional<QString> {
            put(data.constData(), size_t(data.size()));
            return std::nullopt;
        },
        system);
}

std::optional<QString> writeStreamed(const QString& path, const Producer& produce, const System& system) {
    const QFileInfo target(path); // follows symbolic links
    // A loop of links names no file: nothing is written, no link replaced.
    if (struct stat st {}; target.isSymLink() && ::stat(QFile::encodeName(path).constData(), &st) != 0 &&
                           errno == ELOOP)
        return reasonOf(ELOOP);
    if (target.exists() && !target.isFile())
        return target.isDir() ? QStringLiteral("Is a directory") : QStringLiteral("Not a regular file");
    const QString destination = finalPath(path);
    if (forbidsWriting(destination))
        return reasonOf(EACCES);
    TemporaryFile temporary;
    if (const int error = temporary.create(destination))
        return reasonOf(error);
    int writeError = 0;
    const std::optional<QString> produced = produce([&](const char* data, size_t size) {
        if (writeError == 0)
            writeError = writeAll(system, temporary.fd(), data, size);
        return writeError == 0;
    });
    if (writeError != 0)
        return reasonOf(writeError);
    if (produced)
        return produced;
    // A file system that cannot sync (EINVAL) has nothing to sync to.
    if (system.sync(temporary.fd()) != 0 && errno != EINVAL)
        return reasonOf(errno);
    if (const int error = temporary.close())
        return reasonOf(error);
    if (system.rename(temporary.name().constData(), QFile::encodeName(destination).constData()) != 0)
        return reasonOf(errno);
    temporary.release();
    syncDirectory(destination);
    return std::nullopt;
}

} // namespace AtomicFile
