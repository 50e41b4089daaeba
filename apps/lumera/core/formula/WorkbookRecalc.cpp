#include "WorkbookRecalc.h"

#include "SheetCalculator.h"

#include <utility>

namespace WorkbookRecalc {

bool recalculateAll(LumeraDocument& document) {
    for (qsizetype i = 0; i < document.sheets.size(); ++i) {
        Sheet& sheet = document.sheets[i];
        // The calculator's view of this sheet as it stood is needed only when
        // a formula names the sheet; otherwise the grid is handed over whole,
        // so writing results copies no rows.
        bool namesItself = false;
        for (const CellRow& row : std::as_const(sheet.cells)) {
            for (const Cell& cell : row) {
                const QString& text = cell.hasFormula() ? cell.formula() : cell.value;
                if (text.contains(u'!') && text.contains(sheet.name, Qt::CaseInsensitive)) {
                    namesItself = true;
                    break;
                }
            }
            if (namesItself)
                break;
        }
        CellGrid grid = namesItself ? sheet.cells : std::exchange(sheet.cells, {});
        SheetCalculator calculator(std::move(grid));
        calculator.setOneShot(true);
        calculator.setWorkbook(document.sheets, sheet.name, document.namedRanges);
        calculator.recalculateAll();
        calculator.setWorkbook({}, {}, {});
        sheet.cells = calculator.takeCells();
        // A spill may have grown the grid.
        sheet.rowCount = std::max<int>(sheet.rowCount, int(sheet.cells.size()));
        for (const CellRow& row : std::as_const(sheet.cells))
            sheet.columnCount = std::max<int>(sheet.columnCount, int(row.size()));
    }
    return true;
}

} // namespace WorkbookRecalc
