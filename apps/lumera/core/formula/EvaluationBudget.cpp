#include "formula/EvaluationBudget.h"

#include "model/TextUnits.h"

#include <algorithm>

namespace {

struct Count {
    int depth = 0;
    qint64 held = 0;     // elements the formula's arrays hold now
    qint64 mostHeld = 0; // the most they held at once
    qint64 textBytes = 0; // of the long texts it made
    quint64 scope = 0;   // which formula: arrays kept past it give back nothing
    const std::atomic<bool>* stop = nullptr;
    const std::function<void()>* poll = nullptr;
    quint32 sincePoll = 0;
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
    count.textBytes = 0;
    ++count.scope;
    count.stop = stop;
    count.poll = poll;
    count.sincePoll = 0;
}

EvaluationBudget::Scope::~Scope() {
    if (--count.depth > 0)
        return;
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
    if (elements > kMaxHeldElements - count.held)
        count.mostHeld = kMaxHeldElements + 1;
    return !passed();
}

void EvaluationBudget::released(const Held& held) {
    // Only the formula that charged them, on its own thread, is given them back.
    if (held.count == &count && held.scope == count.scope && count.depth > 0)
        count.held -= held.elements;
}

bool EvaluationBudget::chargeText(qsizetype characters) {
    if (count.depth == 0 || characters < TextUnits::kLongText)
        return true;
    count.textBytes += qint64(characters) * qint64(sizeof(char16_t));
    return !passed();
}

bool EvaluationBudget::passed() {
    if (count.poll && ++count.sincePoll >= kChecksPerPoll) {
        count.sincePoll = 0;
        (*count.poll)();
    }
    return count.depth > 0 &&
           (count.mostHeld > kMaxHeldElements || count.textBytes > kMaxLongTextBytes || stopped());
}

bool EvaluationBudget::stopped() {
    return count.stop && count.stop->load(std::memory_order_relaxed);
}
