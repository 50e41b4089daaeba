#pragma once

#include "model/LumeraDocument.h"

#include <QString>
#include <variant>

class WhatIfCells;

// Goal seek: finds the value of one changing cell for which a set cell shows
// a wanted number. It bisects the changing cell over -100000..100000 for at
// most 200 trials, assuming the set cell rises with the changing cell, and
// when that finds nothing, 200 more assuming it falls. A trial whose set cell
// shows no number (an error, a word) moves toward the changing cell's
// starting value. Each trial writes the value as a commit would and
// recalculates only what depends on it. A trial is a hit only when the set
// cell shows a number within 1e-8 of the wanted one; a last step along the
// line through the last two trials then lands on the wanted number where
// the formula is linear (kept only when it comes no farther). Without a hit,
// the closest trial is an approximation when it came within kNear (relative
// to the wanted number, at least 1) of it; else no solution was found.
namespace GoalSeek {

inline constexpr double kLow = -100000;
inline constexpr double kHigh = 100000;
inline constexpr int kMaxTrials = 200;
inline constexpr double kTolerance = 1e-8;
inline constexpr double kNear = 1e-6;

// The dialog's three texts, as typed.
struct Request {
    QString setCell;
    QString toValue;
    QString byChanging;
};

// A request that may run: both cells inside the sheet, the changing cell
// holding no formula.
struct Plan {
    CellPosition setCell;
    CellPosition changing;
    double target = 0;
};

enum class Outcome { Refused, Found, Approximate, NotFound, NoNumber };

struct Result {
    Outcome outcome = Outcome::Refused;
    QString message;
    int trials = 0;
};

QString invalidInputMessage();

// Reads and checks the request against the sheet; the refusal when it cannot
// run. Nothing is written.
std::variant<Plan, Result> plan(const Sheet& sheet, const Request& request);

// Runs the trials; the changing cell keeps the hit's value, or the
// approximation's; otherwise its content is as it was.
Result run(WhatIfCells& cells, const Plan& plan);

} // namespace GoalSeek
