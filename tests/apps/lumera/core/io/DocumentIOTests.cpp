/*
 * Checks opening, saving and loss reporting of workbooks as XLSX, ODS and CSV, in memory and on
 * disk. The dispatch and error-message tests pass in FakeCodecs, which logs each call and gives
 * scripted answers, so they test how DocumentIO picks a reader or writer and words its failures
 * without a real package. The later tests leave the codecs argument out and compare what a saved
 * file holds, or opens as, with the document that was saved. open and save return a Result with a
 * value or a FileError, while saveFile returns an optional error, so an empty answer there means
 * success.
 */
#include "io/DocumentIO.h"
#include "formatkit/OOXMLArchive.h"
#include "formatkit/OOXMLArchiveWriter.h"
#include "support/FileSizeLimit.h"
#include "support/QtPrinters.h"
#include "formula/WorkbookCalculator.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Scripted codecs for DocumentIO. The bytes given to the ODS reader act as commands rather than
// file contents, and each lambda logs to calls before it answers, so a test can check which codec
// ran, how often and in what order.
struct FakeCodecs {
    QStringList calls;
    // Looked up when the reader runs, not when codecs() is called, so a test can change the
    // failure between two opens. It has no effect until xlsxFails is set.
    FileError xlsxFailure = FileError::reader("");
    bool xlsxFails = false;
    // The functions are matched by position: read XLSX, read ODS, write XLSX, write ODS. Each
    // lambda captures this, so the FakeCodecs must outlive the returned codecs and must not be
    // moved or copied in their place.
    SpreadsheetCodecs codecs() {
        return SpreadsheetCodecs{
            [this](const QByteArray&) -> Result<LumeraDocument> {
                calls << "readXlsx";
                if (xlsxFails)
                    return xlsxFailure;
                LumeraDocument d;
                // A name the CSV path would not give, so a test can tell from the result that this
                // reader produced it.
                d.sheets[0].name = "FromXlsx";
                return d;
            },
            [this](const QByteArray& bytes) -> Result<LumeraDocument> {
                calls << "readOds";
                if (bytes == "missing")
                    return FileError::reader("missingPart(\"content.xml\")");
                // A document with no sheets at all, to show that open puts a default sheet in
                // place of nothing. Other bytes give two sheets, so the count tells the two
                // answers apart.
                if (bytes == "empty")
                    return LumeraDocument(QList<Sheet>{});
                return LumeraDocument(QList<Sheet>{Sheet("A", 3, 3), Sheet("B", 3, 3)});
            },
            [this](const LumeraDocument& document) -> Result<QByteArray> {
                // The count goes into the log so that a test sees whether hidden sheets reach the
                // writer.
                calls << QStringLiteral("writeXlsx:%1").arg(document.sheets.size());
                return QByteArray("PK-xlsx");
            },
            [this](const LumeraDocument& document) -> Result<QByteArray> {
                calls << QStringLiteral("writeOds:%1").arg(document.sheets.size());
                // This writer fails on each call, which lets tests follow a save that stops before
                // there are bytes to store.
                return FileError::writeFailed("ODS export produced empty data.");
            },
        };
    }
};

