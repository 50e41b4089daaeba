#include "app/ColorGridPopup.h"
#include "app/DocumentWindow.h"
#include "app/FormatBar.h"
#include "GridWindowDriver.h"
#include "grid/GridPainter.h"
#include "grid/GridView.h"
#include "formatkit/OOXMLArchive.h"
#include "io/DocumentIO.h"
#include "model/RowAutoHeight.h"
#include "support/GuiTestEnvironment.h"

#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <QUndoStack>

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

namespace {

// The rows of the grid's picture of cell (col, row) that hold dark ink (text
// drawn black on white), inside its grid lines: (top, bottom), or (-1, -1).
std::pair<int, int> inkRows(GridWindowDriver& d, int col, int row) {
    const QImage image = d.grid()->viewport()->grab().toImage();
    const QRect cell = d.grid()->viewportRect(col, row, d.grid()->geometry().cellRect(col, row)).toRect();
    int top = -1, bottom = -1;
    for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
        for (int x = cell.left() + 2; x < cell.right() - 1; ++x)
            if (qGray(image.pixel(x, y)) < 100) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
    return {top, bottom};
}

void setFontSize(GridWindowDriver& d, int col, int row, const char* size) {
    d.click(col, row);
    for (QAction* a : d.window.formatBar()->fontSizeButton()->menu()->actions())
        if (a->text() == QLatin1String(size))
            a->trigger();
    QApplication::processEvents();
}

} // namespace

TEST(DocumentWindowGrid, ARowGrowsForItsLargestFontAndAUserSetHeightStays) {
    GridWindowDriver d;
    const QString text = QStringLiteral("Éjgy");
    d.type(0, 1, text);
    d.type(0, 4, text);
    GridView* grid = d.grid();
    ASSERT_EQ(grid->geometry().rowHeight(1), 24);

    // 18 points on A2 through the format bar: the row grows to a line of it
    // and its padding, shown and printed but kept with nothing.
    setFontSize(d, 0, 1, "18");
    ASSERT_EQ(d.sheet().cellAt(1, 0).format().fontSize, 18);
    CellFormat eighteen;
    eighteen.fontSize = 18;
    const double grown = GridPainter::lineHeight(eighteen, std::nullopt, CellFormat::standardFontSize) + RowAutoHeight::kGrowth;
    EXPECT_GT(grown, 30);
    EXPECT_DOUBLE_EQ(grid->geometry().rowHeight(1), grown);
    EXPECT_FALSE(d.sheet().rowHeights.contains(1));
    EXPECT_EQ(grid->geometry().rowHeight(2), 24);

    // A user-set row keeps its height: row 5 dragged to 70, then given 18 points.
    const double border = grid->viewportRect(0, 4, grid->geometry().cellRect(0, 4)).bottom();
    QWidget* v = grid->viewport();
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(20, int(border) - 1));
    QTest::mouseMove(v, QPoint(20, int(border) + 20));
    QTest::mouseMove(v, QPoint(20, int(border) + 45));
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(20, int(border) + 45));
    QApplication::processEvents();
    ASSERT_TRUE(d.sheet().rowHeights.contains(4));
    const double userHeight = grid->geometry().rowHeight(4);
    EXPECT_NEAR(userHeight, 70, 1);
    setFontSize(d, 0, 4, "18");
    EXPECT_EQ(grid->geometry().rowHeight(4), userHeight);

    // The grown row shows all of the text: its ink is as tall as in the tall row.
    d.click(5, 12); // the selection away from both
    const auto [top, bottom] = inkRows(d, 0, 1);
    const auto [tallTop, tallBottom] = inkRows(d, 0, 4);
    ASSERT_GE(top, 0);
    ASSERT_GE(tallTop, 0);
    EXPECT_EQ(bottom - top, tallBottom - tallTop);

    // Undone, the font and the row go back; redone, both grow again.
    QUndoStack* undo = d.window.undoStack();
    undo->undo(); // A5's font
    undo->undo(); // its height
    EXPECT_FALSE(d.sheet().rowHeights.contains(4));
    EXPECT_EQ(grid->geometry().rowHeight(4), 24);
    undo->undo(); // A2's font
    QApplication::processEvents();
    EXPECT_FALSE(d.sheet().cellAt(1, 0).format().fontSize.has_value());
    EXPECT_EQ(grid->geometry().rowHeight(1), 24);
    undo->redo();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(grid->geometry().rowHeight(1), grown);

    // Set back to the default size by hand, the row shrinks.
    setFontSize(d, 0, 1, "12");
    EXPECT_EQ(grid->geometry().rowHeight(1), 24);
}

