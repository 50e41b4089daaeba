/*
 * Checks the state a window starts with, how preferences pass between the settings store and the
 * state, and how a selection keeps its range while the current cell lies inside it. The selection
 * test works on one SelectionState throughout: selectInside() sets anchor, end and current cell
 * together, and clicks, extensions and steps then show which of the three survive. The rest pins
 * the text forms of addresses and dialog ids, and that a new actions object can be called before
 * anything is filled in.
 */
#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace {

// Read from an untouched fixture. The final changeCount of 0 shows that setting up the state is
// not taken for an edit of the document.
TEST(EditorState, ANewWindowStartsAtTheInitialValues) {
    EditorFixture f;
    const EditorState& s = f.state();
    EXPECT_EQ(s.selection.selectedCell(), (CellAddress{0, 0}));
    EXPECT_FALSE(s.selection.selectionEnd().has_value());
    EXPECT_EQ(s.selection.activeSheetIndex(), 0);
    EXPECT_EQ(s.editing.nameBoxText(), QStringLiteral("A1"));
    EXPECT_EQ(s.editing.formulaMode(), FormulaEntryMode::None);
    EXPECT_EQ(s.view.zoomLevel(), 1.0);
    EXPECT_EQ(s.view.selectedFont(), QStringLiteral("monospace")); // the preferences' fallback family
    EXPECT_EQ(s.view.gridLineColorHex(), QStringLiteral("D2D2D7"));
    EXPECT_TRUE(s.view.toolbarFadeEnabled());
    EXPECT_EQ(s.view.windowWidth(), 1200);
    EXPECT_EQ(s.conditionalFormat.cfFillColor(), QStringLiteral("FFCCCC"));
    EXPECT_EQ(s.conditionalFormat.cfRuleType(), QStringLiteral("greaterThan"));
    EXPECT_EQ(s.sort.sortKey1Col(), 0);
    EXPECT_EQ(s.sort.sortKey2Col(), -1);
    EXPECT_TRUE(s.sort.sortHasHeader());
    EXPECT_EQ(s.charts.chartDragOffset(), QSizeF(0, 0));
    EXPECT_EQ(s.functions.functionCategory(), FunctionCategory::All);
    EXPECT_FALSE(s.dialogs.presentedSheet().has_value());
    EXPECT_FALSE(s.editing.isTyping());
    EXPECT_EQ(EditorState::defaultColumnWidth, 100);
    EXPECT_EQ(EditorState::baseCellHeight, 24);
    EXPECT_EQ(EditorState::baseRowHeaderWidth, 50);
    EXPECT_EQ(EditorState::toolbarCollapseWidth, 900);
    EXPECT_EQ(f.doc().changeCount, 0);
}

TEST(EditorState, StoredPreferencesAreReadAndWrittenBack) {
    EditorFixture f;
    // The values go into the store directly, and reloadPreferences() brings them into the state.
    // The other direction needs no such call: assigning the property already updates the store.
    f.settings.setValue("gridLineColorHex", "112233");
    f.settings.setValue("fadeToolbarWhileTyping", false);
    f.state().reloadPreferences();
    EXPECT_EQ(f.state().view.gridLineColorHex(), QStringLiteral("112233"));
    EXPECT_FALSE(f.state().view.toolbarFadeEnabled());

    f.state().view.gridLineColorHex = QStringLiteral("ABCDEF");
    EXPECT_EQ(f.settings.value("gridLineColorHex").toString(), QStringLiteral("ABCDEF"));
}

