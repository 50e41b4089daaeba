/*
 * Carries changes already made in the view, or made here to its comments, over to the stored
 * sheet. Sizes and comments go through one commit, which copies the sheet, edits it through the
 * binding and pushes both states as an undo step. The filter goes to the binding directly and so
 * leaves no step. Undo and redo reload the view from the sheet, because the view keeps its own
 * copy in pixels.
 */
#include "editor/SheetViewWriteBack.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "editor/SheetProtection.h"
#include "editor/SheetSnapshotStep.h"
#include "editor/SheetViewCommands.h"
#include "model/SheetGeometry.h"

SheetViewWriteBack::SheetViewWriteBack(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

void SheetViewWriteBack::keepColumnWidth(int col) {
    keepSize(Axis::Columns, col);
}

void SheetViewWriteBack::keepRowHeight(int row) {
    keepSize(Axis::Rows, row);
}

void SheetViewWriteBack::keepSize(Axis axis, int index) {
    if (!m_access.hasActiveSheet() || index < 0)
        return;
    const bool columns = axis == Axis::Columns;
    const ViewState& view = m_context->state.view;
    const QMap<int, double>& shown = columns ? view.columnWidths() : view.rowHeights();
    // A missing entry means the size was reset, and the stored one is removed below so that the
    // default applies again. An entry of 0 is different: it is stored as a size.
    const std::optional<double> size = shown.contains(index) ? std::optional(shown.value(index)) : std::nullopt;
    if (!SheetProtection::allowsResizing(m_access.activeSheet(), columns, index)) {
        qCDebug(lcEditor) << "resizing refused on a protected sheet";
        SheetProtection::refused(*m_context, columns ? ProtectedAction::FormatColumns : ProtectedAction::FormatRows);
        // The view already shows the refused size, so it is loaded again from the sheet, which has
        // not changed.
        SheetViewCommands(m_context).loadSheetDimensions();
        return;
    }
    // The same pixels per character serve loading, so a width converted here comes back as the
    // width the user set, apart from rounding.
    const double digit = SheetGeometry::pixelsPerCharacter(m_context->binding.document());
    commit(columns ? QStringLiteral("Column Width") : QStringLiteral("Row Height"), [&](Sheet& s) {
        if (columns && !size)
            s.columnWidths.remove(index);
        else if (columns)
            s.columnWidths.insert(index, SheetGeometry::charactersOfPixels(*size, digit));
        else if (!size)
            s.rowHeights.remove(index);
        else
            s.rowHeights.insert(index, SheetGeometry::pointsOfPixels(*size));
    });
}

void SheetViewWriteBack::deleteComment(const CellAddress& cell) {
    if (!m_access.hasActiveSheet())
        return;
    EditorContext& ctx = *m_context;
    auto action = ctx.state.action();
    // The view drops the comment in any case, but a step is pushed only if the sheet had stored
    // it, so undo gets no step without effect.
    ctx.state.view.cellComments.update([&](QHash<CellAddress, QString>& comments) { comments.remove(cell); });
    const QString key = Sheet::commentKey(cell.col, cell.row);
    if (m_access.activeSheet().cellComments.contains(key))
        commit(QStringLiteral("Delete Comment"), [&](Sheet& s) { s.cellComments.remove(key); });
}

void SheetViewWriteBack::keepComment(const CellAddress& cell, const QString& text) {
    if (!m_access.hasActiveSheet())
        return;
    EditorContext& ctx = *m_context;
    auto action = ctx.state.action();
    ctx.state.view.cellComments.update([&](QHash<CellAddress, QString>& comments) { comments.insert(cell, text); });
    const QString key = Sheet::commentKey(cell.col, cell.row);
    // Storing the text the sheet already has would add an undo step that changes nothing. The end
    // test must come first, as a missing key has no value to compare.
    const auto stored = m_access.activeSheet().cellComments.constFind(key);
    if (stored == m_access.activeSheet().cellComments.constEnd() || *stored != text)
        commit(QStringLiteral("Comment"), [&](Sheet& s) { s.cellComments.insert(key, text); });
}

void SheetViewWriteBack::keepAutoFilter() {
    if (!m_access.hasActiveSheet())
        return;
    const std::optional<AutoFilter> filter = m_access.autoFilterRecord();
    const Sheet& sheet = m_access.activeSheet();
    // An equal record returns before the binding is touched, since modifying would mark the
    // document edited.
    if (sheet.autoFilter == filter)
        return;
    const int index = m_access.activeSheetIndex();
    auto action = m_context->state.action();
    m_context->binding.modify([&](LumeraDocument& doc) { doc.sheets[index].autoFilter = filter; },
                              DocumentChange::sheet(sheet.id));
}

void SheetViewWriteBack::commit(const QString& actionName, const std::function<void(Sheet&)>& change) {
    EditorContext& ctx = *m_context;
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    // The editor's sizes and comments follow the sheet after an undo or a redo.
    const auto reloadView = [weak = std::weak_ptr(m_context)](EditorContext&) {
        // The undo step holds this callback, so a weak pointer keeps it from prolonging the
        // context's life; once the context is gone it does nothing.
        if (const std::shared_ptr<EditorContext> context = weak.lock())
            SheetViewCommands(context).loadSheetDimensions();
    };
    // This copy must be taken before the modification, because the reference points into the live
    // document. The later state is read again by index afterwards.
    SheetsSnapshot before{{sheet}, {}, reloadView};
    auto action = ctx.state.action();
    ctx.binding.modify([&](LumeraDocument& doc) { change(doc.sheets[index]); }, DocumentChange::sheet(sheet.id));
    // Without an undo stack the change still stands; it just cannot be stepped back.
    if (ctx.undo)
        ctx.undo->push(std::make_unique<SheetSnapshotStep>(
            m_context, actionName, std::move(before),
            SheetsSnapshot{{ctx.binding.document().sheets[index]}, {}, reloadView}));
}
