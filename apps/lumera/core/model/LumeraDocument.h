#pragma once

#include "model/Cell.h"
#include "model/ExternalBook.h"
#include "model/Sheet.h"
#include "model/SheetRecords.h"

#include <QHashFunctions>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <compare>
#include <optional>

// A zero-based column and row on one sheet; the editor's cell address. Ordered
// row first, so sorted positions run row by row.
struct CellPosition {
    int col = 0;
    int row = 0;
    bool operator==(const CellPosition&) const = default;
    std::strong_ordering operator<=>(const CellPosition& other) const {
        if (const auto c = row <=> other.row; c != 0)
            return c;
        return col <=> other.col;
    }
    // Column letters and the one-based row: (27, 9) is "AB10".
    QString label() const;
};

// The rectangle two corners span, in either order (columns as x, rows as y).
// QRect::normalized() is no substitute: it is off by one for reversed corners.
inline QRect cellSpan(const CellPosition& a, const CellPosition& b) {
    return QRect(QPoint(std::min(a.col, b.col), std::min(a.row, b.row)),
                 QPoint(std::max(a.col, b.col), std::max(a.row, b.row)));
}

inline size_t qHash(const CellPosition& p, size_t seed = 0) {
    return qHashMulti(seed, p.col, p.row);
}

// The workbook: its sheets in tab order and the workbook-level records.
// A value type; sheets share their cell storage copy-on-write.
class LumeraDocument {
public:
    using Sheet = ::Sheet;
    using Cell = ::Cell;

    int changeCount = 0;
    QList<Sheet> sheets;
    QList<NamedRange> namedRanges;
    QList<Scenario> scenarios;
    bool isWorkbookProtected = false;
    std::optional<PasswordVerifier> workbookPassword; // never the password itself
    // The workbook's own default font, as its file gave it; cells without a
    // font of their own use it. None: the files' usual Calibri 11.
    std::optional<QString> defaultFontName;
    std::optional<double> defaultFontSize;
    // Dates count from 1 January 1904 (serial 0) instead of 30 December 1899,
    // as the workbook's file says.
    bool date1904 = false;
    // The sheet a window shows first, as the file saved it; a save writes the
    // window's active sheet here so that the file reopens on it.
    int activeSheet = 0;
    // What the file this workbook was read from holds that the workbook does
    // not keep as the file has it (charts of a kind it does not draw,
    // pictures, damaged optional parts), in words a user reads: the open's
    // note names them, and a save over that file asks first. Empty for a
    // workbook made here.
    QStringList notKept;
    // What the open says beside that, in words a user reads ("12 formulas
    // read other workbooks; their last values are kept"); nothing is lost by
    // a save. Empty for a workbook made here.
    QStringList notes;
    // The workbooks formulas read, [1] first (see ExternalBook).
    QList<ExternalBook> externalBooks;
    // The size of the file this workbook was read from, 0 for one made here:
    // what its formulas may fill and calculate is budgeted by it (InputBudget).
    qint64 inputBytes = 0;
    // The cells its reader made of that file (array areas filled included):
    // they come out of the same allowance as the cells its formulas spill.
    qint64 inputCells = 0;
    // Formulas a stopped recalculation left not calculated hold the values
    // they showed before: a save asks other programs to calculate on open.
    bool calculationIncomplete = false;

    // A new workbook: one "Sheet 1" of 500 rows and 26 columns.
    LumeraDocument();
    // A workbook of exactly these sheets (none: one new "Sheet 1").
    explicit LumeraDocument(QList<Sheet> sheets);

    static Sheet newSheet(const QString& name = QStringLiteral("Sheet 1"), int rows = 500, int cols = 26);

    // Grows the sheet's grid to at least rows x cols; never shrinks. Refuses
    // (returns false) a missing sheet or a size beyond the grid limits.
    bool ensureGridSize(int sheetIndex, int rows, int cols);

    // Column letters: 0 -> "A", 25 -> "Z", 26 -> "AA", 16383 -> "XFD"; an index
    // outside 0..16383 has no letters (empty text).
    static QString columnLetter(int index);
    // The inverse, case-insensitive: -1 for anything but 1-3 letters A-Z up to XFD.
    static int columnIndex(QStringView letters);
    // The lenient reader for typed references ("B3", "$b$3", "3B"): letters and
    // digits are picked out wherever they stand. None for no letters or digits,
    // row 0, letters outside A-Z, or anything past XFD1048576.
    static std::optional<CellPosition> parseCellRef(QStringView text);
    // The same reader with its verdict on what is no cell: a reference past the
    // grid's limits (more than three letters, past XFD or row 1,048,576) is
    // still a reference, so a tool can say it is out of range. No letters or
    // digits, row 0, letters outside A-Z, digits other than 0-9 and a row past
    // 64 bits are no reference.
    struct TypedReference {
        std::optional<CellPosition> cell; // inside the grid's limits
        bool pastGrid = false;
        bool isReference() const { return cell || pastGrid; }
    };
    static TypedReference readTypedReference(QStringView text);
    // "A1"-style label of a zero-based position.
    static QString cellLabel(int col, int row) { return columnLetter(col) + QString::number(row + 1); }
};
