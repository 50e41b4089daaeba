#include "formula/functions/FunctionArgs.h"

#include <algorithm>

#include "formula/CellResolver.h"
#include "formula/ElementPlan.h"
#include "formula/EvaluationBudget.h"
#include "formula/FormulaEvaluator.h"
#include "formula/FormulaLimits.h"
#include "formula/FormulaParser.h"
#include "formula/functions/ExactKeyIndex.h"

#include <cmath>
#include <utility>
#include <vector>

FunctionArgs::FunctionArgs(const FormulaEvaluator& evaluator, QStringView name,
                           std::span<const FormulaNode> args, int depth, const BuiltinFunction* function)
    : m_evaluator(evaluator), m_name(name), m_function(function), m_args(args), m_depth(depth) {}

FunctionArgs::FunctionArgs(const FunctionArgs& call, const QList<FormulaValue>& pinned,
                           const QList<bool>& which, QList<Kept>& kept)
    : m_evaluator(call.m_evaluator), m_name(call.m_name), m_function(call.m_function), m_args(call.m_args),
      m_depth(call.m_depth),
      m_pinned(&pinned), m_pinnedArgs(&which), m_kept(&kept) {
    Q_ASSERT(pinned.size() == call.count() && which.size() == call.count() && kept.size() == call.count());
}

bool FunctionArgs::pinned(int i) const {
    return m_pinned && has(i) && (*m_pinnedArgs)[i];
}

const CellResolver& FunctionArgs::resolver() const {
    return m_evaluator.resolver();
}

FormulaValue FunctionArgs::value(int i) const {
    if (pinned(i))
        return (*m_pinned)[i];
    if (!has(i))
        return FormulaValue();
    if (size_t(i) < m_early.size() && m_early[size_t(i)])
        return *m_early[size_t(i)];
    // IF's value read on the way to its areas is one value: an argument
    // computing an array evaluates it again.
    if (m_picked.arg == i && m_picked.value && !computesArray(i))
        return *m_picked.value;
    if (!m_kept)
        return evaluated(i);
    std::optional<FormulaValue>& kept = (*m_kept)[i].value;
    if (!kept)
        kept = evaluated(i);
    return *kept;
}

FormulaValue FunctionArgs::evaluated(int i) const {
    if (!computesArray(i) || m_evaluator.elementWise())
        return m_evaluator.evaluate(node(i), 0);
    FormulaEvaluator arrays(m_evaluator);
    arrays.setElementWise(true);
    return arrays.evaluate(node(i), 0);
}

FormulaValue FunctionArgs::evaluate(int i, int depth) const {
    if (pinned(i))
        return value(i);
    return has(i) ? m_evaluator.evaluate(node(i), depth) : FormulaValue();
}

FormulaValue FunctionArgs::arrayValue(int i) const {
    if (!has(i))
        return FormulaValue();
    if (pinned(i) || m_evaluator.elementWise() || computesArray(i))
        return value(i);
    FormulaEvaluator arrays(m_evaluator);
    arrays.setElementWise(true);
    return arrays.evaluate(node(i), 0);
}

bool FunctionArgs::mayComputeArray(const FormulaNode& n) {
    switch (n.kind()) {
    case FormulaNode::Kind::Literal:
        return n.value().isArray();
    case FormulaNode::Kind::UnaryOp:
    case FormulaNode::Kind::Percent:
    case FormulaNode::Kind::BinaryOp:
    case FormulaNode::Kind::Chain:
    case FormulaNode::Kind::FunctionCall:
        return true;
    default:
        return false;
    }
}

FormulaValue FunctionArgs::overElements(FunctionBody body, int first, int step, quint32 only) {
    if (m_pinned)
        return body(*this);
    if (std::optional<FormulaValue> listed = overReferenceLists(body, first, step, only))
        return std::move(*listed);
    // In an array formula every argument taken so is read first, a range as
    // the array of its values. In a formula of one cell a range where one
    // value is asked stays its cell in the formula's row; an array is an
    // array however it was made: an array constant written as the argument,
    // and an array an operator, a function or a name computes for an
    // argument of one value (ROUND(x,{1;2}*2), ISNUMBER(SEARCH({"a","b"},A2)))
    // make the call run once per element, as in an array formula.
    const bool elementWise = m_evaluator.elementWise();
    const auto readFirst = [&](int i) {
        if (only != kEveryArgument && (i >= 32 || !(only >> i & 1u)))
            return false;
        // An empty argument stays omitted: lifted, it would read as given.
        if (node(i).isMissing())
            return false;
        if (elementWise)
            return true;
        const FormulaNode& n = node(i);
        if (n.kind() == FormulaNode::Kind::Literal)
            return n.value().isArray();
        return kind(i) == ArgumentKind::Value && mayComputeArray(n);
    };
    QVarLengthArray<std::optional<FormulaValue>, 4> early(count());
    qsizetype rows = 1, cols = 1;
    bool read = false, arrays = false;
    for (int i = first; i < count(); i += step) {
        if (!readFirst(i))
            continue;
        read = true;
        early[i] = value(i);
        if (early[i]->isArray()) {
            const auto [r, c] = FormulaEvaluator::shapeOf(*early[i]);
            rows = std::max(rows, r);
            cols = std::max(cols, c);
            arrays = true;
        }
    }
    if (!read)
        return body(*this);
    // No array: the body runs once, reading what was read first as it stands.
    if (!arrays && !elementWise) {
        const auto outer = std::exchange(m_early, std::span<const std::optional<FormulaValue>>(early));
        FormulaValue v = body(*this);
        m_early = outer;
        return v;
    }
    QList<FormulaValue> values(count());
    QList<bool> lifted(count(), false);
    QList<Kept> kept(count());
    for (int i = 0; i < count(); ++i) {
        if (early[i]) {
            lifted[i] = true;
            values[i] = std::move(*early[i]);
        }
    }
    const auto once = [&](const QList<FormulaValue>& pinned) -> FormulaValue {
        FunctionArgs call(*this, pinned, lifted, kept);
        FormulaValue v = body(call);
        if (call.forcedError())
            return *call.forcedError();
        return FormulaEvaluator::checked(std::move(v));
    };
    if (!arrays) {
        FormulaValue v = once(values);
        if (v.isError())
            raise(v.errorValue());
        return v;
    }
    // Rows where every argument reads alike (a whole column's blank rows)
    // are computed once.
    const qsizetype held = FormulaEvaluator::heldRows({values.constData(), size_t(values.size())}, rows);
    if (!m_evaluator.withinLimits(rows, cols, held))
        return FormulaError::InvalidNumber;
    QList<FormulaValue> element = values;
    return FormulaEvaluator::arrayOf(
        rows, cols,
        [&](qsizetype r, qsizetype c) {
            for (qsizetype i = first; i < values.size(); i += step) {
                if (!lifted[i])
                    continue;
                element[i] = FormulaEvaluator::elementAt(values[i], r, c);
            }
            // A call that gives several values for one element (XLOOKUP's
            // row) gives its first there: arrays hold no arrays.
            FormulaValue v = once(element);
            if (v.isArray())
                v = v.arrayValue().elementCount() ? FormulaValue(v.arrayValue().at(0, 0)) : FormulaValue();
            return v;
        },
        held);
}

