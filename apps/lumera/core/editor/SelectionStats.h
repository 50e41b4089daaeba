#pragma once

#include <optional>

struct EditorContext;
class QString;

// The status bar's figures for the selection: sum, average, count, minimum and
// maximum of its numeric cells. With no numeric cell only the count (0) is set.
struct SelectionStats {
    std::optional<double> sum;
    std::optional<double> average;
    int count = 0;
    std::optional<double> min;
    std::optional<double> max;

    // Reads the selection range, else the selected cell alone, of the active
    // sheet, past the rows its auto filter hides. Changes nothing.
    static SelectionStats compute(const EditorContext& context);

    // A cell's shown text as a number: "," "$" and "%" are dropped wherever
    // they stand, and the rest must be a finite decimal in the C locale as a
    // whole (sign, digits, fraction, exponent; no blanks, hex, inf or nan).
    static std::optional<double> numericValue(const QString& text);
};
