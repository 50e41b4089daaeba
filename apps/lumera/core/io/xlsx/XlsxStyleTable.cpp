/*
 * Turns the formats used by a workbook's sheets into the de-duplicated tables of an XLSX styles
 * part. The constructor does all the registering: it walks cells, column formats and conditional
 * rules, and splits each cell format into a font, fill, border and number format whose indexes
 * form one xf record. Most tables pair a list, which fixes the written order, with a hash that
 * finds an equal entry. The XML is written from the lists in that order, so the indexes handed out
 * by the lookups match positions in the file.
 */
#include "io/xlsx/XlsxStyleTable.h"

#include "formatkit/HexColor.h"
#include "io/xlsx/XlsxStyles.h"
#include "io/xlsx/XlsxXmlText.h"

#include <cmath>

namespace {

// A missing colour and a malformed one both become an empty string, so they share one key and are
// written as no colour.
QString validColor(const std::optional<QString>& text) {
    if (!text)
        return {};
    return HexColor::normalized(*text, HexColor::Accept::SixDigits).value_or(QString());
}

// Expects six digits and puts an opaque alpha in front: "00B050" is written as "FF00B050".
void appendColor(XlsxXmlText& x, const char* element, const QString& rrggbb) {
    x.raw("<").raw(element).raw(" rgb=\"FF").raw(rrggbb.toLatin1()).raw("\"/>");
}

} // namespace

// The hashes below cover the same fields as the keys' defaulted equality. A field added to a key
// joins the equality by itself but has to be added here by hand, or keys differing only in it will
// collide.
size_t qHash(const XlsxStyleTable::FontKey& k, size_t seed) {
    return qHashMulti(seed, k.bold, k.italic, k.underline, k.strike, k.name, k.size, k.color);
}
size_t qHash(const XlsxStyleTable::BorderKey& k, size_t seed) {
    return qHashMulti(seed, k.top, k.bottom, k.left, k.right, k.thickBottom);
}
size_t qHash(const XlsxStyleTable::XfKey& k, size_t seed) {
    return qHashMulti(seed, k.numFmtId, k.fontId, k.fillId, k.borderId, int(k.alignment), k.wrap, k.locked);
}
size_t qHash(const XlsxStyleTable::DxfKey& k, size_t seed) {
    return qHashMulti(seed, k.bold, k.italic, k.fontColor, k.fillColor);
}

std::optional<QString> XlsxStyleTable::builtInFormatCode(int id) {
    // The same table the import maps identifiers with, so a format read from a
    // file is recognised as built in when it is written back.
    const QMap<int, QString>& codes = XlsxStyles::builtInNumberFormats();
    // An identifier that is not in the table gives no code, which the caller treats as different
    // from the code it holds.
    auto it = codes.constFind(id);
    if (it == codes.constEnd())
        return std::nullopt;
    return *it;
}

