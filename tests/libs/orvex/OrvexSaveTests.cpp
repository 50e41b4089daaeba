#include "orvex/docx/DocxWriter.h"
#include "orvex/odt/ODTWriter.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace orvex;

// A save past a file-size limit (its signal ignored, so the writes come back
// short and then fail) is refused with the system's reason and leaves the
// original as it was, in both rich-text formats.
TEST(OrvexSave, ASaveThatRunsOutOfRoomKeepsTheOriginal) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RichDocument document;
    // Text that deflates poorly, so the package outgrows the limit.
    quint32 seed = 12345;
    for (int p = 0; p < 400; ++p) {
        QString text;
        for (int i = 0; i < 60; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += QChar(u'a' + char16_t((seed >> 16) % 26));
        }
        document.blocks.emplace_back(Paragraph{{Run::text(text)}, {}});
    }
    using Writer = std::function<std::optional<FormatKitError>(const RichDocument&, const QString&)>;
    const std::pair<const char*, Writer> writers[] = {{"docx", &DocxWriter::write}, {"odt", &ODTWriter::write}};
    const QByteArray original = "the original, byte for byte\n";
    for (const auto& [extension, writer] : writers) {
        SCOPED_TRACE(extension);
        const QString path = dir.filePath(QStringLiteral("notes.") + extension);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(original);
        }
        const int result = filesizelimit::runLimited(4096, [&] {
            const std::optional<FormatKitError> error = writer(document, path);
            return error && error->description() == "The archive could not be written: File too large" ? 0 : 1;
        });
        EXPECT_EQ(result, 0);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), original);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}
