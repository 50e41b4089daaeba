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
    // Under a Share: the pool the thread draws from (none: the formula has
    // the whole bound to itself), what its formula has drawn (held, rounded
    // up to kGrain; what a maker asked room for), and whether the formula
    // last evaluated found no room.
    EvaluationBudget::Pool* pool = nullptr;
    qint64 drawn = 0;
    qint64 asked = 0;
    bool setAside = false;
};

// Room is drawn from a pool in steps of this many elements, so that small
// arrays leave the pool's count, which every thread touches, alone. The bound
// pool's room is a multiple of it: a formula alone draws it all at most.
constexpr qint64 kGrain = qint64(64) << 10;
static_assert(EvaluationBudget::Pool::kElements % kGrain == 0);

// Checks of passed() between two calls of the poll.
constexpr quint32 kChecksPerPoll = 1024;

thread_local Count count;

qint64 grains(qint64 elements) {
    return (elements + kGrain - 1) / kGrain * kGrain;
}

// Draws from the pool so that the formula has `elements` drawn; false, and
// nothing drawn, when the pool has no room.
bool draw(qint64 elements) {
    const qint64 wanted = grains(elements);
    if (wanted <= count.drawn)
        return true;
    std::atomic<qint64>& held = count.pool->held;
    qint64 now = held.load(std::memory_order_relaxed);
    do {
        if (wanted - count.drawn > EvaluationBudget::Pool::kElements - now)
            return false;
    } while (!held.compare_exchange_weak(now, now + wanted - count.drawn, std::memory_order_relaxed));
    count.drawn = wanted;
    return true;
}

// Gives back to the pool what the formula drew past `elements`.
void giveBack(qint64 elements) {
    const qint64 keep = grains(elements);
    if (count.drawn > keep) {
        count.pool->held.fetch_sub(count.drawn - keep, std::memory_order_relaxed);
        count.drawn = keep;
    }
}

// The formula found no room: it stops as one past the bound does.
void refuse() {
    count.mostHeld = EvaluationBudget::kMaxHeldElements + 1;
}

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
    // What the formula before drew and no result kept is the pool's again.
    if (count.pool)
        giveBack(0);
    count.asked = 0;
    count.setAside = false;
}

EvaluationBudget::Scope::~Scope() {
    if (--count.depth > 0)
        return;
    // Without room in its pool (one past the whole bound finds none either),
    // the formula is evaluated again alone. What it drew stays drawn for its
    // result until keep() or the next formula.
    count.setAside = count.pool && count.mostHeld > kMaxHeldElements;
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
    if (count.pool) {
        count.asked = 0;
        if (!draw(count.held))
            refuse();
    }
    return {&count, count.scope, elements};
}

bool EvaluationBudget::elementsFit(qint64 elements) {
    if (count.depth == 0)
        return true;
    // Elements refused count as passed: the formula is past its limit.
    if (elements > kMaxHeldElements - count.held) {
        refuse();
    } else if (count.pool && elements > 0) {
        // The room is drawn before the maker builds them.
        if (draw(count.held + elements))
            count.asked = count.held + elements;
        else
            refuse();
    }
    return !passed();
}

bool EvaluationBudget::wouldFit(qint64 elements) {
    if (count.depth > 0 && elements > kMaxHeldElements - count.held)
        refuse();
    return !passed();
}

void EvaluationBudget::wouldHold(qint64 elements) {
    if (count.depth > 0 && elements > 0)
        count.mostHeld = std::max(count.mostHeld, count.held + elements);
}

void EvaluationBudget::released(const Held& held) {
    // Only the formula that charged them, on its own thread, is given them back.
    if (held.count == &count && held.scope == count.scope && count.depth > 0) {
        count.held -= held.elements;
        if (count.pool)
            giveBack(std::max(count.held, count.asked));
    }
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
    // The array made next charges them again: their room stays drawn, so
    // that no other formula takes it meanwhile.
    if (count.pool && m_held.elements > 0)
        count.asked = std::max(count.asked, count.held);
    released(m_held);
    m_held = {};
}

bool EvaluationBudget::passed() {
    if (count.poll && ++count.sincePoll >= kChecksPerPoll) {
        count.sincePoll = 0;
        (*count.poll)();
    }
    return count.depth > 0 && (count.mostHeld > kMaxHeldElements || stopped());
}

bool EvaluationBudget::stopped() {
    return count.stop && count.stop->load(std::memory_order_relaxed);
}

EvaluationBudget::Share::Share(Pool& pool, int sharers) {
    Q_ASSERT(count.depth == 0 && !count.pool); // set around formulas, never inside one
    if (sharers <= 1)
        return;
    count.pool = &pool;
    count.drawn = 0;
}

EvaluationBudget::Share::~Share() {
    if (count.pool)
        giveBack(0);
    count.pool = nullptr;
    count.setAside = false;
}

quint64 EvaluationBudget::Share::nextBatch() {
    static std::atomic<quint64> batches{0};
    return ++batches;
}

bool EvaluationBudget::Share::sharing() {
    return count.pool != nullptr;
}

bool EvaluationBudget::Share::keep(qint64 elements) {
    if (!count.pool)
        return true;
    // What the formula drew becomes what its result keeps, exactly: the
    // pool's count then holds it until the batch ends.
    const bool fits = elements <= 0 || draw(elements);
    if (fits && elements > 0) {
        count.pool->held.fetch_sub(count.drawn - elements, std::memory_order_relaxed);
        count.drawn = 0;
        return true;
    }
    giveBack(0);
    return fits;
}

bool EvaluationBudget::setAside() {
    return std::exchange(count.setAside, false);
}