// The default font is settled first, because addFormat falls back on it. A size that is not finite
// or not above zero gives the standard size, and larger ones are capped at 409.
XlsxStyleTable::XlsxStyleTable(const QList<Sheet>& sheets, const QString& defaultFontName,
                               double defaultFontSize)
    : m_defaultFontName(defaultFontName.isEmpty() ? QStringLiteral("Calibri") : defaultFontName),
      m_defaultFontSize(std::isfinite(defaultFontSize) && defaultFontSize > 0
                            ? qMin(defaultFontSize, 409.0)
                            : CellFormat::standardFontSize) {
    // Only entry 0 is put in the index. A format without a colour therefore gets fill 0, gray125
    // is never handed out, and the first solid colour becomes fill 2.
    m_fills = {QString(), QString()}; // none and gray125
    m_fillIndex.insert(QString(), 0);
    m_borders.append(BorderKey{});
    m_borderIndex.insert(BorderKey{}, 0);
    // The default format has to be added before any other, so that it becomes xf 0, the index
    // xfIndex also returns for a format it does not know.
    addFormat(CellFormat::defaultFormat());

    // Remembers the previous cell's format, so a run of cells sharing one pointer costs a
    // comparison instead of a hash lookup. It starts at the default, which is already registered.
    const CellFormat* last = CellFormat::defaultFormat();
    for (const Sheet& sheet : sheets) {
        sheet.forEachStoredCell([&](int, int, const Cell& cell) {
            const CellFormat* f = cell.formatPointer();
            if (f == last)
                return;
            last = f;
            // This test is by pointer. Two distinct pointers with the same look both reach
            // addFormat, which gives them the same xf index.
            if (!m_xfOfFormat.contains(f))
                addFormat(f);
        });
        for (const auto& column : sheet.columnFormats)
            if (const CellFormat* f = column.value; !m_xfOfFormat.contains(f))
                addFormat(f);
        for (const ConditionalFormatRule& rule : sheet.conditionalFormats) {
            if (!usesFormat(rule.ruleType.kind))
                continue;
            const DxfKey key = dxfKey(rule.format);
            // A rule that sets nothing writable gets no entry, and dxfIndex then answers -1 for
            // it.
            if (!key.isEmpty() && !m_dxfIndex.contains(key)) {
                m_dxfIndex.insert(key, int(m_dxfs.size()));
                m_dxfs.append(key);
            }
        }
    }
}

// Returns the identifier to write and registers a custom code where one is needed. In a table with
// no custom codes, identifier 2 with "0.0" is given 164; a later format with identifier 164 and
// "0.000" finds that number taken and is given 165.
int XlsxStyleTable::numberFormatId(const CellFormat& f) {
    const int id = f.numberFormatId;
    const QString code = f.numberFormat.value_or(QString());
    std::optional<QString> custom;
    if (id >= 164) {
        // Identifiers from 164 up have no standard code, so one that comes without a code is
        // declared as General rather than left undefined in the file.
        custom = code.isEmpty() ? QStringLiteral("General") : code;
    } else if (id >= 1) {
        // A code other than the identifier's standard one (the toolbar keeps
        // identifier 2 with "0.0", for instance) is registered as custom so
        // that the file shows what the workbook shows.
        if (!code.isEmpty() && builtInFormatCode(id) != code)
            custom = code;
    } else if (!code.isEmpty() && code != u"General") {
        // Identifier 0, or a negative one, with a code of its own is registered by that code.
        custom = code;
    }
    if (!custom)
        return qMax(id, 0);
    // The lookup is by code, so formats with the same custom code share one identifier even if
    // they came with different ones.
    auto it = m_numFmtOfCode.constFind(*custom);
    if (it != m_numFmtOfCode.constEnd())
        return *it;
    // The format's own identifier is kept when it is in the custom range and still free; otherwise
    // the next number is used.
    const int given = (id >= 164 && !m_codeOfNumFmt.contains(id)) ? id : m_nextNumFmt;
    m_numFmtOfCode.insert(*custom, given);
    m_codeOfNumFmt.insert(given, *custom);
    m_numFmts.append({given, *custom});
    // Keeps the next number above every one given, so it is always free: after 170 is registered,
    // it becomes 171.
    if (given >= m_nextNumFmt)
        m_nextNumFmt = given + 1;
    return given;
}

