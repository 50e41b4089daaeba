#pragma once

#include "editor/CellAddress.h"
#include "editor/FormulaEntryMode.h"
#include "grid/GridSelection.h"
#include "model/LumeraDocument.h"
#include "model/RowFilter.h"
#include "model/ShownRows.h"
#include "model/SheetRecords.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

// What the grid shows, as copies of the editor's state taken after each settled
// change. The host rebuilds one and hands it to GridView::setRecord; the view
// compares it with the previous one to decide what to lay out and repaint.
// Every container is implicitly shared, so copying a record is cheap.
//
// Sizes are unzoomed device-independent pixels. The selection, editing cell and
// formula-bar text are the current values of the host's bindings; the grid
// writes them back through GridHost, never here.
struct GridRecord {
    int activeSheetIndex = 0;
    // Raised by the host on every change of the document, counted or not (a
    // grown grid, a row height kept in the editor): the view re-reads the sheet.
    quint64 documentRevision = 0;

    std::optional<CellAddress> selectedCell; // the current cell
    std::optional<CellAddress> selectionEnd;
    // The range's corner opposite selectionEnd while the current cell lies
    // inside the range; none: the current cell is that corner.
    std::optional<CellAddress> rangeAnchor;
    std::optional<CellAddress> editingCell;
    // The edited cell lies on another sheet than the one shown (a formula
    // pointing there): no field opens over this sheet's cell.
    bool editingOnOtherSheet = false;
    QString formulaBarText;

    QMap<int, double> columnWidths;
    QMap<int, double> rowHeights;
    QSet<int> hiddenColumns;
    QSet<int> hiddenRows;
    // The rows the window shows, as the editor works them out (the one rule
    // for keys, clicks and the page); none: worked out from this record.
    std::shared_ptr<const ShownRows> shownRows;
    double zoomLevel = 1.0;
    QString gridLineColorHex = QStringLiteral("D2D2D7");
    bool showGridLines = true;
    bool showHeaders = true; // the row and column headers
    double defaultFontSize = CellFormat::standardFontSize; // the workbook's, in points
    std::optional<QString> defaultFontName; // the workbook's (none: the application's)
    bool showFormulasMode = false;
    QHash<CellAddress, QString> cellComments; // carried for the window; the grid draws no mark
    bool autoFilterEnabled = false;
    RowFilter::Choices autoFilterValues;
    QSet<int> autoFilterShownRows; // inserted under the filter: shown
    // The block the auto filter works on while it is on (header row, data rows, columns).
    std::optional<RowFilter::Range> autoFilterRange;
    FormulaEntryMode formulaMode = FormulaEntryMode::None;
    std::optional<CellAddress> pointingRangeStart;
    std::optional<CellAddress> pointingRangeEnd;
    // Characters of the formula kept after the pointed reference: the caret
    // stands before them.
    qsizetype pointedTail = 0;
    bool showFunctionArgsDialog = false;
    std::optional<CellAddress> functionArgHighlightStart;
    std::optional<CellAddress> functionArgHighlightEnd;
    QList<DataValidationRule> dataValidations;
    // Formulas of the active sheet a stopped recalculation left: they keep
    // what they showed and wear a mark until they are calculated. Shared:
    // the same set until the calculator's count or the document changes.
    std::shared_ptr<const QSet<CellAddress>> notCalculated;
    int frozenRows = 0;
    int frozenColumns = 0;
    std::optional<CellAddress> copiedRangeOrigin;
    std::optional<CellAddress> copiedRangeEnd;
    double marchingAntsPhase = 0;
    double defaultColumnWidth = 100;
    double baseCellHeight = 24;    // the column headers' height
    double defaultRowHeight = 24;  // of rows without a height of their own
    double baseRowHeaderWidth = 50;

    std::optional<CellAddress> anchor() const { return rangeAnchor ? rangeAnchor : selectedCell; }
    GridSelection selection() const { return {anchor(), selectionEnd, selectedCell}; }

    // The drawn state other than the dash phase differs (the geometry inputs,
    // validations, the document and the overlays included).
    static bool drawnStateDiffers(const GridRecord& a, const GridRecord& b);
    // The inputs of GridGeometry other than the sheet differ.
    static bool geometryInputsDiffer(const GridRecord& a, const GridRecord& b);
};
