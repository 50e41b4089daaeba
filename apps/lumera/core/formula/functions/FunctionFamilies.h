#pragma once

#include "formula/functions/BuiltinFunction.h"

#include <span>

// The table of each function family, one per file of the same name. A family
// whose bodies have not landed returns an empty table.
std::span<const BuiltinFunction> mathFunctions();         // MathFunctions.cpp
std::span<const BuiltinFunction> roundingFunctions();     // RoundingFunctions.cpp
std::span<const BuiltinFunction> financialFunctions();    // FinancialFunctions.cpp
std::span<const BuiltinFunction> statisticalFunctions();  // StatisticalFunctions.cpp
std::span<const BuiltinFunction> criteriaFunctions();     // CriteriaFunctions.cpp
std::span<const BuiltinFunction> distributionFunctions(); // DistributionFunctions.cpp
std::span<const BuiltinFunction> logicalFunctions();      // LogicalFunctions.cpp
std::span<const BuiltinFunction> textFunctions();         // TextFunctions.cpp
std::span<const BuiltinFunction> dateFunctions();         // DateFunctions.cpp
std::span<const BuiltinFunction> lookupFunctions();       // LookupFunctions.cpp
std::span<const BuiltinFunction> dynamicArrayFunctions(); // DynamicArrayFunctions.cpp
