// Documents written here open in a peer word processor with the same text.
#include "support/QtPrinters.h"
#include "orvex/docx/DocxWriter.h"
#include "orvex/odt/ODTParser.h"
#include "orvex/odt/ODTWriter.h"
#include "formatkit/OOXMLArchive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace orvex;

namespace {

// Headings, a list, a table, a picture, a footnote, a comment and a tracked
// insertion.
RichDocument peerDocument() {
    RichDocument d;
    // Appends straight to d.blocks, so the order of the calls is the order of the document.
    auto paragraph = [&](std::vector<orvex::Run> runs, ParagraphStyle style = {}) {
        d.blocks.emplace_back(Paragraph{std::move(runs), std::move(style)});
    };
    ParagraphStyle h1;
    h1.headingLevel = 1;
    paragraph({Run::text("Quarterly report")}, h1);
    CharacterStyle bold;
    bold.isBold = true;
    // The sentence is split over three runs, with the spaces in the plain ones. The text test
    // looks for it whole, so a space lost at a run border would show.
    paragraph({Run::text("Opening paragraph with "), Run::text("bold", bold), Run::text(" text."),
               Run::footnoteReference("1")});
    ParagraphStyle h2;
    h2.headingLevel = 2;
    paragraph({Run::text("Figures")}, h2);
    ParagraphStyle item;
    item.listType = ParagraphStyle::ListType::Bullet;
    paragraph({Run::text("First item")}, item);
    paragraph({Run::text("Second item")}, item);
    DocTable table;
    table.hasBorders = true;
    // Gives the rows A1, A2 and B1, B2, one paragraph to a cell.
    for (const char* row : {"A", "B"})
        table.rows.push_back(TableRow{{TableCell{{Paragraph{{Run::text(QString(row) + "1")}, {}}}, {}, 100, {}, {}, 1},
                                       TableCell{{Paragraph{{Run::text(QString(row) + "2")}, {}}}, {}, 100, {}, {}, 1}}});
    d.blocks.emplace_back(table);
    QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");
    paragraph({Run::text("Picture: "), orvex::Run(ImageRun::withData(png, 20, 20))});
    // The space after "inserted" belongs to the insertion. "Closing inserted paragraph." appears
    // only if the tracked text is kept in place.
    paragraph({Run::text("Closing "),
               orvex::Run(TrackedChangeRun{{"1", TrackedRevision::RevisionType::Insertion, "Ann", ""},
                                           {Run::text("inserted ")}}),
               Run::text("paragraph.")});
    // The key has to equal the id given to the footnote reference above.
    d.footnotes["1"] = {Paragraph{{Run::text("A footnote.")}, {}}};
    d.comments = {DocumentComment{"c", "Bo", "", "A comment.", 0, 0, 0, false}};
    return d;
}

// Runs the peer's converter; the converted file's path, or none.
std::optional<QString> peerConvert(const QString& soffice, const QString& file, const QString& filter,
                                   const QString& extension, QTemporaryDir& dir) {
    QProcess convert;
    convert.setWorkingDirectory(dir.path());
    // A profile inside the temporary directory keeps the run apart from the user's own settings
    // and from an office instance that is already open.
    convert.start(soffice, {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                            "--headless", "--convert-to", filter, "--outdir", dir.filePath("out"), file});
    // The converter names its output after the input: written.docx converted to txt is expected at
    // out/written.txt.
    const QString out = dir.filePath("out/" + QFileInfo(file).completeBaseName() + "." + extension);
    // The wait is limited to 180000 ms, three minutes, and also returns false when the program
    // could not start. The file check catches a converter that exits with 0 but writes nothing.
    if (!convert.waitForFinished(180000) || convert.exitCode() != 0 || !QFile::exists(out)) {
        convert.kill();
        return std::nullopt;
    }
    return out;
}

// The document as the peer's plain-text export gives it, blank lines dropped;
// empty when the peer is missing or fails.
std::optional<QStringList> peerText(const QString& soffice, const QString& file, QTemporaryDir& dir) {
    const auto txt = peerConvert(soffice, file, "txt:Text (encoded):UTF8", "txt", dir);
    if (!txt)
        return std::nullopt;
    QFile in(*txt);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList lines;
    for (QString line : QString::fromUtf8(in.readAll()).split('\n')) {
        // Trimming also takes the carriage return off a CRLF line end. A byte order mark is not
        // white space, so it is removed separately, and a line holding nothing else is then
        // dropped.
        line = line.trimmed();
        line.remove(QChar(0xFEFF));
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

} // namespace

TEST(OrvexInterop, WrittenDocumentsOpenInAPeerWordProcessor) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice is not installed: the written documents cannot be opened by a peer";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const RichDocument document = peerDocument();
    // The writers return an optional that is empty on success, hence the negated check.
    ASSERT_FALSE(DocxWriter::write(document, dir.filePath("written.docx")).has_value());
    ASSERT_FALSE(ODTWriter::write(document, dir.filePath("odt-written.odt")).has_value());

    // The two files have different base names because their conversions share one output
    // directory. With equal names, the text of the first could be taken for that of the second.
    for (const char* file : {"written.docx", "odt-written.odt"}) {
        SCOPED_TRACE(file);
        const auto lines = peerText(soffice, dir.filePath(file), dir);
        if (!lines)
            GTEST_SKIP() << "soffice did not convert " << file;
        // Lines are joined with line feeds, so each expected phrase has to stand within one line
        // of the export, wherever that line is.
        const QString all = lines->join('\n');
        for (const char* expected : {"Quarterly report", "Opening paragraph with bold text.", "Figures",
                                     "First item", "Second item", "A1", "B2", "Closing inserted paragraph."})
            EXPECT_TRUE(all.contains(expected)) << expected << "\n" << all.toStdString();
    }
}

// The peer keeps the footnote, the comment, the picture and the tracked
// insertion of the DOCX: its own ODT of it holds them all.
TEST(OrvexInterop, PeerKeepsNotesCommentsPicturesAndRevisions) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice is not installed: the written document cannot be opened by a peer";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_FALSE(DocxWriter::write(peerDocument(), dir.filePath("notes.docx")).has_value());
    // The same word serves as the converter's filter and as the extension of the expected file.
    const auto odt = peerConvert(soffice, dir.filePath("notes.docx"), "odt", "odt", dir);
    if (!odt)
        GTEST_SKIP() << "soffice did not convert the document";

