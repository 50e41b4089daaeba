#include "tools/RowMoves.h"

#include "formula/FormulaAdjuster.h"
#include "formula/ParsedFormula.h"

#include <algorithm>

namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where the rows of the sheet go. By identity: the row a cell stood in to the
// row it stands in now. By position: first the deleted rows go and the rows
// after them close up, then the new rows come in and push the rows after them
// down; the reordering between the two moves no position.
class RowMap {
public:
    explicit RowMap(const RowMoves& moves) : m_first(moves.first), m_old(moves.oldCount) {
        m_new = int(moves.layout.size());
        m_newOf.assign(size_t(m_old), -1);
        m_rankOf.assign(size_t(m_old), -1);
        for (int j = 0; j < m_new; ++j) {
            const int o = moves.layout[size_t(j)];
            if (o < 0)
                continue;
            m_newOf[size_t(o)] = j;
            m_rankOf[size_t(o)] = int(m_placeOfRank.size());
            m_placeOfRank.push_back(j);
        }
        m_kept = int(m_placeOfRank.size());
        m_keptBefore.assign(size_t(m_old) + 1, 0);
        for (int o = 0; o < m_old; ++o)
            m_keptBefore[size_t(o) + 1] = m_keptBefore[size_t(o)] + (m_newOf[size_t(o)] >= 0 ? 1 : 0);
        m_deletes = m_kept < m_old;
        m_inserts = m_kept < m_new;
    }

    // Whether any position changes (a reordering alone moves none).
    bool positional() const { return m_deletes || m_inserts; }
    bool deletes() const { return m_deletes; }
    bool inserts() const { return m_inserts; }

    // The identity of a row: where the row that stood at `r` stands now.
    std::optional<int> rowOf(int r) const {
        if (r < m_first)
            return r;
        if (r >= m_first + m_old)
            return limited(qint64(r) + m_new - m_old);
        const int j = m_newOf[size_t(r - m_first)];
        return j < 0 ? std::nullopt : std::optional<int>(m_first + j);
    }
    bool inBlock(int r) const { return r >= m_first && r < m_first + m_old; }
    // A kept row of the block: its place among the kept rows before and after
    // the reordering.
    int rankBefore(int r) const { return m_keptBefore[size_t(r - m_first)]; }
    int rankAfter(int r) const { return m_rankOf[size_t(r - m_first)]; }

    // The two position maps: `Phase::Delete` then `Phase::Insert`; `Both`
    // composes them.
    enum class Phase { Delete, Insert, Both };

    std::optional<int> index(Phase phase, int r) const {
        if (phase == Phase::Both) {
            const auto d = index(Phase::Delete, r);
            return d ? index(Phase::Insert, *d) : std::nullopt;
        }
        if (phase == Phase::Delete) {
            if (r < m_first)
                return r;
            if (r >= m_first + m_old)
                return r - (m_old - m_kept);
            const int o = r - m_first;
            return m_newOf[size_t(o)] < 0 ? std::nullopt : std::optional<int>(m_first + m_keptBefore[size_t(o)]);
        }
        if (r < m_first)
            return r;
        if (r >= m_first + m_kept)
            return limited(qint64(r) + m_new - m_kept);
        return m_first + m_placeOfRank[size_t(r - m_first)];
    }

    // A span first..last; none when all its rows were deleted.
    std::optional<std::pair<int, int>> span(Phase phase, int a, int b) const {
        if (phase == Phase::Both) {
            const auto d = span(Phase::Delete, a, b);
            return d ? span(Phase::Insert, d->first, d->second) : std::nullopt;
        }
        if (phase == Phase::Delete) {
            // The first and last rows of the span that stay.
            while (a <= b && !index(phase, a))
                ++a;
            while (b >= a && !index(phase, b))
                --b;
            if (a > b)
                return std::nullopt;
        }
        const auto f = index(phase, a);
        if (!f)
            return std::nullopt;
        return std::make_pair(*f, index(phase, b).value_or(kMaxRows - 1));
    }

private:
    static std::optional<int> limited(qint64 r) { return r < kMaxRows ? std::optional<int>(int(r)) : std::nullopt; }

