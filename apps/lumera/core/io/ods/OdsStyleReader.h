#pragma once

#include "io/ods/OdsAttributes.h"
#include "model/CellFormat.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <cmath>
#include <optional>
#include <string_view>

class OdsNumberStyleReader;

// Reads the automatic styles of an OpenDocument spreadsheet (cell, column,
// row and table styles) and the default cell style's font: what a table's
// cells, columns and rows name by style.
class OdsStyleReader {
public:
    // Reads the element when it belongs to a style; false for any other.
    // A cell style's number style is looked up in `numbers`.
    bool start(std::string_view local, const OdsAttributes& a, const OdsNumberStyleReader& numbers);
    // Ends a style element; true at the end of a named style.
    bool end(std::string_view local);

    // The format of the cell style `name`; null for a style not read.
    const CellFormat* cellFormat(const QString& name) const { return m_cellFormats.value(name, nullptr); }
    // The width of a column style in characters of the default font's
    // digit, or none.
    std::optional<double> columnWidth(const QString& name) const;
    // The pixels of a character of width: the default font's widest digit.
    double digit() const;
    // The height of a row style in points (NAN: none), and whether it is a
    // height the program works out from the row's content (optimal).
    struct RowHeight {
        double points = NAN;
        bool optimal = false;
    };
    RowHeight rowHeight(const QString& name) const { return m_rowHeights.value(name); }
    // Whether a table style hides its table.
    bool hidesTable(const QString& name) const { return m_hiddenTableStyles.contains(name); }

    // Cell styles holding conditions (style:map): the conditional formats
    // older writers and Gnumeric write, which are not read.
    qint64 conditionalStyles() const { return m_conditionalStyles.size(); }

    // The default cell style's font, the workbook's default.
    std::optional<QString> defaultFontName;
    std::optional<double> defaultFontSize;

private:
    enum class Kind { None, Cell, Column, Row, Table };

    struct CellStyle {
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strike = false;
        std::optional<QString> fontName;
        std::optional<double> fontSize;
        std::optional<QString> fontColor;
        std::optional<QString> fillColor;
        std::optional<QString> alignment;
        bool wrap = false;
        bool unlocked = false;
        bool borderTop = false;
        bool borderBottom = false;
        bool borderLeft = false;
        bool borderRight = false;
        bool borderThickBottom = false;
        std::optional<QString> numberFormat;

        CellFormat format() const;
    };

    void startStyle(const OdsAttributes& a, const OdsNumberStyleReader& numbers);
    bool endStyle();
    void readDefaultFont(const OdsAttributes& a);
    void readTextProperties(const OdsAttributes& a);
    void readCellProperties(const OdsAttributes& a);
    void readBorders(const OdsAttributes& a);

    bool m_inDefaultStyle = false;
    Kind m_kind = Kind::None;
    QString m_name;
    CellStyle m_style;
    std::optional<double> m_size; // a column style's width in inches, or a row style's height
    bool m_optimalHeight = false;  // a row style's height is worked out from the content
    QHash<QString, const CellFormat*> m_cellFormats;
    QHash<QString, double> m_columnWidths; // inches
    QHash<QString, RowHeight> m_rowHeights;
    QSet<QString> m_hiddenTableStyles;
    QSet<QString> m_conditionalStyles;
};