// `bytes` in a gzip stream.
QByteArray gzip(const QByteArray& bytes) {
    // Zero-initialising leaves zalloc, zfree and opaque null, which makes zlib use its own
    // allocator. deflateInit2 reads these fields, so they must be set before it.
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // zlib wrapper.
    EXPECT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The whole input is deflated in one call, so the buffer must hold the worst case from the
    // start. deflateBound needs the initialised stream, because its answer depends on the settings
    // chosen above.
    QByteArray out(int(deflateBound(&z, uLong(bytes.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // Z_STREAM_END means that all input was taken and the trailer written. Z_OK here would mean
    // that the output buffer was too small.
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // avail_out is the part of the buffer left unused: with 100 bytes and 40 left over, the result
    // is cut to 60.
    out.truncate(out.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    return out;
}

} // namespace

// A given content type decides the format, and the file name's extension counts when there is
// none. The byte contents are meaningless to the fake readers, so the results depend on the choice
// of reader alone.
TEST(DocumentIO, DispatchesByContentTypeThenExtension) {
    FakeCodecs fake;
    const SpreadsheetCodecs codecs = fake.codecs();
    // The upper-case extension shows that the match ignores case.
    EXPECT_EQ(DocumentIO::open(QByteArray("x"), "book.XLSX", std::nullopt, codecs).value().sheets[0].name,
              "FromXlsx");
    EXPECT_EQ(
        DocumentIO::open(QByteArray("x"), "book.csv", DocumentType::Xlsx, codecs).value().sheets[0].name,
        "FromXlsx");
    // CSV has no entry in SpreadsheetCodecs, so this open goes through the real CSV parser: "a,b"
    // puts "b" in row 0, column 1.
    EXPECT_EQ(DocumentIO::open(QByteArray("a,b"), "b.bin", DocumentType::Csv, codecs)
                  .value()
                  .sheets[0]
                  .cellAt(0, 1)
                  .value(),
              "b");
    auto ods = DocumentIO::open(QByteArray("x"), "b.ods", std::nullopt, codecs);
    ASSERT_TRUE(ods);
    EXPECT_EQ(ods.value().sheets.size(), 2);
    auto emptyOds = DocumentIO::open(QByteArray("empty"), "b.ods", std::nullopt, codecs);
    ASSERT_TRUE(emptyOds);
    EXPECT_EQ(emptyOds.value().sheets[0].name, "Sheet 1");
    EXPECT_EQ(emptyOds.value().sheets[0].rowCount(), 500);

    // Text of another name is CSV text: never an empty workbook of nothing read.
    auto other = DocumentIO::open(QByteArray("hello"), "notes.txt", std::nullopt, codecs);
    ASSERT_TRUE(other);
    EXPECT_EQ(other.value().sheets[0].cellAt(0, 0).value(), "hello");
    // Six opens leave four entries. The one typed as CSV and notes.txt were read as CSV text and
    // so called no codec.
    EXPECT_EQ(fake.calls, (QStringList{"readXlsx", "readXlsx", "readOds", "readOds"}));
}

TEST(DocumentIO, NoContentsAndEmptyFiles) {
    // Absent contents and contents of zero length differ: nullopt means that nothing could be read
    // and is an error, while an empty QByteArray is a valid empty CSV and opens as a default sheet
    // of 500 rows.
    auto none = DocumentIO::open(std::nullopt, "a.csv", std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().userMessage(), "The file appears to be empty or could not be read.");
    auto empty = DocumentIO::open(QByteArray(), "a.csv", std::nullopt);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.value().sheets[0].rowCount(), 500);
}

TEST(DocumentIO, XlsxFailuresBecomeUserMessagesByKeyword) {
    struct Case {
        const char* description;
        const char* message;
    };
    // The order of precedence shows in the rows that hold two keywords. "Archive damaged XML" gets
    // the archive message, so archive is tested before XML, and "sharedStrings XML broken" gets
    // the XML message, so XML is tested before shared strings. "tooManyCells" matches no keyword
    // and falls through to the general message with the reader's text at its end.
    const Case cases[] = {
        {"invalidArchive", "The file is not a valid XLSX archive. It may be corrupted or truncated."},
        {"Archive damaged XML", "The file is not a valid XLSX archive. It may be corrupted or truncated."},
        {"sharedStrings XML broken", "The file contains invalid XML data. A worksheet may be corrupted."},
        {"cannot parse", "The file contains invalid XML data. A worksheet may be corrupted."},
        {"missing sharedStrings",
         "The file is missing required components (shared strings). It may have been "
         "partially saved."},
        {"tooManyCells", "Could not open this XLSX file: tooManyCells"},
    };
    FakeCodecs fake;
    fake.xlsxFails = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        fake.xlsxFailure = FileError::reader(c.description);
        auto r = DocumentIO::open(QByteArray("x"), "a.xlsx", std::nullopt, fake.codecs());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, FileError::Kind::ReadCorruptFile);
        EXPECT_EQ(r.error().userMessage(), c.message);
    }
    // A failure that is already a corrupt-file error goes through as it is: no keyword message is
    // put into its description.
    fake.xlsxFailure = FileError::corrupt();
    auto passed = DocumentIO::open(QByteArray("x"), "a.xlsx", std::nullopt, fake.codecs());
    EXPECT_TRUE(passed.error().description.isEmpty());
}

TEST(DocumentIO, OdsFailureMessage) {
    FakeCodecs fake;
    // ODS failures are not sorted by keyword here: the reader's own text is appended to a fixed
    // opening.
    auto r = DocumentIO::open(QByteArray("missing"), "a.ods", std::nullopt, fake.codecs());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().userMessage(), "Could not open this ODS file: missingPart(\"content.xml\")");
}

