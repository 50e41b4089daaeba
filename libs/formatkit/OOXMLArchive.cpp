#include "formatkit/OOXMLArchive.h"

#include "formatkit/XmlEventReader.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <zip.h>

#include <algorithm>
#include <vector>

namespace {

// The smallest ZIP archive (an end-of-central-directory record alone).
constexpr qsizetype kMinArchiveSize = 22;
constexpr qsizetype kChunk = 64 * 1024;

class RelsHandler : public XmlEventReader::Handler {
public:
    QList<OOXMLArchive::Relationship> relationships;

    void startElement(std::string_view name, const XmlEventReader::Attributes& attrs) override {
        const size_t colon = name.rfind(':');
        if (name.substr(colon == std::string_view::npos ? 0 : colon + 1) != "Relationship")
            return;
        const auto id = attrs.value("Id");
        const auto type = attrs.value("Type");
        const auto target = attrs.value("Target");
        if (!id || !type || !target)
            return;
        OOXMLArchive::Relationship r;
        r.id = QString::fromUtf8(id->data(), qsizetype(id->size()));
        r.type = QString::fromUtf8(type->data(), qsizetype(type->size()));
        r.target = QString::fromUtf8(target->data(), qsizetype(target->size()));
        r.isExternal = attrs.valueOr("TargetMode", "") == "External";
        relationships.append(r);
    }
};

QHash<QString, OOXMLArchive::Relationship> byId(const QList<OOXMLArchive::Relationship>& list) {
    QHash<QString, OOXMLArchive::Relationship> out;
    for (const auto& r : list)
        out.insert(r.id, r);
    return out;
}

// Little-endian fields of the archive's records; 0 past the end.
quint64 field(const QByteArray& data, qint64 at, int bytes) {
    if (at < 0 || at + bytes > data.size())
        return 0;
    quint64 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | quint8(data[at + i]);
    return v;
}

// The first entry whose bytes (its local header and its data) lie within
// another's, with that other entry, as the central directory places them:
// entries that share their bytes let a small package stand for many parts.
// None when they lie apart, or when the directory cannot be read here (libzip
// then judges the archive).
std::optional<std::pair<QString, QString>> overlappingEntries(const QByteArray& data) {
    constexpr quint64 kEnd = 0x06054b50, kEnd64 = 0x06064b50, kLocator64 = 0x07064b50, kEntry = 0x02014b50;
    qint64 end = -1;
    for (qint64 at = data.size() - 22; at >= std::max<qint64>(0, data.size() - 22 - 0xffff); --at) {
        if (field(data, at, 4) == kEnd && at + 22 + qint64(field(data, at + 20, 2)) == data.size()) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return std::nullopt;
    quint64 count = field(data, end + 10, 2);
    quint64 directory = field(data, end + 16, 4);
    if (field(data, end - 20, 4) == kLocator64) {
        const qint64 end64 = qint64(std::min<quint64>(field(data, end - 12, 8), quint64(data.size())));
        if (field(data, end64, 4) != kEnd64)
            return std::nullopt;
        count = field(data, end64 + 32, 8);
        directory = field(data, end64 + 48, 8);
    }
    struct Span {
        quint64 start;
        quint64 end;
        QString name;
    };
    std::vector<Span> spans;
    qint64 at = qint64(std::min<quint64>(directory, quint64(data.size())));
    for (quint64 i = 0; i < count && field(data, at, 4) == kEntry; ++i) {
        quint64 compressed = field(data, at + 20, 4);
        const quint64 inflated = field(data, at + 24, 4);
        quint64 local = field(data, at + 42, 4);
        const qint64 nameLength = qint64(field(data, at + 28, 2));
        const qint64 extraLength = qint64(field(data, at + 30, 2));
        // Sizes and offset past 32 bits stand in the zip64 extra field, in this order.
        for (qint64 e = at + 46 + nameLength; e + 4 <= at + 46 + nameLength + extraLength;
             e += 4 + qint64(field(data, e + 2, 2))) {
            if (field(data, e, 2) != 1)
                continue;
            qint64 next = e + 4;
            if (inflated == 0xffffffff)
                next += 8;
            if (compressed == 0xffffffff) {
                compressed = field(data, next, 8);
                next += 8;
            }
            if (local == 0xffffffff)
                local = field(data, next, 8);
        }
        const quint64 header = 30 + field(data, qint64(std::min<quint64>(local, quint64(data.size()))) + 26, 2) +
                               field(data, qint64(std::min<quint64>(local, quint64(data.size()))) + 28, 2);
        spans.push_back({local, local + header + compressed,
                         QString::fromUtf8(data.constData() + at + 46, int(std::min<qint64>(nameLength,
                                                                                            data.size() - at - 46)))});
        at += 46 + nameLength + extraLength + qint64(field(data, at + 32, 2));
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    for (size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].start < spans[i - 1].end)
            return std::pair(spans[i].name, spans[i - 1].name);
    }
    return std::nullopt;
}

QString zipMessage(zip_error_t* error) {
    return QString::fromUtf8(zip_error_strerror(error));
}

} // namespace

