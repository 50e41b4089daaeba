#include "formula/ElementPlan.h"

#include "formula/CellResolver.h"
#include "formula/EvaluationBudget.h"
#include "formula/FormulaEvaluator.h"
#include "formula/RangeMemo.h"
#include "formula/functions/FunctionArgs.h"
#include "model/DecimalRounding.h"
#include "model/TextUnits.h"

#include <algorithm>
#include <cmath>

namespace {

// Elements computed at a time: small enough to stay in the processor's
// nearest caches, large enough that a block's loop costs what its elements do.
constexpr qsizetype kBlockElements = 2048;
// Deeper trees are left to the evaluator, which guards its own depth.
constexpr int kMaxHeight = 64;

using Op = FormulaNode::Op;

bool isComparison(Op op) {
    return op == Op::Equal || op == Op::NotEqual || op == Op::Less || op == Op::Greater || op == Op::LessEqual ||
           op == Op::GreaterEqual;
}

bool holds(Op op, int order) {
    switch (op) {
    case Op::Equal:
        return order == 0;
    case Op::NotEqual:
        return order != 0;
    case Op::Less:
        return order < 0;
    case Op::Greater:
        return order > 0;
    case Op::LessEqual:
        return order <= 0;
    default:
        return order >= 0;
    }
}

// A sign or percent on one value, as the evaluator applies it: -x is what
// -1*x gives and x% what x/100 gives, errors, texts, blanks and logical
// values alike.
FormulaValue signedOrPercent(bool percent, bool minus, const FormulaValue& v) {
    if (percent)
        return FormulaEvaluator::applyBinary(Op::Divide, v, FormulaValue(100.0));
    return FormulaEvaluator::applyBinary(Op::Times, FormulaValue(minus ? -1.0 : 1.0), v);
}

bool isName(const FormulaNode& node) {
    return node.kind() == FormulaNode::Kind::FunctionCall && node.args().empty() && !node.function();
}

// Whether the plans of this calculation read the range before; notes that
// one now does.
bool askedBefore(const CellResolver& cells, const CellRange& range) {
    RangeMemo* memo = cells.rangeMemo();
    if (!memo)
        return false;
    static const QString kPlan = QStringLiteral("plan");
    bool first = false;
    memo->findOrBuild<bool>(range, RangeMemo::Kind::Asked, kPlan, [&]() -> RangeMemo::Sized {
        first = true;
        return {std::make_shared<bool>(true), 0};
    });
    return !first;
}

bool isElementWiseIf(const FormulaNode& node) {
    return node.kind() == FormulaNode::Kind::FunctionCall && node.name() == u"IF" && node.function() &&
           !node.args().empty() && node.args().size() <= 3;
}

} // namespace

struct ElementPlan::Step {
    enum class Type : quint8 { Scalar, Range, Unary, Percent, Binary, If };
    Type type = Type::Scalar;
    Op op = Op::Plus;
    bool minus = false;
    int a = -1, b = -1, c = -1;
    FormulaValue scalar;
    CellRange range;
    // The rows its array holds one by one, as the evaluator's would (the
    // most of its operands'); none for a single value.
    qsizetype held = -1;
    std::shared_ptr<const QList<FormulaValue>> whole; // a stable range's values
    QList<FormulaValue> read;                         // a block's values of any other range

    std::vector<quint8> kinds;
    std::vector<double> numbers;
    std::vector<const FormulaValue*> values;

    bool isScalar() const { return type == Type::Scalar; }
};

ElementPlan::ElementPlan() = default;
ElementPlan::~ElementPlan() = default;

