#pragma once

#include <QStringView>

class EditorState;

// How formula entry follows the text being edited. A text is formula-like when,
// without spaces and tabs at its ends, it begins with "=", "+" or "-". Typing
// "=" starts entry; a reference pointed on the grid switches to pointing, and
// typing one of "+-*/^&<>(:," after it returns to entry, so the next pointed
// reference is added rather than replacing the last one; a click into the
// formula text switches to editing it by hand; ending the edit ends entry.
// Each operation is one action on the state; the window's handlers call them
// (the typing timer is the window's).
namespace FormulaEntryRule {

bool isFormulaLike(QStringView text);
// The text, without spaces and tabs at its end, ends with an operator
// character that a new reference may follow.
bool endsWithOperator(QStringView text);

// The formula text changed (typed, mirrored from the in-cell editor, loaded
// from a cell or rewritten by pointing). Changes nothing unless a cell is
// being edited.
void textChanged(EditorState& state);
// The user clicked into the formula text: entry and pointing become editing
// by hand, the pointed corners are dropped (the insertion position stays).
void formulaFieldClicked(EditorState& state);
// The edited cell changed; when no cell is edited any more, entry ends and the
// pointed reference is forgotten.
void editingCellChanged(EditorState& state);

// An edit of the cell's stored content began (F2, a double-click): a formula
// in it is edited by hand, the arrows moving its caret.
void storedContentEdited(EditorState& state);

// Sets the mode from the edited cell and the text: entry starts on a
// formula-like text, ends (pointing forgotten) on any other. Without an
// edited cell the mode becomes none and a stale pointed reference stays.
void updateFormulaMode(EditorState& state);

} // namespace FormulaEntryRule
