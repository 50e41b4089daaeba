/*
 * Calls description() on whichever error the variant holds, so each alternative must provide one.
 */
#include "orvex/engine/OrvexResult.h"

namespace orvex {

QString errorDescription(const OrvexError& error) {
    return std::visit([](const auto& e) { return e.description(); }, error);
}

} // namespace orvex
