#include "tools/GoalSeek.h"

#include "formatkit/NumberText.h"
#include "tools/WhatIfCells.h"

#include <cmath>

namespace GoalSeek {

namespace {

Result refusal(const QString& message) {
    return Result{Outcome::Refused, message, 0};
}

QString sixDecimals(double value) {
    return NumberText::formatFixed(value, 6).value_or(QStringLiteral("#NUM!"));
}

bool insideGrid(const Sheet& sheet, const CellPosition& at) {
    return at.row < sheet.rowCount() && at.col < sheet.columnCount();
}

} // namespace

QString invalidInputMessage() {
    return QStringLiteral("Invalid input. Use cell references like A1, B2.");
}

std::variant<Plan, Result> plan(const Sheet& sheet, const Request& request) {
    const std::optional<CellPosition> setCell = LumeraDocument::parseCellRef(request.setCell);
    const std::optional<CellPosition> changing = LumeraDocument::parseCellRef(request.byChanging);
    const std::optional<double> target = NumberText::parse(request.toValue);
    if (!setCell || !changing || !target)
        return refusal(invalidInputMessage());
    if (!insideGrid(sheet, *changing))
        return refusal(QStringLiteral("Changing cell out of range."));
    if (!insideGrid(sheet, *setCell))
        return refusal(QStringLiteral("Target cell out of range."));
    // A value written over a formula would lose it, and the formula would
    // not follow the trials anyway.
    if (sheet.cellAt(changing->row, changing->col).hasFormula())
        return refusal(QStringLiteral("The changing cell holds a formula. Goal Seek changes a cell that holds a value."));
    return Plan{*setCell, *changing, *target};
}

Result run(WhatIfCells& cells, const Plan& plan) {
    double low = kLow;
    double high = kHigh;
    bool sawNumber = false;
    for (int trial = 1; trial <= kMaxTrials; ++trial) {
        const double mid = (high + low) * 0.5;
        cells.write({{plan.changing, WhatIfCells::numberText(mid)}});
        const std::optional<double> shown = cells.numberAt(plan.setCell);
        sawNumber = sawNumber || shown.has_value();
        if (shown && std::abs(*shown - plan.target) < kTolerance)
            return Result{Outcome::Found, QStringLiteral("Found solution: ") + sixDecimals(mid), trial};
        // What is no number counts as 0 for the direction, and never as a hit.
        if (shown.value_or(0) < plan.target)
            low = mid;
        else
            high = mid;
    }
    if (!sawNumber)
        return Result{Outcome::NoNumber,
                      QStringLiteral("The set cell showed no number for any trial value, so no solution was found."),
                      kMaxTrials};
    return Result{Outcome::Approximate,
                  QStringLiteral("Approximate solution: ") + sixDecimals((low + high) * 0.5) +
                      QStringLiteral(" (may not be exact)"),
                  kMaxTrials};
}

} // namespace GoalSeek
