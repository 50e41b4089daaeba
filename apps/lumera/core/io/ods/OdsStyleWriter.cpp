/*
 * Gathers the looks and sizes that sheets use into numbered styles, then writes them as XML.
 * collect must run first: it fills the indexes, and write turns them into elements, while
 * columnStyle and rowStyle answer from them for sizes already collected. A cell format is reduced
 * to a StyleKey, so formats that would be written alike share one number. Style numbers start at 1
 * and stand at number minus one in their list, which leaves 0 to mean no style. Sizes are matched
 * by their written text, so both collecting and looking up go through the same text helpers.
 */
#include "io/ods/OdsStyleWriter.h"

#include "formatkit/HexColor.h"
#include "formatkit/NumberText.h"
#include "io/ods/OdsNumberStyle.h"
#include "io/ods/OdsXml.h"
#include "io/xlsx/XlsxStyleTable.h"
#include "model/ColumnRuns.h"
#include "model/SheetGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using OdsXml::appendAttribute;

// Brings a format to the form in which it is written, so that equal output means equal keys. A
// font size that is not finite or not above zero stays 0, and a colour HexColor cannot normalize
// becomes empty; both then count as unset and cannot by themselves make a key differ from plain.
OdsStyleWriter::StyleKey OdsStyleWriter::StyleKey::of(const CellFormat& f) {
    StyleKey k;
    k.bold = f.isBold;
    k.italic = f.isItalic;
    k.underline = f.isUnderline;
    k.strike = f.isStrikethrough;
    k.fontName = f.fontName.value_or(QString());
    if (f.fontSize && std::isfinite(*f.fontSize) && *f.fontSize > 0)
        k.fontSize = *f.fontSize;
    if (f.fontColor)
        k.fontColor = HexColor::normalized(*f.fontColor).value_or(QString());
    if (f.fillColor)
        k.fillColor = HexColor::normalized(*f.fillColor).value_or(QString());
    k.alignment = f.alignment;
    k.numberFormat = OdsStyleWriter::formatCode(f);
    k.wrap = f.wrapText;
    k.unlocked = !f.isLocked;
    // One bit per side: top 1, bottom 2, left 4, right 8, thick bottom 16. Top and right together
    // give 9. appendProperties tests the same bits by position, so the order here and the order of
    // its side names must agree.
    k.borders = quint8(int(f.borderTop) | int(f.borderBottom) << 1 | int(f.borderLeft) << 2 |
                       int(f.borderRight) << 3 | int(f.borderThickBottom) << 4);
    return k;
}

// The format's own code wins, and the identifier is consulted only when that code is empty.
// General is turned into an empty code so that a format differing from plain in nothing else still
// yields a plain key and gets no style.
QString OdsStyleWriter::formatCode(const CellFormat& f) {
    QString code = f.numberFormat.value_or(QString());
    if (code.isEmpty() && f.numberFormatId > 0)
        code = XlsxStyleTable::builtInFormatCode(f.numberFormatId).value_or(QString());
    return code == u"General" ? QString() : code;
}

// Covers the same members that the defaulted equality compares. A member added to StyleKey belongs
// here too, to keep keys that differ only in it from colliding.
size_t qHash(const OdsStyleWriter::StyleKey& k, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, int(k.bold) | int(k.italic) << 1 | int(k.underline) << 2 | int(k.strike) << 3);
    seed = combine(seed, k.fontName);
    seed = combine(seed, k.fontSize);
    seed = combine(seed, k.fontColor);
    seed = combine(seed, k.fillColor);
    seed = combine(seed, int(k.alignment));
    seed = combine(seed, k.numberFormat);
    // The borders take five bits, 1 to 5 after the shift, so the unlocked flag starts at bit 6 and
    // the stated flag at bit 7 without overlap.
    seed = combine(seed, int(k.wrap) | int(k.borders) << 1 | int(k.unlocked) << 6 | int(k.stated) << 7);
    return seed;
}

