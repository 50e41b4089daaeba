#include "formula/FormulaEvaluator.h"

#include "formula/EvaluationBudget.h"
#include "formula/FormulaAdjuster.h"
#include "formula/FormulaLimits.h"
#include "formula/FormulaParser.h"
#include "formula/functions/FunctionArgs.h"
#include "formula/functions/FunctionLibrary.h"
#include "model/DecimalRounding.h"
#include "model/TextUnits.h"

#include <charconv>
#include <cmath>
#include <string_view>

FormulaValue FormulaEvaluator::evaluate(const FormulaNode& node, int depth) const {
    if (depth > kMaxDepth)
        return FormulaError::CircularReference;
    switch (node.kind()) {
    case FormulaNode::Kind::Literal:
        return node.value();
    case FormulaNode::Kind::CellRef:
        return m_resolver.cellValue(reference(node.ref()));
    case FormulaNode::Kind::Range: {
        const CellRange cells = range(node.range());
        if (m_elementWise)
            return rangeArray(cells);
        return atFormulaCell(cells, &node);
    }
    case FormulaNode::Kind::SheetSpan:
        // Cells of several sheets are no value, nor an array.
        return FormulaError::InvalidValue;
    case FormulaNode::Kind::RangeBetween:
    case FormulaNode::Kind::Union:
    case FormulaNode::Kind::Intersection: {
        // The cells named, read as a range written out would be.
        const FunctionArgs call(*this, u":", std::span<const FormulaNode>(&node, 1), depth + 1);
        const std::optional<FunctionArgs::Areas> cells = call.areas(0);
        if (call.forcedError())
            return *call.forcedError();
        if (!cells || cells->size() != 1)
            return FormulaError::InvalidValue;
        if (m_elementWise)
            return rangeArray(cells->front());
        return atFormulaCell(cells->front());
    }
    case FormulaNode::Kind::UnaryOp: {
        const bool minus = node.op() == FormulaNode::Op::Minus;
        const auto unary = [minus](const FormulaValue& v) -> FormulaValue {
            // An error passes through (--(A1:A9>2) keeps an element's #N/A).
            if (v.isError())
                return v;
            const auto n = v.asNumber();
            if (!n || !std::isfinite(*n))
                return FormulaError::InvalidValue;
            return minus ? -*n : *n;
        };
        const FormulaValue v = evaluate(node.operand(), depth + 1);
        return v.isArray() ? elementWiseUnary(v, unary) : unary(v);
    }
    case FormulaNode::Kind::Percent: {
        const auto percent = [](const FormulaValue& v) -> FormulaValue {
            if (v.isError())
                return v;
            const auto n = v.asNumber();
            if (!n)
                return FormulaError::InvalidValue;
            return checked(*n / 100);
        };
        const FormulaValue v = evaluate(node.operand(), depth + 1);
        return v.isArray() ? elementWiseUnary(v, percent) : percent(v);
    }
    case FormulaNode::Kind::BinaryOp:
        // ROW of a whole column costs the rows its sheet stores, as the
        // column does.
        if (m_elementWise) {
            if (const auto numbers = rowNumbers(node.left(), depth + 1))
                return operateOnRows(node.op(), *numbers, evaluate(node.right(), depth + 1), true);
            if (const auto numbers = rowNumbers(node.right(), depth + 1))
                return operateOnRows(node.op(), *numbers, evaluate(node.left(), depth + 1), false);
        }
        return operate(node.op(), evaluate(node.left(), depth + 1), evaluate(node.right(), depth + 1));
    case FormulaNode::Kind::Chain: {
        // Left to right, each result the left operand of the next operator.
        const std::span<const FormulaNode> operands = node.args();
        const std::span<const FormulaNode::Op> ops = node.chainOps();
        FormulaValue result;
        size_t i = 0;
        if (const auto numbers = m_elementWise ? rowNumbers(operands.front(), depth + 1) : std::nullopt) {
            result = operateOnRows(ops[0], *numbers, evaluate(operands[1], depth + 1), true);
            i = 1;
        } else {
            result = evaluate(operands.front(), depth + 1);
        }
        for (; i < ops.size(); ++i) {
            if (const auto numbers = m_elementWise ? rowNumbers(operands[i + 1], depth + 1) : std::nullopt)
                result = operateOnRows(ops[i], *numbers, result, false);
            else
                result = operate(ops[i], result, evaluate(operands[i + 1], depth + 1));
        }
        return result;
    }
    case FormulaNode::Kind::FunctionCall:
        return evaluateFunction(node, depth + 1);
    }
    return FormulaError::InvalidValue;
}

