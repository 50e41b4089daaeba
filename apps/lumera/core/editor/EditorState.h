#pragma once

#include "editor/CellAddress.h"
#include "editor/ChangeBatch.h"
#include "editor/EntryValidation.h"
#include "editor/FormulaEntryMode.h"
#include "formula/FunctionCatalogue.h"
#include "editor/LumeraEditorActions.h"
#include "editor/Observable.h"
#include "editor/PresentedSheet.h"
#include "model/RowFilter.h"
#include "model/Sheet.h"
#include "model/SheetGeometry.h"
#include "tools/OutputLines.h"
#include "tools/SolverConstraint.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRect>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <functional>
#include <optional>
#include <utility>

class Preferences;

using OptionalAddress = std::optional<CellAddress>;

// What the user makes of data beside the selected cells in their block: take
// the whole block, keep to the selection, or leave the command.
enum class DataBesideAnswer { Extend, Selection, Cancel };

// The current cell, the other corner of a range selection and the active sheet.
// The selection is the rectangle of both corners, else the current cell alone.
// The current cell is one corner, unless selectInside() put it inside the range
// (a match found in the searched range): then anchor() is that corner.
struct SelectionState {
    // The range's corner opposite selectionEnd while the current cell lies
    // inside the range, with the cells it holds for: it stands only while
    // selectedCell and selectionEnd are still those.
    struct InnerCurrent {
        CellAddress anchor;
        CellAddress current;
        CellAddress end;
        bool operator==(const InnerCurrent&) const = default;
    };

    Observable<OptionalAddress> selectedCell{CellAddress{0, 0}};
    Observable<OptionalAddress> selectionEnd;
    Observable<std::optional<InnerCurrent>> innerCurrent;
    Observable<int> activeSheetIndex{0};
    // Counts moves of the current cell the user did not point at (a match
    // found, a filter hiding its row): the grid scrolls it into view.
    Observable<quint64> reveals{0};
    // The selection each sheet had when another was shown, by sheet id, for
    // its return (SheetSwitch).
    struct Kept {
        OptionalAddress cell;
        OptionalAddress end;
        std::optional<InnerCurrent> inner;
    };
    QHash<QUuid, Kept> kept;

    // The range's corner opposite selectionEnd: the current cell, unless it
    // lies inside the range.
    OptionalAddress anchor() const;
    // Selects the range from `anchor` to `end` with `current`, a cell inside
    // it, as the current cell. A current cell at a corner is the plain
    // selection of that corner and the one opposite.
    void selectInside(const CellAddress& anchor, const CellAddress& end, const CellAddress& current);
    // Before a range is extended: the current cell goes back to its anchor corner.
    void currentToAnchor();
    // Drops innerCurrent once the selection was changed by anything else.
    void dropStaleInner();
};

// Typing into a cell, the formula bar with its name box, and formula entry.
struct EditingState {
    Observable<QString> formulaBarText;
    Observable<OptionalAddress> editingCell;
    // The sheet the edited cell lies on: pointing may show another sheet
    // meanwhile; the entry is committed here. Null while nothing is edited.
    Observable<QUuid> editingSheetId;
    Observable<FormulaEntryMode> formulaMode{FormulaEntryMode::None};
    Observable<OptionalAddress> pointingRangeStart;
    Observable<OptionalAddress> pointingRangeEnd;
    Observable<std::optional<int>> pointedRefInsertionIndex; // position in formulaBarText
    // The text after the caret when pointing began inside the formula (F2):
    // it stays behind each pointed reference. Empty when pointing appends.
    Observable<QString> pointedRefTail;
    Observable<bool> formulaBarExpanded{false};
    Observable<QString> nameBoxText{QStringLiteral("A1")};
    Observable<bool> nameBoxEditing{false};
    Observable<bool> formulaBarFocused{false};
    Observable<bool> isTyping{false};
};

