#include "ClipboardFixture.h"

#include <gtest/gtest.h>

// A command recalculates what it changed and what reads it, nothing else: on
// a workbook where two-key lookups over whole columns read a list of units,
// each command a landlord gives it evaluates a few formulas, never the large
// sheet nothing of it reads, and leaves every value as a full recalculation.

namespace {

constexpr int kLedgerRows = 3000;

// Units: A unit, B building, C rent, D tenant (12 rows under a header).
// Payments: A unit, B building, C the tenant found by both keys over whole
// columns. Summary: totals over whole columns of both. Ledger: 3,000 rows of
// a number and a formula reading its own row, which no command here touches.
struct Landlord : ClipboardEditor {
    Landlord() : ClipboardEditor(nullptr, 13, 6) {
        binding.modify([](LumeraDocument& d) {
            d.sheets[0].name = QStringLiteral("Units");
            d.sheets.append(LumeraDocument::newSheet(QStringLiteral("Payments"), 9, 4));
            d.sheets.append(LumeraDocument::newSheet(QStringLiteral("Summary"), 6, 4));
            Sheet ledger(QStringLiteral("Ledger"), kLedgerRows, 2);
            for (int r = 0; r < kLedgerRows; ++r) {
                ledger.cellPtr(r, 0)->setNumber(r);
                ledger.cellPtr(r, 1)->setFormula(QStringLiteral("A%1*2").arg(r + 1));
            }
            d.sheets.append(ledger);
        });
        set("A1", "Unit");
        set("B1", "Building");
        set("C1", "Rent");
        set("D1", "Tenant");
        const char* buildings[] = {"Mill", "Dock", "Yard"};
        for (int k = 0; k < 12; ++k) {
            const QByteArray row = QByteArray::number(k + 2);
            set("A" + row, QByteArray("U" + QByteArray::number(k / 3 + 1)));
            set("B" + row, buildings[k % 3]);
            set("C" + row, QByteArray::number(500 + 10 * k));
            set("D" + row, QByteArray("Tenant " + QByteArray::number(k + 1)));
        }
        on("Payments");
        for (int p = 0; p < 8; ++p) {
            const int k = (p * 5) % 12;
            const QByteArray row = QByteArray::number(p + 1);
            set("A" + row, QByteArray("U" + QByteArray::number(k / 3 + 1)));
            set("B" + row, buildings[k % 3]);
            set("C" + row, "=INDEX(Units!D:D,MATCH(1,(Units!A:A=A" + row + ")*(Units!B:B=B" + row + "),0))");
        }
        on("Summary");
        set("A1", "=SUM(Units!C:C)");
        set("A2", "=COUNTIF(Payments!C:C,\"Tenant*\")+COUNTA(Payments!C:C)");
        set("A3", "=Payments!C1");
        set("B3", "=MATCH(\"U3\",Units!A:A,0)");
        on("Units");
    }
    void set(const char* ref, const QByteArray& text) { ClipboardEditor::set(ref, text.constData()); }
    void set(const QByteArray& ref, const QByteArray& text) { ClipboardEditor::set(ref.constData(), text.constData()); }
    int indexOf(const QString& name) const {
        for (int i = 0; i < doc().sheets.size(); ++i)
            if (doc().sheets[i].name == name)
                return i;
        return -1;
    }
    void on(const char* name) {
        auto action = state().action();
        state().selection.activeSheetIndex = indexOf(QString::fromUtf8(name));
    }
    qint64 evaluated() { return editor.context().calculators.progress().evaluated(); }
};

struct Command {
    const char* name;
    std::function<void(Landlord&)> run;
};

} // namespace

TEST(CommandRecalculation, EachCommandEvaluatesWhatItChangedAndWhatReadsIt) {
    const Command commands[] = {
        {"insert a row among the units", [](Landlord& f) { f.select("A5"); f.editor.rowsAndColumns().insertRowAbove(); }},
        {"delete a column of the units", [](Landlord& f) { f.select("E1"); f.editor.rowsAndColumns().deleteSelectedColumn(); }},
        {"delete a row of the units", [](Landlord& f) { f.select("A4"); f.editor.rowsAndColumns().deleteSelectedRow(); }},
        {"rename the units",
         [](Landlord& f) { EXPECT_TRUE(f.editor.sheetTabs().renameSheet(f.doc().sheets[0].id, QStringLiteral("Flats"))); }},
        {"cut and paste on the summary",
         [](Landlord& f) {
             f.on("Summary");
             f.select("A1", "B3");
             f.editor.clipboard().cutCell();
             f.paste("C2");
         }},
        {"sort the units", [](Landlord& f) { f.select("C3"); f.editor.sorting().sortColumn(false); }},
        {"type a tenant", [](Landlord& f) { f.set("D2", "Someone else"); }},
        {"subtotals on a copy of the payments",
         [](Landlord& f) {
             const std::optional<QUuid> copy = f.editor.sheetTabs().duplicateSheet(f.doc().sheets[1].id);
             ASSERT_TRUE(copy);
             f.editor.sheetTabs().selectSheet(*copy);
             f.select("B2");
             f.editor.dataTools().subtotalsOnAppear();
             {
                 auto action = f.state().action();
                 f.state().dataTools.stGroupByCol = 1;
                 f.state().dataTools.stSubtotalCols = QSet<int>{0};
             }
             EXPECT_TRUE(f.editor.dataTools().performSubtotals());
         }},
        {"delete the summary", [](Landlord& f) { EXPECT_TRUE(f.editor.sheetTabs().deleteSheet(f.doc().sheets[2].id)); }},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        Landlord f;
        ASSERT_EQ(f.sheet(1).cellAt(0, 2).displayValue(), u"Tenant 1");
        ASSERT_EQ(f.sheet(1).cellAt(2, 2).displayValue(), u"Tenant 11");
        const size_t steps = f.undo.done;
        c.run(f);
        ASSERT_GT(f.undo.done, steps);
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("done")));
        // Neither the command nor its undo reads the ledger's formulas again.
        EXPECT_LT(f.evaluated(), kLedgerRows / 10);
        while (f.undo.done > steps) {
            ASSERT_TRUE(f.undo.undo());
            ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("undone")));
            EXPECT_LT(f.evaluated(), kLedgerRows / 10);
        }
        // A unit typed afterwards reaches the lookups reading it, and only them.
        f.on("Units");
        f.set("D2", "Next tenant");
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("then typed")));
        EXPECT_LT(f.evaluated(), kLedgerRows / 10);
    }
}
