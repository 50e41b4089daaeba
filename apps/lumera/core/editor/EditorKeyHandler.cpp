/*
 * Turns a key press into a change of selection, a cell edit or a command, and answers Handled or
 * Ignored so that the caller knows whether the key was used. handleKeyPress() tries arrows first,
 * then the named keys, then Ctrl shortcuts, and treats what remains as typed text. Whether a cell
 * is being edited is read from the editing state at each press, and this decides many branches.
 * Moves inside a selected range go through stepInSelection(), which leaves the range in place;
 * other moves are passed to the navigation commands.
 */
#include "editor/EditorKeyHandler.h"

#include "editor/EditorController.h"
#include "editor/FormulaEntryRule.h"
#include "editor/ShownCells.h"

#include <Qt>

namespace {

// Leaves dx and dy at 0 for other keys, so a step has exactly one axis set when this returns true.
bool isArrow(int key, int& dx, int& dy) {
    dx = dy = 0;
    switch (key) {
    case Qt::Key_Left:
        dx = -1;
        return true;
    case Qt::Key_Right:
        dx = 1;
        return true;
    case Qt::Key_Up:
        dy = -1;
        return true;
    case Qt::Key_Down:
        dy = 1;
        return true;
    default:
        return false;
    }
}

// Text starts an edit unless it begins with a control character; emoji,
// full-width and other characters beyond the basic plane are text too.
bool startsWithControl(const QString& text) {
    // A surrogate pair is joined before its category is looked up, so D83D DE00 is judged as the
    // one character U+1F600. A high surrogate standing alone has the surrogate category, not
    // control, and counts as text. The text must not be empty, because its first unit is read
    // unconditionally.
    const char32_t first = text.at(0).isHighSurrogate() && text.size() > 1
                               ? QChar::surrogateToUcs4(text.at(0), text.at(1))
                               : char32_t(text.at(0).unicode());
    return QChar::category(first) == QChar::Other_Control;
}

// Return and Tab with a range selected around `from`: the current cell steps
// to the next shown cell of the range (down the columns for a vertical step,
// along the rows for a horizontal one; back with a negative step), wrapping at
// the range's edge to the next column or row and from the last cell to the
// first, as other spreadsheet programs do. The range stays selected. False,
// with nothing changed, when no range holds `from`.
bool stepInSelection(EditorContext& context, const CellAddress& from, int dx, int dy) {
    SelectionState& selection = context.state.selection;
    const OptionalAddress anchor = selection.anchor();
    const OptionalAddress end = selection.selectionEnd();
    // A one-cell selection has nowhere to step, and the step must be along exactly one axis; in
    // either case the caller makes its ordinary move instead.
    if (!anchor || !end || *anchor == *end || (dx == 0) == (dy == 0))
        return false;
    const QRect range = cellSpan(*anchor, *end);
    if (!range.contains(from.col, from.row))
        return false;
    const ShownCells shown(context);
    // The step runs along the range's rows for Return, its columns for Tab,
    // and wraps across to the next column or row.
    const bool vertical = dy != 0;
    const int step = vertical ? dy : dx;
    const int first = vertical ? range.top() : range.left();
    const int last = vertical ? range.bottom() : range.right();
    const int acrossFirst = vertical ? range.left() : range.top();
    const int acrossLast = vertical ? range.right() : range.bottom();
    const auto nextAlong = [&](int start) -> std::optional<int> {
        // A start just past the end of the line is normal here: it means this line is used up and
        // the search has to go on in the next one.
        if (start < first || start > last)
            return std::nullopt;
        const std::optional<int> at = vertical ? shown.rowFrom(start, step) : shown.columnFrom(start, step);
        // The shown row or column found may lie beyond the range when the last ones in it are
        // hidden, so it is checked against both ends.
        return at && *at >= first && *at <= last ? at : std::nullopt;
    };
    const auto acrossShown = [&](int at) { return vertical ? shown.column(at) : shown.row(at); };
    // In B2:C3 (columns 1 to 2, rows 1 to 2), Return at B3 would start at row 3, past the end, so
    // the step goes across to column 2 and starts at row 1: C2. From C3 the column becomes 3,
    // wraps to 1, and the current cell is B2 again.
    int along = vertical ? from.row : from.col;
    int across = vertical ? from.col : from.row;
    // Each line across once, and the one started in again from its start.
    for (qint64 lines = 0; lines <= qint64(acrossLast) - acrossFirst + 1; ++lines) {
        if (acrossShown(across)) {
            if (const std::optional<int> next = nextAlong(along + step)) {
                const CellAddress to = vertical ? CellAddress{across, *next} : CellAddress{*next, across};
                // The current cell, the range's end and the inner position change together, so
                // subscribers are not told of a half-made selection.
                const auto action = context.state.action();
                selection.selectInside(*anchor, *end, to);
                return true;
            }
        }
        across += step;
        if (across > acrossLast)
            across = acrossFirst;
        else if (across < acrossFirst)
            across = acrossLast;
        // One place before the line's start in the direction of travel, since the next pass adds
        // the step before it searches.
        along = step > 0 ? first - 1 : last + 1;
    }
    return true; // nothing shown in the range: the current cell stays
}

} // namespace

