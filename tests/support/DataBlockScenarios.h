#pragma once

#include "editor/EditorState.h"
#include "model/LumeraDocument.h"
#include "support/LedgerRows.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <functional>
#include <optional>

// The data commands run from a selection on a sheet "Data", with a sheet
// "Summary" reading it: written once, for the editor's tests (the block each
// selection finds, and the command's result) and the window's (the same
// command through its menus and dialogs).
struct DataBlockScenario {
    enum class Command { SortAscending, Subtotals, PivotTable, RemoveDuplicates };

    Command command;
    const char* name;
    QList<QStringList> rows; // "Data" from A1; a text from "=" is a formula
    QString summary;         // Summary!A1
    CellPosition anchor;     // the selection: this cell, or the range to `end`
    std::optional<CellPosition> end;
    QRect block; // the block found for the command (columns x, rows y)
    bool header; // its first row is a header
};

inline const QList<DataBlockScenario>& dataBlockScenarios() {
    using Command = DataBlockScenario::Command;
    static const QList<DataBlockScenario> scenarios{
        // A quick sort from a text cell: the Total and Average below an empty
        // row stay out of the block.
        {Command::SortAscending,
         "quick sort from a text cell",
         {{"Name", "Score", "Code"},
          {"Eve", "40", "e"},
          {"Bob", "20", "b"},
          {"Dan", "30", "d"},
          {"Ann", "10", "a"},
          {"Cy", "50", "c"},
          {},
          {"Total", "=SUM(B2:B6)"},
          {"Average", "=AVERAGE(B2:B6)"}},
         QStringLiteral("=Data!B8"),
         {0, 2}, // A3
         std::nullopt,
         QRect(QPoint(0, 0), QPoint(2, 5)),
         true},
        // Subtotals and the pivot from one cell of the ledger: the blank rows
        // and the Total stay out of the block.
        {Command::Subtotals, "subtotals from one cell", ledgerRows(), QStringLiteral("=Data!C12"),
         {1, 3}, // B4
         std::nullopt, QRect(QPoint(0, 0), QPoint(3, 8)), true},
        {Command::PivotTable, "pivot from one cell", ledgerRows(), QStringLiteral("=Data!C12"),
         {1, 3}, // B4
         std::nullopt, QRect(QPoint(0, 0), QPoint(3, 8)), true},
        // Remove Duplicates from two of three columns: the selection is the
        // block, and the tool offers to expand it to the Code beside it; the
        // notes and their copy lie beyond empty columns.
        {Command::RemoveDuplicates,
         "remove duplicates from a selection",
         {{"Name", "Score", "Code", "", "Notes", "", "Copy"},
          {"ann", "1", "a", "", "n1", "", "c1"},
          {"bob", "2", "b", "", "n2", "", "c2"},
          {"ann", "1", "a", "", "n3", "", "c3"},
          {"cy", "3", "c", "", "n4", "", "c4"},
          {"bob", "2", "b", "", "n5", "", "c5"},
          {"dan", "4", "d", "", "n6", "", "c6"},
          {"cy", "3", "c", "", "n7", "", "c7"},
          {"ann", "1", "a", "", "n8", "", "c8"},
          {},
          {"Total", "=SUM(B2:B9)"}},
         QStringLiteral("=Data!B11"),
         {0, 0}, // A1:B9
         CellPosition{1, 8},
         QRect(QPoint(0, 0), QPoint(1, 8)),
         true},
    };
    return scenarios;
}

inline const DataBlockScenario& dataBlockScenario(DataBlockScenario::Command command) {
    for (const DataBlockScenario& scenario : dataBlockScenarios())
        if (scenario.command == command)
            return scenario;
    std::abort(); // every command has its scenario
}

// The commands that move rows, from each entry point and each shape of
// selection, on the ledger with a note beside every line (column F, past the
// empty E) and a Summary reading its Total (A1) and the East lines (B1):
// written once for the editor's tests and the window's.
struct RowMoveCase {
    enum class Entry { QuickAscending, QuickDescending, SortDialog, Subtotals };
    enum class Shape {
        OneCell,        // C3
        PartOfColumn,   // C2:C9, dragged
        ColumnHeader,   // column C, its header clicked
        SeveralColumns, // B2:C9, narrower than the block A1:D9
        WholeBlock,     // A1:D9
        WholeRows,      // rows 1 to 9, by their headers
        FilterOn,       // C2:C9 with a filter showing East and West only
    };

