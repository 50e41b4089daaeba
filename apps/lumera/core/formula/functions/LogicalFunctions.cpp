#include "formula/FormulaEvaluator.h"
#include "formula/functions/FunctionArgs.h"
#include "formula/functions/FunctionFamilies.h"

#include <algorithm>

// Conditionals and connectives, the logical constants and the tests on a
// value's kind. Conditionals evaluate only the branch they return; a returned
// value (an error or an array included) leaves unchanged.

namespace {

// IF, IFS and XOR test as FunctionArgs::conditionHolds does.
bool conditionHolds(const FormulaValue& v) {
    return FunctionArgs::conditionHolds(v);
}

bool isPlainNotAvailable(const FormulaValue& v) {
    return v.isError() && v.errorValue().kind() == FormulaError::NotAvailable;
}

// An array of conditions picks element by element, the other arguments read
// as arrays (IF({1,0},B1:B9,A1:A9) puts two columns side by side).
FormulaValue fnIf(FunctionArgs& a) {
    const FormulaValue condition = a.value(0);
    if (condition.isError())
        return condition;
    if (FunctionArgs::isUnreadableCondition(condition))
        return FormulaError::InvalidValue;
    if (condition.isArray())
        return a.evaluator().ifEach(condition, a.has(1) ? a.arrayValue(1) : FormulaValue::boolean(true),
                                    a.has(2) ? a.arrayValue(2) : FormulaValue::boolean(false));
    // Without a then-value (as OpenDocument files allow) the condition's truth.
    if (conditionHolds(condition))
        return a.has(1) ? a.value(1) : FormulaValue::boolean(true);
    return a.has(2) ? a.value(2) : FormulaValue::boolean(false);
}

// The pairs of IFS (from 0) and SWITCH (from 1) from `from` on, once a test
// of one is an array: element by element, the value of the first pair whose
// test holds there, else `otherwise`, as IF nested pair by pair picks (each
// pair's values read as arrays). `test(k)` gives pair k's test, true or false
// at each element.
FormulaValue firstHoldingEach(const FunctionArgs& a, int from, FormulaValue otherwise,
                              const std::function<FormulaValue(int)>& test) {
    int last = from;
    while (last + 3 < a.count())
        last += 2;
    FormulaValue result = std::move(otherwise);
    for (int k = last; k >= from; k -= 2)
        result = a.evaluator().ifEach(test(k), a.arrayValue(k + 1), result);
    return result;
}

// A last argument without a partner is no default. An array of conditions
// picks element by element, as IF does.
FormulaValue fnIfs(FunctionArgs& a) {
    for (int i = 0; i + 1 < a.count(); i += 2) {
        const FormulaValue condition = a.value(i);
        if (condition.isArray())
            return firstHoldingEach(a, i, FormulaError::NotAvailable,
                                    [&](int k) { return k == i ? condition : a.value(k); });
        if (condition.isError())
            return condition;
        if (FunctionArgs::isUnreadableCondition(condition))
            return FormulaError::InvalidValue;
        if (conditionHolds(condition))
            return a.value(i + 1);
    }
    return FormulaError::NotAvailable;
}

// Matches compare as "=" does: the number 2 matches the text "2", "a" matches
// "A". An array to match, or to match with, matches element by element.
FormulaValue fnSwitch(FunctionArgs& a) {
    const FormulaValue subject = a.value(0);
    if (subject.isError())
        return subject;
    int k = 1;
    for (; k + 1 < a.count(); k += 2) {
        const FormulaValue match = a.value(k);
        if (subject.isArray() || match.isArray()) {
            // The element of the subject equal to that of the match value; an
            // error of the subject stays where it stands.
            const auto equalEach = [&](const FormulaValue& m) {
                const auto [sr, sc] = FormulaEvaluator::shapeOf(subject);
                const auto [mr, mc] = FormulaEvaluator::shapeOf(m);
                const FormulaValue operands[] = {subject, m};
                const qsizetype rows = std::max(sr, mr), cols = std::max(sc, mc);
                const qsizetype held = FormulaEvaluator::heldRows(operands, rows);
                if (!a.evaluator().withinLimits(rows, cols, held))
                    return FormulaValue(FormulaError::InvalidNumber);
                return FormulaEvaluator::arrayOf(
                    rows, cols,
                    [&](qsizetype r, qsizetype c) {
                        const FormulaValue s = FormulaEvaluator::elementAt(subject, r, c);
                        return s.isError() ? s
                                           : FormulaValue::boolean(
                                                 FormulaEvaluator::equals(s, FormulaEvaluator::elementAt(m, r, c)));
                    },
                    held);
            };
            const int pairs = (a.count() - 1) / 2;
            const bool fallback = 1 + 2 * pairs < a.count();
            return firstHoldingEach(a, k,
                                    fallback ? a.arrayValue(a.count() - 1) : FormulaValue(FormulaError::NotAvailable),
                                    [&](int j) { return equalEach(j == k ? match : a.value(j)); });
        }
        if (FormulaEvaluator::equals(subject, match))
            return a.value(k + 1);
    }
    if (k < a.count())
        return a.value(k);
    return FormulaError::NotAvailable;
}

// The values AND, OR and XOR weigh: texts are passed over, "TRUE" and
// "FALSE" among them too, given alone or in a range or an array, as other
// programs pass them (AND("TRUE") weighs nothing and is #VALUE!).
QList<FormulaValue> connectiveValues(const FunctionArgs& a, int i) {
    QList<FormulaValue> values = a.values(i);
    values.removeIf([](const FormulaValue& v) { return v.isText(); });
    return values;
}

// AND (All) and OR: every argument is read, an error among them is the
// answer; values without a logical conversion are passed over, but a
// position left empty is FALSE. No logical value at all (blank cells and
// texts only, or nothing) is #VALUE!.
template <bool All> FormulaValue connective(FunctionArgs& a) {
    bool result = All;
    bool weighed = false;
    for (int i = 0; i < a.count(); ++i) {
        if (a.node(i).isMissing()) {
            result = result && !All;
            weighed = true;
            continue;
        }
        for (const FormulaValue& v : connectiveValues(a, i)) {
            if (v.isError())
                return v;
            const auto b = v.asBool();
            weighed = weighed || b.has_value();
            if (b && *b != All)
                result = !All;
        }
    }
    if (!weighed)
        return FormulaError::InvalidValue;
    return FormulaValue::boolean(result);
}

FormulaValue fnNot(FunctionArgs& a) {
    const FormulaValue v = a.value(0);
    if (v.isError())
        return v;
    if (FunctionArgs::isUnreadableCondition(v))
        return FormulaError::InvalidValue;
    return FormulaValue::boolean(!conditionHolds(v));
}

FormulaValue fnXor(FunctionArgs& a) {
    qint64 trueCount = 0;
    bool weighed = false;
    for (int i = 0; i < a.count(); ++i) {
        if (a.node(i).isMissing()) {
            weighed = true;
            continue;
        }
        for (const FormulaValue& v : connectiveValues(a, i)) {
            if (v.isError())
                return v;
            weighed = weighed || v.asBool().has_value();
            if (conditionHolds(v))
                ++trueCount;
        }
    }
    if (!weighed)
        return FormulaError::InvalidValue;
    return FormulaValue::boolean(trueCount % 2 == 1);
}

bool isAnyError(const FormulaValue& v) {
    return v.isError();
}

// IFERROR and IFNA. One value caught gives the other argument as it stands
// (a range handed on: IFERROR(30,B2:B5) is 30, and SUMPRODUCT(IFERROR(1/0,
// B2:B5)) adds the range). An array of values is taken element by element,
// each caught element replaced by the other argument's element at its place
// (a single value everywhere, a single row or column stretched).
template <bool (*Caught)(const FormulaValue&)> FormulaValue ifCaught(FunctionArgs& a) {
    const FormulaValue v = a.value(0);
    if (!v.isArray())
        return Caught(v) ? a.value(1) : v;
    const FormulaArray& array = v.arrayValue();
    const auto caughtIn = [](const auto& values) { return std::any_of(values.begin(), values.end(), Caught); };
    if (!caughtIn(array.heldValues()) && !(array.hasTail() && caughtIn(array.row(array.heldRows()))))
        return v;
    const FormulaValue other = a.value(1);
    const auto [vr, vc] = FormulaEvaluator::shapeOf(v);
    const auto [orows, ocols] = FormulaEvaluator::shapeOf(other);
    const qsizetype rows = std::max(vr, orows), cols = std::max(vc, ocols);
    const FormulaValue operands[] = {v, other};
    const qsizetype held = FormulaEvaluator::heldRows(operands, rows);
    if (!a.evaluator().withinLimits(rows, cols, held))
        return FormulaError::InvalidNumber;
    return FormulaEvaluator::arrayOf(
        rows, cols,
        [&](qsizetype r, qsizetype c) {
            FormulaValue e = FormulaEvaluator::elementAt(v, r, c);
            return Caught(e) ? FormulaEvaluator::elementAt(other, r, c) : e;
        },
        held);
}

// Names are not bound: only the calculation is evaluated.
FormulaValue fnLet(FunctionArgs& a) {
    return a.evaluator().evaluateLet({&a.node(0), size_t(a.count())}, a.depth() + 1);
}

FormulaValue fnTrue(FunctionArgs&) {
    return FormulaValue::boolean(true);
}

FormulaValue fnFalse(FunctionArgs&) {
    return FormulaValue::boolean(false);
}

FormulaValue fnNa(FunctionArgs&) {
    return FormulaError::NotAvailable;
}

template <FormulaValue::Type T> FormulaValue isType(FunctionArgs& a) {
    return FormulaValue::boolean(a.value(0).type() == T);
}

FormulaValue fnIsNonText(FunctionArgs& a) {
    return FormulaValue::boolean(!a.value(0).isText());
}

FormulaValue fnIsNa(FunctionArgs& a) {
    return FormulaValue::boolean(isPlainNotAvailable(a.value(0)));
}

FormulaValue fnIsBlank(FunctionArgs& a) {
    const FormulaValue v = a.value(0);
    return FormulaValue::boolean(v.isEmpty() || v.description().isEmpty());
}

template <bool Even> FormulaValue parity(FunctionArgs& a) {
    const auto n = a.integer(0);
    if (!n)
        return n.error();
    return FormulaValue::boolean((*n % 2 == 0) == Even);
}

// Whether the first cell of the reference holds a formula (a spilled value
// included); FALSE for anything that names no cells.
// Of a range read as an array (an array formula, SUMPRODUCT's arguments)
// one answer per cell; elsewhere its first cell's.
FormulaValue fnIsFormula(FunctionArgs& a) {
    const std::optional<CellRange> range = a.reference(0);
    if (a.forcedError())
        return *a.forcedError();
    if (!range)
        return FormulaValue::boolean(false);
    const auto holds = [&](qsizetype r, qsizetype c) {
        return FormulaValue::boolean(
            a.resolver().holdsFormula(CellRef{range->left() + int(c), range->top() + int(r), range->sheet()}));
    };
    if (range->isSingleCell())
        return holds(0, 0);
    // A range where one value is asked is its cell in the formula's row or
    // column; outside them no cell, which holds no formula.
    if (!a.evaluator().elementWise()) {
        const std::optional<CellRef> cell = a.evaluator().cellAtFormula(*range);
        return FormulaValue::boolean(cell && a.resolver().holdsFormula(*cell));
    }
    // Past the rows the sheet stores no cell holds a formula.
    const qint64 rows = range->rowCount(), cols = range->columnCount();
    const qint64 stored = a.resolver().storedRows(range->sheet()).value_or(0);
    const qint64 held = std::clamp<qint64>(stored - range->top(), 0, rows);
    if (!a.evaluator().withinLimits(rows, cols, held))
        return FormulaError::InvalidNumber;
    return FormulaEvaluator::arrayOf(rows, cols, holds, held);
}

FormulaValue fnErrorType(FunctionArgs& a) {
    const FormulaValue v = a.value(0);
    if (!v.isError())
        return FormulaError::NotAvailable;
    switch (v.errorValue().kind()) {
    case FormulaError::NullIntersection:
        return 1;
    case FormulaError::DivisionByZero:
        return 2;
    case FormulaError::InvalidValue:
        return 3;
    case FormulaError::InvalidReference:
        return 4;
    case FormulaError::InvalidName:
    case FormulaError::UnknownFunction:
        return 5;
    case FormulaError::InvalidNumber:
        return 6;
    case FormulaError::NotAvailable:
        return 7;
    default:
        return 8;
    }
}

// A blank is the number 0 to TYPE.
FormulaValue fnType(FunctionArgs& a) {
    switch (a.value(0).type()) {
    case FormulaValue::Type::Number:
    case FormulaValue::Type::Empty:
        return 1;
    case FormulaValue::Type::Text:
        return 2;
    case FormulaValue::Type::Bool:
        return 4;
    case FormulaValue::Type::Error:
        return 16;
    case FormulaValue::Type::Array:
        return 64;
    }
    return 0;
}

// N: a number as it is, a logical value as 1 or 0, an error as itself, and
// anything else (texts too) 0.
FormulaValue fnN(FunctionArgs& a) {
    const FormulaValue v = a.value(0);
    if (v.isNumber() || v.isError())
        return v;
    if (v.isBool())
        return v.asBool().value_or(false) ? 1 : 0;
    return 0;
}

// A text as it is, an error as itself (a range outside the formula's rows is
// #VALUE!), anything else the empty text.
FormulaValue fnT(FunctionArgs& a) {
    FormulaValue v = a.value(0);
    return v.isText() || v.isError() ? v : FormulaValue(QString());
}

constexpr int kAny = BuiltinFunction::kAnyCount;

constexpr BuiltinFunction kLogicalFunctions[] = {
    {u"IF", 1, 3, fnIf, u"vr"},
    {u"IFS", 2, kAny, fnIfs, u"(vr)", FormulaError::NotAvailable},
    {u"SWITCH", 3, kAny, fnSwitch, u"v(vr)"},
    {u"AND", 0, kAny, connective<true>, u"r"},
    {u"OR", 0, kAny, connective<false>, u"r"},
    {u"NOT", 1, 1, overElements<fnNot>, u"v"},
    {u"XOR", 0, kAny, fnXor, u"r"},
    {u"IFERROR", 2, 2, ifCaught<isAnyError>, u"vr"},
    {u"IFNA", 2, 2, ifCaught<isPlainNotAvailable>, u"vr"},
    // Names take one value; a bound value is a reference as it stands, any
    // other expression an array.
    {u"LET", 3, kAny, fnLet, u"(vb)"},
    {u"TRUE", 0, kAny, fnTrue, u"v"},
    {u"FALSE", 0, kAny, fnFalse, u"v"},
    {u"NA", 0, kAny, fnNa, u"v"},
    {u"ISNUMBER", 1, 1, overElements<isType<FormulaValue::Type::Number>>, u"v"},
    {u"ISTEXT", 1, 1, overElements<isType<FormulaValue::Type::Text>>, u"v"},
    {u"ISLOGICAL", 1, 1, overElements<isType<FormulaValue::Type::Bool>>, u"v"},
    {u"ISERROR", 1, 1, overElements<isType<FormulaValue::Type::Error>>, u"v"},
    {u"ISNONTEXT", 1, 1, overElements<fnIsNonText>, u"v"},
    {u"ISNA", 1, 1, overElements<fnIsNa>, u"v"},
    {u"ISBLANK", 1, 1, overElements<fnIsBlank>, u"v"},
    {u"ISEVEN", 1, 1, overElements<parity<true>>, u"v"},
    {u"ISODD", 1, 1, overElements<parity<false>>, u"v"},
    {u"ISFORMULA", 1, 1, fnIsFormula, u"r"},
    {u"ERROR.TYPE", 1, 1, overElements<fnErrorType>, u"v"},
    {u"TYPE", 1, 1, fnType, u"v"},
    {u"N", 1, 1, overElements<fnN>, u"v", FormulaError::InvalidValue, false, false, true},
    {u"T", 1, 1, overElements<fnT>, u"v"},
};

} // namespace

std::span<const BuiltinFunction> logicalFunctions() {
    return kLogicalFunctions;
}
