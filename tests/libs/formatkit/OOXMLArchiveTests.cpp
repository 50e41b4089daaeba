/*
 * Exercises the package writer and reader against each other: the tests build ZIP packages in
 * memory or in a temporary folder, read them back, and compare parts, entry order, sizes and error
 * texts. package() and open() carry bytes from one class to the other and record a test failure
 * when either step fails. Bad input is made from a good package by changing a few bytes at known
 * ZIP header offsets, so a refusal can be tied to that change. Reading goes through two stages,
 * opening the archive and then reading a part, and the tests pin down which of them reports each
 * kind of damage.
 */
#include "formatkit/OOXMLArchive.h"
#include "formatkit/OOXMLArchiveWriter.h"
#include "support/PackageDamage.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

namespace {

// A failed write is recorded but does not stop the test. The empty array returned then makes
// open() fail as well, since empty bytes are not a ZIP archive.
QByteArray package(const QList<std::pair<QString, QByteArray>>& parts) {
    OOXMLArchiveWriter writer;
    for (const auto& [path, data] : parts)
        writer.addPart(path, data);
    auto bytes = writer.writeToData();
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? bytes.value() : QByteArray();
}

using packagedamage::deflatedPackage;

// Gives the caller ownership of the archive, or null after recording the failure. EXPECT_TRUE does
// not end the test, so a null result goes on to the caller.
std::unique_ptr<OOXMLArchive> open(const QByteArray& bytes) {
    auto archive = OOXMLArchive::fromData(bytes);
    EXPECT_TRUE(archive.ok());
    return archive.ok() ? archive.take() : nullptr;
}

// A read that succeeds gives "(ok)", so a comparison with an expected error text fails with a
// readable difference instead of asking a good result for its error.
QString errorOf(const FormatKitResult<QByteArray>& r) {
    return r.ok() ? QStringLiteral("(ok)") : r.error().description();
}

} // namespace

TEST(OOXMLArchiveWriter, DeflatesPartsInInsertionOrderButTheMimetype) {
    OOXMLArchiveWriter writer;
    writer.addPart("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    writer.addXMLPart("META-INF/manifest.xml", QStringLiteral("<manifest/>"));
    writer.addXMLPart("content.xml", "<a/>");
    writer.addPart(QString::fromUtf8("media/Übersicht ü.png"), QByteArray(3, '\x89'));
    const auto bytes = writer.writeToData();
    ASSERT_TRUE(bytes.ok());
    const QByteArray& data = bytes.value();
    EXPECT_TRUE(data.startsWith("PK\x03\x04"));
    // Bytes 8 and 9 of a ZIP local header hold the compression method, and 0 means stored. The
    // mimetype has to be plain so that the file type can be told from the first bytes.
    EXPECT_EQ(data[8], 0) << "first local header: stored";
    // The fixed part of a local header is 30 bytes long, so the entry name starts at offset 30 and
    // "mimetype" fills the next 8 bytes.
    EXPECT_EQ(data.mid(30, 8), "mimetype") << "first entry written first, name uncompressed";

    auto archive = open(data);
    EXPECT_EQ(archive->listEntries(), (QStringList{"mimetype", "META-INF/manifest.xml", "content.xml",
                                                   QString::fromUtf8("media/Übersicht ü.png")}));
    const QByteArray content = archive->readPart("content.xml").value();
    // The declaration takes 55 bytes, the line break 1 and "<a/>" 4, which makes 60.
    EXPECT_EQ(content.size(), 60);
    EXPECT_EQ(content, QByteArray(OOXMLArchiveWriter::kXmlDeclaration) + "\n<a/>");

    // The compression method of the later entries is asked of libzip directly, as their headers
    // lie at offsets that depend on the compressed sizes before them.
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads from the bytes in place, so data has to
    // outlive the opened archive.
    zip_source_t* src = zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &error);
    ASSERT_TRUE(za);
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        EXPECT_EQ(st.comp_method, i == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE) << st.name;
    }
    // Closes the archive without writing anything back. The source went over to the archive when
    // it was opened, so it is released here too and must not be freed separately.
    zip_discard(za);
    zip_error_fini(&error);
}

