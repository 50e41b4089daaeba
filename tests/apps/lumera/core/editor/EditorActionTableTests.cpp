/*
 * Checks how EditorActionTable::fill connects the callbacks of a LumeraEditorActions object to an
 * editor. Most of the tests fill the actions over a fake editor that writes down the calls it
 * receives, then invoke callbacks and compare that log, the dialog being presented and the other
 * state flags. One table of callbacks serves two tests: one where the open cell entry may end, and
 * one where the editor refuses to end it. The last two tests use the real editor core through
 * EditorFixture, to see the effect on cells, undo steps and the selection.
 */
#include "editor/EditorActionTable.h"
#include "EditorFixture.h"
#include "editor/EditorOperations.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// An editor core that records which operation each call reached.
struct FakeEditor : EditorOperations {
    // Puts the preferences into a temporary directory, so a test neither reads nor changes the
    // settings of the user running it.
    FakeEditor() : settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat) {}
    EditorState& state() override { return editorState; }
    // Stands in for closing the cell entry. It counts each request, even a refused one, and
    // answers with whatever the test put in entryEnds.
    bool endEntry() override {
        ++endings;
        return entryEnds;
    }
    // Appends in call order, so a comparison with the whole list also catches a second or an
    // unexpected call.
    void record(const QString& call) { calls << call; }
    void insertAutoSum() override { record("insertAutoSum"); }
    void insertRowAbove() override { record("insertRowAbove"); }
    void insertColumnLeft() override { record("insertColumnLeft"); }
    void deleteSelectedRow() override { record("deleteSelectedRow"); }
    void deleteSelectedColumn() override { record("deleteSelectedColumn"); }
    void toggleMergeCells() override { record("toggleMergeCells"); }
    // The direction goes into the recorded text, so that swapped ascending and descending
    // callbacks would be noticed.
    void sortColumn(bool ascending) override { record(ascending ? "sortColumn up" : "sortColumn down"); }
    void toggleAutoFilter() override { record("toggleAutoFilter"); }
    void toggleFreezePanes() override { record("toggleFreezePanes"); }
    void toggleBold() override { record("toggleBold"); }
    void toggleItalic() override { record("toggleItalic"); }
    void toggleUnderline() override { record("toggleUnderline"); }
    void toggleStrikethrough() override { record("toggleStrikethrough"); }
    // Records the enumerator's number, so the expected text depends on the order of the enum:
    // CellAlignment::Right has to be 3 for "setAlignment 3" to match.
    void setAlignment(CellAlignment a) override { record(QStringLiteral("setAlignment %1").arg(int(a))); }
    void setNumberFormat(int id, const QString& code) override {
        record(QStringLiteral("setNumberFormat %1 %2").arg(id).arg(code));
    }
    void increaseDecimal() override { record("increaseDecimal"); }
    void decreaseDecimal() override { record("decreaseDecimal"); }
    void setBorders(BorderStyle s) override { record(QStringLiteral("setBorders %1").arg(int(s))); }
    // An absent colour is recorded as "none", which keeps clearing the fill apart from setting a
    // colour. The font colour below follows the same scheme.
    void setFillColor(const std::optional<QString>& hex) override {
        record("setFillColor " + hex.value_or("none"));
    }
    void setFontColor(const std::optional<QString>& hex) override {
        record("setFontColor " + hex.value_or("none"));
    }
    // The default number format of arg drops trailing zeros: 10.5 is recorded as "setFontSize
    // 10.5", and 12.0 would be "setFontSize 12".
    void setFontSize(double points) override { record(QStringLiteral("setFontSize %1").arg(points)); }
    void toggleWrapText() override { record("toggleWrapText"); }
    void cutCell() override { record("cutCell"); }
    void copyCell() override { record("copyCell"); }
    void pasteCell() override { record("pasteCell"); }
    void selectAll() override { record("selectAll"); }
    void fillDown() override { record("fillDown"); }
    void fillRight() override { record("fillRight"); }

    // The order of these members matters, since they are constructed from top to bottom: settings
    // needs the path from dir, preferences points at settings, and editorState points at
    // preferences.
    QTemporaryDir dir;
    QSettings settings;
    Preferences preferences{&settings};
    EditorState editorState{&preferences};
    QStringList calls;
    int endings = 0;
    // True lets commands go ahead; a test sets it to false to play an entry that cannot be ended.
    bool entryEnds = true;
};

