#include "support/QtPrinters.h"
#include "formula/SheetCalculator.h"

#include <gtest/gtest.h>

// Functions over large ranges of plain values keep what they read (values, a
// lookup index) for the rest of a calculation; edits must never see stale data.

namespace {

constexpr int kRows = 2000;

// A: keys k0..k1999, B: numbers 0..1999, C: categories, E onwards: formulas.
Sheet table() {
    Sheet grid(QStringLiteral("Sheet 1"), kRows, 8);
    for (int r = 0; r < kRows; ++r) {
        grid.cellPtr(r, 0)->setValue(QStringLiteral("k%1").arg(r));
        grid.cellPtr(r, 1)->setValue(QString::number(r));
        grid.cellPtr(r, 2)->setValue(r % 2 ? QStringLiteral("odd") : QStringLiteral("Even"));
    }
    return grid;
}

class Sheet1 {
public:
    explicit Sheet1(Sheet grid) : m_calc(std::move(grid)) {
        m_calc.setWorkbook({}, QStringLiteral("Sheet 1"), {});
    }
    void set(int row, int col, const QString& text) {
        Cell cell;
        cell.setValue(text);
        m_calc.setCell(row, col, cell);
    }
    void commit(int row, int col, const QString& text) {
        set(row, col, text);
        m_calc.recalculate(CellRef{col, row, {}});
    }
    QString shown(int row, int col) const { return m_calc.sheet().cellAt(row, col).displayValue(); }
    SheetCalculator m_calc;
};

} // namespace

TEST(StableRanges, LookupsAndCriteriaFollowEdits) {
    Sheet1 s(table());
    s.set(0, 4, QStringLiteral("=VLOOKUP(\"k1500\",A1:B2000,2,FALSE)"));
    s.set(1, 4, QStringLiteral("=MATCH(\"k7\",A1:A2000,0)"));
    s.set(2, 4, QStringLiteral("=XLOOKUP(\"EVEN\",C1:C2000,B1:B2000)"));
    s.set(3, 4, QStringLiteral("=SUMIFS(B1:B2000,C1:C2000,\"odd\",B1:B2000,\">1990\")"));
    s.set(4, 4, QStringLiteral("=XMATCH(\"1999\",B1:B2000)"));
    s.set(5, 4, QStringLiteral("=COUNTIF(C1:C2000,\"even\")"));
    s.set(6, 4, QStringLiteral("=VLOOKUP(\"K1500\",A1:B2000,2,FALSE)"));
    // Several formulas asking one criteria of the same table share its answer.
    s.set(7, 4, QStringLiteral("=SUMIFS(B1:B2000,C1:C2000,\"odd\",B1:B2000,\"<10\")"));
    s.set(8, 4, QStringLiteral("=AVERAGEIFS(B1:B2000,C1:C2000,\"odd\")"));
    s.m_calc.recalculateAll();
    EXPECT_EQ(s.shown(0, 4), "1500");
    EXPECT_EQ(s.shown(1, 4), "8");
    EXPECT_EQ(s.shown(2, 4), "0");
    EXPECT_EQ(s.shown(3, 4), "9975");
    EXPECT_EQ(s.shown(4, 4), "2000");
    EXPECT_EQ(s.shown(5, 4), "1000");
    EXPECT_EQ(s.shown(6, 4), "#N/A");
    EXPECT_EQ(s.shown(7, 4), "25");
    EXPECT_EQ(s.shown(8, 4), "1000");

    // Edits inside the table reach every formula.
    s.commit(1500, 1, QStringLiteral("-1"));
    EXPECT_EQ(s.shown(0, 4), "-1");
    s.commit(3, 0, QStringLiteral("k7"));
    EXPECT_EQ(s.shown(1, 4), "4");
    s.commit(0, 2, QStringLiteral("x"));
    EXPECT_EQ(s.shown(2, 4), "2");
    EXPECT_EQ(s.shown(5, 4), "999");
    s.commit(1999, 1, QStringLiteral("5"));
    EXPECT_EQ(s.shown(3, 4), "7976");
    EXPECT_EQ(s.shown(7, 4), "30");
    s.commit(2, 2, QStringLiteral("odd"));
    EXPECT_EQ(s.shown(7, 4), "32");
}

TEST(StableRanges, TablesHoldingFormulasAreReadAfresh) {
    Sheet grid = table();
    // Keys computed by formulas, and a key that the first lookup sees only
    // once its formula has run.
    for (int r = 0; r < kRows; ++r)
        grid.cellPtr(r, 0)->setValue(QStringLiteral("=\"k\"&B%1").arg(r + 1));
    grid.cellPtr(0, 5)->setValue(QStringLiteral("=VLOOKUP(\"k42\",A1:B2000,2,FALSE)"));
    grid.cellPtr(1, 5)->setValue(QStringLiteral("=MATCH(\"k42\",A1:A2000,0)"));
    Sheet1 s(grid);
    s.m_calc.recalculateAll();
    EXPECT_EQ(s.shown(0, 5), "42");
    EXPECT_EQ(s.shown(1, 5), "43");
    s.commit(42, 1, QStringLiteral("4242"));
    EXPECT_EQ(s.shown(0, 5), "#N/A");
    EXPECT_EQ(s.shown(1, 5), "#N/A");
}
