#include "io/xlsx/XlsxRange.h"

#include "model/LumeraDocument.h"

namespace {

int clampCol(int c) {
    return qBound(0, c, kMaxColumns - 1);
}
int clampRow(int r) {
    return qBound(0, r, kMaxRows - 1);
}

} // namespace

XlsxRange XlsxRange::of(int col1, int row1, int col2, int row2) {
    return {clampCol(qMin(col1, col2)), clampRow(qMin(row1, row2)), clampCol(qMax(col1, col2)),
            clampRow(qMax(row1, row2))};
}

QString XlsxRange::cell(int col, int row) {
    return LumeraDocument::columnLetter(clampCol(col)) + QString::number(clampRow(row) + 1);
}

QString XlsxRange::absoluteCell(int col, int row) {
    return u'$' + LumeraDocument::columnLetter(clampCol(col)) + u'$' + QString::number(clampRow(row) + 1);
}

QString XlsxRange::absolute() const {
    if (startCol == endCol && startRow == endRow)
        return absoluteCell(startCol, startRow);
    return absoluteCell(startCol, startRow) + u':' + absoluteCell(endCol, endRow);
}

std::optional<std::pair<CellPosition, CellPosition>> XlsxRange::firstArea(const QString& references) {
    const QStringList areas = references.split(u' ', Qt::SkipEmptyParts);
    if (areas.isEmpty())
        return std::nullopt;
    const QStringList ends = areas.first().split(u':', Qt::SkipEmptyParts);
    if (ends.isEmpty())
        return std::nullopt;
    const auto start = LumeraDocument::parseCellRef(ends[0]);
    if (!start)
        return std::nullopt;
    const auto end = ends.size() > 1 ? LumeraDocument::parseCellRef(ends[1]) : std::nullopt;
    return std::make_pair(*start, end.value_or(*start));
}
