#pragma once

#include "orvex/model/DocTable.h"
#include "orvex/model/Paragraph.h"

#include <variant>

namespace orvex {

// One block of a document body: a paragraph or a table. A std::variant.
struct DocumentBlock : std::variant<Paragraph, DocTable> {
    using variant::variant;

    const Paragraph* paragraph() const { return std::get_if<Paragraph>(this); }
    Paragraph* paragraph() { return std::get_if<Paragraph>(this); }
    const DocTable* table() const { return std::get_if<DocTable>(this); }
    DocTable* table() { return std::get_if<DocTable>(this); }

    bool operator==(const DocumentBlock&) const = default;
};

} // namespace orvex
