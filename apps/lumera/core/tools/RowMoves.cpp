#include "tools/RowMoves.h"

#include "formula/FormulaAdjuster.h"
#include "formula/ParsedFormula.h"
#include "formula/RecordFormulas.h"
#include "model/ArrayRanges.h"

#include <algorithm>
#include <tuple>

namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<int> limited(qint64 r) {
    return r < kMaxRows ? std::optional<int>(int(r)) : std::nullopt;
}

using RowMap = RowMoves::Map;

} // namespace

RowMoves::Map::Map(const RowMoves& moves) : m_first(moves.first), m_old(moves.oldCount) {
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

std::optional<int> RowMoves::Map::rowOf(int r) const {
    if (r < m_first)
        return r;
    if (r >= m_first + m_old)
        return limited(qint64(r) + m_new - m_old);
    const int j = m_newOf[size_t(r - m_first)];
    return j < 0 ? std::nullopt : std::optional<int>(m_first + j);
}

std::optional<int> RowMoves::Map::index(Phase phase, int r) const {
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

std::optional<std::pair<int, int>> RowMoves::Map::span(Phase phase, int a, int b) const {
    if (phase == Phase::Both) {
        const auto d = span(Phase::Delete, a, b);
        return d ? span(Phase::Insert, d->first, d->second) : std::nullopt;
    }
    if (phase == Phase::Delete) {
        // The first and last rows of the span that stay; deleted rows run in
        // stretches, so the ends are found through the kept counts.
        if (a < m_first + m_old && b >= m_first) {
            const int lo = std::max(a, m_first) - m_first;
            const int hi = std::min(b, m_first + m_old - 1) - m_first;
            if (a >= m_first && m_newOf[size_t(lo)] < 0) {
                // The next kept row at or after lo.
                const int rank = m_keptBefore[size_t(lo)];
                const auto next = std::upper_bound(m_keptBefore.begin(), m_keptBefore.end(), rank);
                const int o = rank < m_kept ? int(next - m_keptBefore.begin()) - 1 : m_old;
                a = o <= hi ? m_first + o : (b >= m_first + m_old ? m_first + m_old : b + 1);
            }
            if (b < m_first + m_old && b >= a && m_newOf[size_t(hi)] < 0) {
                const int rank = m_keptBefore[size_t(hi) + 1];
                if (rank == 0)
                    b = m_first - 1;
                else
                    b = m_first +
                        int(std::lower_bound(m_keptBefore.begin(), m_keptBefore.end(), rank) - m_keptBefore.begin()) - 1;
            }
            if (a > b)
                return std::nullopt;
        }
    }
    const auto f = index(phase, a);
    if (!f)
        return std::nullopt;
    return std::make_pair(*f, index(phase, b).value_or(kMaxRows - 1));
}

namespace {

// Formula text with its references to the moved sheet (and references without
// a sheet, when the formula stands on it) moved by position; none when
// nothing changed. A reference reaching past the moved columns keeps its rows.
std::optional<QString> movedText(const QString& text, const RowMoves& moves, const RowMap& map, RowMap::Phase phase,
                                 const QString& sheet, bool onSheet, bool relativeStays = false) {
    bool changed = false;
    const QString out = FormulaAdjuster(text).rewritten([&](const FormulaAdjuster::Reference& ref) {
        // A range of sheets keeps its cells when one of its sheets changes.
        const bool ours =
            ref.lastSheet.isEmpty() && (ref.sheet.isEmpty() ? onSheet : sameName(ref.sheet, sheet));
        // "A:A" spans every row; a name's rows without "$" read from the
        // cell using it, which moves itself.
        if (!ours || (ref.isRange && ref.wholeColumns) || !moves.covers(ref.start.col, ref.end.col) ||
            (relativeStays && (!ref.start.absRow || !ref.end.absRow)))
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
    cell.rewriteFormula(FormulaAdjuster::adjustReferences(cell.formula(), distance, 0));
}

// The new text of a formula of the moved sheet at old row `r`: its own row's
// move and, for a moved cell of the block, the reordering's distance.
QString movedFormula(const QString& text, int r, bool moving, const RowMoves& moves, const RowMap& map,
                     const QString& sheet) {
    using Phase = RowMap::Phase;
    if (!moving || !map.inBlock(r))
        return movedText(text, moves, map, Phase::Both, sheet, true).value_or(text);
    QString out = text;
    if (map.deletes())
        out = movedText(out, moves, map, Phase::Delete, sheet, true).value_or(out);
    if (const int distance = map.rankAfter(r) - map.rankBefore(r); distance != 0)
        out = FormulaAdjuster::adjustReferences(out, distance, 0);
    if (map.inserts())
        out = movedText(out, moves, map, Phase::Insert, sheet, true).value_or(out);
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
    // A rule below the moves keeps its rows, and one over whole columns stays whole.
    if (bottom < moves.first || (top == 0 && bottom == kMaxRows - 1)) {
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
// Whole columns (every row) stay whole.
bool moveRows(const RowMap& map, int& startRow, int& endRow) {
    if (std::min(startRow, endRow) == 0 && std::max(startRow, endRow) == kMaxRows - 1)
        return true;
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

// A rule reaching past the moved columns splits at their edges: the parts
// beside them keep their rows, the part within goes to `inside`. `shifted`
// adjusts a part for its top-left cell moved down and right (a rule's formula).
template <typename T, typename S, typename I>
void splitColumns(QList<T>& out, const T& rule, const RowMoves& moves, S&& shifted, I&& inside) {
    const int l = std::min(rule.startCol, rule.endCol);
    const int r = std::max(rule.startCol, rule.endCol);
    if (moves.covers(l, r)) {
        inside(rule);
        return;
    }
    if (r < moves.leftCol || l > moves.rightCol) {
        out.append(rule);
        return;
    }
    bool firstPart = true;
    const auto part = [&](int a, int b) {
        T p = rule;
        if (!firstPart)
            p.id = freshRecordId();
        firstPart = false;
        p.startCol = a;
        p.endCol = b;
        p.startRow = std::min(rule.startRow, rule.endRow);
        p.endRow = std::max(rule.startRow, rule.endRow);
        shifted(p, p.startRow - rule.startRow, a - rule.startCol);
        return p;
    };
    if (l < moves.leftCol)
        out.append(part(l, moves.leftCol - 1));
    inside(part(std::max(l, moves.leftCol), std::min(r, moves.rightCol)));
    if (r > moves.rightCol)
        out.append(part(moves.rightCol + 1, r));
}

// A rule of each cell moved down and right with its cells: its formulas'
// relative references move as far, as a moved cell's formula's do.
template <typename Rule> void shiftRule(Rule& r, int down, int right) {
    if (down != 0 || right != 0)
        RecordFormulas::rewrite(r, [&](const QString& f) {
            return std::optional(FormulaAdjuster::adjustReferences(f, down, right));
        });
}

// A rule over several ranges that the moves reach goes on as one rule per
// range, each written from its own top-left cell, so that each part moves
// and splits as a rule of one range does.
template <typename Rule> QList<Rule> partsOf(const Rule& rule, const RowMoves& moves) {
    // A range in or across the moved columns may be split or moved.
    const auto reached = [&](const RuleRange& r) {
        return std::max(r.startCol, r.endCol) >= moves.leftCol && std::min(r.startCol, r.endCol) <= moves.rightCol;
    };
    const QList<RuleRange> ranges = ruleRanges(rule);
    if (ranges.size() == 1 || std::none_of(ranges.begin(), ranges.end(), reached))
        return {rule};
    QList<Rule> out;
    for (const RuleRange& r : ranges) {
        Rule part = rule;
        if (!out.isEmpty())
            part.id = freshRecordId();
        RecordFormulas::setRanges(part, {r});
        out.append(std::move(part));
    }
    return out;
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
    case K::Kept:
        return false; // a rule over its whole range
    default:
        return true;
    }
}

// The formulas of the moved sheet's rules, by position, before the rules
// move. A rule of each cell goes with its cells, and its relative references
// with them (moveRecords), so only its "$" rows move here; a rule over its
// whole range is written from its first row that stays.
void moveRuleFormulas(Sheet& sheet, const RowMap& map, const RowMoves& moves) {
    const auto moved = [&](const QString& text, bool relativeStays) {
        return movedText(text, moves, map, RowMap::Phase::Both, sheet.name, true, relativeStays);
    };
    for (ConditionalFormatRule& rule : sheet.conditionalFormats) {
        const bool whole = !perCell(rule.ruleType);
        const int top = std::min(rule.startRow, rule.endRow), bottom = std::max(rule.startRow, rule.endRow);
        int from = top;
        while (whole && from <= bottom && !map.index(RowMap::Phase::Both, from))
            ++from;
        if (from > bottom)
            continue; // the rule goes with its rows
        RecordFormulas::rewrite(rule, [&](const QString& f) -> std::optional<QString> {
            if (from == top)
                return moved(f, !whole);
            const QString read = FormulaAdjuster::adjustReferences(f, from - top, 0);
            return moved(read, false).value_or(read);
        });
    }
    for (DataValidationRule& rule : sheet.dataValidations)
        RecordFormulas::rewrite(rule, [&](const QString& f) { return moved(f, true); });
}

void moveRecords(Sheet& sheet, const RowMap& map, const RowMoves& moves) {
    QMap<QString, QString> comments;
    for (auto it = sheet.cellComments.cbegin(); it != sheet.cellComments.cend(); ++it) {
        const auto key = Sheet::parseCommentKey(it.key());
        if (!key) {
            comments.insert(it.key(), it.value());
        } else if (!moves.covers(key->first, key->first)) {
            comments.insert(it.key(), it.value());
        } else if (const auto row = map.rowOf(key->second)) {
            comments.insert(Sheet::commentKey(key->first, *row), it.value());
        }
    }
    sheet.cellComments = comments;

    // Sizes and hidden rows belong to sheet rows: they move with whole rows only.
    if (moves.wholeRows()) {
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
    }

    // A merge moves whole with its rows; one whose rows part goes by position.
    // One beside the moved columns stays.
    keepIf(sheet.mergedRegions, [&](MergedRegion& m) {
        if (!moves.covers(m.startCol, m.endCol))
            return true;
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
    for (const DataValidationRule& whole : std::as_const(sheet.dataValidations)) {
        for (const DataValidationRule& rule : partsOf(whole, moves)) {
            splitColumns(validations, rule, moves, shiftRule<DataValidationRule>,
                         [&](const DataValidationRule& part) {
                             appendSplit(validations, part, map, moves,
                                         [](DataValidationRule& r, int down) { shiftRule(r, down, 0); });
                         });
        }
    }
    sheet.dataValidations = validations;
    // A rule of each cell goes with the cells; one over its whole range
    // (top ten, scales) keeps its range, moved by position.
    QList<ConditionalFormatRule> rules;
    for (ConditionalFormatRule rule : std::as_const(sheet.conditionalFormats)) {
        if (perCell(rule.ruleType)) {
            for (const ConditionalFormatRule& one : partsOf(rule, moves))
                splitColumns(rules, one, moves, shiftRule<ConditionalFormatRule>,
                             [&](const ConditionalFormatRule& part) {
                                 appendSplit(rules, part, map, moves,
                                             [](ConditionalFormatRule& r, int down) { shiftRule(r, down, 0); });
                             });
            continue;
        }
        // Each range by position; the rule keeps those that stay.
        // A rule whose first range went is written from the first that stays.
        const QList<RuleRange> ranges = ruleRanges(rule);
        QList<RuleRange> kept;
        bool firstKept = false;
        for (qsizetype i = 0; i < ranges.size(); ++i) {
            RuleRange r = ranges[i];
            if (!map.positional() || !moves.covers(r.startCol, r.endCol) || moveRows(map, r.startRow, r.endRow)) {
                firstKept = firstKept || i == 0;
                kept.append(r);
            }
        }
        if (kept.isEmpty())
            continue;
        if (firstKept)
            setRuleRanges(rule, kept);
        else
            RecordFormulas::setRanges(rule, kept);
        rules.append(rule);
    }
    sheet.conditionalFormats = rules;

    if (!map.positional())
        return;
    // Ranges that read rows by position; a place that must stay (a chart's
    // anchor, a pivot table's output) stays where its row is deleted.
    const auto keep = [&](int& row) {
        if (moves.wholeRows())
            row = map.index(RowMap::Phase::Both, row).value_or(row);
    };
    // A range beside or across the moved columns keeps its rows.
    const auto moveRange = [&](int left, int right, int& startRow, int& endRow) {
        return !moves.covers(left, right) || moveRows(map, startRow, endRow);
    };
    keepIf(sheet.outlineGroups, [&](OutlineGroup& g) {
        if (!moveRows(map, g.startRow, g.endRow))
            return false;
        g.summaryRow = map.index(RowMap::Phase::Both, g.summaryRow).value_or(std::min(g.endRow + 1, kMaxRows - 1));
        return true;
    });
    keepIf(sheet.charts, [&](EmbeddedChart& c) {
        keep(c.anchorRow);
        return moveRange(c.dataStartCol, c.dataEndCol, c.dataStartRow, c.dataEndRow);
    });
    keepIf(sheet.sparklines, [&](Sparkline& line) {
        const auto at = moves.covers(line.locationCol, line.locationCol) ? map.rowOf(line.locationRow)
                                                                          : std::optional<int>(line.locationRow);
        line.locationRow = at.value_or(0);
        return at && moveRange(line.dataStartCol, line.dataEndCol, line.dataStartRow, line.dataEndRow);
    });
    keepIf(sheet.pivotTables, [&](PivotTable& p) {
        keep(p.outputStartRow);
        return moveRange(p.sourceStartCol, p.sourceEndCol, p.sourceStartRow, p.sourceEndRow);
    });
}

// The same within the moved columns only: their cells from the block down
// are taken out and put where their rows go; the cells beside stay.
void moveSpanCells(Sheet& sheet, const RowMap& map, const RowMoves& moves) {
    const int bottom = map.positional() ? sheet.rowCount() - 1 : moves.first + moves.oldCount - 1;
    struct Placed {
        int row;
        int col;
        Cell cell;
    };
    std::vector<Placed> placed;
    std::vector<std::pair<int, int>> taken;
    int rowEnd = sheet.rowCount();
    sheet.forEachStoredCellIn(moves.first, moves.leftCol, bottom, moves.rightCol, [&](int r, int c, const Cell& cell) {
        taken.emplace_back(r, c);
        if (const auto to = map.rowOf(r)) {
            placed.push_back({*to, c, cell});
            rowEnd = std::max(rowEnd, *to + 1);
        }
    });
    sheet.ensureSize(rowEnd, sheet.columnCount());
    for (const auto& [r, c] : taken)
        sheet.setCell(r, c, Sheet::defaultCell());
    for (const Placed& p : placed)
        sheet.setCell(p.row, p.col, p.cell);
}

// Puts the block's cells in their new places: new rows are empty, deleted
// rows gone, and the rows below move by the change of height.
void moveCells(Sheet& sheet, const RowMap& map, const RowMoves& moves) {
    if (!moves.wholeRows()) {
        moveSpanCells(sheet, map, moves);
        return;
    }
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

RowMoves RowMoves::settled(const Sheet& sheet) const {
    RowMoves out = *this;
    if (wholeRows())
        return out;
    const bool positional = int(layout.size()) != oldCount ||
                            std::find(layout.begin(), layout.end(), -1) != layout.end();
    const int bottom = positional ? sheet.rowCount() - 1 : first + oldCount - 1;
    bool beside = false;
    const auto look = [&](int left, int right) {
        if (!beside && left <= right)
            sheet.forEachStoredCellIn(first, left, bottom, right, [&](int, int, const Cell&) { beside = true; });
    };
    look(0, leftCol - 1);
    look(rightCol + 1, sheet.columnCount() - 1);
    if (!beside) {
        out.leftCol = 0;
        out.rightCol = kMaxColumns - 1;
    }
    return out;
}

bool RowMoves::tearsMerge(const Sheet& sheet) const {
    if (wholeRows())
        return false;
    const bool positional = int(layout.size()) != oldCount ||
                            std::find(layout.begin(), layout.end(), -1) != layout.end();
    const int bottom = positional ? kMaxRows - 1 : first + oldCount - 1;
    return std::any_of(sheet.mergedRegions.begin(), sheet.mergedRegions.end(), [&](const MergedRegion& m) {
        const int l = std::min(m.startCol, m.endCol), r = std::max(m.startCol, m.endCol);
        const bool across = (l < leftCol && r >= leftCol) || (l <= rightCol && r > rightCol);
        return across && std::max(m.startRow, m.endRow) >= first && std::min(m.startRow, m.endRow) <= bottom;
    });
}

RowMoves::Arrays RowMoves::arrays(const Sheet& sheet) const {
    Arrays out;
    if (oldCount <= 0)
        return out;
    const Map map(*this);
    const int blockEnd = first + oldCount - 1;
    const QRect area(QPoint(std::max(leftCol, 0), first),
                     QPoint(std::min(rightCol, kMaxColumns - 1), map.positional() ? kMaxRows - 1 : blockEnd));
    for (const QRect& range : ArrayRanges::meeting(sheet, area)) {
        if (range.left() < leftCol || range.right() > rightCol || range.top() < first) {
            out.cut = range;
            return out;
        }
        // Where its rows go: all of them away, or one under another still.
        bool gone = false, kept = false, together = true;
        std::optional<int> previous;
        for (int r = range.top(); r <= range.bottom(); ++r) {
            const std::optional<int> to = map.rowOf(r);
            gone = gone || !to;
            kept = kept || to;
            if (to && previous && *to != *previous + 1)
                together = false;
            if (to)
                previous = to;
        }
        if (gone != kept && together)
            continue;
        if (!map.positional() && range.top() == first && range.bottom() == blockEnd) {
            out.held.append(range);
            continue;
        }
        out.cut = range;
        return out;
    }
    return out;
}

RowMoves::Result RowMoves::apply(LumeraDocument& doc, int sheetIndex) const {
    Result result;
    if (sheetIndex < 0 || sheetIndex >= doc.sheets.size() || oldCount <= 0 || first < 0 ||
        qint64(first) + oldCount > doc.sheets[sheetIndex].rowCount() || qint64(first) + qint64(layout.size()) > kMaxRows)
        return result;
    if (!wholeRows()) {
        const RowMoves whole = settled(doc.sheets[sheetIndex]);
        if (whole.wholeRows())
            return whole.apply(doc, sheetIndex);
    }
    const RowMap map(*this);
    result.sheets.append(sheetIndex);
    Sheet& sheet = doc.sheets[sheetIndex];
    const QString name = sheet.name;
    // Arrays a reordering spans stay where they are: their cells are put
    // back after the rows beside them moved.
    const QList<QRect> held = map.positional() ? QList<QRect>() : arrays(sheet).held;
    const auto isHeld = [&](int r, int c) {
        return std::any_of(held.cbegin(), held.cend(), [&](const QRect& a) { return a.contains(c, r); });
    };
    std::vector<std::tuple<int, int, Cell>> heldCells;
    for (const QRect& a : held)
        sheet.forEachStoredCellIn(a.top(), a.left(), a.bottom(), a.right(),
                                  [&](int r, int c, const Cell& cell) { heldCells.emplace_back(r, c, cell); });

    // The formulas are read where they stand, then written where they go. A
    // reordering alone keeps shared forms shared where it can.
    struct Rewrite {
        int row;
        int col;
        QString text;
    };
    QList<Rewrite> rewrites;
    std::vector<std::pair<int, int>> reorderedCells;
    // An array formula's range where rows added or taken out put it (as a
    // range's): its cell's new row and its new number of rows.
    std::vector<std::tuple<int, int, int>> arrayPlaces;
    sheet.forEachStoredCell([&](int r, int c, const Cell& cell) {
        if (!cell.hasFormula())
            return;
        const bool moving = covers(c, c);
        const auto to = moving ? map.rowOf(r) : std::optional<int>(r);
        if (!to)
            return;
        if (moving && map.positional() && cell.isArrayFormula()) {
            int top = r, bottom = r + cell.arrayRows() - 1;
            // An array whose rows stay together keeps its size, wherever the
            // rows around it go (a summary row placed above it).
            if (const auto last = map.rowOf(bottom); last && *last - *to == bottom - top)
                arrayPlaces.emplace_back(*to, c, bottom - top + 1);
            else if (moveRows(map, top, bottom))
                arrayPlaces.emplace_back(*to, c, bottom - *to + 1);
        }
        if (!map.positional()) {
            if (*to != r && !isHeld(r, c))
                reorderedCells.emplace_back(*to, c);
            return;
        }
        const QString text = cell.formula();
        QString moved = movedFormula(text, r, moving, *this, map, name);
        if (*to != r || moved != text)
            rewrites.append({*to, c, std::move(moved)});
    });
    // The formulas of rules and names follow the rows they read by position,
    // read where their records stand before they move.
    RecordFormulas::Result records;
    if (map.positional()) {
        moveRuleFormulas(sheet, map, *this);
        records = RecordFormulas::rewriteAll(
            doc.sheets, doc.namedRanges,
            [&](const QString& text, const RecordFormulas::Site& site) -> std::optional<QString> {
                const bool onSheet = site.sheet == sheetIndex;
                if (onSheet && !site.readFromUser)
                    return std::nullopt; // the moved sheet's rules, above
                return movedText(text, *this, map, RowMap::Phase::Both, name, onSheet, site.readFromUser);
            });
        result.namesChanged = records.namesChanged;
    }
    moveCells(sheet, map, *this);
    for (const auto& [row, col] : reorderedCells) {
        const int r = first + layout[size_t(row - first)];
        if (Cell* cell = sheet.cellPtr(row, col))
            reorderFormula(*cell, row, col, row - r);
    }
    for (const Rewrite& w : std::as_const(rewrites))
        if (Cell* cell = sheet.cellPtr(w.row, w.col))
            cell->rewriteFormula(w.text);
    for (const auto& [row, col, rows] : arrayPlaces) {
        if (Cell* cell = sheet.cellPtr(row, col); cell && cell->isArrayFormula())
            cell->setArrayRange(rows, cell->arrayColumns());
    }
    for (const QRect& a : held)
        for (int r = a.top(); r <= a.bottom(); ++r)
            for (int c = a.left(); c <= a.right(); ++c)
                sheet.setCell(r, c, Sheet::defaultCell());
    for (const auto& [row, col, cell] : heldCells)
        sheet.setCell(row, col, cell);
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
            if (auto moved = movedText(text, *this, map, RowMap::Phase::Both, name, false))
                others.append({r, c, std::move(*moved)});
        });
        for (const Rewrite& w : std::as_const(others))
            if (Cell* cell = doc.sheets[s].cellPtr(w.row, w.col))
                cell->rewriteFormula(w.text);
        if (!others.isEmpty() || records.sheets.contains(s))
            result.sheets.append(s);
    }
    for (NamedRange& n : doc.namedRanges) {
        const bool onSheet = n.sheetName && sameName(*n.sheetName, name);
        if (n.formula || !onSheet)
            continue;
        const int startRow = n.startRow, endRow = n.endRow;
        if (!moveRows(map, n.startRow, n.endRow))
            n.formula = QStringLiteral("#REF!"); // every row of the name is gone
        result.namesChanged = result.namesChanged || n.formula || n.startRow != startRow || n.endRow != endRow;
    }
    return result;
}
