#include "formula/EvaluationBudget.h"

#include "formatkit/InputBudget.h"
#include "model/TextUnits.h"

#include <QChar>
#include <algorithm>

namespace {

// Text made and dropped costs less than text held: a formula's share of the
// text a file may hold is this many times its characters.
constexpr qint64 kMadeCharactersPerCharacter = 16;
// The floors of a formula's share of the file's allowances: no honest
// formula comes near them.
constexpr qint64 kFromNothingFloor = qint64(256) << 10;
constexpr qint64 kCallsFloor = qint64(64) << 10;
// Texts: two texts of 10 million characters compared in full.
constexpr qint64 kBytesFloor = qint64(128) << 20;
// The floors hold while the file's formulas together stay within these
// totals (seconds of calculation however many formulas share them); past
// that a formula's floor is its share of the total, never below what a
// formula working on its own row's text needs. A million tiny formulas each
// making a quarter of a column, 3,600 LAMBDA calls or a 32,000-character
// text must not add up to hours.
constexpr qint64 kFromNothingTotal = qint64(1) << 30;
constexpr qint64 kFromNothingLeast = 1024;
constexpr qint64 kCallsTotal = qint64(1) << 27;
constexpr qint64 kCallsLeast = 64;
constexpr qint64 kBytesTotal = qint64(64) << 30;
constexpr qint64 kBytesLeast = qint64(64) << 10;
// Values a call of a function taken element by element reads again, for
// one call's charge: a value copied into a list costs about what a call does.
constexpr qint64 kReadsPerCall = 16;

struct Count {
    int depth = 0;
    qint64 bytes = 0;
    qint64 readBytes = 0;
    qint64 calls = 0;
    qint64 held = 0;     // elements the formula's arrays hold now
    qint64 mostHeld = 0; // the most they held at once
    qint64 made = 0;     // elements its arrays made
    qint64 fromNothing = 0;
    quint64 scope = 0; // which formula: arrays kept past it give back nothing
    EvaluationBudget::Allowance allowance;
};

thread_local Count count;
// 0 outside a function taken element by element, else its call's number.
thread_local int liftedCall = 0;

} // namespace

EvaluationBudget::Allowance EvaluationBudget::Allowance::forFile(qint64 inputBytes, qint64 formulas) {
    const qint64 n = std::max<qint64>(formulas, 1);
    const auto floorOf = [&](qint64 floor, qint64 total, qint64 least) {
        return std::min(floor, std::max(least, total / n));
    };
    const auto share = [&](InputBudget::Kind kind, qint64 floor) {
        return std::max(floor, InputBudget::allowance(kind, inputBytes) / n);
    };
    Allowance a;
    a.made = InputBudget::allowance(InputBudget::Kind::ArrayElements, inputBytes);
    a.fromNothing = share(InputBudget::Kind::ArrayElements,
                          floorOf(kFromNothingFloor, kFromNothingTotal, kFromNothingLeast));
    a.calls = share(InputBudget::Kind::Calls, floorOf(kCallsFloor, kCallsTotal, kCallsLeast));
    const qint64 characters = InputBudget::allowance(InputBudget::Kind::Characters, inputBytes);
    const qint64 bytesShare = characters * kMadeCharactersPerCharacter * qint64(sizeof(QChar)) / n;
    a.bytes = std::clamp(bytesShare, floorOf(kBytesFloor, kBytesTotal, kBytesLeast), kMaxBytes);
    // Long texts read in full keep their floor however many formulas read
    // them: what was learned of a long text is kept by its storage, so the
    // cells that share one, or two texts compared in turn, read them once
    // whatever each formula is charged.
    a.readBytes = std::clamp(bytesShare, kBytesFloor, kMaxBytes);
    return a;
}

EvaluationBudget::Scope::Scope(const Allowance* allowance) {
    if (count.depth++ > 0)
        return;
    // Long texts read in full to compare them are charged as text made. Set
    // once: a store on every formula would pass one cache line between the
    // threads evaluating at once.
    static const bool counting = (TextUnits::countReadsWith(&EvaluationBudget::chargeRead), true);
    Q_UNUSED(counting);
    static const Allowance alone = Allowance::forFile(0, 1);
    count.bytes = 0;
    count.readBytes = 0;
    count.calls = 0;
    count.held = 0;
    count.mostHeld = 0;
    count.made = 0;
    count.fromNothing = 0;
    ++count.scope;
    count.allowance = allowance ? *allowance : alone;
}

EvaluationBudget::Scope::~Scope() {
    if (--count.depth > 0)
        return;
    // Arrays the formula's result keeps are no longer its own.
    ++count.scope;
}

EvaluationBudget::Lifted::Lifted() : m_outer(std::exchange(liftedCall, 1)) {}

EvaluationBudget::Lifted::~Lifted() {
    liftedCall = m_outer;
}

void EvaluationBudget::Lifted::next() {
    if (liftedCall < 2)
        ++liftedCall;
}

bool EvaluationBudget::charge(qsizetype characters) {
    if (count.depth == 0)
        return true;
    count.bytes += qint64(characters) * qint64(sizeof(QChar));
    return !passed();
}

bool EvaluationBudget::chargeRead(qsizetype characters) {
    if (count.depth == 0)
        return true;
    count.readBytes += qint64(characters) * qint64(sizeof(QChar));
    return !passed();
}

bool EvaluationBudget::chargeCalls(qint64 calls) {
    if (count.depth == 0)
        return true;
    count.calls += std::max<qint64>(calls, 0);
    return !passed();
}

bool EvaluationBudget::callsFit(qint64 calls) {
    return count.depth == 0 || (!passed() && calls <= count.allowance.calls - count.calls);
}

bool EvaluationBudget::chargeReads(qint64 values) {
    if (liftedCall < 2 || values <= 0)
        return !passed();
    return chargeCalls((values + kReadsPerCall - 1) / kReadsPerCall);
}

bool EvaluationBudget::chargeFromNothing(qint64 elements) {
    if (count.depth == 0)
        return true;
    count.fromNothing += std::max<qint64>(elements, 0);
    return !passed();
}

EvaluationBudget::Held EvaluationBudget::chargeElements(qint64 elements) {
    if (count.depth == 0 || elements <= 0)
        return {};
    count.held += elements;
    count.mostHeld = std::max(count.mostHeld, count.held);
    count.made += elements;
    return {&count, count.scope, elements};
}

bool EvaluationBudget::elementsFit(qint64 elements, bool fromNothing) {
    if (count.depth == 0)
        return true;
    // Elements refused count as passed: the formula is past its limit.
    if (elements > kMaxHeldElements - count.held || elements > count.allowance.made - count.made ||
        (fromNothing && !chargeFromNothing(elements)))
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
           (count.bytes > count.allowance.bytes || count.readBytes > count.allowance.readBytes ||
            count.calls > count.allowance.calls ||
            count.mostHeld > kMaxHeldElements || count.made > count.allowance.made ||
            count.fromNothing > count.allowance.fromNothing);
}
