#pragma once

#include "io/FileError.h"
#include "model/LumeraDocument.h"
#include "model/Sheet.h"

#include <QByteArray>
#include <QList>

// Writes sheets as an OpenDocument spreadsheet package: "mimetype" first, then
// the manifest, meta.xml, styles.xml and content.xml (and settings.xml for
// frozen panes). Hidden sheets are hidden tables; repeated sheet names are
// numbered so each table keeps its own.
// content.xml carries cell values and formulas (in the file form of formula
// syntax, with the computed text as the cached result), the cell formatting
// as automatic styles, column widths, merged areas and comments. Each table
// is written as a rectangle: every row holds the same number of cells.
namespace OdsWriter {

// The package bytes, or a write failure with the message the user sees.
Result<QByteArray> write(const QList<Sheet>& sheets);
// The same with the workbook's defined names as named ranges and expressions.
Result<QByteArray> write(const LumeraDocument& document);

} // namespace OdsWriter