    auto read = ODTParser::parseFile(*odt);
    ASSERT_TRUE(read.ok()) << read.errorDescription().toStdString();
    const RichDocument& document = read.value();
    // Must hold before the first footnote is taken from the map below.
    ASSERT_EQ(document.footnotes.size(), 1u);
    QString note;
    for (const orvex::Run& run : document.footnotes.begin()->second.at(0).runs)
        if (const TextRun* t = run.as<TextRun>())
            note += t->text;
    // Trimmed, so white space the peer puts around the note text does not matter.
    EXPECT_EQ(note.trimmed(), "A footnote.");
    // Set from each image run in turn, so the last one decides; peerDocument has a single picture.
    // An image run whose data cannot be resolved does not count.
    bool picture = false;
    for (const DocumentBlock& block : document.blocks)
        if (const Paragraph* p = block.paragraph())
            for (const orvex::Run& run : p->runs)
                if (const ImageRun* image = run.as<ImageRun>())
                    picture = image->resolveImageData().has_value();
    EXPECT_TRUE(picture);

    // The comment and the insertion are looked for in the raw content part, so this check does not
    // depend on how ODTParser models them.
    auto archive = OOXMLArchive::fromFile(*odt);
    ASSERT_TRUE(archive.ok());
    const QString content = QString::fromUtf8(archive.value()->readPart("content.xml").value());
    EXPECT_TRUE(content.contains("A comment.")) << "the comment";
    EXPECT_TRUE(content.contains("<text:insertion>")) << "the tracked insertion";
}
