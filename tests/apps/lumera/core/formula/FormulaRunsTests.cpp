#include "formula/FormulaRuns.h"

#include <gtest/gtest.h>

// Formulas fed down a column, as a reader meets them: which cells get a shared
// form, and each form reads back exactly the cell's text.
TEST(FormulaRuns, ShareOneFormPerRunOfOneShape) {
    struct Case {
        int row;
        int col;
        const char* text;
        int run; // cells of one run share one form; 0: the cell keeps its text
    };
    const Case cases[] = {
        {1, 4, "C2*D2", 0}, // the first of a run keeps its text
        {2, 4, "C3*D3", 1},
        {3, 4, "C4*D4", 1},
        {4, 4, "C5*$D$1", 0}, // another shape
        {5, 4, "C6*D6", 1},   // the run goes on past it
        {9, 4, "C10*D10", 1}, // rows between do not matter
        {10, 4, "C11*D11+0", 0},
        {11, 4, "SUM(", 0}, // texts that do not parse are never shared
        {12, 4, "SUM(", 0},
        {13, 4, "\"a\"&C14", 0},
        {14, 4, "\"a\"&C15", 2}, // a new run, its own form
        {15, 4, "\"b\"&C16", 0}, // text inside quotes never moves
        {1, 5, "E2", 0},          // each column has its own runs
        {2, 5, "F2+E3", 0},
        {3, 5, "F3+E4", 3},
    };
    FormulaRuns runs;
    std::map<int, const SharedFormula*> forms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SharedFormulaRef form = runs.formFor(QString::fromUtf8(c.text), c.row, c.col);
        if (c.run == 0) {
            EXPECT_FALSE(form);
            continue;
        }
        ASSERT_TRUE(form);
        EXPECT_EQ(form->textAt(c.row, c.col), QString::fromUtf8(c.text));
        const auto [it, added] = forms.emplace(c.run, form.get());
        EXPECT_EQ(it->second, form.get()) << "one form per run";
    }
    EXPECT_EQ(forms.size(), 3u);
}
