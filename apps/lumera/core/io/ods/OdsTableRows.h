#pragma once

#include "model/Sheet.h"

#include <QList>
#include <cmath>

// The rows of a table being read, as a whole: their heights of their own,
// hidden flags and groups (table:table-row-group), in runs as the file
// gives them.
class OdsTableRows {
public:
    // Rows start..start+count-1 were read, of a height (NAN: none given),
    // one the program works out from their content (optimal) or one of
    // their own, shown or hidden.
    void read(qint64 start, qint64 count, double height, bool optimal, bool hidden);

    // A group of rows starts at row `start`, hidden (collapsed) or shown;
    // and ends before row `end`.
    void startGroup(qint64 start, bool collapsed) { m_open.append({start, collapsed}); }
    void endGroup(qint64 end);

    // Gives the sheet the heights, hidden flags and outline groups of its
    // rows. `end` is one past the last row read, and `toGridEnd` says the
    // rows reach the end of the table's grid. The sheet's height is the last
    // run's where every row has a height to the grid's end, else the
    // worked-out height most shown rows have; rows of that height have none
    // of their own. Rows hidden to the grid's end leave the sheet's rows
    // hidden unless they have a height (the rows above get theirs).
    void applyTo(Sheet& sheet, qint64 end, bool toGridEnd) const;

private:
    struct Look {
        qint64 start = 0;
        qint64 count = 0;
        double height = NAN;
        bool optimal = false;
        bool hidden = false;
    };
    struct Group {
        qint64 start = 0;
        bool collapsed = false;
    };

    QList<Look> m_looks; // of rows of a height of their own, or hidden
    QList<Group> m_open; // groups open where the table is read
    QList<OutlineGroup> m_groups;
};
