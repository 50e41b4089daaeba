/*
 * Searches for variable values that bring an objective cell to its maximum, its minimum or a
 * target, while the constraints hold. plan() reads the typed request against the sheet and gives
 * either a Plan or a message for the user. run() then takes that Plan, writes trial values into
 * the cells, reads the recalculated objective and keeps the moves that improve it. The sheet
 * itself holds the current trial, so constraints on cells must be read right after the point they
 * belong to was evaluated.
 */
#include "tools/Solver.h"

#include "formatkit/NumberText.h"
#include "tools/ToolInput.h"
#include "tools/WhatIfCells.h"

#include <QHash>
#include <cmath>

namespace Solver {

namespace {

std::optional<CellPosition> readRef(const QString& text) {
    return LumeraDocument::parseCellRef(text.toUpper());
}

// Tests the upper bounds only, so the position must not be negative.
bool insideGrid(const Sheet& sheet, const CellPosition& at) {
    return at.row < sheet.rowCount() && at.col < sheet.columnCount();
}

// A piece of nothing but blanks gives an empty text: the second loop stops where the first one
// ended.
QString trimmedBlanks(QStringView piece) {
    qsizetype from = 0, to = piece.size();
    while (from < to && (piece[from] == u' ' || piece[from] == u'\t'))
        ++from;
    while (to > from && (piece[to - 1] == u' ' || piece[to - 1] == u'\t'))
        --to;
    return piece.sliced(from, to - from).toString();
}

// Gives none for a row that cannot be read, and plan() then leaves that row out. The "int" and
// "bin" rows must name one of the variables, since they are tested on the trial point by index;
// the comparisons may name any cell of the grid and need a limit that reads as a number.
std::optional<Constraint> readConstraint(const Sheet& sheet, const SolverConstraint& row,
                                         const QList<CellPosition>& variables) {
    Constraint c;
    if (row.op == u"int" || row.op == u"bin") {
        const std::optional<CellPosition> at = readRef(row.cellRef);
        const qsizetype variable = at ? variables.indexOf(*at) : -1;
        if (variable < 0)
            return std::nullopt;
        c.kind = row.op == u"int" ? Constraint::Kind::Integer : Constraint::Kind::Binary;
        c.cell = *at;
        c.variable = int(variable);
        return c;
    }
    if (row.op == u"<=")
        c.kind = Constraint::Kind::AtMost;
    else if (row.op == u">=")
        c.kind = Constraint::Kind::AtLeast;
    else if (row.op == u"=")
        c.kind = Constraint::Kind::Equal;
    else
        return std::nullopt;
    const std::optional<double> limit = NumberText::parse(row.value);
    const std::optional<CellPosition> at = readRef(row.cellRef);
    if (!limit || !at || !insideGrid(sheet, *at))
        return std::nullopt;
    c.cell = *at;
    c.limit = *limit;
    return c;
}

// The variable cells typed as references or ranges separated by commas,
// each range's cells row by row, in the order typed, duplicates kept.
std::variant<QList<CellPosition>, QString> readVariables(const Sheet& sheet, const QString& text) {
    // The first piece that fails ends the reading with its message, so the caller gets either the
    // whole list or no cells at all.
    QList<CellPosition> cells;
    for (QStringView typed : QStringView(text).split(u',', Qt::SkipEmptyParts)) {
        const QString piece = trimmedBlanks(typed).toUpper();
        if (ToolInput::namesSheet(piece))
            return ToolInput::namesSheetMessage(piece, QStringLiteral("A1:A3"));
        QRect block;
        if (piece.contains(u':')) {
            const std::optional<QRect> range = ToolInput::parseRange(piece);
            if (!range)
                return QStringLiteral("Invalid variable cell: ") + piece;
            block = *range;
        } else {
            const LumeraDocument::TypedReference at = LumeraDocument::readTypedReference(piece);
            if (!at.isReference())
                return QStringLiteral("Invalid variable cell: ") + piece;
            if (!at.cell)
                return QStringLiteral("Variable cell out of range: ") + piece;
            block = QRect(at.cell->col, at.cell->row, 1, 1);
        }
        // A cell the grid does not hold would never be written: moving it searches nothing.
        if (!insideGrid(sheet, CellPosition{block.right(), block.bottom()}))
            return QStringLiteral("Variable cell out of range: ") + piece;
        // Checked before the block's cells are visited, so a huge range is refused without walking
        // it. Duplicates count towards the limit.
        if (qint64(block.width()) * block.height() + cells.size() > kMaxVariables)
            return QStringLiteral("Too many variable cells: the solver changes at most %1.").arg(kMaxVariables);
        for (int row = block.top(); row <= block.bottom(); ++row) {
            for (int col = block.left(); col <= block.right(); ++col) {
                // Trial values written over a formula would lose it.
                if (sheet.cellAt(row, col).hasFormula())
                    return QStringLiteral("Variable cell %1 holds a formula. The solver changes cells that hold values.")
                        .arg(LumeraDocument::cellLabel(col, row));
                cells.append(CellPosition{col, row});
            }
        }
    }
    return cells;
}

// One run's search state over the sheet.
class Search {
public:
    // Keeps references only: the cells and the plan must outlive the search.
    Search(WhatIfCells& cells, const Plan& plan) : m_cells(cells), m_plan(plan) {}

