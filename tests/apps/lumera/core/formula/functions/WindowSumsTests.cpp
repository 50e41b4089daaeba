#include "formula/FormulaValue.h"
#include "formula/SheetCalculator.h"
#include "formula/functions/CompensatedSum.h"
#include "formula/functions/WindowSums.h"
#include "model/LumeraDocument.h"
#include "support/QtPrinters.h"

#include <QRandomGenerator>
#include <bit>
#include <gtest/gtest.h>

// A window's total is the exact total rounded once, unless so near a middle
// between two doubles that the compensated sum could round across it.

TEST(WindowSums, ExactTotalsRoundOnceToNearestAndTiesToEven) {
    const __int128 two53 = __int128(1) << 53;
    const struct {
        __int128 units;
        int scale;
        double rounded;
    } cases[] = {
        {two53 + 1, 0, 0x1p53},           // a tie: to the even neighbour below
        {two53 + 3, 0, 0x1p53 + 4},       // a tie: to the even neighbour above
        {-(two53 + 1), 0, -0x1p53},
        {(two53 + 1) * 4 + 1, -2, 0x1p53 + 2}, // past the tie by a quarter unit
        {5, -2, 1.25},
        {__int128(1) << 100, -60, 0x1p40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(double(c.units));
        EXPECT_EQ(WindowSums::rounded(c.units, c.scale), c.rounded);
    }
    // A total a quarter unit from a middle rounds alike within less, not more.
    const __int128 nearTie = (two53 + 1) * 4 + 1;
    EXPECT_TRUE(WindowSums::roundsAlike(nearTie, -2, 0.1));
    EXPECT_FALSE(WindowSums::roundsAlike(nearTie, -2, 0.3));
    EXPECT_TRUE(WindowSums::roundsAlike(two53 + 1, 0, 0)); // no margin: always
    EXPECT_FALSE(WindowSums::roundsAlike(0, -10, 1e-300));
}

// Amounts in cents, positive and negative, and whole numbers: windows that
// shrink, slide by half and jump answer each as CompensatedSum adds the
// window's numbers in order, to the bit, nearly all without reading them.
TEST(WindowSums, CentsAnswerAsTheirCompensatedSum) {
    constexpr int kRows = 4000;
    QRandomGenerator rng(129);
    Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Sheet 1"), kRows, 2);
    std::vector<double> cents, whole;
    for (int r = 0; r < kRows; ++r) {
        const int c = int(rng.bounded(200000)) - 100000;
        sheet.cellPtr(r, 0)->setValue(QString::number(c / 100.0, 'g', 17));
        sheet.cellPtr(r, 1)->setValue(QString::number(c));
        cents.push_back(FormulaValue::fromCell(sheet.cellAt(r, 0)).numberValue());
        whole.push_back(c);
    }
    SheetCalculator calc(sheet);
    calc.setWorkbook({sheet}, sheet.name, {});
    const auto direct = [](const std::vector<double>& xs, int top, int bottom) {
        CompensatedSum s;
        for (int r = top; r <= bottom; ++r)
            s.add(xs[size_t(r)]);
        return s.result();
    };
    std::vector<std::pair<int, int>> windows;
    for (int r = 0; r < kRows; ++r) {
        windows.push_back({r, kRows - 1});
        windows.push_back({r / 2, r});
        const int a = int(rng.bounded(kRows)), b = int(rng.bounded(kRows));
        windows.push_back({std::min(a, b), std::max(a, b)});
    }
    for (int col = 0; col < 2; ++col) {
        SCOPED_TRACE(col == 0 ? "cents" : "whole numbers");
        const std::vector<double>& xs = col == 0 ? cents : whole;
        qint64 answered = 0, asked = 0;
        for (const auto& [top, bottom] : windows) {
            const CellRange range{CellRef{col, top, {}}, CellRef{col, bottom, {}}};
            if (range.cellCount() < WindowSums::kMinimumCells)
                continue;
            ++asked;
            const std::optional<WindowSums::Totals> got = WindowSums::of(calc, range, true);
            if (!got)
                continue;
            ++answered;
            ASSERT_FALSE(got->error);
            ASSERT_EQ(got->numbers, bottom - top + 1);
            const double want = direct(xs, top, bottom);
            ASSERT_EQ(std::bit_cast<quint64>(got->sum), std::bit_cast<quint64>(want))
                << "rows " << top + 1 << " to " << bottom + 1 << ": " << got->sum << " for " << want;
        }
        // The first question about the column is read directly.
        EXPECT_GE(answered * 1000, (asked - 1) * 999) << answered << " of " << asked;
    }
}
