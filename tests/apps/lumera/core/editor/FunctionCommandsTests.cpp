/*
 * Drives the function panel and autocomplete through FunctionCommands and checks the panel state,
 * the formula bar and the sheet. insertFunction either puts a finished call into the formula bar
 * or opens the argument panel with a target cell, taking a selected range as the first argument.
 * Grid clicks or direct writes then fill the arguments, and commitFunctionArgs writes the formula
 * to the target, or returns false and leaves the panel open. Cancelling closes the panel without
 * writing. The edit generation tells real edits from mere state changes.
 */
#include "EditorFixture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The name must be in the catalogue. In a debug build the assertion stops the test at a misspelt
// one.
const FunctionDef& fn(const char* name) {
    const FunctionDef* def = FunctionCatalogue::find(QString::fromUtf8(name));
    Q_ASSERT(def);
    return *def;
}

// The reference must parse, since the result is used unchecked. Addresses are zero-based with the
// column first, so "B7" gives {1, 6}.
CellAddress at(const char* ref) {
    const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
    return {p->col, p->row};
}

struct Editor : EditorFixture {
    explicit Editor(int rows = 20, int cols = 5)
        : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), rows, cols)})) {}

    FunctionCommands& functions() { return editor.functions(); }
    FunctionState& panel() { return state().functions; }
    // Anchor and end are written within one action. Leaving out the end clears the one from an
    // earlier selection, so a single cell never inherits an old range.
    void select(CellAddress anchor, OptionalAddress end = std::nullopt) {
        auto action = state().action();
        state().selection.selectedCell = anchor;
        state().selection.selectionEnd = end;
    }
    void select(const char* anchor, const char* end = nullptr) {
        select(at(anchor), end ? OptionalAddress(at(end)) : std::nullopt);
    }
    // cellAt takes the row first, the reverse of the order in CellAddress.
    const Cell& cell(const char* ref) const { return sheet().cellAt(at(ref).row, at(ref).col); }
};

} // namespace

TEST(InsertFunction, AFunctionWithoutArgumentsBecomesTheEditedText) {
    Editor e;
    e.select("C3");
    e.state().editing.formulaBarText = QStringLiteral("12");
    const quint64 generation = e.binding.editGeneration();
    e.functions().insertFunction(fn("PI"));
    EXPECT_EQ(e.state().editing.editingCell(), at("C3"));
    EXPECT_EQ(e.state().editing.formulaBarText(), "=PI()");
    EXPECT_FALSE(e.panel().showFunctionArgs());
    // The call exists only as text in the formula bar, so the generation stands still and C3 has
    // no formula yet.
    EXPECT_EQ(e.binding.editGeneration(), generation);
    EXPECT_FALSE(e.cell("C3").hasFormula());

    // A cell already being edited keeps being the one edited.
    e.state().editing.editingCell = at("A1");
    e.functions().insertFunction(fn("TODAY"));
    EXPECT_EQ(e.state().editing.editingCell(), at("A1"));
    EXPECT_EQ(e.state().editing.formulaBarText(), "=TODAY()");
}

TEST(InsertFunction, ARangeFillsTheFirstArgumentAndTargetsTheCellBelow) {
    // Six rows put B7, the cell below the selection, one row past the end of the sheet.
    Editor e(6, 5);
    // Stores r - 1 in rows 2 to 6, so B2:B6 holds 1 to 5 and the committed sum is 15.
    for (int r = 2; r <= 6; ++r)
        e.editor.values().setCellValue(at(QStringLiteral("B%1").arg(r).toLatin1().constData()),
                                       QString::number(r - 1));
    e.select("B2", "B6");
    // Read after the values are set, because those are edits and would move the generation
    // themselves.
    const quint64 generation = e.binding.editGeneration();
    e.functions().insertFunction(fn("SUM"));

    EXPECT_TRUE(e.panel().showFunctionArgs());
    EXPECT_EQ(e.panel().functionArgsFunction()->name, "SUM");
    EXPECT_EQ(e.panel().functionArgsValues(), QStringList({"B2:B6", "", ""}));
    // The range has filled argument 0, so typing goes on at argument 1.
    EXPECT_EQ(e.panel().functionArgsActiveIndex(), 1);
    EXPECT_EQ(e.panel().functionArgsTargetCell(), at("B7"));
    EXPECT_EQ(e.panel().functionArgHighlightStart(), at("B2"));
    EXPECT_EQ(e.panel().functionArgHighlightEnd(), at("B6"));
    EXPECT_EQ(e.state().selection.selectionEnd(), std::nullopt);
    // B7 lay beyond the sheet: it grew, and growing is no edit.
    EXPECT_EQ(e.sheet().rowCount(), 7);
    EXPECT_EQ(e.binding.editGeneration(), generation);

    // Commit leaves out the two empty trailing arguments, giving "SUM(B2:B6)" and not
    // "SUM(B2:B6,,)". It then resets the panel and selects the target.
    EXPECT_TRUE(e.functions().commitFunctionArgs());
    EXPECT_EQ(e.cell("B7").formula(), "SUM(B2:B6)");
    EXPECT_EQ(e.cell("B7").displayValue(), "15");
    EXPECT_FALSE(e.panel().showFunctionArgs());
    EXPECT_EQ(e.panel().functionArgsFunction(), std::nullopt);
    EXPECT_TRUE(e.panel().functionArgsValues().isEmpty());
    EXPECT_EQ(e.panel().functionArgsTargetCell(), std::nullopt);
    EXPECT_EQ(e.panel().functionArgHighlightStart(), std::nullopt);
    EXPECT_EQ(e.state().selection.selectedCell(), at("B7"));
}

