/*
 * Replays sequences of editor commands on a generated workbook and fails when a value differs from
 * a fresh calculation or undoing does not give back the start. Both tests hand a seed and a vector
 * of walk::Step to walk::play and judge the walk::Outcome it returns. The first test draws its
 * steps from the seed; the second holds fixed sequences, for which the seed only picks the
 * workbook. Nothing passes from one walk to the next: seed, steps and shape are all that a call is
 * given, so a newly recorded failure needs all three.
 */
#include "CommandWalk.h"
#include "support/CoreApplication.h"

#include <gtest/gtest.h>

// Every command of the editor, on random cells, rows, columns and sheets,
// with undo and redo at random depths: after each step every value equals a
// fresh calculation, and undoing every step gives back the start. A failing
// seed prints the shortest sequence of commands that fails.
TEST(CommandWalk, EveryStepEqualsAFreshCalculationAndUndoingAllGivesBackTheStart) {
    ensureCoreApplication();
    // The length of each walk and, through kSteps / 2, also the least number of commands wanted
    // from it. A shorter walk could end before the step at which a seed meets the fault it was
    // picked for, so lowering this number to save time can leave the seeds below with nothing to
    // catch.
    constexpr int kSteps = 300;
    // Seed 1 once failed at the undo of a column edit that cut a name, seeds 5
    // and 23 at a spill blocked by the cells it reads; seed 1 catches a spill
    // of another sheet put back by an undo, seed 5 the undo of a deleted
    // column that held a spill, seed 1 a value a sort changed not followed,
    // seed 138 names not read again when an undo puts back sheets and names.
    for (const quint32 seed : {1u, 5u, 23u, 138u}) {
        SCOPED_TRACE(seed);
        // The steps are drawn in full before the first is played, so the same vector can go to
        // play and, after a failure, to report. A change in how drawSteps turns a seed into steps
        // gives these seeds other walks, and the faults noted above may no longer lie on them.
        const std::vector<walk::Step> steps = walk::drawSteps(seed, kSteps);
        // The seed that drew the steps goes to play and to report as well; the three calls have to
        // agree on it, or report would describe another walk than the one that failed. The shape
        // is left to play's default here, unlike in the test below.
        const walk::Outcome outcome = walk::play(seed, steps);
        // The call of report stands in the streamed part, which googletest evaluates only when the
        // check fails, so walks that pass do not pay for the search for a shorter sequence. An
        // ASSERT leaves the test at once: after a failing seed the later seeds are not played.
        ASSERT_FALSE(outcome.failed()) << walk::report(seed, steps, outcome).toStdString();
        // Most steps are commands that did something, not refusals.
        EXPECT_GT(outcome.commands, kSteps / 2);
    }
}

