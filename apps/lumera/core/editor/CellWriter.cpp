#include "CellWriter.h"

#include "EditorContext.h"

void CellWriter::write(EditorContext& context, LumeraDocument& document, int sheetIndex, const CellFields& fields,
                       const QList<CellChange>& changes, Side side) {
    const auto source = [side](const CellChange& c) -> const Cell& {
        return side == Side::Before ? c.before : c.after;
    };
    CalculatorCache& calculators = context.calculators;
    if (!fields.recalculates && !calculators.isInStep(document, sheetIndex)) {
        Sheet& sheet = document.sheets[sheetIndex];
        for (const CellChange& c : changes)
            if (Cell* cell = sheet.cellPtr(c.at.row, c.at.col))
                fields.copy(*cell, source(c));
        return;
    }
    SheetCalculator& calc = calculators.calculatorFor(document, sheetIndex);
    const CellGrid& grid = document.sheets[sheetIndex].cells;
    QList<CellRef> changed;
    changed.reserve(changes.size());
    for (const CellChange& c : changes) {
        if (c.at.row >= grid.size() || c.at.col >= grid[c.at.row].size())
            continue;
        Cell cell = calc.cells()[c.at.row][c.at.col];
        fields.copy(cell, source(c));
        calc.setCell(c.at.row, c.at.col, cell);
        changed.append(CellRef{c.at.col, c.at.row, {}});
    }
    if (fields.recalculates && !changed.isEmpty())
        changed.size() == 1 ? calc.recalculate(changed.front()) : calc.recalculate(changed);
    calculators.writeBack(document, sheetIndex);
}
