/*
 * Gathers what a reader could not keep into two lists, one of counted kinds and one of unread
 * parts, and words them as phrases. Merging goes through the same adding steps, so kinds still sum
 * and parts stay unique.
 */
#include "io/NotKept.h"

#include <algorithm>

void NotKept::add(const QString& one, const QString& many, qint64 count) {
    if (count <= 0)
        return;
    // The singular wording alone identifies a kind; the plural given first is the one kept.
    const auto known = std::find_if(m_kinds.begin(), m_kinds.end(), [&](const Kind& k) { return k.one == one; });
    if (known != m_kinds.end())
        known->count += count;
    else
        m_kinds.append({one, many, count});
}

void NotKept::addFilterConditions(qint64 count) {
    add(QStringLiteral("auto filter condition of a kind Lumera cannot hold (its hidden rows kept hidden)"),
        QStringLiteral("auto filter conditions of kinds Lumera cannot hold (their hidden rows kept hidden)"), count);
}

void NotKept::addDamaged(const QString& part, const QString& held) {
    addPart({part, held, false});
}

void NotKept::addMissing(const QString& part, const QString& held) {
    addPart({part, held, true});
}

// The first report of a path wins: a part added as damaged stays so if it is later reported
// missing.
void NotKept::addPart(const Part& part) {
    const bool named =
        std::any_of(m_damaged.begin(), m_damaged.end(), [&](const Part& d) { return d.path == part.path; });
    if (!named)
        m_damaged.append(part);
}

void NotKept::merge(const NotKept& other) {
    for (const Kind& k : other.m_kinds)
        add(k.one, k.many, k.count);
    for (const Part& part : other.m_damaged)
        addPart(part);
}

QStringList NotKept::phrases() const {
    QStringList out;
    for (const Kind& k : m_kinds)
        out << QStringLiteral("%L1 %2").arg(k.count).arg(k.count == 1 ? k.one : k.many);
    // Both texts go in with one arg() call, so a "%2" inside a path is not taken for a
    // placeholder.
    for (const Part& part : m_damaged)
        out << (part.missing ? QStringLiteral("the missing part %1 (%2)") : QStringLiteral("the damaged part %1 (%2)"))
                   .arg(part.path, part.held);
    return out;
}
