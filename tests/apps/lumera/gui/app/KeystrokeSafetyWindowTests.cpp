// Keys over sheets holding what the engine cannot read, spills, merged cells
// and errors, typed as a user types them into a window opened from a file:
// no key sequence crashes the window, and each reaches what the user pointed at.
#include "app/FormulaBar.h"
#include "app/NoteBar.h"
#include "io/KeptFormulaValues.h"
#include "GridWindowDriver.h"

#include "formula/WorkbookCalculator.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QUndoStack>

namespace {

// A1 "Value", A2 5, B1 a formula Lumera does not read with the file's value 5;
// B3 and B4 formulas it does not read, with and without a value; D1 a spill
// of three, E1:F2 merged, G1 an error, H1 a reference gone to #REF!.
LumeraDocument heldFromAFile() {
    Sheet s(QStringLiteral("Sheet1"), 30, 10);
    s.cellPtr(0, 0)->setValue(QStringLiteral("Value"));
    s.cellPtr(1, 0)->setValue(QStringLiteral("5"));
    s.cellPtr(0, 1)->setFormula(QStringLiteral("SUM(A2:A3,{1,,2})"));
    s.cellPtr(0, 1)->setComputedValue(QStringLiteral("5"));
    s.cellPtr(2, 1)->setFormula(QStringLiteral("A? check"));
    s.cellPtr(2, 1)->setComputedValue(QStringLiteral("7"));
    s.cellPtr(3, 1)->setFormula(QStringLiteral("A? check"));
    s.cellPtr(0, 3)->setFormula(QStringLiteral("SEQUENCE(3)"));
    s.cellPtr(0, 4)->setValue(QStringLiteral("Merged title"));
    s.mergedRegions = {MergedRegion{4, 0, 5, 1}};
    s.cellPtr(0, 6)->setFormula(QStringLiteral("1/0"));
    s.cellPtr(0, 7)->setFormula(QStringLiteral("#REF!+1"));
    LumeraDocument doc(QList<Sheet>{s});
    doc.notes = KeptFormulaValues::notes(doc);
    return doc;
}

// The window as the application opens a file: the open's note shows.
struct OpenedWindow {
    OpenedWindow() : window(nullptr, heldFromAFile(), QStringLiteral("/tmp/held.xlsx"), DocumentType::Xlsx, {}) {
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.resize(1100, 700);
        EXPECT_TRUE(showActive(&window));
        window.grid()->setFocus();
        window.noteWhatIsNotKept();
        QApplication::processEvents();
    }
    DocumentWindow window;
    EditorState& state() { return window.editor()->state(); }
    const Sheet& sheet() { return window.document().sheets[0]; }
    QString current() { return state().selection.selectedCell()->label(); }
    QWidget* keyboard() {
        QApplication::processEvents();
        return QApplication::focusWidget();
    }
    void typeKeys(const QString& text) {
        for (const QChar c : text)
            QTest::keyClicks(keyboard(), QString(c));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(keyboard(), k, m); }
    void nameBox(const QString& text) {
        QLineEdit* box = window.formulaBar()->nameBox();
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClicks(keyboard(), text);
        QTest::keyClick(keyboard(), Qt::Key_Return);
        QApplication::processEvents();
    }
    // Every shown value equals a fresh calculation of the workbook.
    void expectComputed() {
        LumeraDocument fresh = window.document();
        WorkbookCalculator().recalculateAll(fresh);
        sheet().forEachStoredCell([&](int row, int col, const Cell& cell) {
            EXPECT_EQ(cell.displayValue(), fresh.sheets[0].cellAt(row, col).displayValue())
                << CellAddress{col, row}.label().toStdString();
        });
    }
};

} // namespace

