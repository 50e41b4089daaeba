/*
 * Moves formula entry between its modes as the text changes, the formula field is clicked, or an
 * edit starts or ends. Text changes and edits of stored content both pass through followText,
 * which weighs the text against the current mode and the kept tail; the other two operations set
 * the mode directly. All state lives in EditingState, so nothing is remembered here between calls.
 */
#include "editor/FormulaEntryRule.h"

#include "editor/EditorState.h"
#include "model/TextUnits.h"

namespace {

// The pointed reference is forgotten; with `tail`, the text kept after the
// caret too.
void forgetPointing(EditingState& editing, bool tail = true) {
    editing.pointingRangeStart = std::nullopt;
    editing.pointingRangeEnd = std::nullopt;
    editing.pointedRefInsertionIndex = std::nullopt;
    if (tail)
        editing.pointedRefTail = QString();
}

// Formula-like text: entry starts; any other text: entry ends.
void followText(EditingState& editing, bool operatorEndsPointing) {
    const QString& text = editing.formulaBarText();
    const FormulaEntryMode mode = editing.formulaMode();
    const QString& tail = editing.pointedRefTail();
    // The tail test must come before the operator test, which cuts tail.size() characters off and
    // so needs the text to end with the tail. With the tail "*2", the text "=A1+*2" is cut to
    // "=A1+", and its last character turns Point into Enter.
    if (FormulaEntryRule::isFormulaLike(text)) {
        if (mode == FormulaEntryMode::None) {
            editing.formulaMode = FormulaEntryMode::Enter;
        } else if (!tail.isEmpty() && !text.endsWith(tail)) {
            // The text kept after the caret was edited: the formula is
            // edited by hand again.
            forgetPointing(editing);
            editing.formulaMode = FormulaEntryMode::Edit;
        } else if (operatorEndsPointing && mode == FormulaEntryMode::Point &&
                   FormulaEntryRule::endsWithOperator(QStringView(text).chopped(tail.size()))) {
            // The tail is kept, since it still ends the text and the next change is compared with
            // it.
            forgetPointing(editing, false);
            editing.formulaMode = FormulaEntryMode::Enter;
        }
    } else if (mode != FormulaEntryMode::None) {
        editing.formulaMode = FormulaEntryMode::None;
        forgetPointing(editing);
    }
}

} // namespace

// A lone "=" already counts, and so does "-5".
bool FormulaEntryRule::isFormulaLike(QStringView text) {
    const QStringView trimmed = TextUnits::trimBlanks(text);
    return !trimmed.isEmpty() &&
           (trimmed.front() == u'=' || trimmed.front() == u'+' || trimmed.front() == u'-');
}

// "=A1+ " gives true through its "+"; "=A1" and a bare "=" give false.
bool FormulaEntryRule::endsWithOperator(QStringView text) {
    const QStringView trimmed = TextUnits::trimBlanks(text);
    return !trimmed.isEmpty() && QStringView(u"+-*/^&<>(:,").contains(trimmed.back());
}

void FormulaEntryRule::textChanged(EditorState& state) {
    if (!state.editing.editingCell())
        return;
    const auto action = state.action();
    followText(state.editing, true);
}

void FormulaEntryRule::formulaFieldClicked(EditorState& state) {
    EditingState& editing = state.editing;
    const FormulaEntryMode mode = editing.formulaMode();
    if (mode != FormulaEntryMode::Enter && mode != FormulaEntryMode::Point)
        return;
    const auto action = state.action();
    editing.formulaMode = FormulaEntryMode::Edit;
    editing.pointingRangeStart = std::nullopt;
    editing.pointingRangeEnd = std::nullopt;
    editing.pointedRefTail = QString();
}

void FormulaEntryRule::editingCellChanged(EditorState& state) {
    if (state.editing.editingCell())
        return;
    const auto action = state.action();
    state.editing.formulaMode = FormulaEntryMode::None;
    forgetPointing(state.editing);
}

void FormulaEntryRule::updateFormulaMode(EditorState& state) {
    const auto action = state.action();
    if (!state.editing.editingCell()) {
        state.editing.formulaMode = FormulaEntryMode::None;
        return;
    }
    followText(state.editing, false);
}

// The order matters: updateFormulaMode first turns None into Enter for a formula, and only a mode
// other than None then becomes Edit.
void FormulaEntryRule::storedContentEdited(EditorState& state) {
    const auto action = state.action();
    updateFormulaMode(state);
    if (state.editing.formulaMode() != FormulaEntryMode::None)
        state.editing.formulaMode = FormulaEntryMode::Edit;
}