// Sheet tabs being renamed or dragged.
struct SheetTabState {
    Observable<std::optional<int>> renamingSheetIndex;
    Observable<QString> renameText;
    Observable<std::optional<int>> draggedSheetIndex;
};

// How the active sheet is shown. Widths and heights are points at zoom 1;
// they and the comments describe the active sheet and are loaded from it.
struct ViewState {
    Observable<QMap<int, double>> columnWidths;
    Observable<std::optional<int>> columnResizeDragCol;
    Observable<double> columnResizeStartWidth{0};
    Observable<QMap<int, double>> rowHeights;
    Observable<std::optional<int>> rowResizeDragRow;
    Observable<double> rowResizeStartHeight{0};
    Observable<QSet<int>> hiddenColumns;
    Observable<QSet<int>> hiddenRows;
    Observable<bool> showFormulasMode{false};
    // The auto filter belongs to the sheet it was turned on over: other
    // sheets show all their rows and no filter buttons.
    Observable<bool> autoFilterEnabled{false};
    Observable<QUuid> autoFilterSheetId;
    Observable<QMap<int, QSet<QString>>> autoFilterValues;
    // The block the filter was turned on over; none: the sheet's used block.
    Observable<std::optional<RowFilter::Range>> autoFilterRange;
    // Rows the user inserted under the filter: shown whatever they hold until
    // its choices change.
    Observable<QSet<int>> autoFilterShownRows;
    Observable<QHash<CellAddress, QString>> cellComments;
    Observable<double> zoomLevel{1.0};
    Observable<bool> formatPainterActive{false};
    Observable<QString> selectedFont; // the preferences' fallback family at start
    Observable<QString> gridLineColorHex{QStringLiteral("D2D2D7")}; // preference
    Observable<bool> toolbarFadeEnabled{true};                      // preference
    Observable<bool> showGridLines{true};                           // preference
    Observable<bool> showRowColHeaders{true};                       // preference
    // Points at zoom 1 of a column without a width of its own: the preference
    // read when the window was made.
    Observable<double> defaultColumnWidth{100};
    // Points at zoom 1 of the active sheet's columns and rows without a size
    // of their own, when its file gave them; none: the window's defaults.
    Observable<std::optional<double>> sheetColumnWidth;
    Observable<std::optional<double>> sheetRowHeight;
    Observable<double> windowWidth{1200};
};

// The dialog shown over the window and the small dialogs' fields.
struct DialogState {
    Observable<std::optional<PresentedSheet>> presentedSheet;
    Observable<int> dialogColumnIndex{0};
    Observable<int> dialogRowIndex{0};
    Observable<QString> dialogWidthText;
    Observable<QString> dialogHeightText;
    Observable<QString> commentEditorText;
    // The format bar's colour popovers, true while shown.
    Observable<bool> showFillColorPopover{false};
    Observable<bool> showTextColorPopover{false};
    // Why the last command did nothing, for the window to show; it clears it
    // once shown.
    Observable<QString> commandRefusal;
};