    // Leaves the sheet at `point` and returns the objective, or none when that cell gives no
    // number. Going from (1, 2) to (1, 3) writes the second variable alone.
    std::optional<double> evaluate(const QList<double>& point) {
        // A cell named twice takes the later value; a cell whose text is
        // already there is not written again, so only what depends on the
        // moved variables is recalculated.
        QHash<CellPosition, QString> texts;
        for (int j = 0; j < point.size(); ++j)
            texts.insert(m_plan.variables[j], WhatIfCells::numberText(point[j]));
        QList<std::pair<CellPosition, QString>> changed;
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            auto written = m_written.find(it.key());
            if (written != m_written.end() && *written == it.value())
                continue;
            m_written.insert(it.key(), it.value());
            changed.append({it.key(), it.value()});
        }
        if (!changed.isEmpty())
            m_cells.write(changed);
        ++m_evaluations;
        return m_cells.numberAt(m_plan.objective);
    }

    // `slack` widens the limits of "<=" and ">="; "=" always allows the tolerance.
    bool satisfied(const QList<double>& point, double slack) const {
        // Whole-number and binary rows are tested on `point`, the others on the sheet, so `point`
        // must be the one evaluate() was last given.
        for (const Constraint& c : m_plan.constraints) {
            switch (c.kind) {
            case Constraint::Kind::Integer: {
                const double v = point[c.variable];
                if (v != std::round(v))
                    return false;
                break;
            }
            case Constraint::Kind::Binary: {
                const double v = point[c.variable];
                if (v != 0 && v != 1)
                    return false;
                break;
            }
            default: {
                // A constrained cell that gives no number counts as 0.
                const double n = m_cells.numberAt(c.cell).value_or(0);
                if (c.kind == Constraint::Kind::AtMost && n > c.limit + slack)
                    return false;
                if (c.kind == Constraint::Kind::AtLeast && n < c.limit - slack)
                    return false;
                if (c.kind == Constraint::Kind::Equal && std::abs(n - c.limit) > kConstraintTolerance)
                    return false;
            }
            }
        }
        return true;
    }

    // The comparison is strict: a move that leaves the objective equal is refused, so the search
    // does not wander along a plateau. With a target of 10 and a best of 7, a value of 12 is
    // better, being 2 away instead of 3.
    bool better(double v, const std::optional<double>& best) const {
        switch (m_plan.goal) {
        case Goal::Max:
            return v > best.value_or(-1e18);
        case Goal::Min:
            return v < best.value_or(1e18);
        case Goal::Value:
            return std::abs(v - m_plan.target) < std::abs(best.value_or(1e18) - m_plan.target);
        }
        return false;
    }

    int evaluations() const { return m_evaluations; }

private:
    WhatIfCells& m_cells;
    const Plan& m_plan;
    // The text last written to each variable. It starts empty, so the first evaluation writes all
    // of them.
    QHash<CellPosition, QString> m_written;
    int m_evaluations = 0;
};

} // namespace

// Any text other than "max" and "value", the empty one included, means Min.
Goal goalOf(const QString& stored) {
    if (stored == u"max")
        return Goal::Max;
    if (stored == u"value")
        return Goal::Value;
    return Goal::Min;
}

QString messageNumber(double value) {
    // Infinity equals its own rounding, so the size test is what sends it to the fixed format
    // along with fractions and NaN.
    if (value == std::round(value) && std::abs(value) < 1e15)
        return NumberText::format(value);
    return NumberText::formatFixed(value, 6).value_or(QStringLiteral("#NUM!"));
}