TEST(DocumentIO, SavingByType) {
    FakeCodecs fake;
    LumeraDocument doc;
    // A new document already has one sheet, so this becomes index 1. The log entries ending in 2
    // below show that hidden sheets are handed to the writers too.
    doc.sheets.append(LumeraDocument::newSheet("Hidden"));
    doc.sheets[1].isHidden = true;
    EXPECT_EQ(DocumentIO::save(doc, DocumentType::Xlsx, fake.codecs()).value(), "PK-xlsx");
    auto ods = DocumentIO::save(doc, DocumentType::Ods, fake.codecs());
    ASSERT_FALSE(ods);
    // A writer's failure text reaches the user unchanged, with no "could not open" wording around
    // it.
    EXPECT_EQ(ods.error().userMessage(), "ODS export produced empty data.");
    EXPECT_EQ(fake.calls, (QStringList{"writeXlsx:2", "writeOds:2"}));
    EXPECT_EQ(DocumentIO::save(doc, DocumentType::Csv, fake.codecs()).value(), "");
    EXPECT_EQ(DocumentIO::writableTypes().first().type, DocumentType::Xlsx);
    // Neither the successful saves nor the failed one counts as a change to the document.
    EXPECT_EQ(doc.changeCount, 0);
}

TEST(DocumentIO, FilesOnDisk) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("book.csv");
    LumeraDocument doc;
    doc.sheets[0].cellPtr(0, 0)->setValue("kept");
    // An empty optional is success, so the assertion is for false.
    ASSERT_FALSE(DocumentIO::saveFile(doc, path, DocumentType::Csv));
    auto reopened = DocumentIO::openFile(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened.value().sheets[0].cellAt(0, 0).value(), "kept");

    // A failed write leaves the existing file untouched.
    FakeCodecs fake;
    // Read inside a lambda called on the spot, so that the file is closed again before the next
    // save writes to the same path.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The fake ODS writer returns an error, so there is nothing to store, and the CSV saved
    // earlier must still be there byte for byte.
    EXPECT_TRUE(DocumentIO::saveFile(doc, path, DocumentType::Ods, fake.codecs()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    // Saving does not create missing parent folders; it reports an error instead.
    auto missingDir = DocumentIO::saveFile(doc, dir.filePath("no/such/dir/x.csv"), DocumentType::Csv);
    ASSERT_TRUE(missingDir);
    EXPECT_EQ(missingDir->kind, FileError::Kind::WriteUnknown);

    // Nothing was created under this name, so this is the case of a path that does not exist. The
    // real folder comes next.
    auto directory = DocumentIO::openFile(dir.path() + "/sub.csv");
    EXPECT_FALSE(directory);
    QDir(dir.path()).mkdir("folder.csv");
    auto folder = DocumentIO::openFile(dir.filePath("folder.csv"));
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().userMessage(), "The file appears to be empty or could not be read.");

    // A file of zero length is refused when it is named .xlsx, although the same emptiness under a
    // .csv name opens as an empty sheet.
    QFile zero(dir.filePath("zero.xlsx"));
    zero.open(QIODevice::WriteOnly);
    zero.close();
    EXPECT_FALSE(DocumentIO::openFile(dir.filePath("zero.xlsx")));
}

