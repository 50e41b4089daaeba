#pragma once

#include <QList>
#include <QStringList>

// A ledger from A1: Region, Item, Amount and Code over eight lines (one
// without a region), two blank rows, and a Total under the amounts at row 12.
inline QList<QStringList> ledgerRows() {
    return {{"Region", "Item", "Amount", "Code"},
            {"West", "pens", "40", "w1"},
            {"East", "ink", "10", "e1"},
            {"North", "tape", "30", "n1"},
            {"East", "pads", "25", "e2"},
            {"", "misc", "5", "x1"},
            {"West", "clips", "15", "w2"},
            {"North", "glue", "20", "n2"},
            {"East", "card", "35", "e3"},
            {},
            {},
            {"Total", "", "=SUM(C2:C9)"}};
}
