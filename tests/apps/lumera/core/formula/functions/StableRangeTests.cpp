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
    // The last number not above 1998.5 is 1998, in row 1999.
    s.set(9, 4, QStringLiteral("=MATCH(1998.5,B1:B2000,1)"));
    s.m_calc.recalculateAll();
    EXPECT_EQ(s.shown(0, 4), "1500");
    EXPECT_EQ(s.shown(1, 4), "8");
    EXPECT_EQ(s.shown(2, 4), "0");
    EXPECT_EQ(s.shown(3, 4), "9975");
    EXPECT_EQ(s.shown(4, 4), "2000");
    EXPECT_EQ(s.shown(5, 4), "1000");
    EXPECT_EQ(s.shown(6, 4), "1500"); // exact lookups ignore case
    EXPECT_EQ(s.shown(7, 4), "25");
    EXPECT_EQ(s.shown(8, 4), "1000");
    EXPECT_EQ(s.shown(9, 4), "1999");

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
    EXPECT_EQ(s.shown(9, 4), "2000");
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

#include "formula/RangeMemo.h"
#include "model/LumeraDocument.h"
#include "support/FakeCellResolver.h"

#include <QRandomGenerator>

// Lookups and criteria over large stable ranges answer through indexes kept in
// the memo; a resolver without a memo scans. Both must agree on any data,
// sorted or not, with blanks, texts, numeric texts and logical values.
TEST(StableRanges, IndexesAnswerAsScansDo) {
    constexpr int kDataRows = 700;
    constexpr int kWide = 600; // HLOOKUP keys across row 702
    for (const quint32 seed : {11u, 29u, 4242u}) {
        SCOPED_TRACE(seed);
        QRandomGenerator rng(seed);
        const auto randomValue = [&](bool blanks) -> QString {
            switch (rng.bounded(14)) {
            case 0:
                return blanks ? QString() : QStringLiteral("a");
            // Numbers equal at 15 significant digits, not in binary.
            case 12:
                return rng.bounded(2) ? QStringLiteral("0.30000000000000004") : QStringLiteral("0.3");
            case 13:
                return rng.bounded(2) ? QStringLiteral("0.7999999999999999") : QStringLiteral("0.8");
            case 1:
                return QStringLiteral("a");
            case 2:
                return QStringLiteral("A");
            case 3:
                return QStringLiteral("TRUE");
            case 4:
                return QStringLiteral("007");
            case 5:
                return QString::number(rng.bounded(-5, 5) * 0.5);
            default:
                return QString::number(rng.bounded(-40, 40));
            }
        };
        // Column A of Data sorted on every other seed, so both paths of the
        // lookups are taken.
        const bool sorted = seed % 2;
        FakeCellResolver scan;
        Sheet data(QStringLiteral("Data"), kDataRows + 2, kWide);
        Sheet same(QStringLiteral("Main"), kDataRows, 8); // plain values in D:F, formulas in A
        for (int r = 0; r < kDataRows; ++r) {
            for (int c = 0; c < 3; ++c) {
                const QString v = c == 0 && sorted ? QString::number(r / 3 - 100) : randomValue(true);
                data.cellPtr(r, c)->setValue(v);
                scan.set(QStringLiteral("Data!%1").arg(LumeraDocument::cellLabel(c, r)), v);
                const QString w = randomValue(false);
                same.cellPtr(r, 3 + c)->setValue(w);
                scan.set(LumeraDocument::cellLabel(3 + c, r), w);
            }
        }
        for (int c = 0; c < kWide; ++c) {
            for (int r = kDataRows; r < kDataRows + 2; ++r) {
                const QString v = randomValue(true);
                data.cellPtr(r, c)->setValue(v);
                scan.set(QStringLiteral("Data!%1").arg(LumeraDocument::cellLabel(c, r)), v);
            }
        }
        const QStringList criteria{QStringLiteral(">5"), QStringLiteral("<=0"), QStringLiteral(">=-1.5"),
                                   QStringLiteral("<10"), QStringLiteral("a"),   QStringLiteral("=a"),
                                   QStringLiteral("A"),   QString(),             QStringLiteral("="),
                                   QStringLiteral("7"),   QStringLiteral("<>a"), QStringLiteral(">x"),
                                   QStringLiteral("TRUE"), QStringLiteral("007"), QStringLiteral("-0.5"),
                                   QStringLiteral("0.3"),  QStringLiteral("<=0.8"), QStringLiteral(">=m"),
                                   QStringLiteral("05")};
        const auto quoted = [](const QString& s) { return u'"' + s + u'"'; };
        const auto criterion = [&] { return quoted(criteria[int(rng.bounded(int(criteria.size())))]); };
        const auto target = [&]() -> QString {
            switch (rng.bounded(5)) {
            case 0:
                return quoted(randomValue(false));
            case 4:
                return rng.bounded(2) ? QStringLiteral("0.1+0.2") : QStringLiteral("0.7+0.1");
            case 1:
                return QString::number(rng.bounded(-500, 500) / 10.0);
            default:
                return QString::number(rng.bounded(-45, 45));
            }
        };
        const QString a = QStringLiteral("Data!A1:A700"), b = QStringLiteral("Data!B1:B700"),
                      c = QStringLiteral("Data!C1:C700"), d = QStringLiteral("D1:D700"),
                      e = QStringLiteral("E1:E700"), keysAcross = QStringLiteral("Data!A701:WB702");
        QStringList formulas;
        for (int i = 0; i < kDataRows; ++i) {
            const QString list = rng.bounded(2) ? a : d;
            const QString values = list == a ? b : e;
            const QString t = target();
            switch (rng.bounded(14)) {
            case 0:
                formulas << QStringLiteral("VLOOKUP(%1,%2,2,TRUE)").arg(t, list == a ? "Data!A1:B700" : "D1:E700");
                break;
            case 1:
                formulas << QStringLiteral("HLOOKUP(%1,%2,2)").arg(t, keysAcross);
                break;
            case 2:
                formulas << QStringLiteral("MATCH(%1,%2,%3)").arg(t, list, rng.bounded(2) ? "1" : "-1");
                break;
            case 3:
                formulas << QStringLiteral("XMATCH(%1,%2,%3)").arg(t, list, rng.bounded(2) ? "1" : "-1");
                break;
            case 4:
                formulas << QStringLiteral("XLOOKUP(%1,%2,%3,\"none\",%4)")
                                .arg(t, list, values, rng.bounded(2) ? "1" : "-1");
                break;
            case 5:
                formulas << QStringLiteral("VLOOKUP(%1,%2,2,FALSE)").arg(t, list == a ? "Data!A1:B700" : "D1:E700");
                break;
            case 6:
                formulas << QStringLiteral("MATCH(%1,%2,0)").arg(t, list);
                break;
            case 7:
                formulas << QStringLiteral("COUNTIF(%1,%2)").arg(list, criterion());
                break;
            case 8:
                formulas << QStringLiteral("SUMIF(%1,%2,%3)").arg(list, criterion(), values);
                break;
            case 9:
                formulas << QStringLiteral("SUMIFS(%1,%2,%3,%4,%5)")
                                .arg(values, list, criterion(), list == a ? c : QStringLiteral("F1:F700"),
                                     criterion());
                break;
            case 10:
                formulas << QStringLiteral("COUNTIFS(%1,%2,%3,%4)").arg(list, criterion(), values, criterion());
                break;
            case 11:
                formulas << QStringLiteral("AVERAGEIFS(%1,%2,%3)").arg(values, list, criterion());
                break;
            case 12:
                formulas << QStringLiteral("AVERAGEIF(%1,%2)").arg(list, criterion());
                break;
            default:
                formulas << QStringLiteral("MAXIFS(%1,%2,%3)").arg(values, list, criterion());
                break;
            }
        }
        for (int r = 0; r < formulas.size(); ++r)
            same.cellPtr(r, 0)->setValue(u'=' + formulas[r]);
        SheetCalculator calc(same);
        calc.setWorkbook({same, data}, QStringLiteral("Main"), {});
        calc.recalculateAll();
        for (int r = 0; r < formulas.size(); ++r) {
            SCOPED_TRACE(formulas[r].toStdString());
            // A lookup that finds a blank cell gives it; its cell shows 0.
            const FormulaValue scanned = scan.evaluate(u'=' + formulas[r]);
            EXPECT_EQ(FormulaValue::fromCell(calc.sheet().cellAt(r, 0)).description(),
                      scanned.isEmpty() ? QStringLiteral("0") : scanned.description());
        }
        EXPECT_GT(calc.rangeMemo()->bytes(), 0);
    }
}

