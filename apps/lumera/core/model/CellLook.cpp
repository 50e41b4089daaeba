/*
 * Gathers what drawing a cell needs into one plain value: text, kind of content, alignment, font,
 * colours, fills and borders. The shorter factory has a formatter work out the text and the
 * section colour, then hands both to the longer one, which does the merging. There the content
 * kind is settled first, since wrapping and line breaks depend on it. Border strokes are computed
 * later, from the flags stored in the look and the rectangle given.
 */
#include "model/CellLook.h"

#include "formatkit/HexColor.h"
#include "model/Cell.h"
#include "model/CellFormat.h"
#include "model/CellTextFormatter.h"
#include "model/TextUnits.h"

#include <algorithm>
#include <climits>

namespace {

std::optional<quint32> colourOf(const std::optional<QString>& text) {
    return text ? HexColor::parse(*text) : std::nullopt;
}

} // namespace

// An explicit code that is not general decides alone, whatever the identifier. Otherwise the
// identifier is looked up, and one missing from the built-in table counts as General.
bool CellLook::showsGeneral(qint64 numberFormatId, const std::optional<QString>& numberFormat) {
    const auto general = [](const QString& code) { return code.isEmpty() || code == u"General" || code == u"@"; };
    if (numberFormat && !general(*numberFormat))
        return false;
    if (numberFormatId == 0)
        return true;
    const QMap<int, QString>& builtIns = CellFormat::builtInNumberFormats();
    // Clamping comes before the narrowing to int: 4294967310 would otherwise wrap to 14 and pick
    // up an unrelated built-in format.
    const auto found = builtIns.constFind(int(std::clamp<qint64>(numberFormatId, 0, INT_MAX)));
    return found == builtIns.constEnd() || general(*found);
}

CellLook CellLook::of(const Cell& cell, const QString& text, const std::optional<ConditionalStyle>& style,
                      bool showsFormula, const std::optional<QString>& sectionColour) {
    const CellFormat& format = cell.format();
    CellLook look;
    look.text = text;
    // Only a number is a number: a text made of digits (an account or part
    // number) is cut or overflows as texts do, and aligns as a text.
    const CellValue shown = showsFormula ? CellValue() : cell.shownValue();
    const std::optional<double> number =
        shown.isNumber() ? std::optional<double>(shown.numberValue()) : std::nullopt;
    // A number whose display text is empty stays Content::Text with `number` at 0, yet the General
    // alignment below still puts it on the right.
    if (number && !text.isEmpty()) {
        look.number = *number;
        look.content = showsGeneral(format.numberFormatId, format.numberFormat) ? Content::GeneralNumber
                                                                                : Content::FormattedNumber;
    }
    switch (format.alignment) {
    case CellAlignment::Center:
        look.alignment = Qt::AlignHCenter;
        break;
    case CellAlignment::Right:
        look.alignment = Qt::AlignRight;
        break;
    case CellAlignment::General:
        look.alignment = number ? Qt::AlignRight : Qt::AlignLeft;
        break;
    default:
        look.alignment = Qt::AlignLeft;
        break;
    }
    look.fontName = format.fontName;
    look.fontSize = format.fontSize;
    // A conditional style can add bold or italic but not take away the cell's own.
    look.bold = format.isBold || (style && style->isBold.value_or(false));
    look.italic = format.isItalic || (style && style->isItalic.value_or(false));
    look.underline = format.isUnderline;
    look.strikeOut = format.isStrikethrough;
    // Needs `content` settled above: numbers do not wrap. `lineBreaks` in turn reads `wrap`, so at
    // most one of the two is set.
    look.wrap = format.wrapText && look.content == Content::Text;
    look.lineBreaks = !look.wrap && look.content == Content::Text && TextUnits::holdsLineBreak(look.text);
    look.textColor = colourOf(format.fontColor);
    // Later colours overwrite earlier ones only when they parse; an unreadable one leaves the
    // colour found so far.
    if (const std::optional<quint32> c = colourOf(sectionColour))
        look.textColor = c;
    if (style)
        if (const std::optional<quint32> c = colourOf(style->fontColor))
            look.textColor = c;
    look.fill = colourOf(format.fillColor);
    if (style) {
        look.conditionalFill = colourOf(style->fillColor);
        look.dataBar = style->dataBar;
    }
    look.borderTop = format.borderTop;
    look.borderBottom = format.borderBottom;
    look.borderThickBottom = format.borderThickBottom;
    look.borderLeft = format.borderLeft;
    look.borderRight = format.borderRight;
    return look;
}

CellLook CellLook::of(const Cell& cell, const CellTextFormatter& formatter, bool date1904,
                      const std::optional<ConditionalStyle>& style) {
    return of(cell, formatter.cellText(cell, date1904), style, false, formatter.cellColour(cell));
}

std::vector<CellLook::BorderLine> CellLook::borderLines(const QRectF& rect, bool yUp) const {
    std::vector<BorderLine> lines;
    if (!hasBorder())
        return lines;
    // QRectF's top() is its smaller y. For y from 0 to 20 with `yUp`, the cell's upper edge is
    // therefore at 20, which is bottom().
    const double top = yUp ? rect.bottom() : rect.top();
    const double bottom = yUp ? rect.top() : rect.bottom();
    const QPointF topLeft(rect.left(), top), topRight(rect.right(), top);
    const QPointF bottomLeft(rect.left(), bottom), bottomRight(rect.right(), bottom);
    if (borderTop)
        lines.push_back({topLeft, topRight, 1.0});
    if (borderBottom)
        lines.push_back({bottomLeft, bottomRight, 1.0});
    // Not exclusive with the thin bottom border: with both flags set, this wider stroke follows on
    // the same edge.
    if (borderThickBottom)
        lines.push_back({bottomLeft, bottomRight, 2.5});
    if (borderLeft)
        lines.push_back({topLeft, bottomLeft, 1.0});
    if (borderRight)
        lines.push_back({topRight, bottomRight, 1.0});
    return lines;
}
