#include "editor/DecimalStep.h"
#include "editor/EditorActionTable.h"
#include "model/RowFilter.h"
#include "EditorFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

CellAddress at(const char* ref) {
    const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
    return {p->col, p->row};
}

struct Editor : EditorFixture {
    explicit Editor(int rows = 10, int cols = 6)
        : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), rows, cols)})) {
        EditorActionTable::fill(state().editorActions, editor); // as a window's first show does
    }
    void set(const char* ref, const char* text) { editor.values().setCellValue(at(ref), QString::fromUtf8(text)); }
    const Cell& cell(const char* ref) const {
        const CellAddress a = at(ref);
        return sheet().cellAt(a.row, a.col);
    }
    const CellFormat& fmt(const char* ref) const { return cell(ref).format(); }
    void select(const char* from, const char* to = nullptr) {
        state().selection.selectedCell = at(from);
        state().selection.selectionEnd = to ? OptionalAddress(at(to)) : OptionalAddress();
    }
    FormatCommands& formats() { return editor.formats(); }
    void protect() {
        binding.modify([](LumeraDocument& d) { d.sheets[0].isProtected = true; });
    }
};

TEST(FormatCommands, ToggleInvertsEachCellAndUndoRestoresFormatsOnly) {
    Editor f;
    f.set("A1", "1");
    f.set("A2", "x");
    f.select("A1");
    f.formats().toggleBold();
    f.select("A1", "A2");
    f.formats().toggleBold();
    EXPECT_FALSE(f.fmt("A1").isBold);
    EXPECT_TRUE(f.fmt("A2").isBold);
    // A value typed after the command survives its undo.
    f.editor.values().setCellValue(at("A3"), QStringLiteral("kept"));
    const auto steps = f.undo.done;
    f.binding.modify([](LumeraDocument& d) { d.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("7")); });
    f.undo.undo(); // the A3 commit
    f.undo.undo(); // "Bold"
    EXPECT_EQ(f.undo.steps[steps - 2]->actionName(), QStringLiteral("Bold"));
    EXPECT_TRUE(f.fmt("A1").isBold);
    EXPECT_FALSE(f.fmt("A2").isBold);
    EXPECT_EQ(f.cell("A1").value(), QStringLiteral("7"));
    EXPECT_EQ(f.cell("A2").value(), QStringLiteral("x"));
    f.undo.redo();
    EXPECT_FALSE(f.fmt("A1").isBold);
    EXPECT_TRUE(f.fmt("A2").isBold);
}

TEST(FormatCommands, BordersTouchOnlySelectedCells) {
    Editor f;
    f.select("B2", "C3");
    f.formats().setBorders(BorderStyle::All);
    f.formats().setBorders(BorderStyle::Outside);
    auto edges = [&](const char* ref) {
        const CellFormat& c = f.fmt(ref);
        return QString("%1%2%3%4").arg(c.borderTop).arg(c.borderBottom).arg(c.borderLeft).arg(c.borderRight);
    };
    EXPECT_EQ(edges("B2"), QStringLiteral("1010"));
    EXPECT_EQ(edges("C2"), QStringLiteral("1001"));
    EXPECT_EQ(edges("B3"), QStringLiteral("0110"));
    EXPECT_EQ(edges("C3"), QStringLiteral("0101"));
    EXPECT_EQ(edges("B1"), QStringLiteral("0000"));

    f.formats().setBorders(BorderStyle::ThickBottom);
    EXPECT_TRUE(f.fmt("B3").borderThickBottom);
    EXPECT_FALSE(f.fmt("B3").borderBottom);
    EXPECT_FALSE(f.fmt("B2").borderThickBottom);
    EXPECT_TRUE(f.fmt("B2").borderTop);
    f.formats().setBorders(BorderStyle::None);
    EXPECT_EQ(edges("B2"), QStringLiteral("0000"));
    EXPECT_FALSE(f.fmt("C3").borderThickBottom);
    f.undo.undo();
    EXPECT_TRUE(f.fmt("C3").borderThickBottom);
}

