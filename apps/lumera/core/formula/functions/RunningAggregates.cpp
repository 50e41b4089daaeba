/*
 * Answers aggregates of one growing range by folding its values into a small state and taking the
 * state after the range's last step. Sum, average and count first ask WindowSums; where that gives
 * nothing, and in the other functions from the start, runningOver() passes the range to
 * RunningPrefix with a lambda that adds one value to the state. An empty optional means that the
 * caller must read the cells itself, so it is handed up unchanged at every level. Errors are noted
 * beside the state: the sum, average and extremes raise them, the counts drop them.
 */
#include "formula/functions/RunningAggregates.h"

#include "formula/functions/CompensatedSum.h"
#include "formula/functions/FunctionArgs.h"
#include "formula/functions/RunningPrefix.h"
#include "formula/functions/WindowSums.h"

namespace {

bool isNumber(const ValueView& v) {
    // As a range's numbers are read: logical values in cells count, texts never.
    return v.type() == FormulaValue::Type::Number || v.type() == FormulaValue::Type::Bool;
}

// The one range argument the running answers take.
std::optional<CellRange> soleRange(const FunctionArgs& a) {
    return a.count() == 1 ? a.writtenRange(0) : std::nullopt;
}

// The running answer of `State` over the range, each value handed to
// `add(state, value, noteError)`.
template <typename State, typename Add>
std::optional<typename RunningPrefix<State>::Answer>
runningOver(const FunctionArgs& a, const CellRange& range, const QString& what, Add add) {
    // The memo finds a prefix by corner and `what`, so aggregates that fold differently need
    // different names, and one name must stand for one way of adding.
    return RunningPrefix<State>::answer(
        a.resolver(), {&range, 1}, what,
        [&](const CellResolver& cells, const std::vector<RunningLine>& lines, qint64 from, qint64 to,
            State& running, std::vector<State>& out, const auto& noteError) {
            lines.front().read(cells, from, to, running, out, [&](State& s, const ValueView& v, qint64 step) {
                // An error is noted and still handed to `add`: a count's filter may take it, while
                // the sum and the extremes refuse it through isNumber(). The state runs on past
                // it, so a shorter range ending before the error still gets its answer.
                if (v.type() == FormulaValue::Type::Error)
                    noteError(step, v.toValue().errorValue());
                add(s, v);
            });
        });
}

std::optional<RunningPrefix<CompensatedSum>::Answer> runningSum(const FunctionArgs& a,
                                                                const CellRange& range) {
    return runningOver<CompensatedSum>(a, range, QStringLiteral("sum"),
                                       [](CompensatedSum& s, const ValueView& v) {
                                           if (isNumber(v))
                                               s.add(v.numberValue());
                                       });
}

std::optional<qint64> runningCount(const FunctionArgs& a, const CellRange& range, const QString& name,
                                   bool (*keep)(const ValueView&)) {
    // The name is part of the memo's key, so a name must always come with the same `keep`;
    // otherwise one filter would be answered with another's count. COUNT and AVERAGE both pass
    // "numbers" with isNumber() and so share a prefix.
    const auto found =
        runningOver<qint64>(a, range, QStringLiteral("count:") + name, [keep](qint64& n, const ValueView& v) {
            if (keep(v))
                ++n;
        });
    // The noted error is left out here: an error in the range does not fail a count.
    return found ? std::optional<qint64>(found->state) : std::nullopt;
}

// The error is the call's answer, as the direct reading raises it.
FormulaValue raised(FunctionArgs& a, const FormulaError& error) {
    a.raise(error);
    return error;
}

// The totals of a window of stable columns (SUM(A2:A$9000) filled down);
// none when the window's columns keep none.
std::optional<WindowSums::Totals> window(const FunctionArgs& a, const std::optional<CellRange>& range,
                                         bool withSum) {
    return range ? WindowSums::of(a.resolver(), *range, withSum) : std::nullopt;
}

// The total of the range's numbers, or its first error raised; none to
// read the range directly.
std::optional<FormulaValue> total(FunctionArgs& a, const std::optional<CellRange>& range) {
    if (const auto w = window(a, range, true))
        return w->error ? raised(a, *w->error) : FormulaValue(w->sum);
    const auto found = range ? runningSum(a, *range) : std::nullopt;
    if (!found)
        return std::nullopt;
    return found->error ? raised(a, *found->error) : FormulaValue(found->state.result());
}

} // namespace

namespace RunningAggregates {

std::optional<FormulaValue> sum(FunctionArgs& a) {
    return total(a, soleRange(a));
}

std::optional<FormulaValue> average(FunctionArgs& a) {
    const std::optional<CellRange> range = soleRange(a);
    if (const auto w = window(a, range, true)) {
        if (w->error)
            return raised(a, *w->error);
        if (w->numbers == 0)
            return FormulaValue(FormulaError::DivisionByZero);
        return FormulaValue(w->sum / double(w->numbers));
    }
    // This asks for the same "sum" prefix as SUM does, so both over one corner are gathered once.
    // An error comes back already raised.
    const std::optional<FormulaValue> sum = total(a, range);
    if (!sum || sum->isError())
        return sum;
    // The range holds a value here, as total() gives none without one.
    const std::optional<qint64> n = runningCount(a, *range, QStringLiteral("numbers"), isNumber);
    // The count is a prefix of its own with its own first question. Where only AVERAGE asks about
    // a corner, the first call ends at the sum, the second finds the sum but is the count's first
    // question, and the third can be answered from both.
    if (!n)
        return std::nullopt;
    if (*n == 0)
        return FormulaValue(FormulaError::DivisionByZero);
    return FormulaValue(sum->numberValue() / double(*n));
}

std::optional<FormulaValue> extreme(FunctionArgs& a, bool largest) {
    const std::optional<CellRange> range = soleRange(a);
    if (!range)
        return std::nullopt;
    // `any` tells "no number yet" from a number that is 0. For MAX over -5 and -3, the first is
    // taken because `any` is false, then -3 replaces it; compared with the starting 0, neither
    // would be. With no number at all, `value` stays 0 and is the answer.
    struct Extreme {
        double value = 0;
        bool any = false;
    };
    // The first of equal numbers stays, as std::max_element and
    // std::min_element keep it.
    const auto found =
        runningOver<Extreme>(a, *range, largest ? QStringLiteral("max") : QStringLiteral("min"),
                             [largest](Extreme& e, const ValueView& v) {
                                 if (!isNumber(v))
                                     return;
                                 const double x = v.numberValue();
                                 if (!e.any || (largest ? e.value < x : x < e.value))
                                     e = Extreme{x, true};
                             });
    if (!found)
        return std::nullopt;
    return found->error ? raised(a, *found->error) : FormulaValue(found->state.value);
}

std::optional<FormulaValue> count(FunctionArgs& a) {
    // The window's error is not looked at, since errors do not fail a count.
    if (const auto w = window(a, soleRange(a), false))
        return FormulaValue(w->numbers);
    return countWhere(a, QStringLiteral("numbers"), isNumber);
}

std::optional<FormulaValue> countWhere(FunctionArgs& a, const QString& name, bool (*keep)(const ValueView&)) {
    const std::optional<CellRange> range = soleRange(a);
    if (!range)
        return std::nullopt;
    const std::optional<qint64> n = runningCount(a, *range, name, keep);
    return n ? std::optional<FormulaValue>(FormulaValue(*n)) : std::nullopt;
}

} // namespace RunningAggregates