using Call = std::function<void(LumeraEditorActions&)>;

// Every callback of the actions object, with what it must reach: an operation
// of the editor, a dialog to present, or (empty) neither.
struct Case {
    // Shown in the failure trace, and also the key looked up in the set of callbacks that keep the
    // entry open, so both spellings must agree.
    const char* name;
    Call call;
    // The text FakeEditor records, arguments included. Use an empty string rather than null when
    // no operation is expected, because the tests read its first character.
    const char* operation;
    std::optional<PresentedSheet> dialog;
};

// Shared by the two tests that walk through the callbacks. A new row is therefore checked for its
// target and for its treatment of an open entry; if it leaves the entry alone, its name must also
// go into keepTheEntry.
const std::vector<Case>& everyCallback() {
    using P = PresentedSheet;
    // Built once, on first use. The generic lambdas are stored as Call, which fixes their
    // parameter to LumeraEditorActions. The printSheet row expects neither an operation nor a
    // dialog, so it only proves that the callback can be called and reaches neither.
    static const std::vector<Case> cases = {
        {"insertChart", [](auto& a) { a.insertChart(); }, "", P::ChartInsert},
        {"exportPDF", [](auto& a) { a.exportPDF(); }, "", P::ExportPDF},
        {"printSheet", [](auto& a) { a.printSheet(); }, "", {}},
        {"showConditionalFormatting", [](auto& a) { a.showConditionalFormatting(); }, "",
         P::ConditionalFormat},
        {"openNameManager", [](auto& a) { a.openNameManager(); }, "", P::NameManager},
        {"openGoalSeek", [](auto& a) { a.openGoalSeek(); }, "", P::GoalSeek},
        {"openProtectSheet", [](auto& a) { a.openProtectSheet(); }, "", P::ProtectSheet},
        {"openRemoveDuplicates", [](auto& a) { a.openRemoveDuplicates(); }, "", P::RemoveDuplicates},
        {"openTextToColumns", [](auto& a) { a.openTextToColumns(); }, "", P::TextToColumns},
        {"openSparkline", [](auto& a) { a.openSparkline(); }, "", P::Sparkline},
        {"openSubtotals", [](auto& a) { a.openSubtotals(); }, "", P::Subtotals},
        {"openWorkbookProtect", [](auto& a) { a.openWorkbookProtect(); }, "", P::WorkbookProtect},
        {"openDataConsolidation", [](auto& a) { a.openDataConsolidation(); }, "", P::DataConsolidation},
        {"openPivotTable", [](auto& a) { a.openPivotTable(); }, "", P::PivotTable},
        {"openScenarioManager", [](auto& a) { a.openScenarioManager(); }, "", P::ScenarioManager},
        {"openSolver", [](auto& a) { a.openSolver(); }, "", P::Solver},
        {"openMacroEditor", [](auto& a) { a.openMacroEditor(); }, "", P::MacroEditor},
        {"showCustomNumberFormat", [](auto& a) { a.showCustomNumberFormat(); }, "", P::CustomNumberFormat},
        {"pasteSpecial", [](auto& a) { a.pasteSpecial(); }, "", P::PasteSpecial},
        {"insertAutoSum", [](auto& a) { a.insertAutoSum(); }, "insertAutoSum", {}},
        {"insertRowAbove", [](auto& a) { a.insertRowAbove(); }, "insertRowAbove", {}},
        {"insertColumnLeft", [](auto& a) { a.insertColumnLeft(); }, "insertColumnLeft", {}},
        {"deleteRow", [](auto& a) { a.deleteRow(); }, "deleteSelectedRow", {}},
        {"deleteColumn", [](auto& a) { a.deleteColumn(); }, "deleteSelectedColumn", {}},
        {"mergeCells", [](auto& a) { a.mergeCells(); }, "toggleMergeCells", {}},
        {"sortAscending", [](auto& a) { a.sortAscending(); }, "sortColumn up", {}},
        {"sortDescending", [](auto& a) { a.sortDescending(); }, "sortColumn down", {}},
        {"toggleAutoFilter", [](auto& a) { a.toggleAutoFilter(); }, "toggleAutoFilter", {}},
        {"toggleFreezePanes", [](auto& a) { a.toggleFreezePanes(); }, "toggleFreezePanes", {}},
        {"formatNumber", [](auto& a) { a.formatNumber(); }, "setNumberFormat 0 General", {}},
        {"formatCurrency", [](auto& a) { a.formatCurrency(); }, "setNumberFormat 44 $#,##0.00", {}},
        {"formatPercentage", [](auto& a) { a.formatPercentage(); }, "setNumberFormat 10 0.00%", {}},
        {"toggleBold", [](auto& a) { a.toggleBold(); }, "toggleBold", {}},
        {"toggleItalic", [](auto& a) { a.toggleItalic(); }, "toggleItalic", {}},
        {"toggleUnderline", [](auto& a) { a.toggleUnderline(); }, "toggleUnderline", {}},
        {"toggleStrikethrough", [](auto& a) { a.toggleStrikethrough(); }, "toggleStrikethrough", {}},
        {"setAlignment", [](auto& a) { a.setAlignment(CellAlignment::Right); }, "setAlignment 3", {}},
        {"setNumberFormatById",
         [](auto& a) { a.setNumberFormatById(14, "m/d/yyyy"); },
         "setNumberFormat 14 m/d/yyyy",
         {}},
        {"increaseDecimal", [](auto& a) { a.increaseDecimal(); }, "increaseDecimal", {}},
        {"decreaseDecimal", [](auto& a) { a.decreaseDecimal(); }, "decreaseDecimal", {}},
        {"setBordersStyle", [](auto& a) { a.setBordersStyle(BorderStyle::ThickBottom); }, "setBorders 3", {}},
        {"setFillColorForSelection",
         [](auto& a) { a.setFillColorForSelection(std::nullopt); },
         "setFillColor none",
         {}},
        {"setTextColorForSelection",
         [](auto& a) { a.setTextColorForSelection(QStringLiteral("FF0000")); },
         "setFontColor FF0000",
         {}},
        {"cutCell", [](auto& a) { a.cutCell(); }, "cutCell", {}},
        {"copyCell", [](auto& a) { a.copyCell(); }, "copyCell", {}},
        {"pasteCell", [](auto& a) { a.pasteCell(); }, "pasteCell", {}},
        {"setFontSize", [](auto& a) { a.setFontSize(10.5); }, "setFontSize 10.5", {}},
        {"toggleWrapText", [](auto& a) { a.toggleWrapText(); }, "toggleWrapText", {}},
        {"selectAll", [](auto& a) { a.selectAll(); }, "selectAll", {}},
        {"fillDown", [](auto& a) { a.fillDown(); }, "fillDown", {}},
        {"fillRight", [](auto& a) { a.fillRight(); }, "fillRight", {}},
    };
    return cases;
}

