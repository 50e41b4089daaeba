#pragma once

#include "editor/ChangeBatch.h"

#include <concepts>
#include <utility>

// One observable property of a window's state: a value and the handlers that
// run after it changes. Assigning an equal value changes nothing and notifies
// no one. Declared as a plain member of a state struct while a
// ChangeBatch::Registration is live, it joins that batch in declaration order.
template <typename T> class Observable final : public ChangeBatch::Entry {
public:
    Observable() : Observable(T{}) {}
    Observable(T initial)
        : Entry(ChangeBatch::registering()), m_value(std::move(initial)), m_delivered(m_value) {}

    const T& get() const { return m_value; }
    const T& operator()() const { return m_value; }

    void set(T value) {
        if (same(value, m_value))
            return;
        m_value = std::move(value);
        markChanged();
    }
    Observable& operator=(T value) {
        set(std::move(value));
        return *this;
    }
    // Changes a copy and assigns it: for containers and structs.
    template <typename F> void update(F&& change) {
        T copy = m_value;
        change(copy);
        set(std::move(copy));
    }

private:
    static bool same(const T& a, const T& b) {
        if constexpr (std::equality_comparable<T>)
            return a == b;
        else
            return false; // no equality: every assignment is a change
    }
    bool settle() override {
        if constexpr (std::equality_comparable<T>) {
            if (m_value == m_delivered)
                return false;
            m_delivered = m_value;
        }
        return true;
    }

    T m_value;
    T m_delivered; // the value handlers last saw
};