bool EditorKeyHandler::editing() const {
    return m_editor.state().editing.editingCell().has_value();
}

// The order of the tests matters: named keys are matched before Ctrl is looked at, so Ctrl+Return
// still goes to returnKey(), and Ctrl combinations leave before typedText() could take them as
// text.
KeyResult EditorKeyHandler::handleKeyPress(const KeyPress& press) {
    if (press.autoRepeat)
        return KeyResult::Ignored;
    EditorState& state = m_editor.state();
    // Held until the key is dealt with, so everything one press changes is delivered as one batch.
    const auto action = state.action();

    int dx = 0, dy = 0;
    if (isArrow(press.key, dx, dy)) {
        const FormulaEntryMode mode = state.editing.formulaMode();
        // While a formula expects a reference, arrows pick cells instead of moving the selection.
        // In Edit mode, or with Ctrl held, the key goes on to arrow(), which leaves it to the text
        // being edited.
        if ((mode == FormulaEntryMode::Enter || mode == FormulaEntryMode::Point) && !press.ctrl) {
            m_editor.pointing().pointByArrow(dx, dy, press.shift);
            return KeyResult::Handled;
        }
        return arrow(press, dx, dy);
    }

    switch (press.key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return returnKey(press);
    case Qt::Key_Escape:
        return escape();
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (editing())
            return KeyResult::Ignored;
        m_editor.values().clearContents();
        return KeyResult::Handled;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        if (editing())
            return KeyResult::Ignored;
        // Shift+Tab may arrive as Backtab or as Tab with Shift, and both step back. If there is no
        // range to go round, stepInSelection() returns false and the selection moves by one
        // column.
        const int dx = press.shift || press.key == Qt::Key_Backtab ? -1 : 1;
        // Within a selected range the current cell goes round its cells.
        if (const OptionalAddress at = state.selection.selectedCell();
            !at || !stepInSelection(m_editor.context(), *at, dx, 0))
            m_editor.navigation().moveSelection(dx, 0);
        return KeyResult::Handled;
    }
    case Qt::Key_F2:
        return f2();
    case Qt::Key_Home:
        if (editing())
            return KeyResult::Ignored;
        // With Shift the selection reaches from its anchor to A1.
        if (press.shift && state.selection.selectedCell()) {
            // The current cell may lie inside the range after Tab or Return. With B2:D5 selected
            // from B2 and C3 current, this makes B2 current again, so the result is A1:B2; without
            // it the range would shrink to A1:C3.
            state.selection.currentToAnchor();
            state.selection.selectionEnd = CellAddress{0, 0};
        } else {
            state.selection.selectedCell = CellAddress{0, 0};
            state.selection.selectionEnd = std::nullopt;
        }
        return KeyResult::Handled;
    case Qt::Key_End:
        if (editing())
            return KeyResult::Ignored;
        m_editor.navigation().goToLastUsedCell(press.shift);
        return KeyResult::Handled;
    case Qt::Key_F4:
        if (editing()) {
            m_editor.navigation().cycleReferenceMode();
            return KeyResult::Handled;
        }
        // Outside an edit F4 has no meaning of its own and goes on to the Ctrl and text checks
        // below.
        break;
    default:
        break;
    }

    if (press.ctrl)
        return ctrlShortcut(press);
    return typedText(press);
}