    int m_first;
    int m_old;
    int m_new = 0;
    int m_kept = 0;
    bool m_deletes = false;
    bool m_inserts = false;
    std::vector<int> m_newOf;       // old offset -> new offset, -1 deleted
    std::vector<int> m_rankOf;      // old offset -> rank among the kept rows in the new order
    std::vector<int> m_placeOfRank; // that rank -> new offset
    std::vector<int> m_keptBefore;  // old offset -> kept rows above it
};

// Formula text with its references to the moved sheet (and references without
// a sheet, when the formula stands on it) moved by position; none when
// nothing changed.
std::optional<QString> movedText(const QString& text, const RowMap& map, RowMap::Phase phase, const QString& sheet,
                                 bool onSheet) {
    bool changed = false;
    const QString out = FormulaAdjuster(text).rewritten([&](const FormulaAdjuster::Reference& ref) {
        const bool ours = ref.sheet.isEmpty() ? onSheet : sameName(ref.sheet, sheet);
        // "A:A" spans every row.
        if (!ours || (ref.isRange && ref.wholeColumns))
            return std::optional<FormulaAdjuster::Reference>(ref);
        FormulaAdjuster::Reference moved = ref;
        int& s = moved.start.row;
        int& e = moved.end.row;
        if (!ref.isRange) {
            const auto r = map.index(phase, s);
            if (!r) {
                changed = true;
                return std::optional<FormulaAdjuster::Reference>();
            }
            s = e = *r;
        } else {
            const bool reversed = s > e;
            const auto r = map.span(phase, std::min(s, e), std::max(s, e));
            if (!r) {
                changed = true;
                return std::optional<FormulaAdjuster::Reference>();
            }
            s = reversed ? r->second : r->first;
            e = reversed ? r->first : r->second;
        }
        changed = changed || moved.start != ref.start || moved.end != ref.end;
        return std::optional<FormulaAdjuster::Reference>(moved);
    });
    return changed ? std::optional<QString>(out) : std::nullopt;
}

// A formula that moved `distance` rows with its row (a reordering), now at
// (row, col): relative references move as far. A parsed form the cell shares
// stays shared, read at the new row, where that is exactly the text moving
// each reference gives; otherwise the moved text is written.
void reorderFormula(Cell& cell, int row, int col, int distance) {
    const int from = row - distance;
    const ParsedFormulaPtr form = ParsedFormulaPtr::of(cell.sharedFormulaRef());
    if (form && form->ok() && !cell.isArrayFormula() && cell.formulaRow() == from && cell.formulaColumn() == col &&
        row != form->anchorRow() && form->referencesStayOnSheetAt(from, col) &&
        form->referencesStayOnSheetAt(row, col)) {
        cell.setSharedFormula(form.ref(), row, col);
        return;
    }
    cell.setFormula(FormulaAdjuster::adjustReferences(cell.formula(), distance, 0));
}

// The new text of a formula of the moved sheet at old row `r`: its own row's
// move and, for a row of the block, the reordering's distance.
QString movedFormula(const QString& text, int r, const RowMap& map, const QString& sheet) {
    using Phase = RowMap::Phase;
    if (!map.inBlock(r))
        return movedText(text, map, Phase::Both, sheet, true).value_or(text);
    QString out = text;
    if (map.deletes())
        out = movedText(out, map, Phase::Delete, sheet, true).value_or(out);
    if (const int distance = map.rankAfter(r) - map.rankBefore(r); distance != 0)
        out = FormulaAdjuster::adjustReferences(out, distance, 0);
    if (map.inserts())
        out = movedText(out, map, Phase::Insert, sheet, true).value_or(out);
    return out;
}