// The steps of the report: the open's note shows in the window and takes
// nothing, so the name box's jump takes, "o" goes into A2 and Down leaves it
// being typed; Return commits it there.
TEST(KeystrokeSafety, TheNameBoxJumpsAndTypingGoesThereWhileTheOpenNoteShows) {
    OpenedWindow w;
    ASSERT_TRUE(w.window.openNote()->isVisible());
    EXPECT_TRUE(w.window.openNote()->text().contains(QStringLiteral("cannot read")));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    w.nameBox(QStringLiteral("A2"));
    EXPECT_EQ(w.current(), u"A2");
    EXPECT_EQ(w.keyboard(), w.window.grid());
    w.typeKeys(QStringLiteral("o"));
    w.key(Qt::Key_Down);
    EXPECT_EQ(w.state().editing.editingCell(), (CellAddress{0, 1}));
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.sheet().cellAt(0, 0).displayValue(), u"Value");
    EXPECT_EQ(w.sheet().cellAt(1, 0).displayValue(), u"o");
    EXPECT_EQ(w.sheet().cellAt(0, 1).formula(), u"SUM(A2:A3,{1,,2})");
    EXPECT_EQ(w.sheet().cellAt(0, 1).displayValue(), u"5"); // the file's value stays
    EXPECT_EQ(w.current(), u"A3");
}

// Keys that reach the grid while its window is not the active one (after a
// box closed on a display without a window manager): the in-cell field cannot
// take the keyboard, and a key it leaves came back to the grid, which handed
// it over again without end.
TEST(KeystrokeSafety, AKeyTheFieldLeavesIsHandedToItOnce) {
    OpenedWindow w;
    {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Lumera"), QStringLiteral("A box"),
                        QMessageBox::Ok, &w.window);
        QTimer::singleShot(0, &box, &QMessageBox::accept);
        box.exec();
    }
    QApplication::processEvents();
    GridView* grid = w.window.grid();
    for (const Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Left, Qt::Key_Right}) {
        QTest::keyClicks(grid, QStringLiteral("o"));
        QTest::keyClick(grid, k);
        EXPECT_EQ(w.state().editing.editingCell(), (CellAddress{0, 0}));
        QTest::keyClick(grid, Qt::Key_Escape);
    }
    QTest::keyClicks(grid, QStringLiteral("o"));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(w.sheet().cellAt(0, 0).displayValue(), u"o");
}

// From each kind of cell, every key that moves or commits: plain, after
// typing, with Shift and with Ctrl; the current cell stays on the sheet and
// every value stays computed.
TEST(KeystrokeSafety, EveryMovingKeyOverUnreadableFormulasSpillsMergesAndErrors) {
    OpenedWindow w;
    const char* cells[] = {"B1", "B3", "B4", "D1", "D2", "E1", "F2", "G1", "H1"};
    const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right,  Qt::Key_Up,   Qt::Key_Down,
                            Qt::Key_Tab,  Qt::Key_Return, Qt::Key_Home, Qt::Key_End,
                            Qt::Key_PageUp, Qt::Key_PageDown};
    const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier};
    for (const char* cell : cells) {
        for (const Qt::Key k : keys) {
            for (const Qt::KeyboardModifiers m : modifiers) {
                for (const bool typed : {false, true}) {
                    SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4")
                                     .arg(QString::fromLatin1(cell))
                                     .arg(int(k), 0, 16)
                                     .arg(int(m), 0, 16)
                                     .arg(typed)
                                     .toStdString());
                    w.nameBox(QString::fromLatin1(cell));
                    if (typed)
                        w.typeKeys(QStringLiteral("9"));
                    w.key(k, m);
                    if (w.state().editing.editingCell())
                        w.key(Qt::Key_Escape);
                    const OptionalAddress at = w.state().selection.selectedCell();
                    ASSERT_TRUE(at);
                    EXPECT_LT(at->row, w.sheet().rowCount());
                    EXPECT_LT(at->col, w.sheet().columnCount());
                    if (w.window.undoStack()->canUndo())
                        w.window.undoStack()->undo();
                }
            }
        }
    }
    EXPECT_EQ(w.sheet().cellAt(0, 1).formula(), u"SUM(A2:A3,{1,,2})");
    EXPECT_EQ(w.sheet().cellAt(2, 1).displayValue(), u"7");
    w.expectComputed();
}