KeyResult EditorKeyHandler::arrow(const KeyPress& press, int dx, int dy) {
    // Reached during an edit when the arrows are not pointing; the caret in the text needs them
    // then.
    if (editing())
        return KeyResult::Ignored;
    NavigationCommands& nav = m_editor.navigation();
    if (press.ctrl && press.shift)
        nav.extendSelectionToEdge(dx, dy);
    else if (press.ctrl)
        nav.jumpToEdge(dx, dy);
    else if (press.shift)
        nav.extendSelection(dx, dy);
    else
        nav.moveSelection(dx, dy);
    return KeyResult::Handled;
}

KeyResult EditorKeyHandler::returnKey(const KeyPress& press) {
    EditingState& edit = m_editor.state().editing;
    if (press.alt) {
        // A line break inside the cell's text, opening the edit if needed.
        if (!editing()) {
            // startEditWithStoredText() dereferences the selected cell, so the case without one
            // must leave first.
            if (!m_editor.state().selection.selectedCell())
                return KeyResult::Handled;
            startEditWithStoredText();
        }
        edit.formulaBarText = edit.formulaBarText() + u'\n';
        return KeyResult::Handled;
    }
    if (editing())
        return KeyResult::Ignored;
    // Stepping within a range comes first; moveSelection() runs only when no range could take the
    // step.
    if (const OptionalAddress at = m_editor.state().selection.selectedCell();
        !at || !stepInSelection(m_editor.context(), *at, 0, press.shift ? -1 : 1))
        m_editor.navigation().moveSelection(0, 1);
    return KeyResult::Handled;
}

KeyResult EditorKeyHandler::escape() {
    if (editing())
        return KeyResult::Ignored;
    EditorState& state = m_editor.state();
    // The selection shrinks to the current cell, even when that lay inside the range: anchor() no
    // longer finds the end it was recorded with.
    state.selection.selectionEnd = std::nullopt;
    state.editing.formulaBarFocused = false;
    state.clipboard.marchingAntsActive = false;
    state.clipboard.copiedCellEnd = std::nullopt; // the copied cells and their origin stay
    return KeyResult::Handled;
}

// A selected cell is a precondition, which both callers check.
void EditorKeyHandler::startEditWithStoredText() {
    EditorState& state = m_editor.state();
    const CellAddress cell = *state.selection.selectedCell();
    state.editing.formulaBarText = m_editor.access().editTextAt(cell);
    state.editing.editingCell = cell;
}

// Outside an edit F2 opens one. Within a formula it switches modes: Point to Edit, Edit to Enter,
// Enter to Edit, so repeated presses alternate between moving the caret and picking cells. In an
// entry without a formula mode it commits.
KeyResult EditorKeyHandler::f2() {
    EditorState& state = m_editor.state();
    EditingState& edit = state.editing;
    if (!editing()) {
        if (!state.selection.selectedCell())
            return KeyResult::Handled;
        startEditWithStoredText();
        // Only this way of opening an edit makes this call; Alt+Return and typed text do not. It
        // comes after the text and the edited cell are set.
        FormulaEntryRule::storedContentEdited(state);
        return KeyResult::Handled;
    }
    switch (edit.formulaMode()) {
    case FormulaEntryMode::Point:
        edit.formulaMode = FormulaEntryMode::Edit;
        // Leaving Point ends the current reference: its range and the text kept behind it must not
        // carry over into the next pointing.
        edit.pointingRangeStart = std::nullopt;
        edit.pointingRangeEnd = std::nullopt;
        edit.pointedRefTail = QString();
        break;
    case FormulaEntryMode::Edit:
        edit.formulaMode = FormulaEntryMode::Enter;
        break;
    case FormulaEntryMode::Enter:
        edit.formulaMode = FormulaEntryMode::Edit;
        edit.pointedRefTail = QString();
        break;
    case FormulaEntryMode::None:
        // A refused commit leaves the cell, the text and the edit open, so nothing typed is lost.
        // The fields are cleared only afterwards, because the commit still needs the edited cell.
        if (!m_editor.values().commitEdit(*edit.editingCell(), edit.formulaBarText()))
            break;
        edit.editingCell = std::nullopt;
        edit.formulaMode = FormulaEntryMode::None;
        edit.pointingRangeStart = std::nullopt;
        edit.pointingRangeEnd = std::nullopt;
        edit.pointedRefInsertionIndex = std::nullopt;
        break;
    }
    return KeyResult::Handled;
}

