#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace {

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
    f.settings.setValue("gridLineColorHex", "112233");
    f.settings.setValue("fadeToolbarWhileTyping", false);
    f.state().reloadPreferences();
    EXPECT_EQ(f.state().view.gridLineColorHex(), QStringLiteral("112233"));
    EXPECT_FALSE(f.state().view.toolbarFadeEnabled());

    f.state().view.gridLineColorHex = QStringLiteral("ABCDEF");
    EXPECT_EQ(f.settings.value("gridLineColorHex").toString(), QStringLiteral("ABCDEF"));
}

TEST(EditorState, AddressLabelsAndDialogIds) {
    EXPECT_EQ((CellAddress{0, 0}).label(), QStringLiteral("A1"));
    EXPECT_EQ((CellAddress{2, 4}).label(), QStringLiteral("C5"));
    EXPECT_EQ((CellAddress{27, 9}).label(), QStringLiteral("AB10"));
    EXPECT_EQ(presentedSheetId(PresentedSheet::ColumnWidth), QStringLiteral("columnWidth"));
    EXPECT_EQ(presentedSheetId(PresentedSheet::ExportPDF), QStringLiteral("exportPDF"));
    EXPECT_EQ(presentedSheetId(PresentedSheet::MacroEditor), QStringLiteral("macroEditor"));
}

TEST(EditorState, ANewActionsObjectDoesNothing) {
    LumeraEditorActions a;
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