    Entry entry;
    Shape shape;
    DataBesideAnswer answer; // to the question, when it is asked
    QRect asked;             // the selection the question names; null: not asked
    QRect moved;             // the cells that move as whole lines; null: nothing moves
};

// The ledger of these cases: ledgerRows() with a note per line in column F.
inline QList<QStringList> rowMoveLedger() {
    QList<QStringList> rows = ledgerRows();
    for (int r = 1; r <= 8; ++r)
        rows[r] << QString() << QStringLiteral("n%1").arg(r);
    return rows;
}

// The shape's selection on a sheet of `rows` x `cols`: its anchor (the
// current cell, whose column is the sort's key) and its other corner.
inline std::pair<CellPosition, std::optional<CellPosition>> rowMoveSelection(RowMoveCase::Shape shape, int rows,
                                                                             int cols) {
    using Shape = RowMoveCase::Shape;
    switch (shape) {
    case Shape::OneCell:
        return {{2, 2}, std::nullopt};
    case Shape::PartOfColumn:
    case Shape::FilterOn:
        return {{2, 1}, CellPosition{2, 8}};
    case Shape::ColumnHeader:
        return {{2, 0}, CellPosition{2, rows - 1}};
    case Shape::SeveralColumns:
        return {{1, 1}, CellPosition{2, 8}};
    case Shape::WholeBlock:
        return {{0, 0}, CellPosition{3, 8}};
    case Shape::WholeRows:
        return {{0, 0}, CellPosition{cols - 1, 8}};
    }
    return {{0, 0}, std::nullopt};
}

inline QString rowMoveCaseName(const RowMoveCase& c) {
    static const char* entries[] = {"quick sort ascending", "quick sort descending", "sort dialog", "subtotals"};
    static const char* shapes[] = {"one cell",    "part of a column", "a column by its header", "several columns",
                                   "whole block", "whole rows",       "filter on"};
    static const char* answers[] = {"extend", "current selection", "cancel"};
    QString name = QStringLiteral("%1, %2").arg(QLatin1String(entries[int(c.entry)]), QLatin1String(shapes[int(c.shape)]));
    if (!c.asked.isNull())
        name += QStringLiteral(", ") + QLatin1String(answers[int(c.answer)]);
    return name;
}

