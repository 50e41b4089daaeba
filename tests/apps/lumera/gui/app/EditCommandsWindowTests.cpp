// Cut and paste, redo and a refused sort, through the keys and clicks of a real window.
#include "GridWindowDriver.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>

namespace {

using Window = GridWindowDriver;

} // namespace

TEST(EditCommandsWindow, CutAndPasteMovesTheCellsAFormulaReads) {
    Window w;
    w.type(5, 0, QStringLiteral("1"));      // F1
    w.type(7, 2, QStringLiteral("2"));      // H3
    w.type(0, 0, QStringLiteral("=F1+H3")); // A1
    EXPECT_EQ(w.shown(0, 0), QStringLiteral("3"));
    w.drag(5, 0, 7, 2);
    w.key(Qt::Key_X, Qt::ControlModifier);
    w.click(8, 5); // I6
    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.formula(0, 0), QStringLiteral("I6+K8"));
    EXPECT_EQ(w.shown(0, 0), QStringLiteral("3"));
    EXPECT_EQ(w.shown(10, 7), QStringLiteral("2"));
    EXPECT_EQ(w.shown(7, 2), QString());
}

TEST(EditCommandsWindow, CtrlYRedoesWhatCtrlZUndid) {
    Window w;
    w.type(1, 1, QStringLiteral("42"));
    w.grid()->setFocus();
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.shown(1, 1), QString());
    w.key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w.shown(1, 1), QStringLiteral("42"));
}

TEST(EditCommandsWindow, ASortThroughMergedCellsSaysWhyItDidNothing) {
    Sheet sheet(QStringLiteral("S"), 100, 26);
    const char* values[] = {"3", "1", "2", "5"};
    for (int r = 0; r < 4; ++r)
        sheet.cellPtr(r, 0)->setValue(QString::fromLatin1(values[r]));
    sheet.cellPtr(1, 1)->setValue(QStringLiteral("merged"));
    sheet.mergedRegions.append(MergedRegion{1, 1, 1, 2}); // B2:B3, cut by sorting single rows
    sheet.mergedRegions.append(MergedRegion{2, 0, 2, 0});
    sheet.mergedRegions.append(MergedRegion{3, 1, 4, 3});
    Window w(LumeraDocument(QList<Sheet>{sheet}));
    w.click(0, 0);
    w.window.findChild<QAction*>(QStringLiteral("actionSortAscending"))->trigger();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = w.window.findChild<QMessageBox*>(QStringLiteral("commandRefusal"))); }));
    EXPECT_TRUE(box->text().contains(QStringLiteral("merged cells"))) << box->text().toStdString();
    EXPECT_EQ(w.shown(0, 0), QStringLiteral("3")); // nothing moved
    EXPECT_EQ(w.shown(1, 1), QStringLiteral("merged"));
    QTest::keyClick(box, Qt::Key_Return);
}

// A copied formula pasted on a dragged range or on a whole row (its header
// clicked) fills every cell of it, each reading from its own place; one undo
// step takes the fill back.
TEST(EditCommandsWindow, OneCopiedCellFillsTheSelectionItIsPastedOn) {
    Window w;
    for (int r = 0; r < 4; ++r)
        w.type(0, r, QString::number(r + 1)); // A1:A4 = 1..4
    w.type(1, 0, QStringLiteral("=A1*2"));
    w.click(1, 0);
    w.key(Qt::Key_C, Qt::ControlModifier);
    w.drag(1, 1, 1, 3);
    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.formula(1, 1), QStringLiteral("A2*2"));
    EXPECT_EQ(w.formula(1, 3), QStringLiteral("A4*2"));
    EXPECT_EQ(w.shown(1, 3), QStringLiteral("8"));

    w.type(0, 5, QStringLiteral("=SUM(A1:A4)")); // A6
    w.click(0, 5);
    w.key(Qt::Key_C, Qt::ControlModifier);
    const QPoint header(int(w.grid()->geometry().rowHeaderWidth() / 2), w.centre(0, 5).y());
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, header);
    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.formula(1, 5), QStringLiteral("SUM(B1:B4)"));
    EXPECT_EQ(w.shown(1, 5), QStringLiteral("20"));
    EXPECT_EQ(w.formula(25, 5), QStringLiteral("SUM(Z1:Z4)"));
    w.grid()->setFocus();
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.formula(0, 5), QStringLiteral("SUM(A1:A4)"));
    EXPECT_TRUE(w.formula(1, 5).isEmpty());
    EXPECT_TRUE(w.formula(25, 5).isEmpty());
    EXPECT_EQ(w.formula(1, 3), QStringLiteral("A4*2"));
}