KeyResult EditorKeyHandler::ctrlShortcut(const KeyPress& press) {
    EditorState& state = m_editor.state();
    LumeraEditorActions& actions = state.editorActions;
    // Select all and the clipboard keys belong to the text being edited.
    const bool textOwns = editing();
    switch (press.key) {
    case Qt::Key_A:
        if (textOwns)
            return KeyResult::Ignored;
        m_editor.navigation().selectAll();
        break;
    case Qt::Key_B:
        actions.toggleBold();
        break;
    case Qt::Key_I:
        actions.toggleItalic();
        break;
    case Qt::Key_U:
        actions.toggleUnderline();
        break;
    case Qt::Key_C:
        if (textOwns)
            return KeyResult::Ignored;
        actions.copyCell();
        break;
    case Qt::Key_X:
        if (textOwns)
            return KeyResult::Ignored;
        actions.cutCell();
        break;
    case Qt::Key_V:
        // Shift is tested before the editing check, so Ctrl+Shift+V runs during an edit as well,
        // while plain Ctrl+V goes to the text.
        if (press.shift) {
            actions.pasteSpecial();
            break;
        }
        if (textOwns)
            return KeyResult::Ignored;
        actions.pasteCell();
        break;
    case Qt::Key_D:
        actions.fillDown();
        break;
    case Qt::Key_H:
        // If the open entry cannot be ended, the bars stay as they were, yet the key still counts
        // as handled.
        if (!m_editor.values().endEntry())
            break;
        state.find.showFindBar = true;
        state.find.showReplaceBar = true;
        break;
    case Qt::Key_R:
        actions.fillRight();
        break;
    case Qt::Key_QuoteLeft:
        state.view.showFormulasMode = !state.view.showFormulasMode();
        break;
    case Qt::Key_PageUp:
        stepSheet(-1);
        break;
    case Qt::Key_PageDown:
        stepSheet(1);
        break;
    default:
        return KeyResult::Ignored;
    }
    return KeyResult::Handled;
}

// Hidden sheets are passed over and the ends do not wrap: from sheet 1 with sheet 2 hidden, a step
// of 1 selects sheet 3, and from the last sheet nothing happens.
void EditorKeyHandler::stepSheet(int delta) {
    const QList<Sheet>& sheets = m_editor.document().sheets;
    const int active = m_editor.state().selection.activeSheetIndex();
    for (int i = active + delta; i >= 0 && i < sheets.size(); i += delta) {
        if (!sheets[i].isHidden) {
            m_editor.sheetTabs().selectSheet(sheets[i].id);
            return;
        }
    }
}

KeyResult EditorKeyHandler::typedText(const KeyPress& press) {
    EditorState& state = m_editor.state();
    const OptionalAddress selected = state.selection.selectedCell();
    // The empty check must stand before startsWithControl(), which reads the first character. Keys
    // that carry no text, such as a lone modifier, end here too.
    if (press.meta || editing() || !selected || press.text.isEmpty() || startsWithControl(press.text))
        return KeyResult::Ignored;
    // Typing replaces the cell's content; the text decides the entry mode.
    state.editing.formulaBarText = press.text;
    state.editing.editingCell = selected;
    return KeyResult::Handled;
}
