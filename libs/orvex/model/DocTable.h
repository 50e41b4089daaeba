#pragma once

#include "orvex/model/Paragraph.h"

#include <QString>
#include <optional>
#include <vector>

namespace orvex {

struct DocTable;

// One cell of a table. Its paragraphs and its nested tables are two separate
// lists: where a nested table stood among the paragraphs is not recorded.
struct TableCell {
    enum class VerticalMerge { Restart, Continues };

    std::vector<Paragraph> paragraphs;
    std::vector<DocTable> nestedTables;
    std::optional<double> width; // preferred width in points
    std::optional<VerticalMerge> verticalMerge;
    std::optional<QString> backgroundColor;
    qint64 columnSpan = 1; // below 2 means one column

    bool operator==(const TableCell&) const = default;
};

// One row of a table, cells left to right.
struct TableRow {
    std::vector<TableCell> cells;
    bool operator==(const TableRow&) const = default;
};

struct DocTable {
    std::vector<TableRow> rows;
    bool hasBorders = false;
    bool operator==(const DocTable&) const = default;
};

} // namespace orvex
