/*
 * Reads the styles part of an XLSX file into cell formats and differential formats. During the
 * parse a handler gathers fonts, fills, borders and xf records into plain lists, tracking its
 * place by the path of open elements. Only after the parse are the indexes in each xf looked up in
 * those lists, so the order of the sections does not matter. Each list position is the index other
 * records use, which is why a record is added even when nothing inside it can be read.
 */
#include "io/xlsx/XlsxStyles.h"

#include "formatkit/HexColor.h"
#include "formatkit/InputBudget.h"
#include "formatkit/NumberText.h"
#include "formatkit/XmlEventReader.h"
#include "io/xlsx/XlsxXml.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using XlsxXml::localName;

// The optional members stay empty when the element is absent or its value does not read, which
// leaves the cell format's own member empty too.
struct Font {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    std::optional<double> size;
    std::optional<QString> color;
    std::optional<QString> name;
};

// The two colours are kept apart because which one counts is decided later, from the pattern and
// from what is present.
struct Fill {
    std::optional<QString> patternType;
    std::optional<QString> foreground;
    std::optional<QString> background;
};

// Holds the style text of each side, such as "thin"; an empty member means the side had no style
// attribute.
struct Border {
    std::optional<QString> left, right, top, bottom;
};

// The indexes are stored as read, without a range check; at() checks them when they are used.
// Cells are locked unless a protection element says otherwise.
struct Xf {
    int numFmtId = 0;
    std::optional<qint64> fontId, fillId, borderId;
    bool hasAlignment = false;
    QString horizontal;
    bool wrapText = false;
    bool locked = true;
};

// An ARGB or RGB colour attribute as six upper-case digits; none for anything
// that is not a hexadecimal colour (theme and indexed colours have no rgb).
std::optional<QString> colorOf(const XmlEventReader::Attributes& a) {
    const auto rgb = a.value("rgb");
    if (!rgb)
        return std::nullopt;
    return HexColor::normalized(XlsxXml::text(*rgb), HexColor::Accept::SixOrEightAlpha);
}

// A font flag element switches its property on unless its value says off.
bool flagOn(const XmlEventReader::Attributes& a, bool isUnderline) {
    // A bare b element is on, and one with val "0" or "false" is off. The value "none" turns off
    // underlines only.
    const auto val = a.value("val");
    if (!val)
        return true;
    if (*val == "0" || *val == "false")
        return false;
    return !(isUnderline && *val == "none");
}

// Tells elements of the same name apart by section, parent and grandparent: a font under fonts is
// a record of its own, while one under a dxf only changes that differential format.
class StylesHandler : public XmlEventReader::Handler {
public:
    std::vector<Font> fonts;
    std::vector<Fill> fills;
    std::vector<Border> borders;
    std::vector<Xf> xfs;
    QMap<int, QString> customFormats;
    QList<ConditionalFormat> dxfs;
    // Without a budget nothing is charged. With one, the reader must be set as well, because a
    // refused charge aborts through it.
    InputBudget* budget = nullptr;
    XmlEventReader* reader = nullptr;

