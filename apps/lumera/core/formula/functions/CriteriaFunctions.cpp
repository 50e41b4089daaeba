#include "formula/CellResolver.h"
#include "formula/functions/DisplayTextMatcher.h"
#include "formula/functions/FunctionArgs.h"
#include "formula/functions/FunctionFamilies.h"
#include "formatkit/NumberText.h"
#include "formula/RangeMemo.h"
#include "formula/functions/ExactKeyIndex.h"
#include "formula/functions/NumberOrder.h"

#include <algorithm>
#include <iterator>

#include <memory>
#include <vector>

// Counting, adding, averaging and taking extremes of the cells that meet
// criteria such as "apple", "=apple", "<>apple", ">=5" or "<4". Criteria have
// no wildcards: "*" and "?" stand for themselves.

namespace {

// One criteria text, read once per call and then tested against many values.
class Criteria {
public:
    explicit Criteria(const QString& text) {
        static constexpr struct {
            QStringView prefix;
            Op op;
        } kPrefixes[] = {
            {u">=", Op::GreaterEqual}, {u"<=", Op::LessEqual}, {u"<>", Op::NotEqual},
            {u">", Op::Greater},       {u"<", Op::Less},       {u"=", Op::Equal},
        };
        m_rest = text;
        for (const auto& p : kPrefixes) {
            if (text.startsWith(p.prefix)) {
                m_op = p.op;
                m_rest = text.mid(p.prefix.size());
                break;
            }
        }
        m_operand = NumberText::parse(m_rest);
        m_text = DisplayTextMatcher(m_rest, m_op == Op::Plain ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }

    bool matches(const FormulaValue& v) const {
        switch (m_op) {
        case Op::GreaterEqual:
        case Op::LessEqual:
        case Op::Greater:
        case Op::Less:
            return compareNumber(v);
        case Op::NotEqual:
            return !m_text.matches(v);
        case Op::Equal:
        case Op::Plain:
            return m_text.matches(v);
        }
        return false;
    }

    enum class Op { GreaterEqual, LessEqual, NotEqual, Greater, Less, Equal, Plain };
    Op op() const { return m_op; }
    // The text after the operator, and its number when it is one.
    const QString& text() const { return m_rest; }
    const std::optional<double>& operand() const { return m_operand; }

private:

    // Blank cells hold no number and so meet no numeric comparison.
    bool compareNumber(const FormulaValue& v) const {
        if (!m_operand || v.isEmpty())
            return false;
        const auto n = v.asNumber();
        if (!n)
            return false;
        switch (m_op) {
        case Op::GreaterEqual:
            return *n >= *m_operand;
        case Op::LessEqual:
            return *n <= *m_operand;
        case Op::Greater:
            return *n > *m_operand;
        case Op::Less:
            return *n < *m_operand;
        default:
            return false;
        }
    }

    Op m_op = Op::Plain;
    QString m_rest;
    std::optional<double> m_operand;
    DisplayTextMatcher m_text{QString(), Qt::CaseSensitive};
};

Criteria criteriaOf(const FunctionArgs& a, int i) {
    return Criteria(a.value(i).description());
}

// Ascending positions; none stands for every position.
using Positions = std::optional<std::vector<quint32>>;

// The positions of a stable range's values that meet the criteria, through an
// index kept for the range: one per range for equality, one sorted number
// column for comparisons. None when the criteria have no index ("<>" texts)
// or the range was not asked before (one question is answered cheaper by a
// scan than by building an index).
Positions indexedMatches(const FunctionArgs& a, const CellRange& range, const QList<FormulaValue>& values,
                         const Criteria& criteria) {
    RangeMemo* memo = a.resolver().rangeMemo();
    const Criteria::Op op = criteria.op();
    if (!memo || op == Criteria::Op::NotEqual)
        return std::nullopt;
    const bool equality = op == Criteria::Op::Equal || op == Criteria::Op::Plain;
    if (!equality && !criteria.operand())
        return std::vector<quint32>(); // no number to compare with: nothing meets it
    bool first = false;
    memo->findOrBuild<bool>(range, RangeMemo::Kind::Asked, {}, [&]() -> RangeMemo::Sized {
        first = true;
        return {std::make_shared<bool>(true), 0};
    });
    if (first)
        return std::nullopt;
    if (equality) {
        const Qt::CaseSensitivity cs = op == Criteria::Op::Plain ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const auto kind = cs == Qt::CaseSensitive ? RangeMemo::Kind::ExactIndex : RangeMemo::Kind::CaselessIndex;
        const auto index = memo->findOrBuild<ExactKeyIndex>(range, kind, {}, [&]() -> RangeMemo::Sized {
            auto built = std::make_shared<ExactKeyIndex>(values, cs);
            return {built, built->bytes()};
        });
        return index->positions(criteria.text());
    }
    static const QString kForm = QStringLiteral("sorted, no blanks");
    const auto order = memo->findOrBuild<NumberOrder>(range, RangeMemo::Kind::NumberOrder, kForm, [&]() -> RangeMemo::Sized {
        auto built = std::make_shared<NumberOrder>(values, NumberOrder::Form::SortedNoBlank);
        return {built, built->bytes()};
    });
    NumberOrder::Compare compare = NumberOrder::Compare::Greater;
    switch (op) {
    case Criteria::Op::GreaterEqual:
        compare = NumberOrder::Compare::GreaterEqual;
        break;
    case Criteria::Op::Less:
        compare = NumberOrder::Compare::Less;
        break;
    case Criteria::Op::LessEqual:
        compare = NumberOrder::Compare::LessEqual;
        break;
    default:
        break;
    }
    return order->positionsWhere(compare, *criteria.operand());
}

// Positions of a later range past the end of its values: COUNTIFS keeps
// them, the others drop them.
enum class PastEnd { Keep, Drop };

// The positions among `candidates` (within [0, total)) whose value of
// argument i meets the criteria of argument i + 1. A large stable range
// answers through its index while most positions are still candidates; the
// few left after that are tested one by one, so a formula costs what it
// matches.
Positions keepMatching(const FunctionArgs& a, int i, Positions candidates, qsizetype total, PastEnd pastEnd) {
    const Criteria criteria = criteriaOf(a, i + 1);
    std::optional<CellRange> stable;
    const auto values = a.aggregateValues(i, &stable);
    const qsizetype size = values->size();
    const bool keepPast = pastEnd == PastEnd::Keep;
    Positions indexed;
    if (stable && (!candidates || qsizetype(candidates->size()) * 4 >= total))
        indexed = indexedMatches(a, *stable, *values, criteria);
    std::vector<quint32> out;
    if (indexed) {
        for (quint32 p : *indexed) {
            if (p >= total)
                break;
            out.push_back(p);
        }
        for (qsizetype p = size; keepPast && p < total; ++p)
            out.push_back(quint32(p));
        if (!candidates)
            return out;
        std::vector<quint32> both;
        std::set_intersection(out.begin(), out.end(), candidates->begin(), candidates->end(),
                              std::back_inserter(both));
        return both;
    }
    const auto meets = [&](qsizetype p) { return p < size ? criteria.matches((*values)[p]) : keepPast; };
    if (!candidates) {
        for (qsizetype p = 0; p < total; ++p) {
            if (meets(p))
                out.push_back(quint32(p));
        }
        return out;
    }
    for (quint32 p : *candidates) {
        if (meets(p))
            out.push_back(p);
    }
    return out;
}

// A target's number; blank cells and texts that are no number add nothing.
std::optional<double> targetNumber(const FormulaValue& v) {
    return v.isEmpty() ? std::nullopt : v.asNumber();
}

FormulaValue fnCountIf(FunctionArgs& a) {
    const auto values = a.aggregateValues(0);
    return qint64(keepMatching(a, 0, std::nullopt, values->size(), PastEnd::Drop)->size());
}

struct Total {
    double sum = 0;
    qint64 count = 0;
};

// SUMIF and AVERAGEIF: the numbers of the targets (the range itself when no
// third argument) at the positions whose value meets the criteria.
Total conditionalTotal(const FunctionArgs& a) {
    const auto values = a.aggregateValues(0);
    const auto targets = a.count() >= 3 ? a.aggregateValues(2) : values;
    const qsizetype n = std::min(values->size(), targets->size());
    Total t;
    const Positions matches = keepMatching(a, 0, std::nullopt, n, PastEnd::Drop);
    for (quint32 p : *matches) {
        if (const auto x = targetNumber((*targets)[p])) {
            t.sum += *x;
            ++t.count;
        }
    }
    return t;
}

FormulaValue fnSumIf(FunctionArgs& a) {
    return conditionalTotal(a).sum;
}

FormulaValue fnAverageIf(FunctionArgs& a) {
    const Total t = conditionalTotal(a);
    if (t.count == 0)
        return FormulaError::DivisionByZero;
    return t.sum / double(t.count);
}

// A position of a later range past the end of the first keeps its flag.
FormulaValue fnCountIfs(FunctionArgs& a) {
    if (a.count() % 2 != 0)
        return FormulaError::InvalidValue;
    const qsizetype total = a.aggregateValues(0)->size();
    Positions candidates;
    for (int pair = 0; pair < a.count(); pair += 2)
        candidates = keepMatching(a, pair, std::move(candidates), total, PastEnd::Keep);
    return qint64(candidates ? qsizetype(candidates->size()) : total);
}

// The numbers of the first argument at the positions that meet every pair; a
// shorter criteria range removes the positions past its end.
std::optional<QList<double>> matchingTargets(const FunctionArgs& a) {
    if (a.count() % 2 == 0)
        return std::nullopt;
    const auto targets = a.aggregateValues(0);
    Positions candidates;
    for (int pair = 1; pair < a.count(); pair += 2)
        candidates = keepMatching(a, pair, std::move(candidates), targets->size(), PastEnd::Drop);
    QList<double> out;
    const auto add = [&](qsizetype p) {
        if (const auto x = targetNumber((*targets)[p]))
            out.append(*x);
    };
    if (!candidates) {
        for (qsizetype p = 0; p < targets->size(); ++p)
            add(p);
    } else {
        for (quint32 p : *candidates)
            add(p);
    }
    return out;
}

FormulaValue fnSumIfs(FunctionArgs& a) {
    const auto xs = matchingTargets(a);
    if (!xs)
        return FormulaError::InvalidValue;
    double sum = 0;
    for (double x : *xs)
        sum += x;
    return sum;
}

FormulaValue fnAverageIfs(FunctionArgs& a) {
    const auto xs = matchingTargets(a);
    if (!xs)
        return FormulaError::InvalidValue;
    if (xs->isEmpty())
        return FormulaError::DivisionByZero;
    double sum = 0;
    for (double x : *xs)
        sum += x;
    return sum / double(xs->size());
}

FormulaValue fnMaxIfs(FunctionArgs& a) {
    const auto xs = matchingTargets(a);
    if (!xs)
        return FormulaError::InvalidValue;
    return xs->isEmpty() ? 0.0 : *std::max_element(xs->begin(), xs->end());
}

FormulaValue fnMinIfs(FunctionArgs& a) {
    const auto xs = matchingTargets(a);
    if (!xs)
        return FormulaError::InvalidValue;
    return xs->isEmpty() ? 0.0 : *std::min_element(xs->begin(), xs->end());
}

constexpr int kAny = BuiltinFunction::kAnyCount;

constexpr BuiltinFunction kCriteriaFunctions[] = {
    {u"COUNTIF", 2, 2, fnCountIf},     {u"SUMIF", 2, 3, fnSumIf},
    {u"AVERAGEIF", 2, 3, fnAverageIf}, {u"COUNTIFS", 2, kAny, fnCountIfs},
    {u"SUMIFS", 3, kAny, fnSumIfs},    {u"AVERAGEIFS", 3, kAny, fnAverageIfs},
    {u"MAXIFS", 3, kAny, fnMaxIfs},    {u"MINIFS", 3, kAny, fnMinIfs},
};

} // namespace

std::span<const BuiltinFunction> criteriaFunctions() {
    return kCriteriaFunctions;
}
