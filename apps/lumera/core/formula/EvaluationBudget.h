#pragma once

#include <QtGlobal>

class InputBudget;

// What one formula's evaluation may make, and what it takes of its
// workbook's budget. A text may hold 32,767 characters and an array millions
// of elements, and their product must not be built: texts made (joined,
// repeated, returned by a function) are charged as they are made, at most
// kMaxBytes for one formula. Each call of a LAMBDA (a builder's function
// for each element) and each reading of a name's formula is charged too, and
// so are long texts read in full to compare them (TextUnits), as text made.
// What the formula made and called also comes out of the workbook's budget
// (InputBudget: characters, a character held for each
// kMadeCharactersPerCharacter made, and calls), so that many formulas each
// within their own bound cannot together run for minutes. Past either the
// formula gives the array-limit error, which IFERROR does not hide, and the
// makers stop early. The elements of arrays are counted twice: those the
// formula's arrays hold at once (LET values, names' values kept for it, the
// results of calls lifted over arrays, a whole column's rows a far cell
// made), at most kMaxHeldElements, and every element its arrays made, out of
// the workbook's allowance (InputBudget::Kind::ArrayElements), so that many
// formulas over long columns cannot together run for minutes. The count is per thread: one formula is evaluated on
// one thread, and what it used is charged to the workbook when it ends.
class EvaluationBudget {
public:
    static constexpr qint64 kMaxBytes = qint64(256) << 20;
    // Text made and dropped costs less than text held.
    static constexpr qint64 kMadeCharactersPerCharacter = 16;
    // Elements one formula's arrays hold at once: four whole columns of a
    // full sheet (a value takes 32 bytes).
    static constexpr qint64 kMaxHeldElements = qint64(8) << 20;

    // Counts one formula's evaluation against `workbook` (none: the calls
    // the smallest input may make): the outermost scope starts the count afresh
    // and charges the workbook at its end; scopes inside it share it.
    class Scope {
    public:
        explicit Scope(InputBudget* workbook = nullptr);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Charges a text of `characters`; false once the budget is passed.
    static bool charge(qsizetype characters);
    // Charges `count` LAMBDA calls; false once the budget is passed.
    static bool chargeCalls(qint64 count = 1);
    // Whether `count` more calls fit, for a builder to ask before it starts.
    static bool callsFit(qint64 count);
    // Charges the `count` elements an array holds as it becomes a value;
    // false once the budget is passed. The token it returns gives them back
    // when the array is dropped (released()).
    struct Held {
        const void* count = nullptr; // the thread's count that charged them
        quint64 scope = 0;           // the formula they were charged to
        qint64 elements = 0;
    };
    static Held chargeElements(qint64 count);
    // Whether `count` more elements fit, for a maker to ask before it builds them.
    static bool elementsFit(qint64 count);
    static void released(const Held& held);
    // Whether the evaluation under way has passed the budget.
    static bool passed();
};