// A part produced piece by piece reads back whole, between parts given whole.
TEST(OOXMLArchiveWriter, StreamsAPartAsItIsProduced) {
    // About 3.3 MB of rows: 200000 times 11 fixed bytes plus 1088890 digits give 3288890 bytes.
    // Cut into pieces of 4099 bytes that is 803 flushes, the last one of 1492 bytes, so piece
    // borders fall inside tags.
    QByteArray expected;
    for (int i = 0; i < 200000; ++i)
        expected += "<row r=\"" + QByteArray::number(i) + "\"/>";
    for (int round = 0; round < 2; ++round) { // a writer writes its package again the same
        OOXMLArchiveWriter writer;
        writer.addPart("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
        int calls = 0;
        // The producer captures locals by reference and runs while the package is being written,
        // so they have to live until writeToData() returns.
        writer.addStreamedXMLPart("content.xml", [&](const OOXMLArchiveWriter::Flush& flush) {
            ++calls;
            QByteArray piece;
            for (qsizetype at = 0; at < expected.size(); at += 4099) {
                piece = expected.mid(at, 4099);
                // The flush takes the bytes out of the piece and leaves it empty, which lets a
                // producer go on filling the same buffer without sending anything twice.
                flush(piece);
                EXPECT_TRUE(piece.isEmpty()) << "each piece is taken";
            }
        });
        writer.addXMLPart("styles.xml", "<s/>");
        const auto bytes = writer.writeToData();
        ASSERT_TRUE(bytes.ok());
        // One write asks the producer for its part a single time. A second run would double the
        // bytes or need a source that can be started over.
        EXPECT_EQ(calls, 1);
        auto archive = open(bytes.value());
        EXPECT_EQ(archive->listEntries(), (QStringList{"mimetype", "content.xml", "styles.xml"}));
        EXPECT_EQ(archive->readPart("content.xml").value(),
                  QByteArray(OOXMLArchiveWriter::kXmlDeclaration) + "\n" + expected);
        EXPECT_EQ(archive->readPart("styles.xml").value(), QByteArray(OOXMLArchiveWriter::kXmlDeclaration) + "\n<s/>");
        const QByteArray& data = bytes.value();
        EXPECT_EQ(data.mid(30, 8), "mimetype");
    }
}

TEST(OOXMLArchiveWriter, EmptyPackageAndDuplicatePaths) {
    const auto empty = OOXMLArchiveWriter().writeToData();
    ASSERT_TRUE(empty.ok());
    // A ZIP archive without entries is just its end of central directory record: 22 bytes that
    // begin with PK 05 06. It has to open as a valid, empty package.
    EXPECT_EQ(empty.value().size(), 22);
    EXPECT_TRUE(empty.value().startsWith("PK\x05\x06"));
    EXPECT_TRUE(open(empty.value())->listEntries().isEmpty());

    // Adding the same path twice raises nothing at that moment. The clash comes out when the
    // package is written, and the error names the path.
    OOXMLArchiveWriter twice;
    twice.addPart("a.xml", "1");
    twice.addPart("a.xml", "2");
    const auto failed = twice.writeToData();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().description(),
              "The archive could not be written: the part a.xml was added twice");
}