// An ordinary key writes only what departs from plain, and an element with nothing to say is left
// out altogether. A stated key also writes off values such as a normal weight, no underline or a
// transparent background, so that a column's style does not show through.
void OdsStyleWriter::StyleKey::appendProperties(QByteArray& out) const {
    const StyleKey& k = *this;
    const bool text = k.stated || k.bold || k.italic || k.underline || k.strike || !k.fontName.isEmpty() ||
                      k.fontSize > 0 || !k.fontColor.isEmpty();
    if (text) {
        out += "<style:text-properties";
        if (k.bold || k.stated)
            out += k.bold ? R"( fo:font-weight="bold")" : R"( fo:font-weight="normal")";
        if (k.italic || k.stated)
            out += k.italic ? R"( fo:font-style="italic")" : R"( fo:font-style="normal")";
        if (k.underline)
            out += R"( style:text-underline-style="solid" style:text-underline-width="auto")";
        else if (k.stated)
            out += R"( style:text-underline-style="none")";
        if (k.strike || k.stated)
            out += k.strike ? R"( style:text-line-through-style="solid")" : R"( style:text-line-through-style="none")";
        if (!k.fontName.isEmpty())
            appendAttribute(out, "fo:font-family", k.fontName);
        if (k.fontSize > 0)
            appendAttribute(out, "fo:font-size", NumberText::format(k.fontSize).toLatin1() + "pt");
        if (!k.fontColor.isEmpty() || k.stated)
            appendAttribute(out, "fo:color", '#' + (k.fontColor.isEmpty() ? QByteArray("000000") : k.fontColor.toLatin1()));
        out += "/>";
    }
    if (!k.fillColor.isEmpty() || k.wrap || k.borders != 0 || k.unlocked || k.stated) {
        out += "<style:table-cell-properties";
        if (k.unlocked)
            out += R"( style:cell-protect="none")";
        if (!k.fillColor.isEmpty())
            appendAttribute(out, "fo:background-color", '#' + k.fillColor.toLatin1());
        else if (k.stated)
            out += R"( fo:background-color="transparent")";
        if (k.wrap || k.stated)
            out += k.wrap ? R"( fo:wrap-option="wrap")" : R"( fo:wrap-option="no-wrap")";
        // General alignment gets no paragraph properties below, so a stated key expresses it here,
        // by letting the value's type decide the side.
        if (k.stated && k.alignment == CellAlignment::General)
            out += R"( style:text-align-source="value-type")";
        const char* const sides[] = {"fo:border-top", "fo:border-bottom", "fo:border-left",
                                     "fo:border-right"};
        for (int i = 0; i < 4; ++i) {
            // Only the bottom side, index 1, can be thick. The thick bit is enough without the
            // thin one and wins over it: borders of 18 (2 + 16) write a 2.5pt bottom line, not a
            // 0.75pt one.
            const bool thick = i == 1 && (k.borders & 16);
            if ((k.borders & (1 << i)) || thick)
                appendAttribute(out, sides[i],
                                QByteArray(thick ? "2.5pt solid #000000" : "0.75pt solid #000000"));
            else if (k.stated)
                appendAttribute(out, sides[i], QByteArray("none"));
        }
        out += "/>";
    }
    // Alignments other than right, center and justify keep the initial value and are written as
    // start.
    if (k.alignment != CellAlignment::General) {
        const char* align = "start";
        if (k.alignment == CellAlignment::Right)
            align = "end";
        else if (k.alignment == CellAlignment::Center)
            align = "center";
        else if (k.alignment == CellAlignment::Justify)
            align = "justify";
        out += R"(<style:paragraph-properties fo:text-align=")";
        out += align;
        out += "\"/>";
    }
}

