#pragma once

#include "io/DocumentIO.h"
#include "io/FileError.h"
#include "model/LumeraDocument.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QLockFile;

// Recovery copies of unsaved work, kept apart from the user's files in a folder
// of the application's data. Each running process keeps its copies in a
// session folder it holds locked for its life; a session folder whose lock no
// living process holds was left behind by a crash, and its copies are offered
// at the next start. A copy is a whole XLSX workbook written through the atomic
// save, with a small note of the file it belongs to beside it.
class RecoveryStore {
public:
    // A copy left behind: the workbook and what it was a copy of.
    struct Copy {
        QString path;       // the recovery workbook
        QString sourcePath; // the user's file, empty for a document never saved
        QString name;       // the window's name for the document
        std::optional<DocumentType> sourceType;
    };

    // Over `folder` (created when missing); empty: defaultFolder().
    explicit RecoveryStore(const QString& folder = QString());
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    // "recovery" in the application's data folder.
    static QString defaultFolder();
    QString folder() const { return m_folder; }

    // Writes (or replaces) the copy named `key` in this session's folder.
    std::optional<FileError> write(const QString& key, const LumeraDocument& document, const Copy& about);
    // Removes the copy named `key`; nothing when there is none.
    void remove(const QString& key);
    bool holds(const QString& key) const;

    // The copies of sessions that ended without removing them.
    QList<Copy> leftBehind() const;
    // Deletes a copy left behind, and its session folder once it is empty.
    static void discard(const Copy& copy);

private:
    QString copyPath(const QString& key) const;

    QString m_folder;
    QString m_session;
    std::unique_ptr<QLockFile> m_lock;
};