// The data tools' dialog fields: they live as long as the window; each
// dialog's opening resets or prefills what must start fresh.
struct DataToolState {
    // Name manager. While nmEditingId names a record, the form edits it:
    // its save replaces that record rather than adding one.
    Observable<std::optional<QUuid>> nmEditingId;
    Observable<QString> nmName;
    Observable<QString> nmRefersTo;
    Observable<QString> nmScope; // empty: the workbook
    Observable<QString> nmMessage; // why the last Add was refused
    // Pivot table.
    Observable<QString> ptSourceRange;
    Observable<int> ptRowField{0};
    Observable<int> ptColField{1};
    Observable<int> ptValueField{2};
    Observable<AggregationType> ptAggregation{AggregationType::Sum};
    Observable<QString> ptMessage;
    // Data consolidation.
    Observable<QString> dcFunction{QStringLiteral("SUM")};
    Observable<QStringList> dcRanges{QStringList{QString()}};
    Observable<QString> dcDestination;
    Observable<QString> dcMessage;
    // Remove duplicates. The selected cells (several), and the block of data
    // around them when it is wider, offered to expand to; a single selected
    // cell leaves only the block around it. The tool works on the block, on
    // whole rows, when there is no selection or the user expands to it, else
    // on the selected cells alone. Columns are the sheet's indexes.
    Observable<QRect> rdSelection;
    Observable<std::optional<QRect>> rdBlock;
    Observable<bool> rdExpand{true};
    Observable<QSet<int>> rdSelectedColumns;
    Observable<bool> rdHasHeaders{true};
    Observable<QString> rdResultMessage;
    // Custom number format.
    Observable<QString> customFormatCode;
    Observable<QString> selectedFormatCategory{QStringLiteral("Number")};
    Observable<QString> customFormatMessage;
    // Data validation: the pickers' tags and the fields as typed.
    Observable<QString> dvType{QStringLiteral("list")};
    Observable<QString> dvListValues;
    Observable<QString> dvMin;
    Observable<QString> dvMax;
    Observable<QString> dvInputMessage;
    Observable<QString> dvErrorMessage;
    Observable<QString> dvErrorStyle{QStringLiteral("Stop")};
    Observable<QString> dvMessage;
    // The sheet and cells the fields were last shown for: opened on others,
    // the dialog starts from their rule, or an empty one.
    std::optional<std::pair<QUuid, QRect>> dvShownFor;
    // Sparkline.
    Observable<SparklineType> sparklineType{SparklineType::Line};
    Observable<QString> sparklineDataRange;
    Observable<QString> sparklineColor{QStringLiteral("4285F4")};
    Observable<QString> sparklineMessage;
    // Subtotals.
    Observable<int> stGroupByCol{0};
    Observable<AggregationType> stFunction{AggregationType::Sum};
    Observable<QSet<int>> stSubtotalCols;
    Observable<QString> stMessage;
    // Text to columns: the delimiter picker's tag ("CUSTOM": the typed one).
    Observable<QString> ttcDelimiter{QStringLiteral(",")};
    Observable<QString> ttcCustomDelimiter;
    Observable<bool> ttcConsecutiveAsOne{false};
    Observable<QList<QStringList>> ttcPreviewRows;
    Observable<QString> ttcMessage;
};

// The macro editor's script and output: they belong to the window, never to
// the workbook, and stay while the window lives.
struct MacroState {
    Observable<QString> macroScript;
    Observable<OutputLines> macroOutput; // accumulates until cleared
    Observable<bool> macroRunning{false};
};

// The cells a scenario's Show replaced on one sheet, as they were before the
// first Show that reached them, so Restore puts them back there.
struct ScenarioOriginals {
    QUuid sheetId;
    QList<std::pair<CellPosition, Cell>> cells;
    bool operator==(const ScenarioOriginals& other) const {
        if (sheetId != other.sheetId || cells.size() != other.cells.size())
            return false;
        for (qsizetype i = 0; i < cells.size(); ++i)
            if (cells[i].first != other.cells[i].first || cells[i].second.value() != other.cells[i].second.value() ||
                cells[i].second.formulaOpt() != other.cells[i].second.formulaOpt())
                return false;
        return true;
    }
};

// Goal seek, the solver and the scenario manager: their dialogs' fields, as
// long as the window lives.
struct WhatIfState {
    // Goal seek.
    Observable<QString> gsTargetCell;
    Observable<QString> gsTargetValue;
    Observable<QString> gsChangingCell;
    Observable<QString> gsResult;
    Observable<bool> gsFound{false}; // the result is a solution found
    // Solver.
    Observable<QString> solverObjectiveCell;
    Observable<QString> solverObjectiveGoal{QStringLiteral("max")}; // "max", "min" or "value"
    Observable<QString> solverTargetValue;
    Observable<QString> solverVariableCells;
    Observable<QList<SolverConstraint>> solverConstraints;
    Observable<QString> solverResultMessage;
    Observable<bool> solverSolved{false}; // the message reports a solution found
    Observable<bool> solverRunning{false};
    // Scenario manager.
    Observable<QString> scenarioName;
    Observable<QString> scenarioChangingCells;
    Observable<QString> scenarioComment;
    Observable<std::optional<QUuid>> scenarioEditingId;
    Observable<QList<ScenarioOriginals>> scenarioOriginalValues;
    Observable<QString> scenarioMessage; // why the last Show or Restore was refused
};

