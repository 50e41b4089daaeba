/*
 * Fills path and reason in one arg() call, so a "%2" inside the path stays literal.
 */
#include "orvex/engine/FileReadError.h"

namespace orvex {

QString FileReadError::description() const {
    return QStringLiteral("The file \"%1\" could not be read: %2").arg(path, reason);
}

} // namespace orvex
