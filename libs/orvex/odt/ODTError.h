#pragma once

#include <QString>

namespace orvex {

// A failure of the ODT reader, with a fixed English description.
struct ODTError {
    enum class Kind {
        XmlParsingFailed,    // detail: the XML parser's message
        MissingRequiredPart, // detail: the part's path
    };
    Kind kind = Kind::XmlParsingFailed;
    QString detail;

    static ODTError xmlParsingFailed(const QString& message) { return {Kind::XmlParsingFailed, message}; }
    static ODTError missingRequiredPart(const QString& path) { return {Kind::MissingRequiredPart, path}; }

    QString description() const;
    bool operator==(const ODTError&) const = default;
};

} // namespace orvex
