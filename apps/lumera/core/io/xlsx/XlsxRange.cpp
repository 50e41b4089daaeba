/*
 * Converts between reference text and zero-based cell coordinates held within the sheet's limits.
 * Text is built by cell, absoluteCell and absolute, which add one to rows. Parsing goes through
 * areaOf, which keeps the corners in their written order; firstArea hands them on like that, while
 * areas passes them through XlsxRange::of to sort and clamp them.
 */
#include "io/xlsx/XlsxRange.h"

#include "model/LumeraDocument.h"

#include <algorithm>

namespace {

int clampCol(int c) {
    return qBound(0, c, kMaxColumns - 1);
}
int clampRow(int r) {
    return qBound(0, r, kMaxRows - 1);
}

} // namespace

// Takes any two opposite corners: of(3, 5, 1, 2) gives columns 1 to 3 and rows 2 to 5. Coordinates
// off the sheet are moved to its nearest edge.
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
    // Columns 1 to 3 over all rows give "$B:$D". The test on the columns keeps the whole sheet out
    // of this form, so it is written as rows by the next branch.
    if (startRow == 0 && endRow == kMaxRows - 1 && (startCol > 0 || endCol < kMaxColumns - 1))
        return u'$' + LumeraDocument::columnLetter(startCol) + QStringLiteral(":$") +
               LumeraDocument::columnLetter(endCol);
    if (startCol == 0 && endCol == kMaxColumns - 1)
        return QStringLiteral("$%1:$%2").arg(startRow + 1).arg(endRow + 1);
    if (startCol == endCol && startRow == endRow)
        return absoluteCell(startCol, startRow);
    return absoluteCell(startCol, startRow) + u':' + absoluteCell(endCol, endRow);
}

namespace {

// A whole column ("E", "$E") or row ("3") as an area's end: its index, or -1.
int columnOnly(QStringView end) {
    if (end.startsWith(u'$'))
        end = end.mid(1);
    // The empty check must come first: any_of finds nothing wrong in an empty text, which would
    // otherwise reach columnIndex.
    return end.isEmpty() || std::any_of(end.begin(), end.end(), [](QChar c) { return !c.isLetter(); })
               ? -1
               : LumeraDocument::columnIndex(end);
}

int rowOnly(QStringView end) {
    if (end.startsWith(u'$'))
        end = end.mid(1);
    bool ok = false;
    const int row = end.toInt(&ok);
    // Rows count from 1 in the text, so "$3" gives 2, while "0" and "B2" give -1.
    return ok && row >= 1 && row <= kMaxRows ? row - 1 : -1;
}

// One area of a reference list ("B2:C3", "B2", "E:G", "3:5") as its corners as written.
std::optional<std::pair<CellPosition, CellPosition>> areaOf(const QString& area) {
    const QStringList ends = area.split(u':', Qt::SkipEmptyParts);
    if (ends.isEmpty())
        return std::nullopt;
    // Whole columns ("E:G") and whole rows ("3:5").
    if (ends.size() == 2) {
        // Both ends must be of the same kind: "E:G" becomes columns 4 to 6 over all rows, while a
        // mix such as "E:3" falls through to the cell parser.
        if (const int a = columnOnly(ends[0]), b = columnOnly(ends[1]); a >= 0 && b >= 0)
            return std::make_pair(CellPosition{a, 0}, CellPosition{b, kMaxRows - 1});
        if (const int a = rowOnly(ends[0]), b = rowOnly(ends[1]); a >= 0 && b >= 0)
            return std::make_pair(CellPosition{0, a}, CellPosition{kMaxColumns - 1, b});
    }
    const auto start = LumeraDocument::parseCellRef(ends[0]);
    if (!start)
        return std::nullopt;
    const auto end = ends.size() > 1 ? LumeraDocument::parseCellRef(ends[1]) : std::nullopt;
    // A single cell, or an area whose second end cannot be parsed, has its start as both corners.
    return std::make_pair(*start, end.value_or(*start));
}

} // namespace

std::optional<std::pair<CellPosition, CellPosition>> XlsxRange::firstArea(const QString& references) {
    const QStringList areas = references.split(u' ', Qt::SkipEmptyParts);
    if (areas.isEmpty())
        return std::nullopt;
    // Only the first area counts: if it cannot be read the result is empty, even when later ones
    // could be.
    return areaOf(areas.first());
}

QList<RuleRange> XlsxRange::areas(const QString& references) {
    QList<RuleRange> out;
    for (const QString& area : references.split(u' ', Qt::SkipEmptyParts)) {
        // Unreadable areas are skipped, so the list can be shorter than the text suggests, or
        // empty.
        if (const auto corners = areaOf(area)) {
            const XlsxRange r = of(corners->first.col, corners->first.row, corners->second.col, corners->second.row);
            out.append({r.startCol, r.startRow, r.endCol, r.endRow});
        }
    }
    return out;
}
