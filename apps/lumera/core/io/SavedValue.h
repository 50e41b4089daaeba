#pragma once

#include "model/Cell.h"

#include <QString>
#include <QStringView>

// What the file writers save for a cell, by its type, and the error codes the
// spreadsheet formats can name.
namespace SavedValue {

// The value a writer saves: a formula's result, a spilled result, or else the
// content. A result that is an error's display text ("#DIV/0!") is that error.
CellValue of(const Cell& cell);

// The error code a file holds for an error's display text: the codes every
// spreadsheet program knows are kept; any other error is written as its
// nearest ("#NAME? (FOO)" as "#NAME?", a parse error as "#NAME?", "#CIRC!" and
// "#SPILL!" as "#REF!").
QString standardErrorCode(QStringView displayText);

// The error code an XLSX file holds: the standard codes, and "#SPILL!",
// which that format's programs write and read (OpenDocument has no such
// code); "#CIRC!" no program knows, and is "#REF!" there too.
QString xlsxErrorCode(QStringView displayText);

// Whether the cell's formula is a text the engine cannot parse, kept as the
// user wrote it and shown with its parse error: writers save that text
// exactly, marked so that other programs show an error, never another formula.
bool keepsUnparsedText(const Cell& cell);

} // namespace SavedValue