std::optional<FormulaValue> FunctionArgs::overReferenceLists(FunctionBody body, int first, int step,
                                                             quint32 only) {
    if (!m_function || !m_function->takesReferenceLists)
        return std::nullopt;
    // The arguments calling INDIRECT on several texts, and those texts (and
    // the arrays paired with them).
    QList<FormulaValue> texts(count());
    QList<bool> listed(count(), false), paired(count(), false);
    qsizetype rows = 1, cols = 1;
    bool any = false;
    for (int i = 0; i < count(); ++i) {
        const FormulaNode& n = node(i);
        if (n.kind() != FormulaNode::Kind::FunctionCall || n.name() != u"INDIRECT" || !n.function() ||
            n.args().empty() || m_depth >= FormulaEvaluator::kMaxDepth)
            continue;
        const FunctionArgs indirect(m_evaluator, n.name(), n.args(), m_depth + 1, n.function());
        FormulaValue v = indirect.value(0);
        if (!v.isArray() || v.arrayValue().elementCount() == 1)
            continue;
        const auto [r, c] = FormulaEvaluator::shapeOf(v);
        rows = std::max(rows, r);
        cols = std::max(cols, c);
        // A reference in another style than A1 is no reference.
        const std::optional<bool> a1 = indirect.has(1) ? indirect.boolean(1) : std::optional<bool>(true);
        texts[i] = a1 && *a1 ? std::move(v) : FormulaValue(FormulaError::InvalidReference);
        listed[i] = true;
        any = true;
    }
    if (!any)
        return std::nullopt;
    // An array given where the call is taken element by element (criteria)
    // pairs with the lists, element for element.
    const bool elementWise = m_evaluator.elementWise();
    for (int i = first; i < count(); i += step) {
        const FormulaNode& n = node(i);
        if (listed[i] || n.isMissing() || (only != kEveryArgument && (i >= 32 || !(only >> i & 1u))))
            continue;
        const bool constant = n.kind() == FormulaNode::Kind::Literal;
        if (!elementWise && !(constant ? n.value().isArray() : kind(i) == ArgumentKind::Value && mayComputeArray(n)))
            continue;
        FormulaValue v = value(i);
        if (!v.isArray() || v.arrayValue().elementCount() == 1)
            continue;
        const auto [r, c] = FormulaEvaluator::shapeOf(v);
        rows = std::max(rows, r);
        cols = std::max(cols, c);
        texts[i] = std::move(v);
        paired[i] = true;
    }
    const qsizetype held = FormulaEvaluator::heldRows({texts.constData(), size_t(texts.size())}, rows);
    if (!m_evaluator.withinLimits(rows, cols, held))
        return FormulaValue(FormulaError::InvalidNumber);
    // Each reference stands in the call where INDIRECT stood, as written
    // with "$": it is read where it points from any cell.
    std::vector<FormulaNode> nodes(m_args.begin(), m_args.end());
    return FormulaEvaluator::arrayOf(
        rows, cols,
        [&](qsizetype r, qsizetype c) -> FormulaValue {
            for (int i = 0; i < count(); ++i) {
                if (paired[i])
                    nodes[size_t(i)] = FormulaNode::literal(FormulaEvaluator::elementAt(texts[i], r, c));
                if (!listed[i])
                    continue;
                const FormulaValue text = FormulaEvaluator::elementAt(texts[i], r, c);
                if (text.isError())
                    return text;
                std::optional<CellRange> range = rangeNamed(text.asText());
                if (!range)
                    return FormulaError::InvalidReference;
                resolver().noteComputedReference(*range);
                range->start.absCol = range->start.absRow = range->end.absCol = range->end.absRow = true;
                nodes[size_t(i)] = range->isSingleCell() ? FormulaNode::cellRef(range->start)
                                                         : FormulaNode::range(range->start, range->end);
            }
            FunctionArgs call(m_evaluator, m_name, nodes, m_depth, m_function);
            FormulaValue v = call.overElements(body, first, step, only);
            if (call.forcedError())
                return *call.forcedError();
            // One result per reference: an array of them has no place in
            // the list's array.
            if (v.isArray())
                v = v.arrayValue().elementCount() == 1 ? FormulaValue(v.arrayValue().at(0, 0))
                                                       : FormulaValue(FormulaError::InvalidValue);
            return FormulaEvaluator::checked(std::move(v));
        },
        held);
}

void FunctionArgs::raise(const FormulaError& error) const {
    if (!m_forcedError)
        m_forcedError = error;
}

FormulaValue FunctionArgs::scalar(int i) const {
    FormulaValue v = value(i);
    // One value asked of an array of one element is that element: a range of
    // one cell read in an array formula, as an intersection saved for a
    // spilling formula reads back ("(H1:H80 $3:$3)" in the count of WRAPROWS).
    if (v.isArray() && v.arrayValue().elementCount() == 1)
        v = FormulaValue(v.arrayValue().at(0, 0));
    if (v.isError())
        raise(v.errorValue());
    return v;
}

