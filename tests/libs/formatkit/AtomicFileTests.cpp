/*
 * Checks that a save either replaces the whole file or leaves the old one untouched with no
 * temporary file beside it. AtomicFile::write returns no value on success and the reason as text
 * on failure. Its system calls come in a System object, so the tests swap single calls for ones
 * that fail at a chosen point. Other tests use the real file system for size limits, links, modes
 * and ownership.
 */
#include "formatkit/AtomicFile.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <system_error>

namespace {

// The marker for a file that cannot be opened keeps a missing file from passing as an empty one.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The file is flushed and closed when f goes out of scope, so the bytes are on hand for the code
// under test. A failed ASSERT leaves only this helper.
void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A writer that takes `before` bytes in total and then fails with `error`;
// a call that would pass the mark is cut short there, as a file system does.
AtomicFile::System failingAfter(qint64 before, int error) {
    AtomicFile::System system = AtomicFile::System::standard();
    // Copies of the System share this count, so one such writer has a single allowance over its
    // lifetime. Each case below therefore makes its own.
    auto taken = std::make_shared<qint64>(0);
    system.write = [taken, before, error](int fd, const void* data, size_t size) -> ssize_t {
        // With a mark of 70000 and a call for 200000 bytes, the first call writes 70000 and the
        // next finds no room and fails.
        const qint64 room = before - *taken;
        if (room <= 0) {
            errno = error;
            return -1;
        }
        const ssize_t n = AtomicFile::System::standard().write(fd, data, std::min<size_t>(size, size_t(room)));
        // A real failure returns -1 and must not give room back.
        if (n > 0)
            *taken += n;
        return n;
    };
    return system;
}

} // namespace

TEST(AtomicFile, AFailureAtAnyPointLeavesTheOriginalByteForByte) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("book.xlsx");
    const QByteArray original = "the original bytes\n";
    const QByteArray replacement(200000, 'x');

    AtomicFile::System syncFails = AtomicFile::System::standard();
    // Nothing is really synced; errno is set as a failing system call would set it, because the
    // reason text is made from it.
    syncFails.sync = [](int) {
        errno = EIO;
        return -1;
    };
    AtomicFile::System renameFails = AtomicFile::System::standard();
    renameFails.rename = [](const char*, const char*) {
        errno = EXDEV;
        return -1;
    };
    AtomicFile::System takesNothing = AtomicFile::System::standard();
    // A return of 0 is no error to the system, so errno says nothing. The save must still stop and
    // not retry forever, and it is expected to report a full disk.
    takesNothing.write = [](int, const void*, size_t) -> ssize_t { return 0; };

    struct Case {
        const char* name;
        AtomicFile::System system;
        int error;
    };
    const Case cases[] = {
        {"full disk at the first write", failingAfter(0, ENOSPC), ENOSPC},
        {"short write, then a full disk", failingAfter(70000, ENOSPC), ENOSPC},
        {"short write, then the size limit", failingAfter(4096, EFBIG), EFBIG},
        {"a write that takes nothing", takesNothing, ENOSPC},
        {"failed sync", syncFails, EIO},
        {"failed rename", renameFails, EXDEV},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The original is put back for each case, so one failure cannot spoil the cases after it.
        put(path, original);
        const std::optional<QString> reason = AtomicFile::write(path, replacement, c.system);
        // This must be an ASSERT, since the next line dereferences the reason.
        ASSERT_TRUE(reason);
        EXPECT_EQ(*reason, QString::fromStdString(std::generic_category().message(c.error)));
        // The name must still lead to the old bytes, even where part or all of the replacement had
        // been written before the failure.
        EXPECT_EQ(contents(path), original);
        // No temporary file is left beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"book.xlsx"});
    }
    // Spells one message out, as a check on the comparison above, which takes its text from the
    // same system tables.
    EXPECT_EQ(*AtomicFile::write(path, replacement, failingAfter(0, ENOSPC)), "No space left on device");

    // The same writer with room to spare saves the whole file.
    EXPECT_FALSE(AtomicFile::write(path, replacement, failingAfter(1 << 20, ENOSPC)));
    // The allowance of 1 << 20 is 1048576 bytes, far more than the 200000 written.
    EXPECT_EQ(contents(path), replacement);
}

TEST(AtomicFile, AFileSizeLimitWithItsSignalIgnoredFailsTheSave) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("big.ods");
    const QByteArray original(3000, 'o');
    put(path, original);
    // The limit lies between the 3000 bytes of the original and the 100000 of the new text, so
    // only the save runs into it.
    const int result = filesizelimit::runLimited(8192, [&] {
        const std::optional<QString> reason = AtomicFile::write(path, QByteArray(100000, 'n'));
        // 0 stands for the wanted refusal; 1 covers both a save that went through and any other
        // message.
        return reason && *reason == "File too large" ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(contents(path), original);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.ods"});
}

TEST(AtomicFile, ReplacesTheTargetKeepingItsModeAndTheLinkToIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("real.csv");
    const QString link = dir.filePath("link.csv");
    put(target, "old");
    // 0640 differs from the 0644 that a common umask gives a new file, so a lost mode would show.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(target, link));

    EXPECT_FALSE(AtomicFile::write(link, "new"));
    // Renaming over the link's own name would turn it into a plain file and leave the target old,
    // so the link has to be followed first.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A file whose permissions forbid writing stays as it is, even for a user
    // the system would let write it.
    const QString locked = dir.filePath("locked.xlsx");
    put(locked, "kept");
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0444), 0);
    // The fallback to an empty string turns an unexpected success into a failed comparison, not a
    // dereference of nothing.
    EXPECT_EQ(AtomicFile::write(locked, "new").value_or(QString()), "Permission denied");
    EXPECT_EQ(contents(locked), "kept");
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0644), 0);

    // A new file is made; a directory is refused before anything is written.
    EXPECT_FALSE(AtomicFile::write(dir.filePath("fresh.csv"), "made"));
    EXPECT_EQ(contents(dir.filePath("fresh.csv")), "made");
    EXPECT_EQ(*AtomicFile::write(dir.path(), "x"), "Is a directory");

    // A loop of links names no file: refused, both links stay links.
    const QString loopA = dir.filePath("a.xlsx");
    const QString loopB = dir.filePath("b.xlsx");
    // The first argument is what the link points to, the second its own name. A link may point to
    // a name that does not exist yet, which is how the loop is closed.
    ASSERT_TRUE(QFile::link(loopB, loopA));
    ASSERT_TRUE(QFile::link(loopA, loopB));
    EXPECT_EQ(AtomicFile::write(loopA, "new").value_or(QString()), "Too many levels of symbolic links");
    EXPECT_TRUE(QFileInfo(loopA).isSymLink());
    EXPECT_TRUE(QFileInfo(loopB).isSymLink());
    // Earlier files are still in the directory, so only names with .tmp are looked for.
    // QDir::System brings in links that lead nowhere, which Qt leaves out otherwise.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(".tmp"), QStringList());
}

// Saved by another user, a file keeps its owner and group where the process
// may set them; the mode too.
TEST(AtomicFile, KeepsTheOwnerAndGroupOfTheFileItReplaces) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("theirs.ods");
    put(target, "old");
    const QByteArray name = QFile::encodeName(target);
    // Plain numbers are used, so no such user or group has to exist on the machine.
    ASSERT_EQ(::chown(name.constData(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(name.constData(), 0660), 0);
    EXPECT_FALSE(AtomicFile::write(target, "new"));
    struct stat st {};
    // The path is looked up again after the save, so these are the owner, group and mode of the
    // file now in place.
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(contents(target), "new");
}