FormulaValue FormulaEvaluator::operate(FormulaNode::Op op, const FormulaValue& a,
                                       const FormulaValue& b) const {
    // An array operand (in a formula of one cell, an array constant or what a
    // function made of one: ranges are #VALUE! there) is taken element by element.
    if (a.isArray() || b.isArray())
        return elementWiseBinary(op, a, b);
    return applyBinary(op, a, b);
}

std::optional<FormulaEvaluator::RowNumbers> FormulaEvaluator::rowNumbers(const FormulaNode& node, int depth) const {
    if (!m_elementWise || node.kind() != FormulaNode::Kind::FunctionCall || node.name() != u"ROW" ||
        !node.function() || node.args().size() != 1 || depth > kMaxDepth)
        return std::nullopt;
    const FunctionArgs call(*this, node.name(), node.args(), depth, node.function());
    const std::optional<CellRange> range = call.reference(0);
    if (!range || call.forcedError() || range->rowCount() < 2)
        return std::nullopt;
    // Only past the stored rows can results repeat.
    const std::optional<int> stored = m_resolver.storedRows(range->sheet());
    if (!stored || range->bottom() < *stored)
        return std::nullopt;
    return RowNumbers{qint64(range->top()) + 1, qsizetype(range->rowCount())};
}

namespace {

// The first row, from `from` on, past which `op` between row numbers (`first`
// at row 0, one more each row) and `w` gives the same in every row; `rows`
// when it cannot tell.
qsizetype rowsAlikeFrom(FormulaNode::Op op, const FormulaValue& w, qint64 first, qsizetype from, qsizetype rows) {
    using Op = FormulaNode::Op;
    if (w.isError())
        return from;
    switch (op) {
    case Op::Equal:
    case Op::NotEqual:
    case Op::Less:
    case Op::Greater:
    case Op::LessEqual:
    case Op::GreaterEqual: {
        // Numbers rank apart from texts and logical values, which compare
        // alike with every number; a blank is 0, a text reading as a number
        // that number. Two past it every number is above it.
        std::optional<double> t;
        if (w.isEmpty())
            t = 0.0;
        else if (w.isNumber() || w.isText())
            t = w.asNumber();
        if (!t)
            return from;
        const double past = std::floor(*t) + 2 - double(first);
        if (!(past < double(rows)))
            return rows;
        return std::max(from, qsizetype(std::max(0.0, past)));
    }
    case Op::Times:
    case Op::Divide: {
        // A value that is no number makes each #VALUE!; 0 times, into or by
        // a row number is 0, or #DIV/0!, in each.
        const std::optional<double> x = w.asNumber();
        return !x || *x == 0 ? from : rows;
    }
    case Op::Plus:
    case Op::Minus:
    case Op::Power:
        return w.asNumber() ? rows : from;
    case Op::Concat:
        return rows;
    }
    return rows;
}

} // namespace

FormulaValue FormulaEvaluator::operateOnRows(FormulaNode::Op op, const RowNumbers& numbers, const FormulaValue& other,
                                             bool numbersLeft) const {
    const auto number = [&](qsizetype r) { return FormulaValue(double(numbers.first + r)); };
    const auto [otherRows, otherCols] = shapeOf(other);
    const qsizetype rows = numbers.rows, cols = otherCols;
    if (otherRows != 1 && otherRows != rows) {
        // Shapes that do not meet: as the operator takes them, each made.
        if (!withinLimits(rows, 1, rows))
            return FormulaError::InvalidNumber;
        const FormulaValue made = arrayOf(rows, 1, [&](qsizetype r, qsizetype) { return number(r); });
        return numbersLeft ? operate(op, made, other) : operate(op, other, made);
    }
    // Past the other operand's held rows it reads alike in each row.
    qsizetype from = other.isArray() && otherRows == rows ? other.arrayValue().heldRows() : 0;
    const qsizetype held = from;
    for (qsizetype c = 0; c < cols && from < rows; ++c)
        from = rowsAlikeFrom(op, elementAt(other, held, c), numbers.first, from, rows);
    if (!withinLimits(rows, cols, from))
        return FormulaError::InvalidNumber;
    return arrayOf(
        rows, cols,
        [&](qsizetype r, qsizetype c) {
            const FormulaValue o = elementAt(other, r, c);
            return numbersLeft ? applyBinary(op, number(r), o) : applyBinary(op, o, number(r));
        },
        from);
}

