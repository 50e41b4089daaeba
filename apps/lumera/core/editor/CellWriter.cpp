#include "CellWriter.h"

#include "EditorContext.h"

QList<Cell> CellWriter::write(EditorContext& context, LumeraDocument& document, int sheetIndex,
                              const CellFields& fields, const QList<CellWrite>& writes) {
    QList<Cell> out;
    out.reserve(writes.size());
    CalculatorCache& calculators = context.calculators;
    if (!fields.recalculates && !calculators.isInStep(document, sheetIndex)) {
        Sheet& sheet = document.sheets[sheetIndex];
        for (const CellWrite& w : writes) {
            Cell* cell = sheet.cellPtr(w.at.row, w.at.col);
            if (!cell)
                continue;
            fields.copy(*cell, w.source);
            out.append(*cell);
        }
        return out;
    }
    SheetCalculator& calc = calculators.calculatorFor(document, sheetIndex);
    const Sheet& sheet = document.sheets[sheetIndex];
    QList<CellRef> changed;
    changed.reserve(writes.size());
    for (const CellWrite& w : writes) {
        if (w.at.row >= sheet.cells.size() || w.at.col >= sheet.cells[w.at.row].size())
            continue;
        Cell cell = calc.cells()[w.at.row][w.at.col];
        fields.copy(cell, w.source);
        calc.setCell(w.at.row, w.at.col, cell);
        changed.append(CellRef{w.at.col, w.at.row, {}});
    }
    // Each dependent of the written cells is evaluated once.
    if (fields.recalculates && !changed.isEmpty())
        changed.size() == 1 ? calc.recalculate(changed.front()) : calc.recalculate(changed);
    calculators.writeBack(document, sheetIndex);
    for (const CellWrite& w : writes)
        if (w.at.row < sheet.cells.size() && w.at.col < sheet.cells[w.at.row].size())
            out.append(sheet.cells[w.at.row][w.at.col]);
    return out;
}
