#include "model/InternedText.h"

#include "model/CellValue.h"
#include "formatkit/NumberText.h"

#include <QHash>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <shared_mutex>

namespace {

double readingOf(const QString& text) {
    if (const auto n = NumberText::parse(text))
        return *n;
    if (const auto b = CellValue::logicalWord(text))
        return *b ? 1 : 0;
    return std::nan("");
}

bool sameBits(double a, double b) {
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

} // namespace

// The shared texts, split into shards by hash so that readers of several
// sheets at once rarely wait for each other. A text found is taken under a
// shared lock: the threads of one sheet's read meet the same few texts all
// the time, and an exclusive lock on every cell would make them queue. An
// entry whose count reached zero is never taken again: the thread that
// dropped the last reference removes it (unless a new text already replaced
// it) and frees it.
struct InternedTextPool {
    struct alignas(64) Shard {
        std::shared_mutex mutex;
        QHash<QString, InternedText*> texts;
    };
    static constexpr size_t kShards = 64;
    Shard shards[kShards];

    static InternedTextPool& instance() {
        static InternedTextPool* pool = new InternedTextPool; // outlives every static cell
        return *pool;
    }
    Shard& shardFor(const QString& text) { return shards[qHash(text) % kShards]; }

    // A reference to `text` unless its count already reached zero.
    static bool takeReference(InternedText* text) {
        int refs = text->m_refs.loadRelaxed();
        while (refs > 0) {
            if (text->m_refs.testAndSetOrdered(refs, refs + 1, refs))
                return true;
        }
        return false;
    }

    const InternedText* intern(const QString& text) {
        Shard& shard = shardFor(text);
        {
            std::shared_lock lock(shard.mutex);
            const auto it = shard.texts.constFind(text);
            if (it != shard.texts.cend() && takeReference(it.value()))
                return it.value();
        }
        std::unique_lock lock(shard.mutex);
        InternedText*& slot = shard.texts[text];
        if (slot && takeReference(slot))
            return slot;
        // New, or the old entry is being freed by another thread.
        slot = new InternedText(text, readingOf(text), true);
        return slot;
    }

    void free(const InternedText* text) {
        if (text->m_shared) {
            Shard& shard = shardFor(text->m_text);
            std::unique_lock lock(shard.mutex);
            const auto it = shard.texts.constFind(text->m_text);
            if (it != shard.texts.cend() && it.value() == text)
                shard.texts.erase(it);
        }
        delete text;
    }
};

const InternedText* InternedText::intern(const QString& text) {
    return InternedTextPool::instance().intern(text);
}

const InternedText* InternedText::own(const QString& text) {
    return new InternedText(text, readingOf(text), false);
}

const InternedText* InternedText::withNumber(const QString& text, double number) {
    return new InternedText(text, number, false);
}

const InternedText* InternedText::forNumber(const QString& text, double number) {
    const InternedText* shared = intern(text);
    if (sameBits(shared->number(), number))
        return shared;
    release(shared);
    return withNumber(text, number);
}

void InternedText::release(const InternedText* text) {
    if (text && !text->m_refs.deref())
        InternedTextPool::instance().free(text);
}