FormulaValue FormulaEvaluator::rangeArray(const CellRange& range) const {
    if (range.left() < 0 || range.top() < 0)
        return FormulaError::InvalidReference;
    const std::optional<int> stored = m_resolver.storedRows(range.sheet());
    if (!stored)
        return FormulaError::InvalidReference;
    const qint64 rows = range.rowCount(), cols = range.columnCount();
    // The rows past the stored ones are blank: one tail row stands for them.
    const qint64 held = std::clamp<qint64>(qint64(*stored) - range.top(), 0, rows);
    // Past what the formula may hold or the calculation make, the values are not read.
    if (!withinLimits(rows, cols, held) || !EvaluationBudget::elementsFit(held * cols))
        return tooLarge();
    QList<FormulaValue> values;
    if (held > 0) {
        const CellRange read{CellRef{range.left(), range.top(), range.sheet()},
                             CellRef{range.right(), int(range.top() + held - 1), range.sheet()}};
        values.reserve(held * cols);
        m_resolver.appendValues(read, values);
        if (values.size() != held * cols)
            return FormulaError::InvalidReference;
    }
    if (held == rows)
        return FormulaValue::array(FormulaArray(std::move(values), cols));
    return FormulaValue::array(FormulaArray::withTail(std::move(values), rows, FormulaRow(cols)));
}

FormulaValue FormulaEvaluator::evaluateFormula(const FormulaNode& root) const {
    const EvaluationBudget::Scope budget(m_resolver.stopFlag(), m_resolver.poll());
    m_passedLimit = false;
    FormulaValue v = evaluate(root);
    return m_passedLimit || EvaluationBudget::passed() ? FormulaValue(FormulaError::InvalidNumber) : v;
}

FormulaValue FormulaEvaluator::tooLarge() const {
    root()->m_passedLimit = true;
    return FormulaError::InvalidNumber;
}

bool FormulaEvaluator::withinLimits(qint64 rows, qint64 cols, qint64 held) const {
    const bool within = cols == 0 || (rows <= FormulaLimits::kMaxArrayElements / cols &&
                                      held <= FormulaLimits::kMaxHeldElements / cols);
    if (!within)
        tooLarge();
    return within;
}

// The element of an operand at (r, c): a single value everywhere, a single row
// or column stretched, #N/A past a smaller array.
FormulaValue FormulaEvaluator::elementAt(const FormulaValue& v, qsizetype r, qsizetype c) {
    if (!v.isArray())
        return v;
    const FormulaArray& array = v.arrayValue();
    const qsizetype rr = array.rowCount() == 1 ? 0 : r;
    if (rr >= array.rowCount())
        return FormulaError::NotAvailable;
    // A row is stretched or ends by its own length (a ragged array's short row).
    const qsizetype length = array.rowLength(rr);
    const qsizetype cc = length == 1 ? 0 : c;
    if (cc >= length)
        return FormulaError::NotAvailable;
    return array.at(rr, cc);
}

std::pair<qsizetype, qsizetype> FormulaEvaluator::shapeOf(const FormulaValue& v) {
    if (!v.isArray())
        return {1, 1};
    return {v.arrayValue().rowCount(), v.arrayValue().columnCount()};
}

