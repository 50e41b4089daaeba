#pragma once

#include <QString>

namespace orvex {

// A failure of the DOCX reader, with a fixed English description.
struct DocxError {
    enum class Kind {
        XmlParsingFailed,    // detail: the XML parser's message, or "Unknown"
        MissingRequiredPart, // detail: the part's path
        NotImplemented,      // detail: the feature's name
    };
    Kind kind = Kind::XmlParsingFailed;
    QString detail;

    static DocxError xmlParsingFailed(const QString& message) { return {Kind::XmlParsingFailed, message}; }

    QString description() const;
    bool operator==(const DocxError&) const = default;
};

} // namespace orvex
