#include "CellFormat.h"

#include <QHash>
#include <QMutex>
#include <deque>
#include <memory>
#include <unordered_set>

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

struct Hasher {
    size_t operator()(const CellFormat* f) const { return qHash(*f); }
};
struct Equal {
    bool operator()(const CellFormat* a, const CellFormat* b) const { return *a == *b; }
};

struct Pool {
    QMutex mutex;
    std::unordered_set<const CellFormat*, Hasher, Equal> formats;
    std::deque<std::unique_ptr<CellFormat>> storage;
    const CellFormat defaults;
};

Pool& pool() {
    static Pool p;
    return p;
}

} // namespace

const CellFormat* CellFormat::defaultFormat() {
    return &pool().defaults;
}

const CellFormat* CellFormat::intern(const CellFormat& format) {
    Pool& p = pool();
    if (format == p.defaults)
        return &p.defaults;
    QMutexLocker lock(&p.mutex);
    auto it = p.formats.find(&format);
    if (it != p.formats.end())
        return *it;
    p.storage.push_back(std::make_unique<CellFormat>(format));
    const CellFormat* stored = p.storage.back().get();
    p.formats.insert(stored);
    return stored;
}
