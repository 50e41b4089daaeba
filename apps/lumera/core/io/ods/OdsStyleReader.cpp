/*
 * Turns style elements into lookups by style name: cell formats, column widths, row heights,
 * hidden tables and styles with conditions. A style's start tag resets the pending state, the
 * property elements inside fill it where they suit the style's family, and the end tag files the
 * result under the name. A cell style takes what it leaves unset from its parent as filed at that
 * moment, so a parent must have ended before its child does. Lengths are held in inches or points,
 * and column widths become characters only when asked for.
 */
#include "io/ods/OdsStyleReader.h"

#include "formatkit/NumberText.h"
#include "io/ods/OdsNumberStyleReader.h"
#include "io/xlsx/XlsxStyles.h"
#include "model/SheetGeometry.h"

#include <QMap>
#include <algorithm>
#include <cmath>

namespace {

// A length such as "2.230cm" or "0.889in" in inches.
std::optional<double> inches(std::string_view length) {
    struct Unit {
        std::string_view name;
        double inches;
    };
    static constexpr Unit units[] = {{"cm", 1 / 2.54}, {"mm", 0.1 / 2.54}, {"in", 1.0},
                                     {"pt", 1 / 72.0}, {"pc", 1 / 6.0},    {"px", 1 / 96.0}};
    for (const Unit& unit : units) {
        // A unit with no number before it is passed over and ends as no length. "2.54cm" gives
        // 2.54 * (1 / 2.54), one inch.
        if (length.size() <= unit.name.size() || !length.ends_with(unit.name))
            continue;
        const auto number = NumberText::parse(length.substr(0, length.size() - unit.name.size()));
        // The limit applies to the number as written, before its unit is applied. Zero is refused
        // too, so a size that is returned is above zero.
        if (!number || *number <= 0 || *number > 1e4)
            return std::nullopt;
        return *number * unit.inches;
    }
    return std::nullopt;
}

// Hundredths: the precision sizes are written with comes back exactly.
double hundredths(double size) {
    return std::round(size * 100.0) / 100.0;
}


// A length as a row height in points.
std::optional<double> heightOfLength(std::string_view length) {
    const auto in = inches(length);
    if (!in)
        return std::nullopt;
    const double height = hundredths(*in * SheetGeometry::kPointsPerInch);
    // A length above zero can still round to 0.00 points; it then counts as no height.
    return height > 0 ? std::optional(height) : std::nullopt;
}

// The built-in identifier of a format code, or the first custom one.
int builtInFormatId(const QString& code) {
    const QMap<int, QString>& builtIn = XlsxStyles::builtInNumberFormats();
    // The map runs in ascending order of its keys, so the lowest identifier wins where several
    // share a code. Identifier 0 is passed over.
    for (auto it = builtIn.cbegin(); it != builtIn.cend(); ++it)
        if (it.key() > 0 && *it == code)
            return it.key();
    return 164;
}

// A border side ("0.06pt solid #000000") is drawn unless its style is none
// or hidden (Gnumeric writes "0.000cm none #c7c7c7" for no line); "thick" or a
// width of 2.5pt and more is the thick bottom line.
bool drawnBorder(std::string_view value) {
    if (value.empty())
        return false;
    // Whole words are compared, so "none" is found in any position. After the last word `end` is
    // the size of the value and `start` passes it, which ends the loop.
    for (size_t start = 0; start < value.size();) {
        const size_t end = std::min(value.find(' ', start), value.size());
        const std::string_view word = value.substr(start, end - start);
        if (word == "none" || word == "hidden")
            return false;
        start = end + 1;
    }
    return true;
}

bool thickBorder(std::string_view value) {
    if (value.find("thick") != std::string_view::npos)
        return true;
    const size_t pt = value.find("pt");
    if (pt == std::string_view::npos)
        return false;
    // The number runs from the blank before "pt", or from the start, up to "pt": in "solid 3pt
    // #000000" the blank is at 5 and "pt" at 7, so "3" is read and the line is thick. "0.06pt
    // solid #000000" has no blank before it, reads "0.06" and is not.
    size_t start = value.rfind(' ', pt);
    start = start == std::string_view::npos ? 0 : start + 1;
    const auto width = NumberText::parse(value.substr(start, pt - start));
    return width && *width >= 2.5;
}

} // namespace

