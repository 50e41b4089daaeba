#pragma once

#include "formula/CellResolver.h"
#include "formula/FormulaNode.h"
#include "formula/FormulaValue.h"

#include <QHash>
#include <functional>
#include <limits>
#include <span>
#include <vector>

// Computes the value of a FormulaNode through a CellResolver. Never fails:
// every problem is an error value. Holds nothing but the resolver and where the
// formula stands, so one evaluator can evaluate any number of trees, and
// evaluators on several threads may share one resolver that allows it.
class FormulaEvaluator {
public:
    // Deeper evaluation gives #CIRC! (the parser already caps nesting).
    static constexpr int kMaxDepth = 1024;

    // Where a formula is evaluated: its cell (no sheet name), and how far that
    // cell lies from the cell the tree was parsed for, so one tree serves every
    // cell of its relative shape.
    struct Site {
        CellRef cell;
        int rowShift = 0;
        int colShift = 0;
    };

    explicit FormulaEvaluator(const CellResolver& resolver, std::optional<Site> site = std::nullopt)
        : m_resolver(resolver), m_site(std::move(site)) {}
    // A copy evaluates as the original does and notes a passed limit in it.
    FormulaEvaluator(const FormulaEvaluator& other)
        : m_resolver(other.m_resolver), m_site(other.m_site), m_elementWise(other.m_elementWise),
          m_scope(other.m_scope), m_intersected(other.m_intersected), m_root(other.root()) {}
    FormulaEvaluator& operator=(const FormulaEvaluator&) = delete;

    // A formula's own result: its tree evaluated, or #NUM! when an array of
    // its evaluation passed the engine's limits, whatever function took that
    // error in (IFERROR does not hide it).
    FormulaValue evaluateFormula(const FormulaNode& root) const;
    // The error for an array past the limits, noted for evaluateFormula().
    FormulaValue tooLarge() const;
    // Whether an array of rows x cols elements, `held` rows of them held one
    // by one (the rest a tail), is within the limits; noted when it is not.
    bool withinLimits(qint64 rows, qint64 cols, qint64 held) const;

    // Element by element, as an array formula read from a file computes: a
    // range (or a name of one) is the array of its values, blank cells kept
    // blank so that each operator reads them as it reads a blank cell alone,
    // and IF works on each element of an array of conditions. Operators work
    // on each element of their array operands in any formula (a single row or
    // column stretching to the other's size, positions past a smaller operand
    // #N/A); outside this mode only array constants and what functions make
    // of them are arrays, and a range where one value is asked gives its cell
    // in the formula's row or column (atFormulaCell).
    void setElementWise(bool on) { m_elementWise = on; }
    bool elementWise() const { return m_elementWise; }
    // The values of a range as an array, blank cells empty; the rows past
    // those its sheet stores are a tail of blanks, held once. #NUM! past the
    // limits.
    FormulaValue rangeArray(const CellRange& range) const;
    // Where one value is asked for a range: its cell in the formula's row
    // (a column), column (a row) or both (a block); #VALUE! outside, or with
    // no formula cell. A single cell is itself. Noted as intersected (see
    // noteIntersections()), at `node` when the range is that node's of the
    // formula's text.
    FormulaValue atFormulaCell(const CellRange& range, const FormulaNode* node = nullptr) const;
    // The cell atFormulaCell() reads; none outside.
    std::optional<CellRef> cellAtFormula(const CellRange& range) const;
    // IF on each element of an array of conditions, picking from `yes` and
    // `no` element by element (a single value everywhere, a single row or
    // column stretched).
    FormulaValue ifEach(const FormulaValue& condition, const FormulaValue& yes, const FormulaValue& no) const;
    // The element an operand gives at (row, col) of an element-wise result: a
    // single value everywhere, a single row or column stretched, #N/A past a
    // smaller array.
    static FormulaValue elementAt(const FormulaValue& v, qsizetype row, qsizetype col);
    // Rows and columns of a value (1 x 1 for a single value).
    static std::pair<qsizetype, qsizetype> shapeOf(const FormulaValue& v);
    // The rows x cols array of element(row, col). The rows from `held` on are
    // alike (heldRows()): the first of them is computed once, as the tail.
    static FormulaValue arrayOf(qsizetype rows, qsizetype cols,
                                const std::function<FormulaValue(qsizetype, qsizetype)>& element,
                                qsizetype held = std::numeric_limits<qsizetype>::max());
    // The row from which the elements every operand gives are the same in
    // each row of a result `rows` high: a single value or row, stretched,
    // gives the same in every row; an array that high, the same from its tail
    // on; a shorter one #N/A past its last row.
    static qsizetype heldRows(std::span<const FormulaValue> operands, qsizetype rows);

