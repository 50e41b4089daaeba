#include "io/InflateAhead.h"

#include "formatkit/OOXMLArchive.h"
#include "support/PackageDamage.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Text that does not repeat, so that its deflated form is not tiny: rows of
// cells much as a worksheet holds them.
QByteArray rowsOfText(int rows) {
    QByteArray text;
    quint32 seed = 12345;
    for (int r = 0; r < rows; ++r) {
        seed = seed * 1103515245u + 12345u;
        text += "<row r=\"" + QByteArray::number(r + 1) + "\"><c><v>" + QByteArray::number(seed % 100000) +
                "</v></c></row>";
    }
    return text;
}

// `text` as a raw deflate stream; `complete` false leaves the stream without its last block.
QByteArray deflated(const QByteArray& text, bool complete = true) {
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(text.size()))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, complete ? Z_FINISH : Z_SYNC_FLUSH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

void putLe(QByteArray& out, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xff);
}

// A package of one deflated entry written by hand, declaring `size` and `crc`
// whatever `data` holds.
QByteArray packageOfOne(const QByteArray& name, const QByteArray& data, quint32 size, quint32 crc) {
    QByteArray zip;
    const auto header = [&](bool central) {
        putLe(zip, central ? 0x02014b50 : 0x04034b50, 4);
        if (central)
            putLe(zip, 20, 2); // made by
        putLe(zip, 20, 2);     // needed to extract
        putLe(zip, 0, 2);      // flags
        putLe(zip, 8, 2);      // deflated
        putLe(zip, 0, 4);      // time and date
        putLe(zip, crc, 4);
        putLe(zip, quint32(data.size()), 4);
        putLe(zip, size, 4);
        putLe(zip, quint32(name.size()), 2);
        putLe(zip, 0, 2); // extra field
        if (central) {
            putLe(zip, 0, 2); // comment
            putLe(zip, 0, 2); // disk
            putLe(zip, 0, 2); // internal attributes
            putLe(zip, 0, 4); // external attributes
            putLe(zip, 0, 4); // offset of the local header
        }
        zip += name;
    };
    header(false);
    zip += data;
    const quint32 centralAt = quint32(zip.size());
    header(true);
    const quint32 centralSize = quint32(zip.size()) - centralAt;
    putLe(zip, 0x06054b50, 4);
    putLe(zip, 0, 4);
    putLe(zip, 1, 2);
    putLe(zip, 1, 2);
    putLe(zip, centralSize, 4);
    putLe(zip, centralAt, 4);
    putLe(zip, 0, 2);
    return zip;
}

quint32 crcOf(const QByteArray& text) {
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(text.constData()), uInt(text.size())));
}

struct Read {
    QByteArray bytes;
    QString failure;
};

Read readAhead(const QByteArray& package, const QString& path,
               qint64 maxSize = OOXMLArchive::kDefaultMaxPartSize, qsizetype stopAfter = -1) {
    auto archive = OOXMLArchive::fromData(package);
    EXPECT_TRUE(archive.ok());
    if (!archive)
        return {{}, QStringLiteral("(no archive)")};
    Read read;
    const auto failure = InflateAhead::readPart(
        *archive.value(), path,
        [&](const char* data, qsizetype n) {
            read.bytes.append(data, n);
            return stopAfter < 0 || read.bytes.size() < stopAfter;
        },
        maxSize);
    if (failure)
        read.failure = failure->description();
    return read;
}

} // namespace

// A large part reaches the sink whole and in order, deflated or stored, and
// a sink that stops early is not told of bytes it did not want.
TEST(InflateAhead, HandsOutALargePartInOrder) {
    const QByteArray text = rowsOfText(120000);
    ASSERT_GT(text.size(), 4 << 20) << "many chunks, more than the ring holds";
    for (const zip_int32_t method : {ZIP_CM_DEFLATE, ZIP_CM_STORE}) {
        SCOPED_TRACE(method);
        const QByteArray package = packagedamage::packageOf({{"xl/worksheets/sheet1.xml", text}}, method);
        const Read whole = readAhead(package, "xl/worksheets/sheet1.xml");
        EXPECT_EQ(whole.failure, QString());
        EXPECT_TRUE(whole.bytes == text);

        const Read first =
            readAhead(package, "xl/worksheets/sheet1.xml", OOXMLArchive::kDefaultMaxPartSize, 300000);
        EXPECT_EQ(first.failure, QString());
        EXPECT_GE(first.bytes.size(), 300000);
        EXPECT_TRUE(text.startsWith(first.bytes));
    }
}

// Damage found only as a large part inflates is reported as the archive
// reports it for any part: by kind, naming the part.
TEST(InflateAhead, ReportsDamageOfALargePart) {
    const QByteArray text = rowsOfText(40000);
    const QByteArray name = "content.xml";
    const QByteArray data = deflated(text);
    QByteArray flipped = data;
    for (qsizetype at = data.size() / 2; at < data.size() / 2 + 64; ++at)
        flipped[at] = char(~flipped[at]);
    const struct {
        const char* name;
        QByteArray package;
        qint64 maxSize;
        QString failure;
    } cases[] = {
        {"sound",
         packageOfOne(name, data, quint32(text.size()), crcOf(text)),
         OOXMLArchive::kDefaultMaxPartSize,
         {}},
        {"a CRC that does not match",
         packagedamage::withWrongCrc(packageOfOne(name, data, quint32(text.size()), crcOf(text)), name),
         OOXMLArchive::kDefaultMaxPartSize, "Damaged entry in archive: content.xml (CRC error)"},
        {"a stream that ends early",
         packageOfOne(name, deflated(text, false), quint32(text.size()), crcOf(text)),
         OOXMLArchive::kDefaultMaxPartSize, "Damaged entry in archive: content.xml (Premature end of file)"},
        {"declared larger than allowed", packageOfOne(name, data, quint32(text.size()), crcOf(text)),
         text.size() - 1, "Archive entry too large to read: content.xml"},
        {"inflating past its declared size", packageOfOne(name, data, 300000, crcOf(text)), 400000,
         "Archive entry too large to read: content.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = readAhead(c.package, name, c.maxSize);
        EXPECT_EQ(read.failure, c.failure);
        if (c.failure.isEmpty()) {
            EXPECT_TRUE(read.bytes == text);
        }
    }
    // Bytes changed inside the stream: the inflater or the CRC finds them.
    const Read damaged = readAhead(packageOfOne(name, flipped, quint32(text.size()), crcOf(text)), name);
    EXPECT_TRUE(damaged.failure.startsWith("Damaged entry in archive: content.xml ("))
        << damaged.failure.toStdString();
}
