#include "formula/functions/FunctionArgs.h"
#include "formula/functions/FunctionLibrary.h"
#include "support/FakeCellResolver.h"
#include "support/QtPrinters.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

// Each function's body is held to its row of argument kinds: every function
// of the library, each argument position, given a range of several cells, an
// expression over it and an array constant of its values, in a formula
// standing in rows inside and outside the range. What each kind promises:
//   v  a range or an expression over one gives its cell in the formula's row,
//      as that cell alone would (outside its rows, as #VALUE! would, or the
//      call is #VALUE!); an array constant is taken element by element;
//   r  a range is read whole (the result is the same in every row) or handed
//      on as a reference; any other expression is one value, as for v;
//   a, b  a range and any expression over it are read whole, as the array
//      constant of the same values is.
// A body that reads an argument otherwise than its row says fails here.

namespace {

// The range under test, A1:A4, holds one of these; B1:B4 (1 to 4) fills
// the other positions that take a range, and the first of the fillers that
// gives the call a value that is no error fills those of one value.
struct DataSet {
    const char* name;
    QStringList values;    // as typed into A1:A4
    QStringList constants; // the same values as formula constants
    QStringList fillers;
    const char* expression; // an expression over a range or cell %1
};
const DataSet kDataSets[] = {
    {"numbers",
     {"2", "3", "5", "8"},
     {"2", "3", "5", "8"},
     {"1", "2", "\"a\"", "TRUE", "x"},
     "(%1+0)"},
    {"texts",
     {"a-b", "c-d", "e-f", "g-h"},
     {"\"a-b\"", "\"c-d\"", "\"e-f\"", "\"g-h\""},
     {"\"-\"", "1", "2", "TRUE"},
     "(%1&\"\")"},
};

// Formulas stand in column E: rows 1 to 4 meet the range, row 6 does not.
const int kInsideRows[] = {1, 2, 3, 4};
constexpr int kOutsideRow = 6;

// TYPE tells what it is given: an array is one value of kind 64, as both
// other programs answer, not taken element by element.
bool readsArraysWhole(const BuiltinFunction& f) {
    return f.name == u"TYPE";
}

// A value's full text: an array element by element, so that two arrays that
// differ past their first element differ here.
QString shown(const FormulaValue& v) {
    if (!v.isArray())
        return v.description();
    const FormulaArray& array = v.arrayValue();
    QStringList rows;
    for (qsizetype r = 0; r < array.rowCount(); ++r) {
        QStringList row;
        for (const FormulaValue& e : array.row(r))
            row << shown(e);
        rows << row.join(u',');
    }
    return u'{' + rows.join(u';') + u'}';
}

class KindsSheet {
public:
    explicit KindsSheet(const DataSet& data) {
        for (int r = 0; r < 4; ++r) {
            m_cells.set(QStringLiteral("A%1").arg(r + 1), data.values[r]);
            m_cells.set(QStringLiteral("B%1").arg(r + 1), QString::number(r + 1));
        }
    }

    // The formula's value in column E of `row`, typed in a cell or (with
    // `elementWise`) as an array formula.
    FormulaValue at(const QString& formula, int row, bool elementWise = false) {
        const ParseResult parsed = FormulaParser::parseFormula(formula);
        if (!parsed.ok())
            return parsed.error();
        m_cells.setFormulaCell(QStringLiteral("E%1").arg(row));
        FormulaEvaluator evaluator(m_cells);
        evaluator.setElementWise(elementWise);
        return evaluator.evaluateFormula(*parsed.tree());
    }

    // Whether the formula hands a reference on (CHOOSE, IF or INDEX picking
    // a range), which the cell then reads as it reads any range.
    bool handsOnReference(const QString& formula) {
        const ParseResult parsed = FormulaParser::parseFormula(formula);
        if (!parsed.ok())
            return false;
        m_cells.setFormulaCell(QStringLiteral("E%1").arg(kOutsideRow));
        FormulaEvaluator evaluator(m_cells);
        const FunctionArgs call(evaluator, u"T", std::span<const FormulaNode>(&*parsed.tree(), 1), 0);
        return call.areas(0).has_value();
    }

private:
    FakeCellResolver m_cells;
};

QChar letter(ArgumentKind kind) {
    switch (kind) {
    case ArgumentKind::Value:
        return u'v';
    case ArgumentKind::Reference:
        return u'r';
    case ArgumentKind::Array:
        return u'a';
    case ArgumentKind::ReferenceOrArray:
        break;
    }
    return u'b';
}

// One argument position of one call shape, over one data set.
class PositionCheck {
public:
    PositionCheck(KindsSheet& sheet, const DataSet& data, const BuiltinFunction& f, int count, int at)
        : m_sheet(sheet), m_data(data), m_f(f), m_count(count), m_at(at), m_kind(f.kind(at)) {
        m_filler = data.fillers.front();
        for (const QString& candidate : data.fillers) {
            if (!sheet.at(callWith(QStringLiteral("A2"), candidate), 2).isError()) {
                m_filler = candidate;
                break;
            }
        }
    }