std::optional<double> FunctionArgs::number(int i) const {
    if (!has(i))
        return std::nullopt;
    return scalar(i).asNumber();
}

std::optional<QString> FunctionArgs::text(int i) const {
    if (!has(i))
        return std::nullopt;
    // An error still gives its text, so bodies may read it unconditionally;
    // the call answers the error whatever the body makes of it.
    return scalar(i).asText();
}

std::optional<bool> FunctionArgs::boolean(int i) const {
    if (!has(i))
        return std::nullopt;
    return scalar(i).asBool();
}

std::optional<qint64> FunctionArgs::toInteger(double v) {
    if (!std::isfinite(v))
        return std::nullopt;
    const double t = std::trunc(v);
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (t >= 9223372036854775808.0 || t < -9223372036854775808.0)
        return std::nullopt;
    return qint64(t);
}

ArgResult<qint64> FunctionArgs::integer(int i) const {
    const auto n = number(i);
    if (!n)
        return FormulaError::InvalidValue;
    const auto whole = toInteger(*n);
    if (!whole)
        return FormulaError::InvalidNumber;
    return *whole;
}

ArgResult<qint64> FunctionArgs::integer(int i, qint64 fallback) const {
    return has(i) ? integer(i) : ArgResult<qint64>(fallback);
}

double FunctionArgs::number(int i, double fallback) const {
    if (!has(i))
        return fallback;
    const auto n = number(i);
    if (!n)
        raise(FormulaError::InvalidValue);
    return n.value_or(fallback);
}

bool FunctionArgs::boolean(int i, bool fallback) const {
    if (!has(i))
        return fallback;
    const auto b = boolean(i);
    if (!b)
        raise(FormulaError::InvalidValue);
    return b.value_or(fallback);
}

bool FunctionArgs::noteDeletedReference(const FormulaNode& n) const {
    if (n.kind() == FormulaNode::Kind::Literal && n.value().isError() &&
        n.value().errorValue().kind() == FormulaError::InvalidReference) {
        if (!m_forcedError)
            m_forcedError = FormulaError(FormulaError::InvalidReference);
        return true;
    }
    return false;
}

std::optional<CellRange> FunctionArgs::readableRange(const CellRange& range, qint64 limit) const {
    // Up to a million cells a range is read whole.
    constexpr qint64 kReadWhole = 1000000;
    if (range.cellCount() <= kReadWhole)
        return range;
    // The rows past the stored ones are cut; the range keeps its own width,
    // so its positions still meet those of another range (columns past the
    // grid's are blank). Whole rows past the limit keep the grid's columns.
    std::optional<CellRange> clipped;
    const int stored = resolver().storedRows(range.sheet()).value_or(0);
    if (range.left() >= 0 && range.top() >= 0 && range.top() < stored)
        clipped = CellRange{CellRef{range.left(), range.top(), range.sheet()},
                            CellRef{range.right(), std::min(range.bottom(), stored - 1), range.sheet()}};
    if (clipped && clipped->cellCount() > limit)
        clipped = resolver().clipToStored(range);
    if (clipped && clipped->cellCount() > limit) {
        raise(m_evaluator.tooLarge().errorValue());
        return std::nullopt;
    }
    return clipped;
}

std::optional<CellRange> FunctionArgs::reference(int i) const {
    if (!has(i) || pinned(i))
        return std::nullopt;
    const FormulaNode& n = node(i);
    if (n.kind() == FormulaNode::Kind::CellRef || n.kind() == FormulaNode::Kind::Range) {
        const CellRange range = m_evaluator.range(n.range());
        noteUnknownSheet(range);
        return range;
    }
    if (n.kind() == FormulaNode::Kind::Literal)
        return std::nullopt;
    const std::optional<Areas> found = areas(i);
    if (!found || found->size() != 1)
        return std::nullopt;
    return found->front();
}

bool FunctionArgs::namesCells(int i) const {
    if (!has(i) || pinned(i) || !mayNameCells(node(i)))
        return false;
    const std::optional<FormulaError> before = std::exchange(m_forcedError, std::nullopt);
    const bool found = reference(i).has_value() && !m_forcedError;
    m_forcedError = before;
    return found;
}

void FunctionArgs::noteUnknownSheet(const CellRange& range) const {
    if (!range.sheet().isEmpty() && !resolver().storedRows(range.sheet()))
        raise(FormulaError::InvalidReference);
}

std::optional<CellRange> FunctionArgs::writtenRange(int i) const {
    if (!has(i) || pinned(i) || node(i).kind() != FormulaNode::Kind::Range)
        return std::nullopt;
    return m_evaluator.range(node(i).range());
}

std::optional<FunctionArgs::Areas> FunctionArgs::areas(int i) const {
    std::optional<Areas> found = namedAreas(i);
    for (const CellRange& area : found ? *found : Areas())
        noteUnknownSheet(area);
    // An array argument takes the cells of one sheet.
    if (found && kind(i) == ArgumentKind::Array && spansSheets(*found)) {
        raise(FormulaError::InvalidValue);
        return std::nullopt;
    }
    return found;
}

std::optional<FunctionArgs::Areas> FunctionArgs::namedAreas(int i) const {
    if (!has(i) || pinned(i))
        return std::nullopt;
    const FormulaNode& n = node(i);
    if (!isPicker(n))
        return areasOf(n);
    // What a picking function picks is read once for the call (for all the
    // elements of an array formula): asked again (a body reads an argument
    // as a range, then as values), and when it turns out to pick no cells,
    // for its value.
    if (m_kept) {
        Kept& kept = (*m_kept)[i];
        if (!kept.picked) {
            const std::optional<FormulaError> before = std::exchange(m_forcedError, std::nullopt);
            std::optional<FormulaValue> value;
            kept.picked = pickedAreas(n, &value);
            kept.pickedError = m_forcedError;
            if (value && !kept.value && !computesArray(i))
                kept.value = std::move(value);
            if (before)
                m_forcedError = before;
        } else if (kept.pickedError) {
            raise(*kept.pickedError);
        }
        return *kept.picked;
    }
    if (m_picked.arg != i) {
        m_picked = Picked{i, {}, {}};
        m_picked.areas = pickedAreas(n, &m_picked.value);
    }
    return m_picked.areas;
}

