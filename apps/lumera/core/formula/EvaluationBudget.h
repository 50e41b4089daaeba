#pragma once

#include <QtGlobal>
#include <atomic>
#include <functional>

// What one formula's evaluation may hold, and whether it should stop. The
// bound is the formula's own and fixed: no formula fails for what others
// made or for how many formulas its file holds, and a formula gives the same
// result whichever thread evaluates it and in whatever order.
//
// Memory is what is bounded, not time: the elements a formula's arrays hold
// at once (LET values, names' values kept for it, the results of calls taken
// element by element, a whole column's rows a far cell made) are at most
// kMaxHeldElements, and the long texts it makes at most kMaxLongTextBytes.
// Past either the formula gives the array-limit error, which IFERROR does
// not hide, and the makers stop early. A text's length is bounded where
// texts are made (FormulaLimits::kMaxTextLength).
//
// Work that takes long is long work: the calculation running it may be asked
// to stop (the user's Stop, the converter's time limit). passed() turns true
// then, so the loops of a long formula that ask it end within moments; the
// calculator keeps no result of a formula evaluated while stopped.
//
// The count is per thread: one formula is evaluated on one thread.
class EvaluationBudget {
public:
    // Elements one formula's arrays hold at once: four whole columns of a
    // full sheet (a value takes 32 bytes).
    static constexpr qint64 kMaxHeldElements = qint64(8) << 20;

    // Counts one formula's evaluation, stopping when `stop` turns true (none:
    // never asked to stop): the outermost scope starts the count afresh;
    // scopes inside it share it. `poll`, when given, is called every so many
    // checks of passed() while the formula runs, so that a long formula on
    // the window's thread lets it hear the user's Stop.
    class Scope {
    public:
        explicit Scope(const std::atomic<bool>* stop = nullptr, const std::function<void()>* poll = nullptr);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Charges the `count` elements an array holds as it becomes a value.
    // The token it returns gives them back when the array is dropped
    // (released()).
    struct Held {
        const void* count = nullptr; // the thread's count that charged them
        quint64 scope = 0;           // the formula they were charged to
        qint64 elements = 0;
    };
    static Held chargeElements(qint64 count);
    // Whether `count` more elements fit, for a maker to ask before it
    // builds them; false past the bound or once the calculation stops.
    static bool elementsFit(qint64 count);
    static void released(const Held& held);
    // Charges a long text the formula made (TextUnits::kLongText characters
    // or more; shorter ones are never charged): what one formula makes of
    // them is at most kMaxLongTextBytes, the memory they could take, however
    // few it keeps. False past it.
    static constexpr qint64 kMaxLongTextBytes = qint64(256) << 20;
    static bool chargeText(qsizetype characters);
    // Whether the evaluation under way holds more than it may, or its
    // calculation was asked to stop: either way its result is not kept as
    // computed, so makers and loops end at once.
    static bool passed();
    // Whether the calculation of the evaluation under way was asked to stop.
    static bool stopped();
};
