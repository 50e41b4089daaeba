#pragma once

#include "model/LumeraDocument.h"

#include <QList>
#include <QRect>
#include <optional>
#include <utility>
#include <vector>

// Rows of one sheet that a command rearranges (sort, subtotals, remove
// duplicates, deleting rows): the block of rows first..first+oldCount-1 is
// laid out anew as first..first+layout.size()-1, where the row placed at
// first+i is the one that stood at first+layout[i], or a new empty row where
// layout[i] is -1. Old rows missing from the layout are deleted; the rows
// below the block move by the change of its height.
//
// The move takes whole sheet rows, or only the cells of the columns
// leftCol..rightCol (a block's columns): then the cells beside them stay
// where they are, and the cells of those columns below the block move up or
// down by the change of its height, as cells shifted within their columns.
//
// What belongs to a moved cell goes with it: its contents, comment, and the
// data validations and per-cell conditional formats over it (a rule whose
// rows part splits into one rule per run of rows that stay together, a rule
// reaching past the moved columns into one rule per side). A formula that
// moves keeps reading its own row: its relative references move as far as
// the rows were reordered. Everything that names rows by position (names,
// formulas outside the moved rows, outline groups, charts, rules over a whole
// range) sees the deletions and insertions as a row edit would: a reference
// follows its row, one to a deleted row becomes "#REF!", and a span grows by
// the rows inserted inside it and shrinks by those deleted. With a column
// span only what lies within those columns moves; a range reaching past them
// keeps its rows. A reordering alone moves none of them. Row heights and
// hidden rows move only with whole rows.
struct RowMoves {
    int first = 0;
    int oldCount = 0;
    std::vector<int> layout;
    int leftCol = 0;
    int rightCol = kMaxColumns - 1;

    bool wholeRows() const { return leftCol <= 0 && rightCol >= kMaxColumns - 1; }
    // Whether columns a..b lie within the moved columns.
    bool covers(int a, int b) const { return std::min(a, b) >= leftCol && std::max(a, b) <= rightCol; }

    // What apply() changed: the sheets it rewrote (the moved sheet first) and
    // whether the workbook's names changed.
    struct Result {
        QList<int> sheets;
        bool namesChanged = false;
    };

    // This move as it is made on `sheet`: with nothing stored beside the
    // moved columns in the rows that move, whole rows move (so their heights
    // and hidden flags go with them, and ranges reaching past the columns
    // follow too).
    RowMoves settled(const Sheet& sheet) const;

    // Whether a merged cell of `sheet` reaches across the edge of the moved
    // columns in the rows that move: the move would tear it, so a command
    // refuses it.
    bool tearsMerge(const Sheet& sheet) const;

    // How the move meets the array formulas of more than one cell of `sheet`
    // (ArrayRanges). `cut`: the first one it would cut apart, reaching
    // across the edge of the moved columns or rows, or rows of it deleted,
    // inserted between or reordered. `held`: those of several rows whose
    // rows are exactly the ones a reordering alone (no row added or taken
    // out) moves: each stays where it is, over its range, while the rows
    // beside it move. Arrays whose rows move together, or go together, are
    // neither.
    struct Arrays {
        std::optional<QRect> cut;
        QList<QRect> held;
    };
    Arrays arrays(const Sheet& sheet) const;

    // Moves the rows of sheet `sheetIndex` and all that follows them. Results
    // move with their cells, but for the arrays held (see arrays()); the
    // caller refuses a move that cuts an array, and recalculates.
    Result apply(LumeraDocument& doc, int sheetIndex) const;

    // Where the rows go. By identity: the row a cell of the moved columns
    // stood in to the row it stands in now. By position: first the deleted
    // rows go and the rows after them close up, then the new rows come in and
    // push the rows after them down; the reordering between the two moves no
    // position.
    class Map {
    public:
        explicit Map(const RowMoves& moves);

        // Whether any position changes (a reordering alone moves none).
        bool positional() const { return m_deletes || m_inserts; }
        bool deletes() const { return m_deletes; }
        bool inserts() const { return m_inserts; }

        // The identity of a row: where the row that stood at `r` stands now.
        std::optional<int> rowOf(int r) const;
        bool inBlock(int r) const { return r >= m_first && r < m_first + m_old; }
        // A kept row of the block: its place among the kept rows before and
        // after the reordering.
        int rankBefore(int r) const { return m_keptBefore[size_t(r - m_first)]; }
        int rankAfter(int r) const { return m_rankOf[size_t(r - m_first)]; }

        // The two position maps: `Phase::Delete` then `Phase::Insert`; `Both`
        // composes them.
        enum class Phase { Delete, Insert, Both };
        std::optional<int> index(Phase phase, int r) const;
        // A span first..last; none when all its rows were deleted.
        std::optional<std::pair<int, int>> span(Phase phase, int a, int b) const;

    private:
        int m_first;
        int m_old;
        int m_new = 0;
        int m_kept = 0;
        bool m_deletes = false;
        bool m_inserts = false;
        std::vector<int> m_newOf;       // old offset -> new offset, -1 deleted
        std::vector<int> m_rankOf;      // old offset -> rank among the kept rows in the new order
        std::vector<int> m_placeOfRank; // that rank -> new offset
        std::vector<int> m_keptBefore;  // old offset -> kept rows above it
    };
};
