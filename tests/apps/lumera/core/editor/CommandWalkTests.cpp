#include "CommandWalk.h"
#include "support/CoreApplication.h"

#include <gtest/gtest.h>

// Every command of the editor, on random cells, rows, columns and sheets,
// with undo and redo at random depths: after each step every value equals a
// fresh calculation, and undoing every step gives back the start. A failing
// seed prints the shortest sequence of commands that fails.
TEST(CommandWalk, EveryStepEqualsAFreshCalculationAndUndoingAllGivesBackTheStart) {
    ensureCoreApplication();
    constexpr int kSteps = 150;
    for (const quint32 seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const std::vector<walk::Step> steps = walk::drawSteps(seed, kSteps);
        const walk::Outcome outcome = walk::play(seed, steps);
        ASSERT_FALSE(outcome.failed()) << walk::report(seed, steps, outcome).toStdString();
        // Most steps are commands that did something, not refusals.
        EXPECT_GT(outcome.commands, kSteps / 2);
    }
}
