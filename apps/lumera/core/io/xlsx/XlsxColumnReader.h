#pragma once

#include "formatkit/XmlEventReader.h"
#include "model/ColumnRuns.h"

#include <QList>
#include <optional>
#include <vector>

class CellFormat;
class Sheet;
class XlsxStyles;

// Reads a worksheet's column sizes: the sheet format's default width and
// height (0 where rows are hidden unless listed), and each col element's
// width, hidden flag and style.
class XlsxColumnReader {
public:
    explicit XlsxColumnReader(const XlsxStyles& styles);

    void readFormat(const XmlEventReader::Attributes& a);
    void readColumn(const XmlEventReader::Attributes& a);

    // With the format's zeroHeight (rows hidden unless listed), the height of
    // a listed row that gives none: the default height; else none.
    std::optional<double> shownRowHeight() const;

    // The widths of the columns that have their own, by column.
    ColumnRuns<double> columnWidths() const;
    // Everything read, into a sheet already of its size.
    void fill(Sheet& sheet) const;

private:
    void readColumnStyle(const XmlEventReader::Attributes& a);

    const XlsxStyles& m_styles;
    std::optional<double> m_defaultWidth; // characters
    std::optional<double> m_defaultHeight; // points
    bool m_rowsHidden = false;             // zeroHeight
    // By column: each col element sets its columns here, in time of its
    // columns whatever elements came before.
    std::vector<bool> m_hidden;
    std::vector<double> m_widths; // NaN for none
    struct ColumnStyle {
        int first = 0; // columns first..end-1
        int end = 0;
        const CellFormat* format = nullptr;
    };
    QList<ColumnStyle> m_styleRuns;
};
