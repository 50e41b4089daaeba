#pragma once

#include "model/Sheet.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <vector>

// A sheet's outline groups as an OpenDocument table writes them: nested
// table:table-row-group elements around their rows (one that crosses the end
// of the group around it ends with it), shown or not; the rows under a
// collapsed group are hidden.
class OdsRowGroups {
public:
    // The groups of `sheet` within its first `rows` rows.
    OdsRowGroups(const Sheet& sheet, int rows);

    // Writes the start tags of the groups that start at row `r`, outermost
    // first; rows are written in order.
    void open(QByteArray& out, int r);
    // Writes the end tags of the groups whose last row is `r`, innermost first.
    void close(QByteArray& out, int r);
    // Whether rows r - 1 and r may be written as one: no group starts at r
    // or ends before it.
    bool joins(int r) const { return !m_edges.contains(r); }
    // Whether row `r` lies under a collapsed group.
    bool collapsed(int r) const { return r >= 0 && size_t(r) < m_collapsed.size() && m_collapsed[size_t(r)]; }

private:
    QList<OutlineGroup> m_groups; // in the order their start tags come
    qsizetype m_next = 0;         // the next group to open
    std::vector<int> m_open;      // the last rows of the groups open, innermost last
    QSet<int> m_edges;
    std::vector<bool> m_collapsed;
};
