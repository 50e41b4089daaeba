#pragma once

#include "formula/FormulaNode.h"
#include "formula/Token.h"

#include <QList>

// A parsed formula: its tree, or the parse error to show instead.
class ParseResult {
public:
    ParseResult(FormulaNodePtr tree) : m_tree(std::move(tree)) {}
    ParseResult(FormulaError error) : m_error(std::move(error)) {}

    bool ok() const { return m_tree != nullptr; }
    const FormulaNodePtr& tree() const { return m_tree; }
    const FormulaError& error() const { return m_error; }

private:
    FormulaNodePtr m_tree;
    FormulaError m_error;
};

// Turns tokens into a FormulaNode tree by precedence climbing. The range
// operator ":" binds tightest, also between operands that name cells through
// a function or a name (INDEX(...):INDEX(...)), then the intersection (blanks
// between two such operands); a comma inside parentheses of
// their own, or between references at the top level (a name's formula),
// joins references into a union ("(A1:A3,C1:C3)"). Comparisons
// bind weakest, then "&", "+"/"-", "*"/"/", "^" (right-associative); a unary
// sign binds tighter than all of them; "%" applies to the operand before it.
// Every token must be used. Nesting (parentheses, calls, arguments, operands)
// is capped at kMaxNesting levels, so no input can exhaust the stack.
class FormulaParser {
public:
    static constexpr int kMaxNesting = 1024;

    explicit FormulaParser(QList<Token> tokens) : m_tokens(std::move(tokens)) {}

    // The whole token list as one expression.
    ParseResult parse();

    // Tokenizes and parses formula text; one leading "=" is removed first.
    static ParseResult parseFormula(QStringView text);
    // The closing parentheses a typed formula left out ("=SUM(B:B" wants
    // ")"): one for each group or call still open at its end, when the
    // formula then parses; empty when it parses as it stands, still would
    // not, or ends in an empty call or a separator (it is unfinished).
    static QString missingParentheses(QStringView text);

    // Binding strength of a binary operator text; 0 for anything else.
    static int precedence(QStringView op);

private:
    FormulaNode parseExpression(int minPrecedence);
    FormulaNode parseOperand();
    FormulaNode parseSpan();
    FormulaNode parsePrimary();
    FormulaNode parseUnion(FormulaNode first, bool closed);
    FormulaNode parseReference(const Token& first);
    FormulaNode parseArrayConstant();
    FormulaNode fail(const FormulaError& error);
    bool enter();
    void leave() { --m_nesting; }
    bool checkHeight(const FormulaNode& node);
    const Token* peek() const { return m_pos < m_tokens.size() ? &m_tokens[m_pos] : nullptr; }

    QList<Token> m_tokens;
    qsizetype m_pos = 0;
    int m_nesting = 0;
    std::optional<FormulaError> m_error;
};
