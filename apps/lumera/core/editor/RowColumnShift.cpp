#include "editor/RowColumnShift.h"

#include <algorithm>

namespace {

// A formula rewritten at the cell it stood in before the edit.
struct Rewrite {
    int row;
    int col;
    QString text;
};

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Moves a rectangle (start and end corners, inclusive) along the edit; false
// when all of it was deleted.
bool moveRect(const RowColumnShift& shift, int& startCol, int& startRow, int& endCol, int& endRow) {
    const bool rows = shift.axis == RowColumnShift::Axis::Rows;
    int& first = rows ? startRow : startCol;
    int& last = rows ? endRow : endCol;
    const auto moved = shift.span(std::min(first, last), std::max(first, last));
    if (!moved)
        return false;
    std::tie(first, last) = *moved;
    return true;
}

// Moves one cell position; false when it was deleted.
bool movePoint(const RowColumnShift& shift, int& col, int& row) {
    int& i = shift.axis == RowColumnShift::Axis::Rows ? row : col;
    const auto moved = shift.index(i);
    if (!moved)
        return false;
    i = *moved;
    return true;
}

// Moves a position that must stay (a chart's anchor, a pivot table's output):
// a deleted one goes to the first row or column after the deletion.
void keepPoint(const RowColumnShift& shift, int& col, int& row) {
    int& i = shift.axis == RowColumnShift::Axis::Rows ? row : col;
    i = shift.index(i).value_or(std::max(0, shift.at));
}

// Moves every record of a list; `move` returns false for a record that goes.
template <typename T, typename F> void moveRecords(QList<T>& list, F&& move) {
    QList<T> kept;
    kept.reserve(list.size());
    for (T record : std::as_const(list)) {
        if (move(record))
            kept.append(std::move(record));
    }
    list = std::move(kept);
}

} // namespace

std::optional<int> RowColumnShift::index(int i) const {
    if (i < at)
        return i;
    if (insert) {
        const qint64 moved = qint64(i) + count;
        return moved < limit() ? std::optional<int>(int(moved)) : std::nullopt;
    }
    if (i < at + count)
        return std::nullopt;
    return i - count;
}

std::optional<std::pair<int, int>> RowColumnShift::span(int first, int last) const {
    if (insert) {
        const auto f = index(first);
        if (!f)
            return std::nullopt;
        // A span reaching past the limit is cut at the limit.
        return std::make_pair(*f, index(last).value_or(limit() - 1));
    }
    const int deletedEnd = at + count - 1;
    if (first >= at && last <= deletedEnd)
        return std::nullopt;
    const int f = first < at ? first : (first > deletedEnd ? first - count : at);
    const int l = last < at ? last : (last > deletedEnd ? last - count : at - 1);
    return std::make_pair(f, l);
}

std::optional<FormulaAdjuster::Reference> RowColumnShift::reference(const FormulaAdjuster::Reference& ref) const {
    const bool rows = axis == Axis::Rows;
    // "A:A" spans every row and "1:3" every column: they do not move across.
    if (ref.isRange && (rows ? ref.wholeColumns : ref.wholeRows))
        return ref;
    FormulaAdjuster::Reference out = ref;
    int& s = rows ? out.start.row : out.start.col;
    int& e = rows ? out.end.row : out.end.col;
    if (!ref.isRange) {
        const auto moved = index(s);
        if (!moved)
            return std::nullopt;
        s = e = *moved;
        return out;
    }
    const bool reversed = s > e;
    const auto moved = span(std::min(s, e), std::max(s, e));
    if (!moved)
        return std::nullopt;
    s = reversed ? moved->second : moved->first;
    e = reversed ? moved->first : moved->second;
    return out;
}

std::optional<QString> RowColumnShift::formula(const QString& text, const QString& sheetName, bool onSheet) const {
    const FormulaAdjuster adjuster(text);
    bool changed = false;
    const QString out = adjuster.rewritten([&](const FormulaAdjuster::Reference& ref) {
        const bool ours = ref.sheet.isEmpty() ? onSheet : sameName(ref.sheet, sheetName);
        if (!ours)
            return std::optional<FormulaAdjuster::Reference>(ref);
        const auto moved = reference(ref);
        if (!moved || moved->start != ref.start || moved->end != ref.end)
            changed = true;
        return moved;
    });
    if (!changed)
        return std::nullopt;
    return out;
}

QSet<int> RowColumnShift::movedIndexes(const QSet<int>& in) const {
    QSet<int> out;
    for (int i : in) {
        if (const auto moved = index(i))
            out.insert(*moved);
    }
    return out;
}

