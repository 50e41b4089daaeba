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
// element by element, a whole column's rows a far cell made), a long text
// among them counted by its size, are at most kMaxHeldElements. Past it the
// formula gives the array-limit error, which IFERROR does not hide, and the
// makers stop early. Texts a formula makes and drops one after another are
// never counted: only what its arrays hold at once. A text's length is
// bounded where texts are made (FormulaLimits::kMaxTextLength).
//
// Work that takes long is long work: the calculation running it may be asked
// to stop (the user's Stop, the converter's time limit). passed() turns true
// then, so the loops of a long formula that ask it end within moments; the
// calculator keeps no result of a formula evaluated while stopped.
//
// The count is per thread: one formula is evaluated on one thread. Formulas
// evaluated at once on several threads draw from one pool of what one may
// hold (Share): memory is the process's, and values stay those of one thread.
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

    // What the formulas evaluated at once on several threads hold together,
    // and the results they keep until their batch is written.
    struct Pool {
        // Half the bound one formula may hold: memory a thread frees stays
        // with that thread's allocator, so the threads together keep about
        // what each held at most, not only what they hold at once.
        static constexpr qint64 kElements = kMaxHeldElements / 2;
        std::atomic<qint64> held{0};
    };

    // While a Share stands on a thread, the formulas it evaluates draw what
    // their arrays hold from `pool` as they grow and give back what they
    // free. A formula that finds no room there stops as one past the bound
    // does, and is set aside (setAside()): its caller drops its result and
    // evaluates it again alone, with the whole bound, so its value is the
    // one a single thread gives, whatever the timing or the number of cores.
    // With one sharer (the loop runs on one thread) the formulas have the
    // whole bound each, as outside a Share.
    class Share {
    public:
        Share(Pool& pool, int sharers);
        ~Share();
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;
        // A number for each batch of formulas evaluated at once.
        static quint64 nextBatch();
        // Whether this thread draws from a pool.
        static bool sharing();
        // Keeps the result of the formula last evaluated, holding `elements`
        // (FormulaValue::heldElements()), in the pool until its batch is
        // written; false, and nothing kept, when the pool has no room: that
        // result is set aside too.
        static bool keep(qint64 elements);
    };
    // Whether the formula last evaluated on this thread found no room in its
    // Share's pool; asked once after each formula (it forgets).
    static bool setAside();

    // What a text of `characters` held in an array counts beside its
    // element: a long one (TextUnits::kLongText characters or more) its size
    // in elements; a shorter one nothing.
    static qint64 textElements(qsizetype characters);
    // Whether a formula is being evaluated on this thread: only then is
    // anything charged.
    static bool counting();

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
    // For work that reads elements a block at a time where arrays would
    // hold them all (an element plan): whether `count` more would fit, and
    // that the formula's arrays would have held `count` more at once. Both
    // count against the formula's own bound only, so its result is the one
    // the arrays give, and draw nothing from a Share's pool: the memory is
    // never held.
    static bool wouldFit(qint64 count);
    static void wouldHold(qint64 count);

    // The long texts an array being made holds so far, charged as they are
    // put in so that a maker stops before they outgrow memory; given back
    // by done() (before the array is made a value, which charges them
    // again) or at the end of the maker's scope.
    class Making {
    public:
        Making() = default;
        ~Making() { done(); }
        Making(const Making&) = delete;
        Making& operator=(const Making&) = delete;
        // Charges a text of `characters` put into the array; false once the
        // formula holds more than it may (or its calculation stops).
        bool holdText(qsizetype characters);
        void done();

    private:
        Held m_held;
    };
    // Whether the evaluation under way holds more than it may, or its
    // calculation was asked to stop: either way its result is not kept as
    // computed, so makers and loops end at once.
    static bool passed();
    // Whether the calculation of the evaluation under way was asked to stop.
    static bool stopped();
};
