// Find with a long column selected, through the keys of a real window: the
// range stays selected and drawn as selected while the current cell goes from
// match to match inside it, each brought into view; typing edits the match.
#include "GridWindowDriver.h"
#include "dialogs/FindBar.h"
#include "grid/GridPalette.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>

namespace {

// B2:B20000 hold items, "box" at B5 and B12000; A5 holds "box" outside the range.
LumeraDocument boxes() {
    Sheet sheet(QStringLiteral("Stock"), 20010, 5);
    sheet.cellPtr(0, 1)->setValue(QStringLiteral("Item"));
    for (int row = 1; row < 20000; ++row)
        sheet.cellPtr(row, 1)->setValue(row == 4 || row == 11999 ? QStringLiteral("box") : QStringLiteral("item"));
    sheet.cellPtr(4, 0)->setValue(QStringLiteral("box"));
    return LumeraDocument(QList<Sheet>{sheet});
}

struct Window : GridWindowDriver {
    using GridWindowDriver::GridWindowDriver;

    OptionalAddress current() { return editor().state().selection.selectedCell(); }
    // The selected range as (left, top) .. (right, bottom), null for one cell.
    QRect range() {
        const std::optional<SelectionRange> r = editor().access().selectionRange();
        return r ? QRect(QPoint(r->minCol, r->minRow), QPoint(r->maxCol, r->maxRow)) : QRect();
    }
    // The colour drawn near the right edge of a cell, clear of its text.
    QColor drawn(const QImage& image, int col, int row) {
        const QRectF r = grid()->viewportRect(col, row, grid()->geometry().cellRect(col, row));
        return image.pixelColor(QPoint(int(r.right()) - 6, int(r.center().y())));
    }
};

} // namespace

TEST(FindSelectionWindow, FindMovesTheCurrentCellInsideTheSelectedRange) {
    Window w(boxes());
    w.click(1, 1); // B2
    w.key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    const QRect column(QPoint(1, 1), QPoint(1, 19999)); // B2:B20000
    ASSERT_EQ(w.range(), column);

    w.key(Qt::Key_F, Qt::ControlModifier);
    FindBar* bar = w.window.findBar();
    QTest::keyClicks(bar->findField(), QStringLiteral("box"));
    EXPECT_EQ(bar->countLabel()->text(), QStringLiteral("1 of 2 in the selection"));
    EXPECT_EQ(w.current(), (CellAddress{1, 4}));
    EXPECT_EQ(w.range(), column);
    EXPECT_TRUE(w.inView(1, 4));
    // Drawn as a range whose current cell is the match: the cells below it
    // tinted, the match clear, cells beside the range untouched.
    QApplication::processEvents();
    const QImage image = w.grid()->viewport()->grab().toImage();
    const GridPalette palette = GridPalette::forWidget(w.grid(), QStringLiteral("D2D2D7"));
    EXPECT_EQ(w.drawn(image, 1, 4), palette.activeRangeCell);
    EXPECT_EQ(w.drawn(image, 1, 5), w.drawn(image, 1, 8));
    EXPECT_NE(w.drawn(image, 1, 5), w.drawn(image, 3, 5));
    EXPECT_NE(w.drawn(image, 1, 5), palette.activeRangeCell);

    QTest::keyClick(bar->findField(), Qt::Key_Return); // next
    EXPECT_EQ(bar->countLabel()->text(), QStringLiteral("2 of 2 in the selection"));
    EXPECT_EQ(w.current(), (CellAddress{1, 11999}));
    EXPECT_EQ(w.range(), column);
    EXPECT_TRUE(w.inView(1, 11999));
    QTest::keyClick(bar->findField(), Qt::Key_Return); // round to the first, inside the range
    EXPECT_EQ(w.current(), (CellAddress{1, 4}));
    EXPECT_EQ(w.range(), column);
    EXPECT_TRUE(w.inView(1, 4));

    // The bar closed, typing edits the current match and nothing else.
    QTest::keyClick(bar->findField(), Qt::Key_Escape);
    QApplication::processEvents();
    for (const QChar c : QStringLiteral("crate"))
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.shown(1, 4), QStringLiteral("crate"));
    EXPECT_EQ(w.shown(1, 11999), QStringLiteral("box"));
    EXPECT_EQ(w.shown(0, 4), QStringLiteral("box"));
    for (int row : {1, 3, 5, 19999})
        EXPECT_EQ(w.shown(1, row), QStringLiteral("item")) << row;
}
