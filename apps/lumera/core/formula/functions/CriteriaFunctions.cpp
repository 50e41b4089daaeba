#include "formatkit/NumberText.h"
#include "formula/CellResolver.h"
#include "formula/FormulaEvaluator.h"
#include "formula/functions/CompensatedSum.h"
#include "formula/functions/DisplayTextMatcher.h"
#include "formula/functions/ExactKeyIndex.h"
#include "formula/functions/FunctionArgs.h"
#include "formula/functions/FunctionFamilies.h"
#include "formula/functions/NumberOrder.h"
#include "formula/functions/RunningPrefix.h"
#include "formula/RangeMemo.h"
#include "model/DecimalRounding.h"
#include "model/TextUnits.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include <memory>
#include <mutex>
#include <span>
#include <vector>

// Counting, adding, averaging and taking extremes of the cells that meet
// criteria such as "apple", "=apple", "<>apple", ">=5" or "<4". Criteria have
// no wildcards: "*" and "?" stand for themselves.

namespace {

// One criteria text, read once per call and then tested against many values.
class Criteria {
public:
    explicit Criteria(const QString& text) {
        m_source = text;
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
        // A number may stand between blanks ("> 3", " 4 ").
        m_text = DisplayTextMatcher::criterion(m_rest, Qt::CaseInsensitive);
        m_operand = m_text.number();
        if (const QStringView trimmed = TextUnits::trimBlanks(m_rest); m_operand && trimmed.size() != m_rest.size()) {
            m_rest = trimmed.toString();
            m_text = DisplayTextMatcher::criterion(m_rest, Qt::CaseInsensitive);
        }
    }

    bool matches(const ValueView& v) const {
        switch (m_op) {
        case Op::GreaterEqual:
        case Op::LessEqual:
        case Op::Greater:
        case Op::Less:
            return compareNumber(v);
        // "=" alone is met by blank cells only, "<>" alone by every other
        // value (an empty text included); a plain empty criteria by both.
        case Op::NotEqual:
            return m_rest.isEmpty() ? !v.isEmpty() : !m_text.matches(v);
        case Op::Equal:
            return m_rest.isEmpty() ? v.isEmpty() : m_text.matches(v);
        case Op::Plain:
            return m_text.matches(v);
        }
        return false;
    }
    bool matches(const FormulaValue& v) const { return matches(ValueView(v)); }

    enum class Op { GreaterEqual, LessEqual, NotEqual, Greater, Less, Equal, Plain };
    Op op() const { return m_op; }
    // The whole criteria text.
    const QString& source() const { return m_source; }
    // The text after the operator, and its number when it is one.
    const QString& text() const { return m_rest; }
    const std::optional<double>& operand() const { return m_operand; }
    const DisplayTextMatcher& matcher() const { return m_text; }

private:

    // Only numbers and logical values meet a numeric comparison: not blank
    // cells, nor texts, even those that read as numbers. Numbers compare at
    // 15 significant digits. A comparison with a text is met by texts only,
    // in order without regard to case (">=m").
    bool compareNumber(const ValueView& v) const {
        int c = 0;
        if (m_operand) {
            if (v.type() != FormulaValue::Type::Number && v.type() != FormulaValue::Type::Bool)
                return false;
            const auto n = v.asNumber();
            if (!n || std::isnan(*n))
                return false;
            c = DecimalRounding::compare(*n, *m_operand);
        } else {
            if (v.type() != FormulaValue::Type::Text)
                return false;
            c = TextUnits::compareIgnoringCase(v.textValue(), m_rest);
        }
        switch (m_op) {
        case Op::GreaterEqual:
            return c >= 0;
        case Op::LessEqual:
            return c <= 0;
        case Op::Greater:
            return c > 0;
        case Op::Less:
            return c < 0;
        default:
            return false;
        }
    }

