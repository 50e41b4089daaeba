#include "model/SheetGeometry.h"

#include "model/Sheet.h"

#include <cmath>

namespace SheetGeometry {

namespace {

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

double defaultColumnCharacters(const Sheet& sheet) {
    return usable(sheet.defaultColumnWidth, kDefaultColumnCharacters);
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
