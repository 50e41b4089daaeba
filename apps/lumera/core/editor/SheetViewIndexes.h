#pragma once

#include "editor/CellAddress.h"
#include "model/RowFilter.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

struct EditorContext;
struct RowColumnShift;
struct RowMoves;

// The editor's own records of the active sheet that are keyed by row or
// column (its widths, heights, hidden rows and columns, filter columns and
// comments), taken as a value so a command that moves rows or columns can
// move them too and its undo step can put them back.
struct SheetViewIndexes {
    QMap<int, double> columnWidths;
    QMap<int, double> rowHeights;
    QSet<int> hiddenColumns;
    QSet<int> hiddenRows;
    QMap<int, QSet<QString>> autoFilterValues;
    // The block the filter was turned on over, moved with its rows and columns.
    std::optional<RowFilter::Range> autoFilterRange;
    // True when the filter is on over another sheet: its columns and block stay put.
    bool filterElsewhere = false;
    // True when the filter is on over the active sheet.
    bool filterHere = false;
    QHash<CellAddress, QString> cellComments;
    QSet<int> autoFilterShownRows;
    // The sheet they are the records of.
    QUuid sheetId;

    static SheetViewIndexes of(const EditorContext& context);
    // Makes them the editor's, when their sheet is the active one (a sheet
    // that is not shown loads its records when it is).
    void applyTo(EditorContext& context) const;
    // Stores the filter's records with the active sheet `sheet` (as edited),
    // when the filter is on over it; none of the filter is left there when its
    // block is gone.
    void keepFilterIn(Sheet& sheet) const;
    // The records moved along a row or column insertion or deletion.
    SheetViewIndexes moved(const RowColumnShift& shift) const;
    // The records moved along rows a command rearranges (RowMoves): comments
    // of the moved cells, sizes and hidden rows with whole rows, and the
    // filter's block grown or shrunk by the rows inserted or deleted in it.
    SheetViewIndexes moved(const RowMoves& moves) const;
    // A restore function for an undo snapshot.
    std::function<void(EditorContext&)> restorer() const {
        return [saved = *this](EditorContext& context) { saved.applyTo(context); };
    }
};