TEST(InsertFunction, ArgumentsActiveArgumentAndTarget) {
    // ABS has a single argument, so the active index stays 0 even though the range filled it. C5
    // to A1 is put in order as A1:C5, and the target lies below its first column, at A6. An end
    // equal to the anchor fills no argument but still moves the target one row down, to B3;
    // without an end the target is the anchor itself.
    const struct {
        const char* function;
        const char* anchor;
        const char* end;
        QStringList values;
        int active;
        const char* target;
    } cases[] = {
        {"ABS", "A1", "A3", {"A1:A3"}, 0, "A4"},
        {"IF", "A1", nullptr, {"", "", ""}, 0, "A1"},
        {"SUM", "C5", "A1", {"A1:C5", "", ""}, 1, "A6"},
        {"SUM", "B2", "B2", {"", "", ""}, 0, "B3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.anchor);
        Editor e;
        e.select(c.anchor, c.end);
        e.functions().insertFunction(fn(c.function));
        EXPECT_EQ(e.panel().functionArgsValues(), c.values);
        EXPECT_EQ(e.panel().functionArgsActiveIndex(), c.active);
        EXPECT_EQ(e.panel().functionArgsTargetCell(), at(c.target));
        EXPECT_EQ(e.panel().functionArgHighlightStart().has_value(), !c.values.first().isEmpty());
    }
    // Nothing selected: the panel targets A1.
    Editor e;
    e.state().selection.selectedCell = std::nullopt;
    e.functions().insertFunction(fn("ROUND"));
    EXPECT_EQ(e.panel().functionArgsTargetCell(), at("A1"));
}

TEST(InsertFunction, ASelectionEndingOnTheLastAllowedRowWritesNothing) {
    Editor e;
    // Zero-based rows kMaxRows - 3 to kMaxRows - 1 are written as kMaxRows - 2 to kMaxRows in a
    // reference. The cell below would pass the row limit, so the panel opens without a target and
    // commit has nowhere to write. The sheet must stay at 20 rows both times.
    e.select(CellAddress{1, kMaxRows - 3}, CellAddress{1, kMaxRows - 1});
    e.functions().insertFunction(fn("SUM"));
    EXPECT_TRUE(e.panel().showFunctionArgs());
    EXPECT_EQ(e.panel().functionArgsValues().first(),
              QStringLiteral("B%1:B%2").arg(kMaxRows - 2).arg(kMaxRows));
    EXPECT_EQ(e.panel().functionArgsTargetCell(), std::nullopt);
    EXPECT_EQ(e.sheet().rowCount(), 20);
    EXPECT_FALSE(e.functions().commitFunctionArgs());
    EXPECT_EQ(e.sheet().rowCount(), 20);
    EXPECT_TRUE(e.panel().showFunctionArgs());
}

TEST(FunctionArgs, CommitNeedsTheFirstArgumentAndKeepsInnerEmptyOnes) {
    Editor e;
    e.select("A1");
    e.functions().insertFunction(fn("SUM"));
    const quint64 generation = e.binding.editGeneration();
    EXPECT_FALSE(e.functions().commitFunctionArgs()); // Return on the grid with number1 empty
    EXPECT_EQ(e.binding.editGeneration(), generation);
    EXPECT_FALSE(e.cell("A1").hasFormula());
    EXPECT_TRUE(e.panel().showFunctionArgs());

    e.select("D4");
    // The SUM panel is still open here; inserting IF replaces its function and moves the target to
    // D4.
    e.functions().insertFunction(fn("IF"));
    // The empty middle argument must survive as ",,", or B1 would move into the second position.
    e.panel().functionArgsValues = QStringList({"A1", "", "B1"});
    EXPECT_TRUE(e.functions().commitFunctionArgs());
    EXPECT_EQ(e.cell("D4").formula(), "IF(A1,,B1)");
}

TEST(FunctionArgs, CataloguedFunctionsTheEvaluatorLacksAreOfferedAndShowTheNameError) {
    Editor e;
    e.select("A1");
    e.functions().insertFunction(fn("XNPV"));
    e.panel().functionArgsValues = QStringList({"0.1", "B1:B3", "C1:C3"});
    // Commit does not ask whether the evaluator knows the function. The formula is stored as
    // entered, and only the displayed value carries the error.
    ASSERT_TRUE(e.functions().commitFunctionArgs());
    EXPECT_EQ(e.cell("A1").formula(), "XNPV(0.1,B1:B3,C1:C3)");
    EXPECT_EQ(e.cell("A1").displayValue(), "#NAME? (XNPV)");
}

TEST(FunctionArgs, GridClicksFillTheActiveArgument) {
    Editor e;
    e.functions().functionArgsCellSelect(at("C3"), std::nullopt); // panel closed: ignored
    EXPECT_EQ(e.panel().functionArgHighlightStart(), std::nullopt);

    e.select("E1");
    e.functions().insertFunction(fn("IF"));
    e.functions().functionArgsCellSelect(at("C3"), std::nullopt);
    EXPECT_EQ(e.panel().functionArgsValues(), QStringList({"C3", "", ""}));
    // A second click replaces the argument, because the active index does not advance. The
    // reference keeps the order of the drag, D7:B3, unlike the range that insertFunction puts in
    // order.
    e.functions().functionArgsCellSelect(at("D7"), at("B3"));
    EXPECT_EQ(e.panel().functionArgsValues(), QStringList({"D7:B3", "", ""}));
    EXPECT_EQ(e.panel().functionArgsActiveIndex(), 0);
    e.panel().functionArgsActiveIndex = 2;
    e.functions().functionArgsCellSelect(at("B3"), at("B3"));
    EXPECT_EQ(e.panel().functionArgsValues(), QStringList({"D7:B3", "", "B3"}));

    e.panel().functionArgsActiveIndex = 5; // past the values: only the highlight moves
    e.functions().functionArgsCellSelect(at("A2"), at("A4"));
    EXPECT_EQ(e.panel().functionArgsValues(), QStringList({"D7:B3", "", "B3"}));
    EXPECT_EQ(e.panel().functionArgHighlightStart(), at("A2"));
    EXPECT_EQ(e.panel().functionArgHighlightEnd(), at("A4"));
}

TEST(FunctionArgs, CancelClosesAndKeepsWhatWasTyped) {
    Editor e;
    e.select("B2", "B4");
    e.functions().insertFunction(fn("SUM"));
    e.panel().functionArgsValues = QStringList({"B2:B4", "C1", ""});
    e.functions().cancelFunctionArgs();
    EXPECT_FALSE(e.panel().showFunctionArgs());
    EXPECT_EQ(e.panel().functionArgsFunction(), std::nullopt);
    EXPECT_EQ(e.panel().functionArgHighlightStart(), std::nullopt);
    EXPECT_EQ(e.panel().functionArgHighlightEnd(), std::nullopt);
    // Cancel clears the function and the highlight but leaves the values, the active index and the
    // target, whereas a successful commit empties the values and the target as well. With the
    // function gone, a later commit returns false.
    EXPECT_EQ(e.panel().functionArgsValues(), QStringList({"B2:B4", "C1", ""}));
    EXPECT_EQ(e.panel().functionArgsActiveIndex(), 1);
    EXPECT_EQ(e.panel().functionArgsTargetCell(), at("B5"));
    EXPECT_FALSE(e.functions().commitFunctionArgs()); // no function any more
}

TEST(Autocomplete, OfferedWhileEditingOrWithTheFormulaFieldFocused) {
    Editor e;
    // Lower-case "av" matches three functions, but text alone offers nothing: a focused formula
    // field or a cell being edited is needed, and either one is enough.
    e.state().editing.formulaBarText = QStringLiteral("=av");
    EXPECT_TRUE(e.functions().autocompleteSuggestions().isEmpty());
    e.state().editing.formulaBarFocused = true;
    EXPECT_EQ(e.functions().autocompleteSuggestions().size(), 3);
    e.state().editing.formulaBarFocused = false;
    e.state().editing.editingCell = at("B7");
    ASSERT_EQ(e.functions().autocompleteSuggestions().size(), 3);

    // Replaces the partial name and opens the parenthesis. The list is then empty although B7 is
    // still being edited.
    e.functions().applyAutocompleteSuggestion(fn("AVERAGE"));
    EXPECT_EQ(e.state().editing.formulaBarText(), "=AVERAGE(");
    EXPECT_TRUE(e.functions().autocompleteSuggestions().isEmpty());
}

// refString writes the two corners in the order given and does not sort them. An end equal to the
// start collapses to a single cell.
TEST(FunctionArgs, RefString) {
    EXPECT_EQ(FunctionCommands::refString(at("B3"), std::nullopt), "B3");
    EXPECT_EQ(FunctionCommands::refString(at("B3"), at("B3")), "B3");
    EXPECT_EQ(FunctionCommands::refString(at("B3"), at("D7")), "B3:D7");
    EXPECT_EQ(FunctionCommands::refString(at("C5"), at("A1")), "C5:A1");
}