    void startElement(std::string_view qname, const XmlEventReader::Attributes& a) override {
        const std::string_view name = localName(qname);
        // Both are taken before the new name is pushed, while the back of the path is still the
        // parent. They are copies because the push may reallocate the vector.
        const std::string parent = m_path.empty() ? std::string() : m_path.back();
        const std::string grand = m_path.size() < 2 ? std::string() : m_path[m_path.size() - 2];
        m_path.emplace_back(name);

        if (parent == "styleSheet") {
            // A direct child of the root opens a section and is not a record itself.
            m_section = name;
            return;
        }
        // The charge comes before the record is stored, so a refused one is not added. Records of
        // cellStyleXfs and cellStyles are charged too, although they are not kept.
        if (budget && isRecord(name, parent) && !budget->charge(InputBudget::Kind::Elements, 1)) {
            reader->abort(InputBudget::refusal(InputBudget::Kind::Elements));
            return;
        }
        if (m_section == "numFmts" && name == "numFmt" && parent == "numFmts") {
            const auto id = XlsxXml::wholeNumber(a.valueOr("numFmtId", ""));
            // Identifiers outside 0 to 65535 are skipped, and a repeated one replaces the earlier
            // code.
            if (id && *id >= 0 && *id <= 0xFFFF)
                customFormats.insert(int(*id), XlsxXml::attributeText(a, "formatCode"));
        } else if (m_section == "fonts") {
            if (name == "font" && parent == "fonts") {
                // Added before its properties are known; the child elements that follow fill in
                // the last entry.
                fonts.emplace_back();
            } else if (parent == "font" && grand == "fonts" && !fonts.empty()) {
                Font& f = fonts.back();
                if (name == "b")
                    f.bold = flagOn(a, false);
                else if (name == "i")
                    f.italic = flagOn(a, false);
                else if (name == "strike")
                    f.strike = flagOn(a, false);
                else if (name == "u")
                    f.underline = flagOn(a, true);
                else if (name == "sz")
                    f.size = NumberText::parse(a.valueOr("val", ""));
                else if (name == "color")
                    f.color = colorOf(a);
                else if (name == "name")
                    f.name = XlsxXml::attributeText(a, "val");
            }
        } else if (m_section == "fills") {
            if (name == "fill" && parent == "fills") {
                fills.emplace_back();
            } else if (!fills.empty() && grand == "fill" && parent == "patternFill") {
                if (name == "fgColor")
                    fills.back().foreground = colorOf(a);
                else if (name == "bgColor")
                    fills.back().background = colorOf(a);
            } else if (!fills.empty() && name == "patternFill" && parent == "fill") {
                if (const auto type = a.value("patternType"))
                    fills.back().patternType = XlsxXml::text(*type);
            }
        } else if (m_section == "borders") {
            if (name == "border" && parent == "borders") {
                borders.emplace_back();
            } else if (!borders.empty() && parent == "border" && grand == "borders") {
                // The styles are stored as text here; hasSide and the thick test in parse
                // interpret them.
                const auto style = a.value("style");
                const std::optional<QString> s = style ? std::optional(XlsxXml::text(*style)) : std::nullopt;
                Border& b = borders.back();
                if (name == "left")
                    b.left = s;
                else if (name == "right")
                    b.right = s;
                else if (name == "top")
                    b.top = s;
                else if (name == "bottom")
                    b.bottom = s;
            }
        } else if (m_section == "dxfs") {
            readDifferential(name, parent, a);
        } else if (m_section == "cellXfs") {
            if (name == "xf" && parent == "cellXfs") {
                Xf& x = xfs.emplace_back();
                // A number that does not read becomes 0, and one out of range is moved to the
                // nearest limit: -5 gives 0 and 70000 gives 65535.
                x.numFmtId = int(std::clamp<qint64>(
                    XlsxXml::wholeNumber(a.valueOr("numFmtId", "0")).value_or(0), 0, 0xFFFF));
                // An absent index stays empty, so at() finds no font and the format keeps its
                // defaults.
                if (const auto v = a.value("fontId"))
                    x.fontId = XlsxXml::wholeNumber(*v);
                if (const auto v = a.value("fillId"))
                    x.fillId = XlsxXml::wholeNumber(*v);
                if (const auto v = a.value("borderId"))
                    x.borderId = XlsxXml::wholeNumber(*v);
            } else if (name == "alignment" && parent == "xf" && !xfs.empty()) {
                Xf& x = xfs.back();
                // Records that the element was present, so parse leaves the alignment alone for an
                // xf without one.
                x.hasAlignment = true;
                x.horizontal = XlsxXml::attributeText(a, "horizontal");
                x.wrapText = XlsxXml::isTrue(a.valueOr("wrapText", ""));
            } else if (name == "protection" && parent == "xf" && !xfs.empty()) {
                // A protection element without a locked attribute leaves the cell locked.
                const std::string_view locked = a.valueOr("locked", "1");
                xfs.back().locked = !(locked == "0" || locked == "false");
            }
        }
    }

    void endElement(std::string_view) override {
        // Each end pops the name its start pushed. Once only the root is left, a section has just
        // closed, and its name must not linger for what follows.
        m_path.pop_back();
        if (m_path.size() == 1)
            m_section.clear();
    }

private:
    // An element that becomes a record of its own.
    bool isRecord(std::string_view name, const std::string& parent) const {
        return (name == "numFmt" && parent == "numFmts") || (name == "font" && parent == "fonts") ||
               (name == "fill" && parent == "fills") || (name == "border" && parent == "borders") ||
               (name == "xf" && (parent == "cellXfs" || parent == "cellStyleXfs")) ||
               (name == "cellStyle" && parent == "cellStyles") || (name == "dxf" && parent == "dxfs");
    }

