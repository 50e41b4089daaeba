#pragma once

#include "orvex/docx/DocxXml.h"
#include "orvex/model/CharacterStyle.h"
#include "orvex/model/ParagraphStyle.h"

#include <QString>
#include <optional>
#include <string_view>

// The one reading of WordprocessingML paragraph and run property elements,
// shared by the styles reader and the body reader. Each function takes the
// element's local name and attributes and reports whether it knew the element;
// where the element may stand (inside "pPr", "rPr") is the caller's business.
// Values that are not numbers leave their field unchanged.
namespace orvex::DocxProperties {

// "jc", "spacing", "ind".
bool applyParagraphProperty(std::string_view name, const DocxAttributes& attributes, ParagraphStyle& style);

// "b", "i", "u", "strike", "sz", "rFonts", "color", "highlight", "vertAlign".
bool applyRunProperty(std::string_view name, const DocxAttributes& attributes, CharacterStyle& style);

// The heading level a paragraph style id stands for ("Heading2", "heading 3",
// "Title"), from 1 to 9; none for other ids.
std::optional<qint64> headingLevelOf(const QString& styleId);

// The run properties that the body reader takes only inside an "rPr".
bool needsRunPropertiesContext(std::string_view name);

} // namespace orvex::DocxProperties
