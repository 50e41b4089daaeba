// A spill on one sheet that reads another stays a spill through the undo and
// redo of a command on the sheet it reads, as a user gives them in the window.
#include "GridWindowDriver.h"

#include "formula/WorkbookCalculator.h"

#include <QUndoStack>

namespace {

// Data!A1:A5 hold 10 to 50; Summary sorts them down from A1 and sums A1:A10.
LumeraDocument sortedSummary(const QString& spill) {
    Sheet data(QStringLiteral("Data"), 100, 26);
    for (int r = 0; r < 5; ++r)
        data.cellPtr(r, 0)->setValue(QString::number(10 * (r + 1)));
    Sheet summary(QStringLiteral("Summary"), 100, 26);
    summary.cellPtr(0, 0)->setFormula(spill);
    summary.cellPtr(0, 1)->setFormula(QStringLiteral("SUM(A1:A10)"));
    LumeraDocument doc(QList<Sheet>{data, summary});
    WorkbookCalculator().recalculateAll(doc);
    return doc;
}

struct SummaryWindow : GridWindowDriver {
    explicit SummaryWindow(const QString& spill) : GridWindowDriver(sortedSummary(spill)) {}
    QString summary(int col, int row) { return doc().sheets[1].cellAt(row, col).displayValue(); }
    // Summary's column A from A1 to A7, and B1.
    QString shownSummary() {
        QStringList out;
        for (int row = 0; row < 7; ++row)
            out << summary(0, row);
        return out.join(u' ') + QStringLiteral(" | ") + summary(1, 0);
    }
    void expectComputed() {
        LumeraDocument fresh = doc();
        WorkbookCalculator().recalculateAll(fresh);
        for (int s = 0; s < doc().sheets.size(); ++s)
            for (int row = 0; row < 10; ++row)
                for (int col = 0; col < 4; ++col)
                    EXPECT_EQ(doc().sheets[s].cellAt(row, col).displayValue(),
                              fresh.sheets[s].cellAt(row, col).displayValue())
                        << doc().sheets[s].name.toStdString() << '!'
                        << CellAddress{col, row}.label().toStdString();
    }
};

} // namespace

// On Data, A2 clicked, a row inserted above from the menu, then Ctrl+Z and
// Ctrl+Y twice: Summary shows the sorted amounts and their sum at each step,
// as a fresh calculation does, and a value typed afterwards reaches them.
TEST(SpillUndoWindow, ASpillReadingAnotherSheetHoldsThroughUndoAndRedo) {
    SummaryWindow w(QStringLiteral("SORT(Data!A1:A5,1,-1)"));
    const QString computed = QStringLiteral("50 40 30 20 10   | 150");
    ASSERT_EQ(w.shownSummary(), computed);
    w.click(0, 1);
    w.trigger("actionInsertRowAbove");
    EXPECT_EQ(w.doc().sheets[1].cellAt(0, 0).formula(), u"SORT(Data!A1:A6,1,-1)");
    // The blank row inserted into the range sorts as the 0 it shows, as a
    // fresh calculation sorts it and as other programs show a spilled blank.
    const QString inserted = QStringLiteral("50 40 30 20 10 0  | 150");
    EXPECT_EQ(w.shownSummary(), inserted);
    w.expectComputed();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        w.key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(w.shownSummary(), computed);
        w.expectComputed();
        w.key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(w.shownSummary(), inserted);
        w.expectComputed();
    }
    w.key(Qt::Key_Z, Qt::ControlModifier);
    w.type(0, 0, QStringLiteral("60"));
    EXPECT_EQ(w.shownSummary(), u"60 50 40 30 20   | 200");
    w.expectComputed();
}

// On Summary, A1 clicked, Delete Row (or Delete Column) from the menu takes
// the spill's own formula; Ctrl+Z puts it back and it spills again, its sum
// beside it, never #SPILL! over values the undo put back; Ctrl+Y and Ctrl+Z
// once more give the same. Every spilling function alike.
TEST(SpillUndoWindow, TheUndoOfDeletingASpillsOwnRowOrColumnSpillsAgain) {
    const char* spills[] = {"SORT(Data!A1:A5,1,-1)", "UNIQUE(Data!A1:A5)", "FILTER(Data!A1:A5,Data!A1:A5>15)",
                            "SEQUENCE(5,1,Data!A1,10)", "TRANSPOSE(TRANSPOSE(Data!A1:A5))", "Data!A1:A5*2"};
    for (const char* spill : spills) {
        for (const char* action : {"actionDeleteRow", "actionDeleteColumn"}) {
            SCOPED_TRACE(std::string(spill) + " " + action);
            SummaryWindow w(QString::fromUtf8(spill));
            const QString computed = w.shownSummary();
            ASSERT_FALSE(computed.contains(u'#')) << computed.toStdString();
            w.clickTab(1);
            w.click(0, 0);
            w.trigger(action);
            w.expectComputed();
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(round);
                w.key(Qt::Key_Z, Qt::ControlModifier);
                EXPECT_EQ(w.shownSummary(), computed);
                EXPECT_FALSE(w.doc().sheets[1].cellAt(1, 0).hasFormula());
                w.expectComputed();
                w.key(Qt::Key_Y, Qt::ControlModifier);
                w.expectComputed();
            }
        }
    }
}
