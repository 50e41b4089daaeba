/*
 * Interns cell formats, so that equal looks share one number and one address, both good for the
 * life of the process. internIndex() looks a format up by value under a mutex and, if it is new,
 * copies it into a chunk and publishes it. atIndex() turns a number into an address without the
 * lock, and indexOf() goes back from address to number. The release stores of the writer pair with
 * the acquire loads of these readers. The pool also tracks the largest font size seen.
 */
#include "model/CellFormat.h"

#include <QHash>
#include <QMutex>
#include <atomic>
#include <unordered_map>

// Covers the same fields as operator==, so equal formats hash alike. An absent font name and an
// empty one share a hash, which costs no more than a collision, since Equal tells them apart.
size_t qHash(const CellFormat& f, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed =
        combine(seed, (int(f.isBold) << 0) | (int(f.isItalic) << 1) | (int(f.isUnderline) << 2) |
                          (int(f.isStrikethrough) << 3) | (int(f.wrapText) << 4) | (int(f.borderTop) << 5) |
                          (int(f.borderBottom) << 6) | (int(f.borderLeft) << 7) | (int(f.borderRight) << 8) |
                          (int(f.borderThickBottom) << 9) | (int(f.isLocked) << 10));
    seed = combine(seed, f.fontName.value_or(QString()));
    seed = combine(seed, f.fontSize.value_or(-1.0));
    seed = combine(seed, f.fontColor.value_or(QString()));
    seed = combine(seed, f.fillColor.value_or(QString()));
    seed = combine(seed, int(f.alignment));
    seed = combine(seed, f.numberFormat.value_or(QString()));
    seed = combine(seed, f.numberFormatId);
    return seed;
}

namespace {

// Hashes what the pointer leads to, so a caller's temporary format finds its stored twin.
struct Hasher {
    size_t operator()(const CellFormat* f) const { return qHash(*f); }
};
struct Equal {
    bool operator()(const CellFormat* a, const CellFormat* b) const { return *a == *b; }
};

// Interned formats live in chunks that never move, so a format's number finds
// it without a lock; number 0 is the default format, n is slot n - 1. Slot 0
// holds the plain look (see CellFormat::plain): a copy of the default that
// no lookup by value finds.
constexpr quint32 kChunkSize = 1024;
// 65536 chunks of 1024 make 67,108,864 slots, so a slot number fits a quint32.
constexpr quint32 kMaxChunks = 65536;

struct Pool {
    QMutex mutex;
    std::unordered_map<const CellFormat*, quint32, Hasher, Equal> formats;
    std::atomic<CellFormat*> chunks[kMaxChunks] = {};
    std::atomic<quint32> count{0};
    std::atomic<double> largestFont{0};
    const CellFormat defaults;

    Pool() {
        // Slot 0 is the plain look, counted from the start but left out of `formats`. The first
        // format interned takes slot 1 and so number 2.
        chunks[0].store(new CellFormat[kChunkSize], std::memory_order_relaxed);
        count.store(1, std::memory_order_relaxed);
    }
};

Pool& pool() {
    static Pool* p = new Pool; // outlives every static cell
    return *p;
}

} // namespace

const CellFormat* CellFormat::defaultFormat() {
    return &pool().defaults;
}

const CellFormat* CellFormat::plain() {
    return atIndex(kPlainIndex);
}

// Compares addresses, not values: the default pointer itself is what turns into the plain one.
const CellFormat* CellFormat::ownLook(const CellFormat* format) {
    return format == defaultFormat() ? plain() : format;
}

quint32 CellFormat::internIndex(const CellFormat& format) {
    Pool& p = pool();
    if (format == p.defaults)
        return 0;
    QMutexLocker lock(&p.mutex);
    if (const auto it = p.formats.find(&format); it != p.formats.end())
        return it->second;
    const quint32 slot = p.count.load(std::memory_order_relaxed);
    if (slot >= kChunkSize * kMaxChunks)
        return 0; // beyond any file's styles: fall back to the default look
    CellFormat* chunk = p.chunks[slot / kChunkSize].load(std::memory_order_relaxed);
    if (!chunk) {
        chunk = new CellFormat[kChunkSize];
        // Published after its formats are constructed, so a reader that loads the pointer sees
        // them complete.
        p.chunks[slot / kChunkSize].store(chunk, std::memory_order_release);
    }
    CellFormat* stored = chunk + slot % kChunkSize;
    *stored = format;
    if (format.fontSize && *format.fontSize > p.largestFont.load(std::memory_order_relaxed))
        p.largestFont.store(*format.fontSize, std::memory_order_relaxed);
    // The key is the stored copy, which outlives the caller's format.
    p.formats.emplace(stored, slot + 1);
    p.count.store(slot + 1, std::memory_order_release);
    return slot + 1;
}

const CellFormat* CellFormat::atIndex(quint32 index) {
    Pool& p = pool();
    if (index == 0)
        return &p.defaults;
    const quint32 slot = index - 1;
    // Number 1025 is slot 1024: chunk 1, place 0. The number must have come from this pool, or the
    // chunk may be null.
    return p.chunks[slot / kChunkSize].load(std::memory_order_acquire) + slot % kChunkSize;
}

quint32 CellFormat::indexOf(const CellFormat* interned) {
    Pool& p = pool();
    if (!interned || interned == &p.defaults)
        return 0;
    const quint32 count = p.count.load(std::memory_order_acquire);
    for (quint32 c = 0; c * kChunkSize < count; ++c) {
        const CellFormat* chunk = p.chunks[c].load(std::memory_order_acquire);
        // Place 5 of chunk 2 gives 2 * 1024 + 5 + 1 = 2054. The plain look gives 1 here, where a
        // lookup by its value would give 0.
        if (interned >= chunk && interned < chunk + kChunkSize)
            return c * kChunkSize + quint32(interned - chunk) + 1;
    }
    return internIndex(*interned); // not an interned pointer: intern its value
}

double CellFormat::largestFontSize() {
    return pool().largestFont.load(std::memory_order_relaxed);
}

const CellFormat* CellFormat::intern(const CellFormat& format) {
    return atIndex(internIndex(format));
}

const QMap<int, QString>& CellFormat::builtInNumberFormats() {
    static const QMap<int, QString> formats{
        {0, "General"},
        {1, "0"},
        {2, "0.00"},
        {3, "#,##0"},
        {4, "#,##0.00"},
        {9, "0%"},
        {10, "0.00%"},
        {11, "0.00E+00"},
        {12, "# ?/?"},
        {13, "# ?\?/?\?"},
        {14, "m/d/yyyy"}, // four-digit years, as other programs show it
        {15, "d-mmm-yy"},
        {16, "d-mmm"},
        {17, "mmm-yy"},
        {18, "h:mm AM/PM"},
        {19, "h:mm:ss AM/PM"},
        {20, "h:mm"},
        {21, "h:mm:ss"},
        {22, "m/d/yy h:mm"},
        {37, "#,##0 ;(#,##0)"},
        {38, "#,##0 ;[Red](#,##0)"},
        {39, "#,##0.00;(#,##0.00)"},
        {40, "#,##0.00;[Red](#,##0.00)"},
        {44, "_($* #,##0.00_)"},
        {45, "mm:ss"},
        {46, "[h]:mm:ss"},
        {47, "mmss.0"},
        {48, "##0.0E+0"},
        {49, "@"},
    };
    return formats;
}