FormatKitResult<std::unique_ptr<OOXMLArchive>> OOXMLArchive::fromData(const QByteArray& data) {
    // libzip takes an empty buffer for an empty archive; a package needs at
    // least the end record.
    if (data.size() < kMinArchiveSize)
        return FormatKitError::invalidArchive();
    std::unique_ptr<OOXMLArchive> archive(new OOXMLArchive);
    archive->m_data = data;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive->m_data.constData(),
                                                    zip_uint64_t(archive->m_data.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return FormatKitError::invalidArchive();
    }
    archive->m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive->m_zip) {
        zip_source_free(source);
        return FormatKitError::invalidArchive();
    }
    if (const auto shared = overlappingEntries(archive->m_data))
        return FormatKitError{FormatKitError::Kind::DamagedEntry,
                              QStringLiteral("%1 (its bytes are those of %2)").arg(shared->first, shared->second)};
    auto rels = archive->readRelationships(QString());
    if (rels)
        archive->m_relationships = rels.take();
    else
        archive->m_relationshipsFailure = rels.error();
    return archive;
}

FormatKitResult<std::unique_ptr<OOXMLArchive>> OOXMLArchive::fromFile(const QString& path) {
    // A path that names no readable file says so, not that the file is no archive.
    const auto unreadable = [&](const QString& why) {
        return FormatKitError{FormatKitError::Kind::FileUnreadable, path + QStringLiteral(" (") + why + u')'};
    };
    const QFileInfo info(path);
    if (!info.exists())
        return unreadable(QStringLiteral("no such file"));
    if (info.isDir())
        return unreadable(QStringLiteral("a folder, not a file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(file.errorString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return unreadable(file.errorString());
    return fromData(data);
}

OOXMLArchive::~OOXMLArchive() {
    if (m_zip)
        zip_discard(m_zip);
}

// Part names compare without regard to case, as the package format says; an
// exact match is preferred when names differ only in case.
qint64 OOXMLArchive::indexOf(const QString& path) const {
    const QByteArray name = path.toUtf8();
    const zip_int64_t exact = zip_name_locate(m_zip, name.constData(), 0);
    return exact >= 0 ? exact : zip_name_locate(m_zip, name.constData(), ZIP_FL_NOCASE);
}

bool OOXMLArchive::hasPart(const QString& path) const {
    return indexOf(path) >= 0;
}

std::optional<qint64> OOXMLArchive::partSize(const QString& path) const {
    const qint64 index = indexOf(path);
    zip_stat_t st;
    if (index < 0 || zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    return qint64(st.size);
}

QStringList OOXMLArchive::listEntries() const {
    QStringList out;
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < n; ++i)
        if (const char* name = zip_get_name(m_zip, zip_uint64_t(i), 0))
            out.append(QString::fromUtf8(name));
    return out;
}

std::optional<OOXMLArchive::DeflatedPart> OOXMLArchive::deflatedPart(const QString& path) const {
    const qint64 index = indexOf(path);
    zip_stat_t st;
    if (index < 0 || zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0)
        return std::nullopt;
    constexpr zip_uint64_t needed =
        ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if ((st.valid & needed) != needed || st.comp_method != ZIP_CM_DEFLATE ||
        st.encryption_method != ZIP_EM_NONE)
        return std::nullopt;
    return DeflatedPart{qint64(st.size), quint32(st.crc)};
}

std::optional<FormatKitError>
OOXMLArchive::readDeflated(const QString& path,
                           const std::function<bool(const char*, qsizetype)>& sink) const {
    const qint64 index = indexOf(path);
    if (index < 0)
        return FormatKitError::fileNotFound(path);
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), ZIP_FL_COMPRESSED);
    if (!file)
        return FormatKitError{FormatKitError::Kind::DamagedEntry,
                              path + QStringLiteral(" (") + zipMessage(zip_get_error(m_zip)) + u')'};
    QByteArray buffer(kChunk, Qt::Uninitialized);
    std::optional<FormatKitError> failure;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0)
            failure =
                FormatKitError{FormatKitError::Kind::DamagedEntry,
                               path + QStringLiteral(" (") + zipMessage(zip_file_get_error(file)) + u')'};
        if (n <= 0 || !sink(buffer.constData(), qsizetype(n)))
            break;
    }
    zip_fclose(file);
    return failure;
}

