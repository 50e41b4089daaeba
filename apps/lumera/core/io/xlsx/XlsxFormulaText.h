#pragma once

#include "io/xlsx/XlsxSheetNames.h"

#include <QString>
#include <QStringView>

// Formulas as an XLSX package stores them: without the leading "=", newer
// functions under the "_xlfn." prefix other programs expect, and references to
// renamed sheets (see XlsxSheetNames) pointing at the new names. Text inside
// string literals, structured references and error literals is never touched.
namespace XlsxFormulaText {

QString toFile(QStringView formula, const XlsxSheetNames& names);

// The formula as the engine reads it: the prefixes that mark newer functions
// ("_xlfn.XLOOKUP") and a LAMBDA's parameters ("_xlpm.r") removed outside
// string literals.
QString withoutPrefixes(QString formula);

// The formula with each range of sheets this format quotes whole
// ('Jan 1:Mar 1'!B5; a sheet's name here holds no ":") in the engine's form,
// each name quoted on its own where it must be ('Jan 1':Mar!B5, as a rename
// writes it); a null text when it holds none.
QString sheetSpansFromFile(QStringView formula);

// A formula of a rule's bound or list as the engine reads it: without the
// prefixes, its ranges of sheets in the engine's form.
QString fromFile(const QString& formula);

// The union of references written "A1:A2~B1", as the OpenDocument form
// writes it, in the form this format and the engine read: the areas in
// parentheses, separated by commas ("(A1:A2,B1)"). The text is returned
// unchanged without one.
QString withUnions(QStringView formula);

// The prefix a function is stored with ("_xlfn." or "_xlfn._xlws."), or none.
const char* prefixFor(QStringView upperName);

} // namespace XlsxFormulaText
