#include "editor/ValidationChoices.h"

#include "model/LumeraDocument.h"

#include <QRegularExpression>

namespace ValidationChoices {

QStringList values(const LumeraDocument& document, int activeSheet, const QStringList& items) {
    if (items.size() != 1)
        return items;
    static const QRegularExpression range(QStringLiteral(
        R"(^=?(?:(?:'((?:[^']|'')+)'|([^'!:\s,"]+))!)?(\$?[A-Za-z]{1,3}\$?[0-9]+)(?::(\$?[A-Za-z]{1,3}\$?[0-9]+))?$)"));
    const QRegularExpressionMatch m = range.match(items.front());
    if (!m.hasMatch())
        return items;
    const std::optional<CellPosition> first = LumeraDocument::parseCellRef(m.captured(3));
    const std::optional<CellPosition> last =
        m.hasCaptured(4) ? LumeraDocument::parseCellRef(m.captured(4)) : first;
    if (!first || !last)
        return items;

    int index = activeSheet;
    QString name =
        m.hasCaptured(1) ? m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'")) : m.captured(2);
    if (!name.isEmpty()) {
        index = -1;
        for (int i = 0; i < document.sheets.size(); ++i)
            if (document.sheets[i].name.compare(name, Qt::CaseInsensitive) == 0)
                index = i;
    }
    QStringList shown;
    if (index < 0 || index >= document.sheets.size())
        return shown;
    // Only stored cells are visited, so a range of the whole grid costs what the sheet holds.
    document.sheets[index].forEachStoredCellIn(
        std::min(first->row, last->row), std::min(first->col, last->col), std::max(first->row, last->row),
        std::max(first->col, last->col), [&](int, int, const Cell& cell) {
            QString text = cell.displayValue();
            if (!text.isEmpty())
                shown.append(std::move(text));
        });
    return shown;
}

} // namespace ValidationChoices
