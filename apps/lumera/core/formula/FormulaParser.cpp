#include "formula/FormulaParser.h"

#include "formula/FormulaTokenizer.h"
#include "model/TextUnits.h"

#include <cmath>

namespace {

const QString kUnexpectedEnd = QStringLiteral("Unexpected end of formula");
const QString kUnexpectedToken = QStringLiteral("Unexpected token");
const QString kUnexpectedInFormula = QStringLiteral("Unexpected token in formula");
const QString kTooDeep = FormulaTokenizer::nestedTooDeeply();
const QString kSpillReference = QStringLiteral("Spill references are not supported");

// Whether a node may stand for cells, as a side of ":" or an area of a union:
// a reference, a range, a function's result or a name (whether it names cells
// is known when it is evaluated), a deleted reference, or such a range.
bool namesCells(const FormulaNode& n) {
    switch (n.kind()) {
    case FormulaNode::Kind::CellRef:
    case FormulaNode::Kind::Range:
    case FormulaNode::Kind::RangeBetween:
    case FormulaNode::Kind::FunctionCall:
    case FormulaNode::Kind::SheetSpan:
    case FormulaNode::Kind::Intersection:
        return true;
    case FormulaNode::Kind::Literal:
        return n.value().isError() && n.value().errorValue().kind() == FormulaError::InvalidReference;
    default:
        return false;
    }
}

} // namespace

int FormulaParser::precedence(QStringView op) {
    if (op == u"=" || op == u"<>" || op == u"<" || op == u">" || op == u"<=" || op == u">=")
        return 1;
    if (op == u"&")
        return 2;
    if (op == u"+" || op == u"-")
        return 3;
    if (op == u"*" || op == u"/")
        return 4;
    if (op == u"^")
        return 5;
    return 0;
}

ParseResult FormulaParser::parseFormula(QStringView text) {
    if (text.startsWith(u'='))
        text = text.mid(1);
    return FormulaParser(FormulaTokenizer(text).tokenize(kMaxNesting)).parse();
}

QString FormulaParser::missingParentheses(QStringView text) {
    if (parseFormula(text).ok())
        return {};
    if (text.startsWith(u'='))
        text = text.mid(1);
    qsizetype open = 0;
    for (const Token& t : FormulaTokenizer(text).tokenize(kMaxNesting)) {
        if (t.kind == Token::Kind::Invalid)
            return {};
        if (t.kind == Token::Kind::LParen)
            ++open;
        else if (t.kind == Token::Kind::RParen && --open < 0)
            return {};
    }
    // A call left empty or a list ending in a separator is unfinished:
    // closing it would compute something else ("=AVERAGE(B2:B5," is not
    // the average of B2:B5 with an empty argument).
    const QStringView end = TextUnits::trimBlanks(text);
    if (open == 0 || end.endsWith(u'(') || end.endsWith(u','))
        return {};
    const QString closing(open, u')');
    return parseFormula(text.toString() + closing).ok() ? closing : QString();
}

ParseResult FormulaParser::parse() {
    for (const Token& t : m_tokens) {
        if (t.kind == Token::Kind::Invalid)
            return FormulaError::generic(t.text);
    }
    FormulaNode root = parseExpression(0);
    if (!m_error && m_pos < m_tokens.size() && m_tokens[m_pos].kind == Token::Kind::Comma && namesCells(root))
        root = parseUnion(std::move(root), false);
    if (!m_error && m_pos < m_tokens.size())
        fail(FormulaError::generic(kUnexpectedToken));
    if (m_error)
        return *m_error;
    return FormulaNodePtr(std::make_shared<const FormulaNode>(std::move(root)));
}

FormulaNode FormulaParser::fail(const FormulaError& error) {
    if (!m_error)
        m_error = error;
    return {};
}

bool FormulaParser::enter() {
    if (++m_nesting > kMaxNesting) {
        fail(FormulaError::generic(kTooDeep));
        return false;
    }
    return true;
}

bool FormulaParser::checkHeight(const FormulaNode& node) {
    if (node.height() > kMaxNesting) {
        fail(FormulaError::generic(kTooDeep));
        return false;
    }
    return true;
}

