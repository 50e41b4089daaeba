#include "formatkit/OOXMLArchiveWriter.h"

#include "formatkit/AtomicFile.h"

#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>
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

// A libzip source that runs a part's producer on a helper thread and hands
// its pieces over as libzip reads, a few pieces ahead at most.
class StreamedSource {
public:
    explicit StreamedSource(std::function<void(const OOXMLArchiveWriter::Flush&)> produce)
        : m_produce(std::move(produce)) {}
    ~StreamedSource() { stop(); }

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
        auto* self = static_cast<StreamedSource*>(state);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            self->start();
            return 0;
        case ZIP_SOURCE_READ:
            return self->read(static_cast<char*>(data), qsizetype(std::min<zip_uint64_t>(length, 1u << 30)));
        case ZIP_SOURCE_CLOSE:
            self->stop();
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->m_error, data, length);
        case ZIP_SOURCE_FREE:
            delete self;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&self->m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

private:
    static constexpr size_t kDepth = 4; // pieces produced ahead at most

    void start() {
        stop();
        m_finished = m_stopping = false;
        m_current.clear();
        m_offset = 0;
        m_thread = std::thread([this] {
            m_produce([this](QByteArray& piece) {
                if (piece.isEmpty())
                    return;
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_pieces.size() < kDepth || m_stopping; });
                if (!m_stopping)
                    m_pieces.push_back(std::exchange(piece, QByteArray()));
                piece.clear(); // a reader that stopped wants no more: the rest is dropped
                m_changed.notify_all();
            });
            std::lock_guard lock(m_mutex);
            m_finished = true;
            m_changed.notify_all();
        });
    }

    zip_int64_t read(char* data, qsizetype length) {
        qsizetype done = 0;
        while (done < length) {
            if (m_offset == m_current.size()) {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return !m_pieces.empty() || m_finished; });
                if (m_pieces.empty())
                    break;
                m_current = std::move(m_pieces.front());
                m_pieces.pop_front();
                m_offset = 0;
                m_changed.notify_all();
            }
            const qsizetype n = std::min(length - done, m_current.size() - m_offset);
            memcpy(data + done, m_current.constData() + m_offset, size_t(n));
            m_offset += n;
            done += n;
        }
        return done;
    }

    void stop() {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_pieces.clear();
            m_changed.notify_all();
        }
        m_thread.join();
        // The source lives until the whole package is written: it keeps nothing.
        m_current = QByteArray();
        m_offset = 0;
    }

    std::function<void(const OOXMLArchiveWriter::Flush&)> m_produce;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_pieces;
    QByteArray m_current;
    qsizetype m_offset = 0;
    bool m_finished = false;
    bool m_stopping = false;
    zip_error_t m_error{};
};

} // namespace

void OOXMLArchiveWriter::addStreamedXMLPart(const QString& path, std::function<void(const Flush& flush)> produce) {
    m_parts.append({path, declarationLine(), false,
                    [produce = std::move(produce)](const Flush& flush) { produce(flush); }});
}

void OOXMLArchiveWriter::addPart(const QString& path, const QByteArray& data) {
    m_parts.append({path, data, false, {}});
}

void OOXMLArchiveWriter::addXMLPart(const QString& path, QStringView xml) {
    addXMLPart(path, xml.toUtf8());
}

void OOXMLArchiveWriter::addXMLPart(const QString& path, const QByteArray& utf8Xml) {
    // The declaration is joined to the document only as the entry is written,
    // so a large part is never copied.
    m_parts.append({path, utf8Xml, true, {}});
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
        zip_source_t* part = nullptr;
        if (p.produce) {
            // The declaration line first, then the producer's pieces.
            auto* source = new StreamedSource([&p](const Flush& flush) {
                QByteArray head = p.data;
                flush(head);
                p.produce(flush);
            });
            part = zip_source_function(archive, &StreamedSource::callback, source);
            if (!part)
                delete source;
        } else {
            part = p.declared ? zip_source_buffer_fragment(archive, fragments, 2, 0)
                              : zip_source_buffer(archive, p.data.constData(), zip_uint64_t(p.data.size()), 0);
        }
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