bool ElementPlan::fits(const FormulaNode& node) {
    if (node.height() > kMaxHeight)
        return false;
    switch (node.kind()) {
    case FormulaNode::Kind::Literal:
        return !node.value().isArray();
    case FormulaNode::Kind::CellRef:
    case FormulaNode::Kind::Range:
        return true;
    case FormulaNode::Kind::UnaryOp:
    case FormulaNode::Kind::Percent:
        return fits(node.operand());
    case FormulaNode::Kind::BinaryOp:
        return node.op() != Op::Concat && fits(node.left()) && fits(node.right());
    case FormulaNode::Kind::Chain:
        return std::none_of(node.chainOps().begin(), node.chainOps().end(), [](Op op) { return op == Op::Concat; }) &&
               std::all_of(node.args().begin(), node.args().end(), [](const FormulaNode& n) { return fits(n); });
    case FormulaNode::Kind::FunctionCall:
        if (isName(node))
            return true;
        return isElementWiseIf(node) &&
               std::all_of(node.args().begin(), node.args().end(), [](const FormulaNode& n) { return fits(n); });
    default:
        return false;
    }
}

std::unique_ptr<ElementPlan> ElementPlan::make(const FormulaEvaluator& arrays, const FunctionArgs& call,
                                               std::span<const FormulaNode* const> roots,
                                               std::optional<FormulaValue>* error) {
    Q_ASSERT(arrays.elementWise());
    if (roots.empty() || !std::all_of(roots.begin(), roots.end(), [](const FormulaNode* n) { return fits(*n); }))
        return nullptr;
    std::unique_ptr<ElementPlan> plan(new ElementPlan);
    plan->m_evaluator = &arrays;
    plan->m_call = &call;
    for (const FormulaNode* root : roots) {
        const int step = plan->add(*root, 0);
        if (step < 0 || plan->m_steps[size_t(step)]->isScalar())
            return nullptr;
        plan->m_roots.push_back(step);
    }
    // A range past the limits is the formula's array-limit error, as the
    // evaluator gives it.
    if (plan->m_tooLarge) {
        if (error)
            *error = arrays.tooLarge();
        return nullptr;
    }

    // What the evaluator's arrays would have held at once: each array the
    // elements of its held rows and one row for its tail; an operator's
    // result made while its operands are held, the operands left to right.
    const qsizetype rows = plan->m_rows, cols = plan->m_cols;
    const auto sizeOf = [&](const Step& s) -> qint64 {
        if (s.isScalar())
            return 0;
        return qint64(s.held) * cols + (s.held < rows ? cols : 0);
    };
    std::vector<qint64> peak(plan->m_steps.size(), 0);
    for (size_t k = 0; k < plan->m_steps.size(); ++k) {
        const Step& s = *plan->m_steps[k];
        const qint64 size = sizeOf(s);
        qint64 most = size, holding = 0;
        for (const int operand : {s.a, s.b, s.c}) {
            if (operand < 0)
                continue;
            most = std::max(most, holding + peak[size_t(operand)]);
            holding += sizeOf(*plan->m_steps[size_t(operand)]);
        }
        peak[k] = std::max(most, holding + size);
    }
    qint64 most = 0, holding = 0;
    for (const int root : plan->m_roots) {
        most = std::max(most, holding + peak[size_t(root)]);
        holding += sizeOf(*plan->m_steps[size_t(root)]);
    }
    // The most the arrays would hold at once counts against the formula's
    // bound: past it the formula gives the same error as the evaluator's
    // arrays. The plan holds a block, so nothing is drawn from the memory
    // formulas on other threads share.
    EvaluationBudget::wouldHold(most);

    // A block holds no more rows than the ranges do (a short range's plan
    // clears no more memory than it reads).
    const qsizetype blockRows = std::max<qsizetype>(1, kBlockElements / std::max<qsizetype>(cols, 1));
    const size_t capacity = size_t(std::max<qsizetype>(std::min(blockRows, plan->m_held) * cols, cols));
    for (const auto& step : plan->m_steps) {
        step->kinds.resize(capacity);
        step->numbers.resize(capacity);
        step->values.resize(capacity);
        if (step->isScalar()) {
            const FormulaValue& v = step->scalar;
            const Kind kind = v.isNumber() ? Number : v.isBool() ? Bool : v.isText() ? Text : v.isError() ? Error : Empty;
            std::fill(step->kinds.begin(), step->kinds.end(), quint8(kind));
            std::fill(step->numbers.begin(), step->numbers.end(),
                      v.isNumber() ? v.numberValue() : v.isBool() ? double(v.boolValue()) : 0.0);
            std::fill(step->values.begin(), step->values.end(), &step->scalar);
        }
    }
    return plan;
}

