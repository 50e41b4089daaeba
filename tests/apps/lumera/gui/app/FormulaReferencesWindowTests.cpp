#include "GridWindowDriver.h"
#include "io/DocumentIO.h"

#include "app/NoteBar.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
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

namespace {

// A workbook whose formulas read [1], another workbook, with the values
// they carry: of that workbook's sheet Rates the link kept B2 (`kept`) or
// nothing.
LumeraDocument linkedWorkbook(bool kept) {
    Sheet main(QStringLiteral("Main"), 100, 26);
    const auto formula = [&](int row, int col, const QString& text, double value) {
        Cell* cell = main.cellPtr(row, col);
        cell->setFormula(text);
        cell->setComputedValue(QString::number(value));
    };
    main.cellPtr(0, 1)->setNumber(4);
    formula(0, 0, QStringLiteral("[1]Rates!B2"), 10);
    formula(1, 0, QStringLiteral("[1]Rates!B2*B1"), 40);
    formula(1, 1, QStringLiteral("A2+1"), 41);
    LumeraDocument doc(QList<Sheet>{main});
    Sheet rates(QStringLiteral("Rates"), 0, 0);
    if (kept) {
        rates.ensureSize(2, 2);
        rates.cellPtr(1, 1)->setNumber(10);
    }
    doc.externalBooks.append(ExternalBook{QStringLiteral("file:///nowhere/rates.xlsx"), {rates}, {}, {}});
    return doc;
}

} // namespace

// The link keeps no cells: the grid shows the values the formulas carry,
// also once other cells they read change, and an edit recalculates what
// reads them; a typed formula reads kept values, where there are some.
TEST(FormulaReferencesWindow, LinksKeepingNoCellsShowTheFormulasValues) {
    GridWindowDriver unkept(linkedWorkbook(false));
    EXPECT_EQ(unkept.shown(0, 0), "10");
    EXPECT_EQ(unkept.shown(0, 1), "40");
    unkept.type(1, 1, QStringLiteral("=A2+2"));
    EXPECT_EQ(unkept.shown(1, 1), "42");
    unkept.type(1, 0, QStringLiteral("5"));
    EXPECT_EQ(unkept.shown(0, 1), "40"); // what the link gives is the value it carries
    unkept.type(2, 0, QStringLiteral("=[1]Rates!B2*3"));
    EXPECT_EQ(unkept.shown(2, 0), "#REF!");

    GridWindowDriver kept(linkedWorkbook(true));
    kept.type(2, 0, QStringLiteral("=[1]Rates!B2*3"));
    EXPECT_EQ(kept.shown(2, 0), "30");
    kept.type(1, 0, QStringLiteral("5"));
    EXPECT_EQ(kept.shown(0, 1), "50");
}

// Saving such a workbook as ODS, which has no other workbooks, asks first:
// the formulas reading nothing kept are saved as their values.
TEST(FormulaReferencesWindow, AnOdsSaveOfLinksKeepingNoCellsAsksFirst) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("linked.ods"));
    DocumentWindow window(nullptr, linkedWorkbook(false), path, DocumentType::Ods, {});
    ASSERT_TRUE(showActive(&window));
    window.save();
    QMessageBox* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = window.findChild<QMessageBox*>(QStringLiteral("lossQuestion"))); }));
    EXPECT_TRUE(question->text().contains(
        "formulas that read other workbooks of which no values are kept (saved as their values)"))
        << question->text().toStdString();
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("keepFormat")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path); }));
    Result<LumeraDocument> saved = DocumentIO::openFile(path);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value().sheets[0].cellAt(1, 0).displayValue(), "40");
    EXPECT_FALSE(saved.value().sheets[0].cellAt(1, 0).hasFormula());
}
