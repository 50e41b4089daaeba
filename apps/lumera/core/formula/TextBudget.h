#pragma once

#include <QtGlobal>

// The text one formula's evaluation may make, every element of its arrays
// together: a text may hold 32,767 characters and an array millions of
// elements, and their product must not be built. Texts made (joined,
// repeated, returned by a function) are charged as they are made; past the
// budget the formula gives the array-limit error, which IFERROR does not
// hide, and the makers stop early. The count is per thread: one formula is
// evaluated on one thread.
class TextBudget {
public:
    static constexpr qint64 kMaxBytes = qint64(256) << 20;

    // Counts one formula's evaluation: the outermost scope starts the count
    // afresh; scopes inside it share it.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Charges a text of `characters`; false once the budget is passed.
    static bool charge(qsizetype characters);
    // Whether the evaluation under way has passed the budget.
    static bool passed();
};