inline const QList<RowMoveCase>& rowMoveCases() {
    using E = RowMoveCase::Entry;
    using S = RowMoveCase::Shape;
    const DataBesideAnswer extend = DataBesideAnswer::Extend;
    const DataBesideAnswer keep = DataBesideAnswer::Selection;
    const DataBesideAnswer cancel = DataBesideAnswer::Cancel;
    const QRect none;
    const QRect lines(QPoint(0, 1), QPoint(3, 8));     // A2:D9, whole lines
    const QRect rows(QPoint(0, 1), QPoint(25, 8));     // rows 2 to 9, every column
    const QRect amounts(QPoint(2, 1), QPoint(2, 8));   // C2:C9
    const QRect twoColumns(QPoint(1, 1), QPoint(2, 8)); // B2:C9
    const QRect header(QPoint(2, 0), QPoint(2, 8));    // C1:C9
    // Subtotals move the block's lines whatever the answer: every line's
    // cells stay on one row.
    static const QList<RowMoveCase> cases{
        {E::QuickAscending, S::OneCell, extend, none, lines},
        {E::QuickAscending, S::PartOfColumn, extend, amounts, lines},
        {E::QuickAscending, S::PartOfColumn, keep, amounts, amounts},
        {E::QuickAscending, S::PartOfColumn, cancel, amounts, none},
        {E::QuickAscending, S::ColumnHeader, extend, header, lines},
        {E::QuickAscending, S::ColumnHeader, keep, header, amounts},
        {E::QuickAscending, S::SeveralColumns, extend, twoColumns, lines},
        {E::QuickAscending, S::SeveralColumns, keep, twoColumns, twoColumns},
        {E::QuickAscending, S::WholeBlock, extend, none, lines},
        {E::QuickAscending, S::WholeRows, extend, none, rows},
        {E::QuickAscending, S::FilterOn, extend, amounts, lines},
        {E::QuickDescending, S::OneCell, extend, none, lines},
        {E::QuickDescending, S::PartOfColumn, extend, amounts, lines},
        {E::QuickDescending, S::ColumnHeader, extend, header, lines},
        {E::QuickDescending, S::SeveralColumns, keep, twoColumns, twoColumns},
        {E::QuickDescending, S::WholeBlock, extend, none, lines},
        {E::QuickDescending, S::WholeRows, extend, none, rows},
        {E::QuickDescending, S::FilterOn, extend, amounts, lines},
        {E::SortDialog, S::OneCell, extend, none, lines},
        {E::SortDialog, S::PartOfColumn, extend, amounts, lines},
        {E::SortDialog, S::PartOfColumn, keep, amounts, amounts},
        {E::SortDialog, S::PartOfColumn, cancel, amounts, none},
        {E::SortDialog, S::ColumnHeader, extend, header, lines},
        {E::SortDialog, S::SeveralColumns, extend, twoColumns, lines},
        {E::SortDialog, S::WholeBlock, extend, none, lines},
        {E::SortDialog, S::WholeRows, extend, none, rows},
        {E::SortDialog, S::FilterOn, extend, amounts, lines},
        {E::Subtotals, S::OneCell, extend, none, lines},
        {E::Subtotals, S::PartOfColumn, extend, amounts, lines},
        {E::Subtotals, S::PartOfColumn, keep, amounts, lines},
        {E::Subtotals, S::PartOfColumn, cancel, amounts, none},
        {E::Subtotals, S::ColumnHeader, extend, header, lines},
        {E::Subtotals, S::SeveralColumns, keep, twoColumns, lines},
        {E::Subtotals, S::WholeBlock, extend, none, lines},
        {E::Subtotals, S::WholeRows, extend, none, rows},
        {E::Subtotals, S::FilterOn, extend, amounts, lines},
    };
    return cases;
}

