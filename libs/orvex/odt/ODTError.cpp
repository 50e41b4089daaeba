/*
 * Builds the message for a reader failure: a fixed English prefix for its kind, followed by the
 * detail.
 */
#include "orvex/odt/ODTError.h"

namespace orvex {

QString ODTError::description() const {
    switch (kind) {
    case Kind::XmlParsingFailed:
        return QStringLiteral("Failed to parse ODT XML: ") + detail;
    case Kind::MissingRequiredPart:
        return QStringLiteral("Required part missing from ODT: ") + detail;
    }
    return {};
}

} // namespace orvex
