/*
 * Wires the window's action callbacks to the editor by building each one from small wrappers. One
 * wrapper ends the open cell entry and stops if that is refused, another runs a state change
 * inside an action, and a third combines both to present a dialog. Callbacks that go straight to
 * an editor operation add no action of their own. The callbacks keep plain pointers to the editor
 * and its state, so both must outlive any use of the filled actions.
 */
#include "editor/EditorActionTable.h"

#include "editor/EditorOperations.h"
#include "editor/EditorState.h"
#include "editor/LumeraEditorActions.h"

#include <algorithm>

namespace EditorActionTable {

void fill(LumeraEditorActions& a, EditorOperations& editor) {
    EditorOperations* e = &editor;
    EditorState* s = &editor.state();
    // A command that leaves the cell being typed in, writes cells or opens a
    // dialog ends that entry first, and does nothing when it is refused.
    // Formatting, zoom and Insert Function leave the entry open: they change
    // no cell's content and the field stays on its cell.
    const auto ended = [e](auto body) {
        // The body is captured by value because the callback runs long after fill() has returned.
        // On a refused entry it just returns, and the caller is not told that nothing happened.
        return [e, body](auto... args) {
            if (e->endEntry())
                body(args...);
        };
    };
    // The action object lives until the body is done, so property changes made in the body belong
    // to one action and their notifications follow it. Without the named local it would end before
    // the body ran.
    const auto change = [s](auto body) {
        return [s, body] {
            auto action = s->action();
            body(*s);
        };
    };
    // The order of the wrappers matters: the entry is ended before the action for the dialog
    // begins, so a refused entry starts no action and leaves presentedSheet as it was. All dialogs
    // share that one property, so opening one replaces the value set by another.
    const auto opener = [&](PresentedSheet sheet) {
        return ended(change([sheet](EditorState& st) { st.dialogs.presentedSheet = sheet; }));
    };

    a.toggleFind = ended(change([](EditorState& st) { st.find.showFindBar = !st.find.showFindBar(); }));
    // Steps are not rounded: ten steps in from 1.0 give 2.000000000000001.
    a.zoomIn = change(
        [](EditorState& st) { st.view.zoomLevel = std::min(st.view.zoomLevel() + zoomStep, maximumZoom); });
    // The bound cuts the last step short: from 0.3 a step out gives 0.25, not 0.2, and a step back
    // in then gives 0.35.
    a.zoomOut = change(
        [](EditorState& st) { st.view.zoomLevel = std::max(st.view.zoomLevel() - zoomStep, minimumZoom); });
    // Sets the exact value, which also drops any rounding error left by earlier steps.
    a.zoomActual = change([](EditorState& st) { st.view.zoomLevel = 1.0; });
    a.insertChart = opener(PresentedSheet::ChartInsert);
    a.exportPDF = opener(PresentedSheet::ExportPDF);
    a.showConditionalFormatting = opener(PresentedSheet::ConditionalFormat);
    a.openNameManager = opener(PresentedSheet::NameManager);
    a.openGoalSeek = opener(PresentedSheet::GoalSeek);
    a.openProtectSheet = opener(PresentedSheet::ProtectSheet);
    a.openRemoveDuplicates = opener(PresentedSheet::RemoveDuplicates);
    a.openTextToColumns = opener(PresentedSheet::TextToColumns);
    a.openSparkline = opener(PresentedSheet::Sparkline);
    a.openSubtotals = opener(PresentedSheet::Subtotals);
    a.openDataValidation = opener(PresentedSheet::DataValidation);
    a.openWorkbookProtect = opener(PresentedSheet::WorkbookProtect);
    a.openDataConsolidation = opener(PresentedSheet::DataConsolidation);
    a.openPivotTable = opener(PresentedSheet::PivotTable);
    a.openScenarioManager = opener(PresentedSheet::ScenarioManager);
    a.openSolver = opener(PresentedSheet::Solver);
    a.openMacroEditor = opener(PresentedSheet::MacroEditor);
    // Shown, not toggled: a second call leaves the panel open. It serves the
    // formula being typed.
    a.openInsertFunction = change([](EditorState& st) { st.functions.showInsertFunction = true; });
    a.insertAutoSum = ended([e] { e->insertAutoSum(); });
    a.insertRowAbove = ended([e] { e->insertRowAbove(); });
    a.insertColumnLeft = ended([e] { e->insertColumnLeft(); });
    a.deleteRow = ended([e] { e->deleteSelectedRow(); });
    a.deleteColumn = ended([e] { e->deleteSelectedColumn(); });
    a.mergeCells = ended([e] { e->toggleMergeCells(); });
    a.sortAscending = ended([e] { e->sortColumn(true); });
    a.sortDescending = ended([e] { e->sortColumn(false); });
    a.toggleAutoFilter = ended([e] { e->toggleAutoFilter(); });
    a.toggleFreezePanes = [e] { e->toggleFreezePanes(); };
    // The entry is ended first, so the recalculation does not start while a cell is still being
    // typed in.
    a.calculateNow = ended([e] { e->calculateNow(); });
    // The format's id and its code are handed over as a pair here and in the next two;
    // setNumberFormatById passes on the pair its caller gives.
    a.formatNumber = [e] { e->setNumberFormat(0, QStringLiteral("General")); };
    a.formatCurrency = [e] { e->setNumberFormat(44, QStringLiteral("$#,##0.00")); };
    a.formatPercentage = [e] { e->setNumberFormat(10, QStringLiteral("0.00%")); };
    a.toggleBold = [e] { e->toggleBold(); };
    a.toggleItalic = [e] { e->toggleItalic(); };
    a.toggleUnderline = [e] { e->toggleUnderline(); };
    a.toggleStrikethrough = [e] { e->toggleStrikethrough(); };
    a.setAlignment = [e](CellAlignment alignment) { e->setAlignment(alignment); };
    a.setNumberFormatById = [e](int id, const QString& code) { e->setNumberFormat(id, code); };
    a.increaseDecimal = [e] { e->increaseDecimal(); };
    a.decreaseDecimal = [e] { e->decreaseDecimal(); };
    a.showCustomNumberFormat = opener(PresentedSheet::CustomNumberFormat);
    a.setBordersStyle = [e](BorderStyle style) { e->setBorders(style); };
    // An absent colour is passed on as it is, here and for the text colour, so the editor
    // operation decides what it means.
    a.setFillColorForSelection = [e](const std::optional<QString>& hex) { e->setFillColor(hex); };
    a.setTextColorForSelection = [e](const std::optional<QString>& hex) { e->setFontColor(hex); };
    a.cutCell = ended([e] { e->cutCell(); });
    a.copyCell = ended([e] { e->copyCell(); });
    a.pasteCell = ended([e] { e->pasteCell(); });
    a.toggleFormatPainter =
        change([](EditorState& st) { st.view.formatPainterActive = !st.view.formatPainterActive(); });
    a.setFontSize = [e](double points) { e->setFontSize(points); };
    a.toggleWrapText = [e] { e->toggleWrapText(); };
    a.selectAll = ended([e] { e->selectAll(); });
    a.fillDown = ended([e] { e->fillDown(); });
    a.fillRight = ended([e] { e->fillRight(); });
    // Opens the dialog; nothing is pasted until a mode is chosen there.
    a.pasteSpecial = opener(PresentedSheet::PasteSpecial);
    a.toggleLocked = [e] { e->toggleLocked(); };
}

} // namespace EditorActionTable