// The sheet and workbook protection dialogs' fields. The password fields
// are emptied whenever a dialog opens and once a password has been used.
struct ProtectionState {
    Observable<QString> protectPassword;
    Observable<QString> protectConfirmPassword;
    Observable<QString> protectCurrentPassword; // asked for while the sheet has a password
    Observable<SheetProtectionOptions> protectOptions;
    Observable<QString> protectMessage;
    Observable<QString> wbProtectPassword;
    Observable<QString> wbProtectConfirm;
    Observable<QString> wbCurrentPassword; // asked for while the workbook has a password
    Observable<QString> wbMessage;         // "Incorrect password."
};

// The editor's own copy buffer and its animated outline.
struct ClipboardState {
    // Rows of copied cells, each kept up to its last cell that is not a
    // default one (cells past it are default), so a row with nothing costs nothing.
    Observable<QList<QList<Cell>>> copiedCellBuffer;
    Observable<int> copiedColumns{0}; // the copied block's width
    Observable<OptionalAddress> copiedCellOrigin;
    Observable<OptionalAddress> copiedCellEnd;
    // The row each buffered row was copied from when the auto filter left
    // rows out; empty: the rows follow one another from the origin.
    Observable<QList<int>> copiedRows;
    Observable<QUuid> copiedSheetId; // the sheet the outline belongs to
    Observable<double> marchingAntsPhase{0};
    Observable<bool> marchingAntsActive{false};
};

// The sort dialog's keys (column -1: no key) and options.
struct SortState {
    Observable<int> sortKey1Col{0};
    Observable<bool> sortKey1Asc{true};
    Observable<int> sortKey2Col{-1};
    Observable<bool> sortKey2Asc{true};
    Observable<int> sortKey3Col{-1};
    Observable<bool> sortKey3Asc{true};
    Observable<bool> sortHasHeader{true};
    Observable<bool> sortCaseSensitive{false};
};

// The conditional-format dialog's rule being built.
struct ConditionalFormatState {
    Observable<QString> cfRuleType{QStringLiteral("greaterThan")};
    Observable<QString> cfValue1;
    Observable<QString> cfValue2;
    Observable<QString> cfFillColor{QStringLiteral("FFCCCC")};
    Observable<QString> cfFontColor; // empty: none
    Observable<bool> cfBold{false};
    Observable<bool> cfItalic{false};
};

// The find bar, its matches and the replace field.
struct FindState {
    Observable<bool> showFindBar{false};
    Observable<QString> findText;
    Observable<QList<CellAddress>> findMatches;
    Observable<int> findMatchIndex{0};
    Observable<bool> findMatchCase{false};
    Observable<bool> findMatchEntireCell{false};
    Observable<bool> findSearchFormulas{false};
    Observable<bool> showReplaceBar{false};
    Observable<QString> replaceText;
    // The range searched (columns x, rows y) when several cells were selected
    // at the search; null: the whole sheet.
    Observable<QRect> findScope;
};

// Embedded charts selected, edited, moved or resized over the grid.
struct ChartState {
    Observable<std::optional<QUuid>> selectedChartId;
    Observable<std::optional<QUuid>> editingChartId;
    Observable<QSizeF> chartDragOffset{QSizeF(0, 0)};
    Observable<std::optional<QUuid>> chartDraggingId;
    Observable<QSizeF> chartResizeOffset{QSizeF(0, 0)};
    Observable<std::optional<QUuid>> chartResizingId;
};

