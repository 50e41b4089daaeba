#include "formula/functions/BuiltinFunction.h"
#include "formula/functions/FunctionLibrary.h"
#include "formula/WorkbookRecalc.h"
#include "model/LumeraDocument.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <span>

// Arrays a formula computes, given to functions that take an argument by its
// position or shape: every function of the catalogue, with a computed row,
// column or block in each argument, typed in a cell, as an array formula and
// inside SUMPRODUCT. Run under the sanitizers, the sweep shows that no
// function reads past an array; the cases beside it give the values both
// other spreadsheet programs give.

namespace {

// A1:C3 hold 1..9 row by row, D1:D3 texts; formulas go from row 20 down, each
// with room for a 3 x 3 result.
class SweepSheet {
public:
    explicit SweepSheet(int rows = 3000) : m_rows(rows) {
        m_doc.sheets = {LumeraDocument::newSheet(QStringLiteral("Sheet1"), rows, 12)};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                cell(r, c)->setValue(QString::number(r * 3 + c + 1));
        }
        const char* texts[] = {"12", "two", "x"};
        for (int r = 0; r < 3; ++r)
            cell(r, 3)->setValue(QString::fromLatin1(texts[r]));
    }

    // A plain formula, or an array formula over 3 x 3 cells, with a stale
    // cached result as a file gives it.
    void add(const QString& formula, bool arrayFormula) {
        if (full())
            return;
        const int row = m_next;
        m_next += 4;
        cell(row, 5)->setValue(formula);
        if (!arrayFormula)
            return;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                Cell* target = cell(row + r, 5 + c);
                target->setComputedValue(QStringLiteral("99"));
                if (r || c)
                    target->setSpillResult(true);
            }
        }
        // Fetched again: making cells may move the others.
        cell(row, 5)->setArrayRange(3, 3);
    }
    bool full() const { return m_next + 4 >= m_rows; }
    // Sheets Jan, Feb and Mar after Sheet1, each with 1..9 in A1:C3, and the
    // name Block for A1:C3 of Sheet1.
    void addMonths() {
        for (const char* name : {"Jan", "Feb", "Mar"}) {
            Sheet month = LumeraDocument::newSheet(QString::fromLatin1(name), 3, 3);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    month.cellPtr(r, c)->setValue(QString::number(r * 3 + c + 1));
            m_doc.sheets.append(month);
        }
        NamedRange block;
        block.name = QStringLiteral("Block");
        block.sheetName = QStringLiteral("Sheet1");
        block.endCol = block.endRow = 2;
        m_doc.namedRanges = {block};
    }
    void recalculate() { WorkbookRecalc::recalculateAll(m_doc); }
    // The shown text of the n-th formula added.
    QString shown(int n) { return cell(20 + 4 * n, 5)->displayValue(); }
    Cell* cell(int row, int col) { return m_doc.sheets[0].cellPtr(row, col); }

private:
    LumeraDocument m_doc;
    int m_rows;
    int m_next = 20;
};

// Computed arrays of each shape: from an array constant (arrays in any
// formula) and from a range (arrays in array formulas and SUMPRODUCT).
struct Shape {
    const char* name;
    const char* fromConstant;
    const char* fromRange;
};
const Shape kShapes[] = {
    {"row", "ROUND({1.5,2.5,3},0)", "(A1:C1*1)"},
    {"column", "ROUND({1.5;2.5;3},0)", "(A1:A3*1)"},
    {"block", "ROUND({1.5,2.5;3,4},0)", "(A1:C3*1)"},
};

// The argument lists of a call with `count` arguments, the array at `at`,
// every other argument `filler`.
QString call(QStringView name, int count, int at, const QString& array, const QString& filler) {
    QString text = name.toString() + u'(';
    for (int i = 0; i < count; ++i) {
        if (i)
            text += u',';
        text += i == at ? array : filler;
    }
    return text + u')';
}