// Cell styles are numbered by first appearance over every cell of every
// grid; column styles by first appearance in column order.
void OdsStyleWriter::collect(const QList<Sheet>& sheets, const QList<OdsSheetPlan>& plans) {
    // Cells of a look of their own over columns of one state every property.
    QList<ColumnRuns<bool>> styledColumns;
    for (const Sheet& sheet : sheets) {
        ColumnRuns<bool> styled;
        // The call numbers the column's look as well as telling whether it has one. Columns must
        // be done before the sheet's cells, because the next step asks for each cell whether its
        // column is styled.
        for (const auto& run : sheet.columnFormats)
            if (cellStyle(run.value))
                styled.assign(run.first, run.last, true);
        sheet.forEachStoredCell(
            [&](int, int col, const Cell& cell) { cellStyle(cell.formatPointer(), styled.contains(col)); });
        styledColumns.append(styled);
    }
    // A validated cell with a look of its own gets a style of its own
    // too: some readers take a cell's validation as part of its style and
    // give it to every cell of that style.
    int validation = 0;
    // A second pass, after each sheet's cells have their numbers, so that validated cells find
    // existing styles and leave the numbering alone. The same column flag as before must be
    // passed, or a cell would be given the other variant of its style.
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        for (qsizetype a = 0; a < plans[i].validationAreas.size(); ++a) {
            const RuleRange& v = plans[i].validationAreas[a];
            // Validations are counted from 1 across the whole workbook, while a plan counts its
            // own from 0. With three validations on the first sheet, the second sheet's validation
            // 0 becomes number 4, and write names it val4.
            const int number = validation + plans[i].validationOfArea[a] + 1;
            sheets[i].forEachStoredCellIn(v.startRow, v.startCol, v.endRow, v.endCol,
                                          [&](int, int col, const Cell& cell) {
                                              // A result of 0 is a plain cell, which gets no
                                              // validated style.
                                              if (const int style = cellStyle(
                                                      cell.formatPointer(), styledColumns[i].contains(col)))
                                                  m_validatedStyles.insert({style, number});
                                          });
        }
        validation += int(plans[i].validations.size());
    }
    // Every column and row has a size, its own or the sheet's default, so
    // other programs lay out those without one as this sheet does.
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const Sheet& sheet = sheets[i];
        for (const auto& run : sheet.columnFormats)
            cellStyle(run.value);
        addSize(m_columnStyleIndex, m_columnStyleWidths,
                widthText(SheetGeometry::defaultColumnCharacters(sheet, m_digit)));
        for (const auto& run : sheet.columnWidths)
            addSize(m_columnStyleIndex, m_columnStyleWidths, widthText(run.value));
        addSize(m_rowStyleIndex, m_rowStyleHeights, rowKey(defaultRowHeight(sheet), true));
        // Heights of rows outside the plan's row count get no style here.
        for (auto it = sheet.rowHeights.cbegin(); it != sheet.rowHeights.cend(); ++it)
            if (it.key() >= 0 && it.key() < plans[i].rows)
                addSize(m_rowStyleIndex, m_rowStyleHeights, rowKey(it.value(), false));
        for (auto it = plans[i].grownRows.cbegin(); it != plans[i].grownRows.cend(); ++it)
            if (it.key() >= 0 && it.key() < plans[i].rows)
                addSize(m_rowStyleIndex, m_rowStyleHeights, rowKey(it.value(), true));
    }
}

// Sizes that are not finite or not above zero have no text, and so no style. Half an inch becomes
// 1.27 cm. Rounding to three decimals lets sizes that differ by less than is written share one
// style.
std::optional<QByteArray> OdsStyleWriter::lengthText(double inches) {
    if (!std::isfinite(inches) || inches <= 0)
        return std::nullopt;
    const auto cm = NumberText::formatFixed(inches * 2.54, 3);
    if (!cm)
        return std::nullopt;
    return cm->toLatin1() + "cm";
}

// The width goes from characters to pixels to inches, so the text depends on the digit width given
// to the constructor.
std::optional<QByteArray> OdsStyleWriter::widthText(double width) const {
    return lengthText(SheetGeometry::inchesOfPixels(SheetGeometry::pixelsOfCharacters(width, m_digit)));
}

