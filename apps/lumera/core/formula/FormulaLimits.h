#pragma once

#include <QtGlobal>

// Limits of the formula engine; past them a result is an error, never a crash.
namespace FormulaLimits {

inline constexpr qsizetype kMaxTextLength = 32767; // characters of a text result
// Elements of an array value: sixteen whole columns. The rows of a range past
// those its sheet stores are blank and held once as a tail, however many.
inline constexpr qint64 kMaxArrayElements = qint64(1) << 24;
// Values held one by one, in an array (its rows before the tail) or a list
// of a range's values: two whole columns of a full sheet.
inline constexpr qint64 kMaxHeldElements = qint64(2) << 20;
// Cells a function that aggregates or lists a range (SUMIFS, COUNTIF ...)
// reads of it: four whole columns of a full sheet.
inline constexpr qint64 kMaxAggregateCells = qint64(4) << 20;
// Elements of an array a function builds to spill (SEQUENCE, MAKEARRAY ...).
inline constexpr qint64 kMaxBuiltElements = 1000000;

} // namespace FormulaLimits