TEST(OOXMLArchiveWriter, WritesFilesAtomically) {
    QTemporaryDir dir;
    const QString path = dir.filePath("book.ods");
    OOXMLArchiveWriter writer;
    writer.addPart("mimetype", "x");
    // write() returns an error if there is one, so a false result means the file was written.
    ASSERT_FALSE(writer.write(path));
    auto archive = OOXMLArchive::fromFile(path);
    ASSERT_TRUE(archive.ok());
    EXPECT_EQ(archive.value()->readPart("mimetype").value(), "x");

    // The second mimetype makes the package unwritable, which gives a write that fails while a
    // good file already stands at the path.
    writer.addPart("mimetype", "again");
    EXPECT_TRUE(writer.write(path)) << "a failed write reports";
    EXPECT_EQ(OOXMLArchive::fromFile(path).value()->readPart("mimetype").value(), "x")
        << "old file untouched";
    EXPECT_TRUE(writer.write(dir.filePath("missing/dir/x.zip")));
    EXPECT_FALSE(OOXMLArchive::fromFile(dir.filePath("nothing.zip")).ok());

    // A link is followed to its target; what is not a regular file is refused untouched.
    ASSERT_TRUE(QFile::link(path, dir.filePath("link.ods")));
    // Writing through the link has to change the file it points to and leave the link a link.
    // Replacing the path itself by a new file would turn the link into a regular file and leave
    // the target old.
    OOXMLArchiveWriter other;
    other.addPart("mimetype", "y");
    ASSERT_FALSE(other.write(dir.filePath("link.ods")));
    EXPECT_EQ(OOXMLArchive::fromFile(path).value()->readPart("mimetype").value(), "y");
    EXPECT_TRUE(QFileInfo(dir.filePath("link.ods")).isSymLink());
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const auto refused = other.write(dir.filePath("folder"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->description(), "The archive could not be written: Is a directory");
    EXPECT_TRUE(QFileInfo(dir.filePath("folder")).isDir());
    // Opening a pipe for writing normally waits for a reader, and replacing it would destroy it.
    // The write has to refuse it without doing either.
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(other.write(fifo));
    EXPECT_FALSE(QFileInfo(fifo).isFile());
}

TEST(OOXMLArchive, RelationshipsFollowThePackageRules) {
    const QByteArray rels =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="t/one" Target="xl/workbook.xml"/>
<Relationship Id="rId2" Type="t/two" Target="docProps/core.xml"/>
<Relationship Id="rId3" Type="t/none"/>
<Relationship Id="rId1" Type="t/again" Target="xl/other.xml"/>
<Relationship Id="rId4" Type="t/ext" Target="http://example.com/x" TargetMode="External"/>
</Relationships>)";
    auto archive = open(package({{"_rels/.rels", rels}}));
    const auto& r = archive->relationships();
    // Five elements leave three relationships: rId3 has no target and is skipped, and the second
    // rId1 replaces the first.
    EXPECT_EQ(r.size(), 3);
    EXPECT_EQ(r.value("rId1").target, "xl/other.xml");
    EXPECT_EQ(r.value("rId1").type, "t/again");
    EXPECT_FALSE(r.contains("rId3"));
    EXPECT_TRUE(r.value("rId4").isExternal);
    // An external target lies outside the package, so it has no part path even though the
    // relationship itself is kept.
    EXPECT_FALSE(OOXMLArchive::resolveTarget("", r.value("rId4")));

    // The markup breaks after the second relationship. Those read before the break are kept, the
    // third is lost, and the package still opens with its other parts.
    const QByteArray broken = R"(<Relationships><Relationship Id="a" Type="t" Target="1"/>
<Relationship Id="b" Type="t" Target="2"/><oops <Relationship Id="c" Type="t" Target="3"/></Relationships>)";
    auto partial = open(package({{"_rels/.rels", broken}, {"x.xml", "<x/>"}}));
    EXPECT_EQ(partial->relationships().keys().size(), 2);
    EXPECT_TRUE(partial->hasPart("x.xml"));

    EXPECT_TRUE(open(package({{"x.xml", "<x/>"}}))->relationships().isEmpty());

    auto withPartRels = open(package({{"xl/_rels/workbook.xml.rels", rels}}));
    // The target comes back as it was written, not joined to the folder of the source part.
    // Turning it into a part path is the work of resolveTarget().
    EXPECT_EQ(withPartRels->relationshipsOf("xl/workbook.xml").value("rId2").target, "docProps/core.xml");
    EXPECT_TRUE(withPartRels->relationshipsOf("xl/styles.xml").isEmpty());
    // This package has no root relationships part at all, and that does not count as a failure.
    EXPECT_FALSE(withPartRels->relationshipsFailure());
}

