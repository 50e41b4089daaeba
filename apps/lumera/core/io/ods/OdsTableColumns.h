#pragma once

#include "io/ods/OdsAttributes.h"
#include "model/CellFormat.h"
#include "model/Sheet.h"

#include <QList>
#include <algorithm>

class OdsStyleReader;

// The columns of a table being read (table:table-column): their widths,
// hidden flags and default cell styles, in runs as the file gives them.
class OdsTableColumns {
public:
    // Reads one table:table-column element, the next columns of the table.
    void read(const OdsAttributes& a, const OdsStyleReader& styles);

    // The format the cells of column `col` take that name no style of their own.
    const CellFormat* format(qint64 col) const {
        const auto run = formatRunAfter(col);
        return run != m_formats.cbegin() && col < (run - 1)->start + (run - 1)->count ? (run - 1)->format
                                                                                       : CellFormat::defaultFormat();
    }

    // One past the last column from `col` on whose cells take the same column format.
    qint64 formatEnd(qint64 col) const {
        const auto run = formatRunAfter(col);
        if (run != m_formats.cbegin() && col < (run - 1)->start + (run - 1)->count)
            return (run - 1)->start + (run - 1)->count;
        return run == m_formats.cend() ? kMaxColumns : run->start;
    }

    // A group of columns starts, hidden (collapsed) or shown; and ends.
    void startGroup(bool collapsed) {
        m_groups.append(collapsed);
        m_collapsedGroups += collapsed;
    }
    void endGroup() {
        if (!m_groups.isEmpty())
            m_collapsedGroups -= m_groups.takeLast();
    }

    // Gives the sheet the widths, looks and hidden flags read, in their runs
    // however far they reach; where every column has a width to the end of
    // the table's grid, the last run's is the sheet's default width. Widths
    // are in characters `digit` pixels wide.
    void applyTo(Sheet& sheet, double digit) const;

private:
    struct Width {
        qint64 start = 0;
        qint64 count = 0;
        double width = 0;
    };
    struct Hidden {
        qint64 start = 0;
        qint64 count = 0;
    };
    struct Format {
        qint64 start = 0;
        qint64 count = 0;
        const CellFormat* format = nullptr;
    };

    // The first run of formats that starts after `col` (runs come in column order).
    QList<Format>::const_iterator formatRunAfter(qint64 col) const {
        return std::upper_bound(m_formats.cbegin(), m_formats.cend(), col,
                                [](qint64 c, const Format& run) { return c < run.start; });
    }

    qint64 m_position = 0;
    QList<bool> m_groups; // open groups, collapsed or not
    int m_collapsedGroups = 0;
    QList<Width> m_widths;
    QList<Hidden> m_hidden;
    QList<Format> m_formats;
};
