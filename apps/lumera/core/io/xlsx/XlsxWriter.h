#pragma once

#include "io/FileError.h"
#include "model/LumeraDocument.h"

#include <QByteArray>

// Turns a workbook into the bytes of an XLSX package: the sheets with their
// cells, formats, widths and heights, panes, merges, conditional formats,
// validations, comments, charts, tab colours and hidden state, and the
// workbook's defined names and protection. Keeps no state between calls.
namespace XlsxWriter {

// Fails with a message (nothing half-written) for a workbook without sheets,
// cells beyond the grid a package can address, or a package that cannot be
// assembled.
Result<QByteArray> write(const LumeraDocument& document);
// The same package with every entry stored, not deflated (for measuring).
Result<QByteArray> writeStored(const LumeraDocument& document);

} // namespace XlsxWriter
