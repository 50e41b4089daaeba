#pragma once

#include "io/ods/OdsAttributes.h"
#include "model/CellFormat.h"
#include "model/Sheet.h"

#include <QList>

class OdsStyleReader;

// The columns of a table being read (table:table-column): their widths,
// hidden flags and default cell styles, in runs as the file gives them.
class OdsTableColumns {
public:
    // Reads one table:table-column element, the next columns of the table.
    void read(const OdsAttributes& a, const OdsStyleReader& styles);

    // The format the cells of column `col` take that name no style of their own.
    const CellFormat* format(qint64 col) const {
        for (const Format& column : m_formats)
            if (col >= column.start && col < column.start + column.count)
                return column.format;
        return CellFormat::defaultFormat();
    }

    // One past the last column from `col` on whose cells take the same column format.
    qint64 formatEnd(qint64 col) const {
        qint64 end = kMaxColumns;
        for (const Format& column : m_formats) {
            if (col >= column.start && col < column.start + column.count)
                return column.start + column.count;
            if (column.start > col)
                end = std::min(end, column.start);
        }
        return end;
    }

    // Gives the sheet of `columns` columns the widths, looks and hidden flags read.
    void applyTo(Sheet& sheet, qint64 columns) const;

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

    qint64 m_position = 0;
    QList<Width> m_widths;
    QList<Hidden> m_hidden;
    QList<Format> m_formats;
};