// expression := primary ((op expression) | '%')*, taking operators of at least
// minPrecedence; "^" recurses at its own strength (right-associative), the
// others one above (left-associative). Operators of one strength in a row
// make one flat chain, so a long sum costs no nesting.
FormulaNode FormulaParser::parseExpression(int minPrecedence) {
    FormulaNode left = parseOperand();
    if (m_error)
        return {};
    // The run being read: left, then each operator with its right operand.
    std::vector<FormulaNode> operands;
    std::vector<FormulaNode::Op> ops;
    int runPrecedence = 0;
    const auto closeRun = [&]() {
        if (ops.empty())
            return true;
        if (ops.size() == 1)
            left = FormulaNode::binaryOp(ops.front(), std::move(operands[0]), std::move(operands[1]));
        else
            left = FormulaNode::chain(std::move(operands), std::move(ops));
        operands.clear();
        ops.clear();
        return checkHeight(left);
    };
    while (const Token* t = peek()) {
        if (t->kind == Token::Kind::Percent) {
            ++m_pos;
            if (!closeRun())
                return {};
            left = FormulaNode::percent(std::move(left));
            if (!checkHeight(left))
                return {};
            continue;
        }
        if (t->kind != Token::Kind::Op)
            break;
        const int p = precedence(t->text);
        if (p < minPrecedence || p == 0)
            break;
        const FormulaNode::Op op = *FormulaNode::opFromText(t->text);
        ++m_pos;
        if (!enter())
            return {};
        FormulaNode right = parseExpression(op == FormulaNode::Op::Power ? p : p + 1);
        leave();
        if (m_error)
            return {};
        if (ops.empty() || p != runPrecedence || op == FormulaNode::Op::Power) {
            if (!closeRun())
                return {};
            operands.push_back(std::move(left));
            runPrecedence = p;
        }
        ops.push_back(op);
        operands.push_back(std::move(right));
    }
    if (!closeRun())
        return {};
    return left;
}

// operand := span (INTERSECT span)*, the blanks between two operands that
// name cells, binding tighter than any other operator but ":".
FormulaNode FormulaParser::parseOperand() {
    FormulaNode left = parseSpan();
    for (;;) {
        const Token* blank = peek();
        if (m_error || !blank || blank->kind != Token::Kind::Intersect)
            return left;
        ++m_pos;
        // Either side may be a union too: "(A1:A3,C1:C3) A2:C2".
        const auto side = [](const FormulaNode& n) {
            return namesCells(n) || n.kind() == FormulaNode::Kind::Union;
        };
        if (!side(left))
            return fail(FormulaError::generic(kUnexpectedToken));
        if (!enter())
            return {};
        FormulaNode right = parseSpan();
        leave();
        if (m_error)
            return {};
        if (!side(right))
            return fail(FormulaError::generic(kUnexpectedToken));
        left = FormulaNode::intersection(std::move(left), std::move(right));
        if (!checkHeight(left))
            return {};
    }
}

// span := primary (':' primary)*, where both sides may name cells; a
// range written with plain references ("A1:B2") is read whole by
// parseReference() already.
FormulaNode FormulaParser::parseSpan() {
    FormulaNode left = parsePrimary();
    for (;;) {
        const Token* colon = peek();
        if (m_error || !colon || colon->kind != Token::Kind::Colon || !namesCells(left))
            return left;
        ++m_pos;
        if (!enter())
            return {};
        FormulaNode right = parsePrimary();
        leave();
        if (m_error)
            return {};
        if (!namesCells(right))
            return fail(FormulaError(FormulaError::InvalidReference));
        left = FormulaNode::rangeBetween(std::move(left), std::move(right));
        if (!checkHeight(left))
            return {};
    }
}

// union := area (',' area)* ')' inside parentheses of its own, or to the end
// at the top level; every area must name cells.
FormulaNode FormulaParser::parseUnion(FormulaNode first, bool closed) {
    std::vector<FormulaNode> areas;
    areas.push_back(std::move(first));
    for (;;) {
        const Token* t = peek();
        if (!t)
            return closed ? fail(FormulaError::generic(kUnexpectedEnd)) : FormulaNode::unionOf(std::move(areas));
        if (t->kind == Token::Kind::RParen && closed) {
            ++m_pos;
            break;
        }
        if (t->kind != Token::Kind::Comma)
            return closed ? fail(FormulaError::generic(kUnexpectedToken)) : FormulaNode::unionOf(std::move(areas));
        ++m_pos;
        FormulaNode area = parseExpression(0);
        if (m_error)
            return {};
        if (!namesCells(area))
            return fail(FormulaError::generic(kUnexpectedToken));
        areas.push_back(std::move(area));
    }
    FormulaNode node = FormulaNode::unionOf(std::move(areas));
    if (!checkHeight(node))
        return {};
    return node;
}