    // A range read where one value is asked, at the formula's own row or
    // column, whatever road it came by: its cells, and the node of the
    // evaluated tree that writes it (a range, or a name of one) or none (a
    // range a name's expression, INDIRECT, INDEX or a LET binding gave).
    // Noted in `out` while set, for a caller that writes the formula where
    // no program intersects (an array formula) and must say so explicitly.
    struct Intersected {
        const FormulaNode* node = nullptr;
        CellRange range;
    };
    void noteIntersections(std::vector<Intersected>* out) { m_intersected = out; }
    // Whether the node, evaluated here, reads a range where one value is
    // asked outside the formula's row or column.
    bool readsOutsideRows(const FormulaNode& node) const;

    const CellResolver& resolver() const { return m_resolver; }
    // How many defined names a name may be read through.
    static constexpr int kMaxNameNesting = 64;
    // Counts a defined name read through another (names defined through
    // themselves end there); false when too many are open. Every true is
    // matched by leaveName().
    bool enterName() const;
    void leaveName() const { --root()->m_nameNesting; }
    // A defined name's formula as read from the cell being evaluated: its
    // relative references moved from the name's base to that cell. None for
    // range names and unknown names.
    std::optional<QString> namedFormula(const QString& name) const;
    // This evaluator for a name's formula: the cell stays, the tree is read
    // as written (the name's own references do not move with a shared
    // formula's shape).
    FormulaEvaluator forName() const;
    // The cell being evaluated (else the resolver's answer), for ROW() and COLUMN().
    std::optional<CellRef> formulaCell() const;
    // A reference or range of the tree as read from the cell being evaluated.
    CellRef reference(const CellRef& ref) const;
    CellRange range(const CellRange& range) const;

    FormulaValue evaluate(const FormulaNode& node, int depth = 0) const;
    // A name a LAMBDA's parameter or LET binds (upper case, as the parser
    // keeps names): a value, or the cells a reference given for it names (a
    // range stays a range: SUM reads its cells, one value its formula row).
    struct Binding {
        QString name;
        FormulaValue value;
        std::optional<CellRange> reference = std::nullopt;
    };
    // The value of a LAMBDA's body with its parameters bound: inside it a
    // bare name reads the innermost binding of that name before any defined
    // name.
    FormulaValue evaluateWith(const FormulaNode& body, std::span<const Binding> bindings, int depth) const;
    // LET(name1, value1, ..., calculation): each value computed with the
    // names before it bound (a reference bound as its cells, any other value
    // computed as an array formula computes it), the calculation with all of
    // them, at `depth`. #VALUE! for an even count, a name position holding no
    // plain name or a name bound twice.
    FormulaValue evaluateLet(std::span<const FormulaNode> args, int depth) const;
    // The innermost binding of a bare name around the tree, or none.
    const Binding* binding(const QString& name) const;
    // A function call node: its built-in body, or a defined name for a call
    // without arguments, or "#NAME? (NAME)".
    FormulaValue evaluateFunction(const FormulaNode& call, int depth) const;
    // The same by name, for bodies that hand their work to another function.
    FormulaValue evaluateFunction(QStringView upperName, std::span<const FormulaNode> args, int depth) const;

