#pragma once

#include "orvex/model/ParagraphStyle.h"
#include "orvex/model/Run.h"

#include <vector>

namespace orvex {

struct Run;

// A paragraph: its runs in reading order and its style.
struct Paragraph {
    std::vector<Run> runs;
    ParagraphStyle style;

    Paragraph() = default;
    Paragraph(std::vector<Run> runs, ParagraphStyle style = {}) : runs(std::move(runs)), style(std::move(style)) {}

    bool operator==(const Paragraph&) const = default;
};

} // namespace orvex
