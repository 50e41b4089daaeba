#pragma once

#include "io/pdf/PdfPageSetup.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

class Sheet;

// A sheet printed to PDF: laid out by PdfSheetLayout, drawn by
// PdfSheetPainter through the QPainter canvas on a QPdfWriter (72 units per
// inch, no margins, the exact page size), held in memory. Needs a
// QGuiApplication (fonts).
namespace PdfExport {

// The whole document, of one page at least (a sheet of nothing visible
// prints a blank page). None, with the reason in `failure`, when the PDF
// writer cannot be set up or the sheet would print on more pages than the limit.
// `progress`, when given, hears of each page printed (pages done, pages in
// all; first with 0 once the pages are laid out, last with all of them).
using Progress = std::function<void(int done, int pages)>;
std::optional<QByteArray> render(const Sheet& sheet, const PdfPageSetup& setup, QString* failure = nullptr,
                                 const Progress& progress = {});

// The rows of `sheet` that grow for their text as the page (and the grid)
// lays them out, each with its height in points; rows of a height of their
// own keep it and are not listed.
QMap<int, double> grownRows(const Sheet& sheet, const PdfPageSetup& setup);

// Installs grownRows as the measure saves write grown rows' heights by
// (RowAutoHeight::setTextRowsMeasure), as the application starts.
void useForSavedRows();

// Renders and writes the file through the atomic save: an existing file is
// replaced whole or not at all. Returns the reason of a failure.
std::optional<QString> exportToFile(const Sheet& sheet, const PdfPageSetup& setup, const QString& path);

} // namespace PdfExport
