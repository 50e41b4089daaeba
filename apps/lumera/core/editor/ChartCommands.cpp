/*
 * Edits the active sheet's chart list as a whole: each command hands change() a function that
 * alters a copy, and only a copy that comes out different is written to the document and, when
 * undoable, pushed as a ChartListStep holding both lists. The step finds its sheet by id, so it
 * does not depend on the sheet's position. Moving, resizing and deleting first ask the sheet's
 * protection. A dialog session calls writeChartLive() as often as it needs without undo steps,
 * then finishChartEdit() to record the difference.
 */
#include "editor/ChartCommands.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "editor/SheetProtection.h"

#include <algorithm>

namespace {

// Puts a sheet's chart list back as it was on one side of a chart command;
// the sheet is found by id, and a sheet that is gone is left alone.
class ChartListStep final : public UndoStep {
public:
    ChartListStep(const std::shared_ptr<EditorContext>& context, QString name, QUuid sheetId,
                  QList<EmbeddedChart> before, QList<EmbeddedChart> after)
        : m_context(context), m_name(std::move(name)), m_sheetId(sheetId), m_before(std::move(before)),
          m_after(std::move(after)) {}

    QString actionName() const override { return m_name; }
    QUuid shownSheet() const override { return m_sheetId; }
    void undo() override { apply(m_before); }
    void redo() override { apply(m_after); }

private:
    void apply(const QList<EmbeddedChart>& charts) {
        const std::shared_ptr<EditorContext> context = m_context.lock();
        if (!context)
            return;
        // Held to the end, so the chart list and the selection change within one action.
        auto action = context->state.action();
        context->binding.modify(
            [&](LumeraDocument& doc) {
                for (Sheet& sheet : doc.sheets)
                    if (sheet.id == m_sheetId)
                        sheet.charts = charts;
            },
            DocumentChange::sheet(m_sheetId));
        // A chart the step takes away is no longer selected.
        const std::optional<QUuid> selected = context->state.charts.selectedChartId();
        if (selected && std::none_of(charts.begin(), charts.end(), [&](const EmbeddedChart& c) { return c.id == *selected; }))
            context->state.charts.selectedChartId = std::nullopt;
    }

    // Weak, so a kept step does not keep the context alive; once that is gone, undo and redo do
    // nothing.
    std::weak_ptr<EditorContext> m_context;
    QString m_name;
    QUuid m_sheetId;
    QList<EmbeddedChart> m_before;
    QList<EmbeddedChart> m_after;
};

qsizetype indexOf(const QList<EmbeddedChart>& charts, const QUuid& id) {
    for (qsizetype i = 0; i < charts.size(); ++i)
        if (charts[i].id == id)
            return i;
    return -1;
}

} // namespace

ChartCommands::ChartCommands(const std::shared_ptr<EditorContext>& context) : m_context(context), m_access(*context) {}

std::optional<EmbeddedChart> ChartCommands::chart(const QUuid& id) const {
    if (!m_access.hasActiveSheet())
        return std::nullopt;
    const QList<EmbeddedChart>& charts = m_access.activeSheet().charts;
    const qsizetype i = indexOf(charts, id);
    return i < 0 ? std::nullopt : std::optional<EmbeddedChart>(charts[i]);
}

bool ChartCommands::change(const QString& name, const std::function<bool(QList<EmbeddedChart>&)>& edit, bool undoable,
                           const std::optional<QList<EmbeddedChart>>& before) {
    EditorContext& ctx = *m_context;
    if (!m_access.hasActiveSheet())
        return false;
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    QList<EmbeddedChart> charts = sheet.charts;
    // An accepted edit that changes nothing, such as moving a chart to its own anchor, leaves no
    // undo step and returns false.
    if (!edit(charts) || charts == sheet.charts)
        return false;
    // The id and the old list are copied before modify(), because sheet refers into the document
    // that modify() changes.
    const QUuid sheetId = sheet.id;
    QList<EmbeddedChart> undoSide = before.value_or(sheet.charts);
    auto action = ctx.state.action();
    ctx.binding.modify([&](LumeraDocument& doc) { doc.sheets[index].charts = charts; }, DocumentChange::sheet(sheetId));
    if (undoable && ctx.undo)
        ctx.undo->push(std::make_unique<ChartListStep>(m_context, name, sheetId, std::move(undoSide), charts));
    return true;
}

