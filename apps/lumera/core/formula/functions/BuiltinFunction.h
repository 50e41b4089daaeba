#pragma once

#include "formula/FormulaError.h"
#include "formula/FormulaValue.h"

#include <QStringView>
#include <algorithm>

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
// A function that takes reference lists (the criteria functions, N) takes a
// list of references INDIRECT makes of an array of texts, given for any
// argument, one reference at a time, giving the array of the results, as it
// takes an array of values; anywhere else such a list is #VALUE!.
//
// `kinds` says how each argument is read, as other programs read it: one
// letter per argument, the last standing for every later one, or a group in
// parentheses at the end repeating for the later ones ("r(rv)": a range, then
// pairs of a range and a criterion).
//   v  one value: a range where one value is asked gives its cell in the
//      formula's row or column (#VALUE! outside), except in an array formula.
//   r  a reference: a range, a range of sheets, a union or a name of one is
//      read as its cells; any other expression is one value, as for v.
//   a  an array: a range of one sheet is read as its cells, a range of sheets
//      is #VALUE!; any other expression (D!A1:A4*2, (A=1)*(B=2)) is computed
//      as an array in any formula, as in an array formula.
//   b  a reference or an array: cells as for r, any other expression as for a.
enum class ArgumentKind { Value, Reference, Array, ReferenceOrArray };

struct BuiltinFunction {
    static constexpr int kAnyCount = -1;

    QStringView name;
    int minArgs = 0;
    int maxArgs = kAnyCount;
    FunctionBody body = nullptr;
    QStringView kinds;
    FormulaError::Kind belowMinimum = FormulaError::InvalidValue;
    bool isVolatile = false;
    bool computesReference = false;
    bool takesReferenceLists = false;

    // The kind of the argument at `index` (0-based); one value where the
    // row names none.
    ArgumentKind kind(int index) const {
        if (kinds.isEmpty() || index < 0)
            return ArgumentKind::Value;
        const qsizetype group = kinds.indexOf(u'(');
        qsizetype at = index;
        if (group >= 0 && at >= group) {
            const qsizetype length = kinds.size() - group - 2;
            at = length > 0 ? group + 1 + (at - group) % length : group - 1;
        }
        switch (kinds[std::clamp<qsizetype>(at, 0, kinds.size() - 1)].unicode()) {
        case u'r':
            return ArgumentKind::Reference;
        case u'a':
            return ArgumentKind::Array;
        case u'b':
            return ArgumentKind::ReferenceOrArray;
        default:
            return ArgumentKind::Value;
        }
    }
};