std::optional<QByteArray> OdsStyleWriter::heightText(double height) {
    return lengthText(height / SheetGeometry::kPointsPerInch);
}

// Looks for the answer in three steps: the shared default format by address, then the cache by
// pointer, then the key by value, so different format objects that look alike get one number. Any
// pointer but the default one is dereferenced. Because the caches remember addresses, a format
// must stay alive and unchanged while the writer is in use.
int OdsStyleWriter::cellStyle(const CellFormat* format, bool overStyledColumn) {
    if (format == CellFormat::defaultFormat())
        return 0;
    // One format can have two numbers, an ordinary one and a stated one, so each case needs a
    // cache of its own.
    QHash<const CellFormat*, int>& known = overStyledColumn ? m_statedFormatIndex : m_formatIndex;
    if (const auto it = known.constFind(format); it != known.constEnd())
        return *it;
    StyleKey key = StyleKey::of(*format);
    // Set before the plain test on purpose: a stated key is never plain, so even a format without
    // any look gets a style over a styled column.
    key.stated = overStyledColumn;
    int index = 0;
    if (!key.isPlain()) {
        index = m_keyIndex.value(key, 0);
        if (index == 0) {
            m_keys.append(key);
            index = int(m_keys.size());
            m_keyIndex.insert(key, index);
            // A stated key without a code asks for General by name, since addNumberStyle ignores
            // an empty code. write repeats this choice when it looks the name up.
            addNumberStyle(key.numberFormat.isEmpty() && key.stated ? QStringLiteral("General") : key.numberFormat);
        }
    }
    // Plain formats are remembered too, with 0, which saves building their key again.
    known.insert(format, index);
    return index;
}

// One number style per code that has one, named N1, N2, ... in order of use.
void OdsStyleWriter::addNumberStyle(const QString& code) {
    if (code.isEmpty() || m_numberStyleOf.contains(code))
        return;
    // The number comes from the styles actually made, so a code without one leaves no gap: if the
    // second of three codes has none, the names are N1, none, N2.
    const QByteArray name = "N" + QByteArray::number(m_numberStyles.size() + 1);
    // General, stated where a column's code would show through otherwise.
    if (code == u"General") {
        m_numberStyles.append({code, R"(<number:number-style style:name=")" + name +
                                         R"("><number:number number:min-integer-digits="1"/></number:number-style>)"});
        m_numberStyleOf.insert(code, name);
        return;
    }
    if (const auto xml = OdsNumberStyle::xml(QString::fromLatin1(name), code)) {
        m_numberStyles.append({code, *xml});
        m_numberStyleOf.insert(code, name);
    } else {
        // The empty name records that the code was tried, so it is not converted again, and makes
        // write leave out the data style attribute.
        m_numberStyleOf.insert(code, QByteArray());
    }
}