// Arrays that touch are saved each with its own range: the range is the size
// of the formula's result, not a walk over the flagged cells beside it.
TEST(DocumentIO, TouchingSpillsKeepTheirOwnRanges) {
    LumeraDocument doc;
    Sheet& s = doc.sheets[0];
    s.cellPtr(0, 1)->setFormula("SEQUENCE(3)");   // B1:B3
    s.cellPtr(1, 0)->setFormula("SEQUENCE(2)");   // A2:A3, beside B2:B3
    s.cellPtr(1, 2)->setFormula("SEQUENCE(1,2)"); // C2:D2
    s.cellPtr(0, 3)->setFormula("1+1");           // D1, above D2: no array
    s.cellPtr(3, 0)->setFormula("SEQUENCE(2)");   // A4: blocked by A5
    s.cellPtr(4, 0)->setNumber(7);
    WorkbookCalculator().recalculateAll(doc);
    // These two check the setup: B1 has spilled down to B3, and A4 is blocked. Without that, the
    // ranges compared below would prove nothing.
    ASSERT_EQ(s.cellAt(2, 1).displayValue(), "3");
    ASSERT_EQ(s.cellAt(3, 0).displayValue(), "#SPILL!");
    // An array as another program calculated it, beyond what this one gives:
    // kept as read.
    s.cellPtr(0, 5)->setFormula("B2:B3*2");
    // Results are set by hand, after recalculateAll, because a recalculation would replace them.
    // F1 holds the formula and F2 is flagged as its spill, which makes the extent to be saved
    // F1:F2.
    s.cellPtr(0, 5)->setResult(CellValue::number(2));
    s.cellPtr(1, 5)->setResult(CellValue::number(4));
    s.cellPtr(1, 5)->setSpillResult(true);

    struct Case {
        DocumentType type;
        const char* part;
        QRegularExpression array; // captures the cell and the array's extent
        QStringList expected;
    };
    // The expected arrays stand in the order of the cells in the file, row by row: B1 and F1 from
    // row 1, then A2 and C2 from row 2. D1 is no array and A4 is blocked, so neither may appear.
    // ODS gives columns before rows, so SEQUENCE(3) reads as 1 3 and SEQUENCE(1;2) as 2 1.
    const Case cases[] = {
        {DocumentType::Xlsx, "xl/worksheets/sheet1.xml", QRegularExpression(R"~(<c r="([A-Z]+\d+)"[^>]*><f t="array" ref="([^"]+)")~"),
         {"B1 B1:B3", "F1 F1:F2", "A2 A2:A3", "C2 C2:D2"}},
        {DocumentType::Ods, "content.xml",
         QRegularExpression(R"~(of:=([^"]*)" table:number-matrix-columns-spanned="(\d+)" table:number-matrix-rows-spanned="(\d+)")~"),
         {"SEQUENCE(3) 1 3", "[.B2:.B3]*2 1 2", "SEQUENCE(2) 1 2", "SEQUENCE(1;2) 2 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        const Result<QByteArray> bytes = DocumentIO::save(doc, c.type);
        ASSERT_TRUE(bytes);
        auto archive = OOXMLArchive::fromData(bytes.value());
        ASSERT_TRUE(archive);
        const QString xml = QString::fromUtf8(archive.value()->readPart(c.part).value());
        QStringList arrays;
        for (const QRegularExpressionMatch& m : c.array.globalMatch(xml)) {
            // The first captured text is the whole match, so it is dropped. The rest joined by a
            // space gives a form such as "B1 B1:B3".
            QStringList groups = m.capturedTexts().mid(1);
            arrays << groups.join(u' ');
        }
        EXPECT_EQ(arrays, c.expected);

        // Opened again, every cell is an array's result exactly where it was,
        // and recalculating shows what the saved workbook showed.
        Result<LumeraDocument> back =
            DocumentIO::open(bytes.value(), c.type == DocumentType::Xlsx ? "t.xlsx" : "t.ods", std::nullopt);
        ASSERT_TRUE(back);
        // A reference into back, so the recalculation further down shows through it.
        const Sheet& b = back.value().sheets[0];
        // The loops cover A1:D5, the cells the engine calculated itself. F1:F2 lies outside, since
        // its results were set by hand.
        for (int r = 0; r < 5; ++r)
            for (int col = 0; col < 4; ++col)
                EXPECT_EQ(b.cellAt(r, col).isSpillResult(), s.cellAt(r, col).isSpillResult()) << r << ' ' << col;
        WorkbookCalculator().recalculateAll(back.value());
        for (int r = 0; r < 5; ++r)
            for (int col = 0; col < 4; ++col)
                EXPECT_EQ(b.cellAt(r, col).displayValue(), s.cellAt(r, col).displayValue()) << r << ' ' << col;
    }
}

// A save past a file-size limit (its signal ignored, so the writes come back
// short and then fail) is refused with the system's reason and leaves the
// original as it was, in every format.
TEST(DocumentIO, ASaveThatRunsOutOfRoomKeepsTheOriginal) {
#if defined(__SANITIZE_THREAD__)
    // The save runs in a forked child, and the race detector cannot follow a
    // child forked from a process whose worker threads are running.
    GTEST_SKIP() << "forks a process that has threads";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LumeraDocument doc;
    Sheet& sheet = doc.sheets[0];
    // Texts that deflate poorly, so every format outgrows the limit.
    quint32 seed = 7;
    // This makes 400 x 4 x 12 = 19200 letters. Evenly spread letters carry about 4.7 bits each, so
    // even well compressed they need some 11000 bytes, far above the limit of 4096. The fixed seed
    // gives the same texts on each run.
    for (int r = 0; r < 400; ++r)
        for (int c = 0; c < 4; ++c) {
            QString text;
            for (int i = 0; i < 12; ++i) {
                // A linear congruential step that relies on unsigned wrap-around. The letter is
                // taken from bit 16 upwards because the low bits of such a generator repeat after
                // short periods.
                seed = seed * 1103515245u + 12345u;
                text += QChar(u'a' + char16_t((seed >> 16) % 26));
            }
            sheet.cellPtr(r, c)->setValue(text);
        }
    const QByteArray original = "the original, byte for byte\n";
    for (DocumentType type : {DocumentType::Xlsx, DocumentType::Ods, DocumentType::Csv}) {
        SCOPED_TRACE(DocumentIO::info(type).extension);
        const QString path = dir.filePath(QStringLiteral("book.") + DocumentIO::info(type).extension);
        {
            // The block closes the file, and so flushes it, before the save starts on the same
            // path.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(original);
        }
        // The check runs in the child, where a failed EXPECT would not reach this process, so the
        // outcome comes back as a number: 0 for the expected message, 1 for success or another
        // error.
        const int result = filesizelimit::runLimited(4096, [&] {
            const std::optional<FileError> error = DocumentIO::saveFile(doc, path, type);
            return error && error->userMessage() == QStringLiteral("The file couldn’t be saved: File too large") ? 0
                                                                                                                 : 1;
        });
        EXPECT_EQ(result, 0);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), original);
    }
    // One file for each of the three formats. Hidden entries are counted too, so a temporary file
    // left behind by a failed save would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(DocumentIO, WhatASaveWouldLeaveOut) {
    LumeraDocument plain;
    plain.sheets[0].cellPtr(0, 0)->setValue("1");
    EXPECT_TRUE(DocumentIO::lostOnSave(plain, DocumentType::Csv).isEmpty());
    EXPECT_TRUE(DocumentIO::lostOnSave(plain, DocumentType::Ods).isEmpty());

    // One example of each feature is added to a copy of the plain workbook, so each name in the
    // lists below can be traced to one line here. The lists are compared in order as well as
    // content.
    LumeraDocument rich = plain;
    rich.sheets[0].cellPtr(0, 1)->setValue("=A1+1");
    CellFormat bold;
    bold.isBold = true;
    rich.sheets[0].cellPtr(1, 0)->setFormat(bold);
    rich.sheets[0].cellComments.insert(Sheet::commentKey(0, 0), "note");
    rich.sheets[0].charts.append(EmbeddedChart{});
    rich.sheets[0].dataValidations.append(DataValidationRule{});
    rich.namedRanges.append(NamedRange{});
    rich.sheets.append(LumeraDocument::newSheet("Two"));
    EXPECT_EQ(DocumentIO::lostOnSave(rich, DocumentType::Csv),
              (QStringList{"other sheets", "formulas", "formats", "comments", "charts", "names", "validations"}));
    EXPECT_EQ(DocumentIO::lostOnSave(rich, DocumentType::Ods), QStringList{"charts"});
    EXPECT_TRUE(DocumentIO::lostOnSave(rich, DocumentType::Xlsx).isEmpty());

    // What only XLSX keeps: sparklines and scenarios; outline groups ODS keeps too.
    LumeraDocument tools = plain;
    tools.sheets[0].sparklines.append(Sparkline{});
    tools.sheets[0].outlineGroups.append(OutlineGroup{});
    tools.scenarios.append(Scenario{});
    EXPECT_EQ(DocumentIO::lostOnSave(tools, DocumentType::Ods), (QStringList{"sparklines", "scenarios"}));
    EXPECT_EQ(DocumentIO::lostOnSave(tools, DocumentType::Csv),
              (QStringList{"sparklines", "outline groups", "scenarios"}));
    EXPECT_TRUE(DocumentIO::lostOnSave(tools, DocumentType::Xlsx).isEmpty());

    // What the ODS writer leaves out besides: rules it has no condition for
    // (a date rule without days; a list rule it keeps). Row heights it keeps.
    LumeraDocument sized = plain;
    // The height is set so that its absence from the expected list shows that ODS keeps it.
    sized.sheets[0].rowHeights.insert(2, 30);
    DataValidationRule anyDay;
    anyDay.validationType.kind = ValidationType::Kind::Date;
    sized.sheets[0].dataValidations = {DataValidationRule{}, anyDay};
    EXPECT_EQ(DocumentIO::lostOnSave(sized, DocumentType::Ods),
              (QStringList{"validation rules without bounds"}));
}

