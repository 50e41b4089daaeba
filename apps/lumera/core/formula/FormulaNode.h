#pragma once

#include "formula/CellRange.h"
#include "formula/FormulaValue.h"

#include <QString>
#include <memory>
#include <span>
#include <variant>
#include <vector>

struct BuiltinFunction;

// The syntax tree of one formula. Immutable once built; a parsed formula is
// held as a FormulaNodePtr and may be shared. The "$" markers of references do
// not reach the tree. A function call keeps its upper-case name and the
// built-in function of that name, looked up once when the node is made (none
// when no body of that name is registered).
class FormulaNode {
public:
    // RangeBetween: the range operator between operands that are no plain
    // references (INDEX(...):INDEX(...), A1:INDIRECT("B9")), spanning the
    // cells both sides name. Union: a list of references ("(A1:A3,C1:C3)").
    // Chain: operators of one strength written in a row ("A1+A2-A3+A4"),
    // applied left to right as nested BinaryOps would be, kept flat so that
    // a long sum is no deeper than one operation. SheetSpan: a reference or
    // range across a range of sheets ("Jan:Mar!B5"), its range's start
    // naming the first sheet and its end the last. Intersection: the cells
    // both operands name ("A1:B3 B2:C4").
    enum class Kind : quint8 {
        Literal,
        CellRef,
        Range,
        UnaryOp,
        BinaryOp,
        FunctionCall,
        Percent,
        RangeBetween,
        Union,
        Chain,
        SheetSpan,
        Intersection
    };
    enum class Op : quint8 {
        Plus,
        Minus,
        Times,
        Divide,
        Power,
        Concat,
        Equal,
        NotEqual,
        Less,
        Greater,
        LessEqual,
        GreaterEqual,
    };

    FormulaNode() = default; // the literal empty value

    static FormulaNode literal(FormulaValue value);
    // An argument position left empty ("SUM(1,,2)", "IF(c,,x)"): the literal
    // blank value, which no token gives.
    static FormulaNode missing() { return FormulaNode(); }
    static FormulaNode cellRef(CellRef ref);
    static FormulaNode range(CellRef start, CellRef end);
    static FormulaNode unaryOp(Op op, FormulaNode operand);
    static FormulaNode binaryOp(Op op, FormulaNode left, FormulaNode right);
    // operands[0] ops[0] operands[1] ops[1] ... (ops one fewer than operands,
    // at least two), left-associative.
    static FormulaNode chain(std::vector<FormulaNode> operands, std::vector<Op> ops);
    static FormulaNode functionCall(QString upperName, std::vector<FormulaNode> args);
    // A name written bare ("Rate", "MyRange"): a call without arguments and
    // without a built-in body, so it always reads the defined name.
    static FormulaNode definedName(QString upperName);
    static FormulaNode percent(FormulaNode operand);
    static FormulaNode rangeBetween(FormulaNode left, FormulaNode right);
    static FormulaNode unionOf(std::vector<FormulaNode> areas);
    // `start.sheet` the first sheet, `end.sheet` the last.
    static FormulaNode sheetSpan(CellRef start, CellRef end);
    static FormulaNode intersection(FormulaNode left, FormulaNode right);

    Kind kind() const { return m_kind; }
    const FormulaValue& value() const;         // Literal
    const CellRef& ref() const;                // CellRef (for a Range, its start)
    const CellRange& range() const;            // CellRef (a one-cell range), Range and SheetSpan
    Op op() const { return m_op; }             // UnaryOp (Plus or Minus), BinaryOp
    const FormulaNode& operand() const;        // UnaryOp, Percent
    const FormulaNode& left() const;           // BinaryOp, RangeBetween, Intersection
    const FormulaNode& right() const;          // BinaryOp, RangeBetween, Intersection
    const QString& name() const;               // FunctionCall
    std::span<const FormulaNode> args() const; // FunctionCall; the areas of a Union; any node's children
    std::span<const Op> chainOps() const;      // Chain: the operator before each operand after the first
    const BuiltinFunction* function() const;   // FunctionCall: the body, or none
    bool isBareName() const;                   // FunctionCall written without "()"
    bool isMissing() const;                    // an argument position left empty
    // Levels below this node (a leaf has 0).
    int height() const { return m_height; }

    static QString opText(Op op);
    static std::optional<Op> opFromText(QStringView text);

    // A compact form for tests and diagnostics: (+ 1 (* 2 3)), (SUM A1:B2 3),
    // (IF A1 _ 2) with "_" for an argument left empty.
    QString toString() const;

private:
    struct Call {
        QString name;
        const BuiltinFunction* function = nullptr;
        bool bare = false;
    };

    Kind m_kind = Kind::Literal;
    Op m_op = Op::Plus;
    quint16 m_height = 0;
    std::variant<FormulaValue, CellRange, Call, std::vector<Op>> m_payload;
    std::vector<FormulaNode> m_children;

    void updateHeight();
};

using FormulaNodePtr = std::shared_ptr<const FormulaNode>;
