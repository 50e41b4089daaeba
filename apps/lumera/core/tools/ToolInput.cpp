#include "tools/ToolInput.h"

#include "formatkit/NumberText.h"
#include "model/LumeraDocument.h"

#include <QStringList>

namespace ToolInput {

std::optional<std::pair<CellPosition, CellPosition>> parseCorners(QStringView text) {
    const QList<QStringView> pieces = text.split(u':', Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    const std::optional<CellPosition> a = LumeraDocument::parseCellRef(pieces[0]);
    const std::optional<CellPosition> b = LumeraDocument::parseCellRef(pieces[1]);
    if (!a || !b)
        return std::nullopt;
    return std::pair{*a, *b};
}

std::optional<QRect> parseRange(QStringView text) {
    const auto corners = parseCorners(text);
    if (!corners)
        return std::nullopt;
    return cellSpan(corners->first, corners->second);
}

bool namesSheet(QStringView text) {
    return text.contains(u'!');
}

QString namesSheetMessage(const QString& text, const QString& example) {
    return QStringLiteral("%1 names a sheet. Use a reference on this sheet, like %2.").arg(text.trimmed(), example);
}

QString rangeText(const QRect& cells) {
    return LumeraDocument::cellLabel(cells.left(), cells.top()) + u':' +
           LumeraDocument::cellLabel(cells.right(), cells.bottom());
}

double numberOf(const Cell& cell) {
    const CellValue shown = cell.shownValue();
    if (shown.isNumber())
        return shown.numberValue();
    if (!shown.isText())
        return 0;
    return NumberText::parse(shown.textValue()).value_or(0);
}

QString twoDecimals(double value) {
    return NumberText::formatFixed(value, 2).value_or(QStringLiteral("#NUM!"));
}

int usedRowEnd(const Sheet& sheet) {
    int end = 0;
    sheet.forEachStoredCell([&](int row, int, const Cell& cell) {
        if (!cell.isEmpty())
            end = std::max(end, row + 1);
    });
    return end;
}

int usedColumnEnd(const Sheet& sheet, int rowEnd) {
    int end = 0;
    if (rowEnd <= 0)
        return 0;
    sheet.forEachStoredCellIn(0, 0, rowEnd - 1, sheet.columnCount() - 1, [&](int, int col, const Cell& cell) {
        if (!cell.isEmpty())
            end = std::max(end, col + 1);
    });
    return end;
}

} // namespace ToolInput