// A workbook of more sheets than a workbook opens is not saved in a format
// that would then fail to open: the save fails with its reason and leaves no
// file. Sheets of one name get names of their own on the way.
TEST(DocumentIO, MoreSheetsThanAWorkbookOpensAreNotSaved) {
    QTemporaryDir dir;
    LumeraDocument doc;
    doc.sheets.clear();
    // The bound is inclusive, giving 10001 sheets, one more than the limit. Sheets of one cell
    // keep so many of them cheap.
    for (int i = 0; i <= 10000; ++i)
        doc.sheets.append(Sheet(QStringLiteral("Same"), 1, 1));
    for (const auto& [type, name, message] :
         {std::tuple{DocumentType::Xlsx, "many.xlsx", "XLSX export failed: "},
          std::tuple{DocumentType::Ods, "many.ods", "ODS export failed: "}}) {
        SCOPED_TRACE(name);
        const std::optional<FileError> failure = DocumentIO::saveFile(doc, dir.filePath(name), type);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->userMessage(),
                  QString(message) + "the workbook has more than 10,000 sheets, more than a workbook can open.");
        EXPECT_FALSE(QFile::exists(dir.filePath(name)));
    }

    // Now there are exactly 10000 sheets, the largest number that must still save and open.
    doc.sheets.removeLast();
    doc.sheets[2].name = "Same 2"; // a name the numbering would give is kept by its sheet
    for (const auto& [type, name] : {std::pair{DocumentType::Xlsx, "most.xlsx"}, std::pair{DocumentType::Ods, "most.ods"}}) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(DocumentIO::saveFile(doc, dir.filePath(name), type));
        Result<LumeraDocument> back = DocumentIO::openFile(dir.filePath(name));
        ASSERT_TRUE(back);
        // Names are compared without case, so two sheets differing only in case would count as
        // one. A set of 10000 means that all the sheets came back under names of their own.
        QSet<QString> names;
        for (const Sheet& sheet : back.value().sheets)
            names.insert(sheet.name.toCaseFolded());
        EXPECT_EQ(names.size(), 10000);
    }
}

