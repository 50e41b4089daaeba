#pragma once

#include <QtGlobal>

// Limits of the formula engine; past them a result is an error, never a crash.
namespace FormulaLimits {

inline constexpr qsizetype kMaxTextLength = 32767;   // characters of a text result
inline constexpr qint64 kMaxArrayElements = 1000000; // elements of an array result
// Cells a function that aggregates a range (SUMIFS, COUNTIF ...) reads of it:
// four whole columns of a full sheet.
inline constexpr qint64 kMaxAggregateCells = qint64(4) << 20;

} // namespace FormulaLimits