bool ChartCommands::insertChart(const EmbeddedChart& chart) {
    return change(QStringLiteral("Insert Chart"), [&](QList<EmbeddedChart>& charts) {
        // Lookups by id stop at the first match, so a second chart with the same id could not be
        // reached.
        if (indexOf(charts, chart.id) >= 0)
            return false;
        charts.append(chart);
        return true;
    }, true);
}

bool ChartCommands::mayEditObjects() const {
    // With no active sheet this answers true: the command then fails in change() without a
    // protection message.
    return !m_access.hasActiveSheet() || SheetProtection::allowsEditingObjects(m_access.activeSheet());
}

void ChartCommands::refuseObjectEdit() {
    SheetProtection::refused(*m_context, ProtectedAction::EditObjects);
}

bool ChartCommands::moveChart(const QUuid& id, int anchorCol, int anchorRow) {
    if (!mayEditObjects()) {
        refuseObjectEdit();
        return false;
    }
    return change(QStringLiteral("Move Chart"), [&](QList<EmbeddedChart>& charts) {
        const qsizetype i = indexOf(charts, id);
        if (i < 0)
            return false;
        // Only the anchor is kept within the grid, whatever the chart's size: column -3 becomes 0,
        // and kMaxColumns becomes kMaxColumns - 1.
        charts[i].anchorCol = std::clamp(anchorCol, 0, kMaxColumns - 1);
        charts[i].anchorRow = std::clamp(anchorRow, 0, kMaxRows - 1);
        return true;
    }, true);
}

bool ChartCommands::resizeChart(const QUuid& id, int widthCols, int heightRows) {
    if (!mayEditObjects()) {
        refuseObjectEdit();
        return false;
    }
    return change(QStringLiteral("Resize Chart"), [&](QList<EmbeddedChart>& charts) {
        const qsizetype i = indexOf(charts, id);
        if (i < 0)
            return false;
        // Negative sizes become 0, which is accepted; there is no upper limit here.
        charts[i].widthCols = std::max(0, widthCols);
        charts[i].heightRows = std::max(0, heightRows);
        return true;
    }, true);
}

bool ChartCommands::deleteChart(const QUuid& id) {
    if (!mayEditObjects()) {
        refuseObjectEdit();
        return false;
    }
    const bool removed = change(QStringLiteral("Delete Chart"), [&](QList<EmbeddedChart>& charts) {
        return charts.removeIf([&](const EmbeddedChart& c) { return c.id == id; }) > 0;
    }, true);
    if (removed) {
        // The action inside change() has ended by now, so clearing the selection opens another.
        // Undo restores the chart but not the selection.
        auto action = m_context->state.action();
        m_context->state.charts.selectedChartId = std::nullopt;
    }
    return removed;
}

bool ChartCommands::writeChartLive(const EmbeddedChart& chart) {
    return change(QString(), [&](QList<EmbeddedChart>& charts) {
        const qsizetype i = indexOf(charts, chart.id);
        if (i < 0)
            return false;
        // Replaced in its slot, so the chart keeps its place in the stacking order.
        charts[i] = chart;
        return true;
    }, false);
}

void ChartCommands::finishChartEdit(const EmbeddedChart& before) {
    EditorContext& ctx = *m_context;
    if (!m_access.hasActiveSheet() || !ctx.undo)
        return;
    const Sheet& sheet = m_access.activeSheet();
    const qsizetype i = indexOf(sheet.charts, before.id);
    if (i < 0 || sheet.charts[i] == before)
        return;
    // The live writes are already in the document, so this only builds the undo side: the current
    // list with the old record in its slot. With A and B2 on the sheet and B1 as before, undo
    // gives A, B1 and redo gives A, B2.
    QList<EmbeddedChart> undoSide = sheet.charts;
    undoSide[i] = before;
    ctx.undo->push(std::make_unique<ChartListStep>(m_context, QStringLiteral("Edit Chart"), sheet.id,
                                                   std::move(undoSide), sheet.charts));
}