TEST(DecimalStep, AddsOrRemovesADigitAtTheEndOfThePlaceholders) {
    struct Case { std::optional<QString> code; QString up; std::optional<QString> down; };
    const Case cases[] = {
        {std::nullopt, "0.0", QString("0.0")},
        {QString("General"), "0.0", std::nullopt},
        {QString("0"), "0.0", std::nullopt},
        {QString("0.00"), "0.000", QString("0.0")},
        {QString("0.0"), "0.00", QString("0")},
        {QString("$#,##0.00"), "$#,##0.000", QString("$#,##0.0")},
        {QString("0.00%"), "0.000%", QString("0.0%")},
        {QString("0%"), "0.0%", std::nullopt},
        {QString("0."), "0.0", std::nullopt},
        {QString("0.00E+00"), "0.000E+00", QString("0.0E+00")},
        {QString("0.0\"kg\""), "0.00\"kg\"", QString("0\"kg\"")},
        {QString("#,##0.00;[Red]-#,##0.00"), "#,##0.000;[Red]-#,##0.000", QString("#,##0.0;[Red]-#,##0.0")},
        {QString("@"), "@", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.value_or("(none)").toStdString());
        EXPECT_EQ(DecimalStep::increased(c.code), c.up);
        EXPECT_EQ(DecimalStep::decreased(c.code), c.down);
    }
}

TEST(FormatCommands, DecimalStepsChangeCodeAndIdentifierOfNumbersOnly) {
    Editor f;
    f.set("A1", "3.14159");
    f.set("A2", "12,5");
    f.set("A3", "=A1*2");
    f.select("A1", "A3");
    f.formats().increaseDecimal();
    EXPECT_EQ(f.fmt("A1").numberFormat, QStringLiteral("0.0"));
    EXPECT_EQ(f.fmt("A1").numberFormatId, 2);
    EXPECT_EQ(f.cell("A1").displayValue(), QStringLiteral("3.14159"));
    EXPECT_EQ(f.fmt("A2").numberFormat, std::nullopt);
    EXPECT_EQ(f.fmt("A3").numberFormat, QStringLiteral("0.0"));

    f.formats().setNumberFormat(10, QStringLiteral("0.00%"));
    EXPECT_EQ(f.fmt("A2").numberFormatId, 10); // every cell, numbers or not
    f.formats().increaseDecimal();
    EXPECT_EQ(f.fmt("A1").numberFormat, QStringLiteral("0.000%"));
    EXPECT_EQ(f.fmt("A1").numberFormatId, 10);
    f.undo.undo();
    EXPECT_EQ(f.fmt("A1").numberFormat, QStringLiteral("0.00%"));
}

TEST(FormatCommands, ClearingKeepsContentLockAndMerges) {
    Editor f;
    f.set("A1", "3.5");
    f.set("A2", "=A1*2");
    f.select("A1", "A2");
    f.formats().toggleBold();
    f.formats().setFillColor(QStringLiteral("FFFF00"));
    f.formats().setBorders(BorderStyle::All);
    f.binding.modify([](LumeraDocument& d) {
        d.sheets[0].cellPtr(0, 0)->editFormat([](CellFormat& c) { c.isLocked = false; });
    });
    f.formats().toggleMergeCells();
    f.formats().clearFormatting();
    EXPECT_EQ(f.cell("A1").value(), QStringLiteral("3.5"));
    EXPECT_EQ(f.cell("A2").displayValue(), QStringLiteral("7"));
    EXPECT_FALSE(f.fmt("A1").isLocked);
    CellFormat plain;
    plain.isLocked = false;
    EXPECT_EQ(f.fmt("A1"), plain);
    EXPECT_EQ(f.fmt("A2"), CellFormat());
    EXPECT_EQ(f.sheet().mergedRegions.size(), 1);

    f.formats().setFillColor(QStringLiteral("FF0000"));
    const size_t before = f.undo.done;
    f.formats().clearAll();
    EXPECT_EQ(f.undo.done, before + 1);
    EXPECT_EQ(f.undo.steps.back()->actionName(), QStringLiteral("Clear All"));
    EXPECT_TRUE(f.cell("A1").isEmpty());
    EXPECT_FALSE(f.cell("A2").hasFormula());
    EXPECT_EQ(f.fmt("A1").fillColor, std::nullopt);
    f.undo.undo();
    EXPECT_EQ(f.cell("A1").value(), QStringLiteral("3.5"));
    EXPECT_EQ(f.cell("A2").displayValue(), QStringLiteral("7"));
    EXPECT_EQ(f.fmt("A1").fillColor, QStringLiteral("FF0000"));
}

