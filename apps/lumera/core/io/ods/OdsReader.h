#pragma once

#include "io/FileError.h"
#include "model/LumeraDocument.h"
#include "model/Sheet.h"

#include <QByteArray>
#include <QList>

// Reads an OpenDocument spreadsheet package: cell values by their type
// (numbers, texts, booleans; dates and times as day serials shown as dates),
// formulas (translated to the engine's syntax, with the file's cached results),
// the formatting of cell styles (number styles as format codes, wrap and
// borders included), column widths, merged areas, cell comments, hidden
// tables and named ranges and expressions from "content.xml", number styles
// from "styles.xml" and frozen panes from "settings.xml". The document's
// notKept names what the package holds and is not read (the charts and
// pictures its manifest lists) and the optional parts that could not be
// read (damaged settings open without their panes).
//
// parse() fails with a reader failure naming the cause when the bytes are no
// package, "content.xml" is missing, or the content passes the sheet limits
// (1,048,576 rows, 16,384 columns, a cap on cells), and with the corrupt-file
// error, without a description, when "content.xml" is not well-formed XML.
// A package without any table gives an empty list.
class OdsReader {
public:
    // The rows of a large content are parsed on `threads` threads (the
    // machine's cores when 0), with the same result as a read on one.
    explicit OdsReader(QByteArray data, int threads = 0) : m_data(std::move(data)), m_threads(threads) {}

    Result<QList<Sheet>> parse() const;
    // The workbook: its sheets (a new sheet when there is none) and names.
    Result<LumeraDocument> parseDocument() const;

    // The cells a workbook may hold, content cells read (repeats counted) and
    // the distinct cells the grid must store, are the file's budget's
    // (InputBudget).
    // Memory the copies of formulas that rows and columns repeat may take:
    // across columns each copy is parsed on its own (a parsed formula costs
    // some hundreds of bytes where its cell costs tens); down the rows the
    // copies share one parse. Copies down a column whose text reads the same
    // one row down share one form and are not counted.
    static constexpr qint64 kMaxFormulaCopyBytes = qint64(256) << 20;
    // What one copy of the formula `text` is counted as.
    static qint64 formulaCopyBytes(qsizetype textLength) { return 512 + 32 * qint64(textLength); }
    // What a copy down a column of rows repeated is counted as where its text
    // reads otherwise one row down: the form of its own that shares the
    // first copy's parse, and what the calculation holds for it.
    static constexpr qint64 kAnchoredCopyBytes = 256;

private:
    int threads() const;

    QByteArray m_data;
    int m_threads = 0;
};
