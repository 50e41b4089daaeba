#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>

// Names kept unique without regard to case, a number put to a name that is
// taken already ("Sheet", "Sheet 2", ...). Many alike cost linear time: each
// name remembers the number it reached.
class UniqueNameSet {
public:
    bool contains(const QString& name) const { return m_taken.contains(name.toCaseFolded()); }
    void insert(const QString& name) { m_taken.insert(name.toCaseFolded()); }

    // `name` when it is free, else the first of numbered(2), numbered(3), ...
    // that is; the name returned is taken from then on.
    QString claim(const QString& name, const std::function<QString(int)>& numbered);

private:
    QSet<QString> m_taken;
    QHash<QString, int> m_next; // by folded name: the number to try next
};
