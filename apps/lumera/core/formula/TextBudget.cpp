/*
 * Counts the bytes of text charged per thread, from the outermost scope's opening.
 */
#include "formula/TextBudget.h"

#include <QChar>

namespace {

thread_local int depth = 0;
thread_local qint64 used = 0;

} // namespace

TextBudget::Scope::Scope() {
    if (depth++ == 0)
        used = 0;
}

TextBudget::Scope::~Scope() {
    --depth;
}

bool TextBudget::charge(qsizetype characters) {
    // With no scope open nothing is counted, so the charge is accepted.
    if (depth == 0)
        return true;
    used += qint64(characters) * qint64(sizeof(QChar));
    return used <= kMaxBytes;
}

bool TextBudget::passed() {
    return depth > 0 && used > kMaxBytes;
}
