#include "editor/NavigationCommands.h"

#include "editor/DocumentBinding.h"
#include "editor/EdgeJump.h"
#include "editor/EditorContext.h"
#include "editor/EditorSheetRead.h"
#include "editor/EditorState.h"
#include "formula/FormulaTokenizer.h"

NavigationCommands::NavigationCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

CellAddress NavigationCommands::stepTarget(const CellAddress& from, int dx, int dy) {
    const int col = qBound(0, from.col + dx, kMaxColumns - 1);
    const int row = qBound(0, from.row + dy, kMaxRows - 1);
    if (m_access.hasActiveSheet() && (col >= m_access.visibleCols() || row >= m_access.visibleRows())) {
        const int index = m_access.activeSheetIndex();
        const int rows = qMax(m_access.visibleRows(), row + 1);
        const int cols = qMax(m_access.visibleCols(), col + 1);
        // Growing by navigation is no edit: no change counted, no undo step.
        m_context->binding.modify([&](LumeraDocument& doc) { doc.ensureGridSize(index, rows, cols); },
                                  DocumentChange::sheet(m_access.activeSheet().id).notEdited());
    }
    return {qBound(0, col, qMax(0, m_access.visibleCols() - 1)),
            qBound(0, row, qMax(0, m_access.visibleRows() - 1))};
}

void NavigationCommands::moveSelection(int dx, int dy) {
    SelectionState& selection = m_context->state.selection;
    const auto action = m_context->state.action();
    const OptionalAddress anchor = selection.selectedCell();
    if (!anchor) {
        selection.selectedCell = CellAddress{0, 0};
        return;
    }
    selection.selectionEnd = std::nullopt;
    selection.selectedCell = stepTarget(*anchor, dx, dy);
}

void NavigationCommands::extendSelection(int dx, int dy) {
    SelectionState& selection = m_context->state.selection;
    const auto action = m_context->state.action();
    const OptionalAddress anchor = selection.selectedCell();
    if (!anchor)
        return;
    selection.selectionEnd = stepTarget(selection.selectionEnd().value_or(*anchor), dx, dy);
}

CellAddress NavigationCommands::edgeTarget(const CellAddress& from, int dx, int dy) const {
    if (!m_access.hasActiveSheet())
        return from;
    return EdgeJump::target(m_access.activeSheet(), from, dx, dy);
}

void NavigationCommands::jumpToEdge(int dx, int dy) {
    SelectionState& selection = m_context->state.selection;
    const auto action = m_context->state.action();
    const OptionalAddress anchor = selection.selectedCell();
    if (!anchor)
        return;
    selection.selectionEnd = std::nullopt;
    selection.selectedCell = edgeTarget(*anchor, dx, dy);
}

void NavigationCommands::extendSelectionToEdge(int dx, int dy) {
    SelectionState& selection = m_context->state.selection;
    const auto action = m_context->state.action();
    const OptionalAddress anchor = selection.selectedCell();
    if (!anchor)
        return;
    selection.selectionEnd = edgeTarget(selection.selectionEnd().value_or(*anchor), dx, dy);
}

void NavigationCommands::goToLastUsedCell() {
    int lastRow = 0, lastCol = 0;
    if (m_access.hasActiveSheet()) {
        EditorSheetRead::forEachStoredCell(m_access.activeSheet(), [&](int row, int col, const Cell& cell) {
            if (EditorSheetRead::rawValue(cell).isEmpty() && !cell.hasFormula())
                return;
            lastRow = qMax(lastRow, row);
            lastCol = qMax(lastCol, col);
        });
    }
    SelectionState& selection = m_context->state.selection;
    const auto action = m_context->state.action();
    selection.selectedCell = CellAddress{lastCol, lastRow};
    selection.selectionEnd = std::nullopt;
}

void NavigationCommands::selectAll() {
    const int cols = m_access.visibleCols();
    const int rows = m_access.visibleRows();
    // A sheet without rows or columns has nothing to select.
    if (cols <= 0 || rows <= 0)
        return;
    SelectionState& selection = m_context->state.selection;
    const auto action = m_context->state.action();
    selection.selectedCell = CellAddress{0, 0};
    selection.selectionEnd = CellAddress{cols - 1, rows - 1};
}

namespace {

bool isUpperReference(QStringView ref) {
    for (const QChar c : ref) {
        if (c.isLower())
            return false;
    }
    return true;
}

} // namespace

QString NavigationCommands::cycledReference(const QString& formulaText) {
    // The tokenizer tells references from function names (LOG10), strings and
    // sheet names; only the cell part of a token is rewritten.
    const QList<Token> tokens = FormulaTokenizer(formulaText).tokenize();
    for (auto it = tokens.crbegin(); it != tokens.crend(); ++it) {
        const Token& token = *it;
        if (!token.isReference() || token.wholeColumn || token.wholeRow)
            continue;
        const QStringView span = QStringView(formulaText).mid(token.begin, token.end - token.begin);
        const qsizetype bang = span.lastIndexOf(u'!');
        const qsizetype refBegin = token.begin + bang + 1;
        const QStringView ref = QStringView(formulaText).mid(refBegin, token.end - refBegin);
        if (!isUpperReference(ref))
            continue;
        const auto parsed = FormulaTokenizer::parseCellRef(ref);
        if (!parsed)
            continue;
        // A1 -> $A$1 -> A$1 -> $A1 -> A1
        bool absCol = false, absRow = false;
        if (!parsed->absCol && !parsed->absRow)
            absCol = absRow = true;
        else if (parsed->absCol && parsed->absRow)
            absRow = true;
        else if (parsed->absRow)
            absCol = true;
        QString letters, digits;
        for (const QChar c : ref) {
            if (c.isLetter())
                letters += c;
            else if (c.isDigit())
                digits += c;
        }
        const QString cycled = (absCol ? QStringLiteral("$") : QString()) + letters +
                               (absRow ? QStringLiteral("$") : QString()) + digits;
        return formulaText.left(refBegin) + cycled + formulaText.mid(token.end);
    }
    return formulaText;
}

void NavigationCommands::cycleReferenceMode() {
    const auto action = m_context->state.action();
    EditingState& editing = m_context->state.editing;
    const QString cycled = cycledReference(editing.formulaBarText());
    if (cycled != editing.formulaBarText())
        editing.formulaBarText = cycled;
}
