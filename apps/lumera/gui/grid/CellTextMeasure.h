#pragma once

#include <QString>
#include <optional>

class QFont;

// The one measure cell texts are fitted to their cells with, on the grid and
// on the printed page alike: a font's own advances at the exact size asked
// (11 points is 14.67 pixels), unrounded by any device's hinting, so both
// show the same text in a cell of the same width. It also gives the digit a
// stored column width counts.
namespace CellTextMeasure {

// The family a cell's font is drawn in: its own where the system has it, else
// the family the system puts in its place (a metric twin: Carlito for
// Calibri, Liberation Sans for Arial), or for no name the family the
// application's font resolves to.
QString drawnFamily(const std::optional<QString>& fontName);

// The width in pixels of `text` as one line in `family` at `pixels` size.
double width(const QString& text, const QString& family, double pixels, bool bold, bool italic);

// The widest digit, in pixels, of the font `fontName` is drawn in (none: the
// application's) at `points`. Safe on any thread.
double digitWidth(const std::optional<QString>& fontName, double points);

// What a widget's text from a file (a name, a title, a message) shows of
// `text` in `font`: as much as one line `width` wide (CellTextFit::lineStart),
// or a box `width` by `height` (CellTextFit::boxStart), can show; the rest
// is never laid out.
QString lineStart(const QString& text, const QFont& font, double width);
QString boxStart(const QString& text, const QFont& font, double width, double height);

// Makes a stored character of column width the widest digit of the font a
// workbook's default cells are drawn in, as the application starts.
void useDrawnDigit();

} // namespace CellTextMeasure