    // The operators on two evaluated operands (errors: the left one first).
    static FormulaValue applyBinary(FormulaNode::Op op, const FormulaValue& a, const FormulaValue& b);
    static FormulaValue arithmetic(FormulaNode::Op op, const FormulaValue& a, const FormulaValue& b);
    // The equality of "=" and SWITCH, as other programs have it: a blank is 0,
    // FALSE or the empty text as the other side needs; texts are equal
    // canonically and without regard to case (EXACT minds case); a text that
    // reads as a number equals that number; other kinds are never equal.
    static bool equals(const FormulaValue& a, const FormulaValue& b);
    // The order of "<" and ">": numbers below texts below logical values (a
    // blank is 0, FALSE or the empty text as the other side needs); numbers
    // and texts that read as numbers by number, other texts without regard to
    // case. -1, 0 or 1.
    static int compare(const FormulaValue& a, const FormulaValue& b);
    // The kinds in that order, errors after them, as a sort ranks values:
    // 0 for numbers, 1 for texts and blanks, 2 for logical values, 3 for
    // errors and arrays.
    static int kindOrder(const FormulaValue& v);
    // Results leave the engine within its limits: a number that is not finite
    // is #NUM!, an over-long text #VALUE!, an over-large array #NUM!.
    static FormulaValue checked(FormulaValue v);

private:
    FormulaValue callBuiltin(const struct BuiltinFunction& f, QStringView name,
                             std::span<const FormulaNode> args, int depth) const;
    // `node`, when given, is the bare name of the tree that reads it.
    FormulaValue definedName(const QString& name, int depth, const FormulaNode* node = nullptr) const;
    void noteIntersection(const FormulaNode* node, const CellRange& range) const;

    // Operators over arrays, element by element.
    static FormulaValue elementWiseUnary(const FormulaValue& v, const std::function<FormulaValue(const FormulaValue&)>& f);
    FormulaValue elementWiseBinary(FormulaNode::Op op, const FormulaValue& a, const FormulaValue& b) const;
    // `a` op `b`, element by element where the evaluation asks for it.
    FormulaValue operate(FormulaNode::Op op, const FormulaValue& a, const FormulaValue& b) const;
    FormulaValue elementWiseIf(std::span<const FormulaNode> args, int depth) const;
    // ROW of a reference reaching past the rows its sheet stores, read
    // element by element: the number of its first row and how many rows it
    // has; none for any other node.
    struct RowNumbers {
        qint64 first = 1;
        qsizetype rows = 0;
    };
    std::optional<RowNumbers> rowNumbers(const FormulaNode& node, int depth) const;
    // `op` between such row numbers (the left operand when `numbersLeft`)
    // and a value, element by element: the numbers are made one at a time,
    // and the rows from which every result is the same (past a number
    // compared with, times 0) are held once as the result's tail.
    FormulaValue operateOnRows(FormulaNode::Op op, const RowNumbers& numbers, const FormulaValue& other,
                               bool numbersLeft) const;
    const FormulaEvaluator* root() const { return m_root ? m_root : this; }

    // The names bound around the tree being evaluated, innermost first.
    struct Scope {
        std::span<const Binding> bindings;
        const Scope* outer = nullptr;
    };

    const CellResolver& m_resolver;
    std::optional<Site> m_site;
    bool m_elementWise = false;
    const Scope* m_scope = nullptr;
    std::vector<Intersected>* m_intersected = nullptr;
    mutable int m_nameNesting = 0;
    // The root's: the values of names read in this formula, by name, read
    // one value at a time and element by element.
    mutable QHash<QString, FormulaValue> m_namedValues[2];
    const FormulaEvaluator* m_root = nullptr; // the evaluator this one was copied from, if any
    mutable bool m_passedLimit = false;       // the root's note
};
