/*
 * Runs two RecoveryStore objects on one folder, one as the live session and one as a later start,
 * to check when a session's copies count as left behind, what they keep, and that discarding them
 * clears the folder.
 */
#include "io/RecoveryStore.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(RecoveryStore, CopiesOfARunningSessionAreNotLeftBehindUntilItEnds) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("recovery");
    LumeraDocument doc;
    doc.sheets[0].cellPtr(0, 0)->setValue("unsaved");
    RecoveryStore::Copy about;
    about.sourcePath = dir.filePath("book.csv");
    about.name = "book.csv";
    about.sourceType = DocumentType::Csv;

    // Held by pointer so that the session can be ended in mid-test while `next` lives on.
    auto running = std::make_unique<RecoveryStore>(folder);
    // write() gives a false result on success.
    ASSERT_FALSE(running->write("w1", doc, about));
    ASSERT_FALSE(running->write("w2", doc, RecoveryStore::Copy{}));
    running->remove("w2");
    EXPECT_TRUE(running->holds("w1"));
    EXPECT_FALSE(running->holds("w2"));
    // Another process sees a live session's lock and leaves its copies alone.
    RecoveryStore next(folder);
    EXPECT_TRUE(next.leftBehind().isEmpty());

    running.reset(); // the process is gone, its copy is not
    // The same store is asked again: the answer follows the lock's present state, not the state
    // when `next` was made.
    const QList<RecoveryStore::Copy> left = next.leftBehind();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].sourcePath, about.sourcePath);
    EXPECT_EQ(left[0].name, "book.csv");
    EXPECT_EQ(left[0].sourceType, DocumentType::Csv);
    Result<LumeraDocument> copy = DocumentIO::openFile(left[0].path);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy.value().sheets[0].cellAt(0, 0).value(), "unsaved");
    RecoveryStore::discard(left[0]);
    EXPECT_TRUE(next.leftBehind().isEmpty());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}
