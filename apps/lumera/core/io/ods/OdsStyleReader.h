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

// Reads the cell, column, row and table styles of an OpenDocument spreadsheet
// (the named ones of its styles part and the automatic ones of its content)
// and the workbook's default font: what a table's cells, columns and rows
// name by style. A cell style has what its chain of parents gives it, down to
// the `Default` style, whose font (else the table-cell default style's) is
// the workbook's default font: a cell whose chain names no other is drawn in
// it.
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

    // The workbook's default font: the `Default` style's, else the table-cell
    // default style's.
    std::optional<QString> defaultFontName() const {
        return m_namedDefaultFont.name ? m_namedDefaultFont.name : m_baseFont.name;
    }
    // A default style that names no size is drawn at 10 points, as other
    // programs draw it.
    std::optional<double> defaultFontSize() const {
        if (m_namedDefaultFont.size)
            return m_namedDefaultFont.size;
        if (m_baseFont.size)
            return m_baseFont.size;
        return m_readDefaultStyle ? std::optional(kUnstatedFontSize) : std::nullopt;
    }
    static constexpr double kUnstatedFontSize = 10;

private:
    enum class Kind { None, Cell, Column, Row, Table };

    // What a style sets; what it leaves unset its parent gives.
    struct CellStyle {
        std::optional<bool> bold;
        std::optional<bool> italic;
        std::optional<bool> underline;
        std::optional<bool> strike;
        std::optional<QString> fontName;
        std::optional<double> fontSize;
        std::optional<QString> fontColor;
        std::optional<QString> fillColor;
        std::optional<QString> alignment;
        std::optional<bool> wrap;
        std::optional<bool> unlocked;
        std::optional<bool> borderTop;
        std::optional<bool> borderBottom;
        std::optional<bool> borderLeft;
        std::optional<bool> borderRight;
        std::optional<bool> borderThickBottom;
        std::optional<QString> numberFormat;

        void inherit(const CellStyle& parent);
        CellFormat format() const;
    };
    struct Font {
        std::optional<QString> name;
        std::optional<double> size;
    };

    void startStyle(const OdsAttributes& a, const OdsNumberStyleReader& numbers);
    bool endStyle();
    static void readFont(const OdsAttributes& a, Font& font);
    void readTextProperties(const OdsAttributes& a);
    void readCellProperties(const OdsAttributes& a);
    void readBorders(const OdsAttributes& a);

    bool m_inDefaultStyle = false;
    bool m_readDefaultStyle = false; // a default style, or a `Default` one, was read
    Kind m_kind = Kind::None;
    QString m_name;
    QString m_parent;
    CellStyle m_style;
    Font m_baseFont;         // the table-cell default style's
    Font m_namedDefaultFont; // the `Default` style's
    QHash<QString, CellStyle> m_cellStyles; // every cell style read, with what its parents gave it
    std::optional<double> m_size; // a column style's width in inches, or a row style's height
    bool m_optimalHeight = false;  // a row style's height is worked out from the content
    QHash<QString, const CellFormat*> m_cellFormats;
    QHash<QString, double> m_columnWidths; // inches
    QHash<QString, RowHeight> m_rowHeights;
    QSet<QString> m_hiddenTableStyles;
    QSet<QString> m_conditionalStyles;
};
