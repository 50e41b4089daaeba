#include "tools/GoalSeek.h"

#include "formatkit/NumberText.h"
#include "model/DecimalRounding.h"
#include "tools/ToolInput.h"
#include "tools/WhatIfCells.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace GoalSeek {

namespace {

Result refusal(const QString& message) {
    return Result{Outcome::Refused, message, 0};
}

QString sixDecimals(double value) {
    return NumberText::formatFixed(value, 6).value_or(QStringLiteral("#NUM!"));
}

// How far the set cell is from the wanted number: none when = calls them
// equal (a sum of prices that hits the total to the cent).
double distance(double shown, double target) {
    return std::abs(DecimalRounding::difference(shown, target));
}

bool insideGrid(const Sheet& sheet, const CellPosition& at) {
    return at.row < sheet.rowCount() && at.col < sheet.columnCount();
}

// One bisection over the interval, in one direction: rising assumes the set
// cell grows with the changing cell, falling that it shrinks.
struct Search {
    bool rising = true;
    double low = kLow;
    double high = kHigh;
};

// The trial whose set cell came closest to the wanted number.
struct Closest {
    std::optional<double> trial;
    double distance = 0;
    void note(double value, double shownDistance) {
        if (!trial || shownDistance < distance) {
            trial = value;
            distance = shownDistance;
        }
    }
};

// The hit of a bisection lies within the tolerance of the wanted number, not
// on it. One step along the line through the last two trials lands on it
// where the set cell follows the changing cell linearly (and comes closer
// near enough to any smooth formula); it is kept when the set cell shows a
// number at least as close, else the hit is written back. Returns the value
// the changing cell keeps.
double landed(WhatIfCells& cells, const Plan& plan, double hit, double shown,
              const std::optional<std::pair<double, double>>& previous, int& trials) {
    if (distance(shown, plan.target) == 0 || !previous || previous->second == shown)
        return hit;
    const double step = (plan.target - shown) * (hit - previous->first) / (shown - previous->second);
    const double next = hit + step;
    if (!std::isfinite(next) || next == hit)
        return hit;
    cells.write({{plan.changing, WhatIfCells::numberText(next)}});
    ++trials;
    const std::optional<double> there = cells.numberAt(plan.setCell);
    if (there && distance(*there, plan.target) <= distance(shown, plan.target))
        return next;
    cells.write({{plan.changing, WhatIfCells::numberText(hit)}});
    ++trials;
    return hit;
}

} // namespace

QString invalidInputMessage() {
    return QStringLiteral("Invalid input. Use cell references like A1, B2.");
}

std::variant<Plan, Result> plan(const Sheet& sheet, const Request& request) {
    if (ToolInput::namesSheet(request.setCell))
        return refusal(ToolInput::namesSheetMessage(request.setCell, QStringLiteral("B2")));
    if (ToolInput::namesSheet(request.byChanging))
        return refusal(ToolInput::namesSheetMessage(request.byChanging, QStringLiteral("A2")));
    const LumeraDocument::TypedReference setCell = LumeraDocument::readTypedReference(request.setCell);
    const LumeraDocument::TypedReference changing = LumeraDocument::readTypedReference(request.byChanging);
    const std::optional<double> target = NumberText::parse(request.toValue);
    if (!setCell.isReference() || !changing.isReference() || !target)
        return refusal(invalidInputMessage());
    if (!changing.cell || !insideGrid(sheet, *changing.cell))
        return refusal(QStringLiteral("Changing cell out of range."));
    if (!setCell.cell || !insideGrid(sheet, *setCell.cell))
        return refusal(QStringLiteral("Target cell out of range."));
    // A value written over a formula would lose it, and the formula would
    // not follow the trials anyway.
    if (sheet.cellAt(changing.cell->row, changing.cell->col).hasFormula())
        return refusal(QStringLiteral("The changing cell holds a formula. Goal Seek changes a cell that holds a value."));
    return Plan{*setCell.cell, *changing.cell, *target};
}

Result run(WhatIfCells& cells, const Plan& plan) {
    const Cell before = cells.sheet().cellAt(plan.changing.row, plan.changing.col);
    const double start = cells.numberAt(plan.changing).value_or(0);
    int trials = 0;
    Closest closest;
    Search searches[2];
    searches[1].rising = false;
    for (Search& search : searches) {
        std::optional<std::pair<double, double>> previous; // the last trial and what the set cell showed
        for (int trial = 1; trial <= kMaxTrials; ++trial) {
            const double mid = (search.high + search.low) * 0.5;
            cells.write({{plan.changing, WhatIfCells::numberText(mid)}});
            ++trials;
            const std::optional<double> shown = cells.numberAt(plan.setCell);
            if (shown && distance(*shown, plan.target) < kTolerance) {
                const double found = landed(cells, plan, mid, *shown, previous, trials);
                return Result{Outcome::Found, QStringLiteral("Found solution: ") + sixDecimals(found),
                              trials};
            }
            if (shown)
                previous = std::pair(mid, *shown);
            bool up;
            if (!shown) {
                // An error or a word says the trial went where the formula has
                // no answer (a rate so high it overflows): go back toward the
                // value the cell started from.
                up = start > mid;
            } else {
                closest.note(mid, distance(*shown, plan.target));
                up = (*shown < plan.target) == search.rising;
            }
            (up ? search.low : search.high) = mid;
        }
    }
    // No hit either way. A trial that came near the wanted number is reported
    // as an approximation and kept; else the cell is as it was.
    if (closest.trial && closest.distance <= kNear * std::max(1.0, std::abs(plan.target))) {
        cells.write({{plan.changing, WhatIfCells::numberText(*closest.trial)}});
        return Result{Outcome::Approximate,
                      QStringLiteral("Approximate solution: ") + sixDecimals(*closest.trial) +
                          QStringLiteral(" (may not be exact)"),
                      trials};
    }
    cells.restore({{plan.changing, before}});
    if (!closest.trial)
        return Result{Outcome::NoNumber,
                      QStringLiteral("The set cell showed no number for any trial value, so no solution was found."),
                      trials};
    return Result{Outcome::NotFound,
                  QStringLiteral("No solution was found: no value from %1 to %2 brings the set cell near %3.")
                      .arg(NumberText::format(kLow), NumberText::format(kHigh), NumberText::format(plan.target)),
                  trials};
}

} // namespace GoalSeek
