#pragma once

class Sheet;

// The sizes the grid draws a sheet's columns and rows at, in points at zoom 1:
// a stored column width counts characters of 7 points, a stored row height
// is in points, and columns and rows without one take the defaults. Files
// write these defaults so other programs lay the sheet out the same way.
namespace SheetGeometry {

inline constexpr double kPointsPerCharacter = 7;
inline constexpr double kDefaultColumnPoints = 100;
inline constexpr double kDefaultRowPoints = 24;
inline constexpr double kDefaultColumnCharacters = kDefaultColumnPoints / kPointsPerCharacter;

// Column `col`'s width in characters, and row `row`'s height in points.
double columnCharacters(const Sheet& sheet, int col);
double rowPoints(const Sheet& sheet, int row);
// The sums over columns and rows [from, to), in time of the sizes stored there.
double columnsCharacters(const Sheet& sheet, int from, int to);
double rowsPoints(const Sheet& sheet, int from, int to);

} // namespace SheetGeometry