// Empty cells take a format up to a whole column of them; past that only the
// cells that hold something do, the window is told why, and commands that
// leave empty cells alone never visit them.
TEST(FormatCommands, AHugeSelectionIsFormattedWhereItHoldsSomething) {
    Editor f(2000, 1000); // 2,000,000 cells
    f.set("A2", "1");
    f.set("ALL2000", "end");
    f.select("A2", "ALL2000"); // not whole columns: row 1 is left out
    f.formats().toggleBold();
    EXPECT_TRUE(f.fmt("A2").isBold);
    EXPECT_TRUE(f.fmt("ALL2000").isBold);
    EXPECT_FALSE(f.fmt("B3").isBold);
    EXPECT_TRUE(f.sheet().columnFormats.isEmpty());
    EXPECT_TRUE(f.state().dialogs.commandRefusal().contains(QStringLiteral("too large")));
    // Nothing written to the empty cells: the grid stays as sparse as it was.
    int stored = 0;
    f.sheet().forEachStoredCell([&](int, int, const Cell&) { ++stored; });
    EXPECT_EQ(stored, 2);

    f.select("B2", "C3"); // a small block: its empty cells take the format
    f.formats().setFillColor(QStringLiteral("FFFF00"));
    EXPECT_EQ(f.fmt("C3").fillColor, QStringLiteral("FFFF00"));
    f.select("A2", "ALL2000");
    {
        auto action = f.state().action();
        f.state().dialogs.commandRefusal = QString();
    }
    f.formats().clearFormatting(); // empty cells have nothing to clear: no word about them
    EXPECT_FALSE(f.fmt("ALL2000").isBold);
    EXPECT_EQ(f.fmt("C3").fillColor, std::nullopt);
    EXPECT_TRUE(f.state().dialogs.commandRefusal().isEmpty());
}

// Whole columns selected take a column format: every row of them shows it,
// however far the sheet grows, and no cell is made for it. A cell's own
// format comes first, and takes the same edit.
TEST(FormatCommands, WholeColumnsTakeAColumnFormatThatCellsWithoutOneShow) {
    Editor f; // 10 rows
    f.set("B2", "5");
    f.select("B3");
    f.formats().toggleItalic();
    f.formats().setFillColor(QStringLiteral("00FF00"));
    int stored = 0;
    f.sheet().forEachStoredCell([&](int, int, const Cell&) { ++stored; });

    const size_t steps = f.undo.done;
    f.select("B1", "C10");
    f.formats().setFillColor(QStringLiteral("FFFF00"));
    f.formats().toggleBold();
    EXPECT_EQ(f.undo.done, steps + 2);
    int after = 0;
    f.sheet().forEachStoredCell([&](int, int, const Cell&) { ++after; });
    EXPECT_EQ(after, stored);
    f.set("C8", "typed");
    f.binding.modify([](LumeraDocument& d) { d.sheets[0].ensureSize(5000, 6); });

    struct Case { const char* ref; const char* fill; bool bold; bool italic; };
    const Case cases[] = {
        {"B2", "FFFF00", true, false},   // a value without a format: its column's
        {"B3", "FFFF00", true, true},    // its own, with the column's edits over it
        {"B7", "FFFF00", true, false},   // empty
        {"C8", "FFFF00", true, false},   // typed after
        {"C5000", "FFFF00", true, false}, // a row laid out later
        {"A1", "", false, false},
        {"D2", "", false, false},
    };
    const auto check = [&](const Case& c, const char* ref) {
        SCOPED_TRACE(ref);
        const CellAddress a = at(ref);
        const CellFormat& shown = f.sheet().formatAt(a.row, a.col);
        EXPECT_EQ(shown.fillColor.value_or(QString()), QString::fromLatin1(c.fill));
        EXPECT_EQ(shown.isBold, c.bold);
        EXPECT_EQ(shown.isItalic, c.italic);
    };
    for (const Case& c : cases)
        check(c, c.ref);
    // The format bar shows the column's look.
    f.select("C9");
    EXPECT_TRUE(f.editor.access().currentCellFormatSnapshot().isBold);

    // A column inserted before them moves their format along.
    f.select("A1");
    f.editor.rowsAndColumns().insertColumnLeft();
    const char* moved[] = {"C2", "C3", "C7", "D8", "D5000", "B1", "E2"};
    for (size_t i = 0; i < std::size(cases); ++i)
        check(cases[i], moved[i]);

    // Clearing the columns' formats leaves them with none.
    f.select("C1", "D5000");
    f.formats().clearFormatting();
    EXPECT_TRUE(f.sheet().columnFormats.isEmpty());
    EXPECT_EQ(f.sheet().formatAt(2, 2), CellFormat());
    f.undo.undo(); // Clear Formatting
    EXPECT_TRUE(f.sheet().formatAt(2, 2).isBold);
    f.undo.undo(); // the inserted column
    f.undo.undo(); // C8
    f.undo.undo(); // Bold
    EXPECT_FALSE(f.fmt("B3").isBold);
    EXPECT_FALSE(f.sheet().formatAt(6, 1).isBold);
    f.undo.undo(); // Fill Color
    EXPECT_TRUE(f.sheet().columnFormats.isEmpty());
    EXPECT_EQ(f.fmt("B3").fillColor, QStringLiteral("00FF00"));
    EXPECT_FALSE(f.fmt("B3").isBold);
}