FormulaValue FormulaEvaluator::elementWiseUnary(const FormulaValue& v,
                                                const std::function<FormulaValue(const FormulaValue&)>& f) {
    const FormulaArray& array = v.arrayValue();
    const auto apply = [&](const FormulaValue& e) {
        return e.isArray() ? FormulaValue(FormulaError::InvalidValue) : f(e);
    };
    if (array.hasTail()) {
        const auto element = [&](qsizetype r, qsizetype c) { return apply(array.at(r, c)); };
        return arrayOf(array.rowCount(), array.columnCount(), element, array.heldRows());
    }
    FormulaArray out = array.emptyOfSameShape();
    EvaluationBudget::Making making;
    for (qsizetype r = 0; r < array.rowCount(); ++r) {
        for (qsizetype c = 0; c < array.rowLength(r); ++c) {
            FormulaValue v = apply(array.at(r, c));
            if (v.isText() && !making.holdText(v.textValue().size()))
                return FormulaError::InvalidNumber;
            out.set(r, c, std::move(v));
        }
        if (EvaluationBudget::passed())
            return FormulaError::InvalidNumber;
    }
    making.done();
    return FormulaValue::array(std::move(out));
}

FormulaValue FormulaEvaluator::elementWiseBinary(FormulaNode::Op op, const FormulaValue& a,
                                                 const FormulaValue& b) const {
    const auto [ar, ac] = shapeOf(a);
    const auto [br, bc] = shapeOf(b);
    const qsizetype rows = std::max(ar, br), cols = std::max(ac, bc);
    const FormulaValue operands[] = {a, b};
    const qsizetype held = heldRows(operands, rows);
    if (!withinLimits(rows, cols, held))
        return FormulaError::InvalidNumber;
    const auto element = [&](qsizetype r, qsizetype c) {
        return applyBinary(op, elementAt(a, r, c), elementAt(b, r, c));
    };
    return arrayOf(rows, cols, element, held);
}

FormulaValue FormulaEvaluator::arrayOf(qsizetype rows, qsizetype cols,
                                       const std::function<FormulaValue(qsizetype, qsizetype)>& element,
                                       qsizetype held) {
    if (cols == 0)
        return FormulaValue::array(FormulaArray(rows, 0));
    held = std::min(held, rows);
    if (!EvaluationBudget::elementsFit(held * cols))
        return FormulaError::InvalidNumber;
    QList<FormulaValue> values;
    values.reserve(held * cols);
    EvaluationBudget::Making making;
    for (qsizetype r = 0; r < held; ++r) {
        // Past the bound, or once the calculation stops, no more are made.
        if (EvaluationBudget::passed())
            return FormulaError::InvalidNumber;
        for (qsizetype c = 0; c < cols; ++c) {
            FormulaValue v = element(r, c);
            if (v.isText() && !making.holdText(v.textValue().size()))
                return FormulaError::InvalidNumber;
            values.append(std::move(v));
        }
    }
    making.done();
    if (held == rows)
        return FormulaValue::array(FormulaArray(std::move(values), cols));
    FormulaRow tail;
    tail.reserve(cols);
    for (qsizetype c = 0; c < cols; ++c)
        tail.append(element(held, c));
    return FormulaValue::array(FormulaArray::withTail(std::move(values), rows, std::move(tail)));
}

qsizetype FormulaEvaluator::heldRows(std::span<const FormulaValue> operands, qsizetype rows) {
    qsizetype held = 0;
    for (const FormulaValue& v : operands) {
        if (!v.isArray() || v.arrayValue().rowCount() == 1)
            continue;
        const FormulaArray& array = v.arrayValue();
        held = std::max(held, array.rowCount() == rows ? array.heldRows() : array.rowCount());
    }
    return std::min(held, rows);
}

// IF over an array of conditions: each element picks from the other two
// arguments' elements (each argument evaluated once).
FormulaValue FormulaEvaluator::elementWiseIf(std::span<const FormulaNode> args, int depth) const {
    const FormulaValue condition = evaluate(args[0], depth + 1);
    if (!condition.isArray())
        return FormulaValue(); // not element-wise: the ordinary body decides
    const FormulaValue yes = args.size() > 1 ? evaluate(args[1], depth + 1) : FormulaValue::boolean(true);
    const FormulaValue no = args.size() > 2 ? evaluate(args[2], depth + 1) : FormulaValue::boolean(false);
    return ifEach(condition, yes, no);
}