namespace {

// The style's own setting, else its parent's.
template <typename T> void inheritField(std::optional<T>& own, const std::optional<T>& parent) {
    // False counts as a setting: a child whose weight is "normal" stays plain under a bold parent.
    if (!own)
        own = parent;
}

} // namespace

// Run at the end of a style, once its own properties are in. The parent was filed after inheriting
// in its turn, so one call brings in the settings of its ancestors as well. A new field of the
// style must be added here, or children will not inherit it.
void OdsStyleReader::CellStyle::inherit(const CellStyle& parent) {
    inheritField(bold, parent.bold);
    inheritField(italic, parent.italic);
    inheritField(underline, parent.underline);
    inheritField(strike, parent.strike);
    inheritField(fontName, parent.fontName);
    inheritField(fontSize, parent.fontSize);
    inheritField(fontColor, parent.fontColor);
    inheritField(fillColor, parent.fillColor);
    inheritField(alignment, parent.alignment);
    inheritField(wrap, parent.wrap);
    inheritField(unlocked, parent.unlocked);
    inheritField(borderTop, parent.borderTop);
    inheritField(borderBottom, parent.borderBottom);
    inheritField(borderLeft, parent.borderLeft);
    inheritField(borderRight, parent.borderRight);
    inheritField(borderThickBottom, parent.borderThickBottom);
    inheritField(numberFormat, parent.numberFormat);
}

CellFormat OdsStyleReader::CellStyle::format() const {
    CellFormat f;
    f.isBold = bold.value_or(false);
    f.isItalic = italic.value_or(false);
    f.isUnderline = underline.value_or(false);
    f.isStrikethrough = strike.value_or(false);
    f.fontName = fontName;
    f.fontSize = fontSize;
    f.fontColor = fontColor;
    f.fillColor = fillColor;
    f.wrapText = wrap.value_or(false);
    // The style holds the opposite flag, so a cell is locked where neither the style nor its
    // parents say anything.
    f.isLocked = !unlocked.value_or(false);
    f.borderTop = borderTop.value_or(false);
    f.borderBottom = borderBottom.value_or(false);
    f.borderLeft = borderLeft.value_or(false);
    f.borderRight = borderRight.value_or(false);
    f.borderThickBottom = borderThickBottom.value_or(false);
    if (numberFormat) {
        f.numberFormat = numberFormat;
        f.numberFormatId = builtInFormatId(*numberFormat);
    }
    // An alignment not listed here leaves the one a new CellFormat starts with.
    if (alignment) {
        const QString& a = *alignment;
        if (a == u"start" || a == u"left")
            f.alignment = CellAlignment::Left;
        else if (a == u"center")
            f.alignment = CellAlignment::Center;
        else if (a == u"end" || a == u"right")
            f.alignment = CellAlignment::Right;
        else if (a == u"justify")
            f.alignment = CellAlignment::Justify;
    }
    return f;
}

// The result tells whether the element is one handled here, even where the open style has no use
// for its properties. The checks of m_kind keep, for instance, the text properties of a style of
// another family out of the pending cell style.
bool OdsStyleReader::start(std::string_view local, const OdsAttributes& a, const OdsNumberStyleReader& numbers) {
    if (local == "style") {
        startStyle(a, numbers);
    } else if (local == "default-style") {
        m_inDefaultStyle = a.value("family") == "table-cell";
        // Once set this stays set: a later default style of another family does not undo it. A
        // cell style named "Default" sets it as well.
        m_readDefaultStyle = m_readDefaultStyle || m_inDefaultStyle;
    } else if (local == "text-properties") {
        if (m_kind == Kind::Cell)
            readTextProperties(a);
        else if (m_inDefaultStyle)
            readFont(a, m_baseFont);
    } else if (local == "table-cell-properties") {
        if (m_kind == Kind::Cell)
            readCellProperties(a);
    } else if (local == "paragraph-properties") {
        if (m_kind == Kind::Cell && a.value("text-align"))
            m_style.alignment = a.text("text-align");
    } else if (local == "map") {
        if (m_kind == Kind::Cell && a.value("condition"))
            m_conditionalStyles.insert(m_name);
    } else if (local == "table-properties") {
        if (m_kind == Kind::Table && a.value("display") == std::optional<std::string_view>("false"))
            m_hiddenTableStyles.insert(m_name);
    } else if (local == "table-column-properties") {
        if (m_kind == Kind::Column) {
            if (const auto w = a.value("column-width"))
                m_size = inches(*w);
        }
    } else if (local == "table-row-properties") {
        // A height the program works out from the content is kept as such:
        // the height the rows open at, but none of a row's own.
        const auto h = a.value("row-height");
        if (m_kind == Kind::Row && h) {
            m_size = heightOfLength(*h);
            m_optimalHeight = a.value("use-optimal-row-height") == "true";
        }
    } else {
        return false;
    }
    return true;
}

