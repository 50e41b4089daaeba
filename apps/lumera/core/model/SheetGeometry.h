#pragma once

class Sheet;

// The sizes of a sheet's columns and rows, and the one conversion between the
// units files keep them in and the pixels the grid draws at zoom 1 (96 to the
// inch): a stored column width counts characters of the default font's digit
// (7 pixels), a stored row height is in points. Columns and rows without a size
// of their own take the sheet's defaults: those its file gave, else Lumera's
// own 100 x 24 pixels. Files write these defaults so other programs lay the
// sheet out the same way.
namespace SheetGeometry {

inline constexpr double kPixelsPerInch = 96;
inline constexpr double kPointsPerInch = 72;
inline constexpr double kPixelsPerCharacter = 7;
inline constexpr double kDefaultColumnPixels = 100;
inline constexpr double kDefaultRowPixels = 24;

constexpr double pixelsOfPoints(double points) { return points * kPixelsPerInch / kPointsPerInch; }
constexpr double pointsOfPixels(double pixels) { return pixels * kPointsPerInch / kPixelsPerInch; }
constexpr double pixelsOfCharacters(double characters) { return characters * kPixelsPerCharacter; }
constexpr double charactersOfPixels(double pixels) { return pixels / kPixelsPerCharacter; }
constexpr double pixelsOfInches(double inches) { return inches * kPixelsPerInch; }
constexpr double inchesOfPixels(double pixels) { return pixels / kPixelsPerInch; }

// Paper prints at true size: a pixel of the grid is 0.75 point, as other
// programs print the same sizes; these are the printed sizes of a stored
// character of width and of Lumera's default column.
inline constexpr double kPointsPerCharacter = pointsOfPixels(kPixelsPerCharacter);
inline constexpr double kDefaultColumnPoints = pointsOfPixels(kDefaultColumnPixels);

inline constexpr double kDefaultColumnCharacters = charactersOfPixels(kDefaultColumnPixels);
inline constexpr double kDefaultRowPoints = pointsOfPixels(kDefaultRowPixels);

// The width in characters and the height in points of the sheet's columns
// and rows that have no size of their own.
double defaultColumnCharacters(const Sheet& sheet);
double defaultRowPoints(const Sheet& sheet);
// Column `col`'s width in characters, and row `row`'s height in points.
double columnCharacters(const Sheet& sheet, int col);
double rowPoints(const Sheet& sheet, int row);
// The sums over columns and rows [from, to), in time of the sizes stored there.
double columnsCharacters(const Sheet& sheet, int from, int to);
double rowsPoints(const Sheet& sheet, int from, int to);

} // namespace SheetGeometry