// A relationships part whose bytes fail their CRC-32 is told from one that is
// not there: a reader can name it rather than go on as if nothing linked.
TEST(OOXMLArchive, DamagedRelationshipsAreToldFromMissingOnes) {
    const QByteArray rels = R"(<Relationships><Relationship Id="a" Type="t" Target="x.xml"/></Relationships>)";
    const QByteArray whole = package({{"_rels/.rels", rels}, {"xl/_rels/workbook.xml.rels", rels}, {"x.xml", "<x/>"}});
    for (const char* part : {"_rels/.rels", "xl/_rels/workbook.xml.rels"}) {
        SCOPED_TRACE(part);
        auto archive = open(packagedamage::withWrongCrc(whole, part));
        // The package's own relationships are asked for with an empty source path, those of a part
        // with the path of that part.
        const bool root = QByteArray(part) == "_rels/.rels";
        const auto read = archive->readRelationships(root ? QString() : QStringLiteral("xl/workbook.xml"));
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().description(), QStringLiteral("Damaged entry in archive: %1 (CRC error)").arg(part));
        // relationshipsFailure() speaks for the root part alone. With the workbook's part damaged
        // it stays empty and the one root relationship is still there; with the root part damaged
        // it is set and the list is empty.
        EXPECT_EQ(archive->relationshipsFailure().has_value(), root);
        EXPECT_EQ(archive->relationships().isEmpty(), root);
    }
    auto archive = open(whole);
    EXPECT_EQ(archive->readRelationships(QStringLiteral("xl/workbook.xml")).value().value("a").target, "x.xml");
    // A part without a relationships part gives a successful, empty result, in contrast to the
    // error for a damaged one.
    EXPECT_TRUE(archive->readRelationships(QStringLiteral("xl/styles.xml")).value().isEmpty());
    // The folder and the name are split around "_rels/": "xl/workbook.xml" becomes "xl/" +
    // "_rels/" + "workbook.xml" + ".rels". An empty source has neither, which leaves
    // "_rels/.rels".
    EXPECT_EQ(OOXMLArchive::relationshipsPath(QStringLiteral("xl/workbook.xml")), "xl/_rels/workbook.xml.rels");
    EXPECT_EQ(OOXMLArchive::relationshipsPath(QString()), "_rels/.rels");
}

TEST(OOXMLArchive, ResolvesTargetsInsideThePackageOnly) {
    struct Case {
        const char* source;
        const char* target;
        const char* expected; // nullptr: no package path
    };
    // A target is taken from the folder of its source: "../media/image1.png" seen from
    // "xl/drawings/" drops "drawings" and gives "xl/media/image1.png". A leading slash starts at
    // the package root, a backslash counts as a slash and %20 becomes a blank. A path that climbs
    // above the root, a URL with a scheme and an empty target have no part path.
    const Case cases[] = {
        {"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/workbook.xml", "/xl/worksheets/sheet2.xml", "xl/worksheets/sheet2.xml"},
        {"xl/drawings/drawing1.xml", "../media/image1.png", "xl/media/image1.png"},
        {"xl/workbook.xml", "./worksheets\\sheet3.xml", "xl/worksheets/sheet3.xml"},
        {"xl/workbook.xml", "worksheets/my%20sheet.xml", "xl/worksheets/my sheet.xml"},
        {"", "xl/workbook.xml", "xl/workbook.xml"},
        {"xl/workbook.xml", "../../../etc/passwd", nullptr},
        {"xl/workbook.xml", "http://example.com/sheet.xml", nullptr},
        {"xl/workbook.xml", "file:///etc/passwd", nullptr},
        {"xl/workbook.xml", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const auto resolved = OOXMLArchive::resolveTarget(c.source, c.target);
        if (c.expected)
            EXPECT_EQ(resolved.value_or("(none)"), c.expected);
        else
            EXPECT_FALSE(resolved) << resolved->toStdString();
    }
}

TEST(OOXMLArchive, ReadsPartsByPathInAnyCase) {
    auto archive = open(package({{"content.xml", "<c/>"}, {"media/", {}}, {"word/media/a.png", "png"}}));
    EXPECT_EQ(archive->readPart("content.xml").value(), "<c/>");
    // Case is ignored in a lookup but a leading slash is not removed, so this path names no entry.
    // The error repeats the path as it was asked for.
    EXPECT_EQ(errorOf(archive->readPart("/content.xml")), "File not found in archive: /content.xml");
    EXPECT_EQ(archive->readPart("Content.XML").value(), "<c/>");
    // readImage() looks below "word/", so this finds "word/media/a.png", again in any case.
    EXPECT_EQ(archive->readImage("MEDIA/A.png").value(), "png");
    EXPECT_TRUE(archive->hasPart("content.xml"));
    EXPECT_FALSE(archive->hasPart("/content.xml"));
    EXPECT_TRUE(archive->listEntries().contains("media/"));
    EXPECT_EQ(archive->readImage("media/a.png").value(), "png");
    // The ".." is not folded away: the path is looked up as it stands after "word/" is put before
    // it, and no entry has such a name.
    EXPECT_EQ(errorOf(archive->readImage("../word/media/a.png")),
              "File not found in archive: word/../word/media/a.png");

    auto noWord = open(package({{"content.xml", "<c/>"}}));
    EXPECT_EQ(errorOf(noWord->readImage("media/a.png")), "File not found in archive: word/media/a.png");

    auto deflated = open(deflatedPackage({{"xl/big.xml", QByteArray(300000, 'x')}}));
    EXPECT_EQ(deflated->readPart("xl/big.xml").value(), QByteArray(300000, 'x'));
    // The size given is that of the inflated part, not of the bytes it takes in the package.
    EXPECT_EQ(deflated->partSize("xl/big.xml"), 300000);
}

TEST(OOXMLArchive, RefusesDamagedAndOversizedInput) {
    for (const QByteArray& bad : {QByteArray(), QByteArray("not a zip at all, just some text here"),
                                  QByteArray(4096, '\0'), QByteArray("PK\x03\x04garbage")}) {
        // Each of these inputs fails when the archive is opened, before any part is asked for, and
        // with the same text.
        auto archive = OOXMLArchive::fromData(bad);
        ASSERT_FALSE(archive.ok());
        EXPECT_EQ(archive.error().description(), "The file is not a valid ZIP archive");
    }

    // The one entry the writer stores uncompressed.
    QByteArray data = package({{"mimetype", "<payload>0123456789</payload>"}});
    // A stored entry holds its content unchanged, so the digits can be found in the package bytes.
    // In a deflated entry this search would not work.
    const qsizetype at = data.indexOf("0123456789");
    ASSERT_GE(at, 0);
    data[at] = '9'; // the stored data no longer matches its CRC-32
    // The length is unchanged and the directory is intact, so the package opens. The wrong
    // checksum shows when the part is read.
    auto damaged = open(data);
    const auto read = damaged->readPart("mimetype");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, FormatKitError::Kind::DamagedEntry);
    EXPECT_TRUE(read.error().description().contains("archive"));

    // A bomb: a small deflated entry that inflates past the limit.
    auto bomb = open(deflatedPackage({{"xl/worksheets/sheet1.xml", QByteArray(4 << 20, '\0')}}));
    // The limit is 1 MiB and the part inflates to 4 MiB of zeros, which deflate to a small
    // fraction of that.
    bomb->setMaxPartSize(1 << 20);
    const auto inflated = bomb->readPart("xl/worksheets/sheet1.xml");
    ASSERT_FALSE(inflated.ok());
    EXPECT_EQ(inflated.error().kind, FormatKitError::Kind::EntryTooLarge);
    qint64 streamed = 0;
    EXPECT_TRUE(bomb->readPart("xl/worksheets/sheet1.xml", [&](const char*, qsizetype n) {
        streamed += n;
        return true;
    }));
    EXPECT_EQ(streamed, 0) << "refused on the declared size before inflating";
}