int ElementPlan::addScalar(FormulaValue value) {
    auto step = std::make_unique<Step>();
    step->scalar = std::move(value);
    m_steps.push_back(std::move(step));
    return int(m_steps.size()) - 1;
}

// As FormulaEvaluator::rangeArray reads a range: the same checks and charges,
// the values read as the blocks ask for them.
int ElementPlan::addRange(const CellRange& range, Reach reach) {
    const CellResolver& resolver = m_evaluator->resolver();
    if (range.left() < 0 || range.top() < 0)
        return addScalar(FormulaError::InvalidReference);
    const std::optional<int> stored = resolver.storedRows(range.sheet());
    if (!stored)
        return addScalar(FormulaError::InvalidReference);
    const qint64 rows = range.rowCount(), cols = range.columnCount();
    const qint64 held = std::clamp<qint64>(qint64(*stored) - range.top(), 0, rows);
    if (!m_evaluator->withinLimits(rows, cols, held) || !EvaluationBudget::wouldFit(held * cols)) {
        m_tooLarge = true;
        return addScalar(FormulaError::InvalidNumber);
    }
    if (m_shaped && (rows != m_rows || cols != m_cols))
        return -1;
    auto step = std::make_unique<Step>();
    step->type = Step::Type::Range;
    step->range = range;
    step->held = qsizetype(held);
    if (held > 0) {
        const CellRange read{CellRef{range.left(), range.top(), range.sheet()},
                             CellRef{range.right(), int(range.top() + held - 1), range.sheet()}};
        // Kept whole only for a range other formulas read too (a table's
        // column, fixed by "$" or a name, asked again). A range growing down
        // the rows from a fixed top reads the values kept for its columns
        // from that top down to the last stored row, one list for every
        // formula of the fill. Any other (a window sliding with each formula)
        // is read a block at a time, costing no copy per formula.
        if (reach == Reach::Fixed && askedBefore(resolver, read)) {
            step->whole = m_call->stableValues(read);
        } else if (reach == Reach::FixedTop) {
            const CellRange line{read.start, CellRef{range.right(), *stored - 1, range.sheet()}};
            if (askedBefore(resolver, line))
                step->whole = m_call->stableValues(line);
        }
        if (step->whole && step->whole->size() < held * cols)
            return addScalar(FormulaError::InvalidReference);
    }
    m_shaped = true;
    m_rows = qsizetype(rows);
    m_cols = qsizetype(cols);
    m_held = std::max(m_held, qsizetype(held));
    m_steps.push_back(std::move(step));
    return int(m_steps.size()) - 1;
}

