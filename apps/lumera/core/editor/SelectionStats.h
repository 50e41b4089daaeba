#pragma once

#include <optional>

struct EditorContext;

// The status bar's figures for the selection, as the formulas over it give
// them: sum, average, count (COUNT), minimum and maximum of the numbers it
// holds, and the count of its cells holding anything (COUNTA). Texts are no
// numbers, whatever they read. With no number only the counts are set.
struct SelectionStats {
    std::optional<double> sum;
    std::optional<double> average;
    int count = 0;
    int countA = 0;
    std::optional<double> min;
    std::optional<double> max;

    // Reads the selection range, else the selected cell alone, of the active
    // sheet, past the rows its auto filter hides. Changes nothing.
    static SelectionStats compute(const EditorContext& context);
};