FormulaValue FormulaEvaluator::ifEach(const FormulaValue& condition, const FormulaValue& yes,
                                      const FormulaValue& no) const {
    const auto [cr, cc] = shapeOf(condition);
    const auto [yr, yc] = shapeOf(yes);
    const auto [nr, nc] = shapeOf(no);
    const qsizetype rows = std::max({cr, yr, nr}), cols = std::max({cc, yc, nc});
    const FormulaValue operands[] = {condition, yes, no};
    const qsizetype held = heldRows(operands, rows);
    if (!withinLimits(rows, cols, held))
        return FormulaError::InvalidNumber;
    return arrayOf(
        rows, cols,
        [&](qsizetype r, qsizetype c) {
            const FormulaValue test = elementAt(condition, r, c);
            if (test.isError())
                return test;
            const auto truth = test.isEmpty() ? std::optional<bool>(false) : test.asBool();
            return !truth ? FormulaValue(FormulaError::InvalidValue) : elementAt(*truth ? yes : no, r, c);
        },
        held);
}

FormulaValue FormulaEvaluator::atFormulaCell(const CellRange& r, const FormulaNode* node) const {
    noteIntersection(node, r);
    const std::optional<CellRef> cell = cellAtFormula(r);
    return cell ? m_resolver.cellValue(*cell) : FormulaValue(FormulaError::InvalidValue);
}

std::optional<CellRef> FormulaEvaluator::cellAtFormula(const CellRange& r) const {
    if (r.isSingleCell())
        return r.start;
    const std::optional<CellRef> cell = formulaCell();
    if (!cell)
        return std::nullopt;
    const bool inRows = cell->row >= r.top() && cell->row <= r.bottom();
    const bool inColumns = cell->col >= r.left() && cell->col <= r.right();
    // A column meets the formula's row, a row its column, a block its cell.
    const bool column = r.columnCount() == 1, row = r.rowCount() == 1;
    if (column ? !inRows : row ? !inColumns : !(inRows && inColumns))
        return std::nullopt;
    return CellRef{column ? r.left() : cell->col, row ? r.top() : cell->row, r.sheet()};
}

std::optional<CellRef> FormulaEvaluator::formulaCell() const {
    return m_site ? std::optional<CellRef>(m_site->cell) : m_resolver.formulaCell();
}

CellRef FormulaEvaluator::reference(const CellRef& ref) const {
    if (!m_site || (m_site->rowShift == 0 && m_site->colShift == 0))
        return ref;
    return ref.shifted(m_site->rowShift, m_site->colShift);
}

CellRange FormulaEvaluator::range(const CellRange& r) const {
    if (!m_site || (m_site->rowShift == 0 && m_site->colShift == 0))
        return r;
    return CellRange{reference(r.start), reference(r.end)};
}

bool FormulaEvaluator::readsOutsideRows(const FormulaNode& node) const {
    std::vector<Intersected> read;
    FormulaEvaluator noting(*this);
    noting.m_intersected = &read;
    noting.evaluate(node);
    return std::any_of(read.cbegin(), read.cend(),
                       [&](const Intersected& r) { return !cellAtFormula(r.range); });
}

FormulaValue FormulaEvaluator::applyBinary(FormulaNode::Op op, const FormulaValue& a, const FormulaValue& b) {
    using Op = FormulaNode::Op;
    if (a.isError())
        return a;
    switch (op) {
    case Op::Plus:
    case Op::Minus:
    case Op::Times:
    case Op::Divide:
    case Op::Power:
        return arithmetic(op, a, b);
    default:
        break;
    }
    if (b.isError())
        return b;
    switch (op) {
    case Op::Concat: {
        QString text = a.asText();
        const QString right = b.asText();
        if (text.size() + right.size() > FormulaLimits::kMaxTextLength)
            return FormulaError::InvalidValue;
        text += right;
        return text;
    }
    case Op::Equal:
        return FormulaValue::boolean(equals(a, b));
    case Op::NotEqual:
        return FormulaValue::boolean(!equals(a, b));
    case Op::Less:
        return FormulaValue::boolean(compare(a, b) < 0);
    case Op::Greater:
        return FormulaValue::boolean(compare(a, b) > 0);
    case Op::LessEqual:
        return FormulaValue::boolean(compare(a, b) <= 0);
    case Op::GreaterEqual:
        return FormulaValue::boolean(compare(a, b) >= 0);
    default:
        return FormulaError::InvalidValue;
    }
}