// True only when a style with a name has just ended; the end of a default style or of any other
// element gives false.
bool OdsStyleReader::end(std::string_view local) {
    if (local == "default-style")
        m_inDefaultStyle = false;
    else if (local == "style")
        return endStyle();
    return false;
}

// Everything pending is reset here, so nothing of the style before leaks into this one. The number
// format code is looked up now: what `numbers` answers at this moment is what the style keeps.
void OdsStyleReader::startStyle(const OdsAttributes& a, const OdsNumberStyleReader& numbers) {
    const auto family = a.value("family");
    m_name = a.text("name");
    m_parent = a.text("parent-style-name");
    m_style = CellStyle();
    m_size.reset();
    m_optimalHeight = false;
    if (a.value("data-style-name"))
        m_style.numberFormat = numbers.code(a.text("data-style-name"));
    // A general format is held as none, so format() sets neither a code nor an identifier for it.
    if (m_style.numberFormat && OdsNumberStyle::isGeneral(*m_style.numberFormat))
        m_style.numberFormat.reset();
    if (family == "table-cell")
        m_kind = Kind::Cell;
    else if (family == "table-column")
        m_kind = Kind::Column;
    else if (family == "table-row")
        m_kind = Kind::Row;
    else if (family == "table")
        m_kind = Kind::Table;
    else
        m_kind = Kind::None;
}

bool OdsStyleReader::endStyle() {
    // The kind is cleared before the check of the name, so that properties met after a style
    // without a name are not taken for a cell's, column's or row's.
    const Kind kind = std::exchange(m_kind, Kind::None);
    if (m_name.isEmpty())
        return false;
    if (kind == Kind::Cell) {
        // Parents come before their children: the named styles before the
        // automatic ones, and among the named ones as their writers order them.
        if (const auto parent = m_cellStyles.constFind(m_parent); parent != m_cellStyles.constEnd())
            m_style.inherit(*parent);
        // The font is taken out after inheriting and before the style is filed, so the styles that
        // name this one as their parent do not inherit it either.
        if (m_name == u"Default") {
            m_readDefaultStyle = true;
            // Its font is the workbook's, in which every cell naming no
            // other is drawn: it is not copied into the cells' own formats.
            m_namedDefaultFont = Font{std::exchange(m_style.fontName, std::nullopt),
                                      std::exchange(m_style.fontSize, std::nullopt)};
        }
        // Filed in two forms: the style with its unset fields, from which children inherit, and
        // the finished format, in which unset flags have become false.
        m_cellStyles.insert(m_name, m_style);
        m_cellFormats.insert(m_name, CellFormat::intern(m_style.format()));
    }
    else if (kind == Kind::Column && m_size)
        m_columnWidths.insert(m_name, *m_size);
    else if (kind == Kind::Row && m_size)
        m_rowHeights.insert(m_name, {*m_size, m_optimalHeight});
    return true;
}

// The width goes from inches to pixels to characters of the default font, so the result depends on
// that font at the time of the call. An unknown name, a column style without a readable width and
// a width that rounds to zero all give none.
std::optional<double> OdsStyleReader::columnWidth(const QString& name) const {
    const auto it = m_columnWidths.constFind(name);
    if (it == m_columnWidths.constEnd())
        return std::nullopt;
    const double width = hundredths(SheetGeometry::charactersOfPixels(SheetGeometry::pixelsOfInches(*it), digit()));
    return width > 0 ? std::optional(width) : std::nullopt;
}