// A cell given a look of its own keeps it over its column's, the plain look
// included: each entry point that sets a look makes a cell of a bold date
// column plain, and a command that changes nothing records no step.
TEST(FormatCommands, ACellOfAFormattedColumnCanBeMadePlain) {
    Editor f; // 10 rows, 6 columns
    for (const char* ref : {"A3", "B3", "B4", "B5", "B6", "B7", "B8", "B9"})
        f.set(ref, "45000");
    f.select("B1", "B10"); // the header of column B clicked
    f.formats().toggleBold();
    f.formats().setNumberFormat(14, QStringLiteral("m/d/yyyy"));
    const auto shown = [&](const char* ref) {
        const CellAddress a = at(ref);
        return f.sheet().formatAt(a.row, a.col);
    };
    ASSERT_TRUE(shown("B5").isBold);

    struct Case { const char* from; const char* to; std::function<void()> command; const char* cell; bool bold; bool date; };
    const Case cases[] = {
        {"B5", nullptr, [&] { f.formats().toggleBold(); }, "B5", false, true},                 // one cell, Ctrl+B
        {"B6", nullptr, [&] { f.formats().clearFormatting(); }, "B6", false, false},           // Clear Formatting
        {"B7", nullptr, [&] { f.formats().setNumberFormat(0, QString()); }, "B7", true, false}, // General
        {"B8", "B9", [&] { f.formats().toggleBold(); }, "B9", false, true},                    // part of the column
        {"A3", "F3", [&] { f.formats().toggleBold(); }, "B3", false, true},                    // a whole row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        f.select(c.from, c.to);
        const size_t steps = f.undo.done;
        c.command();
        EXPECT_EQ(f.undo.done, steps + 1);
        EXPECT_EQ(shown(c.cell).isBold, c.bold);
        EXPECT_EQ(shown(c.cell).numberFormatId == 14, c.date);
    }
    EXPECT_TRUE(shown("A3").isBold); // the row's other cells were plain
    // The plain look stays through a new value, and clearing it again changes nothing.
    f.set("B6", "7");
    EXPECT_EQ(shown("B6"), CellFormat());
    f.select("B6");
    const size_t steps = f.undo.done;
    f.formats().clearFormatting();
    EXPECT_EQ(f.undo.done, steps);

    // Copied, the plain look is pasted as its own; so is it by paste special.
    f.select("B6");
    f.editor.clipboard().copyCell();
    f.select("B10");
    f.editor.clipboard().pasteCell();
    EXPECT_EQ(shown("B10"), CellFormat());
    f.select("B4");
    f.editor.pasteSpecial().pasteSpecial(PasteSpecialMode::Formatting);
    EXPECT_FALSE(shown("B4").isBold);
    EXPECT_EQ(f.cell("B4").value(), QStringLiteral("45000"));

    // Undo gives the cell back its column's look; bolding the column again
    // leaves the plain cells their own look, inverted as a toggle does.
    f.undo.undo(); // paste special
    f.undo.undo(); // paste
    EXPECT_TRUE(shown("B4").isBold);
    EXPECT_TRUE(shown("B10").isBold);
    f.select("B1", "B10");
    f.formats().toggleBold();
    EXPECT_FALSE(shown("B4").isBold);
    EXPECT_TRUE(shown("B5").isBold);
}

