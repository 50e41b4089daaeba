/*
 * Converts between a document's block list and plain paragraph lists: fromParagraphs moves each
 * paragraph into a block of its own, and paragraphs() picks them out again.
 */
#include "orvex/model/RichDocument.h"
#include "orvex/model/DocumentImageStore.h"

namespace orvex {

RichDocument::RichDocument(std::vector<DocumentBlock> blocks, DocumentMetadata metadata)
    : blocks(std::move(blocks)), metadata(std::move(metadata)) {}

RichDocument RichDocument::fromParagraphs(std::vector<Paragraph> paragraphs, DocumentMetadata metadata) {
    std::vector<DocumentBlock> blocks;
    blocks.reserve(paragraphs.size());
    for (auto& paragraph : paragraphs)
        blocks.emplace_back(std::move(paragraph));
    return RichDocument(std::move(blocks), std::move(metadata));
}

// Returns copies, so changing the result leaves the document as it was.
std::vector<Paragraph> RichDocument::paragraphs() const {
    std::vector<Paragraph> out;
    for (const auto& block : blocks)
        if (const Paragraph* p = block.paragraph())
            out.push_back(*p);
    return out;
}

} // namespace orvex
