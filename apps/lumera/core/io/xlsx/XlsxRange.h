#pragma once

#include "model/LumeraDocument.h"
#include "model/SheetRecords.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// A rectangle of cells as an XLSX package writes it: corners ordered and
// kept inside the grid (A1 to XFD1048576), zero-based and inclusive.
struct XlsxRange {
    int startCol = 0;
    int startRow = 0;
    int endCol = 0;
    int endRow = 0;

    static XlsxRange of(int col1, int row1, int col2, int row2);

    // "B2" and "B2:C3" (always both corners); "$B$2" and "$B$2:$C$3", and a
    // range of whole columns or rows as such ("$E:$E", "$2:$3").
    static QString cell(int col, int row);
    static QString absoluteCell(int col, int row);
    QString text() const { return cell(startCol, startRow) + u':' + cell(endCol, endRow); }
    QString absolute() const;
    QString topLeft() const { return cell(startCol, startRow); }

    // The first area of a file's reference list ("A1:A10 C1:C10" -> A1:A10)
    // as its corners, as written; the end is the start for a single cell or
    // an end that does not read. Whole columns ("E:E") and rows ("3:3") span
    // the grid.
    static std::optional<std::pair<CellPosition, CellPosition>> firstArea(const QString& references);
    // Every area of a reference list that reads, corners ordered, in the
    // list's order ("A1:A3 C1:C3" -> A1:A3, C1:C3).
    static QList<RuleRange> areas(const QString& references);
    // A list of ranges as a file's "sqref" holds them, separated by spaces.
    template <typename Range> static QString list(const QList<Range>& ranges) {
        QStringList out;
        for (const Range& r : ranges)
            out.append(of(r.startCol, r.startRow, r.endCol, r.endRow).text());
        return out.join(u' ');
    }
};