// The memo bounds itself by bytes, dropping what was used least recently; the
// data just stored or found stays whatever its size.
TEST(StableRanges, MemoDropsWhatWasUsedLeast) {
    RangeMemo memo;
    const auto range = [](int column) { return CellRange{CellRef{column, 0, {}}, CellRef{column, 9, {}}}; };
    const qint64 third = RangeMemo::kMaxBytes / 3 + 1;
    memo.store(range(0), RangeMemo::Kind::Values, {std::make_shared<int>(0), third});
    memo.store(range(1), RangeMemo::Kind::Values, {std::make_shared<int>(1), third});
    EXPECT_NE(memo.find<int>(range(0), RangeMemo::Kind::Values), nullptr);
    memo.store(range(2), RangeMemo::Kind::Values, {std::make_shared<int>(2), third});
    EXPECT_NE(memo.find<int>(range(0), RangeMemo::Kind::Values), nullptr);
    EXPECT_NE(memo.find<int>(range(2), RangeMemo::Kind::Values), nullptr);
    EXPECT_EQ(memo.find<int>(range(1), RangeMemo::Kind::Values), nullptr); // the least recently used
    // Larger than the bound alone: kept, and the others go.
    memo.store(range(3), RangeMemo::Kind::Values, {std::make_shared<int>(3), RangeMemo::kMaxBytes * 2});
    EXPECT_NE(memo.find<int>(range(3), RangeMemo::Kind::Values), nullptr);
    EXPECT_EQ(memo.find<int>(range(0), RangeMemo::Kind::Values), nullptr);
    EXPECT_EQ(memo.find<int>(range(2), RangeMemo::Kind::Values), nullptr);
    // Data asked for again is built once.
    int builds = 0;
    const auto build = [&]() -> RangeMemo::Sized {
        ++builds;
        return {std::make_shared<int>(4), 8};
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(*memo.findOrBuild<int>(range(4), RangeMemo::Kind::Values, {}, build), 4);
    EXPECT_EQ(builds, 1);
    EXPECT_LE(memo.bytes(), RangeMemo::kMaxBytes);
}

// Whole columns of more rows than an array result may hold are still added
// up by the criteria functions.
TEST(StableRanges, WholeColumnCriteriaPastTheArrayLimit) {
    constexpr int kRows = 1'000'001;
    Sheet grid(QStringLiteral("Sheet 1"), kRows, 3);
    grid.cellPtr(0, 0)->setValue(QStringLiteral("key"));
    for (int r = 1; r < kRows; ++r) {
        const std::span<Cell> row = grid.writableRow(r, 2);
        row[0].setValue(r % 2 ? QStringLiteral("odd") : QStringLiteral("even"));
        row[1].setValue(QString::number(r % 10));
    }
    grid.cellPtr(0, 2)->setValue(QStringLiteral("=SUMIFS(B:B,A:A,\"odd\")"));
    grid.cellPtr(1, 2)->setValue(QStringLiteral("=COUNTIFS(A:A,\"even\",B:B,\">4\")"));
    grid.cellPtr(2, 2)->setValue(QStringLiteral("=AVERAGEIFS(B:B,A:A,\"odd\")"));
    grid.cellPtr(3, 2)->setValue(QStringLiteral("=SUMIF(A:A,\"even\",B:B)"));
    grid.cellPtr(4, 2)->setValue(QStringLiteral("=COUNTIF(B:B,\">=0\")"));
    Sheet1 s(std::move(grid));
    s.m_calc.recalculateAll();
    EXPECT_EQ(s.shown(0, 2), "2500000"); // odd rows end in 1, 3, 5, 7, 9: 100,000 of each
    EXPECT_EQ(s.shown(1, 2), "200000");  // even rows ending in 6 and 8
    EXPECT_EQ(s.shown(2, 2), "5");
    EXPECT_EQ(s.shown(3, 2), "2000000");
    EXPECT_EQ(s.shown(4, 2), "1000000");
}

// The lists MATCH, XMATCH and XLOOKUP search are not array results: whole
// columns of more rows than an array may hold are searched whole.
TEST(StableRanges, WholeColumnLookupsPastTheArrayLimit) {
    constexpr int kRows = 1'000'001;
    Sheet grid(QStringLiteral("Sheet 1"), kRows, 3);
    grid.cellPtr(0, 0)->setValue(QStringLiteral("id"));
    for (int r = 1; r < kRows; ++r) {
        const std::span<Cell> row = grid.writableRow(r, 2);
        row[0].setValue(QString::number(r));
        row[1].setValue(QString::number(r * 2));
    }
    const std::pair<const char*, const char*> cases[] = {
        {"=MATCH(999999,A:A,0)", "1000000"},
        {"=MATCH(700000.5,A:A,1)", "700001"},
        {"=XMATCH(1000000,A:A)", "1000001"},
        {"=XLOOKUP(999999,A:A,B:B)", "1999998"},
        {"=XLOOKUP(250000.5,A:A,B:B,\"none\",1)", "500002"},
        {"=XLOOKUP(250000.5,A:A,B:B,\"none\",-1)", "500000"},
        {"=XLOOKUP(2000000,A:A,B:B,\"none\")", "none"},
    };
    for (int i = 0; i < int(std::size(cases)); ++i)
        grid.cellPtr(i, 2)->setValue(QString::fromLatin1(cases[i].first));
    Sheet1 s(std::move(grid));
    s.m_calc.recalculateAll();
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(s.shown(i, 2), QString::fromLatin1(cases[i].second)) << cases[i].first;
}

namespace {

// In row `r`, E-G: the running total of the row's category as an array
// formula {=SUM(IF())}, by SUMPRODUCT and by SUMIF.
void putRunningTotals(Sheet1& s, int r) {
    const QString n = QString::number(r + 1);
    Cell array;
    array.setValue(QStringLiteral("=SUM(IF($C$1:C%1=C%1,$B$1:B%1))").arg(n));
    array.setArrayFormula(true);
    s.m_calc.setCell(r, 4, array);
    s.set(r, 5, QStringLiteral("=SUMPRODUCT(($C$1:C%1=C%1)*$B$1:B%1)").arg(n));
    s.set(r, 6, QStringLiteral("=SUMIF($C$1:C%1,C%1,$B$1:B%1)").arg(n));
}

} // namespace

// Array formulas over ranges growing down the rows (the running total per
// key as {=SUM(IF($C$1:C9=C9,$B$1:B9))} and SUMPRODUCT) read each range in
// place: nothing is kept per formula, so memory does not grow with the square
// of the rows, and the totals are SUMIF's.
TEST(StableRanges, GrowingRangesOfArrayFormulasAreNotKeptPerFormula) {
    Sheet1 s(table());
    for (int r = 600; r < kRows; ++r) {
        putRunningTotals(s, r);
    }
    s.m_calc.recalculateAll();
    for (int r = 600; r < kRows; r += 97) {
        SCOPED_TRACE(r);
        // Rows 0..r of the row's parity: 0+2+..+r, or 1+3+..+r.
        const qint64 half = r / 2 + 1;
        const QString total = QString::number(r % 2 ? half * half : half * (half - 1));
        EXPECT_EQ(s.shown(r, 4), total);
        EXPECT_EQ(s.shown(r, 5), total);
        EXPECT_EQ(s.shown(r, 6), total);
    }
    EXPECT_LT(s.m_calc.rangeMemo()->bytes(), qint64(4) << 20);
}

// Growing ranges read from what is kept for their column see each cell at its
// own row: a text far down the amounts makes the products #VALUE! from its
// row on, and is passed over by SUM(IF()) and SUMIF; a formula below the
// keys makes the column read in place, with the same answers.
TEST(StableRanges, GrowingRangesSeeEachCellAtItsRow) {
    for (const bool formulaBelow : {false, true}) {
        SCOPED_TRACE(formulaBelow);
        Sheet1 s(table());
        s.set(1500, 1, QStringLiteral("x"));
        if (formulaBelow)
            s.set(kRows - 1, 2, QStringLiteral("=\"odd\""));
        for (const int r : {1000, 1499, 1500, 1501, 1502}) {
            putRunningTotals(s, r);
        }
        s.m_calc.recalculateAll();
        const auto total = [](qint64 r, bool skipText) {
            const qint64 half = r / 2 + 1;
            const qint64 all = r % 2 ? half * half : half * (half - 1);
            return QString::number(skipText && r >= 1500 && r % 2 == 0 ? all - 1500 : all);
        };
        for (const int r : {1000, 1499, 1500, 1501, 1502}) {
            SCOPED_TRACE(r);
            EXPECT_EQ(s.shown(r, 4), total(r, true));
            EXPECT_EQ(s.shown(r, 5), r >= 1500 ? QStringLiteral("#VALUE!") : total(r, false));
            EXPECT_EQ(s.shown(r, 6), total(r, true));
        }
    }
}
