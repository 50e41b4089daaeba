/*
 * Carries a function from its pick to a formula, either directly in the formula text or through
 * the arguments panel. insertFunction fills FunctionState and shows the panel,
 * functionArgsCellSelect rewrites the active argument from the grid, and commitFunctionArgs builds
 * the formula and hands it to ValueCommands. The panel's whole progress is kept in FunctionState,
 * so the calls share nothing else but the selection and editing state.
 */
#include "editor/FunctionCommands.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/ValueCommands.h"
#include "formula/FormulaAutocomplete.h"
#include "formula/FunctionArguments.h"

// The context must not be null: it is dereferenced while the members are built.
FunctionCommands::FunctionCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

QList<const FunctionDef*> FunctionCommands::autocompleteSuggestions() const {
    const EditingState& editing = m_context->state.editing;
    // Only a name being typed is completed: a pointed reference ("C:C") is
    // no start of one.
    if ((!editing.editingCell() && !editing.formulaBarFocused()) ||
        editing.formulaMode() == FormulaEntryMode::Point)
        return {};
    return FormulaAutocomplete::suggestions(editing.formulaBarText());
}

void FunctionCommands::applyAutocompleteSuggestion(const FunctionDef& function) {
    EditingState& editing = m_context->state.editing;
    editing.formulaBarText = FormulaAutocomplete::apply(editing.formulaBarText(), function);
}

void FunctionCommands::insertFunction(const FunctionDef& function) {
    EditorState& state = m_context->state;
    auto action = state.action();
    const QStringList names = function.argumentNames();
    qCDebug(lcEditor) << "insertFunction" << function.name << "argCount" << names.size();

    const OptionalAddress selected = state.selection.selectedCell();
    // The panel is left alone on this path. An edit in progress keeps its cell; without one, the
    // selected cell becomes the edited cell, and with no selection either, only the text is set.
    if (names.isEmpty()) {
        if (!state.editing.editingCell() && selected)
            state.editing.editingCell = selected;
        state.editing.formulaBarText = FunctionArguments::formula(function.name, {});
        return;
    }

    const OptionalAddress corner = state.selection.anchor();
    const OptionalAddress end = state.selection.selectionEnd();
    QStringList values(names.size());
    OptionalAddress highlightStart;
    OptionalAddress highlightEnd;
    // The corners are ordered before use, so a drag from D7 up to B3 still gives "B3:D7", and the
    // same two corners serve the argument and the highlight.
    if (corner && end && *corner != *end) {
        highlightStart = CellAddress{std::min(corner->col, end->col), std::min(corner->row, end->row)};
        highlightEnd = CellAddress{std::max(corner->col, end->col), std::max(corner->row, end->row)};
        values[0] = refString(*highlightStart, highlightEnd);
    }

    OptionalAddress target;
    // Addresses count from zero: for B3:D7 the smallest column is 1 and the largest row is 6, so
    // the target is column 1, row 7, which is B8. The sheet grows now, when the panel opens, and
    // cancelling does not shrink it again.
    if (corner && end) {
        const CellAddress below{std::min(corner->col, end->col), std::max(corner->row, end->row) + 1};
        if (below.row < kMaxRows && below.col < kMaxColumns) {
            target = below;
            growActiveSheetToHold(below);
        }
    } else {
        target = selected.value_or(CellAddress{0, 0});
    }

    // A filled first argument passes the turn to the second, index 1. For a function with a single
    // argument, 1 is already past the end, so the first stays active.
    int active = values[0].isEmpty() ? 0 : 1;
    if (active >= values.size())
        active = 0;

    FunctionState& panel = state.functions;
    panel.functionArgsFunction = function;
    panel.functionArgsValues = values;
    panel.functionArgsActiveIndex = active;
    panel.functionArgsTargetCell = target;
    panel.showFunctionArgs = true;
    panel.functionArgHighlightStart = highlightStart;
    panel.functionArgHighlightEnd = highlightEnd;
    // The corners were copied above, so dropping the range end here changes neither the target nor
    // the highlight.
    state.selection.selectionEnd = std::nullopt;
}

