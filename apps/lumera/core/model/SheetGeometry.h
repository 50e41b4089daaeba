#pragma once

class Sheet;

// The sizes of a sheet's columns and rows, and the one conversion between the
// units files keep them in and the pixels the grid draws at zoom 1 (96 to the
// inch): a stored column width counts characters of the widest digit of the
// font the grid draws by default (set once by the application from that font;
// 7 pixels where no font is at hand), as the other program that measures it
// does, so a column holds the digits it held for its author; a stored row
// height is in points. Columns and rows without a size of their own take the
// sheet's defaults: those its file gave, else Lumera's own 100 x 24 pixels.
// Files write these defaults so other programs lay the sheet out the same way.
namespace SheetGeometry {

inline constexpr double kPixelsPerInch = 96;
inline constexpr double kPointsPerInch = 72;
inline constexpr double kDefaultColumnPixels = 100;
inline constexpr double kDefaultRowPixels = 24;
// The digit of the format's reference font, used until the application sets
// the digit of the font it draws.
inline constexpr double kReferenceDigitPixels = 7;
// The base width a file's default column starts from when it gives none.
inline constexpr double kBaseColumnCharacters = 8;

// The pixels (at zoom 1) of one stored character of width: the widest digit
// of the grid's default font. `setPixelsPerCharacter` ignores a size that is
// not finite or not positive.
double pixelsPerCharacter();
void setPixelsPerCharacter(double pixels);

constexpr double pixelsOfPoints(double points) { return points * kPixelsPerInch / kPointsPerInch; }
constexpr double pointsOfPixels(double pixels) { return pixels * kPointsPerInch / kPixelsPerInch; }
inline double pixelsOfCharacters(double characters) { return characters * pixelsPerCharacter(); }
inline double charactersOfPixels(double pixels) { return pixels / pixelsPerCharacter(); }
constexpr double pixelsOfInches(double inches) { return inches * kPixelsPerInch; }
constexpr double inchesOfPixels(double pixels) { return pixels / kPixelsPerInch; }

// Paper prints at true size: a pixel of the grid is 0.75 point, as other
// programs print the same sizes; the printed size of a stored character of
// width and of Lumera's default column.
inline double pointsPerCharacter() { return pointsOfPixels(pixelsPerCharacter()); }
inline constexpr double kDefaultColumnPoints = pointsOfPixels(kDefaultColumnPixels);
inline constexpr double kDefaultRowPoints = pointsOfPixels(kDefaultRowPixels);

// Lumera's own default column (100 pixels) in characters.
inline double defaultColumnCharacters() { return charactersOfPixels(kDefaultColumnPixels); }
// The default column of a file that gives only its base width (the digits a
// column holds, 8 when it gives none either): the base and the cell's 5
// pixels of margins and grid line, drawn rounded up to whole 8 pixels.
double charactersOfBaseWidth(double base = kBaseColumnCharacters);
// Whether `characters` is the default a file without a default width gets:
// such a sheet's save leaves its default to the base width, so every program
// shows those columns as it showed them in the file.
bool isBaseDefault(double characters);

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
