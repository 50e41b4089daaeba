/*
 * Decides which rows a column filter hides, and fits a filter read from a file to the same rule.
 * Texts are compared by their keyOf() form: choices hold such keys, and a data row shows only when
 * each filtered column's value has its key among that column's choices. adoptFileFilter() rewrites
 * a file's choices into keys and then records where the file's hidden rows differ from the rule;
 * hiddenRows() honours those exceptions. The Active methods turn the answer per row into lists and
 * rectangles for callers.
 */
#include "model/RowFilter.h"

#include "model/CellTextFormatter.h"
#include "model/TextUnits.h"

#include <QHash>

#include <algorithm>

namespace RowFilter {

QString keyOf(const QString& text) {
    return TextUnits::foldedForOrder(text);
}

// The bounding box of the non-empty cells, its top row taken as the header. A sheet without such
// cells has no range, and rowVisible() then shows every row.
std::optional<Range> range(const Sheet& sheet) {
    std::optional<Range> r;
    sheet.forEachStoredCell([&](int row, int col, const Cell& cell) {
        if (cell.isEmpty())
            return;
        if (!r) {
            r = Range{row, row, col, col};
            return;
        }
        r->headerRow = std::min(r->headerRow, row);
        r->lastRow = std::max(r->lastRow, row);
        r->left = std::min(r->left, col);
        r->right = std::max(r->right, col);
    });
    return r;
}

bool rowVisible(const Sheet& sheet, int row, bool enabled, const Choices& choices,
                const std::optional<Range>& range) {
    // The header and rows outside the range stay visible whatever the choices say.
    if (!enabled || choices.isEmpty() || !range || row <= range->headerRow || row > range->lastRow ||
        row >= sheet.rowCount())
        return true;
    for (auto it = choices.cbegin(); it != choices.cend(); ++it) {
        // A choice for a column the sheet does not have is passed over, so it cannot hide rows. An
        // empty set of choices on an existing column hides all data rows.
        if (it.key() < 0 || it.key() >= sheet.columnCount())
            continue;
        if (!it.value().contains(keyOf(sheet.cellAt(row, it.key()).displayValue())))
            return false;
    }
    return true;
}

bool rowVisible(const Sheet& sheet, int row, bool enabled, const Choices& choices) {
    if (!enabled || choices.isEmpty())
        return true;
    return rowVisible(sheet, row, enabled, choices, range(sheet));
}

QSet<int> hiddenRows(const Sheet& sheet) {
    QSet<int> hidden;
    if (!sheet.autoFilter || sheet.autoFilter->choices.isEmpty())
        return hidden;
    const AutoFilter& f = *sheet.autoFilter;
    const int last = std::min(f.range.lastRow, sheet.rowCount() - 1);
    // Rows in shownRows stay visible although their values fail the filter; adoptFileFilter() puts
    // them there.
    for (int row = f.range.headerRow + 1; row <= last; ++row)
        if (!f.shownRows.contains(row) && !rowVisible(sheet, row, true, f.choices, f.range))
            hidden.insert(row);
    return hidden;
}

void adoptFileFilter(Sheet& sheet, bool date1904) {
    if (!sheet.autoFilter)
        return;
    AutoFilter& f = *sheet.autoFilter;
    const int first = f.range.headerRow + 1;
    const int last = std::min(f.range.lastRow, sheet.rowCount() - 1);
    for (auto it = f.choices.begin(); it != f.choices.end(); ++it) {
        QSet<QString> keys;
        for (const QString& c : std::as_const(it.value()))
            keys.insert(keyOf(c));
        it.value() = keys;
        QSet<QString> texts;
        sheet.forEachStoredCellIn(first, it.key(), last, it.key(), [&](int, int, const Cell& cell) {
            texts.insert(keyOf(cell.displayValue()));
        });
        // Blank cells may have no stored cell to visit, so the blank key is added by hand; a
        // choice of blanks then counts as found.
        texts.insert(QString());
        if (texts.contains(it.value()))
            continue;
        QHash<QString, QSet<QString>> ofShown; // formatted text -> the texts the filter compares
        sheet.forEachStoredCellIn(first, it.key(), last, it.key(), [&](int, int, const Cell& cell) {
            ofShown[keyOf(CellTextFormatter::current().cellText(cell, date1904))].insert(keyOf(cell.displayValue()));
        });
        QSet<QString> chosen;
        for (const QString& c : std::as_const(it.value())) {
            const auto shown = ofShown.constFind(c);
            // A choice that no cell's compared text matches is looked up as formatted text and
            // replaced by the values behind it. If cells holding 1.21 and 1.24 both show as "1.2",
            // the choice "1.2" becomes both values. A choice found in neither form is kept as it
            // is.
            if (!texts.contains(c) && shown != ofShown.cend())
                chosen.unite(*shown);
            else
                chosen.insert(c);
        }
        it.value() = chosen;
    }
    // Runs after the choices are translated, since rowVisible() must see the final keys. A row the
    // file shows against the rule becomes an exception in shownRows.
    for (int row = first; row <= last; ++row) {
        const bool shows = rowVisible(sheet, row, true, f.choices, f.range);
        if (!sheet.hiddenRows.contains(row)) {
            if (!shows)
                f.shownRows.insert(row);
        } else if (!shows) {
            // The filter alone now accounts for this row, so clearing the filter can bring it
            // back. A row hidden although the filter would show it stays in hiddenRows.
            sheet.hiddenRows.remove(row);
        }
    }
}

QStringList choiceTexts(const Sheet& sheet, const AutoFilter& filter, int col) {
    const auto choice = filter.choices.constFind(col);
    if (choice == filter.choices.cend())
        return {};
    QHash<QString, QString> texts;
    const int last = std::min(filter.range.lastRow, sheet.rowCount() - 1);
    sheet.forEachStoredCellIn(filter.range.headerRow + 1, col, last, col, [&](int, int, const Cell& cell) {
        const QString text = cell.displayValue();
        const QString key = keyOf(text);
        // The first cell met with a key supplies its spelling. A choice that no cell holds any
        // more is listed by its key instead.
        if (choice->contains(key) && !texts.contains(key))
            texts.insert(key, TextUnits::nfc(text));
    });
    QStringList out;
    for (const QString& key : *choice)
        out.append(texts.value(key, key));
    out.sort();
    return out;
}

QList<int> Active::shownRows(int first, int count, int limit) const {
    QList<int> rows;
    rows.reserve(count);
    // limit is exclusive, and the list is shorter than count when the rows run out first.
    for (int row = first; row < limit && rows.size() < count; ++row) {
        if (!hides(row))
            rows.append(row);
    }
    return rows;
}

QList<QRect> Active::shownBands(const QRect& block) const {
    QList<QRect> bands;
    // Extends the last band when the new stretch touches it, so neighbouring visible rows share
    // one rectangle. For a block of rows 0 to 9 with header 2, last data row 6 and row 4 hidden,
    // the bands are 0 to 3 and 5 to 9.
    const auto show = [&](int row, int last) {
        if (!bands.isEmpty() && bands.back().bottom() + 1 == row)
            bands.back().setBottom(last);
        else
            bands.append(QRect(block.left(), row, block.width(), last - row + 1));
    };
    // Only the filter's data rows can be hidden: the rest shows in stretches.
    const int lastData = std::min(block.bottom(), range.lastRow);
    int row = block.top();
    if (row <= range.headerRow) {
        show(row, std::min(range.headerRow, block.bottom()));
        row = range.headerRow + 1;
    }
    for (; row <= lastData; ++row)
        if (!hides(row))
            show(row, row);
    // Also covers a block that starts below the data, where the loop above does not run.
    if (row <= block.bottom())
        show(row, block.bottom());
    return bands;
}

} // namespace RowFilter