// Each operand is read whole, left first: a text that is no number on the left
// is #VALUE! whatever error the right holds ("a"+1/0 is #VALUE!, 1/0+"a"
// #DIV/0!), as other programs read them.
FormulaValue FormulaEvaluator::arithmetic(FormulaNode::Op op, const FormulaValue& a, const FormulaValue& b) {
    using Op = FormulaNode::Op;
    if (a.isError())
        return a;
    const auto x = a.asNumber();
    if (!x)
        return FormulaError::InvalidValue;
    if (b.isError())
        return b;
    const auto y = b.asNumber();
    if (!y)
        return FormulaError::InvalidValue;
    switch (op) {
    // A sum or difference of two numbers that = calls opposite or equal is 0.
    case Op::Plus:
        return checked(DecimalRounding::difference(*x, -*y));
    case Op::Minus:
        return checked(DecimalRounding::difference(*x, *y));
    case Op::Times:
        return checked(*x * *y);
    case Op::Divide:
        if (*y == 0)
            return FormulaError::DivisionByZero;
        return checked(*x / *y);
    case Op::Power:
        return checked(std::pow(*x, *y));
    default:
        return FormulaError::InvalidValue;
    }
}

bool FormulaEvaluator::equals(const FormulaValue& a, const FormulaValue& b) {
    // A blank is 0, FALSE or the empty text as the other side needs.
    if (a.isEmpty() || b.isEmpty())
        return compare(a, b) == 0;
    // Values of different kinds are unequal (TRUE is not "TRUE"), but for a
    // text that reads as a number, which equals that number.
    // An array stands for its first element's display text.
    if (!a.isArray() && !b.isArray()) {
        if (a.isNumber() || b.isNumber()) {
            const FormulaValue& other = a.isNumber() ? b : a;
            const auto y = other.isNumber() || other.isText() ? other.asNumber() : std::nullopt;
            return y && DecimalRounding::same(a.isNumber() ? a.numberValue() : b.numberValue(), *y);
        }
        if (a.isBool() || b.isBool())
            return a.isBool() && b.isBool() && a.boolValue() == b.boolValue();
    }
    // Texts equal as "<" and ">" order them: canonically, without regard to case.
    return TextUnits::compareIgnoringCase(a.description(), b.description()) == 0;
}

int FormulaEvaluator::compare(const FormulaValue& a, const FormulaValue& b) {
    // A blank takes the other side's kind: 0, FALSE or the empty text.
    if (a.isEmpty() || b.isEmpty()) {
        if (a.isEmpty() && b.isEmpty())
            return 0;
        const FormulaValue& other = a.isEmpty() ? b : a;
        const FormulaValue blank = other.isNumber() ? FormulaValue(0)
                                   : other.isBool() ? FormulaValue::boolean(false)
                                                    : FormulaValue(QString());
        return a.isEmpty() ? compare(blank, b) : compare(a, blank);
    }
    // Numbers rank below texts, texts below logical values.
    if (a.isBool() || b.isBool()) {
        if (a.isBool() && b.isBool())
            return int(a.boolValue()) - int(b.boolValue());
        return kindOrder(a) < kindOrder(b) ? -1 : 1;
    }
    // A text that reads as a number compares as that number with another.
    const auto numberOf = [](const FormulaValue& v) -> std::optional<double> {
        return v.isNumber() || v.isText() ? v.asNumber() : std::nullopt;
    };
    const auto x = numberOf(a);
    const auto y = numberOf(b);
    if (x && y)
        return DecimalRounding::compare(*x, *y);
    if (a.isNumber() || b.isNumber())
        return a.isNumber() ? -1 : 1;
    return TextUnits::compareIgnoringCase(a.description(), b.description());
}