    QStringList failures() {
        const QString range = QStringLiteral("A1:A4");
        const QString expression = QString::fromLatin1(m_data.expression).arg(range);
        const QString single = QString::fromLatin1(m_data.expression).arg(QStringLiteral("A%1"));
        const QString constant = u'{' + m_data.constants.join(u';') + u'}';
        switch (m_kind) {
        case ArgumentKind::Value:
            intersects(range, QStringLiteral("A%1"));
            intersects(expression, single);
            if (!readsArraysWhole(m_f))
                takesEachElement(constant);
            break;
        case ArgumentKind::Reference:
            readWhole(range);
            intersects(expression, single);
            break;
        case ArgumentKind::Array:
        case ArgumentKind::ReferenceOrArray: {
            const FormulaValue fromConstant = m_sheet.at(call(constant), kOutsideRow);
            readWhole(range, fromConstant);
            readWhole(expression, fromConstant);
            break;
        }
        }
        return m_failures;
    }

private:
    // The call with `probe` at the position under test and each other
    // position filled by its kind: B1:B4 where a range may go, the filler
    // where one value goes.
    QString callWith(const QString& probe, const QString& filler) const {
        QStringList args;
        for (int i = 0; i < m_count; ++i) {
            if (i == m_at)
                args << probe;
            else
                args << (m_f.kind(i) == ArgumentKind::Value ? filler : QStringLiteral("B1:B4"));
        }
        return m_f.name.toString() + u'(' + args.join(u',') + u')';
    }
    QString call(const QString& probe) const { return callWith(probe, m_filler); }

    // Volatile functions draw anew at each call: only the kind of result counts.
    bool same(const FormulaValue& x, const FormulaValue& y) const {
        if (m_f.isVolatile)
            return x.isError() == y.isError() && (!x.isError() || x.description() == y.description());
        return shown(x) == shown(y);
    }

    void fail(const QString& formula, const QString& what) {
        m_failures << QStringLiteral("%1 (%2, argument %3 is '%4'): %5")
                          .arg(formula, QString::fromLatin1(m_data.name))
                          .arg(m_at + 1)
                          .arg(letter(m_kind))
                          .arg(what);
    }

    // In each row of the range the call gives what it gives with that row's
    // cell alone; outside, what it gives with #VALUE!, or #VALUE! itself (a
    // criterion outside its rows meets nothing: COUNTIF is #VALUE!).
    void intersects(const QString& probe, const QString& single) {
        const QString formula = call(probe);
        for (const int row : kInsideRows) {
            const FormulaValue got = m_sheet.at(formula, row);
            const FormulaValue alone = m_sheet.at(call(single.arg(row)), row);
            if (!same(got, alone))
                fail(formula, QStringLiteral("row %1 gives %2, its cell alone %3").arg(row).arg(shown(got), shown(alone)));
        }
        const FormulaValue got = m_sheet.at(formula, kOutsideRow);
        const FormulaValue alone = m_sheet.at(call(QStringLiteral("#VALUE!")), kOutsideRow);
        const bool valueError = got.isError() && got.errorValue().kind() == FormulaError::InvalidValue;
        if (!same(got, alone) && !valueError)
            fail(formula, QStringLiteral("outside its rows gives %1, #VALUE! alone %2").arg(shown(got), shown(alone)));
    }

