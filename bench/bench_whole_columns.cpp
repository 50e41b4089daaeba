#include "formatkit/NumberText.h"
#include "formula/WorkbookRecalc.h"
#include "model/LumeraDocument.h"

#include <benchmark/benchmark.h>
#include <cmath>

// Whole-column formulas (array formulas as files hold them, and SUMPRODUCT)
// over a column of a million rows, of every row of the sheet, and of a
// hundred rows whose column is blank below them: the rows past the stored
// ones count as blanks without being made. Each recalculation's result is
// checked before its time counts.

namespace {

// Data!A: x, x, x, r, r, r, yy, blank, blank, blank by row r modulo 10;
// Data!B: r modulo 7.
QString dataA(qint64 r) {
    const qint64 k = r % 10;
    if (k < 3)
        return QStringLiteral("x");
    if (k < 6)
        return QString::number(r);
    return k == 6 ? QStringLiteral("yy") : QString();
}

enum class Formula {
    CountBlank,
    SumIsBlank,
    LastBlankRow,
    SumProductMatch,
    SumLen,
    SumProductShifted,
    SumIfError,
    CountIfBlank
};

struct Case {
    Formula kind;
    const char* text;
    bool array;
};

constexpr Case kCases[] = {
    {Formula::CountBlank, "=COUNTBLANK(Data!A:A)", false},
    {Formula::SumIsBlank, "=SUM(--ISBLANK(Data!A:A))", true},
    {Formula::LastBlankRow, "=MAX(IF(Data!A:A=\"\",ROW(Data!A:A)))", true},
    {Formula::SumProductMatch, "=SUMPRODUCT((Data!A:A=\"x\")*Data!B:B)", false},
    {Formula::SumLen, "=SUM(LEN(Data!A:A))", true},
    {Formula::SumProductShifted, "=SUMPRODUCT(Data!B1:B1048575,Data!B2:B1048576)", false},
    {Formula::SumIfError, "=SUM(IFERROR(Data!A:A/Data!B:B,0))", true},
    {Formula::CountIfBlank, "=COUNTIF(Data!A:A,\"\")", false},
};

// What the formula gives over `rows` rows of data, worked out without the engine.
double expected(Formula kind, qint64 rows) {
    constexpr qint64 kColumn = 1048576;
    double total = 0;
    qint64 blanks = kColumn - rows, lastBlank = rows < kColumn ? kColumn : 0;
    for (qint64 r = 1; r <= rows; ++r) {
        const QString a = dataA(r);
        const qint64 b = r % 7, next = r < rows ? (r + 1) % 7 : 0;
        if (a.isEmpty()) {
            ++blanks;
            lastBlank = std::max(lastBlank, r);
        }
        switch (kind) {
        case Formula::SumProductMatch:
            total += a == u"x" ? double(b) : 0;
            break;
        case Formula::SumLen:
            total += double(a.size());
            break;
        case Formula::SumProductShifted:
            total += double(b * next);
            break;
        case Formula::SumIfError:
            total += r % 10 >= 3 && r % 10 < 6 && b != 0 ? double(r) / double(b) : 0;
            break;
        default:
            break;
        }
    }
    switch (kind) {
    case Formula::CountBlank:
    case Formula::SumIsBlank:
    case Formula::CountIfBlank:
        return double(blanks);
    case Formula::LastBlankRow:
        return double(lastBlank);
    default:
        return total;
    }
}

LumeraDocument workbook(const Case& c, qint64 rows) {
    Sheet data = LumeraDocument::newSheet(QStringLiteral("Data"), int(rows), 2);
    for (qint64 r = 1; r <= rows; ++r) {
        if (const QString a = dataA(r); !a.isEmpty())
            data.cellPtr(int(r - 1), 0)->setValue(a);
        data.cellPtr(int(r - 1), 1)->setValue(QString::number(r % 7));
    }
    Sheet formulas = LumeraDocument::newSheet(QStringLiteral("F"), 1, 1);
    Cell* cell = formulas.cellPtr(0, 0);
    cell->setValue(QString::fromLatin1(c.text));
    cell->setArrayFormula(c.array);
    return LumeraDocument({formulas, data});
}

void BM_WholeColumnFormula(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    const qint64 rows = state.range(1);
    const LumeraDocument doc = workbook(c, rows);
    const double want = expected(c.kind, rows);
    state.SetLabel(c.text);
    for (auto _ : state) {
        LumeraDocument calculated = doc;
        WorkbookRecalc::recalculateAll(calculated);
        const QString shown = calculated.sheets[0].cellAt(0, 0).displayValue();
        const std::optional<double> got = NumberText::parse(shown);
        if (!got || std::abs(*got - want) > 1e-9 * std::max(1.0, std::abs(want))) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 gave %2, not %3")
                                               .arg(QString::fromLatin1(c.text), shown)
                                               .arg(want, 0, 'g', 17)));
            break;
        }
    }
}
BENCHMARK(BM_WholeColumnFormula)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kCases) - 1, 1), {100, 1000000, 1048576}})
    ->Unit(benchmark::kMillisecond);

