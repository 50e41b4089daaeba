#pragma once

#include "model/SheetRecords.h"

#include <QString>
#include <optional>

// A data bar drawn in a cell: its colour (six upper-case hexadecimal digits)
// and how far it reaches, from 0 for the range's smallest number to 1 for its largest.
struct DataBarFill {
    QString color;
    double fraction = 0;
    bool operator==(const DataBarFill&) const = default;
};

// What the conditional formats of a sheet do to one cell. Each field is absent
// when no matching rule sets it; colours are six upper-case hexadecimal digits.
struct ConditionalStyle {
    std::optional<QString> fillColor;
    std::optional<QString> fontColor;
    std::optional<bool> isBold;
    std::optional<bool> isItalic;
    std::optional<DataBarFill> dataBar;

    bool operator==(const ConditionalStyle&) const = default;
};
