#pragma once

#include "io/ods/OdsDrawings.h"
#include "model/Cell.h"

#include <QList>
#include <QString>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A row as read, before it is placed in its table: what placing it needs.
// Rows read apart (a piece of the content parsed on another thread) are
// placed in order as if read where they stand.
struct OdsParsedRow {
    using CellRow = QList<Cell>;

    // What a piece of rows reads in place of the start or end tag of a row
    // group or header rows among its rows (OdsRowSplitter::takeEdgeTags):
    // a row of its own marked `edge`, spanning none.
    static constexpr std::string_view kEdgeElement = "piece-edge";
    static constexpr std::string_view kEdgeTag = "<piece-edge/>";

    // A merge or comment of the row being read, placed on every copy of the row.
    struct RowMerge {
        qint64 col = 0;
        qint64 colSpan = 1;
        qint64 rowSpan = 1;
    };

    struct ValidationRun {
        QString name;
        qint64 col = 0;
        qint64 count = 0;
    };

    // A matrix formula's area, from the cell that holds it.
    struct MatrixStart {
        qint64 col = 0;
        qint64 rows = 1;
        qint64 columns = 1;
    };

    CellRow cells;
    qint64 repeat = 1;
    qint64 contentCells = 0;
    qint64 styledCells = 0; // empty cells of a look of their own
    qint64 expandedSpaces = 0;
    qint64 cellElements = 0;
    QList<RowMerge> merges;
    QList<std::pair<qint64, QString>> comments;
    QList<ValidationRun> validations;
    QList<MatrixStart> matrices;
    qint64 text = 0;      // characters of the cells' texts and notes
    qint64 formulaCopyBytes = 0; // of formulas repeated across columns (see OdsReader::kMaxFormulaCopyBytes)
    qint64 sharedAt = -1; // the row its formulas were shared at, where they were, read apart
    double height = NAN;  // points, a height of its own
    bool optimalHeight = false; // the height is one worked out from the content
    bool hidden = false;
    OdsDrawings::Counts drawn = {}; // objects drawn over its cells
    bool edge = false; // no row: a tag between rows (kEdgeElement), with a repeat of 0
    // The formulas read as the one above them one row down, not translated:
    // their columns, ascending, and their file texts. Their cells hold a
    // stand-in until the row is placed and each takes the form of the cell
    // above, or its own text where that has none.
    std::vector<std::pair<qint64, std::string>> likeAbove = {};
};
