#pragma once

#include "editor/CellAccess.h"
#include "editor/ChartCommands.h"
#include "editor/ClipboardCommands.h"
#include "editor/CommentCommands.h"
#include "editor/ConditionalFormatCommands.h"
#include "editor/DataToolCommands.h"
#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorKeyHandler.h"
#include "editor/EditorOperations.h"
#include "editor/EditorState.h"
#include "editor/FillCommands.h"
#include "editor/FillHandle.h"
#include "editor/FilterCommands.h"
#include "editor/FindCommands.h"
#include "editor/FormatCommands.h"
#include "editor/FunctionCommands.h"
#include "editor/MacroCommands.h"
#include "editor/NavigationCommands.h"
#include "editor/PaneCommands.h"
#include "editor/PasteSpecialCommands.h"
#include "editor/PointingCommands.h"
#include "editor/ProtectionCommands.h"
#include "editor/RowColumnCommands.h"
#include "editor/SelectionStats.h"
#include "editor/SheetShowingUndo.h"
#include "editor/SheetTabsController.h"
#include "editor/SheetViewCommands.h"
#include "editor/SheetViewWriteBack.h"
#include "editor/SizeDialogCommands.h"
#include "editor/SortCommands.h"
#include "editor/ValueCommands.h"
#include "editor/WhatIfCommands.h"

#include <QLocale>
#include <QObject>
#include <memory>

class EditorUndo;
class Preferences;

// The editor core of one window: its state, its binding to the window's
// document and the families of commands over them. Views read state() and
// access(), subscribe to the state's properties and call the commands; every
// command is one action (its notifications follow when it is done). The
// operations its window's actions run are listed by EditorOperations; the
// window fills the actions when it is first shown (EditorActionTable).
class EditorController : public QObject, public EditorOperations {
    Q_OBJECT
public:
    // `undo` may be null (no undo steps); `preferences` null reads the shared
    // ones; `locale` reads typed numbers.
    EditorController(DocumentBinding& binding, EditorUndo* undo, Preferences* preferences = nullptr,
                     const QLocale& locale = QLocale(), QObject* parent = nullptr);
    ~EditorController() override;

    EditorState& state() override { return *m_state; }
    const EditorState& state() const { return *m_state; }
    DocumentBinding& binding() { return m_context->binding; }
    const LumeraDocument& document() const { return m_context->binding.document(); }
    EditorContext& context() { return *m_context; }
    const CellAccess& access() const { return m_access; }
    // Commits, recalculation and fill colour.
    ValueCommands& values() { return m_values; }
    // Formula assistance: autocomplete, Insert Function, the arguments panel.
    FunctionCommands& functions() { return m_functions; }
    // The fill handle's fill toward a target cell.
    FillHandle& fillHandle() { return m_fillHandle; }
    // Keyboard steps, jumps and reference cycling.
    NavigationCommands& navigation() { return m_navigation; }
    // References pointed into the formula text from the grid or the arrows.
    PointingCommands& pointing() { return m_pointing; }
    // The editor's own key presses (the window hands them over).
    EditorKeyHandler& keys() { return m_keys; }
    // The find bar: matches, stepping, replacing.
    FindCommands& find() { return m_find; }
    // The column filter pop-up's values and choices.
    FilterCommands& filters() { return m_filters; }
    // The active sheet's widths, heights and comments, and the filter's rows.
    SheetViewCommands& sheetView() { return m_sheetView; }
    // Keeps widths, heights and deleted comments of the editor with the sheet.
    SheetViewWriteBack& writeBack() { return m_writeBack; }
    // The status bar's figures for the selection.
    SelectionStats selectionStats() const { return SelectionStats::compute(*m_context); }
    // Formatting, borders, number formats, clearing and merging.
    FormatCommands& formats() { return m_formats; }
    // Fill down and right.
    FillCommands& fills() { return m_fills; }
    // Frozen panes and the auto filter switch.
    PaneCommands& panes() { return m_panes; }
    // Rules of the conditional-format dialog.
    ConditionalFormatCommands& conditionalFormats() { return m_conditionalFormats; }
    // The sheet tabs: adding, renaming, hiding, deleting and moving sheets.
    SheetTabsController& sheetTabs() { return m_sheetTabs; }
    // Copy, cut and paste through the window's clipboard; paste special.
    ClipboardCommands& clipboard() { return m_clipboard; }
    PasteSpecialCommands& pasteSpecial() { return m_pasteSpecial; }
    // Inserting and deleting rows and columns.
    RowColumnCommands& rowsAndColumns() { return m_rowsAndColumns; }
    // The quick sort and the sort dialog's multi-key sort.
    SortCommands& sorting() { return m_sorting; }
    // The cell comment dialog.
    CommentCommands& comments() { return m_comments; }
    // The active sheet's embedded charts.
    ChartCommands& charts() { return m_charts; }
    // The column width and row height dialogs.
    SizeDialogCommands& sizeDialogs() { return m_sizeDialogs; }
    // The data tools: name manager, pivot table, consolidation, duplicates.
    DataToolCommands& dataTools() { return m_dataTools; }
    // The macro editor: its opening, runs and output.
    MacroCommands& macros() { return m_macros; }
    // Goal seek, the solver and scenarios.
    WhatIfCommands& whatIf() { return m_whatIf; }
    // Sheet and workbook protection, and locking cells.
    ProtectionCommands& protection() { return m_protection; }

