/*
 * Builds the nodes of a formula's syntax tree, reads them back and prints them. Each factory
 * starts from a default node, a blank literal, sets the kind and the payload that kind uses, and
 * moves in children that are already complete. Factories that take children then derive the height
 * from them, so trees grow from the leaves up. Accessors expect the caller to have checked kind()
 * first; the asserts state which kinds each one serves. toString() walks the tree recursively
 * through those same accessors.
 */
#include "formula/FormulaNode.h"

#include "formula/functions/FunctionLibrary.h"

#include <QStringList>
#include <algorithm>

namespace {

// Indexed by the numeric value of Op, in both directions, so the order must match the enum: entry
// 7 is "<>" as NotEqual is 7. A new operator needs its text at the same position.
constexpr QStringView kOpTexts[] = {u"+", u"-",  u"*", u"/", u"^",  u"&",
                                    u"=", u"<>", u"<", u">", u"<=", u">="};

} // namespace

// The kind is already Literal by default. Given an empty value, the result is the same as
// missing().
FormulaNode FormulaNode::literal(FormulaValue value) {
    FormulaNode n;
    n.m_payload = std::move(value);
    return n;
}

FormulaNode FormulaNode::cellRef(CellRef ref) {
    FormulaNode n;
    n.m_kind = Kind::CellRef;
    // Stored as a range whose two ends are the same cell, so range() serves this kind too and
    // ref() can return the start.
    n.m_payload = CellRange{ref, ref};
    return n;
}

FormulaNode FormulaNode::range(CellRef start, CellRef end) {
    FormulaNode n;
    n.m_kind = Kind::Range;
    n.m_payload = CellRange{std::move(start), std::move(end)};
    return n;
}

FormulaNode FormulaNode::unaryOp(Op op, FormulaNode operand) {
    FormulaNode n;
    n.m_kind = Kind::UnaryOp;
    n.m_op = op;
    n.m_children.push_back(std::move(operand));
    n.updateHeight();
    return n;
}

FormulaNode FormulaNode::binaryOp(Op op, FormulaNode left, FormulaNode right) {
    FormulaNode n;
    n.m_kind = Kind::BinaryOp;
    n.m_op = op;
    n.m_children.reserve(2);
    n.m_children.push_back(std::move(left));
    n.m_children.push_back(std::move(right));
    n.updateHeight();
    return n;
}

FormulaNode FormulaNode::chain(std::vector<FormulaNode> operands, std::vector<Op> ops) {
    // Three operands is the minimum, as a single operation is a BinaryOp. Adding 1 to the operator
    // count avoids subtracting from an unsigned size.
    Q_ASSERT(operands.size() >= 3 && ops.size() + 1 == operands.size());
    FormulaNode n;
    n.m_kind = Kind::Chain;
    n.m_payload = std::move(ops);
    n.m_children = std::move(operands);
    // Operands are siblings, so a sum of 1000 cells has height 1 where nested BinaryOps would have
    // 999.
    n.updateHeight();
    return n;
}

FormulaNode FormulaNode::functionCall(QString upperName, std::vector<FormulaNode> args) {
    FormulaNode n;
    n.m_kind = Kind::FunctionCall;
    // Must come before the next statement, which moves the name away.
    const BuiltinFunction* function = FunctionLibrary::find(upperName);
    n.m_payload = Call{std::move(upperName), function};
    n.m_children = std::move(args);
    n.updateHeight();
    return n;
}

FormulaNode FormulaNode::definedName(QString upperName) {
    FormulaNode n;
    n.m_kind = Kind::FunctionCall;
    // No library lookup here: the body stays null even when a built-in has this name.
    n.m_payload = Call{std::move(upperName), nullptr, true};
    return n;
}

bool FormulaNode::isBareName() const {
    // The kind is tested first because std::get throws when the payload holds another alternative.
    return m_kind == Kind::FunctionCall && std::get<Call>(m_payload).bare;
}

bool FormulaNode::isMissing() const {
    return m_kind == Kind::Literal && std::get<FormulaValue>(m_payload).isEmpty();
}

FormulaNode FormulaNode::percent(FormulaNode operand) {
    FormulaNode n;
    n.m_kind = Kind::Percent;
    n.m_children.push_back(std::move(operand));
    n.updateHeight();
    return n;
}

FormulaNode FormulaNode::rangeBetween(FormulaNode left, FormulaNode right) {
    FormulaNode n;
    n.m_kind = Kind::RangeBetween;
    n.m_children.reserve(2);
    n.m_children.push_back(std::move(left));
    n.m_children.push_back(std::move(right));
    n.updateHeight();
    return n;
}

FormulaNode FormulaNode::unionOf(std::vector<FormulaNode> areas) {
    FormulaNode n;
    n.m_kind = Kind::Union;
    n.m_children = std::move(areas);
    n.updateHeight();
    return n;
}

FormulaNode FormulaNode::sheetSpan(CellRef start, CellRef end) {
    FormulaNode n;
    n.m_kind = Kind::SheetSpan;
    n.m_payload = CellRange{std::move(start), std::move(end)};
    return n;
}

FormulaNode FormulaNode::intersection(FormulaNode left, FormulaNode right) {
    FormulaNode n;
    n.m_kind = Kind::Intersection;
    n.m_children.reserve(2);
    n.m_children.push_back(std::move(left));
    n.m_children.push_back(std::move(right));
    n.updateHeight();
    return n;
}

