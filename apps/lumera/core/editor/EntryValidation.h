#pragma once

#include "editor/CellAddress.h"
#include "model/SheetRecords.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

class LumeraDocument;

// Whether an entry the user typed or pasted keeps the data validation rule of
// its cell. Only entries are checked: an empty entry clears the cell and a
// formula ("=...") is allowed, since what formulas compute is not checked.
namespace EntryValidation {

// An entry that breaks a rule, with what the window says about it.
struct Violation {
    CellAddress cell;
    ValidationErrorStyle style = ValidationErrorStyle::Stop;
    QString title;   // the rule's error title, else "Invalid Entry"
    QString message; // the rule's error message, else what the rule allows
};

// True when `typed` keeps a rule of kind `type` (its bounds numbers, see
// resolved()). Numbers are read as a typed entry is stored (`locale` for its
// separators); a list allows its `choices` ignoring case; text lengths count
// user-perceived characters; a date is a serial number or a date text
// (2025-03-04, 03/04/2025, 4-Mar-2025), a time a number or a time text
// (18:00); custom formulas are not checked here.
bool allows(const ValidationType& type, const QString& typed, const QStringList& choices,
            const QLocale& locale = QLocale::c());

// What the rule allows, in a sentence ("Enter a whole number from 1 to 100.").
QString describe(const ValidationType& type, const QStringList& choices);

// A rule's kind with the bounds it gives as formulas computed at `cell` into
// its numbers (min and max; after and before for a date), as allows() and
// describe() read them; `problem` says why a bound gives no number there (an
// error, a text), and then the rule allows no entry.
struct Resolved {
    ValidationType type;
    QString problem;
};
Resolved resolved(const LumeraDocument& document, int sheetIndex, const DataValidationRule& rule,
                  const CellAddress& cell);

// The first rule of the sheet at `sheetIndex` covering `cell`, if any.
const DataValidationRule* ruleAt(const LumeraDocument& document, int sheetIndex, const CellAddress& cell);

// The entries of `texts` (cell, typed text) on the sheet at `sheetIndex` that
// break their cell's rule, the most severe style first (Stop, then Warning,
// then Information); empty when every entry is allowed.
QList<Violation> check(const LumeraDocument& document, int sheetIndex,
                       const QList<std::pair<CellAddress, QString>>& texts, const QLocale& locale = QLocale::c());

} // namespace EntryValidation
