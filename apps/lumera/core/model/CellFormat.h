#pragma once

#include "model/RawValueEnum.h"

#include <QMap>
#include <QString>
#include <optional>

enum class CellAlignment { General, Left, Center, Right, Fill, Justify };

inline constexpr RawValueTable<CellAlignment, 6> cellAlignmentRaw{{{
    {CellAlignment::General, u"general"},
    {CellAlignment::Left, u"left"},
    {CellAlignment::Center, u"center"},
    {CellAlignment::Right, u"right"},
    {CellAlignment::Fill, u"fill"},
    {CellAlignment::Justify, u"justify"},
}}};

// Everything about a cell's look. Formats repeat across many cells, so cells
// hold a pointer to one interned copy (see CellFormat::intern) instead of the fields.
struct CellFormat {
    // The size in points of text whose format names none, as drawn and as
    // saved for a workbook that names no default font size.
    static constexpr double standardFontSize = 12;

    bool isBold = false;
    bool isItalic = false;
    bool isUnderline = false;
    bool isStrikethrough = false;
    std::optional<QString> fontName;
    std::optional<double> fontSize;
    std::optional<QString> fontColor; // six hexadecimal digits, no "#"
    std::optional<QString> fillColor;
    CellAlignment alignment = CellAlignment::General;
    std::optional<QString> numberFormat; // custom format code
    int numberFormatId = 0;              // 0 general, 1-163 built in, 164+ custom
    bool wrapText = false;
    bool borderTop = false;
    bool borderBottom = false;
    bool borderLeft = false;
    bool borderRight = false;
    bool borderThickBottom = false;
    bool isLocked = true;

    bool operator==(const CellFormat&) const = default;

    // The shared, immutable copy equal to `format`. The pointer stays valid for
    // the life of the process; equal formats give the same pointer.
    static const CellFormat* intern(const CellFormat& format);
    static const CellFormat* defaultFormat();
    // The plain look given to a cell as its own: equal to the default format
    // but a pointer of its own, so a cell holding it shows the plain look over
    // its column's (a cell holding the default pointer has no look of its own
    // and shows its column's). Lookups by value never give it: only a command
    // or a reader that means a look of the cell's own asks for it.
    static const CellFormat* plain();
    static constexpr quint32 kPlainIndex = 1;
    // `format` held as a cell's own look: the plain look for the default.
    static const CellFormat* ownLook(const CellFormat* format);
    // Interned formats by number, for compact holders: 0 is the default format.
    static quint32 internIndex(const CellFormat& format);
    static quint32 indexOf(const CellFormat* interned);
    static const CellFormat* atIndex(quint32 index);
    // The largest font size any interned format names (0 for none): no cell
    // holds a larger font.
    static double largestFontSize();

    // The format codes of the built-in number format identifiers (1 "0" ...
    // 10 "0.00%" ... 49 "@"), which files may name without a code.
    static const QMap<int, QString>& builtInNumberFormats();
};

size_t qHash(const CellFormat& format, size_t seed = 0);
