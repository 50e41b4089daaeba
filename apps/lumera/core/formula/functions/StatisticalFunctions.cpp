#include "FunctionFamilies.h"

// No bodies yet: the family's names are absent from dispatch.
std::span<const BuiltinFunction> statisticalFunctions() {
    return {};
}
