// Formulas picking from arrays they build, typed into a window and opened
// from a file that holds them: the window computes them and lives on.
#include "app/DocumentController.h"
#include "app/DocumentWindow.h"
#include "GridWindowDriver.h"
#include "io/DocumentIO.h"
#include "support/QtPrinters.h"

#include <QTemporaryDir>
#include <QTest>

TEST(ComputedArrayWindow, TypedAndOpenedFormulasPickFromComputedArrays) {
    LumeraDocument doc(QList<Sheet>{Sheet(QStringLiteral("S"), 100, 26)});
    // The values go down B2:B7 below the header row, and the next loop puts 10, 20 and 30 in
    // A1:C1; the formulas read both ranges.
    const char* numbers[] = {"5", "40", "21", "17", "3", "30"};
    for (int r = 0; r < 6; ++r)
        doc.sheets[0].cellPtr(r + 1, 1)->setValue(QString::fromLatin1(numbers[r]));
    for (int c = 0; c < 3; ++c)
        doc.sheets[0].cellPtr(0, c)->setValue(QString::number(10 * (c + 1)));
    GridWindowDriver w(std::move(doc));

    struct Case {
        const char* formula;
        const char* shown;
    };
    // Each outer function picks from an array that exists only inside the formula. The three
    // largest of B2:B50 are 40, 30 and 21, so the second is 30; A1:C1*2 gives 20, 40 and 60, so
    // the second is 40; CHOOSE yields 1 and 2, which sum to 3.
    const Case cases[] = {
        {"=INDEX(LARGE(B2:B50,{1,2,3}),2)", "30"},
        {"=SUM(INDEX(ROUND({1.5,2.5},0),1))", "2"},
        {"=SUMPRODUCT(INDEX(A1:C1*2,2))", "40"},
        {"=SUM(CHOOSE({1,2},1,2))", "3"},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].formula);
        w.type(5, i, QString::fromLatin1(cases[i].formula));
        EXPECT_EQ(w.shown(5, i), QString::fromLatin1(cases[i].shown));
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picks.xlsx"));
    ASSERT_TRUE(w.window.saveTo(path, DocumentType::Xlsx));
    DocumentController controller;
    DocumentWindow* opened = controller.openFile(path);
    ASSERT_TRUE(opened);
    QApplication::processEvents();
    // The formulas were typed into F1:F4. The driver takes the column first, while cellAt takes
    // the row first, hence the swapped arguments here.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].formula);
        EXPECT_EQ(opened->document().sheets[0].cellAt(i, 5).displayValue(), QString::fromLatin1(cases[i].shown));
    }
}