int FormulaEvaluator::kindOrder(const FormulaValue& v) {
    switch (v.type()) {
    case FormulaValue::Type::Number:
        return 0;
    case FormulaValue::Type::Empty:
    case FormulaValue::Type::Text:
        return 1;
    case FormulaValue::Type::Bool:
        return 2;
    default:
        return 3;
    }
}

FormulaValue FormulaEvaluator::checked(FormulaValue v) {
    switch (v.type()) {
    case FormulaValue::Type::Number:
        if (!std::isfinite(v.numberValue()))
            return FormulaError::InvalidNumber;
        break;
    case FormulaValue::Type::Text:
        if (v.textValue().size() > FormulaLimits::kMaxTextLength)
            return FormulaError::InvalidValue;
        break;
    case FormulaValue::Type::Array: {
        if (v.arrayValue().elementCount() > FormulaLimits::kMaxArrayElements)
            return FormulaError::InvalidNumber;
        break;
    }
    default:
        break;
    }
    return v;
}

FormulaValue FormulaEvaluator::evaluateFunction(const FormulaNode& call, int depth) const {
    if (m_elementWise && call.name() == u"IF" && !call.args().empty() && call.args().size() <= 3) {
        FormulaValue v = elementWiseIf(call.args(), depth);
        if (!v.isEmpty())
            return v;
    }
    if (const BuiltinFunction* f = call.function())
        return callBuiltin(*f, call.name(), call.args(), depth);
    if (!call.args().empty())
        return FormulaError::unknownFunction(call.name());
    if (const Binding* bound = binding(call.name())) {
        if (!bound->reference)
            return bound->value;
        return m_elementWise ? rangeArray(*bound->reference) : atFormulaCell(*bound->reference);
    }
    FormulaValue named = definedName(call.name(), depth, &call);
    // An unknown name written bare is the plain name error; as a call it names
    // the function that does not exist.
    if (call.isBareName() && named.isError() && named.errorValue().kind() == FormulaError::UnknownFunction)
        return FormulaError::InvalidName;
    return named;
}

FormulaValue FormulaEvaluator::evaluateWith(const FormulaNode& body, std::span<const Binding> bindings,
                                            int depth) const {
    // A long run of calls ends once the calculation is asked to stop.
    if (EvaluationBudget::passed())
        return tooLarge();
    const Scope scope{bindings, m_scope};
    FormulaEvaluator inner(*this);
    inner.m_scope = &scope;
    return inner.evaluate(body, depth);
}

const FormulaEvaluator::Binding* FormulaEvaluator::binding(const QString& name) const {
    // A later binding of a scope hides an earlier one of the same name.
    for (const Scope* scope = m_scope; scope; scope = scope->outer) {
        for (auto it = scope->bindings.rbegin(); it != scope->bindings.rend(); ++it) {
            if (it->name == name)
                return &*it;
        }
    }
    return nullptr;
}

FormulaValue FormulaEvaluator::evaluateLet(std::span<const FormulaNode> args, int depth) const {
    if (args.size() < 3 || args.size() % 2 == 0)
        return FormulaError::InvalidValue;
    if (EvaluationBudget::passed())
        return tooLarge();
    std::vector<Binding> bindings;
    bindings.reserve(args.size() / 2);
    Scope scope{{}, m_scope};
    FormulaEvaluator inner(*this);
    inner.m_scope = &scope;
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        // The values bound so far are held: past the budget no more are made.
        if (EvaluationBudget::passed())
            return tooLarge();
        const FormulaNode& name = args[i];
        if (!name.isBareName())
            return FormulaError::InvalidValue;
        // A name is bound once.
        for (const Binding& earlier : bindings) {
            if (earlier.name == name.name())
                return FormulaError::InvalidValue;
        }
        // A value that names cells is bound as that reference; any other is
        // computed as an array formula computes it (LET is read only by
        // programs that never intersect there: LET(x,A1:A6*2,MAX(x)) is the
        // largest of the six).
        const FunctionArgs value(inner, u"LET", args.subspan(i + 1, 1), depth);
        Binding bound{name.name(), {}};
        if (const std::optional<FunctionArgs::Areas> areas = value.areas(0); areas && areas->size() == 1)
            bound.reference = areas->front();
        else if (value.forcedError())
            bound.value = *value.forcedError();
        else
            bound.value = value.arrayValue(0);
        bindings.push_back(std::move(bound));
        scope.bindings = std::span<const Binding>(bindings);
    }
    return inner.evaluate(args.back(), depth);
}

