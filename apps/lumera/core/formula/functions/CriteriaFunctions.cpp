#include "formula/CellResolver.h"
#include "formula/functions/DisplayTextMatcher.h"
#include "formula/functions/FunctionArgs.h"
#include "formula/functions/FunctionFamilies.h"
#include "formatkit/NumberText.h"
#include "formula/RangeMemo.h"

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

private:
    enum class Op { GreaterEqual, LessEqual, NotEqual, Greater, Less, Equal, Plain };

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

using MatchFlags = std::vector<bool>;

// The positions among `candidates` whose value of argument i meets the
// criteria of argument i + 1. Over a large stable range, when most positions
// are still candidates, the answer for every position is remembered per
// criteria text, so many formulas asking the same question of one table test
// it once.
QList<qsizetype> keepMatching(const FunctionArgs& a, int i, QList<qsizetype> candidates, qsizetype total) {
    const QString criteriaText = a.value(i + 1).description();
    RangeMemo* memo = a.resolver().rangeMemo();
    std::optional<CellRange> range;
    std::shared_ptr<const QList<FormulaValue>> stable;
    if (memo && a.has(i) && a.node(i).kind() != FormulaNode::Kind::CellRef) {
        range = a.reference(i);
        if (range)
            stable = a.stableValues(*range);
    }
    std::shared_ptr<const MatchFlags> flags;
    if (stable) {
        flags = memo->find<MatchFlags>(*range, RangeMemo::Kind::CriteriaMatch, criteriaText);
        if (!flags && candidates.size() * 4 >= total) {
            const Criteria criteria(criteriaText);
            auto all = std::make_shared<MatchFlags>(size_t(stable->size()));
            for (qsizetype k = 0; k < stable->size(); ++k)
                (*all)[size_t(k)] = criteria.matches((*stable)[k]);
            memo->store(*range, RangeMemo::Kind::CriteriaMatch, all, criteriaText);
            flags = std::move(all);
        }
    }
    qsizetype kept = 0;
    if (flags) {
        const qsizetype n = qsizetype(flags->size());
        for (qsizetype k : std::as_const(candidates)) {
            if (k < n && (*flags)[size_t(k)])
                candidates[kept++] = k;
        }
    } else {
        const QList<FormulaValue> values = stable ? *stable : a.values(i);
        const Criteria criteria(criteriaText);
        for (qsizetype k : std::as_const(candidates)) {
            if (k < values.size() && criteria.matches(values[k]))
                candidates[kept++] = k;
        }
    }
    candidates.resize(kept);
    return candidates;
}

// A target's number; blank cells and texts that are no number add nothing.
std::optional<double> targetNumber(const FormulaValue& v) {
    return v.isEmpty() ? std::nullopt : v.asNumber();
}

FormulaValue fnCountIf(FunctionArgs& a) {
    const QList<FormulaValue> values = a.values(0);
    const Criteria criteria = criteriaOf(a, 1);
    qint64 n = 0;
    for (const FormulaValue& v : values) {
        if (criteria.matches(v))
            ++n;
    }
    return n;
}

struct Total {
    double sum = 0;
    qint64 count = 0;
};

// SUMIF and AVERAGEIF: the numbers of the targets (the range itself when no
// third argument) at the positions whose value meets the criteria.
Total conditionalTotal(const FunctionArgs& a) {
    const QList<FormulaValue> values = a.values(0);
    const Criteria criteria = criteriaOf(a, 1);
    const QList<FormulaValue> targets = a.count() >= 3 ? a.values(2) : values;
    Total t;
    const qsizetype n = std::min(values.size(), targets.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (!criteria.matches(values[i]))
            continue;
        if (const auto x = targetNumber(targets[i])) {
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
    const QList<FormulaValue> first = a.values(0);
    QList<bool> flags(first.size(), true);
    for (int pair = 0; pair < a.count(); pair += 2) {
        const QList<FormulaValue> values = pair == 0 ? first : a.values(pair);
        const Criteria criteria = criteriaOf(a, pair + 1);
        const qsizetype n = std::min(values.size(), flags.size());
        for (qsizetype i = 0; i < n; ++i) {
            if (flags[i] && !criteria.matches(values[i]))
                flags[i] = false;
        }
    }
    return qint64(flags.count(true));
}

// The numbers of the first argument at the positions that meet every pair; a
// shorter criteria range removes the positions past its end.
std::optional<QList<double>> matchingTargets(const FunctionArgs& a) {
    if (a.count() % 2 == 0)
        return std::nullopt;
    const QList<FormulaValue> targets = a.values(0);
    QList<qsizetype> candidates(targets.size());
    for (qsizetype i = 0; i < candidates.size(); ++i)
        candidates[i] = i;
    for (int pair = 1; pair < a.count(); pair += 2)
        candidates = keepMatching(a, pair, std::move(candidates), targets.size());
    QList<double> out;
    for (qsizetype i : std::as_const(candidates)) {
        if (const auto x = targetNumber(targets[i]))
            out.append(*x);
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