void FunctionCommands::functionArgsCellSelect(const CellAddress& start,
                                              const std::optional<CellAddress>& end) {
    FunctionState& panel = m_context->state.functions;
    if (!panel.showFunctionArgs())
        return;
    auto action = m_context->state.action();
    const int active = panel.functionArgsActiveIndex();
    // The index is checked because the list is written by position. Picking again replaces the
    // same argument, and the highlight below moves even when no argument was filled.
    if (active >= 0 && active < panel.functionArgsValues().size()) {
        const QString reference = refString(start, end);
        panel.functionArgsValues.update([&](QStringList& values) { values[active] = reference; });
    }
    panel.functionArgHighlightStart = start;
    panel.functionArgHighlightEnd = end;
}

// Each refusal returns before the action opens, so the panel stays as it was and the user can go
// on filling it.
bool FunctionCommands::commitFunctionArgs() {
    EditorState& state = m_context->state;
    FunctionState& panel = state.functions;
    const std::optional<FunctionDef> function = panel.functionArgsFunction();
    const OptionalAddress target = panel.functionArgsTargetCell();
    if (!function || !target)
        return false;
    const QStringList values = panel.functionArgsValues();
    if (!FunctionArguments::hasRequiredArgs(*function, values))
        return false;

    auto action = state.action();
    const QString formula = FunctionArguments::formula(function->name, values);
    qCDebug(lcEditor) << "commitFunctionArgs" << function->name << "target" << target->label();
    ValueCommands(m_context).setCellValue(*target, formula);

    // The target becomes the only selected cell, and an edit in progress is dropped along with its
    // pointed reference, so the grid does not go on pointing into a formula that is finished.
    state.selection.selectedCell = target;
    state.selection.selectionEnd = std::nullopt;
    state.editing.editingCell = std::nullopt;
    state.editing.formulaMode = FormulaEntryMode::None;
    state.editing.pointingRangeStart = std::nullopt;
    state.editing.pointingRangeEnd = std::nullopt;
    state.editing.pointedRefInsertionIndex = std::nullopt;
    panel.showFunctionArgs = false;
    panel.functionArgsFunction = std::nullopt;
    panel.functionArgsValues = QStringList();
    panel.functionArgsActiveIndex = 0;
    panel.functionArgsTargetCell = std::nullopt;
    panel.functionArgHighlightStart = std::nullopt;
    panel.functionArgHighlightEnd = std::nullopt;
    return true;
}

// With the function dropped, a later commitFunctionArgs returns false even though the target is
// still set.
void FunctionCommands::cancelFunctionArgs() {
    FunctionState& panel = m_context->state.functions;
    auto action = m_context->state.action();
    panel.showFunctionArgs = false;
    panel.functionArgsFunction = std::nullopt;
    panel.functionArgHighlightStart = std::nullopt;
    panel.functionArgHighlightEnd = std::nullopt;
}

QString FunctionCommands::refString(const CellAddress& start, const std::optional<CellAddress>& end) {
    QString text = start.label();
    if (end && *end != start)
        text += u':' + end->label();
    return text;
}

// Sizes are one more than the last index: B8 is row 7, column 1, so 8 rows and 2 columns are asked
// for. A sheet that already holds the cell causes no document change.
void FunctionCommands::growActiveSheetToHold(const CellAddress& cell) {
    if (!m_access.hasActiveSheet())
        return;
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = m_access.activeSheet();
    if (sheet.rowCount() > cell.row && sheet.columnCount() > cell.col)
        return;
    m_context->binding.modify(
        [&](LumeraDocument& doc) { doc.ensureGridSize(index, cell.row + 1, cell.col + 1); },
        DocumentChange::sheet(sheet.id).notEdited());
}
