#include "CommandWalk.h"
#include "support/CoreApplication.h"

#include <gtest/gtest.h>

// Every command of the editor, on random cells, rows, columns and sheets,
// with undo and redo at random depths: after each step every value equals a
// fresh calculation, and undoing every step gives back the start. A failing
// seed prints the shortest sequence of commands that fails.
TEST(CommandWalk, EveryStepEqualsAFreshCalculationAndUndoingAllGivesBackTheStart) {
    ensureCoreApplication();
    constexpr int kSteps = 300;
    // Seed 1 once failed at the undo of a column edit that cut a name, seeds 5
    // and 23 at a spill blocked by the cells it reads; seed 1 catches a spill
    // of another sheet put back by an undo, seed 5 the undo of a deleted
    // column that held a spill, seed 1 a value a sort changed not followed.
    for (const quint32 seed : {1u, 5u, 23u}) {
        SCOPED_TRACE(seed);
        const std::vector<walk::Step> steps = walk::drawSteps(seed, kSteps);
        const walk::Outcome outcome = walk::play(seed, steps);
        ASSERT_FALSE(outcome.failed()) << walk::report(seed, steps, outcome).toStdString();
        // Most steps are commands that did something, not refusals.
        EXPECT_GT(outcome.commands, kSteps / 2);
    }
}