    bool endEntry() override { return m_values.endEntry(); }
    void insertAutoSum() override { m_fills.insertAutoSum(); }
    void insertRowAbove() override { m_rowsAndColumns.insertRowAbove(); }
    void insertColumnLeft() override { m_rowsAndColumns.insertColumnLeft(); }
    void deleteSelectedRow() override { m_rowsAndColumns.deleteSelectedRow(); }
    void deleteSelectedColumn() override { m_rowsAndColumns.deleteSelectedColumn(); }
    void toggleMergeCells() override { m_formats.toggleMergeCells(); }
    void sortColumn(bool ascending) override { m_sorting.sortColumn(ascending); }
    void toggleAutoFilter() override { m_panes.toggleAutoFilter(); }
    void toggleFreezePanes() override { m_panes.toggleFreezePanes(); }
    void calculateNow() override { m_values.recalculateAllFormulas(false); }
    void toggleBold() override { m_formats.toggleBold(); }
    void toggleItalic() override { m_formats.toggleItalic(); }
    void toggleUnderline() override { m_formats.toggleUnderline(); }
    void toggleStrikethrough() override { m_formats.toggleStrikethrough(); }
    void setAlignment(CellAlignment alignment) override { m_formats.setAlignment(alignment); }
    void setNumberFormat(int id, const QString& code) override { m_formats.setNumberFormat(id, code); }
    void increaseDecimal() override { m_formats.increaseDecimal(); }
    void decreaseDecimal() override { m_formats.decreaseDecimal(); }
    void setBorders(BorderStyle style) override { m_formats.setBorders(style); }
    void setFillColor(const std::optional<QString>& hex) override { m_formats.setFillColor(hex); }
    void setFontColor(const std::optional<QString>& hex) override { m_formats.setFontColor(hex); }
    void setFontSize(double points) override { m_formats.setFontSize(points); }
    void toggleWrapText() override { m_formats.toggleWrapText(); }
    void cutCell() override { m_clipboard.cutCell(); }
    void copyCell() override { m_clipboard.copyCell(); }
    void pasteCell() override { m_clipboard.pasteCell(); }
    void selectAll() override { m_navigation.selectAll(); }
    void fillDown() override { m_fills.fillDown(); }
    void fillRight() override { m_fills.fillRight(); }
    void toggleLocked() override { m_protection.toggleLocked(); }

private:
    EditorState* m_state;
    SheetShowingUndo m_showingUndo;
    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
    ValueCommands m_values;
    FunctionCommands m_functions;
    FillHandle m_fillHandle;
    NavigationCommands m_navigation;
    SheetViewWriteBack m_writeBack;
    PointingCommands m_pointing;
    EditorKeyHandler m_keys{*this};
    FilterCommands m_filters{m_context};
    FormatCommands m_formats;
    FindCommands m_find;
    FillCommands m_fills;
    PaneCommands m_panes;
    SheetViewCommands m_sheetView;
    ConditionalFormatCommands m_conditionalFormats;
    SheetTabsController m_sheetTabs;
    ClipboardCommands m_clipboard;
    PasteSpecialCommands m_pasteSpecial;
    RowColumnCommands m_rowsAndColumns;
    SortCommands m_sorting;
    CommentCommands m_comments;
    ChartCommands m_charts;
    SizeDialogCommands m_sizeDialogs;
    DataToolCommands m_dataTools{m_context};
    MacroCommands m_macros{m_context};
    WhatIfCommands m_whatIf{m_context};
    ProtectionCommands m_protection{m_context};
};