// What went wrong in `doc` after the case ran on rowMoveLedger() (empty:
// nothing). `hides` tells the rows the filter hides after it. Sorts: the
// moved cells hold the lines they held (restricted to their columns), in the
// key's order with empty keys last; every other cell is as it was.
// Subtotals: each line is whole on its row (its code in D tells it), notes
// outside the moved columns keep their rows, and the grand total is there.
inline QStringList rowMoveProblems(const LumeraDocument& doc, const RowMoveCase& c,
                                   const std::function<bool(int row)>& hides) {
    QStringList problems;
    const QList<QStringList> ledger = rowMoveLedger();
    const Sheet& data = doc.sheets[0];
    const auto was = [&](int row, int col) {
        return row < ledger.size() && col < ledger[row].size() ? ledger[row][col] : QString();
    };
    // As typed: a formula by its text, so it compares with the ledger's.
    const auto now = [&](int row, int col) {
        const Cell& cell = data.cellAt(row, col);
        return cell.hasFormula() ? u'=' + cell.formula() : cell.displayValue();
    };
    const auto where = [](int row, int col) { return CellAddress{col, row}.label(); };
    const int width = 7;
    const int key = rowMoveSelection(c.shape, data.rowCount(), data.columnCount()).first.col;
    const bool sort = c.entry != RowMoveCase::Entry::Subtotals;

    if (c.moved.isNull() || sort) {
        // Outside the moved cells nothing changed; inside, each row is one
        // of the lines the cells held.
        QList<QStringList> lines;
        for (int r = c.moved.top(); !c.moved.isNull() && r <= c.moved.bottom(); ++r) {
            QStringList line;
            for (int col = c.moved.left(); col <= std::min(c.moved.right(), width - 1); ++col)
                line << was(r, col);
            lines << line;
        }
        for (int r = 0; r < 14; ++r) {
            QStringList line;
            for (int col = 0; col < width; ++col) {
                if (!c.moved.isNull() && c.moved.contains(col, r)) {
                    line << now(r, col);
                    continue;
                }
                if (now(r, col) != was(r, col))
                    problems << QStringLiteral("%1 is %2, was %3").arg(where(r, col), now(r, col), was(r, col));
            }
            if (!line.isEmpty() && !lines.removeOne(line))
                problems << QStringLiteral("row %1 holds no line of the block: %2").arg(r + 1).arg(line.join(u'|'));
        }
        // The key's order, empty keys last either way.
        const bool descending = c.entry == RowMoveCase::Entry::QuickDescending;
        for (int r = c.moved.top(); !c.moved.isNull() && r < c.moved.bottom(); ++r) {
            const QString a = now(r, key);
            const QString b = now(r + 1, key);
            bool ordered = true;
            if (a.isEmpty() || b.isEmpty()) {
                ordered = b.isEmpty();
            } else {
                bool na = false;
                bool nb = false;
                const double x = a.toDouble(&na);
                const double y = b.toDouble(&nb);
                const int order = na && nb ? (x < y ? -1 : x > y ? 1 : 0) : a.compare(b, Qt::CaseInsensitive);
                ordered = descending ? order >= 0 : order <= 0;
            }
            if (!ordered)
                problems << QStringLiteral("%1 (%2) before %3 (%4)").arg(where(r, key), a, where(r + 1, key), b);
        }
    } else {
        // Subtotals: every line whole, found by its code.
        int found = 0;
        bool grand = false;
        for (int r = 1; r < 30; ++r) {
            if (now(r, 2) == u"180" && data.cellAt(r, 2).format().isBold)
                grand = true;
            const QString code = now(r, 3);
            if (code.isEmpty())
                continue;
            const qsizetype line = std::find_if(ledger.begin(), ledger.end(),
                                                [&](const QStringList& l) { return l.size() > 3 && l[3] == code; }) -
                                   ledger.begin();
            if (line >= ledger.size()) {
                problems << QStringLiteral("%1 holds %2").arg(where(r, 3), code);
                continue;
            }
            ++found;
            for (int col = 0; col <= std::min(c.moved.right(), width - 1); ++col)
                if (now(r, col) != was(int(line), col))
                    problems << QStringLiteral("%1 is %2 beside code %3").arg(where(r, col), now(r, col), code);
        }
        if (found != 8)
            problems << QStringLiteral("%1 lines found").arg(found);
        if (!grand)
            problems << QStringLiteral("no bold 180 in column C");
        for (int r = 1; c.moved.right() < 5 && r <= 8; ++r)
            if (now(r, 5) != was(r, 5))
                problems << QStringLiteral("%1 is %2, was %3").arg(where(r, 5), now(r, 5), was(r, 5));
    }

    // A filter hides the same lines.
    if (c.shape == RowMoveCase::Shape::FilterOn && !c.moved.isNull()) {
        for (int r = 1; r < 30; ++r) {
            if (now(r, 3).isEmpty())
                continue;
            const QString region = now(r, 0);
            if (hides(r) != (region != u"East" && region != u"West"))
                problems << QStringLiteral("row %1 (%2) %3").arg(r + 1).arg(region, hides(r) ? "hidden" : "shown");
        }
    }

    // The Summary reads the Total (180, or with Subtotals as much again as the
    // summary rows inserted inside its range); the East lines total 70 while
    // lines stay whole.
    const Sheet& summary = doc.sheets[1];
    QString total;
    for (int r = 0; r < 40; ++r)
        if (data.cellAt(r, 0).displayValue() == u"Total")
            total = data.cellAt(r, 2).displayValue();
    if (summary.cellAt(0, 0).displayValue() != total || (sort && total != u"180"))
        problems << QStringLiteral("Summary!A1 is %1, the Total %2").arg(summary.cellAt(0, 0).displayValue(), total);
    const bool whole = c.moved.isNull() || !sort || (c.moved.left() == 0 && c.moved.right() >= 3);
    if (whole && summary.cellAt(0, 1).displayValue() != u"70")
        problems << QStringLiteral("Summary!B1 is ") + summary.cellAt(0, 1).displayValue();
    return problems;
}

// Summary!A1 and B1 of the cases.
inline QString rowMoveSummaryTotal() {
    return QStringLiteral("=Data!C12");
}
inline QString rowMoveSummaryEast() {
    return QStringLiteral("=SUMIF(Data!A2:A9,\"East\",Data!C2:C9)");
}