// primary := number | string | bool | error | reference (':' reference)? | '#REF!'
//          | name '(' (argument (',' argument)*)? ')' | name, argument := expression?
//          | '{' array '}'
//          | ('+' | '-') primary | '(' expression ')'
FormulaNode FormulaParser::parsePrimary() {
    const Token* t = peek();
    if (!t)
        return fail(FormulaError::generic(kUnexpectedEnd));
    switch (t->kind) {
    case Token::Kind::Number:
        ++m_pos;
        if (!std::isfinite(t->number))
            return FormulaNode::literal(FormulaError::InvalidNumber);
        return FormulaNode::literal(t->number);
    case Token::Kind::String:
        ++m_pos;
        return FormulaNode::literal(t->text);
    case Token::Kind::Bool:
        ++m_pos;
        return FormulaNode::literal(FormulaValue::boolean(t->boolean));
    case Token::Kind::ErrorLiteral:
        ++m_pos;
        return FormulaNode::literal(*FormulaError::fromDisplayText(t->text));
    case Token::Kind::CellRef:
    case Token::Kind::SheetCellRef:
    case Token::Kind::RefError: {
        const Token& first = *t;
        ++m_pos;
        return parseReference(first);
    }
    case Token::Kind::FunctionName: {
        const QString name = t->text;
        ++m_pos;
        const Token* open = peek();
        if (!open || open->kind != Token::Kind::LParen)
            return FormulaNode::definedName(name);
        // A spill's reference as files write it (A1#): a form Lumera cannot
        // read, so a file's formula keeps its text and value.
        if (name.compare(u"ANCHORARRAY", Qt::CaseInsensitive) == 0)
            return fail(FormulaError::generic(kSpillReference));
        ++m_pos;
        if (!enter())
            return {};
        std::vector<FormulaNode> args;
        const Token* next = peek();
        if (next && next->kind == Token::Kind::RParen) {
            ++m_pos;
        } else {
            for (;;) {
                // A position left empty before "," or ")" is a missing argument.
                const Token* at = peek();
                if (at && (at->kind == Token::Kind::Comma || at->kind == Token::Kind::RParen))
                    args.push_back(FormulaNode::missing());
                else
                    args.push_back(parseExpression(0));
                if (m_error)
                    return {};
                const Token* sep = peek();
                if (sep && sep->kind == Token::Kind::Comma) {
                    ++m_pos;
                    continue;
                }
                if (sep && sep->kind == Token::Kind::RParen) {
                    ++m_pos;
                    break;
                }
                return fail(FormulaError::generic(kUnexpectedToken));
            }
        }
        leave();
        FormulaNode call = FormulaNode::functionCall(name, std::move(args));
        if (!checkHeight(call))
            return {};
        return call;
    }
    case Token::Kind::Op:
        if (t->text == u"+" || t->text == u"-") {
            const FormulaNode::Op op = t->text == u"+" ? FormulaNode::Op::Plus : FormulaNode::Op::Minus;
            ++m_pos;
            if (!enter())
                return {};
            FormulaNode operand = parseOperand();
            leave();
            if (m_error)
                return {};
            FormulaNode node = FormulaNode::unaryOp(op, std::move(operand));
            if (!checkHeight(node))
                return {};
            return node;
        }
        return fail(FormulaError::generic(kUnexpectedInFormula));
    case Token::Kind::LBrace:
        ++m_pos;
        return parseArrayConstant();
    case Token::Kind::LParen: {
        ++m_pos;
        if (!enter())
            return {};
        FormulaNode inner = parseExpression(0);
        const bool united = !m_error && peek() && peek()->kind == Token::Kind::Comma && namesCells(inner);
        if (united)
            inner = parseUnion(std::move(inner), true);
        leave();
        if (m_error)
            return {};
        if (united)
            return inner;
        const Token* close = peek();
        if (!close || close->kind != Token::Kind::RParen)
            return fail(FormulaError::generic(kUnexpectedToken));
        ++m_pos;
        return inner;
    }
    default:
        return fail(FormulaError::generic(kUnexpectedInFormula));
    }
}

