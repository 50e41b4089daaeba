#pragma once

#include <QtGlobal>

// Limits of the formula engine; past them a result is an error, never a crash.
namespace FormulaLimits {

inline constexpr qsizetype kMaxTextLength = 32767;   // characters of a text result
inline constexpr qint64 kMaxArrayElements = 1000000; // elements of an array result

} // namespace FormulaLimits
