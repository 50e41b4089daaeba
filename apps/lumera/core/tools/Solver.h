#pragma once

#include "model/LumeraDocument.h"
#include "tools/SolverConstraint.h"

#include <QList>
#include <QString>
#include <variant>

class WhatIfCells;

// The solver: moves several variable cells so that an objective cell becomes
// as large or as small as possible, or as close as possible to a target,
// while the constraints hold. A derivative-free coordinate search: each
// iteration tries every variable one step up and, failing that, one step
// down, keeps a move only when the objective strictly improves and every
// constraint holds at the trial point, and halves the step after an
// iteration without a move. Every evaluation writes the variables as a commit
// would and recalculates only what depends on them.
namespace Solver {

enum class Goal { Max, Min, Value };

inline constexpr int kMaxIterations = 500;
inline constexpr double kSmallestStep = 1e-10;
inline constexpr double kConstraintTolerance = 1e-9;
inline constexpr double kValueConvergence = 1e-6;
inline constexpr double kValueReached = 0.01;
// The most variable cells a run moves: each costs up to two evaluations per iteration.
inline constexpr int kMaxVariables = 200;

// The dialog's fields, as typed.
struct Request {
    QString objective;
    Goal goal = Goal::Max;
    QString target;
    QString variables; // references or ranges separated by commas
    QList<SolverConstraint> constraints;
};

// A constraint that can be read; the unreadable ones take no part.
struct Constraint {
    enum class Kind { AtMost, AtLeast, Equal, Integer, Binary };
    Kind kind = Kind::AtMost;
    CellPosition cell;
    double limit = 0;
    int variable = -1; // for Integer and Binary: the first variable at the cell
};

struct Plan {
    CellPosition objective;
    QList<CellPosition> variables; // in typed order, duplicates kept
    Goal goal = Goal::Max;
    double target = 0;
    QList<Constraint> constraints;
};

struct Result {
    QString message;
    bool solved = false; // "Solution found"
    int evaluations = 0;
};

// "max", "min", "value" (the dialog's stored choices); anything else minimises.
Goal goalOf(const QString& stored);

// Reads and checks the request; a refusal message when it cannot run.
// Nothing is written.
std::variant<Plan, QString> plan(const Sheet& sheet, const Request& request);

// Runs the search from the variables' current values. The variables end at
// the best point found; when no point had a number, or the last point breaks
// a constraint, they get their contents back and the message says no
// feasible solution was found.
Result run(WhatIfCells& cells, const Plan& plan);

// A number in a message: whole numbers below 1e15 as plain digits, others
// with six decimals ("500", "-4", "2.500000").
QString messageNumber(double value);

} // namespace Solver
