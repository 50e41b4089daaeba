#pragma once

#include "formatkit/XmlEventReader.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <optional>
#include <vector>

class CellFormat;
class Sheet;
class XlsxStyles;

// Reads a worksheet's column sizes: the sheet format's default width and
// height, and each col element's width, hidden flag and style.
class XlsxColumnReader {
public:
    explicit XlsxColumnReader(const XlsxStyles& styles);

    void readFormat(const XmlEventReader::Attributes& a);
    void readColumn(const XmlEventReader::Attributes& a);

    // The widths of the columns that have their own, by column.
    QMap<int, double> columnWidths() const;
    // Everything read, into a sheet already of its size.
    void fill(Sheet& sheet) const;

private:
    void readColumnStyle(const XmlEventReader::Attributes& a);

    const XlsxStyles& m_styles;
    std::optional<double> m_defaultWidth; // characters
    std::optional<double> m_defaultHeight; // points
    QSet<int> m_hidden;
    std::vector<double> m_widths; // by column, NaN for none
    struct ColumnStyle {
        int first = 0; // columns first..end-1
        int end = 0;
        const CellFormat* format = nullptr;
    };
    QList<ColumnStyle> m_styleRuns;
};