// A column made bold from its header, then typed into: the values show the
// column's look, and an ODS save gives them no look of their own against
// it, so every program opens the header and the values bold.
TEST(DocumentWindowGrid, ValuesTypedIntoABoldColumnAreSavedBold) {
    GridWindowDriver d;
    const GridGeometry& g = d.grid()->geometry();
    QTest::mouseClick(d.grid()->viewport(), Qt::LeftButton, {}, QPoint(d.centre(1, 0).x(), int(g.headerHeight() / 2)));
    d.key(Qt::Key_B, Qt::ControlModifier);
    d.type(1, 0, QStringLiteral("Amount"));
    d.type(1, 1, QStringLiteral("1234.5"));
    EXPECT_TRUE(d.sheet().formatAt(1, 1).isBold);
    EXPECT_TRUE(d.sheet().cellAt(1, 1).hasDefaultFormat());

    const Result<QByteArray> ods = DocumentIO::save(d.window.document(), DocumentType::Ods);
    ASSERT_TRUE(ods);
    auto archive = OOXMLArchive::fromData(ods.value());
    ASSERT_TRUE(archive);
    const QByteArray content = archive.value()->readPart(QStringLiteral("content.xml")).value();
    EXPECT_TRUE(content.contains(R"(table:default-cell-style-name="ce1")")) << content.toStdString();
    EXPECT_TRUE(content.contains(R"(<table:table-cell office:value-type="float" office:value="1234.5">)"))
        << content.toStdString();
    EXPECT_FALSE(content.contains(R"(table:style-name="Default")"));
    const Result<LumeraDocument> back = DocumentIO::open(ods.value(), QStringLiteral("bold.ods"), std::nullopt);
    ASSERT_TRUE(back);
    for (const int row : {0, 1, 40})
        EXPECT_TRUE(back.value().sheets[0].formatAt(row, 1).isBold) << row;
    EXPECT_FALSE(back.value().sheets[0].formatAt(1, 0).isBold);
}

// A column header's click and a fill colour fill the whole column, as one
// step: a row far below the rows laid out then is drawn in the colour.
TEST(DocumentWindowGrid, AColumnFilledFromItsHeaderIsFilledToItsEnd) {
    GridWindowDriver d;
    const GridGeometry& g = d.grid()->geometry();
    QTest::mouseClick(d.grid()->viewport(), Qt::LeftButton, {}, QPoint(d.centre(2, 0).x(), int(g.headerHeight() / 2)));
    auto* bar = d.window.findChild<FormatBar*>();
    ASSERT_TRUE(bar);
    QTest::mouseClick(bar->fillPopup()->swatches()[1], Qt::LeftButton); // #FFF9C4
    QApplication::processEvents();
    EXPECT_EQ(d.window.undoStack()->count(), 1);
    EXPECT_EQ(d.editor().navigation().goTo(QStringLiteral("E5000")), QString());
    QApplication::processEvents();
    d.grid()->scrollToCell(4, 4999);
    QApplication::processEvents();
    const QImage image = d.grid()->viewport()->grab().toImage();
    const auto colourAt = [&](int col, int row) {
        return image.pixelColor(d.centre(col, row)).name(QColor::HexRgb).toUpper();
    };
    // The rows around row 5000 that the view shows, in columns B, C and D.
    int seen = 0;
    for (int row = 4980; row < std::min(5020, d.grid()->geometry().rowCount()); ++row) {
        const QPoint c = d.centre(2, row);
        if (c.y() <= g.headerHeight() || c.y() >= image.height())
            continue;
        ++seen;
        SCOPED_TRACE(row);
        EXPECT_EQ(colourAt(2, row), QStringLiteral("#FFF9C4"));
        EXPECT_NE(colourAt(1, row), QStringLiteral("#FFF9C4"));
        EXPECT_NE(colourAt(3, row), QStringLiteral("#FFF9C4"));
    }
    EXPECT_GE(seen, 5);
}
