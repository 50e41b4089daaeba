#pragma once

#include "formula/CellRange.h"
#include "formula/functions/ApproximateMatch.h"
#include "formula/functions/BuiltinFunction.h"
#include "formula/FormulaNode.h"
#include "formula/FormulaValue.h"
#include "formula/ValueView.h"

#include <QList>
#include <QStringView>
#include <QVarLengthArray>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>

class CellResolver;
class ExactKeyIndex;
class FormulaEvaluator;

// A converted argument, or the error a body returns in its place.
template <typename T> class ArgResult {
public:
    ArgResult(T value) : m_value(std::move(value)) {}
    ArgResult(FormulaError error) : m_error(std::move(error)) {}
    ArgResult(FormulaError::Kind error) : m_error(FormulaError(error)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& operator*() const { return *m_value; }
    const FormulaError& error() const { return m_error; }

private:
    std::optional<T> m_value;
    FormulaError m_error;
};

// The arguments of one built-in function call, unevaluated, with the helpers
// every body reads them through. Each helper evaluates its argument when asked
// (at nesting depth 0), so an argument a body never asks for is never
// evaluated. An error met by a scalar helper (number(), text(), boolean(),
// integer()) or inside a number list is the call's answer: the helper returns
// none and the library answers the first such error, as the function would
// have propagated it. value() and the value lists carry errors for bodies that
// test for them.
//
// Blank cells: a reference to a blank cell read as a scalar is 0 (number) or
// "" (text); blank cells inside ranges add nothing to number lists.
class FunctionArgs {
public:
    // `function` gives the kinds of the arguments (none: each one value).
    FunctionArgs(const FormulaEvaluator& evaluator, QStringView name, std::span<const FormulaNode> args,
                 int depth, const BuiltinFunction* function = nullptr);

    int count() const { return int(m_args.size()); }
    bool has(int i) const { return i >= 0 && i < count(); }
    // An argument position left empty ("ROUND(2.5,)"): it reads as a blank
    // value, and as 0 in number lists; a body that takes it for an omitted
    // argument asks given().
    bool isMissing(int i) const { return has(i) && !pinned(i) && node(i).isMissing(); }
    bool given(int i) const { return has(i) && !isMissing(i); }
    const FormulaNode& node(int i) const { return m_args[size_t(i)]; }
    QStringView name() const { return m_name; }
    // The nesting depth the call was evaluated at (LET passes it on).
    int depth() const { return m_depth; }
    const FormulaEvaluator& evaluator() const { return m_evaluator; }
    const CellResolver& resolver() const;
    // How the argument is read (BuiltinFunction::kinds). An array argument
    // (and an argument of a reference or an array) that names no cells is
    // evaluated as an array formula evaluates it, in any formula: value()
    // and every list helper then read the array it computes.
    ArgumentKind kind(int i) const { return m_function ? m_function->kind(i) : ArgumentKind::Value; }
    bool computesArray(int i) const {
        const ArgumentKind k = kind(i);
        return k == ArgumentKind::Array || k == ArgumentKind::ReferenceOrArray;
    }

    // Scalars. A missing argument is empty for value(), none for the others.
    FormulaValue value(int i) const;
    FormulaValue evaluate(int i, int depth) const;
    std::optional<double> number(int i) const;
    // A number as General shows it (FormulaValue::asText).
    std::optional<QString> text(int i) const;
    std::optional<bool> boolean(int i) const;
    // A whole number, truncated toward zero: missing or not numeric gives
    // #VALUE!, not finite or outside the 64-bit range #NUM!.
    ArgResult<qint64> integer(int i) const;
    // The same with a default for an argument left out; one given that is no
    // number (a text, a text cell) is #VALUE!, as it is where no default is.
    ArgResult<qint64> integer(int i, qint64 fallback) const;
    // An optional number or logical value: the default when the argument is
    // left out; one given that reads as none ("x", a text cell) makes #VALUE!
    // the call's answer (ROUND(2.5,"x"), PV(r,n,p,"x")) and gives the default.
    double number(int i, double fallback) const;
    bool boolean(int i, bool fallback) const;
    // Checked truncation toward zero; none for NaN, infinities and values
    // outside the 64-bit signed range.
    static std::optional<qint64> toInteger(double v);
    // The first N arguments as numbers, read in order; false at the first one
    // that is missing or not numeric, before any later one is evaluated.
    template <size_t N> bool leadingNumbers(double (&out)[N]) const {
        for (size_t i = 0; i < N; ++i) {
            const std::optional<double> n = number(int(i));
            if (!n)
                return false;
            out[i] = *n;
        }
        return true;
    }

    // Number lists. A range (or reference, or defined name) gives the numbers
    // of its cells; any other argument its one number when it has one; an
    // array result its numeric elements (its logical values add nothing). Non-numeric texts add
    // nothing; an error in the argument or its cells is the call's answer,
    // unless the caller skips errors (COUNT).
    enum class Errors { Propagate, Skip };
    QList<double> numbers(int i) const;
    // The same in ascending order. When the body runs once per element of an
    // array formula (perElement()), they are read and sorted once for all.
    std::shared_ptr<const QList<double>> sortedNumbers(int i) const;
    bool perElement() const { return m_kept != nullptr; }
    // When the body runs once per element, the index of the argument's
    // values (aggregateValues, its tail included) for exact lookups, built
    // once for all; null otherwise, and the caller searches the values itself.
    std::shared_ptr<const ExactKeyIndex> keptExactIndex(int i, Qt::CaseSensitivity cs) const;
    // The same for the halving search of the argument's values of one kind
    // (aggregateValues, its tail included).
    std::shared_ptr<const ApproximateMatch> keptHalving(int i, ApproximateMatch::Kind kind) const;
    void appendNumbers(int i, QList<double>& out, Errors errors = Errors::Propagate) const;
    QList<double> allNumbers(Errors errors = Errors::Propagate) const;
    // Values converted to numbers: every non-blank value of the argument that
    // converts (numeric texts, logical values as 1/0 except an array's),
    // array elements included; an error among them is the call's answer.
    QList<double> convertedNumbers(int i) const;

    // Value lists. A range gives one value per position, row by row (blank
    // cells are empty values); a reference its one value; a defined name the
    // values of its range; an array result its elements row by row; any other
    // argument its one evaluated value. `array` is set when the values are
    // an array result's elements.
    QList<FormulaValue> values(int i, bool* array = nullptr) const;
    // The range a lookup searches for an argument that names one (as
    // reference() reads it, past the limit on array results its stored part,
    // as aggregateValues(i) reads it); none for a single cell or any other
    // argument.
    std::optional<CellRange> listRange(int i) const;
    // What a function that aggregates or searches the values reads (criteria
    // functions, the lists of MATCH, XMATCH and XLOOKUP), not read yet: the
    // range of a range argument (not bound by the limit on array results: it
    // is clipped to the stored cells past it, as values() clips it; none when
    // it is past the limit, and then nothing is read), or the values of any
    // other argument.
    struct AggregateSource {
        std::optional<CellRange> range;
        QList<FormulaValue> values;
        // Past what is read (the cells of `range`, or `values`), rows that each
        // read as `pastRow`, counted and never made: the rows of a whole
        // column past those its sheet stores (blanks, left out of `range`),
        // or the tail of an array computed over whole columns (what its
        // expression gives for those rows). At the positions after the read ones.
        FormulaRow pastRow;
        qint64 pastRows = 0;
        qint64 pastCount() const { return pastRows * pastRow.size(); }
        // The value at position `i` counted from the first past the read ones.
        const FormulaValue& pastAt(qint64 i) const { return pastRow[qsizetype(i % pastRow.size())]; }
        // The argument names cells of several sheets ("Jan:Mar!B5"), read one
        // sheet after another into `values`: criteria and lookups, which
        // search one sheet, answer #VALUE! for it (aggregateValues() does).
        bool severalSheets = false;
        // The block the argument names, the rows past the read ones included:
        // a range's or an array's rows and columns, 1 by 1 for one value; 0
        // by 0 for the areas of a union or of several sheets.
        qint64 rows = 1, columns = 1;
        // The value at a position, the rows past the read ones included;
        // none past them. Only for a source whose values are read (no range).
        std::optional<FormulaValue> at(qint64 p) const {
            if (p < values.size())
                return values[qsizetype(p)];
            if (p - values.size() < pastCount())
                return pastAt(p - values.size());
            return std::nullopt;
        }
    };
    AggregateSource aggregateSource(int i) const;
    // The same with a range's values read into `values` (`range` then
    // none): the list a lookup searches, past the read values the rows it
    // counts. A large range that cannot change is read once and kept.
    AggregateSource aggregateValues(int i) const;
    // Hands the source's values to `visit` in order, each as a view valid
    // during that call only, without building a value per cell; returns how
    // many there were.
    qsizetype visitValues(const AggregateSource& source, const std::function<void(const ValueView&)>& visit) const;
    // The values of a large range that cannot change during the calculation,
    // read once and kept in the resolver's memo; null for any other range.
    // The range must be readable (values() clips ranges past the limit).
    std::shared_ptr<const QList<FormulaValue>> stableValues(const CellRange& range) const;
    // Whether the range is large enough to keep data for and cannot change
    // during the calculation (the answer is kept in the resolver's memo):
    // stableValues() and the lookup indexes are kept for such ranges only.
    bool isStableRange(const CellRange& range) const;

    // The argument as an array: a range's values row by row, an array result
    // itself, anything else one value.
    FormulaArray rows(int i) const;
    // The same for a result that depends on which rows occur and whether
    // once or more (UNIQUE), not on how many: the blank rows of a whole
    // column past the ones its sheet stores, or an array's tail, are read as
    // two rows at the end (one when there is one), so the result does not
    // depend on how many rows the sheet stores.
    FormulaArray distinctRows(int i) const;
    // The argument evaluated as an array formula evaluates it, whatever the
    // formula: a range or a name of one is the array of its values, operators
    // and functions over arrays work element by element.
    FormulaValue arrayValue(int i) const;

    // The body of a function of single values. In an array formula a range or
    // array given for any argument makes it run once per element (a single
    // row or column stretched, as operators do) and give the array of the
    // results; each argument is then evaluated once, blank cells kept blank.
    // In any formula so does an array constant written as an argument, and an
    // array an operator, a function or a name computes for an argument of one
    // value (only a range intersects there). Only the arguments from
    // `first` on, every `step`-th, are taken so (the criteria of COUNTIF or
    // SUMIFS); the others are read as they stand, a range as a range. `only`
    // narrows them to the positions its bits mark (the key and the column of
    // VLOOKUP, not its table). The arguments read as they stand are evaluated
    // once for all the elements.
    static constexpr quint32 kEveryArgument = ~0u;
    FormulaValue overElements(FunctionBody body, int first = 0, int step = 1, quint32 only = kEveryArgument);
    // Whether the node may give an array in a formula of one cell: an array
    // constant, an operator, a function or a name (a reference gives its cell).
    static bool mayComputeArray(const FormulaNode& n);
    // The cells the argument names: a range, a reference, a defined name (of
    // a range, or of a formula naming cells), a call of INDIRECT or of INDEX
    // on a reference, the reference CHOOSE, IF, IFS or SWITCH picks, an
    // intersection of one area, or the range between two of these (the
    // smallest range holding both, on one sheet). None for anything else and
    // for a union or cells across several sheets;
    // a reference that cannot be made (INDEX past its range) also makes its
    // error the call's answer.
    std::optional<CellRange> reference(int i) const;
    // Whether reference() finds the argument's cells, asked without making
    // what it meets on the way (a list of references, a deleted one) the
    // call's answer.
    bool namesCells(int i) const;
    // The cells of an argument written as a range ("A1:B5", "Data!$A$1:A9");
    // none for anything else, names and computed references included.
    std::optional<CellRange> writtenRange(int i) const;
    // The areas of a union argument ("(A1:A3,C1:C3)", or a name of one), of
    // a reference across a range of sheets (one per sheet, in the workbook's
    // order) and of an intersection ("A1:B3 B2:C4"; none and #NULL! when the
    // operands do not meet); the one area of any other argument reference()
    // reads. CHOOSE, IF, IFS and SWITCH give the areas of the argument they
    // pick, when what picks is a single value.
    using Areas = QVarLengthArray<CellRange, 1>;
    std::optional<Areas> areas(int i) const;
    // Whether the areas lie on more than one sheet ("Jan:Mar!B5").
    static bool spansSheets(const Areas& areas);
    // IF's test: a logical value when the value has one, else whether its
    // number is not zero; errors, arrays, blanks and other texts are false.
    static bool conditionHolds(const FormulaValue& v);
    // A text that reads as neither a logical value nor a number is no
    // condition: IF, IFS and NOT answer #VALUE! for it, as other programs do
    // (and as IF does for such an element of an array).
    static bool isUnreadableCondition(const FormulaValue& v);
    // The block INDEX picks from something `height` by `width` by its
    // arguments 1 and 2: a 1-based row and column, 0 for every row or column
    // (INDEX(t,0,2) is the second column); a single row or column takes the
    // one position given. Its first row and column count from 0. #VALUE! for
    // a row that is no number, #REF! outside.
    struct IndexBlock {
        qint64 top = 0, left = 0, rows = 1, columns = 1;
        bool isSingle() const { return rows == 1 && columns == 1; }
    };
    ArgResult<IndexBlock> indexBlock(qint64 height, qint64 width) const;
    // The cells the argument's text names, as INDIRECT reads it: a reference
    // in the A1 style ("B2", "A1:C3", "Data!A:A", "1:3") or a defined name of
    // a range. Any other text names none, and #REF! is the call's answer.
    // Several texts name none, without an answer: their array in `several`.
    std::optional<CellRange> referenceNamedBy(int i, FormulaValue* several = nullptr) const;
    // ROW, COLUMN, ROWS and COLUMNS read where a reference given them lies,
    // never the values of its cells.
    static bool readsOnlyPlace(QStringView function);
    // The cells a text names as INDIRECT reads it; none for any other text.
    std::optional<CellRange> rangeNamed(const QString& text) const;

    // Set when a list helper met a deleted reference ("#REF!") or a range too
    // large to read; the library then answers that error for the call.
    const std::optional<FormulaError>& forcedError() const { return m_forcedError; }

    // Makes `error` the call's answer unless an earlier one was noted.
    void raise(const FormulaError& error) const;

private:
    // The same call reading `pinned` as the evaluated arguments `which` marks,
    // and keeping what it reads of the others in `kept`, for all the elements.
    struct Kept {
        std::optional<FormulaValue> value;
        std::shared_ptr<const QList<double>> sorted;
        std::optional<FormulaError> sortedError;
        std::shared_ptr<const ExactKeyIndex> exact[2]; // by case sensitivity
        std::shared_ptr<const ApproximateMatch> halving[3]; // by kind
        std::optional<std::optional<Areas>> picked; // what areas() found
        std::optional<FormulaError> pickedError;
    };
    FunctionArgs(const FunctionArgs& call, const QList<FormulaValue>& pinned, const QList<bool>& which,
                 QList<Kept>& kept);
    bool pinned(int i) const;
    // For a function that takes reference lists: when an argument calls
    // INDIRECT on several texts, the call run once per reference (the lists
    // of several arguments, and the arrays given where the call is taken
    // element by element, paired as arrays are), the array of the results;
    // none when no argument gives such a list.
    std::optional<FormulaValue> overReferenceLists(FunctionBody body, int first, int step, quint32 only);
    // appendNumbers() for an argument an ElementPlan computes: false when
    // none does, and nothing was read.
    bool appendPlannedNumbers(int i, QList<double>& out, Errors errors) const;
    // The values of an argument read as a list (values()): a range's one per
    // position, an array's held rows with its tail counted in `pastRow` and
    // `pastRows` of `out`, any other argument its one value.
    void collectValues(int i, AggregateSource& out, bool* array = nullptr) const;
    // The areas the argument names, whatever its kind.
    std::optional<Areas> namedAreas(int i) const;
    FormulaValue scalar(int i) const;
    // The range, or past `limit` cells its stored part; none (and #NUM!)
    // when that is still past the limit.
    std::optional<CellRange> readableRange(const CellRange& range, qint64 limit) const;
    // rows() and distinctRows(): the rows past those held (a range's past
    // the stored rows, an array's tail) cut, or standing as at most two.
    FormulaArray rows(int i, bool pastHeldStand) const;
    bool noteDeletedReference(const FormulaNode& n) const;
    // Cells of a sheet the workbook does not hold (INDIRECT("Nope!A2:A8"), a
    // file's formula naming a sheet it lacks, a sheet since deleted or
    // renamed) read as nothing, and #REF! is the call's answer.
    void noteUnknownSheet(const CellRange& range) const;
    std::optional<Areas> areasOf(const FormulaNode& n) const;
    // The areas of the argument CHOOSE, IF, IFS or SWITCH picks; for IF, when
    // it picks no cells, its value in `value` where that was read on the way.
    std::optional<Areas> pickedAreas(const FormulaNode& n,
                                     std::optional<FormulaValue>* value = nullptr) const;
    static bool isPicker(const FormulaNode& n);
    // Whether the node may name cells as areasOf() reads it.
    static bool mayNameCells(const FormulaNode& n);

    // The argument evaluated as its kind asks.
    FormulaValue evaluated(int i) const;

    const FormulaEvaluator& m_evaluator;
    QStringView m_name;
    const BuiltinFunction* m_function = nullptr;
    std::span<const FormulaNode> m_args;
    int m_depth;
    const QList<FormulaValue>* m_pinned = nullptr;
    const QList<bool>* m_pinnedArgs = nullptr;
    QList<Kept>* m_kept = nullptr;
    mutable std::optional<FormulaError> m_forcedError;
    // The arguments overElements() read before running the body once: read
    // again, they give what they gave then.
    std::span<const std::optional<FormulaValue>> m_early;
    // What areas() found for a picking argument, and its value when read.
    struct Picked {
        int arg = -1;
        std::optional<Areas> areas;
        std::optional<FormulaValue> value;
    };
    mutable Picked m_picked;
};

// A table row's body for a function of single values: {u"LEN", 1, 1, overElements<fnLen>};
// of single values in some arguments: {u"COUNTIF", 2, 2, overElements<fnCountIf, 1, 2>}, or
// in the positions listed: {u"MATCH", 2, 3, overElementsAt<fnMatch, argumentsAt({0, 2})>}.
template <FunctionBody Body, int First = 0, int Step = 1> FormulaValue overElements(FunctionArgs& a) {
    return a.overElements(Body, First, Step);
}
constexpr quint32 argumentsAt(std::initializer_list<int> positions) {
    quint32 bits = 0;
    for (int p : positions)
        bits |= 1u << p;
    return bits;
}
template <FunctionBody Body, quint32 Positions> FormulaValue overElementsAt(FunctionArgs& a) {
    return a.overElements(Body, 0, 1, Positions);
}
