#pragma once

#include <QtGlobal>

// The one conversion from model lengths (points, or a factor of single line
// spacing) to the whole numbers that DOCX stores. The value is truncated toward
// zero; not-a-number gives 0; infinities and values past what the unit can hold
// in a file clamp to that limit, so a writer never emits an unreadable number.
namespace orvex::LengthUnits {

qint64 twips(double points);       // twentieths of a point
qint64 emu(double points);         // English Metric Units, 12700 per point
qint64 halfPoints(double points);  // font sizes
qint64 lineTwoForty(double factor); // line spacing in 240ths of a line

} // namespace orvex::LengthUnits