// The shortest sequences walks once failed at, each a fault of its own.
TEST(CommandWalk, SequencesThatOnceFailed) {
    ensureCoreApplication();
    using walk::Op;
    using walk::Step;
    // Sheets: Data 0, Jan 1, Feb 2, Mar 3, Summary 4, Calc 5 (taken modulo
    // the sheets left); Calc!C1:C3 holds an array formula as a file gives it.
    struct Case {
        // Shown with a failure through SCOPED_TRACE, and the only record of what the steps are
        // meant to reach: the steps themselves hold positions and picks, not the formulas typed.
        const char* what;
        // Steps are written with designated initializers, which have to follow the order of Step's
        // fields: op, sheet, row, col, rows, cols, toSheet, toRow, toCol, pick. A field left out
        // takes Step's own default, so a changed default there changes what these sequences do
        // without an error here. A case with one step still needs two pairs of braces, the outer
        // for the vector and the inner for the step.
        std::vector<Step> steps;
        // Draws no steps here. It follows the steps by position: an entry that ends after its
        // steps gets 1, one that ends in 172 gets 172. A sequence and its seed belong together,
        // since the same steps can miss the fault on other contents.
        quint32 seed = 1; // the workbook's
        // Comes after the seed by position, so an entry that sets it has to write its seed too, as
        // in 8001, true.
        bool grown = false; // the grown workbook of the seed, not the classic one
    };
    // Rows and columns count from 0: row 0, col 2 on sheet 5 is Calc!C1. A sheet number is a
    // position at the time of its step, so once sheet 4, Summary, is deleted, sheet 4 is Calc. A
    // number past the end wraps: with five sheets left, 7 is 7 % 5 = 2. Some descriptions say
    // "then undone" where the list has no Op::Undo; that is the undoing of all steps that belongs
    // to every walk, while an Op::Undo in a list happens between the steps around it.
    const Case cases[] = {
        {"a spill typed over the array formula's cell, then undone: the array's range comes back",
         {{.op = Op::TypeFormula, .sheet = 5, .row = 0, .col = 2, .pick = 7}}},
        {"a spill typed in the array's last cell, then undone",
         {{.op = Op::TypeFormula, .sheet = 5, .row = 2, .col = 2, .pick = 6}}},
        {"a value typed inside the array after a sheet is deleted",
         {{.op = Op::DeleteSheet, .sheet = 4}, {.op = Op::TypeValue, .sheet = 4, .row = 1, .col = 2, .pick = 7}}},
        {"goal seek by a cell of the array, moved by a column deleted before it",
         {{.op = Op::DeleteColumns, .sheet = 5, .row = 1, .col = 1}, {.op = Op::GoalSeek, .sheet = 5, .pick = 40}}},
        {"INDIRECT of its own sheet's old name, circular before the rename",
         {{.op = Op::DuplicateSheet, .sheet = 2},
          {.op = Op::TypeFormula, .sheet = 0, .row = 11, .col = 1, .pick = 12},
          {.op = Op::DeleteSheet, .sheet = 1},
          {.op = Op::DeleteSheet, .sheet = 3},
          {.op = Op::RenameSheet, .sheet = 0, .pick = 6}}},
        {"a spill blocked by an AutoSum, freed by rows inserted above the blocking cell",
         {{.op = Op::TypeFormula, .sheet = 2, .row = 5, .col = 3, .pick = 6},
          {.op = Op::AutoSum, .sheet = 2, .row = 7, .col = 4},
          {.op = Op::MoveSheet, .sheet = 2, .toSheet = 4},
          {.op = Op::DeleteSheet, .sheet = 1},
          {.op = Op::InsertRows, .sheet = 3, .row = 6, .col = 1}}},
        {"columns inserted on a sheet whose spills keep it from moving cell by cell: other sheets' reads move",
         {{.op = Op::DuplicateSheet, .sheet = 2},
          {.op = Op::DuplicateSheet, .sheet = 2},
          {.op = Op::MoveSheet, .sheet = 6, .toSheet = 1},
          {.op = Op::DuplicateSheet, .sheet = 0},
          {.op = Op::InsertRows, .sheet = 0, .row = 5, .rows = 2},
          {.op = Op::InsertColumns, .sheet = 2, .row = 5, .col = 1},
          {.op = Op::FillSeries, .sheet = 3, .row = 10, .col = 6, .pick = 2},
          {.op = Op::InsertColumns, .sheet = 2, .row = 9, .col = 0, .rows = 3},
          {.op = Op::SortByTwoKeys, .sheet = 2, .row = 6, .col = 0, .pick = 3}},
         172},
        {"rows deleted through a spill and above its formula, then undone: it spills again",
         {{.op = Op::TypeFormula, .sheet = 0, .row = 11, .col = 3, .pick = 5},
          {.op = Op::DeleteRows, .sheet = 0, .row = 3, .col = 6},
          {.op = Op::DeleteSheet, .sheet = 5},
          {.op = Op::DeleteRows, .sheet = 0, .row = 8, .col = 4, .rows = 3, .cols = 3}}},
        {"the undo of a sheet delete that rewrote a name's range of sheets: its readers read it again",
         {{.op = Op::DeleteSheet, .sheet = 1},
          {.op = Op::PivotTable, .sheet = 1},
          {.op = Op::InsertColumns, .sheet = 1, .row = 11},
          {.op = Op::DeleteSheet, .sheet = 1}}},
        {"a row inserted above a whole column's first row, then a value typed there: the column's reader counts it",
         {{.op = Op::TypeFormula, .sheet = 2, .row = 7, .col = 4, .pick = 19},
          {.op = Op::InsertRows, .sheet = 2, .col = 1},
          {.op = Op::TypeValue, .sheet = 2, .pick = 3}}},
        {"the first row deleted and put back by an undo, then a value typed there: the same",
         {{.op = Op::TypeFormula, .sheet = 2, .row = 7, .col = 4, .pick = 19},
          {.op = Op::DeleteRows, .sheet = 2, .col = 1},
          {.op = Op::Undo},
          {.op = Op::TypeValue, .sheet = 2, .pick = 3}}},
        {"another sheet's own name, its formula cut by a column delete, then that sheet deleted",
         {{.op = Op::DeleteColumns, .sheet = 4, .row = 7, .col = 1}, {.op = Op::DeleteSheet, .sheet = 4}}},
        {"a spill ending right under the array formula's range: never taken into it",
         {{.op = Op::TypeFormula, .sheet = 5, .row = 3, .col = 0, .pick = 7}}},
        {"an array formula sorted down to the grid's last rows fills its range past them",
         {{.op = Op::DeleteSheet, .sheet = 6, .row = 0, .col = 5, .rows = 1, .cols = 2, .toSheet = 6, .toRow = 4, .toCol = 3, .pick = 567},
          {.op = Op::DuplicateSheet, .sheet = 5, .row = 1, .col = 1, .rows = 1, .cols = 1, .toSheet = 0, .toRow = 2, .toCol = 6, .pick = 286},
          {.op = Op::MoveSheet, .sheet = 6, .row = 5, .col = 1, .rows = 1, .cols = 3, .toSheet = 4, .toRow = 5, .toCol = 6, .pick = 42},
          {.op = Op::TypeValue, .sheet = 7, .row = 6, .col = 3, .rows = 1, .cols = 1, .toSheet = 3, .toRow = 4, .toCol = 1, .pick = 588},
          {.op = Op::DuplicateSheet, .sheet = 7, .row = 3, .col = 0, .rows = 3, .cols = 1, .toSheet = 3, .toRow = 8, .toCol = 0, .pick = 687},
          {.op = Op::InsertColumns, .sheet = 5, .row = 3, .col = 0, .rows = 1, .cols = 1, .toSheet = 2, .toRow = 11, .toCol = 5, .pick = 193},
          {.op = Op::Undo, .sheet = 6, .row = 4, .col = 1, .rows = 1, .cols = 1, .toSheet = 7, .toRow = 10, .toCol = 5, .pick = 638},
          {.op = Op::AddSheet, .sheet = 5, .row = 3, .col = 5, .rows = 1, .cols = 1, .toSheet = 4, .toRow = 8, .toCol = 1, .pick = 733},
          {.op = Op::SortDescending, .sheet = 5, .row = 9, .col = 0, .rows = 1, .cols = 1, .toSheet = 6, .toRow = 2, .toCol = 4, .pick = 695},
          {.op = Op::DeleteSheet, .sheet = 0, .row = 6, .col = 3, .rows = 3, .cols = 1, .toSheet = 7, .toRow = 10, .toCol = 3, .pick = 725},
          {.op = Op::DeleteSheet, .sheet = 6, .row = 5, .col = 4, .rows = 1, .cols = 1, .toSheet = 7, .toRow = 3, .toCol = 7, .pick = 949},
          {.op = Op::MoveSheet, .sheet = 2, .row = 0, .col = 5, .rows = 1, .cols = 1, .toSheet = 3, .toRow = 5, .toCol = 7, .pick = 590},
          {.op = Op::InsertRows, .sheet = 7, .row = 4, .col = 4, .rows = 1, .cols = 1, .toSheet = 7, .toRow = 6, .toCol = 4, .pick = 404},
          {.op = Op::Subtotals, .sheet = 7, .row = 2, .col = 1, .rows = 1, .cols = 1, .toSheet = 6, .toRow = 3, .toCol = 5, .pick = 499}},
         404},
        {"a sheet deleted that a spill's reference read: the text left does not parse and shows why, as a fresh calculation",
         {{.op = Op::TypeFormula, .sheet = 0, .row = 0, .col = 1, .pick = 10}, {.op = Op::DeleteSheet, .sheet = 4}}},
        {"a sheet deleted that a name of its spill read (Summary!$A$1#): the name's readers read #REF!, as a fresh calculation",
         {{.op = Op::DeleteSheet, .sheet = 4}},
         8001,
         true},
        {"a formula Replace All left unparsable, then the sheet it read deleted: its parse error stays",
         {{.op = Op::ReplaceAll, .sheet = 4, .pick = 144}, {.op = Op::DeleteSheet, .sheet = 0}}},
        {"a macro writing into a formula that does not parse: it goes on showing its parse error",
         {{.op = Op::TypeKind, .sheet = 0, .row = 2, .col = 2, .pick = 10}, {.op = Op::Macro, .sheet = 0, .row = 2, .col = 2, .pick = 512}}},
        {"a cell on a cycle through sheets that read a sheet then deleted: still on its cycle",
         {{.op = Op::CutPaste, .sheet = 1, .row = 0, .col = 1, .toSheet = 4, .toRow = 2, .toCol = 6},
          {.op = Op::DeleteSheet, .sheet = 4}},
         1263,
         true},
        {"a formula typed past the grid's last column, undone with the steps before it and done again: it comes back",
         {{.op = Op::Scenario, .sheet = 0, .row = 0, .col = 7, .rows = 2, .cols = 2, .pick = 618},
          {.op = Op::AddName, .sheet = 4, .row = 8, .col = 3, .pick = 699},
          {.op = Op::TypeAcross, .sheet = 0, .row = 5, .col = 2, .toSheet = 5, .toRow = 6, .toCol = 1, .pick = 481},
          {.op = Op::TypeKind, .sheet = 3, .row = 3, .col = 2, .rows = 2, .cols = 3, .pick = 549},
          {.op = Op::TypeFormula, .sheet = 5, .row = 9, .col = 7, .pick = 451},
          {.op = Op::Undo, .pick = 864},
          {.op = Op::Undo, .pick = 404},
          {.op = Op::Redo, .pick = 355}},
         1528,
         true},
        {"a step undone, then a cut and its paste, then one undo: the cut's cells stay cut, as the walk keeps the steps",
         {{.op = Op::GoalSeek, .sheet = 0, .pick = 826},
          {.op = Op::Undo, .pick = 871},
          {.op = Op::CutPaste, .sheet = 0, .row = 0, .col = 4, .toSheet = 2, .toRow = 4, .toCol = 2},
          {.op = Op::Undo, .pick = 156}}},
        {"an array formula copied whole, pasted: an array formula of the same size there",
         {{.op = Op::CopyPaste, .sheet = 5, .row = 0, .col = 2, .rows = 3, .toSheet = 5, .toRow = 4, .toCol = 7}}},
        {"a spill growing into the spill it reads (UNIQUE over SEQUENCE's column): a cycle, in either order",
         {{.op = Op::RenameSheet, .sheet = 0, .pick = 3},
          {.op = Op::RenameSheet, .sheet = 3, .pick = 0},
          {.op = Op::TypeValue, .sheet = 3, .row = 1, .col = 0, .pick = 3},
          {.op = Op::TypeValue, .sheet = 3, .row = 2, .col = 0, .pick = 4},
          {.op = Op::TypeFormula, .sheet = 3, .row = 3, .col = 1, .pick = 4},
          {.op = Op::TypeFormula, .sheet = 3, .row = 6, .col = 0, .pick = 6},
          {.op = Op::Undo, .pick = 1},
          {.op = Op::TypeFormula, .sheet = 3, .row = 6, .col = 0, .pick = 6}}},
        {"a sort of its own sheet's cells pasted where it spills over them: circular, as a fresh calculation finds",
         {{.op = Op::MoveSheet, .sheet = 0, .toSheet = 4},
          {.op = Op::AddSheet},
          {.op = Op::DeleteSheet, .sheet = 7},
          {.op = Op::DeleteSheet, .sheet = 6},
          {.op = Op::MoveSheet, .sheet = 2, .toSheet = 3},
          {.op = Op::SortDescending, .sheet = 6, .row = 2, .col = 2},
          {.op = Op::SortAscending, .sheet = 6, .row = 1, .col = 2},
          {.op = Op::DuplicateSheet, .sheet = 0},
          {.op = Op::DuplicateSheet, .sheet = 5},
          {.op = Op::DuplicateSheet, .sheet = 5},
          {.op = Op::InsertColumns, .sheet = 2, .row = 6, .col = 0, .rows = 3},
          {.op = Op::MoveSheet, .sheet = 1, .toSheet = 7},
          {.op = Op::DeleteRows, .sheet = 6, .row = 0, .col = 2},
          {.op = Op::SortAscending, .sheet = 1, .row = 4, .col = 1},
          {.op = Op::PasteFormulas, .sheet = 1, .row = 3, .col = 1, .toSheet = 3, .toRow = 7, .toCol = 4}},
         199},
        {"a sort typed on another sheet spills over what it reads once that sheet takes the name it reads",
         {{.op = Op::DeleteSheet, .sheet = 2},
          {.op = Op::DeleteSheet, .sheet = 7},
          {.op = Op::MoveSheet, .sheet = 6, .toSheet = 5},
          {.op = Op::DeleteSheet, .sheet = 4},
          {.op = Op::TypeFormula, .sheet = 0, .row = 0, .col = 1, .pick = 143},
          {.op = Op::RenameSheet, .sheet = 0, .pick = 504}},
         594},
        {"an array behind a cycle lets go of its cells: the array it kept out spills, as a fresh calculation has it",
         {{.op = Op::RenameSheet, .sheet = 6, .pick = 825},
          {.op = Op::DuplicateSheet, .sheet = 3},
          {.op = Op::AddSheet},
          {.op = Op::DeleteSheet, .sheet = 5},
          {.op = Op::AddSheet},
          {.op = Op::Undo, .sheet = 4, .pick = 75},
          {.op = Op::RenameSheet, .sheet = 4, .pick = 372},
          {.op = Op::TypeFormula, .sheet = 4, .row = 8, .col = 6, .pick = 115},
          {.op = Op::AddSheet, .sheet = 5},
          {.op = Op::DeleteSheet},
          {.op = Op::TypeValue, .sheet = 5, .row = 6, .pick = 556},
          {.op = Op::AddName, .sheet = 5, .pick = 291},
          {.op = Op::DeleteSheet, .sheet = 7},
          {.op = Op::InsertRows, .sheet = 2, .row = 3, .col = 1, .cols = 3},
          {.op = Op::DuplicateSheet, .sheet = 1},
          {.op = Op::MoveSheet, .sheet = 4},
          {.op = Op::TypeValue, .row = 11, .col = 4, .pick = 209},
          {.op = Op::Undo, .sheet = 7, .pick = 541},
          {.op = Op::DeleteName, .sheet = 4, .pick = 601},
          {.op = Op::DeleteSheet, .sheet = 2},
          {.op = Op::ValidationRule, .sheet = 6, .row = 6, .col = 3},
          {.op = Op::Undo, .sheet = 3, .pick = 160},
          {.op = Op::TextToColumns, .sheet = 1, .row = 10, .col = 3},
          {.op = Op::Undo, .sheet = 5, .pick = 806},
          {.op = Op::DeleteSheet, .sheet = 3},
          {.op = Op::InsertRows, .sheet = 2, .row = 8, .col = 3, .rows = 2},
          {.op = Op::TypeFormula, .sheet = 7, .row = 11, .col = 1, .pick = 763},
          {.op = Op::DeleteSheet, .sheet = 4},
          {.op = Op::TypeValue, .sheet = 1, .row = 2, .col = 4, .pick = 634},
          {.op = Op::CutPaste, .sheet = 6, .col = 6, .toSheet = 1, .toRow = 11, .toCol = 5},
          {.op = Op::TypeValue, .sheet = 6, .row = 2, .col = 1, .pick = 670},
          {.op = Op::MoveSheet, .sheet = 3, .toSheet = 6},
          {.op = Op::AddSheet},
          {.op = Op::DeleteSheet, .sheet = 2},
          {.op = Op::TypeValue, .sheet = 1, .row = 5, .col = 1, .pick = 207},
          {.op = Op::DeleteColumns, .sheet = 6, .row = 5, .col = 3, .cols = 3},
          {.op = Op::DeleteSheet},
          {.op = Op::TypeFormula, .sheet = 1, .row = 10, .col = 1, .pick = 376},
          {.op = Op::CutPaste, .sheet = 6, .row = 5, .cols = 2, .toSheet = 4, .toRow = 10, .toCol = 5}},
         541},
    };
    // Cases do not depend on each other, so a new one can go anywhere in the table. The order of
    // the steps inside a case does matter, as each step works on the workbook that the steps
    // before it left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An entry ending in 8001, true becomes play(8001, steps, Shape{}); one ending in 172
        // plays seed 172 on the classic shape, and one with steps alone plays seed 1 on the
        // classic shape. The shape has to be the one the sequence failed on, since the steps give
        // positions only and meet whatever stands there.
        const walk::Outcome outcome = walk::play(c.seed, c.steps, c.grown ? walk::Shape{} : walk::Shape::classic());
        // EXPECT lets the remaining cases run after a failure, so one run shows every sequence
        // that fails. The message prints outcome.said line by line and then outcome.why, without
        // report, as the sequences here are already cut down.
        EXPECT_FALSE(outcome.failed()) << outcome.said.join(u'\n').toStdString() << "\n" << outcome.why.toStdString();
    }
}