// Registers one format, adding only the parts not seen before. The parts come first because the xf
// key is made of their indexes.
void XlsxStyleTable::addFormat(const CellFormat* format) {
    const CellFormat& f = *format;
    FontKey font;
    font.bold = f.isBold;
    font.italic = f.isItalic;
    font.underline = f.isUnderline;
    font.strike = f.isStrikethrough;
    // Defaults are filled in before the key is compared, so a format without a font name and one
    // naming the default font share a font entry.
    font.name = (f.fontName && !f.fontName->isEmpty()) ? *f.fontName : m_defaultFontName;
    font.size = (f.fontSize && std::isfinite(*f.fontSize) && *f.fontSize > 0) ? qMin(*f.fontSize, 409.0)
                                                                              : m_defaultFontSize;
    font.color = validColor(f.fontColor);
    int fontId = m_fontIndex.value(font, -1);
    if (fontId < 0) {
        fontId = int(m_fonts.size());
        m_fonts.append(font);
        m_fontIndex.insert(font, fontId);
    }

    const QString fill = validColor(f.fillColor);
    int fillId = m_fillIndex.value(fill, -1);
    if (fillId < 0) {
        fillId = int(m_fills.size());
        m_fills.append(fill);
        m_fillIndex.insert(fill, fillId);
    }

    // A thick bottom also sets the plain bottom flag. Both spellings then make one key, and xml()
    // can decide from the bottom flag alone whether to draw the side.
    const BorderKey border{f.borderTop, f.borderBottom || f.borderThickBottom, f.borderLeft, f.borderRight,
                           f.borderThickBottom};
    int borderId = m_borderIndex.value(border, -1);
    if (borderId < 0) {
        borderId = int(m_borders.size());
        m_borders.append(border);
        m_borderIndex.insert(border, borderId);
    }

    const XfKey xf{numberFormatId(f), fontId, fillId, borderId, f.alignment, f.wrapText, f.isLocked};
    int xfId = m_xfIndex.value(xf, -1);
    if (xfId < 0) {
        xfId = int(m_xfs.size());
        m_xfs.append(xf);
        m_xfIndex.insert(xf, xfId);
    }
    // The pointer is recorded even when the xf already existed, since xfIndex looks formats up by
    // pointer.
    m_xfOfFormat.insert(format, xfId);
}

// An unset flag and one set to false give the same key, because xml() writes only flags that are
// on. The constructor and dxfIndex both build keys here, so their lookups agree.
XlsxStyleTable::DxfKey XlsxStyleTable::dxfKey(const ConditionalFormat& format) {
    return DxfKey{format.isBold.value_or(false), format.isItalic.value_or(false),
                  validColor(format.fontColor), validColor(format.fillColor)};
}

bool XlsxStyleTable::usesFormat(ConditionalRuleType::Kind kind) {
    using Kind = ConditionalRuleType::Kind;
    return kind != Kind::ColorScale2 && kind != Kind::ColorScale3 && kind != Kind::DataBar;
}

int XlsxStyleTable::dxfIndex(const ConditionalFormat& format) const {
    return m_dxfIndex.value(dxfKey(format), -1);
}

