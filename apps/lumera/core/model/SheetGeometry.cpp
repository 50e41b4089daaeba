#include "model/SheetGeometry.h"

#include "model/Sheet.h"

#include <atomic>
#include <cmath>

namespace SheetGeometry {

namespace {

std::atomic<double> g_pixelsPerCharacter{kReferenceDigitPixels};

double usable(double size, double fallback) {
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

double pixelsPerCharacter() {
    return g_pixelsPerCharacter.load(std::memory_order_relaxed);
}

void setPixelsPerCharacter(double pixels) {
    if (std::isfinite(pixels) && pixels > 0)
        g_pixelsPerCharacter.store(pixels, std::memory_order_relaxed);
}

double charactersOfBaseWidth(double base) {
    return charactersOfPixels(std::ceil((pixelsOfCharacters(base) + 5) / 8) * 8);
}

bool isBaseDefault(double characters) {
    return characters == charactersOfBaseWidth();
}

double defaultColumnCharacters(const Sheet& sheet) {
    return usable(sheet.defaultColumnWidth, defaultColumnCharacters());
}

double defaultRowPoints(const Sheet& sheet) {
    return usable(sheet.defaultRowHeight, kDefaultRowPoints);
}

double columnCharacters(const Sheet& sheet, int col) {
    return stored(sheet.columnWidths, col, defaultColumnCharacters(sheet));
}

double rowPoints(const Sheet& sheet, int row) {
    return stored(sheet.rowHeights, row, defaultRowPoints(sheet));
}

double columnsCharacters(const Sheet& sheet, int from, int to) {
    return sum(sheet.columnWidths, from, to, defaultColumnCharacters(sheet));
}

double rowsPoints(const Sheet& sheet, int from, int to) {
    return sum(sheet.rowHeights, from, to, defaultRowPoints(sheet));
}

} // namespace SheetGeometry
