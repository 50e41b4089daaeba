/*
 * Hands out names that differ by more than case, folding them for comparison and returning them
 * with the case they came in.
 */
#include "io/UniqueNameSet.h"

QString UniqueNameSet::claim(const QString& name, const std::function<QString(int)>& numbered) {
    const QString folded = name.toCaseFolded();
    QString candidate = name;
    if (m_taken.contains(folded)) {
        // With "Sheet" and "Sheet 2" taken, a first claim of "Sheet" tries 2, returns the name for
        // 3 and stores 4.
        int& next = m_next[folded];
        next = std::max(next, 2);
        do
            candidate = numbered(next++);
        while (m_taken.contains(candidate.toCaseFolded()));
    }
    m_taken.insert(candidate.toCaseFolded());
    return candidate;
}