FormulaValue FormulaEvaluator::evaluateFunction(QStringView upperName, std::span<const FormulaNode> args,
                                                int depth) const {
    if (const BuiltinFunction* f = FunctionLibrary::find(upperName))
        return callBuiltin(*f, upperName, args, depth);
    if (!args.empty())
        return FormulaError::unknownFunction(upperName.toString());
    return definedName(upperName.toString(), depth);
}

FormulaValue FormulaEvaluator::callBuiltin(const BuiltinFunction& f, QStringView name,
                                           std::span<const FormulaNode> args, int depth) const {
    if (depth > kMaxDepth)
        return FormulaError::CircularReference;
    if (int(args.size()) < f.minArgs) {
        if (f.belowMinimum == FormulaError::WrongArgumentCount)
            return FormulaError::wrongArgumentCount(name.toString(), FunctionLibrary::expectedCount(f),
                                                    qint64(args.size()));
        return f.belowMinimum;
    }
    FunctionArgs a(*this, name, args, depth, &f);
    FormulaValue result = f.body(a);
    if (a.forcedError())
        return *a.forcedError();
    if (result.isArray() && result.arrayValue().elementCount() > FormulaLimits::kMaxArrayElements)
        return tooLarge();
    return checked(std::move(result));
}

bool FormulaEvaluator::enterName() const {
    // Counted at the root: a name's formula is evaluated by a copy.
    if (root()->m_nameNesting >= kMaxNameNesting)
        return false;
    ++root()->m_nameNesting;
    return true;
}

std::optional<QString> FormulaEvaluator::namedFormula(const QString& name) const {
    std::optional<QString> formula = m_resolver.namedFormula(name);
    if (!formula)
        return formula;
    if (const std::optional<NameBase> base = m_resolver.namedFormulaBase(name))
        if (const std::optional<CellRef> cell = formulaCell())
            return FormulaAdjuster::nameFormulaAt(*formula, *base, cell->col, cell->row);
    return formula;
}

FormulaEvaluator FormulaEvaluator::forName() const {
    FormulaEvaluator named(*this);
    if (named.m_site)
        named.m_site->rowShift = named.m_site->colShift = 0;
    return named;
}

void FormulaEvaluator::noteIntersection(const FormulaNode* node, const CellRange& range) const {
    if (m_intersected && !range.isSingleCell())
        m_intersected->push_back({node, range});
}

FormulaValue FormulaEvaluator::definedName(const QString& name, int depth, const FormulaNode* node) const {
    const std::optional<CellRange> range = m_resolver.resolveNamedRange(name);
    if (!range) {
        const std::optional<QString> formula = namedFormula(name);
        if (!formula)
            return FormulaError::unknownFunction(name);
        // A name read again in the same formula, outside any LET or LAMBDA
        // whose bindings its formula might read, has the value it had: names
        // that each read the one before twice are computed once each, not
        // once for each path to them.
        QHash<QString, FormulaValue>* known = m_scope ? nullptr : &root()->m_namedValues[m_elementWise ? 1 : 0];
        if (known)
            if (const auto it = known->constFind(name); it != known->cend())
                return *it;
        if (EvaluationBudget::passed())
            return tooLarge();
        // A name defined through itself (directly or inside a function's
        // arguments, where the depth count restarts) is circular.
        const ParseResult parsed = FormulaParser::parseFormula(*formula);
        if (!parsed.ok())
            return parsed.error();
        if (!enterName())
            return FormulaError::CircularReference;
        FormulaValue v = forName().evaluate(*parsed.tree(), depth + 1);
        leaveName();
        if (known)
            known->insert(name, v);
        return v;
    }
    if (m_elementWise)
        return rangeArray(*range);
    return atFormulaCell(*range, node);
}