TEST(EditorActionTable, EachCallbackReachesExactlyItsOperationOrDialog) {
    FakeEditor editor;
    LumeraEditorActions actions;
    EditorActionTable::fill(actions, editor);
    EditorActionTable::fill(actions, editor); // filled again: still one call per call
    for (const Case& c : everyCallback()) {
        SCOPED_TRACE(c.name);
        editor.calls.clear();
        // Clears the dialog left by the previous row; otherwise a row that expects none would fail
        // because of its predecessor.
        editor.editorState.dialogs.presentedSheet = std::nullopt;
        c.call(actions);
        // A non-empty operation must be the only entry in the log. For a dialog row the log must
        // be empty, so opening a dialog may not touch the cells on the way.
        EXPECT_EQ(editor.calls, *c.operation ? QStringList{QString::fromUtf8(c.operation)} : QStringList());
        // Compared for the operation rows too: their empty optional means that no dialog may have
        // opened.
        EXPECT_EQ(editor.editorState.dialogs.presentedSheet(), c.dialog);
    }
}

// Commands that leave the cell being typed in, write cells or open a dialog
// end its entry first and do nothing when it is refused; formatting, zoom
// and freezing panes leave the entry open.
TEST(EditorActionTable, CommandsThatLeaveTheCellEndTheEntryFirst) {
    // The exceptions, by the name used in the table. A callback not listed here is expected to ask
    // for the end of the entry.
    const QSet<QString> keepTheEntry{"printSheet",        "toggleFreezePanes",      "formatNumber",
                                     "formatCurrency",    "formatPercentage",       "toggleBold",
                                     "toggleItalic",      "toggleUnderline",        "toggleStrikethrough",
                                     "setAlignment",      "setNumberFormatById",    "increaseDecimal",
                                     "decreaseDecimal",   "setBordersStyle",        "setFillColorForSelection",
                                     "setTextColorForSelection", "setFontSize",     "toggleWrapText"};
    FakeEditor editor;
    // Refusing is the telling case: a command that asked but ignored the answer would still leave
    // a call or a dialog behind.
    editor.entryEnds = false;
    LumeraEditorActions actions;
    EditorActionTable::fill(actions, editor);
    for (const Case& c : everyCallback()) {
        SCOPED_TRACE(c.name);
        editor.calls.clear();
        editor.endings = 0;
        c.call(actions);
        const bool kept = keepTheEntry.contains(QString::fromUtf8(c.name));
        // Exactly one request, so a command may not ask again after being refused.
        EXPECT_EQ(editor.endings, kept ? 0 : 1);
        // The log stays empty in two cases: the command was stopped by the refusal, or it has no
        // operation at all. toggleBold is kept and has one, so it must be recorded; printSheet is
        // kept but has none, so its log is empty.
        EXPECT_EQ(editor.calls.isEmpty(), !kept || !*c.operation);
        // No reset is needed between rows here, because with the entry refused no dialog may open
        // in the whole loop.
        EXPECT_EQ(editor.editorState.dialogs.presentedSheet(), std::nullopt);
    }
    // The find bar is not in the table, since it is a flag rather than an operation or a
    // PresentedSheet. It has to obey the refusal as well and stay hidden.
    actions.toggleFind();
    EXPECT_FALSE(editor.editorState.find.showFindBar());
    actions.openInsertFunction(); // serves the formula being typed
    EXPECT_TRUE(editor.editorState.functions.showInsertFunction());
}