// Every function of the catalogue called with each of `arguments` in each
// position (one to two arguments past the fewest it takes), the other
// positions each of `fillers`: typed in a cell, inside SUMPRODUCT and as an
// array formula. Each formula must show a value or an error value, never a
// number that is not finite.
void sweepEveryFunction(const QStringList& arguments, const QStringList& fillers, int rows = 3000,
                        bool months = false) {
    QList<const BuiltinFunction*> functions = FunctionLibrary::all();
    std::sort(functions.begin(), functions.end(),
              [](const BuiltinFunction* a, const BuiltinFunction* b) { return a->name < b->name; });
    for (const BuiltinFunction* f : functions) {
        // Functions that read the clock or draw numbers still take part: only
        // their not failing matters here.
        const int fewest = std::max(f->minArgs, 1);
        const int most = f->maxArgs == BuiltinFunction::kAnyCount ? fewest + 2 : std::min(f->maxArgs, fewest + 2);
        SweepSheet sheet(rows);
        if (months)
            sheet.addMonths();
        QStringList written;
        for (int count = fewest; count <= most; ++count) {
            for (int at = 0; at < count; ++at) {
                for (const QString& argument : arguments) {
                    for (const QString& filler : fillers) {
                        const QString c = call(f->name, count, at, argument, filler);
                        for (const QString& formula : {u'=' + c, QStringLiteral("=SUMPRODUCT(%1)").arg(c)}) {
                            sheet.add(formula, false);
                            written.append(formula);
                        }
                        sheet.add(u'=' + c, true);
                        written.append(QStringLiteral("{=%1}").arg(c));
                    }
                }
            }
        }
        ASSERT_FALSE(sheet.full()) << f->name.toString().toStdString();
        sheet.recalculate();
        for (int n = 0; n < written.size(); ++n) {
            SCOPED_TRACE(written[n].toStdString());
            const QString shown = sheet.shown(n);
            EXPECT_FALSE(shown.contains(u"inf") || shown.contains(u"nan")) << shown.toStdString();
        }
    }
}

} // namespace

// Every function, every argument position, each shape and each way in: the
// formulas compute without reading outside any array, and each shows a value.
TEST(ArrayArgumentSweep, EveryFunctionTakesComputedArraysInEachArgument) {
    QStringList arrays;
    for (const Shape& shape : kShapes)
        arrays << QString::fromLatin1(shape.fromConstant) << QString::fromLatin1(shape.fromRange);
    sweepEveryFunction(arrays, {QStringLiteral("1"), QStringLiteral("A1:C3")});
}

// References that functions hand on or that name several areas, in every
// argument of every function: picked by CHOOSE, IF, IFS and SWITCH, made by
// INDEX, a name, an intersection (one that meets nothing too) and ranges
// across sheets. Run under the sanitizers, the sweep shows that no function
// reads outside the cells named; each formula shows a value.
TEST(ArrayArgumentSweep, EveryFunctionTakesHandedOnReferencesInEachArgument) {
    sweepEveryFunction({"CHOOSE(2,A1:A3,B1:C3)", "IF(A1>0,A1:C1)", "IFS(FALSE,A1,TRUE,A1:C3)", "SWITCH(1,1,B1:B3)",
                        "INDEX(A1:C3,0,2)", "Block", "(A1:C3 B2:D3)", "(A1:A3 C1:C3)", "Jan:Mar!A1:C3", "Mar:Jan!B2",
                        "CHOOSE(1,Jan:Mar!A1)", "IF(TRUE,(A1:C3 B2:B3))"},
                       {QStringLiteral("1")}, 8000, true);
}

// XLOOKUP gives the row or column of the record it finds where it gave one
// value before, and one value per key of an array: each in every argument of
// every function.
TEST(ArrayArgumentSweep, EveryFunctionTakesXLookupsRecordInEachArgument) {
    sweepEveryFunction({"XLOOKUP(4,A1:A3,A1:C3)", "XLOOKUP(2,A1:C1,A1:C3)", "XLOOKUP({1;7},A1:A3,A1:C3)"},
                       {QStringLiteral("1")});
}
