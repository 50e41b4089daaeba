#pragma once

#include <QString>
#include <optional>

// The one measure cell texts are fitted to their cells with, on the grid and
// on the printed page alike: a font's own advances at the exact size asked
// (11 points is 14.67 pixels), unrounded by any device's hinting, so both
// show the same text in a cell of the same width. It also gives the digit a
// stored column width counts.
namespace CellTextMeasure {

// The family a cell's font is drawn in: its own where the system has it,
// else the family the application's font resolves to.
QString drawnFamily(const std::optional<QString>& fontName);

// The width in pixels of `text` as one line in `family` at `pixels` size.
double width(const QString& text, const QString& family, double pixels, bool bold, bool italic);

// The widest digit, in pixels, of the grid's default font at `points`.
double digitWidth(double points);

// The size of the default font most workbooks from other programs carry.
inline constexpr double kFileFontPoints = 11;

// Sets the width of a stored character of column width to the widest digit
// of the font the grid draws other programs' default font in (at 11
// points), as the application starts.
void useDrawnDigit();

} // namespace CellTextMeasure