    // dxf := font? fill? ...; the solid colour of a differential fill is its
    // background colour (the foreground one when only that is given).
    void readDifferential(std::string_view name, const std::string& parent,
                          const XmlEventReader::Attributes& a) {
        if (name == "dxf" && parent == "dxfs") {
            dxfs.append(ConditionalFormat{});
            // Reset for each dxf, or a background colour in one would block the foreground colour
            // of the next.
            m_dxfFillBackground = false;
            return;
        }
        if (dxfs.isEmpty())
            return;
        ConditionalFormat& f = dxfs.back();
        if (parent == "font") {
            if (name == "b")
                f.isBold = flagOn(a, false);
            else if (name == "i")
                f.isItalic = flagOn(a, false);
            else if (name == "color")
                f.fontColor = colorOf(a);
        } else if (parent == "patternFill") {
            if (name == "bgColor") {
                // The background colour wins in either order: it overwrites an earlier foreground
                // colour and its flag blocks a later one. One that does not read leaves the flag
                // off, so the foreground colour can still be used.
                if (auto c = colorOf(a)) {
                    f.fillColor = c;
                    m_dxfFillBackground = true;
                }
            } else if (name == "fgColor" && !m_dxfFillBackground) {
                if (auto c = colorOf(a))
                    f.fillColor = c;
            }
        }
    }

    bool m_dxfFillBackground = false;
    std::vector<std::string> m_path; // local names from the root
    std::string m_section;           // the styleSheet child being read
};

// Any style other than "none" counts as a drawn side, so "thin" and "dashed" give the same result.
bool hasSide(const std::optional<QString>& style) {
    return style && *style != QStringLiteral("none");
}

// Gives null for an absent, negative or too large index, so broken references in a file are
// skipped. The pointer refers into the list and holds only while the list is unchanged.
template <typename T> const T* at(const std::vector<T>& list, const std::optional<qint64>& index) {
    return index && *index >= 0 && *index < qint64(list.size()) ? &list[size_t(*index)] : nullptr;
}

} // namespace

const QMap<int, QString>& XlsxStyles::builtInNumberFormats() {
    return CellFormat::builtInNumberFormats();
}

XlsxStyles XlsxStyles::parse(const QByteArray& stylesXml, InputBudget* budget) {
    StylesHandler h;
    XmlEventReader reader(h);
    h.budget = budget;
    h.reader = &reader;
    // The budget and reader have to be set before this call, as the handler uses them during it.
    reader.parse(stylesXml); // what was read before a fault is kept

    QMap<int, QString> numberFormats = builtInNumberFormats();
    // The file's own codes are laid over the built-in ones and win where both define an
    // identifier.
    for (auto it = h.customFormats.cbegin(); it != h.customFormats.cend(); ++it)
        numberFormats.insert(it.key(), it.value());

    XlsxStyles styles;
    styles.m_differential = h.dxfs;
    // The font of style 0, which cells naming no style have too; else the first.
    const Font* standard = h.xfs.empty() ? nullptr : at(h.fonts, h.xfs.front().fontId);
    // Reached when there are no xf records or the first one's font index is absent or out of
    // range.
    if (!standard && !h.fonts.empty())
        standard = &h.fonts.front();
    if (standard) {
        styles.m_defaultFontName = standard->name;
        styles.m_defaultFontSize = standard->size;
    }
    styles.m_formats.reserve(qsizetype(h.xfs.size()));
    // Every xf yields exactly one format, so positions in m_formats match the style indexes that
    // cells carry.
    for (const Xf& x : h.xfs) {
        CellFormat f;
        if (const Font* font = at(h.fonts, x.fontId)) {
            f.isBold = font->bold;
            f.isItalic = font->italic;
            f.isUnderline = font->underline;
            f.isStrikethrough = font->strike;
            f.fontName = font->name;
            f.fontSize = font->size;
            f.fontColor = font->color;
        }
        // A fill without a pattern type still counts; only "none" is ruled out. The foreground
        // colour comes first here, the reverse of differential fills. A pattern with neither
        // colour, such as a plain gray125, leaves the cell without a fill colour.
        if (const Fill* fill = at(h.fills, x.fillId); fill && fill->patternType != QStringLiteral("none"))
            f.fillColor = fill->foreground ? fill->foreground : fill->background;
        f.numberFormatId = x.numFmtId;
        // An identifier with no known code is kept, but the format then has no code text.
        if (auto it = numberFormats.constFind(x.numFmtId); it != numberFormats.cend())
            f.numberFormat = it.value();
        if (const Border* b = at(h.borders, x.borderId)) {
            f.borderTop = hasSide(b->top);
            f.borderBottom = hasSide(b->bottom);
            f.borderLeft = hasSide(b->left);
            f.borderRight = hasSide(b->right);
            // Medium counts as thick: "medium" sets both this flag and the plain bottom border,
            // while "thin" sets only the latter.
            f.borderThickBottom =
                b->bottom == QStringLiteral("thick") || b->bottom == QStringLiteral("medium");
        }
        if (x.hasAlignment) {
            // A horizontal value that is missing or not recognised falls back to General.
            f.alignment = cellAlignmentRaw.fromRaw(x.horizontal).value_or(CellAlignment::General);
            f.wrapText = x.wrapText;
        }
        f.isLocked = x.locked;
        styles.m_formats.append(CellFormat::intern(f));
    }
    return styles;
}
