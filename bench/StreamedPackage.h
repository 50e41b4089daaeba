#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <zip.h>

// Writes a ZIP package whose parts are produced piece by piece while they are
// compressed, so that a benchmark can make a workbook of a billion bytes of
// XML without holding it: each part's producer appends its next piece to the
// buffer it is given and returns false once it has nothing more.
namespace StreamedPackage {

struct Part {
    QByteArray path;
    std::function<bool(QByteArray&)> produce;
    bool stored = false; // kept uncompressed (an ODS "mimetype")
};

namespace detail {

struct Source {
    std::function<bool(QByteArray&)> produce;
    QByteArray pending;
    qsizetype offset = 0;
    bool finished = false;
};

inline zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto* s = static_cast<Source*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_READ: {
        while (s->offset == s->pending.size() && !s->finished) {
            s->pending.clear();
            s->offset = 0;
            s->finished = !s->produce(s->pending);
        }
        const qsizetype n = std::min<qsizetype>(qsizetype(length), s->pending.size() - s->offset);
        memcpy(data, s->pending.constData() + s->offset, size_t(n));
        s->offset += n;
        return n;
    }
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->valid = ZIP_STAT_MTIME;
        st->mtime = 0;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_FREE:
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_FREE, ZIP_SOURCE_ERROR, -1);
    default:
        return -1;
    }
}

} // namespace detail

// A producer of one fixed text.
inline std::function<bool(QByteArray&)> text(const QByteArray& bytes) {
    return [bytes, done = false](QByteArray& out) mutable {
        if (done)
            return false;
        out += bytes;
        done = true;
        return false;
    };
}

// Writes the package to `path` (deflated at the fastest level); false on failure.
inline bool write(const QString& path, const QList<Part>& parts) {
    int error = 0;
    zip_t* za = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        return false;
    for (const Part& part : parts) {
        zip_source_t* source = zip_source_function(za, &detail::callback, new detail::Source{part.produce, {}, 0, false});
        const zip_int64_t index = zip_file_add(za, part.path.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(za);
            return false;
        }
        if (part.stored)
            zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0);
        else
            zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    return zip_close(za) == 0;
}

} // namespace StreamedPackage