// The current cell inside a range (a match found in it) keeps the whole
// range selected for every command; at a corner it is the plain selection of
// that corner and the one opposite. A click, or the old corners selected
// again later, leave no trace of it; extending grows the range from its anchor.
TEST(EditorState, ACurrentCellInsideARangeKeepsTheRange) {
    // 30 rows leave room below B20, so the extension to row 21 further down stays on the sheet.
    EditorFixture f(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("S"), 30, 6)}));
    SelectionState& s = f.state().selection;
    const auto at = [](const char* ref) { return addressOf(ref); };
    const auto selectInside = [&](const char* anchor, const char* end, const char* current) {
        auto action = f.state().action();
        s.selectInside(at(anchor), at(end), at(current));
    };
    // QRect built from two points includes both corners, with columns as x and rows as y, so its
    // width and height count cells: B2:B20 is (1, 1, 1, 19). No range gives the null QRect, which
    // the checks below compare with QRect().
    const auto range = [&]() -> QRect {
        const std::optional<SelectionRange> r = f.editor.access().selectionRange();
        return r ? QRect(QPoint(r->minCol, r->minRow), QPoint(r->maxCol, r->maxRow)) : QRect();
    };

    selectInside("B2", "B20", "B5");
    EXPECT_EQ(s.selectedCell(), at("B5"));
    EXPECT_EQ(s.anchor(), at("B2"));
    EXPECT_EQ(range(), QRect(1, 1, 1, 19));
    int visited = 0;
    // Rows 2 to 20 make 19 cells. The current cell B5 is one of them and must not be visited a
    // second time or left out.
    f.editor.access().forEachSelectedCell([&](int, int) { ++visited; });
    EXPECT_EQ(visited, 19);

    struct Corner {
        const char* anchor;
        const char* end;
        const char* current;
        OptionalAddress selected;
        OptionalAddress selectionEnd;
    };
    // With the current cell at a corner, the end becomes the corner diagonally opposite: D2 in
    // B2:D20 pairs with B20. A range of one cell has no end at all.
    const Corner corners[] = {
        {"B2", "D20", "B2", at("B2"), at("D20")}, // the anchor: as before
        {"B2", "D20", "D20", at("D20"), at("B2")},
        {"B2", "D20", "D2", at("D2"), at("B20")},
        {"B2", "B2", "B2", at("B2"), std::nullopt},
        {"B2", "B20", "E5", at("E5"), std::nullopt}, // outside: the cell alone
    };
    for (const Corner& c : corners) {
        SCOPED_TRACE(c.current);
        selectInside(c.anchor, c.end, c.current);
        EXPECT_EQ(s.selectedCell(), c.selected);
        EXPECT_EQ(s.selectionEnd(), c.selectionEnd);
        EXPECT_EQ(s.anchor(), c.selected);
        EXPECT_FALSE(s.innerCurrent());
    }

    // A click clears the range; the end selected again spans from the click.
    selectInside("B2", "B20", "B5");
    {
        auto action = f.state().action();
        // Written to the two fields directly, not through selectInside(), as a click does it.
        s.selectedCell = at("B7");
        s.selectionEnd = std::nullopt;
    }
    EXPECT_FALSE(s.innerCurrent());
    EXPECT_EQ(range(), QRect());
    {
        auto action = f.state().action();
        // B5 and B20 are the pair stored while B5 was the inner cell. If the old anchor B2 were
        // still remembered, the range would have 19 rows; it must have 16, rows 5 to 20.
        s.selectedCell = at("B5");
        s.selectionEnd = at("B20");
    }
    EXPECT_EQ(s.anchor(), at("B5"));
    EXPECT_EQ(range(), QRect(1, 4, 1, 16));

    // Shift+Down grows the range at its end; the current cell goes back to the anchor.
    selectInside("B2", "B20", "B5");
    // The end moves from B20 to B21, so the range from the anchor B2 now has 20 rows.
    f.editor.navigation().extendSelection(0, 1);
    EXPECT_EQ(s.selectedCell(), at("B2"));
    EXPECT_EQ(range(), QRect(1, 1, 1, 20));
    // A step moves on from the current cell and drops the range.
    selectInside("B2", "B20", "B5");
    // Counted from the anchor the step would land on B3; it must start from the current cell B5
    // and give B6.
    f.editor.navigation().moveSelection(0, 1);
    EXPECT_EQ(s.selectedCell(), at("B6"));
    EXPECT_EQ(range(), QRect());
}

TEST(EditorState, AddressLabelsAndDialogIds) {
    EXPECT_EQ((CellAddress{0, 0}).label(), QStringLiteral("A1"));
    EXPECT_EQ((CellAddress{2, 4}).label(), QStringLiteral("C5"));
    // Addresses are column first and count from 0. Column 27 is the 28th, which is AB (26 + 2),
    // and row 9 shows as 10.
    EXPECT_EQ((CellAddress{27, 9}).label(), QStringLiteral("AB10"));
    EXPECT_EQ(presentedSheetId(PresentedSheet::ColumnWidth), QStringLiteral("columnWidth"));
    EXPECT_EQ(presentedSheetId(PresentedSheet::ExportPDF), QStringLiteral("exportPDF"));
    EXPECT_EQ(presentedSheetId(PresentedSheet::MacroEditor), QStringLiteral("macroEditor"));
}

TEST(EditorState, ANewActionsObjectDoesNothing) {
    LumeraEditorActions a;
    // Calling an empty std::function throws std::bad_function_call, so each slot has to start with
    // a callable that does nothing. The list copies the slots that fit void(); those that take
    // arguments are called one by one after it.
    for (const auto& call : std::initializer_list<std::function<void()>>{
             a.toggleFind, a.zoomIn, a.zoomOut, a.zoomActual, a.insertChart, a.exportPDF, a.printSheet,
             a.showConditionalFormatting, a.openNameManager, a.openGoalSeek, a.openProtectSheet,
             a.openRemoveDuplicates, a.openTextToColumns, a.openSparkline, a.openSubtotals,
             a.openWorkbookProtect, a.openDataConsolidation, a.openPivotTable, a.openScenarioManager,
             a.openSolver, a.openMacroEditor, a.openInsertFunction, a.insertAutoSum, a.insertRowAbove,
             a.insertColumnLeft, a.deleteRow, a.deleteColumn, a.mergeCells, a.sortAscending,
             a.sortDescending, a.toggleAutoFilter, a.toggleFreezePanes, a.formatNumber, a.formatCurrency,
             a.formatPercentage, a.toggleBold, a.toggleItalic, a.toggleUnderline, a.toggleStrikethrough,
             a.increaseDecimal, a.decreaseDecimal, a.showCustomNumberFormat, a.cutCell, a.copyCell,
             a.pasteCell, a.toggleFormatPainter, a.toggleWrapText, a.selectAll, a.fillDown, a.fillRight,
             a.pasteSpecial})
        call();
    a.setAlignment(CellAlignment::Center);
    a.setNumberFormatById(2, QStringLiteral("0.00"));
    a.setBordersStyle(BorderStyle::All);
    a.setFillColorForSelection(QStringLiteral("FF0000"));
    a.setTextColorForSelection(std::nullopt);
    a.setFontSize(12);
}

} // namespace