    Op m_op = Op::Plain;
    QString m_source;
    QString m_rest;
    std::optional<double> m_operand;
    DisplayTextMatcher m_text = DisplayTextMatcher::criterion(QString(), Qt::CaseInsensitive);
};

// A blank criterion cell stands for 0; an error as the criterion is the
// call's answer, as in the lookups.
Criteria criteriaOf(const FunctionArgs& a, int i) {
    const FormulaValue v = a.value(i);
    // A range of criteria in a formula of one cell, outside its rows, an
    // expression reading one there (">"&A1:A4) and a range of sheets meet no
    // criterion: the call is #VALUE!, as in other programs.
    if (v.isError() && !a.isMissing(i) && a.node(i).kind() == FormulaNode::Kind::SheetSpan) {
        a.raise(FormulaError::InvalidValue);
    } else if (v.isError() && !a.isMissing(i) && !a.evaluator().elementWise()) {
        const std::optional<CellRange> range = a.reference(i);
        if (range ? !a.evaluator().cellAtFormula(*range) : a.evaluator().readsOutsideRows(a.node(i)))
            a.raise(FormulaError::InvalidValue);
    }
    if (v.isError())
        a.raise(v.errorValue());
    return Criteria(v.isEmpty() ? QStringLiteral("0") : v.description());
}

// Whether the range was asked for in this way before in the calculation;
// notes that it now was. A range read only once is read in place, cheaper
// than building what later questions would share.
const QString kCriteria = QStringLiteral("criteria");
const QString kValues = QStringLiteral("values");
bool askedBefore(const FunctionArgs& a, const CellRange& range, const QString& use) {
    bool first = false;
    a.resolver().rangeMemo()->findOrBuild<bool>(range, RangeMemo::Kind::Asked, use, [&]() -> RangeMemo::Sized {
        first = true;
        return {std::make_shared<bool>(true), 0};
    });
    return !first;
}

// Ascending positions; none stands for every position.
using Positions = std::optional<std::vector<quint32>>;

// The positions of a stable range's values that meet the criteria, and how
// many values the range holds, through an index kept for the range: one per
// range for equality, one sorted number column for comparisons. None when the
// criteria have no index ("<>" texts, "=" alone) or the range was not asked
// before (one question is answered cheaper by a scan than by building an
// index).
struct Indexed {
    std::vector<quint32> positions;
    qsizetype size = 0;
};
std::optional<Indexed> indexedMatches(const FunctionArgs& a, const CellRange& range, const Criteria& criteria) {
    RangeMemo* memo = a.resolver().rangeMemo();
    const Criteria::Op op = criteria.op();
    if (!memo || op == Criteria::Op::NotEqual || (op == Criteria::Op::Equal && criteria.text().isEmpty()))
        return std::nullopt;
    const bool equality = op == Criteria::Op::Equal || op == Criteria::Op::Plain;
    if (!equality && !criteria.operand())
        return std::nullopt; // texts compared in order: a scan
    if (!askedBefore(a, range, kCriteria))
        return std::nullopt;
    if (equality) {
        const auto index = ExactKeyIndex::kept(a.resolver(), range, Qt::CaseInsensitive);
        return Indexed{index->positions(criteria.matcher()), index->size()};
    }
    const auto order = NumberOrder::kept(a.resolver(), range, NumberOrder::Form::ForCriteria);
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
    return Indexed{order->positionsWhere(compare, *criteria.operand()), order->size()};
}

// Reads the values of `source` in place, in order, each with its position;
// how many values the source holds.
template <typename Visit>
qsizetype valuePass(const FunctionArgs& a, const FunctionArgs::AggregateSource& source, Visit&& visit) {
    qsizetype p = 0;
    return a.visitValues(source, [&](const ValueView& v) { visit(p++, v); });
}

// Criteria taken element by element from an array ask one question per
// element, each a pass over its ranges: a long run of them ends once the
// calculation is asked to stop.
template <FunctionBody Body, int First, int Step> FormulaValue overCriteria(FunctionArgs& a) {
    return a.overElements(Body, First, Step);
}

// Positions of a later range past the end of its values: COUNTIFS keeps
// them, the others drop them.
enum class PastEnd { Keep, Drop };

constexpr qsizetype kNoLimit = std::numeric_limits<qsizetype>::max();

// The positions meeting the criteria, and how many values the range holds.
struct Matches {
    std::vector<quint32> positions;
    qsizetype size = 0;
};

// The positions among `candidates` (within [0, limit)) whose value of
// `source` (argument i) meets the criteria of argument i + 1. A large stable range
// answers through its index while most positions are still candidates, and
// the few left after that are tested one by one in the values kept for it
// (once it was read before); any other range is read cell by cell in place,
// so no value is built per cell.
Matches keepMatching(const FunctionArgs& a, int i, const FunctionArgs::AggregateSource& source,
                     const Positions& candidates, qsizetype limit, PastEnd pastEnd) {
    // Criteria search one sheet, as other programs' do.
    if (source.severalSheets)
        a.raise(FormulaError::InvalidValue);
    const Criteria criteria = criteriaOf(a, i + 1);
    const bool keepPast = pastEnd == PastEnd::Keep;
    Matches out;
    const auto addPastEnd = [&] {
        if (!keepPast)
            return;
        if (!candidates) {
            for (qsizetype p = out.size; p < limit; ++p)
                out.positions.push_back(quint32(p));
            return;
        }
        for (auto it = std::lower_bound(candidates->begin(), candidates->end(), quint32(out.size));
             it != candidates->end(); ++it)
            out.positions.push_back(*it);
    };
    // A whole column's rows past the stored ones (blanks, or an array's
    // tail), after the values read: each column of the row they read as
    // matches or not for all of them.
    std::vector<char> pastMatches(size_t(source.pastRow.size()));
    bool anyPastMatches = false;
    for (qsizetype c = 0; source.pastRows > 0 && c < source.pastRow.size(); ++c) {
        pastMatches[size_t(c)] = criteria.matches(ValueView(source.pastRow[c]));
        anyPastMatches = anyPastMatches || pastMatches[size_t(c)];
    }
    const auto pastMatch = [&](qsizetype i) { return pastMatches[size_t(i % source.pastRow.size())] != 0; };
    const auto addBlanksPast = [&] {
        const qsizetype from = out.size, to = out.size + qsizetype(source.pastCount());
        if (anyPastMatches && !candidates) {
            for (qsizetype p = from; p < std::min(to, limit); ++p) {
                if (pastMatch(p - from))
                    out.positions.push_back(quint32(p));
            }
        } else if (anyPastMatches) {
            for (auto it = std::lower_bound(candidates->begin(), candidates->end(), quint32(from));
                 it != candidates->end() && qsizetype(*it) < to; ++it) {
                if (pastMatch(qsizetype(*it) - from))
                    out.positions.push_back(*it);
            }
        }
        out.size = to;
    };
    const bool stable = source.range && a.isStableRange(*source.range);
    if (stable && (!candidates || qsizetype(candidates->size()) * 4 >= limit)) {
        if (auto indexed = indexedMatches(a, *source.range, criteria)) {
            out.size = indexed->size;
            for (quint32 p : indexed->positions) {
                if (p >= limit)
                    break;
                out.positions.push_back(p);
            }
            addBlanksPast();
            addPastEnd();
            if (!candidates)
                return out;
            std::vector<quint32> both;
            std::set_intersection(out.positions.begin(), out.positions.end(), candidates->begin(),
                                  candidates->end(), std::back_inserter(both));
            out.positions = std::move(both);
            return out;
        }
    }
    if (stable && candidates && askedBefore(a, *source.range, kValues)) {
        const auto values = a.stableValues(*source.range);
        const qsizetype read = values->size();
        out.size = read + qsizetype(source.pastCount());
        for (quint32 p : *candidates) {
            if (p < read ? criteria.matches((*values)[p]) : p < out.size ? pastMatch(p - read) : keepPast)
                out.positions.push_back(p);
        }
        return out;
    }
    if (!candidates) {
        out.size = valuePass(a, source, [&](qsizetype p, const ValueView& v) {
            if (p < limit && criteria.matches(v))
                out.positions.push_back(quint32(p));
        });
    } else {
        auto next = candidates->begin();
        out.size = valuePass(a, source, [&](qsizetype p, const ValueView& v) {
            if (next != candidates->end() && *next == p) {
                if (criteria.matches(v))
                    out.positions.push_back(quint32(p));
                ++next;
            }
        });
    }
    addBlanksPast();
    addPastEnd();
    return out;
}

// A target's number: numbers and logical values add, blank cells and texts
// nothing. An error among the targets is the answer: the first one met is
// kept.
struct Targets {
    QList<double> numbers;
    std::optional<FormulaValue> error;