// The rows of first..last by identity, as runs of rows that stand together.
std::vector<std::pair<int, int>> rowRuns(const RowMap& map, const RowMoves& moves, int first, int last) {
    std::vector<std::pair<int, int>> runs;
    const int blockEnd = moves.first + moves.oldCount;
    const auto add = [&](int a, int b) {
        if (a <= b)
            runs.emplace_back(a, b);
    };
    add(first, std::min(last, moves.first - 1));
    for (int r = std::max(first, moves.first); r <= std::min(last, blockEnd - 1); ++r)
        if (const auto to = map.rowOf(r))
            add(*to, *to);
    if (last >= blockEnd) {
        if (const auto a = map.rowOf(std::max(first, blockEnd)))
            add(*a, map.rowOf(last).value_or(kMaxRows - 1));
    }
    std::sort(runs.begin(), runs.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& run : runs) {
        if (!merged.empty() && run.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, run.second);
        else
            merged.push_back(run);
    }
    return merged;
}

// A rule over the runs its rows form: the first run keeps the rule, each
// further run gets a copy; `moved` adjusts each for its new top row (by the
// rows it moved down: the rule's formula, say).
template <typename T, typename F>
void appendSplit(QList<T>& out, const T& rule, const RowMap& map, const RowMoves& moves, F&& moved) {
    const int top = std::min(rule.startRow, rule.endRow);
    const int bottom = std::max(rule.startRow, rule.endRow);
    if (bottom < moves.first) {
        out.append(rule);
        return;
    }
    bool firstRun = true;
    for (const auto& [a, b] : rowRuns(map, moves, top, bottom)) {
        T copy = rule;
        if (!firstRun)
            copy.id = freshRecordId();
        firstRun = false;
        copy.startRow = a;
        copy.endRow = b;
        moved(copy, a - top);
        out.append(std::move(copy));
    }
}

// Moves a rectangle's rows by position; false when all of them were deleted.
bool moveRows(const RowMap& map, int& startRow, int& endRow) {
    const auto moved = map.span(RowMap::Phase::Both, std::min(startRow, endRow), std::max(startRow, endRow));
    if (!moved)
        return false;
    std::tie(startRow, endRow) = *moved;
    return true;
}

// Keeps the records of a list for which `move` returns true, as it moved them.
template <typename T, typename F> void keepIf(QList<T>& list, F&& move) {
    QList<T> kept;
    kept.reserve(list.size());
    for (T record : std::as_const(list))
        if (move(record))
            kept.append(std::move(record));
    list = std::move(kept);
}

bool perCell(const ConditionalRuleType& type) {
    using K = ConditionalRuleType::Kind;
    switch (type.kind) {
    case K::TopN:
    case K::BottomN:
    case K::ColorScale2:
    case K::ColorScale3:
    case K::DataBar:
    case K::DuplicateValues:
    case K::UniqueValues:
    case K::AboveAverage:
    case K::BelowAverage:
        return false; // a rule over its whole range
    default:
        return true;
    }
}

