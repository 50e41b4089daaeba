#pragma once

#include "io/PdfPageSetup.h"

#include <QByteArray>
#include <QString>
#include <optional>

class Sheet;

// A sheet printed to PDF: laid out by PdfSheetLayout, drawn by
// PdfSheetPainter through the QPainter canvas on a QPdfWriter (72 units per
// inch, no margins, the exact page size), held in memory. Needs a
// QGuiApplication (fonts).
namespace PdfExport {

// The whole document; none when the PDF writer cannot be set up. A sheet
// without rows or columns gives a valid document of no pages.
std::optional<QByteArray> render(const Sheet& sheet, const PdfPageSetup& setup);

// A valid PDF document with no pages (the PDF writer always makes one).
QByteArray emptyDocument();

// Renders and writes the file through the atomic save: an existing file is
// replaced whole or not at all. Returns the reason of a failure.
std::optional<QString> exportToFile(const Sheet& sheet, const PdfPageSetup& setup, const QString& path);

} // namespace PdfExport
