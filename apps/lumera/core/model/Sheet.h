#pragma once

#include "Cell.h"
#include "SheetRecords.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <optional>

// Grid limits every reader, writer and editor operation respects.
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

using CellRow = QList<Cell>;
using CellGrid = QList<CellRow>;

// One sheet of a workbook, a value. `cells` is row-major; rows are shared
// copy-on-write, so copying a sheet is cheap and a change detaches only the row
// it touches. Readers of the grid check indexes against the arrays themselves:
// `rowCount` and `columnCount` may run ahead of them.
class Sheet {
public:
    QUuid id = freshRecordId();
    QString name;
    CellGrid cells;
    int columnCount = 0;
    int rowCount = 0;
    int frozenRows = 0;
    int frozenColumns = 0;
    QMap<int, double> columnWidths; // character widths, as in XLSX
    QMap<int, double> rowHeights;   // points
    QList<MergedRegion> mergedRegions;
    QList<ConditionalFormatRule> conditionalFormats; // in the order added
    QList<DataValidationRule> dataValidations;
    QList<EmbeddedChart> charts;
    QList<Sparkline> sparklines;
    bool isProtected = false;
    std::optional<QString> protectionPassword; // a PasswordVerifier text, never clear text
    SheetProtectionOptions protectionOptions;
    QList<OutlineGroup> outlineGroups;
    QList<PivotTable> pivotTables;
    std::optional<QString> tabColorHex;
    bool isHidden = false;
    QMap<QString, QString> cellComments; // keyed by commentKey(col, row)

    Sheet() = default;
    // A sheet of `rows` rows of `cols` default cells, every other field new.
    Sheet(const QString& name, int rows, int cols);

    // The cell at (row, col), or a default cell when outside the arrays.
    const Cell& cellAt(int row, int col) const;
    // The cell at (row, col) for writing, or nullptr when outside the arrays.
    // A row shorter than columnCount (readers may leave rows short) is first
    // extended with default cells, so every column below columnCount of a row
    // in the array is writable.
    Cell* cellPtr(int row, int col);

    static QString commentKey(int col, int row) { return QString::number(col) + u',' + QString::number(row); }
    static std::optional<std::pair<int, int>> parseCommentKey(const QString& key);

    static const Cell& defaultCell();
    // One prepared row of default cells; copies share its storage until written.
    static CellRow defaultRow(int cols);
};
