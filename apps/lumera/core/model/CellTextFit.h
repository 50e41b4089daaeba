#pragma once

#include "model/CellLook.h"

#include <QString>
#include <functional>

// The text a cell shows in the room it has. A number is never cut at its
// tail, where it would read as another number: under General it is shortened
// to fit (fewer decimals, or the scientific form: whichever that fits shows
// more of its digits), under
// any other format a cell too narrow shows "###". A text is left whole for the
// painter to cut with an ellipsis. The grid and the printed page both fit
// through here, each measuring with its own font.
namespace CellTextFit {

using Measure = std::function<double(const QString&)>;

// Whether `text` fits `width` as one line, measuring no more of it than the
// width can hold (a long text prefix by prefix, each twice the last). Grid
// and page decide with the same measure whether a text is cut.
bool fits(const QString& text, double width, const Measure& measure);

// The start of `text` that one line `width` wide, in a font `size` high (the
// width's unit), can show at most: a text cut to it is cut (or fits) where
// the whole would be, so a line of millions of characters is never laid out.
QString lineStart(const QString& text, double width, double size);

// The start of `text` that a box `width` by `height`, in a font `size` high
// (the three in one unit), can show at most: no more lines than its height
// holds, each no longer than lineStart keeps. Every text of a file the
// window shows outside the cells (a note, a message, a name, a tab, a title)
// goes through here or lineStart, so a text of millions of characters costs
// what its box shows.
QString boxStart(const QString& text, double width, double height, double size);

// The text a wrapped cell lays out in `width`, its font `size` high (the
// width's unit): every stretch a line cannot break inside that is longer
// than the width could ever show is cut to what it could show. Such a
// stretch overflows its line whatever follows it, so the lines break as they
// would for the whole text, and a word of a million characters costs what
// its line shows, not its whole measure.
QString wrappable(const QString& text, double width, double size);

// The part of a wrapped `text` worth laying out in `room` of height: a
// lengthening start of it, until its lines `height` gives pass the room (a
// cell shows no more, a row grows no taller), or the whole text. Earlier
// lines break the same whatever follows them, so a text of tens of
// thousands of characters costs what the room shows. Grid and page alike.
QString wrappedPart(const QString& text, double room, const Measure& height);

// `look`'s text as it shows in `width` (the text area, insets taken off).
QString fitted(const CellLook& look, double width, const Measure& measure);

// The shorter forms of a number under General, longest first: fewer decimals
// while a significant digit remains, then "1.23457E+11" down to "1E+11".
QStringList shorterGeneralForms(double value, const QString& shown);

} // namespace CellTextFit
