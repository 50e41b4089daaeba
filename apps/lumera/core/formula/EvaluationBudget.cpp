#include "formula/EvaluationBudget.h"

#include "model/TextUnits.h"

#include <algorithm>
#include <utility>

namespace {

struct Count {
    int depth = 0;
    qint64 held = 0;     // elements the formula's arrays hold now
    qint64 mostHeld = 0; // the most they held at once
    quint64 scope = 0;   // which formula: arrays kept past it give back nothing
    const std::atomic<bool>* stop = nullptr;
    const std::function<void()>* poll = nullptr;
    quint32 sincePoll = 0;
    qint64 limit = EvaluationBudget::kMaxHeldElements; // what the formula may hold
    // Under a Share: the thread's part of the bound (0: none), what the
    // results it evaluated in its batch keep, and whether the formula last
    // evaluated went past its part.
    qint64 part = 0;
    qint64 kept = 0;
    quint64 batch = 0;
    bool setAside = false;
};

// Checks of passed() between two calls of the poll.
constexpr quint32 kChecksPerPoll = 1024;

thread_local Count count;

// Long texts are read in full only while the formula may go on.
bool mayReadLongText(qsizetype) {
    return !EvaluationBudget::passed();
}

} // namespace

EvaluationBudget::Scope::Scope(const std::atomic<bool>* stop, const std::function<void()>* poll) {
    if (count.depth++ > 0)
        return;
    // Set once: a store on every formula would pass one cache line between
    // the threads evaluating at once.
    static const bool counting = (TextUnits::countReadsWith(&mayReadLongText), true);
    Q_UNUSED(counting);
    count.held = 0;
    count.mostHeld = 0;
    ++count.scope;
    count.stop = stop;
    count.poll = poll;
    count.sincePoll = 0;
    count.limit =
        count.part > 0 ? std::max<qint64>(count.part - count.kept, 0) : EvaluationBudget::kMaxHeldElements;
    count.setAside = false;
}

EvaluationBudget::Scope::~Scope() {
    if (--count.depth > 0)
        return;
    // Past its part of a share (not stopped: a stop keeps nothing anyway),
    // the formula is evaluated again alone.
    count.setAside = count.part > 0 && count.mostHeld > count.limit;
    // Arrays the formula's result keeps are no longer its own.
    ++count.scope;
    count.stop = nullptr;
    count.poll = nullptr;
}

EvaluationBudget::Held EvaluationBudget::chargeElements(qint64 elements) {
    if (count.depth == 0 || elements <= 0)
        return {};
    count.held += elements;
    count.mostHeld = std::max(count.mostHeld, count.held);
    return {&count, count.scope, elements};
}

bool EvaluationBudget::elementsFit(qint64 elements) {
    if (count.depth == 0)
        return true;
    // Elements refused count as passed: the formula is past its limit.
    if (elements > count.limit - count.held)
        count.mostHeld = count.limit + 1;
    return !passed();
}

void EvaluationBudget::released(const Held& held) {
    // Only the formula that charged them, on its own thread, is given them back.
    if (held.count == &count && held.scope == count.scope && count.depth > 0)
        count.held -= held.elements;
}

qint64 EvaluationBudget::textElements(qsizetype characters) {
    // A value takes 32 bytes, a character 2.
    return characters < TextUnits::kLongText ? 0 : (qint64(characters) + 15) / 16;
}

bool EvaluationBudget::counting() {
    return count.depth > 0;
}

bool EvaluationBudget::Making::holdText(qsizetype characters) {
    if (const qint64 elements = textElements(characters); elements > 0 && count.depth > 0) {
        const Held more = chargeElements(elements);
        if (m_held.scope != more.scope)
            done();
        m_held = {more.count, more.scope, m_held.elements + more.elements};
    }
    return !passed();
}

void EvaluationBudget::Making::done() {
    released(m_held);
    m_held = {};
}

bool EvaluationBudget::passed() {
    if (count.poll && ++count.sincePoll >= kChecksPerPoll) {
        count.sincePoll = 0;
        (*count.poll)();
    }
    return count.depth > 0 && (count.mostHeld > count.limit || stopped());
}

bool EvaluationBudget::stopped() {
    return count.stop && count.stop->load(std::memory_order_relaxed);
}

EvaluationBudget::Share::Share(int parts, quint64 batch) {
    Q_ASSERT(count.depth == 0); // set around formulas, never inside one
    if (parts <= 1)
        return;
    count.part = kMaxHeldElements / parts;
    if (count.batch != batch) {
        count.batch = batch;
        count.kept = 0;
    }
}

EvaluationBudget::Share::~Share() {
    count.part = 0;
    count.setAside = false;
}

quint64 EvaluationBudget::Share::nextBatch() {
    static std::atomic<quint64> batches{0};
    return ++batches;
}

bool EvaluationBudget::Share::sharing() {
    return count.part > 0;
}

bool EvaluationBudget::Share::keep(qint64 elements) {
    if (count.part == 0 || elements <= 0)
        return true;
    if (elements > count.part - count.kept)
        return false;
    count.kept += elements;
    return true;
}

bool EvaluationBudget::setAside() {
    return std::exchange(count.setAside, false);
}