int ElementPlan::add(const FormulaNode& node, int depth) {
    const FormulaEvaluator& evaluator = *m_evaluator;
    // An operator over single values is one value, as the evaluator gives it.
    const auto collapse = [&](size_t from, FormulaValue v) {
        m_steps.resize(from);
        return addScalar(std::move(v));
    };
    const auto joined = [&](int a, Op op, int b) {
        const size_t from = size_t(std::min(a, b));
        Step& x = *m_steps[size_t(a)];
        Step& y = *m_steps[size_t(b)];
        if (x.isScalar() && y.isScalar())
            return collapse(from, FormulaEvaluator::applyBinary(op, x.scalar, y.scalar));
        auto step = std::make_unique<Step>();
        step->type = Step::Type::Binary;
        step->op = op;
        step->a = a;
        step->b = b;
        step->held = std::max(x.held, y.held);
        m_steps.push_back(std::move(step));
        return int(m_steps.size()) - 1;
    };
    switch (node.kind()) {
    case FormulaNode::Kind::Literal:
        return addScalar(node.value());
    case FormulaNode::Kind::CellRef:
        return addScalar(evaluator.evaluate(node, depth));
    case FormulaNode::Kind::Range:
    {
        const CellRange& written = node.range();
        const bool topFixed = written.start.row <= written.end.row ? written.start.absRow : written.end.absRow;
        return addRange(evaluator.range(written), written.start.absRow && written.end.absRow ? Reach::Fixed
                                                  : topFixed                                   ? Reach::FixedTop
                                                                                               : Reach::Moving);
    }
    case FormulaNode::Kind::UnaryOp:
    case FormulaNode::Kind::Percent: {
        const size_t from = m_steps.size();
        const int a = add(node.operand(), depth + 1);
        if (a < 0)
            return -1;
        const bool isPercent = node.kind() == FormulaNode::Kind::Percent;
        const bool minus = node.op() == Op::Minus;
        Step& x = *m_steps[size_t(a)];
        if (x.isScalar())
            return collapse(from, signedOrPercent(isPercent, minus, x.scalar));
        auto step = std::make_unique<Step>();
        step->type = isPercent ? Step::Type::Percent : Step::Type::Unary;
        step->minus = minus;
        step->a = a;
        step->held = x.held;
        m_steps.push_back(std::move(step));
        return int(m_steps.size()) - 1;
    }
    case FormulaNode::Kind::BinaryOp: {
        const int a = add(node.left(), depth + 1);
        if (a < 0)
            return -1;
        const int b = add(node.right(), depth + 1);
        if (b < 0)
            return -1;
        return joined(a, node.op(), b);
    }
    case FormulaNode::Kind::Chain: {
        const std::span<const FormulaNode> operands = node.args();
        int result = add(operands.front(), depth + 1);
        for (size_t i = 0; result >= 0 && i < node.chainOps().size(); ++i) {
            const int next = add(operands[i + 1], depth + 1);
            if (next < 0)
                return -1;
            result = joined(result, node.chainOps()[i], next);
        }
        return result;
    }
    case FormulaNode::Kind::FunctionCall: {
        if (isName(node)) {
            if (evaluator.binding(node.name()))
                return -1;
            if (const std::optional<CellRange> range = evaluator.resolver().resolveNamedRange(node.name()))
                return addRange(*range, Reach::Fixed);
            // A name of a formula: its value, kept for the formula, is read
            // again by the evaluator if no plan is made.
            FormulaValue v = evaluator.evaluate(node, depth);
            return v.isArray() ? -1 : addScalar(std::move(v));
        }
        // IF over an array of conditions (a single condition picks as IF's
        // body does: no plan).
        const std::span<const FormulaNode> args = node.args();
        const int c = add(args[0], depth + 2);
        if (c < 0 || m_steps[size_t(c)]->isScalar())
            return -1;
        const int yes = args.size() > 1 ? add(args[1], depth + 2) : addScalar(FormulaValue::boolean(true));
        if (yes < 0)
            return -1;
        const int no = args.size() > 2 ? add(args[2], depth + 2) : addScalar(FormulaValue::boolean(false));
        if (no < 0)
            return -1;
        auto step = std::make_unique<Step>();
        step->type = Step::Type::If;
        step->a = c;
        step->b = yes;
        step->c = no;
        step->held = std::max({m_steps[size_t(c)]->held, m_steps[size_t(yes)]->held, m_steps[size_t(no)]->held});
        m_steps.push_back(std::move(step));
        return int(m_steps.size()) - 1;
    }
    default:
        return -1;
    }
}

const FormulaValue* ElementPlan::keep(FormulaValue value) {
    m_made.push_back(std::move(value));
    return &m_made.back();
}