// Looks only at direct children, whose heights are final, so it must run after they are stored. In
// (+ 1 (* 2 3)) the numbers have 0, the product 1 and the sum 2.
void FormulaNode::updateHeight() {
    int h = 0;
    for (const FormulaNode& child : m_children)
        h = std::max(h, child.height() + 1);
    // Capped so that the narrowing to 16 bits can't wrap a very deep tree round to a small height.
    m_height = quint16(std::min(h, 0xFFFF));
}

const FormulaValue& FormulaNode::value() const {
    Q_ASSERT(m_kind == Kind::Literal);
    return std::get<FormulaValue>(m_payload);
}

const CellRef& FormulaNode::ref() const {
    return range().start;
}

const CellRange& FormulaNode::range() const {
    Q_ASSERT(m_kind == Kind::CellRef || m_kind == Kind::Range || m_kind == Kind::SheetSpan);
    return std::get<CellRange>(m_payload);
}

const FormulaNode& FormulaNode::operand() const {
    // Checks the number of children, not the kind.
    Q_ASSERT(m_children.size() == 1);
    return m_children.front();
}

const FormulaNode& FormulaNode::left() const {
    Q_ASSERT(m_kind == Kind::BinaryOp || m_kind == Kind::RangeBetween || m_kind == Kind::Intersection);
    return m_children[0];
}

const FormulaNode& FormulaNode::right() const {
    Q_ASSERT(m_kind == Kind::BinaryOp || m_kind == Kind::RangeBetween || m_kind == Kind::Intersection);
    return m_children[1];
}

const QString& FormulaNode::name() const {
    Q_ASSERT(m_kind == Kind::FunctionCall);
    return std::get<Call>(m_payload).name;
}

std::span<const FormulaNode> FormulaNode::args() const {
    // A view into this node's own children, valid only while the node lives; empty for a leaf.
    return std::span<const FormulaNode>(m_children.data(), m_children.size());
}

std::span<const FormulaNode::Op> FormulaNode::chainOps() const {
    Q_ASSERT(m_kind == Kind::Chain);
    const std::vector<Op>& ops = std::get<std::vector<Op>>(m_payload);
    return std::span<const Op>(ops.data(), ops.size());
}

const BuiltinFunction* FormulaNode::function() const {
    // Null for other kinds, bare names and names with no registered body alike, so null alone
    // doesn't tell these apart.
    return m_kind == Kind::FunctionCall ? std::get<Call>(m_payload).function : nullptr;
}

QString FormulaNode::opText(Op op) {
    return kOpTexts[int(op)].toString();
}

std::optional<FormulaNode::Op> FormulaNode::opFromText(QStringView text) {
    // Only a whole match counts, so the order of "<" and "<=" doesn't matter.
    for (int i = 0; i < int(std::size(kOpTexts)); ++i) {
        if (kOpTexts[i] == text)
            return Op(i);
    }
    return std::nullopt;
}

QString FormulaNode::toString() const {
    switch (m_kind) {
    case Kind::Literal: {
        const FormulaValue& v = value();
        if (isMissing())
            return QStringLiteral("_");
        return v.isText() ? u'"' + v.textValue() + u'"' : v.description();
    }
    case Kind::CellRef:
        return ref().description();
    case Kind::Range: {
        const CellRange& r = range();
        // The end is rebuilt without its sheet, so a sheet name appears only before the start.
        return r.start.description() + u':' + CellRef{r.end.col, r.end.row, {}}.description();
    }
    case Kind::UnaryOp:
        return u'(' + opText(m_op) + u' ' + operand().toString() + u')';
    case Kind::BinaryOp:
        return u'(' + opText(m_op) + u' ' + left().toString() + u' ' + right().toString() + u')';
    case Kind::Chain: {
        // Written as the nested operations it stands for: (+ (- 1 2) 3).
        const std::span<const Op> ops = chainOps();
        QString text;
        // The last operator applies last and so is outermost, hence the reverse order. For 1-2+3
        // this writes "(+ (- ", then "1", and the loop below adds " 2)" and " 3)"; each operand
        // after the first closes one parenthesis.
        for (auto op = ops.rbegin(); op != ops.rend(); ++op)
            text += u'(' + opText(*op) + u' ';
        text += m_children.front().toString();
        for (size_t i = 1; i < m_children.size(); ++i)
            text += u' ' + m_children[i].toString() + u')';
        return text;
    }
    case Kind::Percent:
        return QStringLiteral("(% ") + operand().toString() + u')';
    case Kind::RangeBetween:
        return QStringLiteral("(: ") + left().toString() + u' ' + right().toString() + u')';
    case Kind::Intersection:
        return QStringLiteral("(_ ") + left().toString() + u' ' + right().toString() + u')';
    case Kind::SheetSpan: {
        const CellRange& r = range();
        // Both sheet names go in front, so the cells are described without them. Both ends are
        // written even when they are the same cell.
        return r.start.sheet + u':' + r.end.sheet + u'!' +
               CellRef{r.start.col, r.start.row, {}}.description() + u':' +
               CellRef{r.end.col, r.end.row, {}}.description();
    }
    case Kind::Union: {
        // The comma stands where an operator would, giving "(, A1:A3 C1:C3)".
        QStringList parts{QStringLiteral(",")};
        for (const FormulaNode& a : m_children)
            parts << a.toString();
        return u'(' + parts.join(u' ') + u')';
    }
    case Kind::FunctionCall: {
        // Without arguments this gives "(NAME)", the same for a bare name as for a call with empty
        // parentheses.
        QStringList parts{name()};
        for (const FormulaNode& a : m_children)
            parts << a.toString();
        return u'(' + parts.join(u' ') + u')';
    }
    }
    // Every kind returns inside the switch; this covers only a value outside the enum.
    return {};
}
