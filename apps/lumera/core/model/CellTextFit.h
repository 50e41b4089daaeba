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

// `look`'s text as it shows in `width` (the text area, insets taken off).
QString fitted(const CellLook& look, double width, const Measure& measure);

// The shorter forms of a number under General, longest first: fewer decimals
// while a significant digit remains, then "1.23457E+11" down to "1E+11".
QStringList shorterGeneralForms(double value, const QString& shown);

} // namespace CellTextFit
