#pragma once

#include "model/CellFormat.h"

#include <optional>

// The formatting of the active cell as the format bar shows it.
struct CellFormatSnapshot {
    bool isBold = false;
    bool isItalic = false;
    bool isUnderline = false;
    bool isStrikethrough = false;
    CellAlignment alignment = CellAlignment::General;
    std::optional<double> fontSize;
    bool hasComment = false;

    bool operator==(const CellFormatSnapshot&) const = default;
};