    template <typename Value> void add(const Value& v) {
        if (v.type() == FormulaValue::Type::Error) {
            if (!error)
                error = v.toValue();
            return;
        }
        // Texts add nothing, though they read as numbers.
        if (v.type() == FormulaValue::Type::Number || v.type() == FormulaValue::Type::Bool)
            numbers.append(*v.asNumber());
    }
};

// The numbers of the source at the ascending positions (none: every
// position); positions past its end add nothing.
Targets targetNumbers(const FunctionArgs& a, const FunctionArgs::AggregateSource& source,
                      const Positions& positions) {
    Targets out;
    if (source.severalSheets)
        a.raise(FormulaError::InvalidValue);
    // A stable range read before keeps its values: a formula matching few of
    // them reads only those. Read once, it is cheaper read in place.
    if (positions && source.range && a.isStableRange(*source.range) && askedBefore(a, *source.range, kValues)) {
        const auto values = a.stableValues(*source.range);
        for (quint32 p : *positions) {
            if (p >= values->size())
                break;
            out.add(ValueView((*values)[p]));
        }
        return out;
    }
    auto next = positions ? positions->begin() : std::vector<quint32>::const_iterator();
    const qsizetype read = valuePass(a, source, [&](qsizetype p, const ValueView& v) {
        if (positions) {
            if (next == positions->end() || *next != p)
                return;
            ++next;
        }
        out.add(v);
    });
    // The rows past the read ones: an array's tail adds its numbers there,
    // a whole column's blank rows nothing.
    if (source.pastRows > 0 && !source.range) {
        if (!positions) {
            for (qint64 r = 0; r < source.pastRows; ++r) {
                for (const FormulaValue& v : source.pastRow)
                    out.add(ValueView(v));
            }
        }
        for (; positions && next != positions->end() && qint64(*next) - read < source.pastCount(); ++next)
            out.add(ValueView(source.pastAt(qint64(*next) - read)));
    }
    return out;
}

// A range or sum range left empty ("SUMIF(r,c,)") is no range.
bool rangeLeftEmpty(const FunctionArgs& a, int first, int step) {
    for (int i = first; i < a.count(); i += step) {
        if (a.isMissing(i))
            return true;
    }
    return false;
}

// COUNTIF(S), SUMIF(S) and AVERAGEIF(S) over ranges that grow from formula
// to formula with the same criteria (COUNTIF($A$2:A2,">0") filled down): what
// the criteria met and the targets there added, kept for the ranges' corners,
// as keepMatching() and targetNumbers() find them.
struct RunningTargets {
    CompensatedSum sum; // the numbers of the targets at the positions met
    qint64 count = 0;   // the positions met, or with targets the numbers there
};

// Ranges growing from one corner whose criteria include keys that change
// from formula to formula (COUNTIF($D$2:D2,D2), SUMIFS($F$2:F2,$D$2:D2,D2,
// $E$2:E2,">100") filled down, the nth occurrence and the running total per
// key): for each set of keys met, the steps that match them and the other
// criteria, with what the targets add up to after each, kept for the
// corner and the other criteria. A formula finds its step among those of its
// keys by halving, so every formula costs what its key's rows cost once,
// and no prefix is kept per key over every row. Built as far as every line
// holds cells that cannot change during the calculation (values, and blanks
// nothing will spill into).
struct KeyedRun {
    std::vector<quint32> steps;          // ascending
    std::vector<RunningTargets> states;  // after each step
    qsizetype firstError = -1;           // the step (index in steps) of the first target error
    FormulaError error;
};

class KeyedRuns {
public:
    KeyedRuns(std::vector<RunningLine> lines, qint64 extent) : m_lines(std::move(lines)), m_extent(extent) {}