// The whole sheet selected (Ctrl+A) is every column, also those past the
// laid-out ones: a cell typed there later shows the format too; one undo step
// takes it back.
TEST(FormatCommands, TheWholeSheetSelectedFormatsEveryColumn) {
    Editor f; // 10 rows, 6 columns
    f.set("B2", "5");
    f.editor.navigation().selectAll();
    const size_t steps = f.undo.done;
    f.formats().toggleBold();
    EXPECT_EQ(f.undo.done, steps + 1);
    f.select("AB10");
    f.set("AB10", "9");
    for (const char* ref : {"B2", "F10", "AB10", "XFD1"}) {
        const CellAddress a = at(ref);
        EXPECT_TRUE(f.sheet().formatAt(a.row, a.col).isBold) << ref;
    }
    f.undo.undo(); // AB10
    f.undo.undo(); // Bold
    EXPECT_TRUE(f.sheet().columnFormats.isEmpty());
    EXPECT_FALSE(f.fmt("B2").isBold);
    // Whole columns alone stay those columns.
    f.select("B1", "C10");
    f.formats().toggleBold();
    EXPECT_FALSE(f.sheet().formatAt(0, 3).isBold);
}

// Clear All, like Delete, leaves the rows the auto filter hides as they are.
TEST(FormatCommands, ClearAllLeavesTheRowsAFilterHides) {
    Editor f;
    const char* regions[] = {"Region", "East", "West", "East"};
    for (int r = 0; r < 4; ++r) {
        f.editor.values().setCellValue(CellAddress{0, r}, QString::fromLatin1(regions[r]));
        f.editor.values().setCellValue(CellAddress{1, r}, QString::number(r));
    }
    {
        auto action = f.state().action();
        f.state().view.autoFilterEnabled = true;
        f.state().view.autoFilterSheetId = f.sheet().id;
        f.state().view.autoFilterValues = QMap<int, QSet<QString>>{{0, {RowFilter::keyOf(QStringLiteral("East"))}}};
    }
    f.select("A2", "B4");
    f.formats().clearAll();
    EXPECT_TRUE(f.cell("A2").isEmpty());
    EXPECT_EQ(f.cell("A3").value(), QStringLiteral("West"));
    EXPECT_EQ(f.cell("B3").value(), QStringLiteral("2"));
    EXPECT_TRUE(f.cell("B4").isEmpty());
}

TEST(FormatCommands, MergeTogglesAndUndoes) {
    Editor f;
    f.binding.modify([](LumeraDocument& d) {
        d.sheets[0].mergedRegions = {{2, 2, 3, 3}, {4, 4, 5, 5}}; // C3:D4, E5:F6
    });
    f.set("C3", "covered");
    f.select("B2", "C3");
    f.formats().toggleMergeCells();
    const QList<MergedRegion> merged{{4, 4, 5, 5}, {1, 1, 2, 2}};
    EXPECT_EQ(f.sheet().mergedRegions, merged);
    EXPECT_EQ(f.cell("C3").value(), QStringLiteral("covered"));
    f.formats().toggleMergeCells();
    EXPECT_EQ(f.sheet().mergedRegions, QList<MergedRegion>({{4, 4, 5, 5}}));
    f.undo.undo();
    EXPECT_EQ(f.sheet().mergedRegions, merged);
    f.undo.undo();
    EXPECT_EQ(f.sheet().mergedRegions.size(), 2);
    EXPECT_EQ(f.sheet().mergedRegions.front(), (MergedRegion{2, 2, 3, 3}));
}

TEST(FormatCommands, ProtectedSheetRefusesFormattingOverLockedCellsUnlessAllowed) {
    Editor f;
    f.binding.modify([](LumeraDocument& d) {
        d.sheets[0].cellPtr(0, 1)->editFormat([](CellFormat& c) { c.isLocked = false; });
    });
    f.protect();
    f.select("A1", "B1");
    const size_t steps = f.undo.done;
    f.formats().toggleBold();
    f.formats().toggleMergeCells();
    f.formats().setBorders(BorderStyle::All);
    EXPECT_FALSE(f.fmt("B1").isBold);
    EXPECT_TRUE(f.sheet().mergedRegions.isEmpty());
    EXPECT_EQ(f.undo.done, steps);

    f.select("B1");
    f.formats().toggleBold();
    EXPECT_TRUE(f.fmt("B1").isBold);
    f.binding.modify([](LumeraDocument& d) { d.sheets[0].protectionOptions.allowFormatCells = true; });
    f.select("A1", "B1");
    f.formats().toggleItalic();
    EXPECT_TRUE(f.fmt("A1").isItalic);
}

