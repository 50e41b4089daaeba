/*
 * Exercises how an image run obtains its bytes, either held directly or fetched by path through a
 * shared, caching store. A fake part reader counts reads per path, so the tests can tell a cache
 * hit from a fresh read, which the returned bytes alone would not show. The last test swaps the
 * fake for a real archive built in memory and checks that copied documents keep pointing at one
 * store.
 */
#include "support/QtPrinters.h"
#include "orvex/model/DocumentImageStore.h"
#include "orvex/model/RichDocument.h"

#include "formatkit/OOXMLArchive.h"
#include "formatkit/OOXMLArchiveWriter.h"

#include <QHash>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace orvex;

namespace {

// A package of named parts that counts how often each is read.
struct CountingParts {
    // Copied into the reader when reader() is called, so fill it first; later changes do not reach
    // a reader already handed out.
    QHash<QString, QByteArray> parts;
    // Shared through a pointer so that reads made by the reader's copy show up in readsOf() on
    // this object.
    std::shared_ptr<QHash<QString, int>> reads = std::make_shared<QHash<QString, int>>();
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();

    DocumentImageStore::PartReader reader() const {
        return [parts = parts, reads = reads, mutex = mutex](const QString& path) -> std::optional<QByteArray> {
            {
                // Counts before the lookup, so requests for missing parts are counted too. The
                // lock ends before the yield, which lets other threads enter the reader meanwhile
                // and exposes a store that reads the same path twice.
                std::lock_guard lock(*mutex);
                (*reads)[path]++;
            }
            std::this_thread::yield();
            if (!parts.contains(path))
                return std::nullopt;
            return parts.value(path);
        };
    }
    // Takes no lock, so call it once the reading threads have been joined.
    int readsOf(const QString& path) const { return reads->value(path); }
};

} // namespace

TEST(ImageRun, HeldBytesWinAndEmptyBytesAreBytes) {
    EXPECT_EQ(ImageRun::withData("abc", 1, 1).resolveImageData(), QByteArray("abc"));
    // Held but empty data must come back as a present, empty array, distinct from the empty
    // optional of a run with no data at all.
    EXPECT_EQ(ImageRun::withData(QByteArray(), 1, 1).resolveImageData(), QByteArray());
    EXPECT_FALSE(ImageRun().resolveImageData());
    ImageRun noPath;
    noPath.imageStore = std::make_shared<DocumentImageStore>(CountingParts().reader());
    EXPECT_FALSE(noPath.resolveImageData());
}

TEST(DocumentImageStore, ReadsOncePerPathAndAsksAgainForMissingOnes) {
    CountingParts fake;
    fake.parts = {{"word/media/a.png", "A"}};
    auto store = std::make_shared<DocumentImageStore>(fake.reader());
    const ImageRun run = ImageRun::fromStore(store, "word/media/a.png", 10, 10);

    EXPECT_EQ(run.resolveImageData(), QByteArray("A"));
    EXPECT_EQ(run.resolveImageData(), QByteArray("A"));
    EXPECT_EQ(fake.readsOf("word/media/a.png"), 1);

    // A miss is not remembered: both requests reach the reader, so a part that turns up later
    // could still be found.
    EXPECT_FALSE(store->imageData("word/media/none.png"));
    EXPECT_FALSE(store->imageData("word/media/none.png"));
    EXPECT_EQ(fake.readsOf("word/media/none.png"), 2);

    // Eviction empties the cache without breaking existing runs; the next resolve simply reads the
    // part again, making two reads.
    store->evictCache();
    EXPECT_EQ(store->cachedBytes(), 0);
    EXPECT_EQ(run.resolveImageData(), QByteArray("A"));
    EXPECT_EQ(fake.readsOf("word/media/a.png"), 2);
}

TEST(DocumentImageStore, CacheStaysWithinItsBudgetDroppingLeastRecentlyUsed) {
    CountingParts fake;
    fake.parts = {{"a", QByteArray(40, 'a')}, {"b", QByteArray(40, 'b')}, {"c", QByteArray(40, 'c')},
                  {"huge", QByteArray(200, 'h')}};
    // The budget is 100 bytes and the small parts are 40 each, so two fit. Loading "c" would make
    // 120, so "b" goes and 80 remain. "a" is then still a hit at one read, while "b" needs its
    // second.
    DocumentImageStore store(fake.reader(), 100);
    store.imageData("a");
    store.imageData("b");
    store.imageData("a"); // "b" is now the least recently used
    store.imageData("c");
    EXPECT_EQ(store.cachedBytes(), 80);
    store.imageData("a");
    EXPECT_EQ(fake.readsOf("a"), 1);
    store.imageData("b");
    EXPECT_EQ(fake.readsOf("b"), 2);

    // A picture past the whole budget is returned but never kept.
    EXPECT_EQ(store.imageData("huge")->size(), 200);
    EXPECT_LE(store.cachedBytes(), 100);
    store.imageData("huge");
    EXPECT_EQ(fake.readsOf("huge"), 2);
}

TEST(DocumentImageStore, ConcurrentFirstRequestsReadOnce) {
    CountingParts fake;
    fake.parts = {{"word/media/p.png", QByteArray(1000, 'p')}};
    auto store = std::make_shared<DocumentImageStore>(fake.reader());
    std::atomic<int> ready{0};
    // Sized up front so each thread writes its own slot and the vector never reallocates while
    // they run.
    std::vector<std::optional<QByteArray>> results(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            ready++;
            // Holds each thread until all eight have started, so their first requests land as
            // close together as possible.
            while (ready < 8)
                std::this_thread::yield();
            results[size_t(i)] = store->imageData("word/media/p.png");
        });
    // Joining first makes it safe to look at the results and at the unlocked read count.
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, QByteArray(1000, 'p'));
    EXPECT_EQ(fake.readsOf("word/media/p.png"), 1);
}

TEST(DocumentImageStore, ReadsFromAPackageAndIsSharedByDocumentCopies) {
    OOXMLArchiveWriter writer;
    writer.addPart("word/media/a.png", "PNGDATA");
    auto bytes = writer.writeToData();
    ASSERT_TRUE(bytes.ok());
    auto archive = OOXMLArchive::fromData(bytes.value());
    ASSERT_TRUE(archive.ok());
    auto store = std::make_shared<DocumentImageStore>(std::shared_ptr<const OOXMLArchive>(archive.take()));

    RichDocument doc = RichDocument::fromParagraphs(
        {Paragraph{{orvex::Run(ImageRun::fromStore(store, "word/media/a.png", 5, 5))}}});
    doc.imageStore = store;
    RichDocument copy = doc;
    // Blocks belong to each copy, so clearing them here leaves the original's single block, while
    // the store pointer stays common to both.
    copy.blocks.clear();
    EXPECT_EQ(doc.blocks.size(), 1u);
    EXPECT_EQ(copy.imageStore, doc.imageStore);
    const ImageRun run = *doc.paragraphs()[0].runs[0].as<ImageRun>();
    EXPECT_EQ(run.resolveImageData(), QByteArray("PNGDATA"));
    EXPECT_FALSE(store->imageData("word/media/missing.png"));
}
