#pragma once

#include "editor/CellAccess.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

struct EditorContext;

// One key of a sort: a column and its direction.
struct SortKey {
    int column = 0;
    bool ascending = true;
};

// Reordering the rows of the active sheet: the quick sort by the current
// cell's column (a header row guessed) and the multi-key sort of the sort
// dialog (up to three keys, a header switch, a case switch). The cells of the
// block's columns move through RowMoves with their formats, comments,
// drop-downs and per-cell rules, the cells beside the block stay; a formula's
// relative references move by the distance its row moved. Ascending puts
// numbers by value before texts, texts in the user's collation, then FALSE
// and TRUE, then errors (the order of comparisons); descending is the exact
// reverse, except that rows with an empty key go last either way; rows whose
// keys tie keep their order. Each sort is one undo step ("Sort"), recalculates
// the sheet, and is refused on a protected sheet that does not allow sorting
// when the rows hold a locked cell. Merged cells move with their rows; a sort
// whose rows cut through merged cells, or hold merged cells of different
// heights, is refused with a message (dialogs.commandRefusal), and merged
// blocks of one height move as blocks. An array formula of one row moves with
// its row; one of several rows spanning all the sorted rows stays over its
// range while the rows beside it move; a sort that would cut an array apart,
// or that reads a key from one of several rows, is refused with a message
// naming its range (ArrayRanges).
class SortCommands {
public:
    explicit SortCommands(const std::shared_ptr<EditorContext>& context);

    // Both sorts work on the selected rows when several cells are selected,
    // else on the block of cells around the current cell (down to its first
    // empty row); rows and columns outside never move. A selection with data
    // beside it in its block is first extended to the block, or kept, as the
    // user answers (DataBesideQuestion).
    //
    // Sorts by the current cell's column. The block's first row stays as a
    // header when it holds text over a row holding a number (DataBlock);
    // the rows run to the block's last row holding anything.
    void sortColumn(bool ascending);
    // Asked before the sort dialog opens (DataBesideQuestion); false: it stays shut.
    bool multiSortMayOpen();
    // The rows the multi-key sort works on: the block's, its first row the
    // header when the header switch is on, down to its last row with content;
    // the columns offered as keys are the block's.
    struct Area {
        std::optional<int> headerRow;
        int first = 0;
        int last = 0;
        int leftCol = 0;
        int rightCol = 0;
    };
    Area multiSortArea() const;
    // The dialog opens with the header switch on the block's header guess,
    // as the quick sort takes it, and the first key on the current cell's column.
    void multiSortOnAppear();
    // Sorts the area's rows by the dialog's keys (a column below 0 is no key).
    void performMultiSort();

    // Why the multi-key sort would be refused (locked cells of a protected
    // sheet that does not allow sorting), or none.
    std::optional<QString> multiSortBlocker() const;

    // Sorts rows first..last of the active sheet by `keys`: the cells of
    // columns left..right move, those beside them stay (whole rows by default).
    void sortRows(int first, int last, const QList<SortKey>& keys, bool caseSensitive, int left = 0,
                  int right = kMaxColumns - 1);

private:
    static bool mayReorder(const Sheet& sheet, int first, int last, int left, int right);

    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
