/*
 * Works out column widths in characters, row heights in points and the pixels one character takes.
 * A size stored for the index wins; where it is absent or unusable the sheet's default applies,
 * then the built-in one. Sums over a range use the same fallbacks as single lookups, so the two
 * agree. Hidden rows and columns are not looked at and count at their full size. Digit widths come
 * from an installed measure and are cached under a mutex.
 */
#include "model/SheetGeometry.h"

#include "model/CellFormat.h"
#include "model/LumeraDocument.h"
#include "model/Sheet.h"

#include <QHash>
#include <cmath>
#include <mutex>

namespace SheetGeometry {

namespace {

// The installed measure and the digits it gave, per font and size; readers
// on several threads may ask at once.
struct Digits {
    std::mutex mutex;
    DigitMeasure measure = nullptr;
    QHash<QString, double> measured;
};

Digits& digits() {
    static Digits d;
    return d;
}

double usable(double size, double fallback) {
    // Zero is a size in its own right; NaN, infinity and negative values give the fallback.
    return std::isfinite(size) && size >= 0 ? size : fallback;
}

double stored(const QMap<int, double>& sizes, int index, double fallback) {
    const auto it = sizes.constFind(index);
    return it != sizes.constEnd() ? usable(*it, fallback) : fallback;
}

double stored(const ColumnRuns<double>& sizes, int index, double fallback) {
    const double* size = sizes.find(index);
    return size ? usable(*size, fallback) : fallback;
}

double sum(const QMap<int, double>& sizes, int from, int to, double fallback) {
    if (to <= from)
        return 0;
    // Each index is first counted at the fallback, then every stored size adds its difference: 10
    // rows at 15 with one stored as 20 give 150 + 5 = 155.
    double total = double(to - from) * fallback;
    for (auto it = sizes.lowerBound(from); it != sizes.constEnd() && it.key() < to; ++it)
        total += usable(*it, fallback) - fallback;
    return total;
}

double sum(const ColumnRuns<double>& sizes, int from, int to, double fallback) {
    if (to <= from)
        return 0;
    double total = double(to - from) * fallback;
    for (const auto& run : sizes) {
        const int first = std::max(run.first, from);
        // `run.last` is inclusive and `to` is not: a run 2..5 against 4..10 overlaps from 4 to 6,
        // two columns.
        const int end = std::min(run.last + 1, to);
        if (first < end)
            total += double(end - first) * (usable(run.value, fallback) - fallback);
    }
    return total;
}

double usable(const std::optional<double>& size, double fallback) {
    return size && std::isfinite(*size) && *size >= 0 ? *size : fallback;
}

} // namespace

void setDigitMeasure(DigitMeasure measure) {
    Digits& d = digits();
    const std::lock_guard lock(d.mutex);
    d.measure = measure;
    // Widths from the previous measure no longer hold; clearing them under the same lock keeps a
    // reader from pairing them with the new one.
    d.measured.clear();
}

double pixelsPerCharacter(const std::optional<QString>& family, std::optional<double> points) {
    const double size = points && std::isfinite(*points) && *points > 0 ? *points : CellFormat::standardFontSize;
    const std::optional<QString> named = family && !family->isEmpty() ? family : std::nullopt;
    // The key: the size's bits, then the family (a name of none is its own).
    const QString key = QString::number(size, 'g', 17) + (named ? QStringLiteral("|") + *named : QString());
    Digits& d = digits();
    const std::lock_guard lock(d.mutex);
    if (!d.measure)
        return kReferenceDigitPixels;
    if (const auto it = d.measured.constFind(key); it != d.measured.constEnd())
        return *it;
    // The measure runs with the mutex held, so it must not call back into pixelsPerCharacter() or
    // setDigitMeasure(), which would lock it again.
    const double digit = d.measure(named, size);
    // An unusable result is cached as the reference width, so the measure is not asked again for
    // that font and size.
    const double kept = std::isfinite(digit) && digit > 0 ? digit : kReferenceDigitPixels;
    d.measured.insert(key, kept);
    return kept;
}

double pixelsPerCharacter(const LumeraDocument& document) {
    return pixelsPerCharacter(document.defaultFontName, document.defaultFontSize);
}

double charactersOfBaseWidth(double digit, double base) {
    // Rounds up to a whole multiple of 8 pixels: if the base takes 56 pixels, 61 / 8 rounds up to
    // 8, giving 64.
    return charactersOfPixels(std::ceil((pixelsOfCharacters(base, digit) + 5) / 8) * 8, digit);
}

bool isBaseDefault(double characters, double digit) {
    // The comparison is exact, so a width that is off by the smallest rounding does not match.
    return characters == charactersOfBaseWidth(digit);
}

double defaultColumnCharacters(const Sheet& sheet, double digit) {
    return usable(sheet.defaultColumnWidth, defaultColumnCharacters(digit));
}

double defaultRowPoints(const Sheet& sheet) {
    return usable(sheet.defaultRowHeight, kDefaultRowPoints);
}

double columnCharacters(const Sheet& sheet, int col, double digit) {
    return stored(sheet.columnWidths, col, defaultColumnCharacters(sheet, digit));
}

double rowPoints(const Sheet& sheet, int row) {
    return stored(sheet.rowHeights, row, defaultRowPoints(sheet));
}

double columnsCharacters(const Sheet& sheet, int from, int to, double digit) {
    return sum(sheet.columnWidths, from, to, defaultColumnCharacters(sheet, digit));
}

double rowsPoints(const Sheet& sheet, int from, int to) {
    // `to` is excluded, so the sum from 0 to r is where row r begins.
    return sum(sheet.rowHeights, from, to, defaultRowPoints(sheet));
}

} // namespace SheetGeometry
