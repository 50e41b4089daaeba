#pragma once

#include "formula/FunctionCatalogue.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// The rules of filling in one function's arguments field by field: which
// arguments are optional, when the call may be inserted, and the two texts
// built from the fields (the preview the user watches and the formula that is
// finally written, which differ in how they treat empty fields).
class FunctionArguments {
public:
    // An argument whose name ends with "..." (the repeatable tail) is
    // optional; every other one is required.
    static bool isOptional(QStringView argumentName);
    // The argument at `index` of `function` is optional: its name ends with
    // "...", or the function can be called without it (its position is at or
    // past the least number of arguments the function takes, and not the first).
    static bool isOptional(const FunctionDef& function, int index);

    // Whether the call may be inserted: a function without arguments or
    // whose first argument is optional always may; otherwise the first field
    // must hold at least one character (a blank counts).
    static bool hasRequiredArgs(const FunctionDef& function, const QStringList& values);

    // "=NAME(" + the fields holding at least one character, joined by ", ",
    // + ")". Empty fields are left out wherever they stand.
    static QString preview(const QString& name, const QStringList& values);

    // The formula written into the cell: fields empty or of blanks only are
    // dropped from the end; the others, inner empty ones included, are kept as
    // typed and joined by ",".
    static QString formula(const QString& name, const QStringList& values);
};
