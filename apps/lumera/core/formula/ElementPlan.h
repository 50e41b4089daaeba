#pragma once

#include "formula/CellRange.h"
#include "formula/FormulaNode.h"
#include "formula/FormulaValue.h"

#include <QList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class FormulaEvaluator;
class FunctionArgs;

// Expressions over ranges computed element by element (a condition over a
// column times another column, IF over a condition), as an array formula
// computes them, without an array of values per operator: the values are
// read and combined a block of rows at a time, held as plain numbers with a
// kind each, so a column of 100,000 rows costs a few kilobytes whatever the
// formula and the loops run over doubles. Every element is what the
// evaluator's operators give for it (the same rules, the same errors); what
// the plan has no fast rule for is handed to them element by element.
//
// A plan is made only for what it computes exactly as the evaluator does:
// ranges (or names of ranges) of one shape, with single values (literals,
// cells, names, operators over them) beside them, joined by the arithmetic
// and comparison operators, unary signs, percent and IF. Anything else (a
// function, text joined, ranges of other shapes) makes no plan and the
// caller evaluates as before. What the evaluator's arrays would have held at
// once is charged to the formula's budget, so a formula past the bound gives
// the same error.
class ElementPlan {
public:
    // Element kinds, the plain ones (read as numbers) first.
    enum Kind : quint8 { Empty, Number, Bool, Text, Error };

    // One root's elements for a block of positions in reading order: kinds,
    // numbers (Bool 1 or 0, Empty 0) and, for Text and Error, the value.
    // Valid during the visit only. `repeat` counts the rows each element
    // stands for: 1, or for the tail (the rows past those any range holds,
    // which all read alike) how many rows it is.
    struct Block {
        const quint8* kinds = nullptr;
        const double* numbers = nullptr;
        const FormulaValue* const* values = nullptr;
        qsizetype size = 0;
        qint64 repeat = 1;
    };

    // The plan for `roots`, each evaluated as `arrays` (an element-wise
    // evaluator) evaluates it; all of one shape, each reading at least one
    // range. None when any of them falls outside what a plan computes (and
    // nothing was evaluated or charged), or when a range is past the limits:
    // then `error` holds the value the evaluator would have given for it.
    static std::unique_ptr<ElementPlan> make(const FormulaEvaluator& arrays, const FunctionArgs& call,
                                             std::span<const FormulaNode* const> roots,
                                             std::optional<FormulaValue>* error = nullptr);
    // Whether a plan may be made for the node (its form only; nothing is read).
    static bool fits(const FormulaNode& node);

    ~ElementPlan();
    ElementPlan(const ElementPlan&) = delete;
    ElementPlan& operator=(const ElementPlan&) = delete;

    qsizetype rows() const { return m_rows; }
    qsizetype columns() const { return m_cols; }
    // The rows held one by one; the rest are the tail.
    qsizetype heldRows() const { return m_held; }

    // Hands each block of every root to `visit`, in reading order, the tail
    // last; stops when it returns false.
    void run(const std::function<bool(std::span<const Block> roots)>& visit);

private:
    struct Step;
    ElementPlan();
    // The step computing `node` at `depth`; -1 when it makes no plan.
    int add(const FormulaNode& node, int depth);
    int addScalar(FormulaValue value);
    // How a range stands in the cells of the formula's fill: the same in
    // each (rows written with "$", a name), growing down from a fixed top
    // ($A$2:A9), or moving with each (A2:A9).
    enum class Reach : quint8 { Fixed, FixedTop, Moving };
    int addRange(const CellRange& range, Reach reach);
    void compute(Step& step, qsizetype firstRow, qsizetype rows, bool tail);
    const FormulaValue* keep(FormulaValue value);

    const FormulaEvaluator* m_evaluator = nullptr;
    const FunctionArgs* m_call = nullptr;
    std::vector<std::unique_ptr<Step>> m_steps; // in the order they are computed
    std::vector<int> m_roots;
    qsizetype m_rows = 0, m_cols = 0, m_held = 0;
    bool m_shaped = false;
    bool m_tooLarge = false; // a range past the limits
    // Values the block's elements refer to that no range holds (errors and
    // texts the operators made), dropped with the block.
    std::deque<FormulaValue> m_made;
};