void moveRecords(Sheet& sheet, const RowMap& map, const RowMoves& moves) {
    QMap<QString, QString> comments;
    for (auto it = sheet.cellComments.cbegin(); it != sheet.cellComments.cend(); ++it) {
        const auto key = Sheet::parseCommentKey(it.key());
        if (!key) {
            comments.insert(it.key(), it.value());
        } else if (const auto row = map.rowOf(key->second)) {
            comments.insert(Sheet::commentKey(key->first, *row), it.value());
        }
    }
    sheet.cellComments = comments;

    QMap<int, double> heights;
    for (auto it = sheet.rowHeights.cbegin(); it != sheet.rowHeights.cend(); ++it)
        if (const auto row = map.rowOf(it.key()))
            heights.insert(*row, it.value());
    sheet.rowHeights = heights;

    QSet<int> hidden;
    for (const int r : std::as_const(sheet.hiddenRows))
        if (const auto row = map.rowOf(r))
            hidden.insert(*row);
    sheet.hiddenRows = hidden;

    // A merge moves whole with its rows; one whose rows part goes by position.
    keepIf(sheet.mergedRegions, [&](MergedRegion& m) {
        const auto top = map.rowOf(m.startRow);
        const auto bottom = map.rowOf(m.endRow);
        if (top && bottom && *bottom - *top == m.endRow - m.startRow) {
            m.startRow = *top;
            m.endRow = *bottom;
            return true;
        }
        return moveRows(map, m.startRow, m.endRow) && (m.startRow != m.endRow || m.startCol != m.endCol);
    });

    QList<DataValidationRule> validations;
    for (const DataValidationRule& rule : std::as_const(sheet.dataValidations)) {
        appendSplit(validations, rule, map, moves, [](DataValidationRule& r, int down) {
            if (down != 0 && r.validationType.kind == ValidationType::Kind::Custom)
                r.validationType.formula = FormulaAdjuster::adjustReferences(r.validationType.formula, down, 0);
        });
    }
    sheet.dataValidations = validations;
    // A rule of each cell goes with the cells; one over its whole range
    // (top ten, scales) keeps its range, moved by position.
    QList<ConditionalFormatRule> rules;
    for (ConditionalFormatRule rule : std::as_const(sheet.conditionalFormats)) {
        if (perCell(rule.ruleType))
            appendSplit(rules, rule, map, moves, [](ConditionalFormatRule&, int) {});
        else if (!map.positional() || moveRows(map, rule.startRow, rule.endRow))
            rules.append(rule);
    }
    sheet.conditionalFormats = rules;

    if (!map.positional())
        return;
    // Ranges that read rows by position; a place that must stay (a chart's
    // anchor, a pivot table's output) stays where its row is deleted.
    const auto keep = [&](int& row) { row = map.index(RowMap::Phase::Both, row).value_or(row); };
    keepIf(sheet.outlineGroups, [&](OutlineGroup& g) {
        if (!moveRows(map, g.startRow, g.endRow))
            return false;
        g.summaryRow = map.index(RowMap::Phase::Both, g.summaryRow).value_or(std::min(g.endRow + 1, kMaxRows - 1));
        return true;
    });
    keepIf(sheet.charts, [&](EmbeddedChart& c) {
        keep(c.anchorRow);
        return moveRows(map, c.dataStartRow, c.dataEndRow);
    });
    keepIf(sheet.sparklines, [&](Sparkline& line) {
        const auto at = map.rowOf(line.locationRow);
        line.locationRow = at.value_or(0);
        return at && moveRows(map, line.dataStartRow, line.dataEndRow);
    });
    keepIf(sheet.pivotTables, [&](PivotTable& p) {
        keep(p.outputStartRow);
        return moveRows(map, p.sourceStartRow, p.sourceEndRow);
    });
}

// Puts the block's cells in their new places: new rows are empty, deleted
// rows gone, and the rows below move by the change of height.
void moveCells(Sheet& sheet, const RowMoves& moves) {
    const int oldCount = moves.oldCount;
    const int newCount = int(moves.layout.size());
    const int n = std::max(oldCount, newCount);
    if (newCount > oldCount)
        sheet.insertRows(moves.first + oldCount, newCount - oldCount);
    std::vector<bool> used(static_cast<size_t>(n), false);
    for (int o : moves.layout)
        if (o >= 0)
            used[size_t(o)] = true;
    std::vector<int> spare;
    for (int o = 0; o < n; ++o)
        if (!used[size_t(o)])
            spare.push_back(o);
    std::vector<int> order(static_cast<size_t>(n));
    std::vector<int> cleared;
    size_t next = 0;
    for (int j = 0; j < n; ++j) {
        const int o = j < newCount ? moves.layout[size_t(j)] : -1;
        if (o >= 0) {
            order[size_t(j)] = o;
            continue;
        }
        order[size_t(j)] = spare[next++];
        if (j < newCount && order[size_t(j)] < oldCount)
            cleared.push_back(j);
    }
    sheet.reorderRows(moves.first, order);
    for (int j : cleared)
        sheet.setRow(moves.first + j, {});
    if (newCount < oldCount)
        sheet.removeRows(moves.first + newCount, oldCount - newCount);
}

} // namespace

