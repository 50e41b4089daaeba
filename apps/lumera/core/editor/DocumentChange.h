#pragma once

#include <QRect>
#include <QUuid>

// What one action changed in a document, so views repaint and recalculate only
// that: the cells of one sheet (columns as x, rows as y), one whole sheet, or
// the workbook. `edited` is false for changes that are not the user's edits
// (growing the grid while scrolling, the first recalculation of a window):
// they do not mark the document modified.
struct DocumentChange {
    QUuid sheetId; // null: the workbook
    QRect cells;   // empty: the whole sheet
    bool edited = true;

    static DocumentChange workbook() { return {}; }
    static DocumentChange sheet(const QUuid& id) { return {id, {}, true}; }
    static DocumentChange cellRange(const QUuid& id, const QRect& cells) { return {id, cells, true}; }
    // A sheet of `rowsBefore` by `columnsBefore` grown to `rows` by `columns`:
    // the empty cells it gains, not an edit. Views of the cells it had (a
    // chart's series) stay as they are. A sheet that gains nothing is
    // reported whole.
    static DocumentChange grown(const QUuid& id, int rowsBefore, int columnsBefore, int rows, int columns);
    DocumentChange& notEdited() {
        edited = false;
        return *this;
    }

    bool isWorkbook() const { return sheetId.isNull(); }
    bool isWholeSheet() const { return !sheetId.isNull() && cells.isEmpty(); }
    // The smallest change that covers both.
    DocumentChange merged(const DocumentChange& other) const;
    bool operator==(const DocumentChange&) const = default;
};
