#include "tools/ToolInput.h"

#include "formatkit/NumberText.h"
#include "model/CellTextFormatter.h"
#include "model/DecimalRounding.h"
#include "model/LumeraDocument.h"

#include <QSet>
#include <QStringList>
#include <cmath>
#include <vector>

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

void setResult(Cell& cell, double value) {
    if (std::isfinite(value))
        cell.setNumber(value);
    else
        cell.setError(QStringLiteral("#NUM!"));
}

QList<NumberColumn> numberColumns(const Sheet& sheet, const QRect& block) {
    struct Counts {
        int numbers = 0;
        int dated = 0;
        int others = 0;
        bool whole = true;
        QSet<double> values;
    };
    std::vector<Counts> counts(size_t(std::max(block.width(), 0)));
    const CellTextFormatter& formatter = CellTextFormatter::current();
    sheet.forEachStoredCellIn(block.top() + 1, block.left(), block.bottom(), block.right(),
                              [&](int, int col, const Cell& cell) {
                                  Counts& c = counts[size_t(col - block.left())];
                                  const CellValue shown = cell.shownValue();
                                  if (!shown.isNumber()) {
                                      c.others += !cell.displayValue().isEmpty();
                                      return;
                                  }
                                  ++c.numbers;
                                  c.whole = c.whole && std::trunc(shown.numberValue()) == shown.numberValue();
                                  const CellFormat& format = *sheet.shownFormat(cell, col);
                                  if (format.numberFormat || format.numberFormatId != 0)
                                      c.dated += formatter.showsDateOrTime(format.numberFormatId, format.numberFormat);
                                  if (c.values.size() < kManyNumbers)
                                      c.values.insert(DecimalRounding::shown(shown.numberValue()) + 0.0);
                              });
    QList<NumberColumn> out;
    for (size_t i = 0; i < counts.size(); ++i) {
        const Counts& c = counts[i];
        if (c.numbers > c.others && c.dated * 2 <= c.numbers)
            out.append({block.left() + int(i), c.numbers, int(c.values.size()), c.whole});
    }
    return out;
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
