#pragma once

#include "io/FileError.h"
#include "model/LumeraDocument.h"

#include <QByteArray>

// The XLSX import: a workbook from the bytes of an Office Open XML package.
// Reads the workbook's sheet list, shared strings, styles, every worksheet
// (streamed), the worksheets' comments and the workbook's defined names, all
// in memory. Within the grid limits (rows, columns, a budget of cells for the
// whole workbook, the inflated size of each part) it builds the document or
// fails with a FileError::reader whose description the open dispatch turns
// into the user's message.
namespace XlsxReader {

Result<LumeraDocument> read(const QByteArray& package);

} // namespace XlsxReader
