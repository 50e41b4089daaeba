#pragma once

#include "orvex/model/DocumentBlock.h"
#include "orvex/model/DocumentComment.h"
#include "orvex/model/DocumentMetadata.h"
#include "orvex/model/SectionProperties.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvex {

class DocumentImageStore;

// A rich-text document as a value: what every reader produces and every writer
// consumes. Copies are independent except for the image store, which they
// share (and with it the opened package and its cache of picture bytes).
struct RichDocument {
    std::vector<DocumentBlock> blocks;
    DocumentMetadata metadata;
    std::shared_ptr<DocumentImageStore> imageStore;
    std::vector<Paragraph> headerParagraphs;
    std::vector<Paragraph> footerParagraphs;
    std::map<QString, std::vector<Paragraph>> footnotes; // by footnote id
    std::vector<DocumentComment> comments;
    SectionProperties sectionProperties;
    bool trackRevisionsEnabled = false;
    qint64 maxRevisionId = 0;
    std::optional<QString> rawStylesXML;    // the package's style definitions as read
    std::optional<QString> rawNumberingXML; // and its numbering definitions, which those styles name

    RichDocument() = default;
    RichDocument(std::vector<DocumentBlock> blocks, DocumentMetadata metadata = {});
    // One paragraph block per paragraph, in order.
    static RichDocument fromParagraphs(std::vector<Paragraph> paragraphs, DocumentMetadata metadata = {});

    // The top-level paragraphs in order; tables (and all they hold) are skipped.
    std::vector<Paragraph> paragraphs() const;

    bool operator==(const RichDocument&) const = default;
};

} // namespace orvex