    // The run of the keys (criteria at `keys`, the rest fixed) for a formula
    // reading up to step `last`; none to read directly: the first question
    // about the corner, or cells that may change up to `last`.
    std::shared_ptr<const KeyedRun> runOf(const CellResolver& cells, const std::vector<Criteria>& criteria,
                                          const std::vector<char>& keys, const QString& keyText, bool targets,
                                          qint64 last) const {
        if (m_asks.load(std::memory_order_relaxed) == 0 && m_asks.fetch_add(1) == 0)
            return nullptr;
        std::lock_guard locker(m_lock);
        if (!m_prepared)
            prepare(cells);
        if (last >= m_stable)
            return nullptr;
        auto& run = m_runs[keyText];
        if (!run)
            run = build(cells, criteria, keys, targets);
        return run;
    }

    // What it takes in memory at most: a step and a state per row, and the index.
    qint64 bytes() const { return m_extent * qint64(sizeof(quint32) + sizeof(RunningTargets) + 16); }

private:
    // Under the lock: how far every line is stable, and the index of the
    // first key's line over that stretch.
    void prepare(const CellResolver& cells) const {
        m_prepared = true;
        m_stable = m_extent;
        for (const RunningLine& line : m_lines)
            m_stable = line.settledUntil(cells, 0, m_stable);
    }