// Reads the sheet without writing to it. The variables are read before the constraints, because
// "int" and "bin" rows are looked up among them.
std::variant<Plan, QString> plan(const Sheet& sheet, const Request& request) {
    Plan p;
    if (ToolInput::namesSheet(request.objective))
        return ToolInput::namesSheetMessage(request.objective, QStringLiteral("B1"));
    const LumeraDocument::TypedReference objective = LumeraDocument::readTypedReference(request.objective.toUpper());
    if (!objective.isReference())
        return QStringLiteral("Invalid objective cell reference.");
    if (!objective.cell)
        return QStringLiteral("Objective cell out of range.");
    p.objective = *objective.cell;
    const std::variant<QList<CellPosition>, QString> variables = readVariables(sheet, request.variables);
    if (const QString* refusal = std::get_if<QString>(&variables))
        return *refusal;
    p.variables = std::get<QList<CellPosition>>(variables);
    // With nothing to change there is nothing to search: no run may report a solution.
    if (p.variables.isEmpty())
        return QStringLiteral("Enter the variable cells to change, like A1 or A1:A3.");
    p.goal = request.goal;
    // A target that does not read as a number becomes 0; only Goal::Value uses it.
    p.target = NumberText::parse(request.target).value_or(0);
    for (const SolverConstraint& row : request.constraints)
        if (const std::optional<Constraint> c = readConstraint(sheet, row, p.variables))
            p.constraints.append(*c);
    return p;
}

// Moves one variable at a time by the current step, up first and then down, and halves the step
// when a whole pass finds no improvement. Maximizing A1 itself from 9.5 with A1 <= 10, 10.5 breaks
// the limit and 8.5 is worse, so the step drops to 0.5 and the next pass reaches 10.
Result run(WhatIfCells& cells, const Plan& plan) {
    QList<std::pair<CellPosition, Cell>> saved;
    QList<double> current;
    for (const CellPosition& at : plan.variables) {
        // Saved before the first trial is written, so restore() gets the original cells. One that
        // gives no number starts the search at 0.
        if (cells.exists(at))
            saved.append({at, cells.sheet().cellAt(at.row, at.col)});
        current.append(cells.numberAt(at).value_or(0));
    }
    Search search(cells, plan);
    std::optional<double> best = search.evaluate(current);

    double step = 1.0;
    for (int i = 0; i < kMaxIterations; ++i) {
        bool moved = false;
        for (int j = 0; j < current.size(); ++j) {
            for (const double direction : {1.0, -1.0}) {
                // Built on the moves already accepted in this pass, so later variables start from
                // the improved point.
                QList<double> trial = current;
                trial[j] += direction * step;
                const std::optional<double> v = search.evaluate(trial);
                // A move must keep within the limits exactly: with the
                // tolerance, ever smaller steps would creep a hair past a
                // limit (10.000000000931 for A1 <= 10).
                if (v && search.satisfied(trial, 0) && search.better(*v, best)) {
                    current = std::move(trial);
                    best = v;
                    moved = true;
                    break;
                }
            }
        }
        if (!moved) {
            step *= 0.5;
            if (step < kSmallestStep)
                break;
        }
        if (plan.goal == Goal::Value && best && std::abs(*best - plan.target) < kValueConvergence)
            break;
        // Lets a shrunken step grow again while moves succeed, at most once in 20 passes: 0.5
        // becomes 0.75. As only steps below 1 grow, the step stays under 1.5.
        if (moved && i % 20 == 0 && step < 1.0)
            step *= 1.5;
    }

    // The last trial may have been a refused one and still be on the sheet. This puts the accepted
    // point back, both for the constraint test below and as the values left in the cells.
    search.evaluate(current);
    Result result;
    // A point that breaks a constraint it can read is no solution: the start
    // point is never tested, and when no move was accepted it is the result.
    if (!best || !search.satisfied(current, kConstraintTolerance)) {
        cells.restore(saved);
        result.message = QStringLiteral("No feasible solution found.");
    } else if (plan.goal == Goal::Value && !(std::abs(*best - plan.target) < kValueReached)) {
        result.message = QStringLiteral("Best solution: objective = %1 (target was %2)")
                             .arg(messageNumber(*best), messageNumber(plan.target));
    } else {
        result.message = QStringLiteral("Solution found. Objective = ") + messageNumber(*best);
        result.solved = true;
    }
    // Counts the start point, each trial and the closing evaluation.
    result.evaluations = search.evaluations();
    return result;
}

} // namespace Solver
