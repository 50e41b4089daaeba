/*
 * Builds the English message for a reader error from its kind and detail; a kind outside the enum
 * gives an empty string.
 */
#include "orvex/docx/DocxError.h"

namespace orvex {

QString DocxError::description() const {
    switch (kind) {
    case Kind::XmlParsingFailed:
        return QStringLiteral("Failed to parse DOCX XML: ") + detail;
    case Kind::MissingRequiredPart:
        return QStringLiteral("Required part missing from DOCX: ") + detail;
    case Kind::NotImplemented:
        return detail + QStringLiteral(" is not yet implemented");
    }
    return {};
}

} // namespace orvex