// The sections follow the order the styles schema prescribes, so they must not be rearranged.
// Number formats and differential formats are left out when there are none; the other lists hold
// at least the default entry from the constructor.
QByteArray XlsxStyleTable::xml() const {
    XlsxXmlText x = XlsxXmlText::part(4096);
    x.raw("<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
    if (!m_numFmts.isEmpty()) {
        x.raw("<numFmts").attr("count", qint64(m_numFmts.size())).raw(">");
        for (const auto& [id, code] : m_numFmts)
            x.raw("<numFmt").attr("numFmtId", id).attr("formatCode", code).raw("/>");
        x.raw("</numFmts>");
    }

    x.raw("<fonts").attr("count", qint64(m_fonts.size())).raw(">");
    for (const FontKey& font : m_fonts) {
        x.raw("<font>");
        if (font.bold)
            x.raw("<b/>");
        if (font.italic)
            x.raw("<i/>");
        if (font.underline)
            x.raw("<u/>");
        if (font.strike)
            x.raw("<strike/>");
        x.raw("<sz").attrNumber("val", font.size).raw("/>");
        if (!font.color.isEmpty())
            appendColor(x, "color", font.color);
        x.raw("<name").attr("val", font.name).raw("/>");
        x.raw("</font>");
    }
    x.raw("</fonts>");

    x.raw("<fills").attr("count", qint64(m_fills.size())).raw(">");
    x.raw("<fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
          "patternType=\"gray125\"/></fill>");
    // Starts at 2 because the two reserved fills are written literally above, while the count
    // includes them.
    for (qsizetype i = 2; i < m_fills.size(); ++i) {
        x.raw("<fill><patternFill patternType=\"solid\">");
        appendColor(x, "fgColor", m_fills[i]);
        x.raw("</patternFill></fill>");
    }
    x.raw("</fills>");

    x.raw("<borders").attr("count", qint64(m_borders.size())).raw(">");
    for (const BorderKey& b : m_borders) {
        // Writes one side of a border; a side that is off still gets its empty element.
        auto side = [&](const char* name, bool on, const char* style) {
            x.raw("<").raw(name);
            if (on)
                x.attr("style", style).raw("><color auto=\"1\"/></").raw(name).raw(">");
            else
                x.raw("/>");
        };
        x.raw("<border>");
        side("left", b.left, "thin");
        side("right", b.right, "thin");
        side("top", b.top, "thin");
        side("bottom", b.bottom, b.thickBottom ? "thick" : "thin");
        x.raw("<diagonal/></border>");
    }
    x.raw("</borders>");

    // The single base record that the "Normal" style further down points at with xfId 0.
    x.raw("<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
          "borderId=\"0\"/></cellStyleXfs>");
    x.raw("<cellXfs").attr("count", qint64(m_xfs.size())).raw(">");
    for (const XfKey& xf : m_xfs) {
        // General alignment without wrapping is the default and needs no alignment element.
        const bool aligned = xf.alignment != CellAlignment::General || xf.wrap;
        x.raw("<xf")
            .attr("numFmtId", xf.numFmtId)
            .attr("fontId", xf.fontId)
            .attr("fillId", xf.fillId)
            .attr("borderId", xf.borderId);
        // The apply attributes mark which parts differ from the default record; index 0 is the
        // default in each of these tables.
        if (xf.fontId != 0)
            x.attr("applyFont", "1");
        if (xf.fillId != 0)
            x.attr("applyFill", "1");
        if (xf.numFmtId != 0)
            x.attr("applyNumberFormat", "1");
        if (aligned)
            x.attr("applyAlignment", "1");
        if (xf.borderId != 0)
            x.attr("applyBorder", "1");
        // Cells are locked unless stated otherwise, so only unlocked ones carry a protection
        // element.
        if (!xf.locked)
            x.attr("applyProtection", "1");
        x.raw(">");
        if (aligned) {
            x.raw("<alignment");
            if (xf.alignment != CellAlignment::General)
                x.attr("horizontal", cellAlignmentRaw.rawValue(xf.alignment));
            if (xf.wrap)
                x.attr("wrapText", "1");
            x.raw("/>");
        }
        if (!xf.locked)
            x.raw("<protection locked=\"0\"/>");
        x.raw("</xf>");
    }
    x.raw("</cellXfs>");
    x.raw("<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>");

    if (!m_dxfs.isEmpty()) {
        x.raw("<dxfs").attr("count", qint64(m_dxfs.size())).raw(">");
        for (const DxfKey& d : m_dxfs) {
            x.raw("<dxf>");
            // The font element is written only when it would have content, so a rule with just a
            // fill gets none.
            if (d.bold || d.italic || !d.fontColor.isEmpty()) {
                x.raw("<font>");
                if (d.bold)
                    x.raw("<b/>");
                if (d.italic)
                    x.raw("<i/>");
                if (!d.fontColor.isEmpty())
                    appendColor(x, "color", d.fontColor);
                x.raw("</font>");
            }
            if (!d.fillColor.isEmpty()) {
                // Differential fills take the solid colour from the background
                // colour; both are written so every reader finds it.
                x.raw("<fill><patternFill patternType=\"solid\">");
                appendColor(x, "fgColor", d.fillColor);
                appendColor(x, "bgColor", d.fillColor);
                x.raw("</patternFill></fill>");
            }
            x.raw("</dxf>");
        }
        x.raw("</dxfs>");
    }
    x.raw("</styleSheet>");
    return x.take();
}
