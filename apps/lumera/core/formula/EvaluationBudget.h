#pragma once

#include <QtGlobal>

// What one formula's evaluation may hold and make. Every bound is the
// formula's own: no formula fails for what others made, and a formula gives
// the same result whichever thread evaluates it and in whatever order.
//
// What honest formulas read from the cells a sheet stores costs no
// allowance: they may read and combine them freely (a SUMPRODUCT over
// 100,000 rows filled down 3,000 rows is 900 million elements made). The
// bounds are on what a formula holds at once and on what a few bytes can make
// from nothing:
// - held: the elements its arrays hold at once (LET values, names' values
//   kept for it, the results of calls taken element by element, a whole
//   column's rows a far cell made) are at most kMaxHeldElements;
// - made: every element its arrays make comes out of Allowance::made, so
//   that one formula runs for seconds at most;
// - from nothing: the elements of arrays made of no stored cell (SEQUENCE,
//   MAKEARRAY and EXPAND's padding, the blanks a range read as an
//   array or searched whole holds where the sheet stores no cell) come out of
//   Allowance::fromNothing;
// - calls: LAMBDA calls, readings of names' formulas, and the values a
//   function taken element by element reads again for each element past the
//   first (a criteria range, FORECAST's lists, a lookup list walked), 16 to a
//   call, come out of Allowance::calls;
// - texts made (joined, repeated, returned, long texts read in full to
//   compare them or handed to each call of a lifted function) come out of
//   Allowance::bytes, at most kMaxBytes.
// Past any of them the formula gives the array-limit error, which IFERROR
// does not hide, and the makers stop early.
//
// What a file's formulas may make from nothing and call together is bounded
// by the file, deterministically: each formula's share of the file's
// allowances (InputBudget::Kind::ArrayElements, Calls and Characters, which
// grow with its bytes) is that allowance divided by the file's formulas,
// never below a floor no honest formula comes near (a quarter of a whole
// column from nothing, 65,536 calls, 128 MB of text). So 200 formulas each
// over two whole columns that one far cell makes a million rows long give
// #NUM! in 0.1 s, one such formula computes, and 10,000 honest formulas
// each splitting a 300-character text compute whatever their order.
//
// The count is per thread: one formula is evaluated on one thread.
class EvaluationBudget {
public:
    static constexpr qint64 kMaxBytes = qint64(256) << 20;
    // Elements one formula's arrays hold at once: four whole columns of a
    // full sheet (a value takes 32 bytes).
    static constexpr qint64 kMaxHeldElements = qint64(8) << 20;

    // What one formula may make, call and write.
    struct Allowance {
        qint64 made = 0;
        qint64 fromNothing = 0;
        qint64 calls = 0;
        qint64 bytes = 0;
        // Each formula's share of what a file of `inputBytes` holding
        // `formulas` formulas may make.
        static Allowance forFile(qint64 inputBytes, qint64 formulas);
    };

    // Counts one formula's evaluation within `allowance` (none: a formula
    // alone in the smallest file): the outermost scope starts the count
    // afresh; scopes inside it share it.
    class Scope {
    public:
        explicit Scope(const Allowance* allowance = nullptr);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Marks the calls of a function taken element by element: from the
    // second on (next()), what each reads whole is charged (chargeReads()).
    class Lifted {
    public:
        Lifted();
        ~Lifted();
        Lifted(const Lifted&) = delete;
        Lifted& operator=(const Lifted&) = delete;
        void next();

    private:
        int m_outer;
    };

    // Charges a text of `characters`; false once the budget is passed.
    static bool charge(qsizetype characters);
    // Charges `count` LAMBDA calls; false once the budget is passed.
    static bool chargeCalls(qint64 count = 1);
    // Whether `count` more calls fit, for a builder to ask before it starts.
    static bool callsFit(qint64 count);
    // Charges `values` read whole by a call of a function taken element by
    // element, past its first call; false once the budget is passed.
    static bool chargeReads(qint64 values);
    // Charges `count` elements made of no stored cell; false once the
    // budget is passed.
    static bool chargeFromNothing(qint64 count);
    // Charges the `count` elements an array holds as it becomes a value;
    // false once the budget is passed. The token it returns gives them back
    // when the array is dropped (released()).
    struct Held {
        const void* count = nullptr; // the thread's count that charged them
        quint64 scope = 0;           // the formula they were charged to
        qint64 elements = 0;
    };
    static Held chargeElements(qint64 count);
    // Whether `count` more elements fit, for a maker to ask before it builds
    // them; `fromNothing` charges them as made of no stored cell.
    static bool elementsFit(qint64 count, bool fromNothing = false);
    static void released(const Held& held);
    // Whether the evaluation under way has passed the budget.
    static bool passed();
};
