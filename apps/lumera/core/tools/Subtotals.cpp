#include "tools/Subtotals.h"

#include <QCoreApplication>

#include "formatkit/NumberText.h"
#include "formula/FormulaAdjuster.h"
#include "model/ArrayRanges.h"
#include "model/LumeraDocument.h"
#include "model/TextUnits.h"
#include "tools/RunningFigures.h"
#include "tools/ToolInput.h"

#include <QCollator>
#include <QHash>
#include <algorithm>
#include <limits>
#include <vector>

namespace Subtotals {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Runs of ASCII digits and runs of anything else, in order.
QList<QStringView> segments(QStringView text) {
    QList<QStringView> out;
    qsizetype start = 0;
    for (qsizetype i = 1; i <= text.size(); ++i) {
        if (i == text.size() || isAsciiDigit(text[i]) != isAsciiDigit(text[start])) {
            out.append(text.mid(start, i - start));
            start = i;
        }
    }
    return out;
}

// Digit runs by value, without limit on their length: "007" equals "7".
int compareDigits(QStringView a, QStringView b) {
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int sign(int c) {
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The collators of one run: case folded before collating, since collators of
// some locales (C among them) compare code points and would ignore case.
struct GroupOrder {
    QCollator folded;
    QCollator cased;

    GroupOrder() {
        folded.setCaseSensitivity(Qt::CaseInsensitive);
        cased.setCaseSensitivity(Qt::CaseSensitive);
    }

    int compare(const QString& a, const QString& b) const {
        if (a == b)
            return 0;
        if (a.isEmpty() || b.isEmpty())
            return a.isEmpty() ? 1 : -1;
        const QList<QStringView> sa = segments(a);
        const QList<QStringView> sb = segments(b);
        for (qsizetype i = 0; i < std::min(sa.size(), sb.size()); ++i) {
            const bool da = isAsciiDigit(sa[i].front());
            const bool db = isAsciiDigit(sb[i].front());
            int c = 0;
            if (da && db)
                c = compareDigits(sa[i], sb[i]);
            else if (da || db)
                return da ? -1 : 1;
            else
                c = sign(folded.compare(sa[i].toString().toCaseFolded(), sb[i].toString().toCaseFolded()));
            if (c != 0)
                return c;
        }
        if (sa.size() != sb.size())
            return sa.size() < sb.size() ? -1 : 1;
        // Equal but for case, width or leading zeros: a fixed order all the same.
        if (const int c = sign(cased.compare(a, b)); c != 0)
            return c;
        return sign(TextUnits::compareCodePoints(a, b));
    }
};

std::optional<double> numberIn(const Cell& cell) {
    const CellValue shown = cell.shownValue();
    if (shown.isNumber())
        return shown.numberValue();
    if (shown.isText())
        return NumberText::parse(QStringView(shown.textValue()));
    return std::nullopt;
}

// A summary cell: bold, in `look` (its column's format, with a result's number format).
Cell boldCell(Cell cell, CellFormat look) {
    look.isBold = true;
    cell.setFormat(look);
    return cell;
}

Cell labelCell(const QString& text) {
    Cell cell;
    cell.setText(text);
    return cell;
}

// The result itself, whole: its column's number format shows it.
Cell resultCell(double value) {
    Cell cell;
    ToolInput::setResult(cell, value);
    return cell;
}

} // namespace

QString label(const QString& group, AggregationType function) {
    return (group.isEmpty() ? emptyGroupText() : group) + u' ' + aggregationTypeRaw.rawValue(function);
}

QString emptyGroupText() {
    return QCoreApplication::translate("Subtotals", "(empty)");
}

QString grandLabel(AggregationType function) {
    return QStringLiteral("Grand ") + aggregationTypeRaw.rawValue(function);
}

int compareGroupTexts(const QString& a, const QString& b) {
    return GroupOrder().compare(a, b);
}

bool isSummaryRow(const Sheet& sheet, int row, int left, int right) {
    int labels = 0;
    bool anything = false;
    const Sheet::RowView cells = sheet.storedRow(row);
    for (size_t c = size_t(std::max(left, 0)); c < cells.size() && c <= size_t(std::max(right, 0)); ++c) {
        const Cell& cell = cells[c];
        if (cell.hasFormula())
            return false;
        if (cell.value().isEmpty())
            continue;
        anything = true;
        if (!cell.format().isBold)
            return false;
        if (NumberText::parse(QStringView(cell.value())))
            continue;
        const QString text = cell.value();
        const bool label = std::any_of(aggregationTypeRaw.entries.begin(), aggregationTypeRaw.entries.end(),
                                       [&](const auto& e) { return text.endsWith(u' ' + QString::fromUtf16(e.second)); });
        if (!label || ++labels > 1)
            return false;
    }
    return anything && labels == 1;
}

std::optional<RowMoves::Result> apply(LumeraDocument& doc, int sheetIndex, const Request& request, RowMoves* made,
                                      QString* refusal) {
    if (sheetIndex < 0 || sheetIndex >= doc.sheets.size())
        return std::nullopt;
    const Sheet& sheet = doc.sheets[sheetIndex];
    QRect block = request.block.value_or(QRect());
    if (!request.block) {
        const int used = ToolInput::usedRowEnd(sheet);
        block = QRect(0, 0, std::max(1, ToolInput::usedColumnEnd(sheet, used)), used);
    }
    const int top = block.top();
    const int left = block.left();
    const int right = block.right();
    // The block ends at its last row holding anything.
    int rowEnd = top;
    sheet.forEachStoredCellIn(top, left, std::min(block.bottom(), sheet.rowCount() - 1), right,
                              [&](int row, int, const Cell& cell) {
                                  if (!cell.isEmpty())
                                      rowEnd = std::max(rowEnd, row + 1);
                              });
    const int groupCol = request.groupColumn;
    if (rowEnd < top + 2 || groupCol < left || groupCol > right)
        return std::nullopt;
    const int first = top + 1;

    // The data rows: every row under the header but the summaries of an earlier run.
    std::vector<int> dataRows;
    for (int row = first; row < rowEnd; ++row)
        if (!isSummaryRow(sheet, row, left, right))
            dataRows.push_back(row);
    const int n = int(dataRows.size());
    if (n == 0)
        return std::nullopt;

    // Each row's group text and its key: texts equal without regard to case
    // make one group (as other programs group them), named as its first row
    // names it. Each distinct key is ranked once, by its first text.
    std::vector<QString> texts(static_cast<size_t>(n));
    std::vector<QString> keys(static_cast<size_t>(n));
    QHash<QString, int> rankOf;
    QList<int> firsts; // the first row of each key
    for (int i = 0; i < n; ++i) {
        texts[size_t(i)] = sheet.cellAt(dataRows[size_t(i)], groupCol).value();
        keys[size_t(i)] = TextUnits::foldedForOrder(texts[size_t(i)]);
        if (!rankOf.contains(keys[size_t(i)])) {
            rankOf.insert(keys[size_t(i)], 0);
            firsts.append(i);
        }
    }
    const GroupOrder order;
    std::sort(firsts.begin(), firsts.end(),
              [&](int a, int b) { return order.compare(texts[size_t(a)], texts[size_t(b)]) < 0; });
    for (qsizetype k = 0; k < firsts.size(); ++k)
        rankOf[keys[size_t(firsts[k])]] = int(k);
    std::vector<int> rank(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        rank[size_t(i)] = rankOf.value(keys[size_t(i)]);
    std::vector<int> sorted(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        sorted[size_t(i)] = i;
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return rank[size_t(a)] < rank[size_t(b)]; });

    // Groups: runs of equal keys, named by their first row's text; rows
    // without a group text are a group of their own.
    struct Group {
        int first = 0; // index into `sorted`
        int end = 0;
        QString text;
    };
    std::vector<Group> groups;
    for (int j = 0; j < n; ++j) {
        const int i = sorted[size_t(j)];
        if (j == 0 || keys[size_t(i)] != keys[size_t(sorted[size_t(groups.back().first)])])
            groups.push_back(Group{j, j, texts[size_t(i)]});
        groups.back().end = j + 1;
    }
    const int extra = int(groups.size()) + 1;
    const int below = sheet.storedRowEnd() - rowEnd;
    if (qint64(first) + n + extra + std::max(below, 0) > kMaxRows)
        return std::nullopt; // rows would be pushed off the sheet

    // The numbers of the summarised columns, read once per row.
    QList<int> columns;
    for (int c : request.columns)
        if (c >= left && c <= right)
            columns.append(c);
    std::sort(columns.begin(), columns.end());
    std::vector<std::vector<std::optional<double>>> numbers(size_t(columns.size()));
    for (qsizetype k = 0; k < columns.size(); ++k) {
        numbers[size_t(k)].resize(size_t(n));
        for (int i = 0; i < n; ++i)
            numbers[size_t(k)][size_t(i)] = numberIn(sheet.cellAt(dataRows[size_t(i)], columns[k]));
    }
    // Summary cells show as their column does; a result takes the number
    // format of the first cell it totals (a count is a plain number).
    const auto look = [&](int col, int totalled) {
        CellFormat format = *sheet.shownFormat(Cell(), col);
        if (totalled >= 0 && request.function != AggregationType::Count) {
            const CellFormat& source = sheet.formatAt(totalled, col);
            format.numberFormat = source.numberFormat;
            format.numberFormatId = source.numberFormatId;
        } else if (totalled >= 0) {
            format.numberFormat.reset();
            format.numberFormatId = 0;
        }
        return format;
    };
    const auto summaryRow = [&](int first, int end, const QString& label) {
        std::vector<std::pair<int, Cell>> cells{{groupCol, boldCell(labelCell(label), look(groupCol, -1))}};
        for (qsizetype k = 0; k < columns.size(); ++k) {
            RunningFigures a;
            int totalled = -1;
            for (int j = first; j < end; ++j) {
                const int i = sorted[size_t(j)];
                if (const std::optional<double>& v = numbers[size_t(k)][size_t(i)]) {
                    a.add(*v);
                    if (totalled < 0)
                        totalled = dataRows[size_t(i)];
                }
            }
            if (a.count > 0)
                cells.emplace_back(columns[k],
                                   boldCell(resultCell(a.result(request.function)), look(columns[k], totalled)));
        }
        return cells;
    };

    // The new order of the rows under the header: the data rows by group,
    // each group followed by a new row for its summary; the earlier summaries
    // are left out.
    std::vector<int> layout;
    layout.reserve(size_t(n + extra));
    std::vector<std::pair<int, std::vector<std::pair<int, Cell>>>> summaries;
    QList<OutlineGroup> outline;
    for (const Group& g : groups) {
        const int start = int(layout.size()) + first;
        for (int j = g.first; j < g.end; ++j)
            layout.push_back(dataRows[size_t(sorted[size_t(j)])] - first);
        const int at = int(layout.size()) + first;
        summaries.push_back({at, summaryRow(g.first, g.end, label(g.text, request.function))});
        layout.push_back(-1);
        OutlineGroup record;
        record.startRow = start;
        record.endRow = at - 1;
        record.level = 1;
        record.isCollapsed = false;
        record.summaryRow = at;
        outline.append(record);
    }
    summaries.push_back({int(layout.size()) + first, summaryRow(0, n, grandLabel(request.function))});
    layout.push_back(-1);
    const int newEnd = first + int(layout.size());

    // Only the block's cells move: the cells beside it stay, those below it in
    // its columns move down by the summary rows.
    const RowMoves moves = RowMoves{first, rowEnd - first, std::move(layout), left, right}.settled(sheet);
    if (moves.tearsMerge(sheet))
        return std::nullopt;
    if (const std::optional<QRect> cut = moves.arrays(sheet).cut) {
        if (refusal)
            *refusal = ArrayRanges::partMessage(*cut);
        return std::nullopt;
    }
    const RowMoves::Result result = moves.apply(doc, sheetIndex);
    if (made)
        *made = moves;
    Sheet& target = doc.sheets[sheetIndex];
    for (const auto& [row, cells] : summaries)
        for (const auto& [col, cell] : cells)
            target.setCell(row, col, cell);
    // The outline of an earlier run over these rows gives way to the new one.
    target.outlineGroups.removeIf([&](const OutlineGroup& g) { return g.endRow >= first && g.startRow < newEnd; });
    target.outlineGroups.append(outline);
    return result;
}

} // namespace Subtotals