// reference := ref (':' ref)?; the range takes the first corner's sheet,
// or its range of sheets ("Jan:Mar!B5:C6"). A deleted reference ("#REF!",
// "#REF!A1:A3") is the #REF! literal. A colon before a function or a name
// is left to parseSpan().
FormulaNode FormulaParser::parseReference(const Token& first) {
    const Token* colon = peek();
    const Token* after = colon && m_pos + 1 < m_tokens.size() ? &m_tokens[m_pos + 1] : nullptr;
    const bool isRange = colon && colon->kind == Token::Kind::Colon &&
                         !(after && (after->kind == Token::Kind::FunctionName || after->kind == Token::Kind::LParen));
    if (isRange) {
        ++m_pos;
        const Token* second = peek();
        if (!second || !(second->isReference() || second->kind == Token::Kind::RefError))
            return fail(FormulaError(FormulaError::InvalidReference));
        ++m_pos;
        if (first.kind == Token::Kind::RefError || second->kind == Token::Kind::RefError)
            return FormulaNode::literal(FormulaError::InvalidReference);
        const QString sheet = first.kind == Token::Kind::SheetCellRef ? first.text : QString();
        // The spanning side of "B:B" or "1:3" stays put wherever the formula is read.
        const auto corner = [&](const Token& t, const QString& on) {
            return CellRef{t.col, t.row, on, t.absCol || t.wholeRow, t.absRow || t.wholeColumn};
        };
        if (!first.lastSheet.isEmpty())
            return FormulaNode::sheetSpan(corner(first, sheet), corner(*second, first.lastSheet));
        // Corners on two sheets ("'Jan 1'!B5:'Mar 1'!B5") span the sheets between.
        if (!sheet.isEmpty() && second->kind == Token::Kind::SheetCellRef && second->lastSheet.isEmpty() &&
            second->text.compare(sheet, Qt::CaseInsensitive) != 0)
            return FormulaNode::sheetSpan(corner(first, sheet), corner(*second, second->text));
        return FormulaNode::range(corner(first, sheet), corner(*second, sheet));
    }
    if (first.kind == Token::Kind::RefError)
        return FormulaNode::literal(FormulaError::InvalidReference);
    const QString sheet = first.kind == Token::Kind::SheetCellRef ? first.text : QString();
    if (!first.lastSheet.isEmpty())
        return FormulaNode::sheetSpan(
            CellRef{first.col, first.row, sheet, first.absCol, first.absRow},
            CellRef{first.col, first.row, first.lastSheet, first.absCol, first.absRow});
    return FormulaNode::cellRef(CellRef{first.col, first.row, sheet, first.absCol, first.absRow});
}

// array := row (';' row)*, row := element (',' element)*,
// element := ('+' | '-')? number | string | bool | error; every row as long as the first.
FormulaNode FormulaParser::parseArrayConstant() {
    QList<FormulaRow> rows;
    FormulaRow row;
    for (;;) {
        const Token* t = peek();
        if (!t)
            return fail(FormulaError::generic(kUnexpectedEnd));
        double sign = 1;
        if (t->kind == Token::Kind::Op && (t->text == u"-" || t->text == u"+")) {
            sign = t->text == u"-" ? -1 : 1;
            ++m_pos;
            t = peek();
            if (!t)
                return fail(FormulaError::generic(kUnexpectedEnd));
            if (t->kind != Token::Kind::Number)
                return fail(FormulaError::generic(kUnexpectedToken));
        }
        switch (t->kind) {
        case Token::Kind::Number:
            row.append(std::isfinite(t->number) ? FormulaValue(sign * t->number)
                                                : FormulaValue(FormulaError::InvalidNumber));
            break;
        case Token::Kind::String:
            row.append(FormulaValue(t->text));
            break;
        case Token::Kind::Bool:
            row.append(FormulaValue::boolean(t->boolean));
            break;
        case Token::Kind::ErrorLiteral:
            row.append(FormulaValue(*FormulaError::fromDisplayText(t->text)));
            break;
        case Token::Kind::RefError:
            row.append(FormulaValue(FormulaError::InvalidReference));
            break;
        default:
            return fail(FormulaError::generic(kUnexpectedToken));
        }
        ++m_pos;
        const Token* sep = peek();
        if (!sep)
            return fail(FormulaError::generic(kUnexpectedEnd));
        if (sep->kind == Token::Kind::Comma) {
            ++m_pos;
            continue;
        }
        if (sep->kind != Token::Kind::Semicolon && sep->kind != Token::Kind::RBrace)
            return fail(FormulaError::generic(kUnexpectedToken));
        ++m_pos;
        if (!rows.isEmpty() && row.size() != rows.first().size())
            return fail(FormulaError::generic(kUnexpectedToken));
        rows.append(std::move(row));
        row = {};
        if (sep->kind == Token::Kind::RBrace)
            break;
    }
    return FormulaNode::literal(FormulaValue::array(FormulaArray::fromRows(rows)));
}
