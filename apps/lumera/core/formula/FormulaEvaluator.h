#pragma once

#include "CellResolver.h"
#include "FormulaNode.h"
#include "FormulaValue.h"

#include <span>

// Computes the value of a FormulaNode through a CellResolver. Never fails:
// every problem is an error value. Holds nothing but the resolver, so one
// evaluator can evaluate any number of trees.
class FormulaEvaluator {
public:
    // Deeper evaluation gives #CIRC! (the parser already caps nesting).
    static constexpr int kMaxDepth = 1024;

    explicit FormulaEvaluator(const CellResolver& resolver) : m_resolver(resolver) {}

    const CellResolver& resolver() const { return m_resolver; }

    FormulaValue evaluate(const FormulaNode& node, int depth = 0) const;
    // A function call node: its built-in body, or a defined name for a call
    // without arguments, or "#NAME? (NAME)".
    FormulaValue evaluateFunction(const FormulaNode& call, int depth) const;
    // The same by name, for bodies that hand their work to another function.
    FormulaValue evaluateFunction(QStringView upperName, std::span<const FormulaNode> args, int depth) const;

    // The operators on two evaluated operands (errors: the left one first).
    static FormulaValue applyBinary(FormulaNode::Op op, const FormulaValue& a, const FormulaValue& b);
    // Display-text equality ("=", SWITCH, exact lookups): canonical, case-sensitive.
    static bool displayTextEquals(const FormulaValue& a, const FormulaValue& b);
    // The order of "<" and ">": numeric when both convert, else by the display
    // texts' code points. -1, 0 or 1.
    static int compare(const FormulaValue& a, const FormulaValue& b);
    // Results leave the engine within its limits: a number that is not finite
    // is #NUM!, an over-long text #VALUE!, an over-large array #NUM!.
    static FormulaValue checked(FormulaValue v);

private:
    FormulaValue callBuiltin(const struct BuiltinFunction& f, QStringView name,
                             std::span<const FormulaNode> args, int depth) const;
    FormulaValue definedName(const QString& name) const;

    const CellResolver& m_resolver;
};
