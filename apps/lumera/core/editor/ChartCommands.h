#pragma once

#include "editor/CellAccess.h"
#include "model/SheetRecords.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

struct EditorContext;

// The embedded charts of the active sheet: insert, move, resize, edit and
// delete. Each is one undo step and marks the document modified. All of them
// go through one checked accessor of the active sheet: with an index that
// names no sheet, or a chart id no longer on it (deleted meanwhile), nothing
// is written and the command returns false.
class ChartCommands {
public:
    explicit ChartCommands(const std::shared_ptr<EditorContext>& context);

    // The chart with `id` on the active sheet, or none.
    std::optional<EmbeddedChart> chart(const QUuid& id) const;

    // Appends the chart to the active sheet, above the others.
    bool insertChart(const EmbeddedChart& chart);
    // Whether the active sheet's protection lets charts be moved, resized or
    // deleted; when not, those commands change nothing and the window is told
    // why (refuseObjectEdit tells it for a gesture the overlay stops itself).
    bool mayEditObjects() const;
    void refuseObjectEdit();

    // A new anchor cell (negative values read 0).
    bool moveChart(const QUuid& id, int anchorCol, int anchorRow);
    // A new size in cells.
    bool resizeChart(const QUuid& id, int widthCols, int heightRows);
    // Removes the chart and clears the chart selection.
    bool deleteChart(const QUuid& id);

    // The edit dialog's live writes: the record with `chart.id` becomes
    // `chart` at once, without an undo step of its own; finishChartEdit then
    // makes the whole session one step, from the record as it was when the
    // dialog opened.
    bool writeChartLive(const EmbeddedChart& chart);
    void finishChartEdit(const EmbeddedChart& before);

private:
    // Changes the active sheet's chart list; one undo step named `name` when
    // `undoable` (the list as `before` on the undo side, when given).
    bool change(const QString& name, const std::function<bool(QList<EmbeddedChart>&)>& edit, bool undoable,
                const std::optional<QList<EmbeddedChart>>& before = std::nullopt);

    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