// The insert-function browser and the function-arguments panel.
struct FunctionState {
    Observable<bool> showInsertFunction{false};
    Observable<QString> functionSearchText;
    Observable<FunctionCategory> functionCategory{FunctionCategory::All};
    Observable<bool> showFunctionArgs{false};
    Observable<std::optional<FunctionDef>> functionArgsFunction;
    Observable<QStringList> functionArgsValues;
    Observable<int> functionArgsActiveIndex{0};
    Observable<OptionalAddress> functionArgsTargetCell;
    Observable<OptionalAddress> functionArgHighlightStart;
    Observable<OptionalAddress> functionArgHighlightEnd;
};

namespace EditorStateDetail {
// Opens the registration of a state's properties before its members are built.
struct BatchHolder {
    ChangeBatch batch;
    ChangeBatch::Registration registration{batch};
};
} // namespace EditorStateDetail

// The editor state of one window: every property starts at its initial value;
// views read it and subscribe to its properties, commands change it. Changes
// are delivered after the action that made them (see ChangeBatch), property by
// property in declaration order, and then settled() is emitted once.
class EditorState : public QObject, private EditorStateDetail::BatchHolder {
    Q_OBJECT
public:
    // Sizes in points at zoom 1, fixed for the editor's life.
    static constexpr double toolbarCollapseWidth = 900;
    static constexpr double defaultColumnWidth = SheetGeometry::kDefaultColumnPixels; // without a preference
    static constexpr double minimumColumnWidth = 20;
    static constexpr double maximumColumnWidth = 1785; // 255 characters
    static constexpr double baseRowHeaderWidth = 50;
    static constexpr double baseCellHeight = SheetGeometry::kDefaultRowPixels;

    // Reads the stored preferences from `preferences` (null: the shared
    // ones), follows their changes and writes its own back. The default zoom
    // and column width are read once, for the new window; grid lines and
    // headers follow every change.
    explicit EditorState(Preferences* preferences = nullptr, QObject* parent = nullptr);
    ~EditorState() override;

    SelectionState selection;
    EditingState editing;
    SheetTabState tabs;
    ViewState view;
    DialogState dialogs;
    ClipboardState clipboard;
    SortState sort;
    ConditionalFormatState conditionalFormat;
    FindState find;
    ChartState charts;
    FunctionState functions;
    DataToolState dataTools;
    MacroState macros;
    WhatIfState whatIf;
    ProtectionState protection;

    // Callbacks for menus, the format bar and grid shortcuts.
    LumeraEditorActions editorActions;
    // The window's answer to typed or pasted entries that break their cells'
    // validation rules (most severe first): true keeps them. An entry under a
    // Stop rule is refused whatever it answers. Without one, Stop refuses and
    // Warning and Information keep the entries.
    std::function<bool(const QList<EntryValidation::Violation>&)> answerInvalidEntries;
    // The window's answer when a command that moves rows (the quick sort, the
    // sort dialog, Subtotals) is given a selection with data beside it in its
    // block (both columns x, rows y). Without one the block is taken.
    std::function<DataBesideAnswer(const QRect& selection, const QRect& block)> answerDataBeside;
    // One-shot, 1.5 s: clears editing.isTyping when it fires.
    QTimer typingTimer;

    ChangeBatch& batch() { return BatchHolder::batch; }
    // Keeps notifications back until the returned action ends.
    [[nodiscard]] ChangeBatch::Action action() { return ChangeBatch::Action(batch()); }

    // Reads the stored preferences again (after the preferences changed).
    void reloadPreferences();

signals:
    // After every delivery of changes, once.
    void settled();
    // A command was refused because it would change locked cells of a
    // protected sheet (or the sheets of a workbook whose structure is locked).
    void protectionRefused(const QString& message);

private:
    Preferences* m_preferences;
};