// In the archive library's own words, as readPart reports the same damage.
FormatKitError OOXMLArchive::damagedEntry(const QString& path, Damage damage) {
    zip_error_t error;
    zip_error_init_with_code(&error, damage == Damage::CrcMismatch ? ZIP_ER_CRC
                                     : damage == Damage::BadData   ? ZIP_ER_COMPRESSED_DATA
                                                                   : ZIP_ER_EOF);
    FormatKitError failure{FormatKitError::Kind::DamagedEntry,
                           path + QStringLiteral(" (") + zipMessage(&error) + u')'};
    zip_error_fini(&error);
    return failure;
}

std::optional<FormatKitError>
OOXMLArchive::readPart(const QString& path, const std::function<bool(const char*, qsizetype)>& sink) const {
    return readPart(path, sink, m_maxPartSize);
}

std::optional<FormatKitError> OOXMLArchive::readPart(const QString& path,
                                                     const std::function<bool(const char*, qsizetype)>& sink,
                                                     qint64 maxSize) const {
    const qint64 index = indexOf(path);
    if (index < 0)
        return FormatKitError::fileNotFound(path);
    const std::optional<qint64> declared = partSize(path);
    if (declared && *declared > maxSize)
        return FormatKitError{FormatKitError::Kind::EntryTooLarge, path};
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        return FormatKitError{FormatKitError::Kind::DamagedEntry,
                              path + QStringLiteral(" (") + zipMessage(zip_get_error(m_zip)) + u')'};
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 total = 0;
    std::optional<FormatKitError> failure;
    while (true) {
        const zip_int64_t n = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0) {
            failure =
                FormatKitError{FormatKitError::Kind::DamagedEntry,
                               path + QStringLiteral(" (") + zipMessage(zip_file_get_error(file)) + u')'};
            break;
        }
        if (n == 0)
            break;
        total += n;
        // The declared size may lie: count what really inflates.
        if (total > maxSize) {
            failure = FormatKitError{FormatKitError::Kind::EntryTooLarge, path};
            break;
        }
        if (!sink(buffer.constData(), qsizetype(n)))
            break;
    }
    zip_fclose(file);
    return failure;
}

FormatKitResult<QByteArray> OOXMLArchive::readPart(const QString& path) const {
    QByteArray out;
    if (const std::optional<qint64> size = partSize(path); size && *size <= m_maxPartSize)
        out.reserve(qsizetype(*size));
    auto failure = readPart(path, [&](const char* data, qsizetype n) {
        out.append(data, n);
        return true;
    });
    if (failure)
        return *failure;
    return out;
}

FormatKitResult<QByteArray> OOXMLArchive::readImage(const QString& target) const {
    return readPart(QStringLiteral("word/") + target);
}

QString OOXMLArchive::relationshipsPath(const QString& partPath) {
    const qsizetype slash = partPath.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : partPath.left(slash + 1);
    return folder + QStringLiteral("_rels/") + partPath.mid(slash + 1) + QStringLiteral(".rels");
}

QHash<QString, OOXMLArchive::Relationship> OOXMLArchive::relationshipsOf(const QString& partPath) const {
    auto rels = readRelationships(partPath);
    return rels ? rels.take() : QHash<QString, Relationship>();
}

FormatKitResult<QHash<QString, OOXMLArchive::Relationship>>
OOXMLArchive::readRelationships(const QString& partPath) const {
    const QString path = relationshipsPath(partPath);
    if (!hasPart(path))
        return QHash<QString, Relationship>();
    auto rels = readPart(path);
    if (!rels)
        return rels.error();
    return byId(parseRelationships(rels.value()));
}

QList<OOXMLArchive::Relationship> OOXMLArchive::parseRelationships(const QByteArray& xml) {
    RelsHandler handler;
    XmlEventReader reader(handler);
    reader.parse(xml);
    return handler.relationships;
}

std::optional<QString> OOXMLArchive::resolveTarget(const QString& sourcePart, const QString& target) {
    QString t = target;
    t.replace(u'\\', u'/');
    // A scheme ("http:", "file:", ...) means the target lies outside the package.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u':') {
            if (i > 0)
                return std::nullopt;
            break;
        }
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'+' && c != u'-' && c != u'.')
            break;
    }
    t = QUrl::fromPercentEncoding(t.toUtf8());
    const QStringList pieces = t.split(u'/', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    QStringList parts;
    if (!t.startsWith(u'/')) {
        const qsizetype slash = sourcePart.lastIndexOf(u'/');
        if (slash > 0)
            parts = sourcePart.left(slash).split(u'/', Qt::SkipEmptyParts);
    }
    for (const QString& piece : pieces) {
        if (piece == u".")
            continue;
        if (piece == u"..") {
            if (parts.isEmpty())
                return std::nullopt;
            parts.removeLast();
            continue;
        }
        parts.append(piece);
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u'/');
}

std::optional<QString> OOXMLArchive::resolveTarget(const QString& sourcePart,
                                                   const Relationship& relationship) {
    if (relationship.isExternal)
        return std::nullopt;
    return resolveTarget(sourcePart, relationship.target);
}
