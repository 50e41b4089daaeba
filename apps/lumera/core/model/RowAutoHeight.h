#pragma once

#include "model/SheetGeometry.h"

#include <QMap>
#include <functional>
#include <optional>

class LumeraDocument;
class Sheet;
struct CellFormat;

// The height of a row that has none of its own (none set by the user, none
// stored in its file): it grows to hold its text, as the grid shows it and the
// page prints it. Wrapped text and fonts larger than the workbook's default
// feed one rule: a text taller than its row less kPadding grows the row to
// the text and kGrowth. Heights are unzoomed pixels.
namespace RowAutoHeight {

inline constexpr double kPadding = 4;
inline constexpr double kGrowth = 6;
// The tallest row a file can keep (409 points).
inline constexpr double kMaxHeight = SheetGeometry::pixelsOfPoints(409);

// The height a row of `rowHeight` grows to for a text `textHeight` tall (both
// in the same units), or none when the text fits.
std::optional<double> grown(double textHeight, double rowHeight);

// The height of one line of a cell's text in its drawn font, unzoomed pixels.
using LineHeight = std::function<double(const CellFormat&)>;

// Rows top..bottom of `sheet` without a stored height whose cells carry a font
// larger than `defaultPoints`, and the height each grows to from `rowHeight`.
// Only cells of such fonts are measured: a sheet of default fonts costs
// nothing more than a look at the largest font ever used.
QMap<int, double> forFonts(const Sheet& sheet, int top, int bottom, double defaultPoints, double rowHeight,
                           const LineHeight& lineHeight);

// The rows of `sheet` (of `document`) that have no height of their own and
// grow for their text, each with the height in points the grid and the page
// lay it out at. Measuring needs fonts: the application installs the
// measure; without one no row grows. Saves write these heights so other
// programs show the rows as tall.
using TextRows = std::function<QMap<int, double>(const LumeraDocument& document, const Sheet& sheet)>;
void setTextRowsMeasure(TextRows measure);
QMap<int, double> textRows(const LumeraDocument& document, const Sheet& sheet);

} // namespace RowAutoHeight