void ElementPlan::run(const std::function<bool(std::span<const Block>)>& visit) {
    const qsizetype blockRows = std::max<qsizetype>(1, kBlockElements / std::max<qsizetype>(m_cols, 1));
    std::vector<Block> blocks(m_roots.size());
    const auto visitRoots = [&](qsizetype size, qint64 repeat) {
        for (size_t k = 0; k < m_roots.size(); ++k) {
            const Step& root = *m_steps[size_t(m_roots[k])];
            blocks[k] = Block{root.kinds.data(), root.numbers.data(), root.values.data(), size, repeat};
        }
        return visit(std::span<const Block>(blocks));
    };
    for (qsizetype first = 0; first < m_held; first += blockRows) {
        const qsizetype rows = std::min(blockRows, m_held - first);
        m_made.clear();
        for (const auto& step : m_steps)
            compute(*step, first, rows, false);
        if (!visitRoots(rows * m_cols, 1))
            return;
    }
    if (m_held < m_rows) {
        m_made.clear();
        for (const auto& step : m_steps)
            compute(*step, m_held, 1, true);
        visitRoots(m_cols, m_rows - m_held);
    }
}

void ElementPlan::compute(Step& s, qsizetype firstRow, qsizetype rows, bool tail) {
    const qsizetype n = rows * m_cols;
    quint8* kinds = s.kinds.data();
    double* numbers = s.numbers.data();
    const FormulaValue** values = s.values.data();
    // An element as a value, for the rules the loops below leave to the evaluator.
    const auto valueOf = [](const Step& from, qsizetype i) -> FormulaValue {
        switch (from.kinds[size_t(i)]) {
        case Number:
            return from.numbers[size_t(i)];
        case Bool:
            return FormulaValue::boolean(from.numbers[size_t(i)] != 0);
        case Empty:
            return {};
        default:
            return *from.values[size_t(i)];
        }
    };
    const auto setFrom = [&](qsizetype i, const FormulaValue& v) {
        switch (v.type()) {
        case FormulaValue::Type::Number:
            kinds[i] = Number;
            numbers[i] = v.numberValue();
            break;
        case FormulaValue::Type::Bool:
            kinds[i] = Bool;
            numbers[i] = v.boolValue() ? 1 : 0;
            break;
        case FormulaValue::Type::Empty:
            kinds[i] = Empty;
            numbers[i] = 0;
            break;
        case FormulaValue::Type::Text:
            kinds[i] = Text;
            numbers[i] = 0;
            values[i] = &v;
            break;
        default:
            // Cells hold no arrays; an error stands for itself.
            kinds[i] = Error;
            numbers[i] = 0;
            values[i] = &v;
            break;
        }
    };
    // A value made here: texts and errors are kept for the block.
    const auto put = [&](qsizetype i, FormulaValue v) {
        setFrom(i, v.isText() || v.isError() ? *keep(std::move(v)) : v);
    };

    switch (s.type) {
    case Step::Type::Scalar:
        return;
    case Step::Type::Range: {
        // Rows past those the range holds are blank.
        const qsizetype held = tail ? 0 : std::clamp<qsizetype>(s.held - firstRow, 0, rows);
        const qsizetype heldElements = held * m_cols;
        if (heldElements > 0) {
            const FormulaValue* from = nullptr;
            if (s.whole) {
                from = s.whole->constData() + firstRow * m_cols;
            } else {
                s.read.clear();
                const CellRange& r = s.range;
                m_evaluator->resolver().appendValues(
                    CellRange{CellRef{r.left(), int(r.top() + firstRow), r.sheet()},
                              CellRef{r.right(), int(r.top() + firstRow + held - 1), r.sheet()}},
                    s.read);
                if (s.read.size() < heldElements)
                    s.read.resize(heldElements, FormulaValue(FormulaError::InvalidReference));
                from = s.read.constData();
            }
            for (qsizetype i = 0; i < heldElements; ++i)
                setFrom(i, from[i]);
        }
        std::fill(kinds + heldElements, kinds + n, quint8(Empty));
        std::fill(numbers + heldElements, numbers + n, 0.0);
        return;
    }
    case Step::Type::Unary:
    case Step::Type::Percent: {
        const Step& a = *m_steps[size_t(s.a)];
        const bool isPercent = s.type == Step::Type::Percent;
        for (qsizetype i = 0; i < n; ++i) {
            const quint8 k = a.kinds[size_t(i)];
            const double x = a.numbers[size_t(i)];
            if (k == Error) {
                kinds[i] = Error;
                values[i] = a.values[size_t(i)];
            } else if (k <= Bool && !isPercent && std::isfinite(x)) {
                kinds[i] = Number;
                numbers[i] = s.minus ? -x : x;
            } else if (k <= Bool && isPercent && std::isfinite(x / 100)) {
                kinds[i] = Number;
                numbers[i] = x / 100;
            } else {
                put(i, signedOrPercent(isPercent, s.minus, valueOf(a, i)));
            }
        }
        return;
    }
    case Step::Type::Binary: {
        const Step& a = *m_steps[size_t(s.a)];
        const Step& b = *m_steps[size_t(s.b)];
        const Op op = s.op;
        const auto slow = [&](qsizetype i) { put(i, FormulaEvaluator::applyBinary(op, valueOf(a, i), valueOf(b, i))); };
        if (isComparison(op)) {
            for (qsizetype i = 0; i < n; ++i) {
                const quint8 ka = a.kinds[size_t(i)], kb = b.kinds[size_t(i)];
                const double x = a.numbers[size_t(i)], y = b.numbers[size_t(i)];
                int order;
                // A blank is 0 beside a number, FALSE beside a logical value.
                if ((ka == Number || ka == Empty) && (kb == Number || kb == Empty))
                    order = DecimalRounding::compare(x, y);
                else if ((ka == Bool || ka == Empty) && (kb == Bool || kb == Empty))
                    order = int(x) - int(y);
                else if (ka == Text && kb == Text && (op == Op::Equal || op == Op::NotEqual))
                    order = TextUnits::compareIgnoringCase(a.values[size_t(i)]->textValue(),
                                                           b.values[size_t(i)]->textValue());
                else {
                    slow(i);
                    continue;
                }
                kinds[i] = Bool;
                numbers[i] = holds(op, order) ? 1 : 0;
            }
            return;
        }
        for (qsizetype i = 0; i < n; ++i) {
            const quint8 ka = a.kinds[size_t(i)], kb = b.kinds[size_t(i)];
            if (ka > Bool || kb > Bool) {
                slow(i);
                continue;
            }
            const double x = a.numbers[size_t(i)], y = b.numbers[size_t(i)];
            double r;
            switch (op) {
            case Op::Plus:
                r = DecimalRounding::difference(x, -y);
                break;
            case Op::Minus:
                r = DecimalRounding::difference(x, y);
                break;
            case Op::Times:
                r = x * y;
                break;
            case Op::Divide:
                r = y == 0 ? std::nan("") : x / y;
                break;
            default:
                r = std::pow(x, y);
                break;
            }
            if (!std::isfinite(r)) {
                slow(i);
                continue;
            }
            kinds[i] = Number;
            numbers[i] = r;
        }
        return;
    }
    case Step::Type::If: {
        const Step& c = *m_steps[size_t(s.a)];
        const Step& yes = *m_steps[size_t(s.b)];
        const Step& no = *m_steps[size_t(s.c)];
        for (qsizetype i = 0; i < n; ++i) {
            const quint8 k = c.kinds[size_t(i)];
            bool truth;
            if (k == Error) {
                kinds[i] = Error;
                values[i] = c.values[size_t(i)];
                continue;
            }
            if (k == Text) {
                const std::optional<bool> word = c.values[size_t(i)]->asBool();
                if (!word) {
                    put(i, FormulaError::InvalidValue);
                    continue;
                }
                truth = *word;
            } else {
                truth = c.numbers[size_t(i)] != 0;
            }
            const Step& pick = truth ? yes : no;
            kinds[i] = pick.kinds[size_t(i)];
            numbers[i] = pick.numbers[size_t(i)];
            values[i] = pick.values[size_t(i)];
        }
        return;
    }
    }
}
