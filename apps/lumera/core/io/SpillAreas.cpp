#include "SpillAreas.h"

#include "FormulaError.h"
#include "FormulaEvaluator.h"
#include "ParsedFormula.h"
#include "SheetCalculator.h"

#include <algorithm>

SpillAreas::SpillAreas(const QList<Sheet>& sheets, qsizetype index, const QList<NamedRange>& names)
    : m_sheets(sheets), m_index(index), m_names(names) {}

SpillAreas::~SpillAreas() = default;

SpillAreas::Area SpillAreas::at(int row, int col) const {
    const Sheet& sheet = m_sheets[m_index];
    const Cell& origin = sheet.cellAt(row, col);
    if (!origin.hasFormula() || origin.isSpillResult())
        return {};
    const auto spilled = [&](int r, int c) {
        const Cell& cell = sheet.cellAt(r, c);
        return cell.isSpillResult() && !cell.hasFormula();
    };
    if (!spilled(row, col + 1) && !spilled(row + 1, col))
        return {};
    // A formula blocked from spilling shows #SPILL!; the flagged cells beside
    // it belong to another array.
    if (const auto error = FormulaError::fromDisplayText(origin.computedValue());
        error && error->kind() == FormulaError::Spill)
        return {};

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
    const FormulaValue result = evaluator.evaluate(form->tree());
    if (!result.isArray() || result.arrayRows().isEmpty())
        return {};
    Area area;
    area.rows = int(std::min<qsizetype>(result.arrayRows().size(), sheet.rowCount() - row));
    for (const FormulaRow& r : result.arrayRows())
        area.columns = int(std::max<qsizetype>(area.columns, r.size()));
    area.columns = std::min(area.columns, sheet.columnCount() - col);
    // Every other cell of the array must be one of its spilled results.
    for (int r = 0; r < area.rows; ++r)
        for (int c = 0; c < area.columns; ++c)
            if ((r || c) && !spilled(row + r, col + c))
                return {};
    return area;
}