RowColumnShift::Result RowColumnShift::apply(LumeraDocument& doc, int sheetIndex) const {
    Result result;
    if (sheetIndex < 0 || sheetIndex >= doc.sheets.size() || count <= 0)
        return result;
    result.sheets.append(sheetIndex);
    const QString name = doc.sheets[sheetIndex].name;

    // Formulas are read where they stand before the cells move.
    for (int s = 0; s < doc.sheets.size(); ++s) {
        Sheet& sheet = doc.sheets[s];
        const bool onSheet = s == sheetIndex;
        QList<Rewrite> rewrites;
        sheet.forEachStoredCell([&](int r, int c, const Cell& cell) {
            if (!cell.hasFormula())
                return;
            const QString text = cell.formula();
            // Other sheets reach this one only through a qualified reference.
            if (!onSheet && !text.contains(u'!'))
                return;
            if (auto moved = formula(text, name, onSheet))
                rewrites.append({r, c, std::move(*moved)});
        });
        if (onSheet) {
            const bool rows = axis == Axis::Rows;
            if (insert)
                rows ? sheet.insertRows(at, count) : sheet.insertColumns(at, count);
            else
                rows ? sheet.removeRows(at, count) : sheet.removeColumns(at, count);
            applyToRecords(sheet);
        } else if (rewrites.isEmpty()) {
            continue;
        } else {
            result.sheets.append(s);
        }
        for (Rewrite& w : rewrites) {
            int row = w.row, col = w.col;
            if (onSheet && !movePoint(*this, col, row))
                continue;
            if (Cell* cell = sheet.cellPtr(row, col))
                cell->setFormula(w.text);
        }
    }

    // Names of ranges on the sheet, and references to it in names' formulas.
    for (NamedRange& n : doc.namedRanges) {
        const bool onSheet = n.sheetName && sameName(*n.sheetName, name);
        if (n.formula) {
            if (auto moved = formula(*n.formula, name, onSheet)) {
                n.formula = *moved;
                result.namesChanged = true;
            }
            continue;
        }
        if (!onSheet)
            continue;
        NamedRange before = n;
        if (!moveRect(*this, n.startCol, n.startRow, n.endCol, n.endRow)) {
            // A name whose cells are all gone refers to "#REF!".
            n.formula = QStringLiteral("#REF!");
        }
        if (before.startCol != n.startCol || before.startRow != n.startRow || before.endCol != n.endCol ||
            before.endRow != n.endRow || before.formula != n.formula)
            result.namesChanged = true;
    }
    return result;
}

void RowColumnShift::applyToRecords(Sheet& sheet) const {
    const bool rows = axis == Axis::Rows;

    moveRecords(sheet.mergedRegions, [&](MergedRegion& m) {
        // A merge left with one cell merges nothing.
        return moveRect(*this, m.startCol, m.startRow, m.endCol, m.endRow) &&
               (m.startCol != m.endCol || m.startRow != m.endRow);
    });

    moveRecords(sheet.conditionalFormats, [&](ConditionalFormatRule& rule) {
        return moveRect(*this, rule.startCol, rule.startRow, rule.endCol, rule.endRow);
    });

    const QString name = sheet.name;
    moveRecords(sheet.dataValidations, [&](DataValidationRule& rule) {
        if (!moveRect(*this, rule.startCol, rule.startRow, rule.endCol, rule.endRow))
            return false;
        if (rule.validationType.kind == ValidationType::Kind::Custom) {
            if (auto moved = formula(rule.validationType.formula, name, true))
                rule.validationType.formula = *moved;
        }
        return true;
    });

    moveRecords(sheet.charts, [&](EmbeddedChart& chart) {
        if (!moveRect(*this, chart.dataStartCol, chart.dataStartRow, chart.dataEndCol, chart.dataEndRow))
            return false;
        keepPoint(*this, chart.anchorCol, chart.anchorRow);
        return true;
    });

    moveRecords(sheet.sparklines, [&](Sparkline& line) {
        return moveRect(*this, line.dataStartCol, line.dataStartRow, line.dataEndCol, line.dataEndRow) &&
               movePoint(*this, line.locationCol, line.locationRow);
    });

    moveRecords(sheet.pivotTables, [&](PivotTable& pivot) {
        if (!moveRect(*this, pivot.sourceStartCol, pivot.sourceStartRow, pivot.sourceEndCol, pivot.sourceEndRow))
            return false;
        keepPoint(*this, pivot.outputStartCol, pivot.outputStartRow);
        return true;
    });

    if (rows) {
        moveRecords(sheet.outlineGroups, [&](OutlineGroup& group) {
            const auto moved = span(std::min(group.startRow, group.endRow), std::max(group.startRow, group.endRow));
            if (!moved)
                return false;
            std::tie(group.startRow, group.endRow) = *moved;
            group.summaryRow = index(group.summaryRow).value_or(std::min(group.endRow + 1, kMaxRows - 1));
            return true;
        });
        sheet.rowHeights = movedKeys(sheet.rowHeights);
    } else {
        sheet.columnWidths = movedKeys(sheet.columnWidths);
    }

    QMap<QString, QString> comments;
    for (auto it = sheet.cellComments.cbegin(); it != sheet.cellComments.cend(); ++it) {
        const auto key = Sheet::parseCommentKey(it.key());
        if (!key) {
            comments.insert(it.key(), it.value());
            continue;
        }
        int col = key->first, row = key->second;
        if (movePoint(*this, col, row))
            comments.insert(Sheet::commentKey(col, row), it.value());
    }
    sheet.cellComments = comments;
}
