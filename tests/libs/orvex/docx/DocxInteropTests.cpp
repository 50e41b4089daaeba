// A document made by another word processor reads with its paragraphs.
#include "support/DocxFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

using namespace orvex;
using namespace docxfixture;

TEST(DocxInterop, PeerWordProcessorDocument) {
    // An empty path means the program is not on the search path. The test is then skipped, so
    // machines without it still pass.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice is not installed: the peer document cannot be made";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile html(dir.filePath("peer.html"));
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write(R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>t</title></head><body>)"
               R"(<h1>Quarterly report</h1><p>Opening paragraph with <b>bold</b> text.</p>)"
               R"(<h2>Figures</h2><ul><li>First item</li><li>Second item</li></ul>)"
               R"(<table border="1"><tr><td>A1</td><td>B1</td></tr><tr><td>A2</td><td>B2</td></tr></table>)"
               R"(<p>Closing paragraph.</p></body></html>)");
    html.close();

    QProcess convert;
    convert.setWorkingDirectory(dir.path());
    // A profile inside the temporary folder keeps the conversion apart from a running office
    // instance and the user's settings. It is passed as a file URL because that option expects
    // one.
    convert.start(soffice, {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                            "--headless", "--infilter=HTML (StarWriter)", "--convert-to", "docx:MS Word 2007 XML",
                            "--outdir", dir.path(), html.fileName()});
    // Waits up to three minutes. The exit code alone is not enough, so the output file is checked
    // too. The kill keeps a stuck process from outliving the temporary folder it works in.
    if (!convert.waitForFinished(180000) || convert.exitCode() != 0 || !QFile::exists(dir.filePath("peer.docx"))) {
        convert.kill();
        GTEST_SKIP() << "soffice did not convert the document";
    }

    auto result = DocxParser::parseFile(dir.filePath("peer.docx"));
    ASSERT_TRUE(result.ok()) << result.errorDescription().toStdString();
    const RichDocument doc = result.take();
    QStringList texts = paragraphTexts(doc);
    // The other program may add empty paragraphs of its own, so only those with text are compared.
    // Table cells are not in this list and are checked at the end.
    texts.removeAll(QString());
    EXPECT_EQ(texts, (QStringList{"Quarterly report", "Opening paragraph with bold text.", "Figures", "First item",
                                  "Second item", "Closing paragraph."}));
    const auto paragraphs = doc.paragraphs();
    auto find = [&](const QString& text) {
        for (const auto& p : paragraphs)
            if (flatten(p) == text)
                return p;
        // An empty paragraph makes the expectations below fail with a message instead of crashing.
        return Paragraph();
    };
    EXPECT_EQ(find("Quarterly report").style.headingLevel, 1);
    EXPECT_EQ(find("Figures").style.headingLevel, 2);
    EXPECT_EQ(find("First item").style.listType, ParagraphStyle::ListType::Bullet);
    bool bold = false;
    // Only a run whose whole text is "bold" counts, so the formatting must have kept its exact
    // borders.
    for (const auto& run : find("Opening paragraph with bold text.").runs)
        if (const TextRun* t = run.as<TextRun>(); t && t->text == "bold")
            bold = t->style.isBold;
    EXPECT_TRUE(bold);

    const DocTable* table = nullptr;
    for (const auto& block : doc.blocks)
        if (block.table())
            table = block.table();
    // The pointer refers into doc and is null when no table was read, so the test must stop here
    // before using it.
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rows.size(), 2u);
    ASSERT_EQ(table->rows[1].cells.size(), 2u);
    EXPECT_EQ(flatten(table->rows[1].cells[1].paragraphs[0]), "B2");
}
