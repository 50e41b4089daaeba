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
    double m_digit; // the pixels of a character of width: the default font's widest digit
    std::optional<double> m_defaultWidth; // characters
    std::optional<double> m_defaultHeight; // points
    bool m_rowsHidden = false;             // zeroHeight
    // Each col element's run as read; the columns' values are worked out
    // once, the later run winning, in time of the runs and the columns, not
    // of their product (a million runs over the whole width are a file of
    // some kilobytes).
    struct SizeRun {
        int first = 0; // columns first..last
        int last = 0;
        double width = 0; // NaN for none
        bool hidden = false;
    };
    std::vector<SizeRun> m_sizeRuns;
    // By column: the width of the last run giving one (NaN for none), and
    // whether any run hides it.
    std::vector<double> resolvedWidths() const;
    std::vector<bool> resolvedHidden() const;
    struct ColumnStyle {
        int first = 0; // columns first..end-1
        int end = 0;
        const CellFormat* format = nullptr;
    };
    QList<ColumnStyle> m_styleRuns;
};
