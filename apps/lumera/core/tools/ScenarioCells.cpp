/*
 * Turns the typed text of changing cells into keys, finds the cell each key names and reads those
 * cells' values, and makes the texts shown for a count or a selection. Nothing here keeps state:
 * each call looks the keys up again on the sheet it is given.
 */
#include "tools/ScenarioCells.h"

#include "model/TextUnits.h"

namespace ScenarioCells {

QStringList keys(QStringView text) {
    QStringList out;
    for (QStringView piece : text.split(u',', Qt::SkipEmptyParts))
        out.append(TextUnits::trimSpaces(piece).toString().toUpper());
    return out;
}

std::optional<CellPosition> locate(const Sheet& sheet, const QString& key) {
    const std::optional<CellPosition> at = LumeraDocument::parseCellRef(key);
    if (!at || at->row >= sheet.rowCount() || at->col >= sheet.columnCount())
        return std::nullopt;
    return at;
}

// A repeated key gives one entry, but A1 and $A$1 stay two keys for the same cell.
QMap<QString, QString> capture(const Sheet& sheet, const QStringList& keys) {
    QMap<QString, QString> values;
    for (const QString& key : keys)
        if (const std::optional<CellPosition> at = locate(sheet, key))
            values.insert(key, sheet.cellAt(at->row, at->col).value());
    return values;
}

QString countText(qsizetype count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" changing cell") : QStringLiteral(" changing cells"));
}

QString selectionLabels(const QRect& cells) {
    // The width is widened first, so the product cannot overflow an int.
    if (cells.isEmpty() || qint64(cells.width()) * cells.height() > kMaxLabels)
        return {};
    QStringList labels;
    for (int row = cells.top(); row <= cells.bottom(); ++row)
        for (int col = cells.left(); col <= cells.right(); ++col)
            labels.append(LumeraDocument::cellLabel(col, row));
    return labels.join(u',');
}

} // namespace ScenarioCells