TEST(FormatCommands, EditorActionsRunTheCommands) {
    Editor f;
    f.select("A1");
    f.state().editorActions.toggleBold();
    f.state().editorActions.formatCurrency();
    f.state().editorActions.setTextColorForSelection(QStringLiteral("00FF00"));
    EXPECT_TRUE(f.fmt("A1").isBold);
    EXPECT_EQ(f.fmt("A1").numberFormatId, 44);
    EXPECT_EQ(f.fmt("A1").fontColor, QStringLiteral("00FF00"));
}

} // namespace

namespace {

TEST(FillCommands, FillDownAndRightMoveRelativeReferencesInOneStep) {
    Editor f;
    f.set("B1", "1");
    f.set("B2", "2");
    f.set("B3", "3");
    f.set("B4", "4");
    f.set("A1", "=B1+$B$1");
    f.select("A1", "A4");
    const size_t steps = f.undo.done;
    f.state().editorActions.fillDown();
    EXPECT_EQ(f.cell("A2").formula(), QStringLiteral("B2+$B$1"));
    EXPECT_EQ(f.cell("A4").formula(), QStringLiteral("B4+$B$1"));
    EXPECT_EQ(f.cell("A4").displayValue(), QStringLiteral("5"));
    EXPECT_EQ(f.undo.done, steps + 1);
    f.undo.undo();
    EXPECT_TRUE(f.cell("A4").isEmpty());

    f.set("C1", "word");
    f.select("C1", "E2");
    f.editor.fills().fillRight();
    EXPECT_EQ(f.cell("E1").value(), QStringLiteral("word"));
    EXPECT_TRUE(f.cell("E2").isEmpty());

    f.binding.modify([](LumeraDocument& d) { d.sheets[0].isProtected = true; });
    f.select("C1", "C3");
    f.editor.fills().fillDown();
    EXPECT_TRUE(f.cell("C2").isEmpty());
}

TEST(PaneCommands, FreezeTogglesFromTheCurrentCellAndUndoes) {
    Editor f;
    f.select("B2");
    f.editor.panes().toggleFreezePanes();
    EXPECT_EQ(std::pair(f.sheet().frozenRows, f.sheet().frozenColumns), std::pair(1, 1));
    f.editor.panes().toggleFreezePanes();
    EXPECT_EQ(std::pair(f.sheet().frozenRows, f.sheet().frozenColumns), std::pair(0, 0));
    f.select("A1");
    f.editor.panes().toggleFreezePanes();
    EXPECT_EQ(std::pair(f.sheet().frozenRows, f.sheet().frozenColumns), std::pair(1, 0));
    f.undo.undo();
    EXPECT_EQ(f.sheet().frozenRows, 0);
    f.undo.undo();
    EXPECT_EQ(f.sheet().frozenColumns, 1);

    f.state().view.autoFilterValues = QMap<int, QSet<QString>>{{0, {QStringLiteral("x")}}};
    f.state().view.autoFilterEnabled = true;
    f.state().view.autoFilterSheetId = f.sheet().id;
    f.editor.panes().toggleAutoFilter();
    EXPECT_FALSE(f.state().view.autoFilterEnabled());
    EXPECT_TRUE(f.state().view.autoFilterValues().isEmpty());
    f.binding.modify([](LumeraDocument& d) { d.sheets[0].isProtected = true; });
    f.editor.panes().toggleAutoFilter();
    EXPECT_FALSE(f.state().view.autoFilterEnabled());
}

} // namespace

namespace {

TEST(FillCommands, AutoSumSumsTheNumbersAboveOrTheSelectedBlock) {
    Editor f;
    f.set("A1", "word");
    f.set("A2", "1");
    f.set("A3", "2");
    f.set("A4", "3");
    f.select("A5");
    f.editor.fills().insertAutoSum();
    EXPECT_EQ(f.cell("A5").formula(), QStringLiteral("SUM(A2:A4)"));
    EXPECT_EQ(f.cell("A5").displayValue(), QStringLiteral("6"));
    EXPECT_EQ(f.state().editing.formulaBarText(), QStringLiteral("=SUM(A2:A4)"));

    f.select("A2");
    f.editor.fills().insertAutoSum(); // a word above: nothing
    EXPECT_EQ(f.cell("A2").value(), QStringLiteral("1"));

    f.select("B2", "C10");
    f.editor.fills().insertAutoSum(); // grows the sheet to reach B11
    EXPECT_EQ(f.cell("B11").formula(), QStringLiteral("SUM(B2:C10)"));
    EXPECT_EQ(f.state().selection.selectedCell(), OptionalAddress(at("B11")));
    EXPECT_FALSE(f.state().selection.selectionEnd());
}

} // namespace
