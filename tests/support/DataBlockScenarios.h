#pragma once

#include "model/LumeraDocument.h"
#include "support/LedgerRows.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdlib>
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