// A package is read by what it holds, whatever its name says; a document of
// another kind is refused saying what it is.
TEST(DocumentIO, PackagesAreReadByWhatTheyHold) {
    Sheet sheet("S", 10, 5);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("kept"));
    const LumeraDocument workbook(QList<Sheet>{sheet});
    const QByteArray xlsx = DocumentIO::save(workbook, DocumentType::Xlsx).value();
    const QByteArray ods = DocumentIO::save(workbook, DocumentType::Ods).value();
    // The names disagree with the contents on purpose, including a package named .csv. No content
    // type is given, so the bytes have to settle the format.
    for (const auto& [bytes, name] :
         {std::pair{xlsx, "named.ods"}, {ods, "named.xlsx"}, {xlsx, "macros.xlsm"}, {xlsx, "template.xltx"},
          {xlsx, "no extension"}, {xlsx, "named.csv"}, {ods, "named.dat"}, {ods, "named"}}) {
        SCOPED_TRACE(name);
        const Result<LumeraDocument> doc = DocumentIO::open(bytes, QString::fromLatin1(name), std::nullopt);
        ASSERT_TRUE(doc) << doc.error().userMessage().toStdString();
        // value(0) gives a default sheet if the list is empty, so a document without sheets fails
        // the comparison instead of reading out of range.
        EXPECT_EQ(doc.value().sheets.value(0).cellAt(0, 0).value(), "kept");
    }

    // Builds a small zip package from paths and contents, in the order given.
    const auto packageOf = [](const QList<std::pair<QString, QByteArray>>& parts) {
        OOXMLArchiveWriter w;
        for (const auto& [path, bytes] : parts)
            w.addPart(path, bytes);
        return w.writeToData().take();
    };
    const QByteArray docx = packageOf(
        {{"_rels/.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
                         R"(relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
         {"word/document.xml", "<w:document/>"}});
    // An OpenDocument package names its kind in the mimetype entry, which the format places first.
    const QByteArray odt = packageOf({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                      {"content.xml", "<office:document-content/>"}});
    // A compound file holding a "Workbook" stream, as the older binary format's.
    QByteArray xls("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // The signature and 504 zeros fill 512 bytes, so the stream name, in UTF-16, starts at offset
    // 512. The lengths are passed explicitly because a plain string literal would end at its first
    // zero byte.
    xls += QByteArray(504, '\0') + QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16) + QByteArray(512, '\0');
    const QByteArray gnumericXml = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                                   R"(<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd"/>)";
    // Each row pairs contents with a name that may agree, mislead or say nothing, and the message
    // must follow the contents: the same DOCX gets the same text as report.xlsx and as report. In
    // the UTF-16 row the literal is split after the byte order mark, since the hex escape would
    // otherwise take in the letter "a" that follows.
    const struct {
        QByteArray bytes;
        const char* name;
        QString message;
    } refused[] = {
        {docx, "report.xlsx", "This file is a word-processing document (DOCX), not a workbook, so it can’t be opened."},
        {odt, "letter.ods", "This file is an OpenDocument text document, not a workbook, so it can’t be opened."},
        {docx, "report", "This file is a word-processing document (DOCX), not a workbook, so it can’t be opened."},
        {xls, "old.xls", "This file is a workbook in the older binary format (.xls), which Lumera doesn’t read, so it can’t be opened."},
        {xls, "old.xlsx", "This file is a workbook in the older binary format (.xls), which Lumera doesn’t read, so it can’t be opened."},
        {gzip(gnumericXml), "book.gnumeric", "This file is a Gnumeric workbook, which Lumera doesn’t read, so it can’t be opened."},
        {gnumericXml, "book.xml", "This file is a Gnumeric workbook, which Lumera doesn’t read, so it can’t be opened."},
        {QByteArray("\x01\x02\x00\xFF binary", 11), "data.bin",
         "This file is not a workbook Lumera reads (XLSX, ODS or CSV), so it can’t be opened."},
        {QByteArray("\xFF\xFE" "a\0,\0b\0", 8), "wide.txt",
         "The file couldn’t be opened because its text is in UTF-16. Save it as UTF-8 text and open it again."},
        {packageOf({{"readme.txt", "not an office package"}}), "archive.zip",
         "This file is not a workbook Lumera reads (XLSX, ODS or CSV), so it can’t be opened."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const Result<LumeraDocument> doc = DocumentIO::open(c.bytes, QString::fromLatin1(c.name), std::nullopt);
        ASSERT_FALSE(doc);
        EXPECT_EQ(doc.error().userMessage(), c.message);
    }

    // Text of any name is read as CSV text; a file of nothing is an empty sheet.
    const Result<LumeraDocument> text = DocumentIO::open(QByteArray("Item,Qty\r\npear,3\r\n"), "list.txt", std::nullopt);
    ASSERT_TRUE(text);
    // Row 1 is the second line of the text: the header line is an ordinary row, CRLF ends it, and
    // "3" is read as a number.
    EXPECT_EQ(text.value().sheets[0].cellAt(1, 1).number(), 3);
    const Result<LumeraDocument> empty = DocumentIO::open(QByteArray(), "empty.dat", std::nullopt);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.value().sheets.size(), 1);
}
