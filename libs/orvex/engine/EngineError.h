#pragma once

#include <QString>

namespace orvex {

// What the engine facade cannot do, with a fixed English description.
struct EngineError {
    enum class Kind {
        UnsupportedFormat, // detail: the lower-cased file extension
        NotImplemented,    // detail: the missing feature's name
        EncodingError,     // the text is not UTF-8
        LokNotAvailable,   // for callers' vocabulary; the facade never raises it
    };
    Kind kind = Kind::UnsupportedFormat;
    QString detail;

    static EngineError unsupportedFormat(const QString& extension) { return {Kind::UnsupportedFormat, extension}; }
    static EngineError notImplemented(const QString& feature) { return {Kind::NotImplemented, feature}; }
    static EngineError encodingError() { return {Kind::EncodingError, {}}; }

    QString description() const;
    bool operator==(const EngineError&) const = default;
};

} // namespace orvex
