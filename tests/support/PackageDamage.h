#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <iterator>
#include <random>
#include <utility>
#include <zip.h>

// Helpers for tests of package readers on damaged input.
namespace packagedamage {

// A package of these entries, compressed by `method` (ZIP_CM_DEFLATE or ZIP_CM_STORE).
inline QByteArray packageOf(const QList<std::pair<QString, QByteArray>>& parts, zip_int32_t method) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    zip_source_keep(out);
    for (const auto& [path, data] : parts) {
        zip_source_t* s = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t i = zip_file_add(za, path.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(za, zip_uint64_t(i), method, method == ZIP_CM_DEFLATE ? 9 : 0);
    }
    zip_close(za);
    zip_stat_t st;
    zip_source_stat(out, &st);
    QByteArray bytes(qsizetype(st.size), '\0');
    zip_source_open(out);
    zip_source_read(out, bytes.data(), st.size);
    zip_source_close(out);
    zip_source_free(out);
    zip_error_fini(&error);
    return bytes;
}

// A package with deflated entries, as other programs write them.
inline QByteArray deflatedPackage(const QList<std::pair<QString, QByteArray>>& parts) {
    return packageOf(parts, ZIP_CM_DEFLATE);
}

// The entries of a package, inflated, in their order; none for bytes that
// do not open as one.
inline QList<std::pair<QString, QByteArray>> entriesOf(const QByteArray& package) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* in = zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &error);
    zip_t* za = in ? zip_open_from_source(in, ZIP_RDONLY, &error) : nullptr;
    if (in && !za)
        zip_source_free(in);
    QList<std::pair<QString, QByteArray>> parts;
    for (zip_int64_t i = 0; za && i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        QByteArray data(qsizetype(st.size), '\0');
        if (zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0)) {
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
        parts.append({QString::fromUtf8(st.name), data});
    }
    if (za)
        zip_discard(za);
    zip_error_fini(&error);
    return parts;
}

// The same package with every entry stored, so tests can change the bytes of
// a part in place.
inline QByteArray storedCopy(const QByteArray& package) {
    return packageOf(entriesOf(package), ZIP_CM_STORE);
}

// The package with the CRC-32 that both headers of entry `path` declare
// changed: the entry's bytes no longer match it.
inline QByteArray withWrongCrc(QByteArray package, const QByteArray& path) {
    struct Header {
        const char* signature;
        qsizetype crcAt, nameLengthAt, nameAt;
    };
    for (const Header& h : {Header{"PK\x03\x04", 14, 26, 30}, Header{"PK\x01\x02", 16, 28, 46}}) {
        for (qsizetype at = package.indexOf(h.signature); at >= 0;
             at = package.indexOf(h.signature, at + 4)) {
            const qsizetype length =
                uchar(package[at + h.nameLengthAt]) | uchar(package[at + h.nameLengthAt + 1]) << 8;
            if (package.mid(at + h.nameAt, length) == path)
                package[at + h.crcAt] = char(package[at + h.crcAt] ^ 0x5a);
        }
    }
    return package;
}

// Seeded random edits of a text: cuts, copies of its own pieces, inserted
// fragments (markup the reader knows, stray bytes) and changed bytes.
class Mutator {
public:
    Mutator(unsigned seed, QList<QByteArray> inserts) : m_random(seed), m_inserts(std::move(inserts)) {}

    qsizetype pick(qsizetype low, qsizetype high) {
        return std::uniform_int_distribution<qsizetype>(low, high)(m_random);
    }

    // One to four edits of the text.
    QByteArray edit(QByteArray content) {
        for (int edits = int(pick(1, 4)); edits > 0 && !content.isEmpty(); --edits) {
            const qsizetype at = pick(0, content.size() - 1);
            switch (pick(0, 3)) {
            case 0:
                content.remove(at, pick(1, 40));
                break;
            case 1:
                content.insert(at, content.mid(pick(0, content.size() - 1), pick(1, 200)));
                break;
            case 2:
                content.insert(at, m_inserts[pick(0, m_inserts.size() - 1)]);
                break;
            default:
                content[at] = char(pick(0, 255));
                break;
            }
        }
        return content;
    }

    // Changed bytes anywhere in a package, and now and then a cut-off end.
    QByteArray damage(QByteArray bytes, int round) {
        for (int flips = int(pick(1, 6)); flips > 0; --flips)
            bytes[pick(0, bytes.size() - 1)] = char(pick(0, 255));
        if (round % 10 == 0)
            bytes.truncate(pick(0, bytes.size()));
        return bytes;
    }

    // The package with one of its XML entries (".xml" or ".rels") edited
    // inside, packed again: damage a reader meets only after inflating.
    QByteArray editEntry(const QByteArray& package) {
        QList<std::pair<QString, QByteArray>> parts = entriesOf(package);
        QList<qsizetype> xml;
        for (qsizetype i = 0; i < parts.size(); ++i)
            if (parts[i].first.endsWith(QLatin1String(".xml")) || parts[i].first.endsWith(QLatin1String(".rels")))
                xml.append(i);
        if (xml.isEmpty())
            return damage(package, 1);
        QByteArray& part = parts[xml[pick(0, xml.size() - 1)]].second;
        part = edit(part);
        return deflatedPackage(parts);
    }

    // Round `round` of a fuzz run over a package: byte flips and cuts of the
    // package, or an edit of an entry inside it, in turn.
    QByteArray mutatePackage(const QByteArray& package, int round) {
        return round % 2 == 0 ? editEntry(package) : damage(package, round);
    }

private:
    std::mt19937 m_random;
    QList<QByteArray> m_inserts;
};

// Runs `round(i)` for i = 0, 1, ... until `rounds` have run or `budget` has
// passed, so a seeded fuzz run stays within seconds in a slow (sanitized)
// build; the inputs are the same in every run, only how far it gets may
// differ. Returns how many rounds ran.
template <typename Round> int fuzzRounds(int rounds, std::chrono::milliseconds budget, Round&& round) {
    const auto end = std::chrono::steady_clock::now() + budget;
    int done = 0;
    while (done < rounds && std::chrono::steady_clock::now() < end)
        round(done++);
    return done;
}

} // namespace packagedamage
