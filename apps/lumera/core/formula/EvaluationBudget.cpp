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
    InputBudget* workbook = nullptr;
    // What the workbook had left when the formula started.
    qint64 bytesLeft = kUnbounded;
    qint64 callsLeft = kUnbounded;
};

thread_local Count count;

} // namespace

EvaluationBudget::Scope::Scope(InputBudget* workbook) {
    if (count.depth++ > 0)
        return;
    // Long texts read in full to compare them are charged as text made.
    TextUnits::countReadsWith(&EvaluationBudget::charge);
    count.bytes = 0;
    count.calls = 0;
    count.workbook = workbook;
    count.bytesLeft = kUnbounded;
    count.callsLeft = InputBudget::allowance(InputBudget::Kind::Calls, 0);
    if (workbook) {
        const qint64 characters = workbook->left(InputBudget::Kind::Characters);
        count.bytesLeft = characters < kUnbounded / (2 * kMadeCharactersPerCharacter)
                              ? characters * qint64(sizeof(QChar)) * kMadeCharactersPerCharacter
                              : kUnbounded;
        count.callsLeft = workbook->left(InputBudget::Kind::Calls);
    }
}

EvaluationBudget::Scope::~Scope() {
    if (--count.depth > 0 || !count.workbook)
        return;
    count.workbook->charge(InputBudget::Kind::Characters,
                           count.bytes / qint64(sizeof(QChar)) / kMadeCharactersPerCharacter);
    count.workbook->charge(InputBudget::Kind::Calls, count.calls);
    count.workbook = nullptr;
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

bool EvaluationBudget::passed() {
    return count.depth > 0 &&
           (count.bytes > kMaxBytes || count.bytes > count.bytesLeft || count.calls > count.callsLeft);
}
