#pragma once

#include "formula/FormulaError.h"
#include "formula/FormulaValue.h"

#include <QStringView>

class FunctionArgs;

using FunctionBody = FormulaValue (*)(FunctionArgs& args);

// One row of the built-in function table: the upper-case name, the argument
// counts and the body. A call with fewer than minArgs arguments never reaches
// the body: the library answers `belowMinimum` (for WrongArgumentCount the
// detailed "#VALUE! (NAME expects 3-6 args, got 2)"). maxArgs (kAnyCount: no
// limit) only documents the count: arguments past those a body reads are never
// evaluated. Names that share a body get one row each. A volatile function
// (a random draw, the clock) gives a new result at every recalculation, so its
// formulas are evaluated again each time, in the calculation's own order. A
// function that computes the reference it reads as it runs (INDIRECT) reads
// cells its formula does not name: its formulas are evaluated at every
// recalculation, after the cells they read (CellResolver::noteComputedReference).
struct BuiltinFunction {
    static constexpr int kAnyCount = -1;

    QStringView name;
    int minArgs = 0;
    int maxArgs = kAnyCount;
    FunctionBody body = nullptr;
    FormulaError::Kind belowMinimum = FormulaError::InvalidValue;
    bool isVolatile = false;
    bool computesReference = false;
};
