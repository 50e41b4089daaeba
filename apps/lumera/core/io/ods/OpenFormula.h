#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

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

// Whether the file form `below` is `above` written one row further down: the
// same text but for the rows of its references to the formula's own sheet
// ("[.C2]", "[.$A$2:.B7]"), each relative one a row more, so that toEngine()
// gives for `below` the engine form of `above` one row down. False for any
// text it cannot tell that of (references of other shapes or to other
// sheets, quoted names, a row past the sheet's end): the caller translates.
bool readsOneRowBelow(std::string_view above, std::string_view below);

// A formula text the engine cannot parse, kept exactly as the call other
// programs write for one (ORG.GNUMERIC.ERROR("text")), which they show as an
// error or as the text; unparsedToEngine() gives the text back from it, and
// none for any other formula.
QString unparsedFromEngine(QStringView text);
std::optional<QString> unparsedToEngine(QStringView formula);
// Whether the file's text starts as that call: a cheap test before the text is decoded.
bool mayBeUnparsed(std::string_view formula);

// Where fromEngine() wrote the column and row of one end of a reference:
// out[begin, end) is its text ("$B7", "C" of a whole column), from the
// engine's corner (`col`, `row`, zero-based) and its "$" marks; a whole
// column's end writes no row, a whole row's no column.
struct Corner {
    qsizetype begin = 0;
    qsizetype end = 0;
    int col = 0;
    int row = 0;
    bool absCol = false;
    bool absRow = false;
    bool hasCol = true;
    bool hasRow = true;
};
// fromEngine(), noting each corner it writes in `corners` (when given), in
// the order written.
QString fromEngine(QStringView formula, std::vector<Corner>* corners);

// The engine form of a formula as toEngine() left it, with each reference
// to another document's cells ("['file:///b.ods'#$Rates.B2:.B3]", which
// toEngine() keeps as written) turned into one to a sheet of another
// workbook ("'[2]Rates'!B2:B3"); `bookOf` gives the number of the workbook
// the document's address names (from 1). None when the formula holds no
// such reference.
std::optional<QString> otherDocumentsToEngine(QStringView formula,
                                              const std::function<int(const QString& address)>& bookOf);
// The address and sheet a table of another document's cells is named by
// ("'file:///b.ods'#Rates"); none for a name of another kind.
std::optional<std::pair<QString, QString>> otherDocumentTable(QStringView tableName);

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