// ROW of whole columns beside them, in ten cells over a sheet of 200 and of
// 50,000 rows (Units!A: a header, then "U" and the row modulo 20; B: the row
// modulo 3; D: the row): the rows past the stored ones are not made for ROW
// either. Each cell k (1 to 10) asks for "U" k; every result is checked.
enum class RowFormula { CountPastHeader, LastRow, TwoKeyLookup };

QString rowFormula(RowFormula kind, int k) {
    switch (kind) {
    case RowFormula::CountPastHeader:
        return QStringLiteral("=SUMPRODUCT((ROW(Units!A:A)>1)*(Units!A:A=\"U%1\"))").arg(k);
    case RowFormula::LastRow:
        return QStringLiteral("=SUMPRODUCT(MAX((Units!A:A<>\"\")*ROW(Units!A:A)))");
    case RowFormula::TwoKeyLookup:
        return QStringLiteral("=INDEX(Units!D:D,MATCH(1,(Units!A:A=\"U%1\")*(Units!B:B=%2),0))").arg(k).arg(k % 3);
    }
    return {};
}

double rowExpected(RowFormula kind, int k, qint64 rows) {
    qint64 count = 0;
    for (qint64 r = 2; r <= rows; ++r) {
        if (r % 20 != k)
            continue;
        if (kind == RowFormula::TwoKeyLookup && r % 3 == k % 3)
            return double(r);
        ++count;
    }
    return kind == RowFormula::LastRow ? double(rows) : double(count);
}

void BM_RowOfWholeColumns(benchmark::State& state) {
    const auto kind = RowFormula(state.range(0));
    const qint64 rows = state.range(1);
    Sheet units = LumeraDocument::newSheet(QStringLiteral("Units"), int(rows), 4);
    units.cellPtr(0, 0)->setValue(QStringLiteral("Unit"));
    for (qint64 r = 2; r <= rows; ++r) {
        units.cellPtr(int(r - 1), 0)->setValue(QStringLiteral("U%1").arg(r % 20));
        units.cellPtr(int(r - 1), 1)->setValue(QString::number(r % 3));
        units.cellPtr(int(r - 1), 3)->setValue(QString::number(r));
    }
    constexpr int kCells = 10;
    Sheet formulas = LumeraDocument::newSheet(QStringLiteral("F"), kCells, 1);
    for (int k = 1; k <= kCells; ++k)
        formulas.cellPtr(k - 1, 0)->setValue(rowFormula(kind, k));
    const LumeraDocument doc({formulas, units});
    state.SetLabel(rowFormula(kind, 1).toStdString());
    for (auto _ : state) {
        LumeraDocument calculated = doc;
        WorkbookRecalc::recalculateAll(calculated);
        for (int k = 1; k <= kCells; ++k) {
            const QString shown = calculated.sheets[0].cellAt(k - 1, 0).displayValue();
            if (NumberText::parse(shown) != rowExpected(kind, k, rows)) {
                state.SkipWithError(qPrintable(QStringLiteral("%1 gave %2").arg(rowFormula(kind, k), shown)));
                return;
            }
        }
    }
}
BENCHMARK(BM_RowOfWholeColumns)
    ->ArgsProduct({{int(RowFormula::CountPastHeader), int(RowFormula::LastRow), int(RowFormula::TwoKeyLookup)},
                   {200, 50000}})
    ->Unit(benchmark::kMillisecond);

} // namespace