// Entries whose bytes lie within another's (a directory pointing many names
// at one part) are refused as damaged: a small package could stand for any
// number of large parts. Entries side by side open.
TEST(OOXMLArchive, RefusesEntriesThatShareTheirBytes) {
    const QByteArray apart = package({{"a.xml", QByteArray(1000, 'a')}, {"b.xml", QByteArray(1000, 'b')}});
    ASSERT_TRUE(open(apart));
    // The second entry of the central directory given the first one's place and sizes.
    QByteArray shared = apart;
    // PK 01 02 starts each record of the central directory. Searching again from 4 bytes further
    // on passes the first signature and finds the record of b.xml.
    const qsizetype first = shared.indexOf("PK\x01\x02");
    const qsizetype second = shared.indexOf("PK\x01\x02", first + 4);
    ASSERT_GT(second, first);
    // The 16 bytes from offset 10 hold the method, time, date, CRC-32, compressed size and the low
    // half of the full size. The high half can stay, as both parts are 1000 bytes long.
    shared.replace(second + 10, 16, shared.mid(first + 10, 16));
    // Offset 42 holds the position of the local header. With it copied, b.xml keeps its own name
    // but points at the bytes of a.xml.
    shared.replace(second + 42, 4, shared.mid(first + 42, 4));
    const auto refused = OOXMLArchive::fromData(shared);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, FormatKitError::Kind::DamagedEntry);
    EXPECT_EQ(refused.error().description(), "Damaged entry in archive: b.xml (its bytes are those of a.xml)");
}