void OdsStyleWriter::write(QByteArray& out) const {
    out += R"(<style:style style:name="ta-hidden" style:family="table">)"
           R"(<style:table-properties table:display="false"/></style:style>)";
    QList<std::pair<QByteArray, int>> cellStyles;
    for (int i = 1; i <= m_keys.size(); ++i)
        cellStyles.append({"ce" + QByteArray::number(i), i});
    // Names sort as text, so ce10 comes before ce2. Each name therefore carries its index, which
    // still finds the right key after sorting.
    std::sort(cellStyles.begin(), cellStyles.end());
    // A QSet has no dependable order, so the pairs are sorted to give the same output for the same
    // workbook.
    QList<std::pair<int, int>> validated(m_validatedStyles.cbegin(), m_validatedStyles.cend());
    std::sort(validated.begin(), validated.end());
    // A validated style repeats the properties of its cell style under another name: ce3-val2 is
    // written from the same key as ce3.
    for (const auto& [style, validation] : std::as_const(validated))
        cellStyles.append({validatedStyleName(style, QStringLiteral("val%1").arg(validation)), style});
    for (const auto& [name, index] : cellStyles) {
        out += R"(<style:style style:name=")" + name + R"(" style:family="table-cell")";
        const StyleKey& key = m_keys[index - 1];
        if (const QByteArray data = m_numberStyleOf.value(
                key.numberFormat.isEmpty() && key.stated ? QStringLiteral("General") : key.numberFormat);
            !data.isEmpty())
            out += R"( style:data-style-name=")" + data + '"';
        out += '>';
        m_keys[index - 1].appendProperties(out);
        out += "</style:style>";
    }
    QList<std::pair<QByteArray, int>> columnStyles;
    for (int i = 1; i <= m_columnStyleWidths.size(); ++i)
        columnStyles.append({"co" + QByteArray::number(i), i});
    std::sort(columnStyles.begin(), columnStyles.end());
    for (const auto& [name, index] : columnStyles) {
        out += R"(<style:style style:name=")" + name +
               R"(" style:family="table-column"><style:table-column-properties style:column-width=")" +
               m_columnStyleWidths[index - 1] + "\"/></style:style>";
    }
    QList<std::pair<QByteArray, int>> rowStyles;
    for (int i = 1; i <= m_rowStyleHeights.size(); ++i)
        rowStyles.append({"ro" + QByteArray::number(i), i});
    std::sort(rowStyles.begin(), rowStyles.end());
    for (const auto& [name, index] : rowStyles) {
        QByteArray height = m_rowStyleHeights[index - 1];
        // The marker is part of the key only. It is cut off before the height is written and
        // becomes the optimal height attribute instead.
        const bool optimal = height.endsWith(kOptimal);
        if (optimal)
            height.chop(qsizetype(std::strlen(kOptimal)));
        out += R"(<style:style style:name=")" + name +
               R"(" style:family="table-row"><style:table-row-properties style:row-height=")" + height +
               (optimal ? R"(" style:use-optimal-row-height="true"/></style:style>)"
                        : R"(" style:use-optimal-row-height="false"/></style:style>)");
    }
}

QByteArray OdsStyleWriter::validatedStyleName(int style, const QString& validation) {
    return "ce" + QByteArray::number(style) + '-' + validation.toLatin1();
}

// Gives 0 both for a width that has no text and for one that collect did not meet.
int OdsStyleWriter::columnStyle(double width) const {
    const std::optional<QByteArray> text = widthText(width);
    return text ? m_columnStyleIndex.value(*text) : 0;
}

// The optimal flag must be the one the height was collected with, as it is part of the key.
int OdsStyleWriter::rowStyle(double height, bool optimal) const {
    const std::optional<QByteArray> key = rowKey(height, optimal);
    return key ? m_rowStyleIndex.value(*key) : 0;
}

// A row style's key: its height, marked when the height is worked out.
std::optional<QByteArray> OdsStyleWriter::rowKey(double height, bool optimal) {
    // A row's own height and an equal worked-out height need different attributes, so the marker
    // keeps them as two styles.
    std::optional<QByteArray> text = heightText(height);
    if (text && optimal)
        *text += kOptimal;
    return text;
}

bool OdsStyleWriter::rowsHidden(const Sheet& sheet) {
    return SheetGeometry::defaultRowPoints(sheet) == 0;
}

// Rows hidden by default show, once shown, at Lumera's own height.
double OdsStyleWriter::defaultRowHeight(const Sheet& sheet) {
    // A height of zero would have no text in lengthText, leaving the sheet's default rows without
    // a style.
    return rowsHidden(sheet) ? SheetGeometry::kDefaultRowPoints : SheetGeometry::defaultRowPoints(sheet);
}

// Skips a missing size and one already present. The index and the list grow together, so a size's
// number is always its list position plus one.
void OdsStyleWriter::addSize(QHash<QByteArray, int>& index, QList<QByteArray>& sizes,
                             const std::optional<QByteArray>& size) {
    if (size && !index.contains(*size)) {
        index.insert(*size, int(sizes.size()) + 1);
        sizes.append(*size);
    }
}
