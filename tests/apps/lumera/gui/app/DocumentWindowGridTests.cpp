#include "app/DocumentWindow.h"
#include "grid/GridView.h"
#include "support/GuiTestEnvironment.h"

#include <QScrollBar>

TEST(DocumentWindowGrid, ShowsTheActiveSheetAndGrowsWithoutMarkingModified) {
    Sheet sheet(QStringLiteral("Data"), 500, 26);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("x"));
    sheet.frozenRows = 1;
    DocumentWindow window(nullptr, LumeraDocument(QList<Sheet>{sheet}), {}, std::nullopt, QStringLiteral("Untitled"));
    ASSERT_TRUE(showActive(&window));
    GridView* grid = window.grid();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->activeSheet().name, QStringLiteral("Data"));
    EXPECT_EQ(grid->record().frozenRows, 1);
    EXPECT_TRUE(waitUntil([&] { return grid->hasFocus(); }));

    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_EQ(window.document().sheets[0].rowCount(), 600);
    EXPECT_EQ(grid->geometry().rowCount(), 600);
    EXPECT_FALSE(window.isModified());
}
