#include "formatkit/OOXMLArchiveWriter.h"

#include "formatkit/AtomicFile.h"

#include <ctime>
#include <zip.h>

namespace {

// Fast deflate: most of the size saving at a fraction of the time of the
// default level.
constexpr zip_uint32_t kDeflateLevel = 1;

const QByteArray& declarationLine() {
    static const QByteArray line = QByteArray(OOXMLArchiveWriter::kXmlDeclaration) + '\n';
    return line;
}

FormatKitError writeFailed(const QString& reason) {
    return FormatKitError{FormatKitError::Kind::WriteFailed, reason};
}

QString zipMessage(zip_error_t* error) {
    return QString::fromUtf8(zip_error_strerror(error));
}

} // namespace

void OOXMLArchiveWriter::addPart(const QString& path, const QByteArray& data) {
    m_parts.append({path, data, false});
}

void OOXMLArchiveWriter::addXMLPart(const QString& path, QStringView xml) {
    addXMLPart(path, xml.toUtf8());
}

void OOXMLArchiveWriter::addXMLPart(const QString& path, const QByteArray& utf8Xml) {
    // The declaration is joined to the document only as the entry is written,
    // so a large part is never copied.
    m_parts.append({path, utf8Xml, true});
}

FormatKitResult<QByteArray> OOXMLArchiveWriter::writeToData() const {
    if (m_parts.isEmpty()) {
        // libzip removes an archive left without entries; a package with no
        // parts is still the end-of-central-directory record.
        QByteArray empty(22, '\0');
        empty[0] = 'P';
        empty[1] = 'K';
        empty[2] = 5;
        empty[3] = 6;
        return empty;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!out) {
        const QString reason = zipMessage(&error);
        zip_error_fini(&error);
        return writeFailed(reason);
    }
    zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    if (!archive) {
        const QString reason = zipMessage(&error);
        zip_error_fini(&error);
        zip_source_free(out);
        return writeFailed(reason);
    }
    zip_error_fini(&error);
    zip_source_keep(out); // read the bytes back after closing

    const time_t now = std::time(nullptr);
    auto abandon = [&](const QString& reason) -> FormatKitResult<QByteArray> {
        zip_discard(archive);
        zip_source_free(out);
        return writeFailed(reason);
    };
    for (const Part& p : m_parts) {
        const QString& path = p.path;
        zip_buffer_fragment_t fragments[2] = {
            {reinterpret_cast<zip_uint8_t*>(const_cast<char*>(declarationLine().constData())),
             zip_uint64_t(declarationLine().size())},
            {reinterpret_cast<zip_uint8_t*>(const_cast<char*>(p.data.constData())), zip_uint64_t(p.data.size())},
        };
        zip_source_t* part = p.declared ? zip_source_buffer_fragment(archive, fragments, 2, 0)
                                        : zip_source_buffer(archive, p.data.constData(), zip_uint64_t(p.data.size()), 0);
        if (!part)
            return abandon(zipMessage(zip_get_error(archive)));
        const zip_int64_t index = zip_file_add(archive, path.toUtf8().constData(), part, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(part);
            if (zip_error_code_zip(zip_get_error(archive)) == ZIP_ER_EXISTS)
                return abandon(QStringLiteral("the part ") + path + QStringLiteral(" was added twice"));
            return abandon(path + QStringLiteral(": ") + zipMessage(zip_get_error(archive)));
        }
        // An OpenDocument package's "mimetype" entry must stay stored, so
        // programs can read the type at a fixed offset.
        const bool stored = m_allStored || path == u"mimetype";
        if (zip_set_file_compression(archive, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     stored ? 0 : kDeflateLevel) != 0 ||
            zip_file_set_mtime(archive, zip_uint64_t(index), now, 0) != 0)
            return abandon(path + QStringLiteral(": ") + zipMessage(zip_get_error(archive)));
    }
    if (zip_close(archive) != 0)
        return abandon(zipMessage(zip_get_error(archive)));

    zip_stat_t st;
    QByteArray bytes;
    bool ok = zip_source_stat(out, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(out) == 0;
    if (ok) {
        bytes.resize(qsizetype(st.size));
        ok = zip_source_read(out, bytes.data(), st.size) == zip_int64_t(st.size);
        zip_source_close(out);
    }
    zip_source_free(out);
    if (!ok)
        return writeFailed(QStringLiteral("the package could not be read back from memory"));
    return bytes;
}

std::optional<FormatKitError> OOXMLArchiveWriter::write(const QString& filePath) const {
    FormatKitResult<QByteArray> bytes = writeToData();
    if (!bytes)
        return bytes.error();
    if (const std::optional<QString> reason = AtomicFile::write(filePath, bytes.value()))
        return writeFailed(*reason);
    return std::nullopt;
}
