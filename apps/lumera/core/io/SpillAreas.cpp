#include "io/SpillAreas.h"

#include "formula/ArrayFormulas.h"
#include "formula/FormulaError.h"
#include "formula/FormulaEvaluator.h"
#include "formula/ParsedFormula.h"
#include "formula/SheetCalculator.h"

#include <algorithm>

SpillAreas::SpillAreas(const QList<Sheet>& sheets, qsizetype index, const QList<NamedRange>& names)
    : m_sheets(sheets), m_index(index), m_names(names) {}

SpillAreas::~SpillAreas() = default;

namespace {

bool isSpilled(const Sheet& sheet, int row, int col) {
    const Cell& cell = sheet.cellAt(row, col);
    return cell.isSpillResult() && !cell.hasFormula();
}

// The flagged cells to the right of and below a formula, as far as they reach.
SpillAreas::Area flaggedFrom(const Sheet& sheet, int row, int col) {
    SpillAreas::Area area;
    while (col + area.columns < sheet.columnCount() && isSpilled(sheet, row, col + area.columns))
        ++area.columns;
    while (row + area.rows < sheet.rowCount() && isSpilled(sheet, row + area.rows, col))
        ++area.rows;
    return area;
}

} // namespace

SpillAreas::Area SpillAreas::at(int row, int col) const {
    const Sheet& sheet = m_sheets[m_index];
    const Cell& origin = sheet.cellAt(row, col);
    if (!origin.hasFormula() || origin.isSpillResult())
        return {};
    if (!isSpilled(sheet, row, col + 1) && !isSpilled(sheet, row + 1, col))
        return {};
    // A formula blocked from spilling shows #SPILL!; the flagged cells beside
    // it belong to another array.
    if (const auto error = FormulaError::fromDisplayText(origin.computedValue());
        error && error->kind() == FormulaError::Spill)
        return {};
    // An array formula read from a file covers its range.
    if (origin.isArrayFormula()) {
        if (!m_arrayFormulas) {
            m_arrayFormulas = std::make_unique<ArrayFormulas>();
            m_arrayFormulas->readAll(sheet);
        }
        const auto [rows, columns] = m_arrayFormulas->shapeAt(DependencyGraph::key(col, row));
        return Area{int(rows), int(columns)};
    }

    if (!m_resolver) {
        m_resolver = std::make_unique<SheetCalculator>(sheet);
        m_resolver->setWorkbook(m_sheets, sheet.name, m_names);
    }
    ParsedFormulaPtr form = ParsedFormulaPtr::of(origin.sharedFormulaRef());
    if (!form)
        form = ParsedFormula::parse(origin.formula(), row, col);
    if (!form->ok())
        return {};
    const FormulaEvaluator evaluator(*m_resolver, FormulaEvaluator::Site{CellRef{col, row, {}}, row - form->anchorRow(),
                                                                         col - form->anchorCol()});
    const FormulaValue result = evaluator.evaluateFormula(form->tree());
    if (!result.isArray()) {
        // A single value as the cell shows it: the flagged cells beside it are
        // another array's. A value the cell does not show (an array another
        // program calculated, which this one cannot): the array as read.
        if (result.toCellValue() == origin.result())
            return {};
        return flaggedFrom(sheet, row, col);
    }
    const FormulaArray& array = result.arrayValue();
    if (array.isEmpty())
        return {};
    Area area;
    area.rows = int(std::min<qsizetype>(array.rowCount(), sheet.rowCount() - row));
    area.columns = int(std::min<qsizetype>(array.columnCount(), sheet.columnCount() - col));
    // Every other cell of the array must be one of its spilled results.
    for (int r = 0; r < area.rows; ++r)
        for (int c = 0; c < area.columns; ++c)
            if ((r || c) && !isSpilled(sheet, row + r, col + c))
                return {};
    return area;
}
