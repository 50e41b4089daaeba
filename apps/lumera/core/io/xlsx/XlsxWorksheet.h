#pragma once

#include "io/SpillAreas.h"
#include "io/ods/OdsSaveBudget.h"
#include "io/xlsx/XlsxSharedStrings.h"
#include "io/xlsx/XlsxSheetNames.h"
#include "io/xlsx/XlsxStyleTable.h"
#include "model/Sheet.h"
#include "model/SheetGeometry.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>

// One worksheet part of an XLSX package: tab colour, frozen panes, column
// widths, rows (heights and cells: values, formulas with cached results,
// format indexes), protection, merged regions, conditional formats, data
// validations, scenarios and the references to the sheet's drawing and comment shapes.
namespace XlsxWorksheet {

struct Options {
    bool selected = false;              // the sheet the workbook opens on
    QString drawingRelationId;          // the sheet's charts, when it has any
    QString legacyDrawingRelationId;    // the comment shapes, when it has comments
    const SpillAreas* spills = nullptr; // the sheet's arrays; read from the sheet alone when none
    QList<Scenario> scenarios;          // the workbook's scenarios kept with this sheet
    double digit = SheetGeometry::kReferenceDigitPixels; // the pixels of a character of width
    QMap<int, double> grownRows; // rows of no height of their own grown for their text, in points
    // Charged with each formula written whole; past it no more are written
    // (the save is then refused).
    OdsSaveBudget* budget = nullptr;
    // Formulas are written with their cached results; without them when a
    // stopped calculation left some not calculated, so that other programs
    // calculate every formula as they open the file.
    bool formulaResults = true;
};

// The part's document (after its declaration line), handed to `flush` in
// pieces as it is built: a sheet of a million rows or of thousands of
// scenarios never sits whole in memory.
void write(const Sheet& sheet, const XlsxSharedStrings& strings, const XlsxStyleTable& styles,
           const XlsxSheetNames& names, const Options& options,
           const std::function<void(QByteArray&)>& flush);

// Whether a cell is written at all: it has content or a look of its own.
bool isWritten(const Cell& cell, int xfIndex);

} // namespace XlsxWorksheet
