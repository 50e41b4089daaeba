#include "formula/EvaluationBudget.h"

#include "formatkit/InputBudget.h"
#include "model/TextUnits.h"

#include <QChar>
#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kUnbounded = std::numeric_limits<qint64>::max();

struct Count {
    int depth = 0;
    qint64 bytes = 0;
    qint64 calls = 0;
    qint64 held = 0; // elements the formula's arrays hold now
    qint64 mostHeld = 0; // the most they held at once
    qint64 made = 0; // elements its arrays made
    quint64 scope = 0; // which formula: arrays kept past it give back nothing
    InputBudget* workbook = nullptr;
    // What the workbook had left when the formula started.
    qint64 bytesLeft = kUnbounded;
    qint64 callsLeft = kUnbounded;
    qint64 madeLeft = kUnbounded;
};

thread_local Count count;

} // namespace

EvaluationBudget::Scope::Scope(InputBudget* workbook) {
    if (count.depth++ > 0)
        return;
    // Long texts read in full to compare them are charged as text made. Set
    // once: a store on every formula would pass one cache line between the
    // threads evaluating at once.
    static const bool counting = (TextUnits::countReadsWith(&EvaluationBudget::charge), true);
    Q_UNUSED(counting);
    count.bytes = 0;
    count.calls = 0;
    count.held = 0;
    count.mostHeld = 0;
    count.made = 0;
    ++count.scope;
    count.workbook = workbook;
    if (!workbook) {
        static const qint64 calls = InputBudget::allowance(InputBudget::Kind::Calls, 0);
        static const qint64 made = InputBudget::allowance(InputBudget::Kind::ArrayElements, 0);
        count.bytesLeft = kUnbounded;
        count.callsLeft = calls;
        count.madeLeft = made;
    } else {
        const qint64 characters = workbook->left(InputBudget::Kind::Characters);
        count.bytesLeft = characters < kUnbounded / (2 * kMadeCharactersPerCharacter)
                              ? characters * qint64(sizeof(QChar)) * kMadeCharactersPerCharacter
                              : kUnbounded;
        count.callsLeft = workbook->left(InputBudget::Kind::Calls);
        count.madeLeft = workbook->left(InputBudget::Kind::ArrayElements);
    }
}

EvaluationBudget::Scope::~Scope() {
    if (--count.depth > 0 || !count.workbook)
        return;
    count.workbook->charge(InputBudget::Kind::Characters,
                           count.bytes / qint64(sizeof(QChar)) / kMadeCharactersPerCharacter);
    count.workbook->charge(InputBudget::Kind::Calls, count.calls);
    count.workbook->charge(InputBudget::Kind::ArrayElements, count.made);
    count.workbook = nullptr;
    // Arrays the formula's result keeps are no longer its own.
    ++count.scope;
}

bool EvaluationBudget::charge(qsizetype characters) {
    if (count.depth == 0)
        return true;
    count.bytes += qint64(characters) * qint64(sizeof(QChar));
    return !passed();
}

bool EvaluationBudget::chargeCalls(qint64 calls) {
    if (count.depth == 0)
        return true;
    count.calls += std::max<qint64>(calls, 0);
    return !passed();
}

bool EvaluationBudget::callsFit(qint64 calls) {
    return count.depth == 0 || (!passed() && calls <= count.callsLeft - count.calls);
}

EvaluationBudget::Held EvaluationBudget::chargeElements(qint64 elements) {
    if (count.depth == 0 || elements <= 0)
        return {};
    count.held += elements;
    count.mostHeld = std::max(count.mostHeld, count.held);
    count.made += elements;
    return {&count, count.scope, elements};
}

bool EvaluationBudget::elementsFit(qint64 elements) {
    if (count.depth == 0)
        return true;
    // Elements refused count as passed: the formula is past its limit.
    if (elements > kMaxHeldElements - count.held || elements > count.madeLeft - count.made)
        count.mostHeld = kMaxHeldElements + 1;
    return !passed();
}

void EvaluationBudget::released(const Held& held) {
    // Only the formula that charged them, on its own thread, is given them back.
    if (held.count == &count && held.scope == count.scope && count.depth > 0)
        count.held -= held.elements;
}

bool EvaluationBudget::passed() {
    return count.depth > 0 &&
           (count.bytes > kMaxBytes || count.bytes > count.bytesLeft || count.calls > count.callsLeft ||
            count.mostHeld > kMaxHeldElements || count.made > count.madeLeft);
}
