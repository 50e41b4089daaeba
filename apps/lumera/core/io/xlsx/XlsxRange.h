#pragma once

#include <QString>

// A rectangle of cells as an XLSX package writes it: corners ordered and
// kept inside the grid (A1 to XFD1048576), zero-based and inclusive.
struct XlsxRange {
    int startCol = 0;
    int startRow = 0;
    int endCol = 0;
    int endRow = 0;

    static XlsxRange of(int col1, int row1, int col2, int row2);

    // "B2" and "B2:C3" (always both corners); "$B$2" and "$B$2:$C$3".
    static QString cell(int col, int row);
    static QString absoluteCell(int col, int row);
    QString text() const { return cell(startCol, startRow) + u':' + cell(endCol, endRow); }
    QString absolute() const;
    QString topLeft() const { return cell(startCol, startRow); }
};
