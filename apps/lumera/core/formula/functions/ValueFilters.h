#pragma once

#include "formula/FormulaValue.h"
#include "formula/functions/FunctionArgs.h"
#include "formula/ValueView.h"

#include <QList>
#include <QString>
#include <QStringList>

// The small filter steps several function bodies share; each keeps the order
// of its input.
namespace ValueFilters {

// COUNTA: whether a value is not empty (an empty text, an error and FALSE
// all count).
bool isFilled(const ValueView& v);
// COUNTBLANK: whether a value is empty or a text without characters.
bool isBlank(const ValueView& v);
// PERCENTRANK: how many numbers are strictly below x.
qint64 countBelow(const QList<double>& numbers, double x);
// TEXTSPLIT with a row delimiter: each row piece cut at every occurrence of
// the column delimiter (exact, case-sensitive; empty pieces kept), as texts;
// rows with fewer pieces are padded with empty values.
FormulaArray splitIntoCells(const QStringList& rowPieces, const QString& columnDelimiter);
// CHOOSEROWS: the rows at the 1-based indexes, in argument order; an index
// past the last row gives a row of empty values; an
// index below 1 gives #VALUE!.
ArgResult<FormulaArray> pickRows(const FormulaArray& rows, const QList<qint64>& indexes);
// RIGHT: the last `count` user-perceived characters; a negative count gives
// #VALUE!.
ArgResult<QString> rightCharacters(const QString& text, qint64 count);

} // namespace ValueFilters
