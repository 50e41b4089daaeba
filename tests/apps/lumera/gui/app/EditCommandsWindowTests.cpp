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

// E2:E4 holding {=A2:A4*2} as a file gives it: Ctrl+X and Ctrl+V move the
// whole array and the sum reading it follows; Ctrl+Z gives both ends back.
// A value typed into one of its results is refused, naming the range, and
// the cell keeps what the array shows.
TEST(EditCommandsWindow, AnArrayFormulaMovesWholeAndRefusesATypedPart) {
    Sheet sheet(QStringLiteral("S"), 100, 26);
    const int numbers[] = {3, 1, 4};
    for (int r = 0; r < 3; ++r)
        sheet.cellPtr(r + 1, 0)->setValue(QString::number(numbers[r]));
    sheet.cellPtr(1, 4)->setFormula(QStringLiteral("A2:A4*2"));
    sheet.cellPtr(1, 4)->setArrayRange(3, 1);
    sheet.cellPtr(2, 4)->setSpillResult(true);
    sheet.cellPtr(3, 4)->setSpillResult(true);
    sheet.cellPtr(5, 4)->setFormula(QStringLiteral("SUM(E2:E4)"));
    Window w(LumeraDocument(QList<Sheet>{sheet}));
    ASSERT_TRUE(waitUntil([&] { return w.shown(4, 5) == QStringLiteral("16"); })); // the first calculation

    w.drag(4, 1, 4, 3);
    w.key(Qt::Key_X, Qt::ControlModifier);
    w.click(15, 1); // P2
    w.key(Qt::Key_V, Qt::ControlModifier);
    const Cell& moved = w.sheet().cellAt(1, 15);
    EXPECT_TRUE(moved.isArrayFormula());
    EXPECT_EQ(moved.arrayRows(), 3);
    EXPECT_EQ(w.formula(15, 1), QStringLiteral("A2:A4*2"));
    EXPECT_EQ(w.shown(15, 3), QStringLiteral("8"));
    EXPECT_EQ(w.formula(4, 5), QStringLiteral("SUM(P2:P4)"));
    EXPECT_EQ(w.shown(4, 5), QStringLiteral("16"));
    w.key(Qt::Key_Z, Qt::ControlModifier);
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(w.sheet().cellAt(1, 4).isArrayFormula());
    EXPECT_EQ(w.shown(4, 3), QStringLiteral("8"));
    EXPECT_EQ(w.shown(4, 5), QStringLiteral("16"));
    EXPECT_EQ(w.shown(15, 3), QString());

    w.type(4, 2, QStringLiteral("7")); // E3
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = w.window.findChild<QMessageBox*>(QStringLiteral("commandRefusal"))); }));
    EXPECT_EQ(box->text(), QStringLiteral("You can't change part of an array (E2:E4)."));
    QTest::keyClick(box, Qt::Key_Return);
    w.key(Qt::Key_Escape);
    EXPECT_EQ(w.shown(4, 2), QStringLiteral("2"));
    EXPECT_TRUE(w.sheet().cellAt(1, 4).isArrayFormula());
    EXPECT_EQ(w.shown(4, 5), QStringLiteral("16"));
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
