#pragma once

#include "formula/DependencyGraph.h"
#include "formula/ParsedFormula.h"
#include "model/Sheet.h"

#include <vector>

// Parses the formulas of a sheet once per shape: a cell whose formula text is
// the text the form of a recent formula above it in its column gives for this
// cell shares that form, so a filled column parses one formula. Callers may
// rely on getting one form per cell asked for, in the order asked, each equal
// to what parsing that cell's text alone gives; which cells share a form
// depends only on the cells, not on how the work was shared out between
// threads. The parser reads the sheet and changes nothing.
class ShapeParser {
public:
    // Shapes of one column remembered while reading it; callers that keep
    // the last few forms met use as many.
    static constexpr size_t kRecentShapes = 4;

    ShapeParser(const Sheet& cells, bool parallel) : m_cells(cells), m_parallel(parallel) {}

    // The parsed forms of the formula cells `formulas` (each holds a formula).
    std::vector<ParsedFormulaPtr> parse(const std::vector<DependencyGraph::Key>& formulas) const;

private:
    const Sheet& m_cells;
    bool m_parallel;
};
