/*
 * Checks the link between a real editor and the grid's view in both directions. A change to the
 * editor's state or sheet must show up in the view's record and geometry, and a callback from the
 * grid must reach the editor's selection and document. The fixture's sheet has 500 rows and 26
 * columns, two frozen rows and one wide column.
 */
#include "editor/EditorController.h"
#include "grid/EditorGridHost.h"
#include "grid/GridView.h"
#include "support/GuiTestEnvironment.h"
#include "editor/Preferences.h"

#include <QSettings>
#include <QTemporaryDir>

namespace {

struct EditorGrid {
    // The host comes last because it takes both the editor and the parent widget. The editor gets
    // null where an undo adapter could go.
    EditorGrid()
        : settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat), binding(document()),
          editor(binding, nullptr, &preferences), host(new EditorGridHost(&editor, &parent)) {}
    // Static, since it is called while the fixture's members are still being built.
    static LumeraDocument document() {
        Sheet sheet(QStringLiteral("S"), 500, 26);
        sheet.frozenRows = 2;
        sheet.columnWidths.insert(1, 20); // characters
        return LumeraDocument(QList<Sheet>{sheet});
    }
    QTemporaryDir dir;
    QSettings settings;
    Preferences preferences{&settings};
    DocumentBinding binding;
    EditorController editor;
    QWidget parent;
    EditorGridHost* host;
};

} // namespace

TEST(EditorGridHost, RecordFollowsTheEditorAndTheSheet) {
    EditorGrid g;
    const GridRecord& r = g.host->view()->record();
    EXPECT_EQ(r.frozenRows, 2);
    // The sheet stores widths in characters and the record in pixels: 20 characters become 140.
    EXPECT_EQ(r.columnWidths.value(1), 140);
    EXPECT_EQ(g.host->view()->geometry().columnWidth(1), 140);

    {
        // The state is changed while this object is alive, and the view is read only after the
        // block has ended it.
        const auto action = g.editor.state().action();
        g.editor.state().selection.selectedCell = CellAddress{3, 4};
        g.editor.state().clipboard.copiedCellOrigin = CellAddress{1, 1};
        g.editor.state().clipboard.copiedCellEnd = CellAddress{2, 2};
        // The copied range is tied to a sheet by its id; here it is the active one.
        g.editor.state().clipboard.copiedSheetId = g.editor.access().activeSheet().id;
    }
    EXPECT_EQ(g.host->view()->record().selectedCell, (CellAddress{3, 4}));
    EXPECT_EQ(g.host->view()->record().copiedRangeOrigin, (CellAddress{1, 1}));

    g.host->callbacks().onSelectEntireRow(7);
    EXPECT_EQ(g.editor.state().selection.selectedCell(), (CellAddress{0, 7}));
    // A whole row runs from column 0 to 25, the last of the 26 columns.
    EXPECT_EQ(g.editor.state().selection.selectionEnd(), (CellAddress{25, 7}));
    g.host->callbacks().onRowResize(3, 50);
    EXPECT_EQ(g.host->view()->geometry().rowHeight(3), 50);

    g.host->callbacks().onCellValueCommit(CellAddress{0, 0}, QStringLiteral("=2*21"));
    EXPECT_EQ(g.host->view()->activeSheet().cellAt(0, 0).displayValue(), QStringLiteral("42"));
    // A committed value counts as a modification, unlike the growth tested below.
    EXPECT_NE(g.binding.editGeneration(), 0u);
}

TEST(EditorGridHost, GrowingTheSheetMarksNothingModified) {
    EditorGrid g;
    const quint64 generation = g.binding.editGeneration();
    // Growing from 500 by 26 to 600 by 36 must reach the geometry without raising the edit
    // generation.
    g.host->callbacks().onExpandGrid(600, 36);
    EXPECT_EQ(g.binding.editGeneration(), generation);
    EXPECT_EQ(g.host->view()->geometry().rowCount(), 600);
    EXPECT_EQ(g.host->view()->geometry().columnCount(), 36);
}