    // The same in every row (or a reference handed on), and, where given,
    // what the constant of the same values gives.
    void readWhole(const QString& probe, const std::optional<FormulaValue>& expected = std::nullopt) {
        const QString formula = call(probe);
        // A range a reference argument hands on is read where it lands: by
        // INDEX's caller, or by the body of LET where the name is used.
        if (m_kind == ArgumentKind::ReferenceOrArray &&
            (m_sheet.handsOnReference(formula) || (m_f.name == u"LET" && probe == QStringLiteral("A1:A4"))))
            return;
        const FormulaValue outside = m_sheet.at(formula, kOutsideRow);
        if (expected && !same(outside, *expected))
            fail(formula, QStringLiteral("gives %1, the constant of its values %2").arg(shown(outside), shown(*expected)));
        if (m_kind == ArgumentKind::Reference && m_sheet.handsOnReference(formula))
            return;
        for (const int row : kInsideRows) {
            const FormulaValue got = m_sheet.at(formula, row);
            if (!same(got, outside))
                fail(formula, QStringLiteral("row %1 gives %2, row %3 %4").arg(row).arg(shown(got)).arg(kOutsideRow).arg(shown(outside)));
        }
    }

    // The constant gives the column of what each element gives, each as an
    // array formula computes it (the ranges of the other arguments are arrays
    // there too); unless an element's call gives an array (no array holds
    // arrays), or the body never reads the argument (TRUE gives TRUE
    // whatever it is given).
    void takesEachElement(const QString& constant) {
        QList<FormulaValue> each;
        for (const QString& element : m_data.constants)
            each << m_sheet.at(call(element), kOutsideRow, true);
        const FormulaValue got = m_sheet.at(call(constant), kOutsideRow);
        const bool unread =
            !got.isArray() && std::all_of(each.cbegin(), each.cend(), [&](const FormulaValue& e) { return same(e, got); });
        if (unread || std::any_of(each.cbegin(), each.cend(), [](const FormulaValue& e) { return e.isArray(); }))
            return;
        const FormulaArray* array = got.isArray() ? &got.arrayValue() : nullptr;
        bool elementWise = array && array->rowCount() == each.size() && array->columnCount() == 1;
        for (qsizetype k = 0; elementWise && k < each.size(); ++k)
            elementWise = same(array->at(k, 0), each[k]);
        if (!elementWise)
            fail(call(constant), QStringLiteral("gives %1, not its calls of each element").arg(shown(got)));
    }

    KindsSheet& m_sheet;
    const DataSet& m_data;
    const BuiltinFunction& m_f;
    int m_count;
    int m_at;
    ArgumentKind m_kind;
    QString m_filler;
    QStringList m_failures;
};

} // namespace

// Every function has a row of kinds, made of the four letters with at most
// one group in parentheses at its end, and no letter for an argument past
// the most it takes.
TEST(ArgumentKinds, EveryFunctionHasAWellFormedRow) {
    for (const BuiltinFunction* f : FunctionLibrary::all()) {
        SCOPED_TRACE(f->name.toString().toStdString());
        const std::string kinds = f->kinds.toString().toStdString();
        ASSERT_FALSE(f->kinds.isEmpty());
        const qsizetype open = f->kinds.indexOf(u'(');
        const qsizetype letters = open < 0 ? f->kinds.size() : f->kinds.size() - 2;
        for (qsizetype i = 0; i < f->kinds.size(); ++i) {
            const QChar c = f->kinds[i];
            const bool bracket = i == open || (open >= 0 && i == f->kinds.size() - 1 && c == u')');
            EXPECT_TRUE(bracket || QStringView(u"vrab").contains(c)) << kinds;
        }
        if (open >= 0) {
            EXPECT_TRUE(f->kinds.endsWith(u')') && letters > open) << kinds;
        }
        if (f->maxArgs != BuiltinFunction::kAnyCount) {
            EXPECT_LE(letters, std::max(f->maxArgs, 1)) << kinds;
        }
    }
}

// Every function, each argument position of each count it takes (up to
// three past the fewest), read as its row of kinds says.
TEST(ArgumentKinds, EveryBodyReadsItsArgumentsAsItsRowSays) {
    QList<const BuiltinFunction*> functions = FunctionLibrary::all();
    std::sort(functions.begin(), functions.end(),
              [](const BuiltinFunction* a, const BuiltinFunction* b) { return a->name < b->name; });
    QStringList failures;
    for (const DataSet& data : kDataSets) {
        KindsSheet sheet(data);
        for (const BuiltinFunction* f : functions) {
            const int fewest = std::max(f->minArgs, 1);
            const int most =
                f->maxArgs == BuiltinFunction::kAnyCount ? fewest + 2 : std::min(f->maxArgs, fewest + 3);
            for (int count = fewest; count <= most; ++count) {
                for (int at = 0; at < count; ++at)
                    failures << PositionCheck(sheet, data, *f, count, at).failures();
            }
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " readings differ from their rows:\n"
                                    << failures.join(u'\n').toStdString();
}
