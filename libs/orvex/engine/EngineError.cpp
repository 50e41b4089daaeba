/*
 * Words an engine error by its kind. The detail follows the dot for an unsupported format, as in
 * "Unsupported file format: .xyz", and leads the sentence for a missing feature.
 */
#include "orvex/engine/EngineError.h"

namespace orvex {

QString EngineError::description() const {
    switch (kind) {
    case Kind::UnsupportedFormat:
        return QStringLiteral("Unsupported file format: .") + detail;
    case Kind::NotImplemented:
        return detail + QStringLiteral(" is not yet implemented");
    case Kind::EncodingError:
        return QStringLiteral("Could not read file encoding");
    case Kind::LokNotAvailable:
        return QStringLiteral("LibreOfficeKit is not available");
    }
    return {};
}

} // namespace orvex
