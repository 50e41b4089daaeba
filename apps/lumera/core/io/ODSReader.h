#pragma once

#include "FileError.h"
#include "Sheet.h"

#include <QByteArray>
#include <QList>

// Reads the sheets of an OpenDocument spreadsheet package: cell values,
// formulas (translated to the engine's syntax, with the file's cached results
// as computed texts), the formatting of automatic cell styles, column widths,
// merged areas and cell comments. Only "content.xml" is read.
//
// parse() fails with a reader failure naming the cause when the bytes are no
// package, "content.xml" is missing, or the content passes the sheet limits
// (1,048,576 rows, 16,384 columns, a cap on cells), and with the corrupt-file
// error, without a description, when "content.xml" is not well-formed XML.
// A package without any table gives an empty list.
class ODSReader {
public:
    explicit ODSReader(QByteArray data) : m_data(std::move(data)) {}

    Result<QList<Sheet>> parse() const;

    // Cells a workbook may hold: content cells read (repeats counted) and the
    // distinct cells the grid must store.
    static constexpr qint64 kMaxCells = 50'000'000;

private:
    QByteArray m_data;
};
