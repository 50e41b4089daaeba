#pragma once

#include "formula/ParsedFormula.h"
#include "model/Cell.h"
#include "model/LumeraDocument.h"

#include <QMap>
#include <unordered_map>
#include <utility>
#include <vector>

// The rows of one piece of a worksheet's sheetData, read apart from the rest:
// the cells in order, with what could not be settled without the pieces
// before (a shared formula defined earlier, an array area from earlier).
struct XlsxRowPiece {
    // An array formula's area, its first cell to its last.
    using Area = std::pair<CellPosition, CellPosition>;

    // A row's place in the outline, as its row element gives it.
    struct RowOutline {
        int level = 0;
        bool hidden = false;
        bool collapsed = false;
    };

    // Rows' places in the outline, in file order (a row given again counts as given last).
    using RowOutlines = std::vector<std::pair<int, RowOutline>>;

    enum class Pending : quint8 {
        None,
        SharedFormula, // of group `group`, defined before this cell
        GroupStart,    // the first cell of group `group`, its text `masters[master]`
        MaybeSpilled,  // no formula: spilled if inside an earlier array's area
    };
    struct Row {
        int row = 0;
        size_t firstCell = 0;
        size_t endCell = 0;
        qint64 elements = 0; // cell elements read, charged to the budget
        qint64 formulas = 0; // formulas set, by their weight in the budget
        int width = 0;       // one past the last column
        qint64 text = 0;     // characters of inline strings, charged to the budget
    };
    struct Item {
        int col = 0;
        Pending pending = Pending::None;
        bool insideOwnArray = false; // inside an array area this piece defined before the cell
        int master = -1;
        qint64 group = 0;
        bool valued = false; // the file gives the cell a value (its formula's last result)
        bool emptyText = false; // that value is the empty text (t="str", an empty <v>)
        // Makes the value the file gives a formula's cell its result.
        void setResult(Cell& cell) const {
            if (emptyText)
                cell.setResult(CellValue::fromText(QString()));
            else
                cell.setResultFromContent();
        }
    };
    std::vector<Row> rows;
    std::vector<Cell> cells;
    std::vector<Item> items;      // one per cell
    std::vector<QString> masters; // texts of the shared formulas that start here, parsed in order
    std::unordered_map<qint64, ParsedFormulaPtr> groups; // shared formulas defined here, the last of each
    std::vector<Area> arrays;
    QMap<int, double> rowHeights;
    std::vector<int> hiddenRows;
    RowOutlines rowOutlines;
    int maxRowNumber = 0;
    int maxColumn = -1;
    bool failed = false;
};
