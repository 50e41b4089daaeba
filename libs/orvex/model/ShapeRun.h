#pragma once

#include "orvex/model/AnchorPosition.h"
#include "orvex/model/WrapMode.h"

#include <QString>
#include <optional>
#include <vector>

namespace orvex {

struct Paragraph;

// A drawing shape, possibly holding a text box. `originalXML` is the shape's
// markup as it stood in the source, so a writer can put it back unchanged.
struct ShapeRun {
    std::vector<Paragraph> textParagraphs; // empty without a text box
    std::optional<QString> fillColor;      // none: no fill
    std::optional<QString> outlineColor;
    double outlineWidth = 0;
    std::optional<QString> presetGeometry;
    double width = 0;
    double height = 0;
    WrapMode wrapMode = WrapMode::Inline;
    std::optional<AnchorPosition> anchorPosition;
    std::optional<QString> originalXML;

    bool operator==(const ShapeRun&) const = default;
};

} // namespace orvex

#include "orvex/model/Paragraph.h"