    std::shared_ptr<const KeyedRun> build(const CellResolver& cells, const std::vector<Criteria>& criteria,
                                          const std::vector<char>& keys, bool targets) const {
        // The first key's line is indexed; the other criteria are tested
        // at the steps it finds.
        const size_t first = size_t(std::find(keys.begin(), keys.end(), 1) - keys.begin());
        if (!m_index)
            m_index = std::make_unique<ExactKeyIndex>(cells, m_lines[first].steps(0, m_stable), Qt::CaseInsensitive);
        auto run = std::make_shared<KeyedRun>();
        const auto valueAt = [&](size_t line, quint32 step) {
            const RunningLine& l = m_lines[line];
            return cells.cellValue(l.across ? CellRef{l.left + int(step), l.top, l.sheet}
                                            : CellRef{l.left, l.top + int(step), l.sheet});
        };
        RunningTargets running;
        for (const quint32 step : m_index->positions(criteria[first].matcher())) {
            bool met = true;
            for (size_t k = 0; k < criteria.size() && met; ++k) {
                if (k != first)
                    met = criteria[k].matches(valueAt(k, step));
            }
            if (!met)
                continue;
            if (!targets) {
                ++running.count;
            } else {
                const FormulaValue v = valueAt(m_lines.size() - 1, step);
                if (v.isError()) {
                    if (run->firstError < 0) {
                        run->firstError = qsizetype(run->steps.size());
                        run->error = v.errorValue();
                    }
                } else if (v.type() == FormulaValue::Type::Number || v.type() == FormulaValue::Type::Bool) {
                    running.sum.add(*v.asNumber());
                    ++running.count;
                }
            }
            run->steps.push_back(step);
            run->states.push_back(running);
        }
        return run;
    }