// These callbacks change the editor's state directly. Each toggle is called twice to see it switch
// on and off again, whereas a second openInsertFunction must leave the panel open.
TEST(EditorActionTable, StateCallbacksSetOrToggleTheirFlag) {
    FakeEditor editor;
    EditorState& s = editor.editorState;
    LumeraEditorActions actions;
    EditorActionTable::fill(actions, editor);
    actions.openInsertFunction();
    actions.openInsertFunction(); // shown, not toggled
    EXPECT_TRUE(s.functions.showInsertFunction());
    actions.toggleFind();
    EXPECT_TRUE(s.find.showFindBar());
    actions.toggleFind();
    EXPECT_FALSE(s.find.showFindBar());
    actions.toggleFormatPainter();
    EXPECT_TRUE(s.view.formatPainterActive());
    actions.toggleFormatPainter();
    EXPECT_FALSE(s.view.formatPainterActive());
    // None of the calls above may have gone through an editor operation.
    EXPECT_TRUE(editor.calls.isEmpty());
}

TEST(EditorActionTable, ZoomStepsStayWithinTheirBoundsUnrounded) {
    FakeEditor editor;
    LumeraEditorActions actions;
    EditorActionTable::fill(actions, editor);
    const struct {
        double from;
        bool in;
        double to;
    } cases[] = {{3.95, true, 4.0},
                 {4.0, true, 4.0},
                 {0.25, true, 0.35},
                 {0.3, false, 0.25},
                 {0.30000000000000016, false, 0.25},
                 {0.25, false, 0.25},
                 {1.0, false, 0.9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        editor.editorState.view.zoomLevel = c.from;
        (c.in ? actions.zoomIn : actions.zoomOut)();
        // EXPECT_EQ compares doubles exactly, so a level rounded to one decimal or to whole
        // percents would not pass everywhere, as the ten steps below show.
        EXPECT_EQ(editor.editorState.view.zoomLevel(), c.to);
    }
    editor.editorState.view.zoomLevel = 1.0;
    for (int i = 0; i < 10; ++i)
        actions.zoomIn();
    // Ten additions of 0.1 to 1.0 accumulate this error. Rounding inside zoomIn would give 2.0 and
    // fail here.
    EXPECT_EQ(editor.editorState.view.zoomLevel(), 2.000000000000001);
    // The reset assigns exactly 1.0 and so drops the accumulated error, which stepping back would
    // not promise.
    actions.zoomActual();
    EXPECT_EQ(editor.editorState.view.zoomLevel(), 1.0);
}

// Runs the presets through the real editor core, where a format applied to a selection of several
// cells must count as a single undo step.
TEST(EditorActionTable, PresetsAreOneUndoStepOfTheEditorCore) {
    EditorFixture f(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 500, 26)}));
    EditorActionTable::fill(f.state().editorActions, f.editor);
    f.state().selection.selectedCell = addressOf("A1");
    f.state().selection.selectionEnd = addressOf("B2");
    // Taken after the selection is set, so that only steps made by the preset are counted.
    const size_t steps = f.undo.done;
    f.state().editorActions.formatCurrency();
    for (const char* ref : {"A1", "B1", "A2", "B2"}) {
        const CellAddress a = addressOf(ref);
        const CellFormat& format = f.sheet().cellAt(a.row, a.col).format();
        EXPECT_EQ(format.numberFormatId, 44) << ref;
        EXPECT_EQ(format.numberFormat, QStringLiteral("$#,##0.00")) << ref;
    }
    // Four cells changed, but the count rises by one.
    EXPECT_EQ(f.undo.done, steps + 1);
    f.state().editorActions.formatNumber();
    // cellAt takes row before column, both from zero, so 1, 1 is B2, the far corner of the
    // selection.
    EXPECT_EQ(f.sheet().cellAt(1, 1).format().numberFormat, QStringLiteral("General"));
    // Two presets were applied, so two undos are needed: the first takes back General, the second
    // the currency format.
    f.undo.undo();
    f.undo.undo();
    EXPECT_EQ(f.sheet().cellAt(1, 1).format().numberFormatId, 0);
    EXPECT_NE(f.sheet().cellAt(1, 1).format().numberFormat, QStringLiteral("$#,##0.00"));

    f.state().editorActions.selectAll();
    EXPECT_EQ(f.state().selection.selectedCell(), (CellAddress{0, 0}));
    // The sheet has 500 rows and 26 columns, so the last cell is column 25, row 499, which is
    // Z500.
    EXPECT_EQ(f.state().selection.selectionEnd(), (CellAddress{25, 499}));
}

// With no rows and no columns there is no last cell to select up to, so the selection end must
// remain empty instead of pointing before the first cell.
TEST(EditorActionTable, SelectAllOnASheetWithoutRowsOrColumnsSelectsNothing) {
    EditorFixture f(LumeraDocument({Sheet(QStringLiteral("Empty"), 0, 0)}));
    EditorActionTable::fill(f.state().editorActions, f.editor);
    // Starts without an end, so the check below shows that selectAll did not set one.
    f.state().selection.selectionEnd = std::nullopt;
    f.state().editorActions.selectAll();
    EXPECT_EQ(f.state().selection.selectedCell(), (CellAddress{0, 0}));
    EXPECT_FALSE(f.state().selection.selectionEnd().has_value());
}

} // namespace
