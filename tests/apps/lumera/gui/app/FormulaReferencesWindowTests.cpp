#include "GridWindowDriver.h"

#include "app/NoteBar.h"

#include <QToolButton>

#include <gtest/gtest.h>

// A formula typed in the grid reads a sheet whose name starts with digits,
// written without quotes as other programs write it, or quoted.
TEST(FormulaReferencesWindow, TypedFormulasReadTheSheet) {
    Sheet q1(QStringLiteral("2020Q1"), 10, 5);
    q1.cellPtr(0, 0)->setNumber(1.5);
    q1.cellPtr(0, 1)->setNumber(2.25);
    GridWindowDriver w(LumeraDocument(QList<Sheet>{Sheet(QStringLiteral("S"), 100, 26), q1}));
    w.type(0, 0, QStringLiteral("=2020Q1!A1*2"));
    w.type(0, 1, QStringLiteral("=SUM(2020Q1!A1:B1)"));
    w.type(0, 2, QStringLiteral("='2020Q1'!B1-A1"));
    EXPECT_EQ(w.formula(0, 0), "2020Q1!A1*2");
    EXPECT_EQ(w.shown(0, 0), "3");
    EXPECT_EQ(w.shown(0, 1), "3.75");
    EXPECT_EQ(w.shown(0, 2), "-0.75");
}

// The open says how many formulas keep the file's values, without asking
// anything of a save: nothing is lost.
TEST(FormulaReferencesWindow, TheOpenNotesFormulasThatKeepTheFilesValues) {
    LumeraDocument doc(QList<Sheet>{Sheet(QStringLiteral("S"), 10, 5)});
    doc.notes = QStringList{QStringLiteral("199 formulas read other workbooks; their last values are kept")};
    DocumentWindow window(nullptr, std::move(doc), QStringLiteral("/tmp/office.xlsx"), DocumentType::Xlsx, {});
    ASSERT_TRUE(showActive(&window));
    window.noteWhatIsNotKept();
    NoteBar* note = window.openNote();
    ASSERT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "“office.xlsx”: 199 formulas read other workbooks; their last values are kept.");
    EXPECT_TRUE(note->detail().isEmpty());
    QTest::mouseClick(note->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(note->isVisible());
}
