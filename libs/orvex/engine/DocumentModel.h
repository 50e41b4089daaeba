#pragma once

#include "orvex/model/RichDocument.h"

#include <QString>
#include <variant>

namespace orvex {

// A document as the engine facade hands it out: its kind and its content.
struct DocumentModel {
    enum class DocumentType { Text, Spreadsheet, Presentation };
    struct SpreadsheetContent {
        bool operator==(const SpreadsheetContent&) const = default;
    };
    struct PresentationContent {
        bool operator==(const PresentationContent&) const = default;
    };
    // Plain text, a rich document, or the two kinds nothing in the engine makes.
    using Content = std::variant<QString, RichDocument, SpreadsheetContent, PresentationContent>;

    DocumentModel(DocumentType type, Content content) : content(std::move(content)), m_type(type) {}

    // Fixed when the model is made.
    DocumentType type() const { return m_type; }

    Content content;

private:
    DocumentType m_type;
};

} // namespace orvex
