/*
 * Turns clicks on cells, drags over headers and arrow keys into references inside the formula
 * being typed. The pointing calls work out the reference and its corners and end in
 * insertReference, which rebuilds the text as what comes before the reference, the reference and a
 * kept tail. Insertion index, tail and pointed range live in the shared editing state, so a call
 * continues where the last one stopped. pointAtCaret writes no reference: it only prepares that
 * state for the pointing call that follows.
 */
#include "editor/PointingCommands.h"

#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "editor/FormulaEntryRule.h"
#include "editor/FunctionCommands.h"
#include "editor/ShownCells.h"
#include "formula/FormulaAdjuster.h"

PointingCommands::PointingCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

void PointingCommands::pointToCell(const CellAddress& start, const std::optional<CellAddress>& end) {
    insertReference(FunctionCommands::refString(start, end), start, end);
}

void PointingCommands::pointToLines(bool columns, int first, int last) {
    if (first > last)
        std::swap(first, last);
    // Checked after the swap, so `first` is the smaller index and `last` the larger. Lines out of
    // range leave the formula untouched.
    if (first < 0 || (columns && last >= kMaxColumns) || (!columns && last >= kMaxRows))
        return;
    const auto line = [columns](int i) {
        return columns ? LumeraDocument::columnLetter(i) : QString::number(i + 1);
    };
    // The text names whole lines, while the marked range stops at the last visible row or column.
    // Columns 3 to 1 are swapped to 1 and 3, give "B:D" and are marked from column 1, row 0.
    const CellAddress start = columns ? CellAddress{first, 0} : CellAddress{0, first};
    const CellAddress end = columns ? CellAddress{last, std::max(m_access.visibleRows() - 1, 0)}
                                    : CellAddress{std::max(m_access.visibleCols() - 1, 0), last};
    insertReference(line(first) + u':' + line(last), start, end);
}

void PointingCommands::insertReference(QString reference, const CellAddress& start,
                                       const std::optional<CellAddress>& end) {
    EditingState& editing = m_context->state.editing;
    const auto action = m_context->state.action();
    // A cell of another sheet than the edited cell's is named with its sheet.
    const QUuid editedSheet = editing.editingSheetId();
    if (!editedSheet.isNull() && m_access.hasActiveSheet() && m_access.activeSheet().id != editedSheet)
        reference = FormulaAdjuster::quotedSheetName(m_access.activeSheet().name) + u'!' + reference;
    const QString text = editing.formulaBarText();
    // The reference goes before the text kept after the caret, if any.
    const QString tail = text.endsWith(editing.pointedRefTail()) ? editing.pointedRefTail() : QString();
    // In "=SUM(B2:B3,)" with ")" as the tail, body is 11, so C4 gives "=SUM(B2:B3,C4)". Pointing
    // at D5 next finds body 13 and index 11, and text.left(11) drops the C4.
    const int body = int(text.size() - tail.size());
    const std::optional<int> at = editing.pointedRefInsertionIndex();
    if (editing.formulaMode() == FormulaEntryMode::Point && at && *at >= 0 && *at <= body) {
        editing.formulaBarText = text.left(*at) + reference + tail;
    } else {
        editing.pointedRefInsertionIndex = body;
        editing.formulaBarText = text.left(body) + reference + tail;
    }
    // A tail the text no longer ends with was taken as empty above; storing that keeps it from
    // being matched again later.
    editing.pointedRefTail = tail;
    editing.pointingRangeStart = start;
    editing.pointingRangeEnd = end;
    editing.formulaMode = FormulaEntryMode::Point;
}

bool PointingCommands::pointAtCaret(int caret) {
    EditingState& editing = m_context->state.editing;
    const QString text = editing.formulaBarText();
    if (!editing.editingCell() || editing.formulaMode() != FormulaEntryMode::Edit || caret < 0 ||
        caret > text.size() || !FormulaEntryRule::endsWithOperator(QStringView(text).left(caret)))
        return false;
    const auto action = m_context->state.action();
    // With the mode out of Point and no index stored, the next insertReference takes its appending
    // branch. The tail is the text from the caret on, so body then equals the caret.
    editing.formulaMode = FormulaEntryMode::Enter;
    editing.pointingRangeStart = std::nullopt;
    editing.pointingRangeEnd = std::nullopt;
    editing.pointedRefInsertionIndex = std::nullopt;
    editing.pointedRefTail = text.mid(caret);
    return true;
}

CellAddress PointingCommands::clamped(const CellAddress& cell, int dx, int dy) const {
    // The outer max comes last so that a visible count of 0, with its upper bound of -1, still
    // gives 0.
    const int col = std::max(std::min(cell.col + dx, m_access.visibleCols() - 1), 0);
    const int row = std::max(std::min(cell.row + dy, m_access.visibleRows() - 1), 0);
    // Pointing steps as the other keys do: over rows and columns the grid hides.
    return ShownCells(*m_context).pastHidden(cell, {col, row}, dx, dy);
}

void PointingCommands::pointByArrow(int dx, int dy, bool extend) {
    const EditorState& state = m_context->state;
    const EditingState& editing = state.editing;
    const OptionalAddress start = editing.pointingRangeStart();
    if (editing.formulaMode() == FormulaEntryMode::Point && start) {
        const OptionalAddress end = editing.pointingRangeEnd();
        if (extend) {
            pointToCell(*start, clamped(end.value_or(*start), dx, dy));
        } else {
            pointToCell(clamped(*start, dx, dy));
        }
        return;
    }
    // `extend` has no effect here, as there is no pointed start to extend from. With neither an
    // edited nor a selected cell, the step starts at A1.
    const CellAddress base =
        editing.editingCell().value_or(state.selection.selectedCell().value_or(CellAddress{0, 0}));
    pointToCell(clamped(base, dx, dy));
}
