#pragma once

#include <QString>
#include <optional>

class LumeraDocument;
class Sheet;

// The sizes of a sheet's columns and rows, and the one conversion between the
// units files keep them in and the pixels the grid draws at zoom 1 (96 to the
// inch): a stored column width counts characters of the widest digit of the
// font the workbook's default cells are drawn in, as the other program that
// measures it does, so a column holds the digits it held for its author; a
// stored row height is in points. Columns and rows without a size of their own
// take the sheet's defaults: those its file gave, else Lumera's own 100 x 24
// pixels. Files write these defaults so other programs lay the sheet out the
// same way.
namespace SheetGeometry {

inline constexpr double kPixelsPerInch = 96;
inline constexpr double kPointsPerInch = 72;
inline constexpr double kDefaultColumnPixels = 100;
inline constexpr double kDefaultRowPixels = 24;
// The digit of the format's reference font: a stored character where no
// font can be measured.
inline constexpr double kReferenceDigitPixels = 7;
// The base width a file's default column starts from when it gives none.
inline constexpr double kBaseColumnCharacters = 8;

// Measures the widest digit, in pixels at zoom 1, of the font `family` is
// drawn in (none: the family cells without a font of their own are drawn in)
// at `points`. The application installs the one that draws the grid.
using DigitMeasure = double (*)(const std::optional<QString>& family, double points);
void setDigitMeasure(DigitMeasure measure);

// The pixels (at zoom 1) of one stored character of width in a workbook whose
// default cells are drawn in `family` at `points` (none, or no size: the
// grid's 12): the installed measure's widest digit, measured once per font
// and size; the reference digit where none is installed or it measures
// nothing. Reading and saving a workbook use the same one, so a round trip
// keeps a file's widths.
double pixelsPerCharacter(const std::optional<QString>& family, std::optional<double> points);
// The same for the workbook's own default font.
double pixelsPerCharacter(const LumeraDocument& document);

constexpr double pixelsOfPoints(double points) { return points * kPixelsPerInch / kPointsPerInch; }
constexpr double pointsOfPixels(double pixels) { return pixels * kPointsPerInch / kPixelsPerInch; }
constexpr double pixelsOfInches(double inches) { return inches * kPixelsPerInch; }
constexpr double inchesOfPixels(double pixels) { return pixels / kPixelsPerInch; }
// Stored characters of width and pixels, for a character (a digit) `digit`
// pixels wide.
constexpr double pixelsOfCharacters(double characters, double digit) { return characters * digit; }
constexpr double charactersOfPixels(double pixels, double digit) { return pixels / digit; }

// Paper prints at true size: a pixel of the grid is 0.75 point, as other
// programs print the same sizes; the printed size of Lumera's default column.
inline constexpr double kDefaultColumnPoints = pointsOfPixels(kDefaultColumnPixels);
inline constexpr double kDefaultRowPoints = pointsOfPixels(kDefaultRowPixels);

// Lumera's own default column (100 pixels) in characters.
constexpr double defaultColumnCharacters(double digit) { return charactersOfPixels(kDefaultColumnPixels, digit); }
// The default column of a file that gives only its base width (the digits a
// column holds, 8 when it gives none either): the base and the cell's 5
// pixels of margins and grid line, drawn rounded up to whole 8 pixels.
double charactersOfBaseWidth(double digit, double base = kBaseColumnCharacters);
// Whether `characters` is the default a file without a default width gets:
// such a sheet's save leaves its default to the base width, so every program
// shows those columns as it showed them in the file.
bool isBaseDefault(double characters, double digit);

// The width in characters and the height in points of the sheet's columns
// and rows that have no size of their own.
// (Columns take `digit` for Lumera's own default.)
double defaultColumnCharacters(const Sheet& sheet, double digit);
double defaultRowPoints(const Sheet& sheet);
// Column `col`'s width in characters, and row `row`'s height in points.
double columnCharacters(const Sheet& sheet, int col, double digit);
double rowPoints(const Sheet& sheet, int row);
// The sums over columns and rows [from, to), in time of the sizes stored there.
double columnsCharacters(const Sheet& sheet, int from, int to, double digit);
double rowsPoints(const Sheet& sheet, int from, int to);

} // namespace SheetGeometry
