#pragma once

#include "formula/functions/BuiltinFunction.h"

#include <QList>
#include <QString>
#include <span>

// The built-in functions, dispatched by name through a hash table built once
// from the family tables.
//
// Adding functions: each family file (MathFunctions.cpp, TextFunctions.cpp,
// ...) defines a table of BuiltinFunction rows and returns it from its
// function declared in FunctionFamilies.h:
//
//     namespace {
//     FormulaValue fnAbs(FunctionArgs& a) {
//         const auto x = a.number(0);
//         return x ? FormulaValue(std::fabs(*x)) : FormulaValue(FormulaError::InvalidValue);
//     }
//     constexpr BuiltinFunction kRows[] = {
//         {u"ABS", 1, 1, fnAbs},
//     };
//     } // namespace
//     std::span<const BuiltinFunction> mathFunctions() { return kRows; }
//
// Bodies read their arguments only through FunctionArgs, and only the ones
// they need (arguments are evaluated lazily). A name with no row is absent from
// dispatch and gives "#NAME? (NAME)". A new family adds its declaration to
// FunctionFamilies.h and one line to the list in FunctionLibrary.cpp.
class FunctionLibrary {
public:
    // The function of that upper-case name, or none.
    static const BuiltinFunction* find(QStringView upperName);
    // Every registered function, in no particular order.
    static QList<const BuiltinFunction*> all();
    // Adds a table at run time, before any formula using it is parsed; for
    // tests that need a function no family provides. Not thread-safe.
    static void registerFamily(std::span<const BuiltinFunction> rows);
    // "1", "3-6", "2+" for the count error's text.
    static QString expectedCount(const BuiltinFunction& function);
};
