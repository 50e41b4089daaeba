#pragma once

#include "formatkit/FormatKitError.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

struct zip;
struct zip_source;

// Read access to a ZIP-based office package held in memory: the bytes of a
// part by its exact path, the entry list, and the package relationships.
// Nothing is written to disk. Every part read is limited to an inflated size
// (1 GiB unless set lower) and has its CRC-32 checked when read to the end.
// Not safe for concurrent use.
class OOXMLArchive {
public:
    static constexpr qint64 kDefaultMaxPartSize = qint64(1) << 30;

    struct Relationship {
        QString id;
        QString type;
        QString target;
        bool isExternal = false; // TargetMode="External": never to be opened
        bool operator==(const Relationship&) const = default;
    };

    // Opens the package bytes (shared, not copied). Fails with InvalidArchive
    // when they are no ZIP archive.
    static FormatKitResult<std::unique_ptr<OOXMLArchive>> fromData(const QByteArray& data);
    // Reads a package file into memory and opens it; InvalidArchive when the
    // file cannot be read or is no ZIP archive.
    static FormatKitResult<std::unique_ptr<OOXMLArchive>> fromFile(const QString& path);

    ~OOXMLArchive();
    OOXMLArchive(const OOXMLArchive&) = delete;
    OOXMLArchive& operator=(const OOXMLArchive&) = delete;

    // The relationships of "_rels/.rels" by Id (a repeated Id keeps the later
    // one; elements lacking Id, Type or Target are skipped). Empty when the
    // part is missing or unreadable.
    const QHash<QString, Relationship>& relationships() const { return m_relationships; }
    // Why "_rels/.rels" could not be read (damaged, too large); none when it
    // was read or is not there.
    const std::optional<FormatKitError>& relationshipsFailure() const { return m_relationshipsFailure; }

    // The bytes of the entry stored under `path`, compared without regard to
    // ASCII case (an exact match first; no other normalisation). FileNotFoundInArchive, DamagedEntry (bad data, CRC
    // mismatch, unsupported method) or EntryTooLarge.
    FormatKitResult<QByteArray> readPart(const QString& path) const;
    // The same, streamed: `sink` receives the inflated bytes in order and
    // returns false to stop early (the CRC is then not checked). A caller
    // that bounds what it reads by its own rule may pass its own size limit.
    std::optional<FormatKitError> readPart(const QString& path,
                                           const std::function<bool(const char*, qsizetype)>& sink) const;
    std::optional<FormatKitError> readPart(const QString& path,
                                           const std::function<bool(const char*, qsizetype)>& sink,
                                           qint64 maxSize) const;
    // A part held deflated and not encrypted, as the archive declares it: a
    // caller may inflate it and check its CRC-32 on threads of its own. None
    // for any other part (stored, another method, encrypted, missing).
    struct DeflatedPart {
        qint64 size = 0; // inflated
        quint32 crc = 0; // of the inflated bytes
    };
    std::optional<DeflatedPart> deflatedPart(const QString& path) const;
    // The still deflated bytes of such a part, streamed to `sink` (false stops).
    std::optional<FormatKitError> readDeflated(const QString& path,
                                               const std::function<bool(const char*, qsizetype)>& sink) const;
    // The failure readPart reports for a part whose inflated bytes do not
    // match its CRC-32, whose deflated bytes are invalid, or which ends early.
    enum class Damage { CrcMismatch, BadData, EndsEarly };
    static FormatKitError damagedEntry(const QString& path, Damage damage);
    bool hasPart(const QString& path) const;
    // The inflated size the archive declares for a part.
    std::optional<qint64> partSize(const QString& path) const;
    // Every entry path, folders included, in central-directory order.
    QStringList listEntries() const;
    // The part "word/" + target (no normalisation: a target climbing out of
    // the folder is simply not found).
    FormatKitResult<QByteArray> readImage(const QString& target) const;

    // The relationships of a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"),
    // empty when its relationships part is missing or cannot be read.
    QHash<QString, Relationship> relationshipsOf(const QString& partPath) const;
    // The same, failing when the relationships part is there but cannot be
    // read (damaged, too large), so a caller can tell that from having none.
    FormatKitResult<QHash<QString, Relationship>> readRelationships(const QString& partPath) const;
    // The relationships part of a part ("" names the package's own, "_rels/.rels").
    static QString relationshipsPath(const QString& partPath);

    void setMaxPartSize(qint64 bytes) { m_maxPartSize = bytes; }
    // The size of the package's bytes, which budget what its parts may make (InputBudget).
    qint64 packageSize() const { return m_data.size(); }
    qint64 maxPartSize() const { return m_maxPartSize; }

    // The relationships in a relationships part, in document order. What was
    // read before an XML error is kept.
    static QList<Relationship> parseRelationships(const QByteArray& xml);
    // The package path a relationship target of `sourcePart` names, resolved
    // inside the package: relative to the source part's folder, or from the
    // package root when it starts with "/". None for an external target, a
    // URI with a scheme, or a path that climbs above the root.
    static std::optional<QString> resolveTarget(const QString& sourcePart, const QString& target);
    static std::optional<QString> resolveTarget(const QString& sourcePart, const Relationship& relationship);

private:
    OOXMLArchive() = default;
    qint64 indexOf(const QString& path) const;

    QByteArray m_data;
    zip* m_zip = nullptr;
    QHash<QString, Relationship> m_relationships;
    std::optional<FormatKitError> m_relationshipsFailure;
    qint64 m_maxPartSize = kDefaultMaxPartSize;
};
