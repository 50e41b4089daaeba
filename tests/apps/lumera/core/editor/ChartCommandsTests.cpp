/*
 * Checks that chart commands change the sheet's chart list and record matching undo steps. One
 * test takes a chart through insert, move, resize and delete, then back by undo; the other makes
 * live writes that stay off the undo stack until finishChartEdit closes them as one step. Existing
 * charts are addressed by id, so both tests keep the chart they inserted, to find it again and to
 * compare against.
 */
#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace {

struct Charts : EditorFixture {
    Charts() : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 20, 6)})) {}
    ChartCommands& c() { return editor.charts(); }
    const QList<EmbeddedChart>& charts() const { return sheet().charts; }
};

EmbeddedChart chartAt(int col, int row) {
    EmbeddedChart chart;
    chart.anchorCol = col;
    chart.anchorRow = row;
    chart.widthCols = 8;
    return chart;
}

} // namespace

// Insert, move, resize and delete: each one undo step that marks the document modified.
TEST(ChartCommands, EachCommandIsOneUndoStep) {
    Charts f;
    const EmbeddedChart chart = chartAt(5, 1);
    quint64 generation = f.binding.editGeneration();
    // Moves the baseline forward on each call, so true means an edit since the previous check, not
    // since the start.
    const auto modified = [&] {
        const bool more = f.binding.editGeneration() > generation;
        generation = f.binding.editGeneration();
        return more;
    };
    ASSERT_TRUE(f.c().insertChart(chart));
    EXPECT_TRUE(modified());
    // The negative column is clamped to 0; row 7 is taken as given.
    ASSERT_TRUE(f.c().moveChart(chart.id, -3, 7));
    EXPECT_TRUE(modified());
    EXPECT_EQ(f.charts()[0].anchorCol, 0);
    EXPECT_EQ(f.charts()[0].anchorRow, 7);
    ASSERT_TRUE(f.c().resizeChart(chart.id, 30, 3));
    f.state().charts.selectedChartId = chart.id;
    ASSERT_TRUE(f.c().deleteChart(chart.id));
    EXPECT_TRUE(f.charts().isEmpty());
    EXPECT_FALSE(f.state().charts.selectedChartId());
    EXPECT_EQ(f.undo.steps.size(), 4u);

    ASSERT_TRUE(f.undo.undo()); // the delete
    ASSERT_EQ(f.charts().size(), 1);
    EXPECT_EQ(f.charts()[0].widthCols, 30);
    ASSERT_TRUE(f.undo.undo()); // the resize
    ASSERT_TRUE(f.undo.undo()); // the move
    EXPECT_EQ(f.charts()[0], chart);
    ASSERT_TRUE(f.undo.undo()); // the insert
    EXPECT_TRUE(f.charts().isEmpty());
    ASSERT_TRUE(f.undo.redo());
    EXPECT_EQ(f.charts()[0], chart);
}

TEST(ChartCommands, AnEditSessionIsOneStepAndGoneChartsAreLeftAlone) {
    Charts f;
    const EmbeddedChart chart = chartAt(1, 1);
    f.c().insertChart(chart);
    EmbeddedChart edited = chart;
    for (const char* title : {"S", "Sa", "Sales"}) {
        edited.title = QString::fromUtf8(title);
        ASSERT_TRUE(f.c().writeChartLive(edited));
    }
    edited.chartType = ChartType::Line;
    f.c().writeChartLive(edited);
    EXPECT_EQ(f.charts()[0], edited);
    // The argument is the chart as it was before the session, which is what undo restores. The
    // four live writes added no steps, so the insert and this one make two.
    f.c().finishChartEdit(chart);
    EXPECT_EQ(f.undo.steps.size(), 2u);
    f.undo.undo();
    EXPECT_EQ(f.charts()[0], chart);
    f.undo.redo();
    EXPECT_EQ(f.charts()[0], edited);

    // Deleted meanwhile: every write and step is dropped.
    f.c().deleteChart(chart.id);
    // Counted after the delete, so that its own step is already included.
    const size_t steps = f.undo.steps.size();
    EXPECT_FALSE(f.c().writeChartLive(edited));
    EXPECT_FALSE(f.c().moveChart(chart.id, 2, 2));
    f.c().finishChartEdit(chart);
    EXPECT_EQ(f.undo.steps.size(), steps);
    EXPECT_FALSE(f.c().chart(chart.id));

    // An active sheet index that names no sheet writes nothing.
    f.state().selection.activeSheetIndex = 5;
    EXPECT_FALSE(f.c().insertChart(chartAt(0, 0)));
    f.state().selection.activeSheetIndex = 0;
    EXPECT_TRUE(f.charts().isEmpty());
}
