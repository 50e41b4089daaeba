/*
 * Keeps recovery workbooks in a session folder named by a fresh UUID and finds those that ended
 * sessions left. The first write makes the folder and takes its lock; until then removing and
 * asking for copies do nothing. A later process lists the other session folders, skips those whose
 * lock it can't take, and rebuilds each copy's details from the note beside the workbook.
 * Discarding works from a listed copy's path alone, so it needs no lock or session.
 */
#include "io/RecoveryStore.h"

#include "formatkit/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QStandardPaths>
#include <QUuid>

namespace {

const QString kLockName = QStringLiteral("session.lock");
const QString kCopySuffix = QStringLiteral(".xlsx");
const QString kNoteSuffix = QStringLiteral(".json");

// Chops by length without looking, so the path must end in the copy suffix: "a1.xlsx" gives
// "a1.json".
QString notePath(const QString& copyPath) {
    return copyPath.chopped(kCopySuffix.size()) + kNoteSuffix;
}

QString typeName(std::optional<DocumentType> type) {
    return type ? QString::fromLatin1(DocumentIO::info(*type).extension) : QString();
}

// Keys name files: letters, digits and "-" only.
bool isSafeKey(const QString& key) {
    // A key becomes a file name as it stands; with dots and slashes refused below, it can't lead
    // out of the session folder.
    if (key.isEmpty() || key.size() > 64)
        return false;
    for (QChar c : key)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-')
            return false;
    return true;
}

} // namespace

RecoveryStore::RecoveryStore(const QString& folder)
    : m_folder(folder.isEmpty() ? defaultFolder() : folder),
      m_session(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

RecoveryStore::~RecoveryStore() {
    if (!m_lock)
        return;
    // Unlocking deletes the lock file, so it comes before rmdir, which removes only an empty
    // folder. Copies still there keep the folder for a later leftBehind().
    m_lock->unlock();
    // A session that leaves no copies leaves no folder.
    QDir(m_folder).rmdir(m_session);
}

QString RecoveryStore::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/recovery");
}

QString RecoveryStore::copyPath(const QString& key) const {
    return m_folder + u'/' + m_session + u'/' + key + kCopySuffix;
}

std::optional<FileError> RecoveryStore::write(const QString& key, const LumeraDocument& document, const Copy& about) {
    Q_ASSERT(isSafeKey(key));
    if (!isSafeKey(key))
        return FileError::writeFailed(QStringLiteral("The recovery copy has no valid name."));
    const QString sessionFolder = m_folder + u'/' + m_session;
    if (!m_lock) {
        if (!QDir().mkpath(sessionFolder))
            return FileError::writeFailed(QStringLiteral("The recovery folder couldn’t be made."));
        // Held for the life of the process; a lock left by a process that is
        // gone marks the folder as left behind, whatever its age.
        m_lock = std::make_unique<QLockFile>(sessionFolder + u'/' + kLockName);
        m_lock->setStaleLockTime(0);
        if (!m_lock->tryLock(0)) {
            // With no lock held, the next write tries again, and remove() and holds() go on
            // treating the session as having no copies.
            m_lock.reset();
            return FileError::writeFailed(QStringLiteral("The recovery folder is in use."));
        }
    }
    const QString path = copyPath(key);
    // The workbook goes first. If the note then fails, the write reports an error, but the
    // workbook stays and can still be listed.
    if (std::optional<FileError> failed = DocumentIO::saveFile(document, path, DocumentType::Xlsx))
        return failed;
    QJsonObject note;
    note.insert(QStringLiteral("file"), about.sourcePath);
    note.insert(QStringLiteral("name"), about.name);
    note.insert(QStringLiteral("type"), typeName(about.sourceType));
    if (const std::optional<QString> reason =
            AtomicFile::write(notePath(path), QJsonDocument(note).toJson(QJsonDocument::Compact)))
        return FileError::writeFailed(QStringLiteral("The recovery copy couldn’t be saved: ") + *reason);
    return std::nullopt;
}

void RecoveryStore::remove(const QString& key) {
    if (!isSafeKey(key) || !m_lock)
        return;
    const QString path = copyPath(key);
    // The note goes first: if the process ends between the two, the workbook left is still listed,
    // while a note alone never would be.
    QFile::remove(notePath(path));
    QFile::remove(path);
}

bool RecoveryStore::holds(const QString& key) const {
    return m_lock && isSafeKey(key) && QFileInfo::exists(copyPath(key));
}

QList<RecoveryStore::Copy> RecoveryStore::leftBehind() const {
    QList<Copy> copies;
    const QDir root(m_folder);
    for (const QString& session : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (session == m_session)
            continue;
        const QString sessionFolder = root.filePath(session);
        // A session still running holds its lock.
        QLockFile probe(sessionFolder + u'/' + kLockName);
        probe.setStaleLockTime(0);
        // Doesn't wait: a running session is passed over at once.
        if (!probe.tryLock(0))
            continue;
        // The lock was only a test of whether the session still runs.
        probe.unlock();
        const QDir dir(sessionFolder);
        const qsizetype before = copies.size();
        // Listing goes by workbooks, newest first within a session.
        for (const QString& file : dir.entryList({u'*' + kCopySuffix}, QDir::Files, QDir::Time)) {
            Copy copy;
            copy.path = dir.filePath(file);
            QFile noteFile(notePath(copy.path));
            // A note that is missing, unreadable or 64 KiB and larger leaves the details empty;
            // the copy is offered all the same. Broken JSON reads as an empty object, with the
            // same outcome.
            if (noteFile.open(QIODevice::ReadOnly) && noteFile.size() < 64 * 1024) {
                const QJsonObject note = QJsonDocument::fromJson(noteFile.readAll()).object();
                copy.sourcePath = note.value(QStringLiteral("file")).toString();
                copy.name = note.value(QStringLiteral("name")).toString();
                // The note holds a bare extension, so a stem is put before it to make a file name:
                // "ods" is looked up as "x.ods".
                copy.sourceType = DocumentIO::typeForFileName(QStringLiteral("x.") + note.value(QStringLiteral("type")).toString());
            }
            if (copy.name.isEmpty())
                copy.name = copy.sourcePath.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(copy.sourcePath).fileName();
            copies << copy;
        }
        // The list spans all sessions, so an unchanged size means this folder gave no workbook.
        if (copies.size() == before)
            QDir(sessionFolder).removeRecursively(); // nothing left to offer
    }
    return copies;
}

void RecoveryStore::discard(const Copy& copy) {
    const QFileInfo info(copy.path);
    // notePath() relies on this suffix, so any other path is left alone before anything is
    // deleted.
    if (!copy.path.endsWith(kCopySuffix))
        return;
    QFile::remove(notePath(copy.path));
    QFile::remove(copy.path);
    QDir dir = info.absoluteDir();
    if (dir.entryList({u'*' + kCopySuffix}, QDir::Files).isEmpty())
        dir.removeRecursively();
}
