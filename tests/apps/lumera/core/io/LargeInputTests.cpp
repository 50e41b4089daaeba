#include "platform/AllocatorTuning.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Only a workbook of 1 MiB or more named at start is worth the programs'
// second start with the tuned allocator.
TEST(LargeInput, FromOneMebibyteOnAndNeverForAMissingFile) {
    QTemporaryDir dir;
    const auto fileOf = [&dir](const char* name, qsizetype bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'a'));
        return path.toLocal8Bit();
    };
    EXPECT_FALSE(AllocatorTuning::isLargeInput(fileOf("small.csv", (1 << 20) - 1).constData()));
    EXPECT_TRUE(AllocatorTuning::isLargeInput(fileOf("large.csv", 1 << 20).constData()));
    EXPECT_FALSE(
        AllocatorTuning::isLargeInput(dir.filePath(QStringLiteral("missing.csv")).toLocal8Bit().constData()));
    EXPECT_FALSE(AllocatorTuning::isLargeInput("-platform"));
    EXPECT_FALSE(AllocatorTuning::isLargeInput(dir.path().toLocal8Bit().constData()));
}