double OdsStyleReader::digit() const {
    return SheetGeometry::pixelsPerCharacter(defaultFontName(), defaultFontSize());
}

namespace {

// The font text properties name: their family, else the name of their font
// face (the main writer names faces after their family), unquoted.
std::optional<QString> fontNameOf(const OdsAttributes& a) {
    std::optional<QString> name;
    if (a.value("font-family"))
        name = a.text("font-family");
    else if (a.value("font-name"))
        name = a.text("font-name");
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    // "'My Font'" becomes "My Font".
    if (name && name->size() >= 2 && name->startsWith(u'\'') && name->endsWith(u'\''))
        name = name->mid(1, name->size() - 2);
    return name;
}

} // namespace

// The font text properties give.
void OdsStyleReader::readFont(const OdsAttributes& a, Font& font) {
    // Only what the attributes name is replaced: a missing name or size, or a size that does not
    // read as a number above zero, leaves the font's earlier one. "10pt" is read as 10.
    if (const std::optional<QString> name = fontNameOf(a))
        font.name = name;
    if (a.value("font-size")) {
        QString size = a.text("font-size");
        size.remove(QStringLiteral("pt"));
        if (const auto points = NumberText::parse(size); points && *points > 0)
            font.size = points;
    }
}

void OdsStyleReader::readTextProperties(const OdsAttributes& a) {
    if (const auto weight = a.value("font-weight"))
        m_style.bold = *weight == "bold";
    if (const auto style = a.value("font-style"))
        m_style.italic = *style == "italic";
    if (const auto u = a.value("text-underline-style"))
        m_style.underline = *u != "none";
    if (const auto s = a.value("text-line-through-style"))
        m_style.strike = *s != "none";
    // Read into an empty font first, so that what the element does not name stays as it was in the
    // style and can still be inherited.
    Font font;
    readFont(a, font);
    if (font.name)
        m_style.fontName = font.name;
    if (font.size)
        m_style.fontSize = font.size;
    if (a.value("color"))
        m_style.fontColor = a.colour("color");
}

void OdsStyleReader::readCellProperties(const OdsAttributes& a) {
    const auto bg = a.value("background-color");
    if (bg && *bg != "transparent")
        m_style.fillColor = a.colour("background-color");
    if (const auto wrap = a.value("wrap-option"))
        m_style.wrap = *wrap == "wrap";
    // "none", or formulas hidden without protection.
    if (const auto protect = a.value("cell-protect"))
        m_style.unlocked = protect->find("protected") == std::string_view::npos;
    readBorders(a);
}

void OdsStyleReader::readBorders(const OdsAttributes& a) {
    // The shorthand is read before the single sides, so a side with an attribute of its own wins
    // whatever their order in the element. With "border" as "0.06pt solid #000000" and
    // "border-bottom" as "2.5pt solid #000000", three sides are plain and the bottom changes from
    // plain to thick.
    if (const auto all = a.value("border")) {
        const bool drawn = drawnBorder(*all);
        const bool thick = drawn && thickBorder(*all);
        m_style.borderTop = m_style.borderLeft = m_style.borderRight = drawn;
        m_style.borderBottom = drawn && !thick;
        m_style.borderThickBottom = thick;
    }
    const std::pair<std::string_view, std::optional<bool>*> sides[] = {
        {"border-top", &m_style.borderTop}, {"border-left", &m_style.borderLeft}, {"border-right", &m_style.borderRight}};
    for (const auto& [side, flag] : sides)
        if (const auto v = a.value(side))
            *flag = drawnBorder(*v);
    // Both bottom flags are set together, at most one of them true. Setting only one would let the
    // other be inherited, and a child's thin line could come out with its parent's thick one;
    // "none" sets both to false and so removes a parent's line.
    if (const auto bottom = a.value("border-bottom")) {
        const bool thick = drawnBorder(*bottom) && thickBorder(*bottom);
        m_style.borderThickBottom = thick;
        m_style.borderBottom = drawnBorder(*bottom) && !thick;
    }
}
