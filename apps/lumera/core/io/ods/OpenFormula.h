#pragma once

#include "model/ExternalBook.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// Translation between the formula syntax of OpenDocument files and the
// engine's own. The file form writes references in brackets ("[.A1:.B2]",
// "[$'Other Sheet'.B3]"), separates arguments with ";", writes the rows of an
// inline array with "|" and the constants as TRUE() and FALSE(); the engine
// writes "A1:B2", "'Other Sheet'!B3", ",", ";" and TRUE. Text inside string
// literals is never changed. Both directions work on formulas without the
// leading "=" and never fail: what they do not understand is kept as written.
namespace OpenFormula {

QString toEngine(QStringView formula);
QString fromEngine(QStringView formula);

// The formula with each reference to another workbook's cells ("[1]Data!A1",
// "[1]Data!A1:A3") replaced by the values `books` keep for them (a number, a
// text, an array constant), as the file form cannot name such a workbook
// without one of its own: other programs then compute what the engine does.
// None when it reads a workbook or sheet of which nothing is kept: only the
// formula's value can be written.
std::optional<QString> withKeptValues(QStringView formula, const QList<ExternalBook>& books);

// A name of the file shaped like one of the engine's cells past the 1,024
// columns the file form's programs have ("col3", "tax1") takes a "_" before
// it in the engine, as other programs rename such names, so it stays a name;
// the file form drops it again. Other names pass as they are.
QString nameToEngine(QStringView fileName);
QString nameFromEngine(QStringView engineName);

// The standard error code nearest to the spreadsheet program's own error text
// ("Err:502", an invalid argument, is "#NUM!"); none for any other text.
std::optional<QString> standardErrorOf(QStringView text);

} // namespace OpenFormula
