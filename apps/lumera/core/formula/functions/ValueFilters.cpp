/*
 * Stateless steps that test, count, split and pick values from their arguments alone; a bad index
 * or count comes back as an InvalidValue error in place of the result.
 */
#include "formula/functions/ValueFilters.h"

#include "model/TextUnits.h"

namespace ValueFilters {

bool isFilled(const ValueView& v) {
    return !v.isEmpty();
}

// Not the opposite of isFilled: a text of zero length passes both tests.
bool isBlank(const ValueView& v) {
    return v.isEmpty() || (v.type() == FormulaValue::Type::Text && v.textValue().isEmpty());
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
    QList<FormulaRow> rows;
    rows.reserve(rowPieces.size());
    for (const QString& piece : rowPieces) {
        FormulaRow row;
        // An empty delimiter keeps the piece as one cell; handing it to split would cut between
        // all the characters.
        const QStringList cells =
            columnDelimiter.isEmpty() ? QStringList{piece} : piece.split(columnDelimiter, Qt::KeepEmptyParts);
        for (const QString& cell : cells)
            row.append(FormulaValue(cell));
        rows.append(row);
    }
    return FormulaArray::fromRows(rows);
}

ArgResult<FormulaArray> pickRows(const FormulaArray& rows, const QList<qint64>& indexes) {
    FormulaArray out(indexes.size(), rows.columnCount());
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        const qint64 index = indexes[i];
        if (index < 1)
            return FormulaError::InvalidValue;
        // A larger index leaves row i of the output as constructed, so the rows after it keep
        // their places.
        if (index <= rows.rowCount()) {
            for (qsizetype c = 0; c < rows.columnCount(); ++c)
                out.set(i, c, rows.at(qsizetype(index - 1), c));
        }
    }
    return out;
}

ArgResult<QString> rightCharacters(const QString& text, qint64 count) {
    if (count < 0)
        return FormulaError::InvalidValue;
    const qsizetype length = TextUnits::graphemeCount(text);
    // Returning here leaves length - count at 1 or more below, counted in graphemes so that no
    // cluster is cut.
    if (count >= length)
        return text;
    return text.mid(TextUnits::graphemeOffset(text, length - qsizetype(count)));
}

} // namespace ValueFilters
