#include "formula/functions/ValueFilters.h"

#include "model/TextUnits.h"

namespace ValueFilters {

qint64 countNonEmpty(const QList<FormulaValue>& values) {
    qint64 n = 0;
    for (const FormulaValue& v : values) {
        if (!v.isEmpty())
            ++n;
    }
    return n;
}

qint64 countBlank(const QList<FormulaValue>& values) {
    qint64 n = 0;
    for (const FormulaValue& v : values) {
        if (v.isEmpty() || v.description().isEmpty())
            ++n;
    }
    return n;
}

QList<double> positiveNumbers(const QList<double>& numbers) {
    QList<double> out;
    for (double x : numbers) {
        if (x > 0)
            out.append(x);
    }
    return out;
}

qint64 countBelow(const QList<double>& numbers, double x) {
    qint64 n = 0;
    for (double v : numbers) {
        if (v < x)
            ++n;
    }
    return n;
}

FormulaArray splitIntoCells(const QStringList& rowPieces, const QString& columnDelimiter) {
    FormulaArray out;
    out.reserve(rowPieces.size());
    for (const QString& piece : rowPieces) {
        FormulaRow row;
        const QStringList cells =
            columnDelimiter.isEmpty() ? QStringList{piece} : piece.split(columnDelimiter, Qt::KeepEmptyParts);
        for (const QString& cell : cells)
            row.append(FormulaValue(cell));
        out.append(row);
    }
    return out;
}

ArgResult<FormulaArray> pickRows(const FormulaArray& rows, const QList<qint64>& indexes) {
    FormulaArray out;
    const qsizetype width = rows.isEmpty() ? 0 : rows.front().size();
    for (qint64 index : indexes) {
        if (index < 1)
            return FormulaError::InvalidValue;
        if (index <= rows.size())
            out.append(rows[qsizetype(index - 1)]);
        else
            out.append(FormulaRow(width));
    }
    return out;
}

ArgResult<QString> rightCharacters(const QString& text, qint64 count) {
    if (count < 0)
        return FormulaError::InvalidValue;
    const qsizetype length = TextUnits::graphemeCount(text);
    if (count >= length)
        return text;
    return text.mid(TextUnits::graphemeOffset(text, length - qsizetype(count)));
}

} // namespace ValueFilters
