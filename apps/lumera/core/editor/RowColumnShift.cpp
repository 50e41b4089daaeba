#include "editor/RowColumnShift.h"

#include "formula/ParsedFormula.h"

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace {

// A formula rewritten at the cell it stood in before the edit.
struct Rewrite {
    int row;
    int col;
    QString text;
};

// An array formula's range where the edit puts it: it grows and shrinks as a
// range reference does, its cell moved with its row or column.
struct ArrayPlace {
    int row;
    int col;
    int rows;
    int columns;
};

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Formula cells of one sheet held in parsed form, planned from their forms'
// references without building their texts. A formula whose references move
// exactly as its cell does needs nothing but to be read at its new place (the
// cells' move does that); one that keeps naming what it named from a cell that
// stays needs nothing at all. The others are grouped by form and by how each
// reference changes: one group's cells all take one new form, parsed once from
// the first cell's rewritten text, so a filled column stays one shape.
class FormulaPlan {
public:
    // A cell (where it stood before the edit) taking the new form of a group.
    struct Regroup {
        int row;
        int col;
        int group;
    };
    // A new form and the place its text was written for.
    struct Group {
        QString text;
        int row;
        int col;
        ParsedFormulaPtr form;
    };

    FormulaPlan(const RowColumnShift& shift, const QString& sheetName, bool onSheet)
        : m_shift(shift), m_sheetName(sheetName), m_onSheet(onSheet) {}

    // Plans the formula of the cell at (row, col); false when it is not held
    // in parsed form for its place, and must be rewritten from its text.
    bool plan(int row, int col, const Cell& cell);
    // Parses the groups' texts.
    void parseGroups() {
        for (Group& g : groups)
            g.form = ParsedFormula::parse(g.text, g.row, g.col);
    }

    QList<Regroup> regroups;
    std::vector<Group> groups;

private:
    // A reference of a form, as written at the form's anchor.
    struct Ref {
        FormulaAdjuster::Corner start;
        FormulaAdjuster::Corner end;
        bool isRange;
        bool wholeColumns;
        bool wholeRows;
        bool ours; // names the edited sheet
    };
    struct Form {
        std::vector<Ref> refs;
        bool any = false; // some reference names the edited sheet
    };
    const Form& formOf(const ParsedFormula* form);

    const RowColumnShift& m_shift;
    QString m_sheetName;
    bool m_onSheet;
    QHash<const SharedFormula*, Form> m_forms;
    const SharedFormula* m_lastShared = nullptr;
    const ParsedFormula* m_lastForm = nullptr;
    const Form* m_last = nullptr;
    std::map<std::pair<const ParsedFormula*, std::vector<int>>, int> m_groups;
    std::vector<int> m_signature;
};

const FormulaPlan::Form& FormulaPlan::formOf(const ParsedFormula* form) {
    auto it = m_forms.find(form);
    if (it != m_forms.end())
        return *it;
    Form f;
    for (const FormulaAdjuster::Reference& ref : form->adjuster().references()) {
        // A range of sheets keeps its cells when one of its sheets changes.
        const bool ours =
            ref.lastSheet.isEmpty() && (ref.sheet.isEmpty() ? m_onSheet : sameName(ref.sheet, m_sheetName));
        f.refs.push_back(Ref{ref.start, ref.end, ref.isRange, ref.isRange && ref.wholeColumns,
                             ref.isRange && ref.wholeRows, ours});
        f.any = f.any || ours;
    }
    return *m_forms.insert(form, std::move(f));
}

bool FormulaPlan::plan(int row, int col, const Cell& cell) {
    // Cells of a filled column come one after another with the same form.
    const SharedFormula* shared = cell.sharedFormula();
    if (!shared)
        return false;
    if (shared != m_lastShared) {
        m_lastShared = shared;
        m_lastForm = dynamic_cast<const ParsedFormula*>(shared);
        m_last = m_lastForm ? &formOf(m_lastForm) : nullptr;
    }
    const ParsedFormula* form = m_lastForm;
    if (!form || cell.formulaRow() != row || cell.formulaColumn() != col)
        return false;
    const Form& f = *m_last;
    if (!f.any && !m_onSheet)
        return true;
    const bool rows = m_shift.axis == RowColumnShift::Axis::Rows;
    int ownRow = 0, ownCol = 0;
    if (m_onSheet) {
        const auto moved = m_shift.index(rows ? row : col);
        if (!moved)
            return false;
        (rows ? ownRow : ownCol) = *moved - (rows ? row : col);
    }
    const int offRow = row - form->anchorRow(), offCol = col - form->anchorCol();
    m_signature.clear();
    bool follows = true;
    for (const Ref& ref : f.refs) {
        FormulaAdjuster::Corner was[2] = {ref.start, ref.end};
        for (FormulaAdjuster::Corner& c : was) {
            if (!c.absRow)
                c.row += offRow;
            if (!c.absCol)
                c.col += offCol;
            if (c.row < 0 || c.col < 0 || c.row >= kMaxRows || c.col >= kMaxColumns)
                return false;
        }
        FormulaAdjuster::Corner now[2] = {was[0], was[1]};
        if (ref.ours && !m_shift.moveCorners(ref.isRange, ref.wholeColumns, ref.wholeRows, now[0], now[1])) {
            follows = false;
            m_signature.insert(m_signature.end(), 4, std::numeric_limits<int>::min());
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            const int dRow = now[i].row - was[i].row, dCol = now[i].col - was[i].col;
            follows = follows && dRow == (was[i].absRow ? 0 : ownRow) && dCol == (was[i].absCol ? 0 : ownCol);
            m_signature.push_back(dRow);
            m_signature.push_back(dCol);
        }
    }
    if (follows)
        return true;
    m_signature.push_back(ownRow);
    m_signature.push_back(ownCol);
    const auto [it, added] = m_groups.try_emplace({form, m_signature}, int(groups.size()));
    if (added) {
        const QString text = cell.formula();
        groups.push_back(Group{m_shift.formula(text, m_sheetName, m_onSheet).value_or(text), row + ownRow,
                               col + ownCol, {}});
    }
    regroups.append(Regroup{row, col, it->second});
    return true;
}

// Moves a rectangle (start and end corners, inclusive) along the edit; false
// when all of it was deleted. Whole columns (every row) stay whole when rows
// go or come, as "E:E" does in a formula; whole rows likewise.
bool moveRect(const RowColumnShift& shift, int& startCol, int& startRow, int& endCol, int& endRow) {
    const bool rows = shift.axis == RowColumnShift::Axis::Rows;
    int& first = rows ? startRow : startCol;
    int& last = rows ? endRow : endCol;
    if (std::min(first, last) == 0 && std::max(first, last) == (rows ? kMaxRows : kMaxColumns) - 1)
        return true;
    const auto moved = shift.span(std::min(first, last), std::max(first, last));
    if (!moved)
        return false;
    std::tie(first, last) = *moved;
    return true;
}

// Moves each range of a rule along the edit, dropping those deleted; false
// when all of them were.
template <typename Rule> bool moveRanges(const RowColumnShift& shift, Rule& rule) {
    QList<RuleRange> kept;
    for (RuleRange r : ruleRanges(rule))
        if (moveRect(shift, r.startCol, r.startRow, r.endCol, r.endRow))
            kept.append(r);
    if (kept.isEmpty())
        return false;
    setRuleRanges(rule, kept);
    return true;
}

// Before a deletion: a rule whose first range goes whole while another stays
// is written from the first range that stays, so that its formulas are read
// from there as the edit moves them.
template <typename Rule> void dropDeletedFirst(const RowColumnShift& shift, QList<Rule>& rules) {
    for (Rule& rule : rules) {
        if (rule.moreRanges.isEmpty())
            continue;
        QList<RuleRange> kept;
        for (const RuleRange& r : ruleRanges(rule)) {
            RuleRange moved = r;
            if (moveRect(shift, moved.startCol, moved.startRow, moved.endCol, moved.endRow))
                kept.append(r);
        }
        const RuleRange first{rule.startCol, rule.startRow, rule.endCol, rule.endRow};
        if (kept.isEmpty() || kept.front() == first)
            continue;
        RecordFormulas::setRanges(rule, kept);
    }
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

std::optional<FormulaAdjuster::Reference> RowColumnShift::reference(const FormulaAdjuster::Reference& ref) const {
    FormulaAdjuster::Reference out = ref;
    if (!moveCorners(ref.isRange, ref.isRange && ref.wholeColumns, ref.isRange && ref.wholeRows, out.start, out.end))
        return std::nullopt;
    return out;
}

bool RowColumnShift::moveCorners(bool isRange, bool wholeColumns, bool wholeRows, FormulaAdjuster::Corner& start,
                                 FormulaAdjuster::Corner& end) const {
    const bool rows = axis == Axis::Rows;
    // "A:A" spans every row and "1:3" every column: they do not move across.
    if (rows ? wholeColumns : wholeRows)
        return true;
    int& s = rows ? start.row : start.col;
    int& e = rows ? end.row : end.col;
    if (!isRange) {
        const auto moved = index(s);
        if (!moved)
            return false;
        s = e = *moved;
        return true;
    }
    const bool reversed = s > e;
    const auto moved = span(std::min(s, e), std::max(s, e));
    if (!moved)
        return false;
    s = reversed ? moved->second : moved->first;
    e = reversed ? moved->first : moved->second;
    return true;
}

std::optional<QString> RowColumnShift::formula(const QString& text, const QString& sheetName, bool onSheet,
                                               bool relativeStays) const {
    const FormulaAdjuster adjuster(text);
    bool changed = false;
    const QString out = adjuster.rewritten([&](const FormulaAdjuster::Reference& ref) {
        // A range of sheets keeps its cells when one of its sheets changes.
        const bool ours =
            ref.lastSheet.isEmpty() && (ref.sheet.isEmpty() ? onSheet : sameName(ref.sheet, sheetName));
        const bool relative = axis == Axis::Rows ? !ref.start.absRow || !ref.end.absRow
                                                 : !ref.start.absCol || !ref.end.absCol;
        if (!ours || (relativeStays && relative))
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

    if (!insert) {
        Sheet& edited = doc.sheets[sheetIndex];
        dropDeletedFirst(*this, edited.conditionalFormats);
        dropDeletedFirst(*this, edited.dataValidations);
    }
    // The formulas of rules and names, read where their records stand before
    // the edit moves them.
    const RecordFormulas::Result records = RecordFormulas::rewriteAll(
        doc.sheets, doc.namedRanges, [&](const QString& text, const RecordFormulas::Site& site) {
            return recordFormula(text, site, sheetIndex, name);
        });
    result.namesChanged = records.namesChanged;

    // Formulas are read where they stand before the cells move.
    for (int s = 0; s < doc.sheets.size(); ++s) {
        Sheet& sheet = doc.sheets[s];
        const bool onSheet = s == sheetIndex;
        QList<Rewrite> rewrites;
        QList<ArrayPlace> arrays;
        FormulaPlan plan(*this, name, onSheet);
        sheet.forEachStoredCell([&](int r, int c, const Cell& cell) {
            if (!cell.hasFormula())
                return;
            int row = r, col = c;
            if (onSheet && !movePoint(*this, col, row))
                return; // deleted with its row or column
            if (onSheet && cell.isArrayFormula()) {
                int top = r, left = c, bottom = r + cell.arrayRows() - 1, right = c + cell.arrayColumns() - 1;
                if (moveRect(*this, left, top, right, bottom))
                    arrays.append({row, col, bottom - top + 1, right - left + 1});
            }
            if (plan.plan(r, c, cell))
                return;
            const QString text = cell.formula();
            // Other sheets reach this one only through a qualified reference.
            if (!onSheet && !text.contains(u'!'))
                return;
            if (auto moved = formula(text, name, onSheet))
                rewrites.append({r, c, std::move(*moved)});
        });
        plan.parseGroups();
        if (onSheet) {
            const bool rows = axis == Axis::Rows;
            // Formulas in parsed form follow their cells: their relative
            // references move with them.
            const Sheet::FormulaMoved follow = [](int row, int col, Cell& cell) { cell.setFormulaPlace(row, col); };
            if (insert)
                rows ? sheet.insertRows(at, count, follow) : sheet.insertColumns(at, count, follow);
            else
                rows ? sheet.removeRows(at, count, follow) : sheet.removeColumns(at, count, follow);
            applyToRecords(sheet);
        } else if (rewrites.isEmpty() && plan.regroups.isEmpty() && !records.sheets.contains(s)) {
            continue;
        } else {
            result.sheets.append(s);
        }
        for (Rewrite& w : rewrites) {
            int row = w.row, col = w.col;
            if (onSheet && !movePoint(*this, col, row))
                continue;
            if (Cell* cell = sheet.cellPtr(row, col))
                cell->rewriteFormula(w.text);
        }
        for (const FormulaPlan::Regroup& g : std::as_const(plan.regroups)) {
            int row = g.row, col = g.col;
            if (onSheet && !movePoint(*this, col, row))
                continue;
            if (Cell* cell = sheet.cellPtr(row, col))
                cell->setSharedFormula(plan.groups[size_t(g.group)].form.ref(), row, col);
        }
        for (const ArrayPlace& a : std::as_const(arrays)) {
            if (Cell* cell = sheet.cellPtr(a.row, a.col); cell && cell->isArrayFormula())
                cell->setArrayRange(a.rows, a.columns);
        }
    }

    // Names of ranges on the sheet (their formulas moved above).
    for (NamedRange& n : doc.namedRanges) {
        const bool onSheet = n.sheetName && sameName(*n.sheetName, name);
        if (n.formula || !onSheet)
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

std::optional<QString> RowColumnShift::recordFormula(const QString& text, const RecordFormulas::Site& site,
                                                     int sheetIndex, const QString& sheetName) const {
    const bool onSheet = site.sheet == sheetIndex;
    if (site.readFromUser)
        return formula(text, sheetName, onSheet, true);
    // A rule whose first rows (columns) go is written from its first cell
    // that stays: its formula is read from there first.
    const bool rows = axis == Axis::Rows;
    const int first = rows ? site.row : site.col;
    const int last = rows ? site.lastRow : site.lastCol;
    if (!onSheet || insert || index(first) || last < at + count)
        return formula(text, sheetName, onSheet);
    const int distance = at + count - first;
    const QString read = FormulaAdjuster(text).shifted(rows ? distance : 0, rows ? 0 : distance);
    return formula(read, sheetName, onSheet).value_or(read);
}

void RowColumnShift::applyToRecords(Sheet& sheet) const {
    const bool rows = axis == Axis::Rows;

    moveRecords(sheet.mergedRegions, [&](MergedRegion& m) {
        // A merge left with one cell merges nothing.
        return moveRect(*this, m.startCol, m.startRow, m.endCol, m.endRow) &&
               (m.startCol != m.endCol || m.startRow != m.endRow);
    });

    // A rule keeps the ranges that stay; one with none left goes.
    moveRecords(sheet.conditionalFormats, [&](ConditionalFormatRule& rule) { return moveRanges(*this, rule); });
    moveRecords(sheet.dataValidations, [&](DataValidationRule& rule) { return moveRanges(*this, rule); });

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
        sheet.hiddenRows = movedIndexes(sheet.hiddenRows);
    } else {
        moveColumns(sheet.columnWidths);
        moveColumns(sheet.columnFormats);
        moveColumns(sheet.hiddenColumns);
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