    std::vector<RunningLine> m_lines; // the criteria lines, then the targets' if any
    qint64 m_extent;
    mutable std::mutex m_lock;
    mutable std::atomic<int> m_asks{0};
    mutable bool m_prepared = false;
    mutable qint64 m_stable = 0; // steps stable on every line
    mutable std::unique_ptr<const ExactKeyIndex> m_index;
    mutable QHash<QString, std::shared_ptr<const KeyedRun>> m_runs;
};

// What a KeyedRuns answers for the call, when its criteria include an
// equality one: none to go on another way.
std::optional<RunningPrefix<RunningTargets>::Answer> keyedMatches(FunctionArgs& a,
                                                                  std::span<const CellRange> ranges,
                                                                  const std::vector<Criteria>& criteria,
                                                                  bool targets) {
    std::vector<char> keys(criteria.size(), 0);
    QString fixed = targets ? QStringLiteral("keyed targets") : QStringLiteral("keyed matches");
    QString keyText;
    bool any = false;
    for (size_t k = 0; k < criteria.size(); ++k) {
        const Criteria& c = criteria[k];
        const bool key = c.op() == Criteria::Op::Plain || (c.op() == Criteria::Op::Equal && !c.text().isEmpty());
        keys[k] = key ? 1 : 0;
        any = any || key;
        // The keys name the run; the other criteria, and where the keys
        // stand among them, name the runs kept for the corner.
        const QString text = u':' + QString::number(c.source().size()) + u':' + c.source();
        if (key) {
            keyText += text;
            fixed += QStringLiteral(":key");
        } else {
            fixed += text;
        }
    }
    if (!any)
        return std::nullopt;
    // Keyed lines are read down a column each.
    for (const CellRange& range : ranges) {
        if (range.columnCount() != 1 || range.rowCount() < 2)
            return std::nullopt;
    }
    const CellResolver& cells = a.resolver();
    std::optional<RunningPrefixCore::Reach> reach = RunningPrefixCore::reachOf(cells, ranges, fixed);
    if (!reach)
        return std::nullopt;
    RangeMemo* memo = cells.rangeMemo();
    const auto kept = memo->findOrBuild<KeyedRuns>(reach->key, RangeMemo::Kind::Running, reach->detail,
                                                   [&]() -> RangeMemo::Sized {
                                                       auto made = std::make_shared<KeyedRuns>(
                                                           std::move(reach->lines), reach->extent);
                                                       return {made, made->bytes()};
                                                   });
    if (!kept)
        return std::nullopt;
    const std::shared_ptr<const KeyedRun> run = kept->runOf(cells, criteria, keys, keyText, targets, reach->last);
    if (!run)
        return std::nullopt;
    const auto end = std::upper_bound(run->steps.begin(), run->steps.end(), quint32(reach->last));
    const qsizetype n = end - run->steps.begin();
    RunningPrefix<RunningTargets>::Answer answer{n > 0 ? run->states[size_t(n - 1)] : RunningTargets{}, std::nullopt};
    if (run->firstError >= 0 && run->firstError < n)
        answer.error = run->error;
    return answer;
}

// The criteria ranges are the arguments at `pairs`, each followed by its
// criteria; `targets` is the argument whose numbers are added (-1: none).
// None when the call is to be read directly.
std::optional<RunningPrefix<RunningTargets>::Answer> runningMatches(FunctionArgs& a, const QList<int>& pairs,
                                                                    int targets) {
    // Criteria taken element by element ask once per element: read directly.
    if (a.perElement() || !a.resolver().rangeMemo())
        return std::nullopt;
    QVarLengthArray<CellRange, 4> ranges;
    for (const int i : pairs) {
        if (const std::optional<CellRange> range = a.writtenRange(i))
            ranges.append(*range);
        else
            return std::nullopt;
    }
    if (targets >= 0) {
        if (const std::optional<CellRange> range = a.writtenRange(targets))
            ranges.append(*range);
        else
            return std::nullopt;
    }
    if (ranges.front().cellCount() < RunningPrefixCore::kMinimumCells)
        return std::nullopt;
    std::vector<Criteria> criteria;
    QString what = targets >= 0 ? QStringLiteral("targets") : QStringLiteral("matches");
    for (const int i : pairs) {
        criteria.push_back(criteriaOf(a, i + 1));
        // A long criterion (a cell's long text) would be copied into the key
        // and compared for every formula: read directly, where a text that
        // cells share is compared once.
        if (criteria.back().source().size() >= TextUnits::kLongText)
            return std::nullopt;
        what += u':' + QString::number(criteria.back().source().size()) + u':' + criteria.back().source();
    }
    // Criteria that are the call's error: read directly, which answers it.
    if (a.forcedError())
        return std::nullopt;
    if (auto keyed = keyedMatches(a, {ranges.constData(), size_t(ranges.size())}, criteria, targets >= 0))
        return keyed;
    using Prefix = RunningPrefix<RunningTargets>;
    return Prefix::answer(
        a.resolver(), {ranges.constData(), size_t(ranges.size())}, what,
        [&](const CellResolver& cells, const std::vector<RunningLine>& lines, qint64 from, qint64 to,
            RunningTargets& running, std::vector<RunningTargets>& out, const auto& noteError) {
            const RunningLine& first = lines.front();
            const qint64 perStep = first.across ? 1 : first.width;
            std::vector<char> met(size_t((to - from) * perStep), 1);
            for (size_t k = 0; k < criteria.size(); ++k) {
                size_t p = 0;
                cells.visitValues(lines[k].steps(from, to), [&](const ValueView& v) {
                    if (met[p] && !criteria[k].matches(v))
                        met[p] = 0;
                    ++p;
                });
            }
            if (targets < 0) {
                for (size_t p = 0; p < met.size(); ++p) {
                    running.count += met[p];
                    if ((qint64(p) + 1) % perStep == 0)
                        out.push_back(running);
                }
                return;
            }
            size_t p = 0;
            lines.back().read(cells, from, to, running, out,
                              [&](RunningTargets& s, const ValueView& v, qint64 step) {
                                  if (met[p++]) {
                                      if (v.type() == FormulaValue::Type::Error)
                                          noteError(step, v.toValue().errorValue());
                                      else if (v.type() == FormulaValue::Type::Number ||
                                               v.type() == FormulaValue::Type::Bool) {
                                          s.sum.add(v.numberValue());
                                          ++s.count;
                                      }
                                  }
                              });
        });
}

// SUMIF(S) from what runningMatches() kept; AVERAGEIF(S) with `mean`.
std::optional<FormulaValue> runningTotal(FunctionArgs& a, const QList<int>& pairs, int targets, bool mean) {
    const auto found = runningMatches(a, pairs, targets);
    if (!found)
        return std::nullopt;
    if (found->error)
        return FormulaValue(*found->error);
    if (!mean)
        return FormulaValue(found->state.sum.result());
    if (found->state.count == 0)
        return FormulaValue(FormulaError::DivisionByZero);
    return FormulaValue(found->state.sum.result() / double(found->state.count));
}

FormulaValue fnCountIf(FunctionArgs& a) {
    if (rangeLeftEmpty(a, 0, 2))
        return FormulaError::InvalidValue;
    if (const auto running = runningMatches(a, {0}, -1))
        return running->state.count;
    return qint64(keepMatching(a, 0, a.aggregateSource(0), std::nullopt, kNoLimit, PastEnd::Drop).positions.size());
}

// SUMIF and AVERAGEIF: the numbers of the targets (the range itself when no
// third argument) at the positions whose value meets the criteria; a
// position past the end of either adds nothing.
Targets conditionalTargets(const FunctionArgs& a) {
    if (a.isMissing(0) || a.isMissing(2))
        return Targets{{}, FormulaValue(FormulaError::InvalidValue)};
    const FunctionArgs::AggregateSource values = a.aggregateSource(0);
    const FunctionArgs::AggregateSource targets = a.count() >= 3 ? a.aggregateSource(2) : values;
    const Matches matches = keepMatching(a, 0, values, std::nullopt, kNoLimit, PastEnd::Drop);
    return targetNumbers(a, targets, matches.positions);
}

FormulaValue fnSumIf(FunctionArgs& a) {
    if (!a.isMissing(0) && !a.isMissing(2)) {
        if (auto running = runningTotal(a, {0}, a.count() >= 3 ? 2 : 0, false))
            return *running;
    }
    const Targets targets = conditionalTargets(a);
    return targets.error ? *targets.error : FormulaValue(CompensatedSum::total(targets.numbers));
}

FormulaValue fnAverageIf(FunctionArgs& a) {
    if (!a.isMissing(0) && !a.isMissing(2)) {
        if (auto running = runningTotal(a, {0}, a.count() >= 3 ? 2 : 0, true))
            return *running;
    }
    const Targets targets = conditionalTargets(a);
    if (targets.error)
        return *targets.error;
    const QList<double>& xs = targets.numbers;
    if (xs.isEmpty())
        return FormulaError::DivisionByZero;
    return CompensatedSum::mean(xs);
}

// The rows and columns of a range argument (a whole column's rows past the
// stored ones included); any other argument is a column of its values, the
// tail of an array computed over whole columns included.
std::pair<qint64, qint64> extentOf(const FunctionArgs& a, int i, const FunctionArgs::AggregateSource& source) {
    if (const auto areas = a.areas(i); areas && areas->size() == 1)
        return {areas->front().rowCount(), areas->front().columnCount()};
    return {qint64(source.values.size()) + source.pastCount(), 1};
}

// The sources of the arguments at `positions`: #VALUE! unless all have the
// shape of the first, as other programs ask of the ranges of COUNTIFS,
// SUMIFS and the like (a range dragged one row short is an error, not a
// total over the rows it shares).
ArgResult<QList<FunctionArgs::AggregateSource>> sameShapedSources(const FunctionArgs& a,
                                                                   const QList<int>& positions) {
    QList<FunctionArgs::AggregateSource> sources;
    std::pair<qint64, qint64> shape;
    for (const int i : positions) {
        sources.append(a.aggregateSource(i));
        const auto extent = extentOf(a, i, sources.back());
        if (sources.size() == 1)
            shape = extent;
        else if (extent != shape)
            return FormulaError::InvalidValue;
    }
    return sources;
}

// The criteria ranges of COUNTIFS (0, 2, 4, ...) or, after the targets, of
// SUMIFS and the like (0, 1, 3, 5, ...).
QList<int> rangePositions(const FunctionArgs& a, bool targetsFirst) {
    QList<int> positions;
    if (targetsFirst)
        positions.append(0);
    for (int i = targetsFirst ? 1 : 0; i < a.count(); i += 2)
        positions.append(i);
    return positions;
}

FormulaValue fnCountIfs(FunctionArgs& a) {
    if (a.count() % 2 != 0 || rangeLeftEmpty(a, 0, 2))
        return FormulaError::InvalidValue;
    if (const auto running = runningMatches(a, rangePositions(a, false), -1))
        return running->state.count;
    const auto sources = sameShapedSources(a, rangePositions(a, false));
    if (!sources)
        return sources.error();
    Matches first = keepMatching(a, 0, (*sources)[0], std::nullopt, kNoLimit, PastEnd::Drop);
    const qsizetype total = first.size;
    Positions candidates = std::move(first.positions);
    for (int pair = 2; pair < a.count(); pair += 2)
        candidates = keepMatching(a, pair, (*sources)[pair / 2], candidates, total, PastEnd::Keep).positions;
    return qint64(candidates->size());
}

// The numbers of the first argument at the positions that meet every pair.
ArgResult<QList<double>> matchingTargets(const FunctionArgs& a) {
    if (a.count() % 2 == 0 || a.isMissing(0) || rangeLeftEmpty(a, 1, 2))
        return FormulaError::InvalidValue;
    // The targets, then each criteria range.
    const auto shaped = sameShapedSources(a, rangePositions(a, true));
    if (!shaped)
        return shaped.error();
    const QList<FunctionArgs::AggregateSource>& sources = *shaped;
    const FunctionArgs::AggregateSource& targets = sources[0];
    // Positions past the targets' end are dropped when their numbers are
    // read; the range's size only tells when an index pays.
    const qsizetype limit = targets.range ? qsizetype(targets.range->cellCount())
                                          : targets.values.size() + qsizetype(targets.pastCount());
    Positions candidates;
    for (int pair = 1; pair < a.count(); pair += 2)
        candidates = keepMatching(a, pair, sources[(pair + 1) / 2], candidates, limit, PastEnd::Drop).positions;
    Targets found = targetNumbers(a, targets, candidates);
    if (found.error)
        return found.error->errorValue();
    return std::move(found.numbers);
}

FormulaValue fnSumIfs(FunctionArgs& a) {
    if (a.count() % 2 != 0 && !a.isMissing(0) && !rangeLeftEmpty(a, 1, 2)) {
        if (auto running = runningTotal(a, rangePositions(a, true).mid(1), 0, false))
            return *running;
    }
    const auto xs = matchingTargets(a);
    if (!xs)
        return xs.error();
    return CompensatedSum::total(*xs);
}

FormulaValue fnAverageIfs(FunctionArgs& a) {
    if (a.count() % 2 != 0 && !a.isMissing(0) && !rangeLeftEmpty(a, 1, 2)) {
        if (auto running = runningTotal(a, rangePositions(a, true).mid(1), 0, true))
            return *running;
    }
    const auto xs = matchingTargets(a);
    if (!xs)
        return xs.error();
    if ((*xs).isEmpty())
        return FormulaError::DivisionByZero;
    return CompensatedSum::mean(*xs);
}

FormulaValue fnMaxIfs(FunctionArgs& a) {
    const auto xs = matchingTargets(a);
    if (!xs)
        return xs.error();
    return (*xs).isEmpty() ? 0.0 : *std::max_element((*xs).begin(), (*xs).end());
}

FormulaValue fnMinIfs(FunctionArgs& a) {
    const auto xs = matchingTargets(a);
    if (!xs)
        return xs.error();
    return (*xs).isEmpty() ? 0.0 : *std::min_element((*xs).begin(), (*xs).end());
}

constexpr int kAny = BuiltinFunction::kAnyCount;

// The criteria are single values: in an array formula an array of them is
// taken element by element, and so is a list of references for a range.
constexpr BuiltinFunction kCriteriaFunctions[] = {
    {u"COUNTIF", 2, 2, overCriteria<fnCountIf, 1, 2>, u"rv", FormulaError::InvalidValue, false, false, true},
    {u"SUMIF", 2, 3, overCriteria<fnSumIf, 1, 3>, u"rvr", FormulaError::InvalidValue, false, false, true},
    {u"AVERAGEIF", 2, 3, overCriteria<fnAverageIf, 1, 3>, u"rvr", FormulaError::InvalidValue, false, false, true},
    {u"COUNTIFS", 2, kAny, overCriteria<fnCountIfs, 1, 2>, u"(rv)", FormulaError::InvalidValue, false, false, true},
    {u"SUMIFS", 3, kAny, overCriteria<fnSumIfs, 2, 2>, u"r(rv)", FormulaError::InvalidValue, false, false, true},
    {u"AVERAGEIFS", 3, kAny, overCriteria<fnAverageIfs, 2, 2>, u"r(rv)", FormulaError::InvalidValue, false, false, true},
    {u"MAXIFS", 3, kAny, overCriteria<fnMaxIfs, 2, 2>, u"r(rv)", FormulaError::InvalidValue, false, false, true},
    {u"MINIFS", 3, kAny, overCriteria<fnMinIfs, 2, 2>, u"r(rv)", FormulaError::InvalidValue, false, false, true},
};

} // namespace

std::span<const BuiltinFunction> criteriaFunctions() {
    return kCriteriaFunctions;
}