RowMoves::Result RowMoves::apply(LumeraDocument& doc, int sheetIndex) const {
    Result result;
    if (sheetIndex < 0 || sheetIndex >= doc.sheets.size() || oldCount <= 0 || first < 0 ||
        qint64(first) + oldCount > doc.sheets[sheetIndex].rowCount() || qint64(first) + qint64(layout.size()) > kMaxRows)
        return result;
    const RowMap map(*this);
    result.sheets.append(sheetIndex);
    Sheet& sheet = doc.sheets[sheetIndex];
    const QString name = sheet.name;

    // The formulas are read where they stand, then written where they go. A
    // reordering alone keeps shared forms shared where it can.
    struct Rewrite {
        int row;
        int col;
        QString text;
    };
    QList<Rewrite> rewrites;
    std::vector<std::pair<int, int>> reorderedCells;
    sheet.forEachStoredCell([&](int r, int c, const Cell& cell) {
        if (!cell.hasFormula())
            return;
        const auto to = map.rowOf(r);
        if (!to)
            return;
        if (!map.positional()) {
            if (*to != r)
                reorderedCells.emplace_back(*to, c);
            return;
        }
        const QString text = cell.formula();
        QString moved = movedFormula(text, r, map, name);
        if (*to != r || moved != text)
            rewrites.append({*to, c, std::move(moved)});
    });
    moveCells(sheet, *this);
    for (const auto& [row, col] : reorderedCells) {
        const int r = first + layout[size_t(row - first)];
        if (Cell* cell = sheet.cellPtr(row, col))
            reorderFormula(*cell, row, col, row - r);
    }
    for (const Rewrite& w : std::as_const(rewrites))
        if (Cell* cell = sheet.cellPtr(w.row, w.col))
            cell->setFormula(w.text);
    moveRecords(sheet, map, *this);

    if (!map.positional())
        return result;
    // Other sheets reach the moved rows only through a qualified reference.
    for (int s = 0; s < doc.sheets.size(); ++s) {
        if (s == sheetIndex)
            continue;
        QList<Rewrite> others;
        doc.sheets[s].forEachStoredCell([&](int r, int c, const Cell& cell) {
            if (!cell.hasFormula())
                return;
            const QString text = cell.formula();
            if (!text.contains(u'!'))
                return;
            if (auto moved = movedText(text, map, RowMap::Phase::Both, name, false))
                others.append({r, c, std::move(*moved)});
        });
        for (const Rewrite& w : std::as_const(others))
            if (Cell* cell = doc.sheets[s].cellPtr(w.row, w.col))
                cell->setFormula(w.text);
        if (!others.isEmpty())
            result.sheets.append(s);
    }
    for (NamedRange& n : doc.namedRanges) {
        const bool onSheet = n.sheetName && sameName(*n.sheetName, name);
        if (n.formula) {
            if (auto moved = movedText(*n.formula, map, RowMap::Phase::Both, name, onSheet)) {
                n.formula = *moved;
                result.namesChanged = true;
            }
            continue;
        }
        if (!onSheet)
            continue;
        const int startRow = n.startRow, endRow = n.endRow;
        if (!moveRows(map, n.startRow, n.endRow))
            n.formula = QStringLiteral("#REF!"); // every row of the name is gone
        result.namesChanged = result.namesChanged || n.formula || n.startRow != startRow || n.endRow != endRow;
    }
    return result;
}
