#include "io/ods/OdsStyleReader.h"

#include "formatkit/NumberText.h"
#include "io/ods/OdsNumberStyleReader.h"
#include "io/xlsx/XlsxStyles.h"
#include "model/SheetGeometry.h"

#include <QMap>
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
        if (length.size() <= unit.name.size() || !length.ends_with(unit.name))
            continue;
        const auto number = NumberText::parse(length.substr(0, length.size() - unit.name.size()));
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
    return height > 0 ? std::optional(height) : std::nullopt;
}

// The built-in identifier of a format code, or the first custom one.
int builtInFormatId(const QString& code) {
    const QMap<int, QString>& builtIn = XlsxStyles::builtInNumberFormats();
    for (auto it = builtIn.cbegin(); it != builtIn.cend(); ++it)
        if (it.key() > 0 && *it == code)
            return it.key();
    return 164;
}

// A border side is drawn unless it says none; "thick" or a width of 2.5pt and
// more is the thick bottom line.
bool drawnBorder(std::string_view value) {
    return !value.empty() && value != "none" && value.find("hidden") == std::string_view::npos;
}

bool thickBorder(std::string_view value) {
    if (value.find("thick") != std::string_view::npos)
        return true;
    const size_t pt = value.find("pt");
    if (pt == std::string_view::npos)
        return false;
    size_t start = value.rfind(' ', pt);
    start = start == std::string_view::npos ? 0 : start + 1;
    const auto width = NumberText::parse(value.substr(start, pt - start));
    return width && *width >= 2.5;
}

} // namespace

CellFormat OdsStyleReader::CellStyle::format() const {
    CellFormat f;
    f.isBold = bold;
    f.isItalic = italic;
    f.isUnderline = underline;
    f.isStrikethrough = strike;
    f.fontName = fontName;
    f.fontSize = fontSize;
    f.fontColor = fontColor;
    f.fillColor = fillColor;
    f.wrapText = wrap;
    f.isLocked = !unlocked;
    f.borderTop = borderTop;
    f.borderBottom = borderBottom;
    f.borderLeft = borderLeft;
    f.borderRight = borderRight;
    f.borderThickBottom = borderThickBottom;
    if (numberFormat) {
        f.numberFormat = numberFormat;
        f.numberFormatId = builtInFormatId(*numberFormat);
    }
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

bool OdsStyleReader::start(std::string_view local, const OdsAttributes& a, const OdsNumberStyleReader& numbers) {
    if (local == "style") {
        startStyle(a, numbers);
    } else if (local == "default-style") {
        m_inDefaultStyle = a.value("family") == "table-cell";
    } else if (local == "text-properties") {
        if (m_kind == Kind::Cell)
            readTextProperties(a);
        else if (m_inDefaultStyle)
            readDefaultFont(a);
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

bool OdsStyleReader::end(std::string_view local) {
    if (local == "default-style")
        m_inDefaultStyle = false;
    else if (local == "style")
        return endStyle();
    return false;
}

void OdsStyleReader::startStyle(const OdsAttributes& a, const OdsNumberStyleReader& numbers) {
    const auto family = a.value("family");
    m_name = a.text("name");
    m_style = CellStyle();
    m_size.reset();
    m_optimalHeight = false;
    if (a.value("data-style-name"))
        m_style.numberFormat = numbers.code(a.text("data-style-name"));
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
    const Kind kind = std::exchange(m_kind, Kind::None);
    if (m_name.isEmpty())
        return false;
    if (kind == Kind::Cell)
        m_cellFormats.insert(m_name, CellFormat::intern(m_style.format()));
    else if (kind == Kind::Column && m_size)
        m_columnWidths.insert(m_name, *m_size);
    else if (kind == Kind::Row && m_size)
        m_rowHeights.insert(m_name, {*m_size, m_optimalHeight});
    return true;
}

std::optional<double> OdsStyleReader::columnWidth(const QString& name) const {
    const auto it = m_columnWidths.constFind(name);
    if (it == m_columnWidths.constEnd())
        return std::nullopt;
    const double width = hundredths(SheetGeometry::charactersOfPixels(SheetGeometry::pixelsOfInches(*it), digit()));
    return width > 0 ? std::optional(width) : std::nullopt;
}

double OdsStyleReader::digit() const {
    return SheetGeometry::pixelsPerCharacter(defaultFontName, defaultFontSize);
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
    if (name && name->size() >= 2 && name->startsWith(u'\'') && name->endsWith(u'\''))
        name = name->mid(1, name->size() - 2);
    return name;
}

} // namespace

// The default cell style's font is the workbook's default font.
void OdsStyleReader::readDefaultFont(const OdsAttributes& a) {
    if (const std::optional<QString> name = fontNameOf(a))
        defaultFontName = name;
    if (a.value("font-size")) {
        QString size = a.text("font-size");
        size.remove(QStringLiteral("pt"));
        if (const auto points = NumberText::parse(size); points && *points > 0)
            defaultFontSize = points;
    }
}

void OdsStyleReader::readTextProperties(const OdsAttributes& a) {
    if (a.value("font-weight") == "bold")
        m_style.bold = true;
    if (a.value("font-style") == "italic")
        m_style.italic = true;
    if (const auto u = a.value("text-underline-style"); u && *u != "none")
        m_style.underline = true;
    if (const auto s = a.value("text-line-through-style"); s && *s != "none")
        m_style.strike = true;
    if (const std::optional<QString> name = fontNameOf(a))
        m_style.fontName = name;
    if (a.value("font-size")) {
        QString size = a.text("font-size");
        size.remove(QStringLiteral("pt"));
        m_style.fontSize = NumberText::parse(size);
    }
    if (a.value("color"))
        m_style.fontColor = a.colour("color");
}

void OdsStyleReader::readCellProperties(const OdsAttributes& a) {
    const auto bg = a.value("background-color");
    if (bg && *bg != "transparent")
        m_style.fillColor = a.colour("background-color");
    if (a.value("wrap-option") == "wrap")
        m_style.wrap = true;
    // "none", or formulas hidden without protection.
    if (const auto protect = a.value("cell-protect"))
        m_style.unlocked = protect->find("protected") == std::string_view::npos;
    readBorders(a);
}

void OdsStyleReader::readBorders(const OdsAttributes& a) {
    if (const auto all = a.value("border"); all && drawnBorder(*all)) {
        m_style.borderTop = m_style.borderBottom = m_style.borderLeft = m_style.borderRight = true;
        if (thickBorder(*all)) {
            m_style.borderBottom = false;
            m_style.borderThickBottom = true;
        }
    }
    const std::pair<std::string_view, bool*> sides[] = {{"border-top", &m_style.borderTop},
                                                        {"border-left", &m_style.borderLeft},
                                                        {"border-right", &m_style.borderRight}};
    for (const auto& [side, flag] : sides)
        if (const auto v = a.value(side))
            *flag = drawnBorder(*v);
    if (const auto bottom = a.value("border-bottom")) {
        const bool thick = drawnBorder(*bottom) && thickBorder(*bottom);
        m_style.borderThickBottom = thick;
        m_style.borderBottom = drawnBorder(*bottom) && !thick;
    }
}