bool FunctionArgs::spansSheets(const Areas& areas) {
    return std::any_of(areas.cbegin(), areas.cend(), [&](const CellRange& area) {
        return area.sheet().compare(areas.front().sheet(), Qt::CaseInsensitive) != 0;
    });
}

bool FunctionArgs::isPicker(const FormulaNode& n) {
    if (n.kind() != FormulaNode::Kind::FunctionCall || !n.function())
        return false;
    const QString& name = n.name();
    return name == u"CHOOSE" || name == u"IF" || name == u"IFS" || name == u"SWITCH";
}

bool FunctionArgs::mayNameCells(const FormulaNode& n) {
    switch (n.kind()) {
    case FormulaNode::Kind::CellRef:
    case FormulaNode::Kind::Range:
    case FormulaNode::Kind::SheetSpan:
    case FormulaNode::Kind::RangeBetween:
    case FormulaNode::Kind::Union:
    case FormulaNode::Kind::Intersection:
        return true;
    case FormulaNode::Kind::FunctionCall: {
        if (n.args().empty() && !n.function())
            return true; // a name
        if (n.name() == u"INDEX" || n.name() == u"INDIRECT")
            return n.function() != nullptr;
        if (!isPicker(n))
            return false;
        // What it may pick: CHOOSE's and SWITCH's after the first argument,
        // IF's after the condition, every second of IFS.
        const std::span<const FormulaNode> args = n.args();
        const bool ifs = n.name() == u"IFS";
        for (size_t k = 1; k < args.size(); k += ifs ? 2 : 1) {
            if (mayNameCells(args[k]))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

std::optional<FunctionArgs::Areas> FunctionArgs::areasOf(const FormulaNode& n) const {
    using Found = std::optional<Areas>;
    const auto one = [](const CellRange& range) { return Found(Areas{range}); };
    // The same reading for the node's parts, one level deeper; their errors are this call's.
    const auto partsOf = [&](std::span<const FormulaNode> parts, const auto& read,
                             const FormulaEvaluator* evaluator = nullptr) {
        if (m_depth >= FormulaEvaluator::kMaxDepth) {
            raise(FormulaError::CircularReference);
            return Found();
        }
        const FunctionArgs call(evaluator ? *evaluator : m_evaluator, m_name, parts, m_depth + 1);
        Found found = read(call);
        if (call.forcedError())
            raise(*call.forcedError());
        return found;
    };
    switch (n.kind()) {
    case FormulaNode::Kind::CellRef:
    case FormulaNode::Kind::Range:
        return one(m_evaluator.range(n.range()));
    case FormulaNode::Kind::SheetSpan: {
        // The same cells of every sheet from the first to the last, in the
        // workbook's order.
        const CellRange cells = m_evaluator.range(n.range());
        const QStringList sheets = resolver().sheetsBetween(cells.start.sheet, cells.end.sheet);
        if (sheets.isEmpty() || cells.left() < 0 || cells.top() < 0) {
            raise(FormulaError::InvalidReference);
            return std::nullopt;
        }
        Areas all;
        for (const QString& sheet : sheets)
            all.append(CellRange{CellRef{cells.left(), cells.top(), sheet},
                                 CellRef{cells.right(), cells.bottom(), sheet}});
        return all;
    }
    case FormulaNode::Kind::Intersection:
        return partsOf(n.args(), [&](const FunctionArgs& call) -> Found {
            const Found a = call.areasOf(call.node(0));
            const Found b = a ? call.areasOf(call.node(1)) : std::nullopt;
            if (!a || !b) {
                for (int k = 0; k < call.count(); ++k)
                    call.noteDeletedReference(call.node(k));
                return std::nullopt;
            }
            Areas common;
            for (const CellRange& x : *a) {
                for (const CellRange& y : *b) {
                    const int left = std::max(x.left(), y.left()), right = std::min(x.right(), y.right());
                    const int top = std::max(x.top(), y.top()), bottom = std::min(x.bottom(), y.bottom());
                    if (left <= right && top <= bottom &&
                        x.sheet().compare(y.sheet(), Qt::CaseInsensitive) == 0)
                        common.append(
                            CellRange{CellRef{left, top, x.sheet()}, CellRef{right, bottom, x.sheet()}});
                }
            }
            if (common.isEmpty()) {
                call.raise(FormulaError::NullIntersection);
                return std::nullopt;
            }
            return common;
        });
    case FormulaNode::Kind::RangeBetween:
    case FormulaNode::Kind::Union:
        return partsOf(n.args(), [&](const FunctionArgs& call) -> Found {
            Areas all;
            for (int k = 0; k < call.count(); ++k) {
                const Found part = call.areasOf(call.node(k));
                if (!part) {
                    call.noteDeletedReference(call.node(k));
                    return std::nullopt;
                }
                all.append(part->constData(), part->size());
            }
            if (n.kind() == FormulaNode::Kind::Union)
                return all;
            // Both sides one area on one sheet: the range spanning them.
            const CellRange& a = all.front();
            const CellRange& b = all.back();
            if (all.size() != 2 || a.sheet().compare(b.sheet(), Qt::CaseInsensitive) != 0) {
                call.raise(FormulaError::InvalidReference);
                return std::nullopt;
            }
            return one(CellRange{CellRef{std::min(a.left(), b.left()), std::min(a.top(), b.top()), a.sheet()},
                                 CellRef{std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom()), a.sheet()}});
        });
    case FormulaNode::Kind::FunctionCall:
        if (n.args().empty() && !n.function()) {
            // A name LET or LAMBDA binds names the cells of its reference, if any.
            if (const FormulaEvaluator::Binding* bound = m_evaluator.binding(n.name()))
                return bound->reference ? one(*bound->reference) : std::nullopt;
            if (const auto range = resolver().resolveNamedRange(n.name()))
                return one(*range);
            // A name whose formula names cells ("Data!$A$1:$A$3,Data!$C$1", "$A$1:INDEX(...)").
            const std::optional<QString> formula = m_evaluator.namedFormula(n.name());
            if (!formula)
                return std::nullopt;
            if (EvaluationBudget::passed()) {
                m_evaluator.tooLarge();
                return std::nullopt;
            }
            const ParseResult parsed = FormulaParser::parseFormula(*formula);
            if (!parsed.ok() || !m_evaluator.enterName())
                return std::nullopt;
            const FormulaEvaluator named = m_evaluator.forName();
            Found found = partsOf(
                {parsed.tree().get(), 1}, [&](const FunctionArgs& call) { return call.areasOf(*parsed.tree()); },
                &named);
            m_evaluator.leaveName();
            return found;
        }
        if (n.name() == u"INDIRECT")
            return partsOf(n.args(), [&](const FunctionArgs& call) -> Found {
                const std::optional<CellRange> named = call.referenceNamedBy(0);
                if (!named)
                    return std::nullopt;
                // Its cells are read, unless only where they lie is asked.
                if (!readsOnlyPlace(m_name))
                    resolver().noteComputedReference(*named);
                return one(*named);
            });
        if (isPicker(n))
            return pickedAreas(n);
        if (n.name() == u"INDEX" && n.function() && n.args().size() >= 2 &&
            n.args().front().kind() != FormulaNode::Kind::Literal)
            return partsOf(n.args(), [&](const FunctionArgs& call) -> Found {
                const std::optional<CellRange> within = call.reference(0);
                if (!within)
                    return std::nullopt;
                // An array of rows or columns picks values, one per element: no reference.
                if (call.value(1).isArray() || (call.has(2) && call.value(2).isArray()))
                    return std::nullopt;
                const auto at = call.indexBlock(within->rowCount(), within->columnCount());
                if (!at) {
                    call.raise(at.error());
                    return std::nullopt;
                }
                const IndexBlock& block = *at;
                const int top = within->top() + int(block.top), left = within->left() + int(block.left);
                return one(CellRange{CellRef{left, top, within->sheet()},
                                     CellRef{left + int(block.columns - 1), top + int(block.rows - 1),
                                             within->sheet()}});
            });
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool FunctionArgs::conditionHolds(const FormulaValue& v) {
    if (const auto b = v.asBool())
        return *b;
    if (v.isEmpty())
        return false;
    const auto n = v.asNumber();
    return n && *n != 0;
}

bool FunctionArgs::isUnreadableCondition(const FormulaValue& v) {
    return v.isText() && !v.asBool() && !v.asNumber();
}

std::optional<FunctionArgs::Areas> FunctionArgs::pickedAreas(const FormulaNode& n,
                                                             std::optional<FormulaValue>* value) const {
    // CHOOSE, IF, IFS and SWITCH hand on the reference they pick. What picks
    // is read as their bodies read it; an array there picks element by
    // element, which makes values, not a reference. Nothing is evaluated
    // when nothing they may pick names cells.
    if (!mayNameCells(n) || m_depth >= FormulaEvaluator::kMaxDepth)
        return std::nullopt;
    const QString& name = n.name();
    const bool choose = name == u"CHOOSE", branch = name == u"IF", first = name == u"IFS";
    const FunctionArgs call(m_evaluator, m_name, n.args(), m_depth + 1);
    const auto picker = [&](int i) -> std::optional<FormulaValue> {
        FormulaValue v = call.value(i);
        if (v.isError() || v.isArray())
            return std::nullopt;
        return v;
    };
    int pick = -1;
    if (choose) {
        const std::optional<FormulaValue> index = picker(0);
        const std::optional<double> k = index ? index->asNumber() : std::nullopt;
        if (!k || !(*k >= 1) || *k >= double(call.count()))
            return std::nullopt;
        pick = int(*k);
    } else if (branch) {
        // IF's value when it picks no cells, as its body gives it, so that
        // the condition is not evaluated again for it.
        const FormulaValue condition = call.value(0);
        const bool plain = call.count() >= 2 && call.count() <= 3;
        if (condition.isError() || condition.isArray()) {
            if (value && plain)
                *value = condition.isError()
                             ? condition
                             : FormulaEvaluator::checked(m_evaluator.ifEach(
                                   condition, call.arrayValue(1),
                                   call.has(2) ? call.arrayValue(2) : FormulaValue::boolean(false)));
            return std::nullopt;
        }
        if (isUnreadableCondition(condition)) {
            if (value && plain)
                *value = FormulaValue(FormulaError::InvalidValue);
            return std::nullopt;
        }
        pick = conditionHolds(condition) ? 1 : 2;
        if (pick >= call.count()) {
            if (value && plain)
                *value = FormulaValue::boolean(false);
            return std::nullopt;
        }
    } else if (first) {
        for (int i = 0; i + 1 < call.count() && pick < 0; i += 2) {
            const std::optional<FormulaValue> condition = picker(i);
            if (!condition || isUnreadableCondition(*condition))
                return std::nullopt;
            if (conditionHolds(*condition))
                pick = i + 1;
        }
    } else {
        const std::optional<FormulaValue> subject = picker(0);
        if (!subject)
            return std::nullopt;
        int k = 1;
        for (; k + 1 < call.count() && pick < 0; k += 2) {
            if (FormulaEvaluator::equals(*subject, call.value(k)))
                pick = k + 1;
        }
        if (pick < 0 && k < call.count())
            pick = k;
    }
    if (pick < 0 || pick >= call.count())
        return std::nullopt;
    const std::optional<Areas> found = call.areasOf(call.node(pick));
    // The picked reference's own error (INDEX past its range, a deleted
    // reference) is this call's; what is not picked decides nothing.
    if (!found)
        call.noteDeletedReference(call.node(pick));
    if (call.forcedError())
        raise(*call.forcedError());
    else if (!found && value && branch && call.count() <= 3)
        *value = FormulaEvaluator::checked(call.value(pick));
    return found;
}

ArgResult<FunctionArgs::IndexBlock> FunctionArgs::indexBlock(qint64 height, qint64 width) const {
    const auto first = number(1);
    if (!first)
        return FormulaError::InvalidValue;
    auto r = toInteger(*first);
    auto c = toInteger(number(2, 1));
    if (!has(2) && height == 1 && width > 1)
        std::swap(r, c);
    if (!r || !c || *r < 0 || *c < 0 || *r > height || *c > width)
        return FormulaError::InvalidReference;
    IndexBlock block;
    if (*r == 0) {
        block.rows = height;
    } else {
        block.top = *r - 1;
    }
    if (*c == 0) {
        block.columns = width;
    } else {
        block.left = *c - 1;
    }
    if (block.rows == 0 || block.columns == 0)
        return FormulaError::InvalidReference;
    return block;
}

std::optional<CellRange> FunctionArgs::referenceNamedBy(int i, FormulaValue* several) const {
    // Several texts name a list of references, no one reference: never the
    // first alone.
    FormulaValue v = value(i);
    if (v.isArray()) {
        if (v.arrayValue().elementCount() != 1) {
            if (several)
                *several = std::move(v);
            return std::nullopt;
        }
        v = FormulaValue(v.arrayValue().at(0, 0));
    }
    if (v.isError())
        raise(v.errorValue());
    // The text is the reference only in the A1 style.
    const std::optional<bool> a1 = has(i + 1) ? boolean(i + 1) : std::optional<bool>(true);
    if (!a1 || !*a1 || m_forcedError) {
        raise(FormulaError::InvalidReference);
        return std::nullopt;
    }
    const std::optional<CellRange> range = rangeNamed(v.asText());
    if (!range)
        raise(FormulaError::InvalidReference);
    return range;
}

std::optional<CellRange> FunctionArgs::rangeNamed(const QString& text) const {
    const ParseResult parsed = FormulaParser::parseFormula(text);
    std::optional<CellRange> range;
    if (parsed.ok()) {
        const FormulaNode& n = *parsed.tree();
        if (n.kind() == FormulaNode::Kind::CellRef || n.kind() == FormulaNode::Kind::Range)
            range = n.range();
        else if (n.kind() == FormulaNode::Kind::FunctionCall && n.isBareName())
            range = resolver().resolveNamedRange(n.name());
    }
    if (!range || range->left() < 0 || range->top() < 0)
        return std::nullopt;
    return range;
}

bool FunctionArgs::readsOnlyPlace(QStringView function) {
    return function == u"ROW" || function == u"COLUMN" || function == u"ROWS" || function == u"COLUMNS";
}

void FunctionArgs::appendNumbers(int i, QList<double>& out, Errors errors) const {
    if (!has(i))
        return;
    if (appendPlannedNumbers(i, out, errors))
        return;
    if (const auto found = areas(i)) {
        for (const CellRange& range : *found) {
            if (errors == Errors::Propagate) {
                if (const std::optional<FormulaError> e = resolver().firstError(range))
                    raise(*e);
            }
            resolver().appendNumbers(range, out);
        }
        return;
    }
    if (noteDeletedReference(node(i)))
        return;
    // A position left empty is a 0 in the list, as other programs count it.
    if (isMissing(i)) {
        out.append(0.0);
        return;
    }
    const FormulaValue v = value(i);
    if (v.isError() && errors == Errors::Propagate)
        raise(v.errorValue());
    if (v.isArray()) {
        const FormulaArray& array = v.arrayValue();
        if (errors == Errors::Propagate) {
            if (const std::optional<FormulaError> e = array.firstError())
                raise(*e);
        }
        // Only the numbers: an array's logical values and texts add nothing,
        // so an IF without an else part leaves its failing rows out.
        for (const FormulaValue& e : array.heldValues()) {
            if (e.isNumber())
                out.append(e.numberValue());
        }
        // The tail's numbers once per row it stands for.
        const qsizetype repeats = array.rowCount() - array.heldRows();
        if (repeats > 0 && array.columnCount() == 1) {
            if (const FormulaValue& e = array.at(array.heldRows(), 0); e.isNumber())
                out.insert(out.size(), repeats, e.numberValue());
        } else {
            for (qsizetype r = 0; r < repeats; ++r) {
                for (const FormulaValue& e : array.row(array.heldRows())) {
                    if (e.isNumber())
                        out.append(e.numberValue());
                }
            }
        }
        return;
    }
    if (v.isEmpty())
        return;
    if (const auto n = v.asNumber())
        out.append(*n);
    else if (v.isText() && errors == Errors::Propagate)
        // A text given as a value, not read from a cell ("abc", A1&""), that
        // is no number is an error, as other programs' aggregates answer;
        // COUNT passes over it.
        raise(FormulaError::InvalidValue);
}

bool FunctionArgs::appendPlannedNumbers(int i, QList<double>& out, Errors errors) const {
    // Only an array the argument computes element by element: operators over
    // ranges, or IF over an array of conditions in an array formula (in a
    // formula of one cell IF picks the cells of a branch). Anything read
    // already is read as it was.
    const FormulaNode& n = node(i);
    const bool elementWise = m_evaluator.elementWise();
    const bool computed = n.kind() == FormulaNode::Kind::UnaryOp || n.kind() == FormulaNode::Kind::Percent ||
                          n.kind() == FormulaNode::Kind::BinaryOp || n.kind() == FormulaNode::Kind::Chain ||
                          (elementWise && n.kind() == FormulaNode::Kind::FunctionCall && n.name() == u"IF");
    if (!computed || pinned(i) || m_kept || (size_t(i) < m_early.size() && m_early[size_t(i)]) ||
        m_picked.arg == i || !(elementWise || computesArray(i)) || !ElementPlan::fits(n))
        return false;
    FormulaEvaluator arrays(m_evaluator);
    arrays.setElementWise(true);
    const FormulaNode* roots[] = {&n};
    std::optional<FormulaValue> error;
    const std::unique_ptr<ElementPlan> plan = ElementPlan::make(arrays, *this, roots, &error);
    if (!plan) {
        if (!error)
            return false;
        if (errors == Errors::Propagate)
            raise(error->errorValue());
        return true;
    }
    // Numbers only, in reading order, the tail's once per row it stands for;
    // an array's logical values and texts add nothing.
    std::optional<FormulaError> first;
    plan->run([&](std::span<const ElementPlan::Block> blocks) {
        const ElementPlan::Block& b = blocks[0];
        for (qint64 r = 0; r < b.repeat; ++r) {
            for (qsizetype k = 0; k < b.size; ++k) {
                if (b.kinds[k] == ElementPlan::Number)
                    out.append(b.numbers[k]);
                else if (b.kinds[k] == ElementPlan::Error && !first)
                    first = b.values[k]->errorValue();
            }
            // A tail of one column adds its number as often at once.
            if (b.repeat > 1 && b.size == 1) {
                if (b.kinds[0] == ElementPlan::Number)
                    out.insert(out.size(), b.repeat - 1, b.numbers[0]);
                break;
            }
        }
        return true;
    });
    if (first && errors == Errors::Propagate)
        raise(*first);
    return true;
}

QList<double> FunctionArgs::numbers(int i) const {
    QList<double> out;
    appendNumbers(i, out);
    return out;
}

std::shared_ptr<const QList<double>> FunctionArgs::sortedNumbers(int i) const {
    const auto sorted = [&] {
        auto xs = std::make_shared<QList<double>>(numbers(i));
        std::sort(xs->begin(), xs->end());
        return xs;
    };
    if (!m_kept || pinned(i) || !has(i))
        return sorted();
    Kept& kept = (*m_kept)[i];
    if (!kept.sorted) {
        // The error met while reading is this call's and every later one's.
        const std::optional<FormulaError> before = std::exchange(m_forcedError, std::nullopt);
        kept.sorted = sorted();
        kept.sortedError = m_forcedError;
        if (before)
            m_forcedError = before;
    } else if (kept.sortedError) {
        raise(*kept.sortedError);
    }
    return kept.sorted;
}

std::shared_ptr<const ExactKeyIndex> FunctionArgs::keptExactIndex(int i, Qt::CaseSensitivity cs) const {
    if (!m_kept || pinned(i) || !has(i))
        return nullptr;
    std::shared_ptr<const ExactKeyIndex>& kept = (*m_kept)[i].exact[cs == Qt::CaseSensitive ? 1 : 0];
    if (!kept) {
        const AggregateSource list = aggregateValues(i);
        kept = std::make_shared<ExactKeyIndex>(list.values, cs, list.pastRow, list.pastRows);
    }
    return kept;
}

std::shared_ptr<const ApproximateMatch> FunctionArgs::keptHalving(int i, ApproximateMatch::Kind kind) const {
    if (!m_kept || pinned(i) || !has(i))
        return nullptr;
    std::shared_ptr<const ApproximateMatch>& kept = (*m_kept)[i].halving[int(kind)];
    if (!kept) {
        const AggregateSource list = aggregateValues(i);
        kept = std::make_shared<ApproximateMatch>(list.values, kind, list.pastRow, list.pastRows);
    }
    return kept;
}

QList<double> FunctionArgs::allNumbers(Errors errors) const {
    QList<double> out;
    for (int i = 0; i < count(); ++i)
        appendNumbers(i, out, errors);
    return out;
}

QList<double> FunctionArgs::convertedNumbers(int i) const {
    QList<double> out;
    bool array = false;
    for (const FormulaValue& v : values(i, &array)) {
        if (v.isError())
            raise(v.errorValue());
        // An array's logical values add nothing, as in every aggregate.
        if (v.isEmpty() || (array && v.isBool()))
            continue;
        if (const auto n = v.asNumber())
            out.append(*n);
    }
    return out;
}

QList<FormulaValue> FunctionArgs::values(int i, bool* array) const {
    AggregateSource listed;
    collectValues(i, listed, array);
    if (listed.pastRows == 0)
        return std::move(listed.values);
    // The tail's rows made one by one, within the limit on held values.
    if (listed.values.size() + listed.pastCount() > FormulaLimits::kMaxHeldElements) {
        raise(m_evaluator.tooLarge().errorValue());
        return {};
    }
    listed.values.reserve(listed.values.size() + listed.pastCount());
    for (qint64 r = 0; r < listed.pastRows; ++r)
        listed.values.append(listed.pastRow);
    return std::move(listed.values);
}

void FunctionArgs::collectValues(int i, AggregateSource& out, bool* array) const {
    if (!has(i))
        return;
    const FormulaNode& n = node(i);
    if (n.kind() == FormulaNode::Kind::CellRef && !pinned(i)) {
        out.values.append(resolver().cellValue(m_evaluator.reference(n.ref())));
        return;
    }
    if (const auto found = areas(i)) {
        out.rows = found->size() == 1 ? found->front().rowCount() : 0;
        out.columns = found->size() == 1 ? found->front().columnCount() : 0;
        for (const CellRange& range : *found) {
            if (const auto readable = readableRange(range, FormulaLimits::kMaxHeldElements)) {
                if (const auto kept = found->size() == 1 ? stableValues(*readable) : nullptr) {
                    out.values = *kept;
                    return;
                }
                resolver().appendValues(*readable, out.values);
            }
        }
        return;
    }
    noteDeletedReference(n);
    const FormulaValue v = value(i);
    if (!v.isArray()) {
        out.values.append(v);
        return;
    }
    if (array)
        *array = true;
    const FormulaArray& elements = v.arrayValue();
    out.rows = elements.rowCount();
    out.columns = elements.columnCount();
    if (elements.heldRows() * elements.columnCount() > FormulaLimits::kMaxHeldElements) {
        raise(m_evaluator.tooLarge().errorValue());
        return;
    }
    // The rows an array computed over whole columns holds, and its tail
    // counted: it costs the rows its sheets store.
    out.values = elements.heldValues();
    if (elements.hasTail()) {
        const std::span<const FormulaValue> tail = elements.row(elements.heldRows());
        out.pastRow = FormulaRow(tail.begin(), tail.end());
        out.pastRows = elements.rowCount() - elements.heldRows();
    }
}

bool FunctionArgs::isStableRange(const CellRange& range) const {
    // Small ranges are cheaper to read again than to check.
    constexpr qint64 kMinimumCells = 512;
    RangeMemo* memo = resolver().rangeMemo();
    if (!memo || range.cellCount() < kMinimumCells || range.cellCount() > FormulaLimits::kMaxAggregateCells)
        return false;
    return memo->findOrBuild<bool>(range, RangeMemo::Kind::Stable, {}, [&]() -> RangeMemo::Sized {
        if (!resolver().isStable(range))
            return {};
        return {std::make_shared<bool>(true), 0};
    }) != nullptr;
}

std::shared_ptr<const QList<FormulaValue>> FunctionArgs::stableValues(const CellRange& range) const {
    if (!isStableRange(range))
        return nullptr;
    return resolver().rangeMemo()->findOrBuild<QList<FormulaValue>>(
        range, RangeMemo::Kind::Values, {}, [&]() -> RangeMemo::Sized {
            auto values = std::make_shared<QList<FormulaValue>>();
            resolver().appendValues(range, *values);
            // Texts are shared with the cells.
            return {values, values->size() * qint64(sizeof(FormulaValue))};
        });
}

std::optional<CellRange> FunctionArgs::listRange(int i) const {
    if (!has(i) || pinned(i) || node(i).kind() == FormulaNode::Kind::CellRef ||
        node(i).kind() == FormulaNode::Kind::Literal)
        return std::nullopt;
    const std::optional<CellRange> range = reference(i);
    if (!range)
        return std::nullopt;
    return readableRange(*range, FormulaLimits::kMaxAggregateCells);
}

FunctionArgs::AggregateSource FunctionArgs::aggregateSource(int i) const {
    AggregateSource source;
    if (has(i) && node(i).kind() != FormulaNode::Kind::CellRef) {
        const std::optional<Areas> found = areas(i);
        source.severalSheets = found && spansSheets(*found);
        if (const auto range =
                found && found->size() == 1 ? std::optional<CellRange>(found->front()) : std::nullopt) {
            source.rows = range->rowCount();
            source.columns = range->columnCount();
            source.range = readableRange(*range, FormulaLimits::kMaxAggregateCells);
            const bool whole = source.range ? source.range->columnCount() == range->columnCount()
                                            : !m_forcedError && resolver().storedRows(range->sheet());
            source.pastRows = whole ? range->rowCount() - (source.range ? source.range->rowCount() : 0) : 0;
            if (source.pastRows > 0)
                source.pastRow = FormulaRow(range->columnCount());
            return source;
        }
    }
    if (isMissing(i)) {
        source.values.append(FormulaValue(0.0));
        return source;
    }
    collectValues(i, source);
    return source;
}

qsizetype FunctionArgs::visitValues(const AggregateSource& source,
                                    const std::function<void(const ValueView&)>& visit) const {
    if (!source.range) {
        for (const FormulaValue& v : source.values)
            visit(ValueView(v));
        return source.values.size();
    }
    return resolver().visitValues(*source.range, visit);
}

FunctionArgs::AggregateSource FunctionArgs::aggregateValues(int i) const {
    AggregateSource source = aggregateSource(i);
    // A lookup searches one sheet.
    if (source.severalSheets)
        raise(FormulaError::InvalidValue);
    if (!source.range)
        return source;
    if (auto kept = stableValues(*source.range)) {
        source.values = *kept;
    } else {
        resolver().appendValues(*source.range, source.values);
    }
    source.range.reset();
    return source;
}

FormulaArray FunctionArgs::rows(int i) const {
    return rows(i, false);
}

FormulaArray FunctionArgs::distinctRows(int i) const {
    return rows(i, true);
}

FormulaArray FunctionArgs::rows(int i, bool pastHeldStand) const {
    FormulaArray out;
    if (!has(i))
        return out;
    // Rows that read alike, appended to `flat` of `width` columns: two stand
    // for any number past one.
    const auto stand = [](QList<FormulaValue>& flat, std::span<const FormulaValue> row, qint64 count) {
        for (qint64 k = 0; k < std::min<qint64>(count, 2); ++k)
            for (const FormulaValue& v : row)
                flat.append(v);
    };
    const FormulaNode& n = node(i);
    // A range, or a name, INDIRECT or INDEX standing for one, is its cells.
    if (const auto range = n.kind() == FormulaNode::Kind::CellRef ? std::nullopt : reference(i)) {
        const bool failedBefore = m_forcedError.has_value();
        const auto readable = readableRange(*range, FormulaLimits::kMaxHeldElements);
        if (!readable && (!pastHeldStand || m_forcedError.has_value() != failedBefore))
            return out;
        QList<FormulaValue> flat;
        const int width = readable ? readable->columnCount() : range->columnCount();
        if (readable) {
            flat.reserve(readable->cellCount());
            resolver().appendValues(*readable, flat);
            // Whole rows only.
            flat.resize(flat.size() - flat.size() % width);
        }
        if (pastHeldStand) {
            // The rows cut past the stored ones are blank.
            const int lastRead = readable ? readable->top() + int(flat.size() / width) - 1 : range->top() - 1;
            const QList<FormulaValue> blank(width);
            stand(flat, blank, qint64(range->bottom()) - lastRead);
        }
        return FormulaArray(std::move(flat), width);
    }
    noteDeletedReference(n);
    const FormulaValue v = value(i);
    if (!v.isArray())
        return FormulaArray(1, 1, v);
    const FormulaArray& array = v.arrayValue();
    if (array.hasTail() && pastHeldStand) {
        if (array.heldRows() * array.columnCount() > FormulaLimits::kMaxHeldElements) {
            raise(m_evaluator.tooLarge().errorValue());
            return out;
        }
        QList<FormulaValue> flat = array.heldValues();
        stand(flat, array.row(array.heldRows()), array.rowCount() - array.heldRows());
        return FormulaArray(std::move(flat), array.columnCount());
    }
    if (array.hasTail() && array.elementCount() > FormulaLimits::kMaxHeldElements) {
        raise(m_evaluator.tooLarge().errorValue());
        return out;
    }
    return array.withoutTail();
}
