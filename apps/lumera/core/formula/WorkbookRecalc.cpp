#include "WorkbookRecalc.h"

#include "SheetCalculator.h"

namespace WorkbookRecalc {

bool recalculateAll(LumeraDocument& document) {
    for (qsizetype i = 0; i < document.sheets.size(); ++i) {
        Sheet& sheet = document.sheets[i];
        SheetCalculator calculator(sheet.cells);
        calculator.setWorkbook(document.sheets, sheet.name, document.namedRanges);
        calculator.recalculateAll();
        // Drop the workbook copy first so the grid is not shared when it comes back.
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
