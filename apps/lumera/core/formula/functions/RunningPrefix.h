#pragma once

#include "formula/CellRange.h"
#include "formula/CellResolver.h"
#include "formula/FormulaError.h"
#include "formula/RangeMemo.h"
#include "formula/ValueView.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

// The cells from a corner along which ranges grow from one formula to the
// next: whole rows of fixed columns going down ($A$1:A1, A$2:B2 filled down),
// or the columns of one row going across ($A1:A1 filled right). A step is
// one row going down, one cell going across; steps are read in the order a
// range reads its cells, row by row.
struct RunningLine {
    QString sheet;
    int top = 0;
    int left = 0;
    int width = 1; // columns of each step going down; 1 going across
    bool across = false;

    // The cells of steps [from, to).
    CellRange steps(qint64 from, qint64 to) const;
    // The first step in [from, to) whose cells may change during the
    // calculation (neither stable nor blanks for good, CellResolver::
    // isFinalBlank), or `to`: asked of pieces doubling from `from`, so that
    // one near it costs what lies before it.
    qint64 settledUntil(const CellResolver& cells, qint64 from, qint64 to) const;

    // Hands `add` each value of steps [from, to) with its step, and appends
    // the state after each step to `out`.
    template <typename State, typename Add>
    void read(const CellResolver& cells, qint64 from, qint64 to, State& running, std::vector<State>& out,
              Add&& add) const {
        const qint64 perStep = across ? 1 : width;
        qint64 seen = 0;
        cells.visitValues(steps(from, to), [&](const ValueView& v) {
            add(running, v, from + seen / perStep);
            if (++seen % perStep == 0)
                out.push_back(running);
        });
    }
};

// What an aggregate gathered along its lines after each step, kept in the
// resolver's memo for one calculation, so that a running total costs each
// formula what its range adds over the one before (SUM($A$1:A1) down 100,000
// rows reads the column once). The state kept after a step is the one a
// direct reading of the cells up to it reaches, so every answer is the same
// to the bit.
//
// Cells that cannot change during the calculation (CellResolver::isStable)
// are gathered ahead of the step asked. Others (formulas, blanks) are
// gathered only up to it, when they are final for the formula asking
// (CellResolver::isFinal): every cell of its range was written before it and
// stays so for the pass. Where neither holds the prefix ends, and a range
// reaching past it is read directly. A corner asked about only once is read
// directly too, so ranges that share no corner cost no more than before.
// Formulas on several threads may share a prefix: the first to ask past what
// is gathered reads on under a lock, and what is gathered is read without one.
class RunningPrefixCore {
public:
    // Where ranges of one shape (a criteria range and its targets: one per
    // line, in the same order of steps) stand on their lines.
    struct Reach {
        std::vector<RunningLine> lines;
        qint64 last = 0;   // the last step the ranges reach
        qint64 extent = 0; // steps the stored cells of every line hold
        CellRange key;     // where the memo keeps the prefix, with `detail`
        QString detail;
    };
    // The reach of the ranges, for an aggregate named `what` (with whatever
    // else its result depends on, a criteria text); none when they do not
    // qualify: ranges too small to pay, of different shapes or past the
    // stored cells, or a resolver that keeps no memo.
    static std::optional<Reach> reachOf(const CellResolver& cells, std::span<const CellRange> ranges,
                                        const QString& what);

    // Ranges of fewer cells are read directly: cheaper than kept.
    static constexpr qint64 kMinimumCells = 512;
    // Cells gathered in one go at least (whole steps): threads asking in any
    // order read the lines in few large pieces.
    static constexpr qint64 kPieceCells = 4096;

protected:
    RunningPrefixCore(std::vector<RunningLine> lines, qint64 extent)
        : m_lines(std::move(lines)), m_extent(extent) {}

    // The first step in [from, to) a cell of which may change during the
    // calculation on any line, or `to`.
    qint64 stableUntil(const CellResolver& cells, qint64 from, qint64 to) const;
    // Where gathering from `from` for a formula reading up to step `last` may
    // stop: past `last` when every cell up to it is stable or final, then on
    // over stable cells until `to`; before the first cell up to `last` that
    // is neither otherwise, with `forGood` set (no later question passes it).
    qint64 gatherableUntil(const CellResolver& cells, qint64 from, qint64 last, qint64 to, bool& forGood) const;
    // While gathering: the first error met, at its step.
    void noteError(qint64 step, const FormulaError& error) const;

    std::vector<RunningLine> m_lines;
    qint64 m_extent;
    mutable std::mutex m_lock;
    mutable std::atomic<int> m_asks{0};
    mutable std::atomic<qint64> m_ready{0}; // steps gathered
    mutable std::atomic<qint64> m_end{-1};  // the step gathering stopped before for good, or -1
    mutable std::atomic<qint64> m_errorStep{-1};
    mutable FormulaError m_error;
};

template <typename State> class RunningPrefix : public RunningPrefixCore {
public:
    RunningPrefix(std::vector<RunningLine> lines, qint64 extent)
        : RunningPrefixCore(std::move(lines), extent) {}

    struct Answer {
        State state;
        std::optional<FormulaError> error; // the first error up to the step
    };

    // The state after the ranges' last step, gathering what is still missing
    // with `read(cells, line list, from, to, running, out, noteError)`; none
    // when the ranges are to be read directly.
    template <typename Read>
    static std::optional<Answer> answer(const CellResolver& cells, std::span<const CellRange> ranges,
                                        const QString& what, Read&& read) {
        std::optional<Reach> reach = reachOf(cells, ranges, what);
        if (!reach)
            return std::nullopt;
        RangeMemo* memo = cells.rangeMemo();
        const auto kept = memo->findOrBuild<RunningPrefix>(
            reach->key, RangeMemo::Kind::Running, reach->detail, [&]() -> RangeMemo::Sized {
                auto made = std::make_shared<RunningPrefix>(std::move(reach->lines), reach->extent);
                return {made, qint64(sizeof(RunningPrefix))};
            });
        if (!kept)
            return std::nullopt;
        qint64 grewTo = 0;
        std::optional<Answer> found = kept->at(cells, reach->last, read, grewTo);
        // Charged by what it holds, so that the memo's bound sees it, each
        // time it takes another piece.
        if (grewTo > 0)
            memo->store(reach->key, RangeMemo::Kind::Running,
                        {kept, qint64(sizeof(RunningPrefix)) + grewTo * qint64(sizeof(State))}, reach->detail);
        return found;
    }

private:
    template <typename Read>
    std::optional<Answer> at(const CellResolver& cells, qint64 last, Read& read, qint64& grewTo) const {
        // The first question about a corner is answered directly.
        if (m_asks.load(std::memory_order_relaxed) == 0 && m_asks.fetch_add(1) == 0)
            return std::nullopt;
        if (const qint64 end = m_end.load(std::memory_order_acquire); end >= 0 && last >= end)
            return std::nullopt;
        if (last >= m_ready.load(std::memory_order_acquire)) {
            std::lock_guard locker(m_lock);
            const qint64 ready = m_ready.load(std::memory_order_relaxed);
            if (last >= ready) {
                if (m_end.load(std::memory_order_relaxed) >= 0)
                    return std::nullopt;
                const qint64 piece = std::max<qint64>(1, kPieceCells / m_lines.front().width);
                const qint64 held = m_held;
                gather(cells, ready, last, std::min(m_extent, std::max(last + 1, ready + piece)), read);
                if (m_held > held)
                    grewTo = m_held;
            }
        }
        if (last >= m_ready.load(std::memory_order_acquire))
            return std::nullopt;
        Answer answer{stateAt(last), std::nullopt};
        if (const qint64 e = m_errorStep.load(std::memory_order_acquire); e >= 0 && e <= last)
            answer.error = m_error;
        return answer;
    }

    // Under the lock: steps [from, to) for a formula reading up to `last`,
    // or as far as gatherableUntil() allows.
    template <typename Read>
    void gather(const CellResolver& cells, qint64 from, qint64 last, qint64 to, Read& read) const {
        bool forGood = false;
        const qint64 stable = gatherableUntil(cells, from, last, to, forGood);
        if (stable <= from) {
            if (forGood)
                m_end.store(stable, std::memory_order_release);
            return;
        }
        if (m_chunks.empty())
            m_chunks.resize(size_t((m_extent + kChunk - 1) / kChunk));
        State running = from > 0 ? stateAt(from - 1) : State{};
        std::vector<State> states;
        states.reserve(size_t(stable - from));
        read(cells, m_lines, from, stable, running, states,
             [this](qint64 step, const FormulaError& error) { noteError(step, error); });
        Q_ASSERT(qint64(states.size()) == stable - from);
        for (qint64 step = from; step < stable; ++step) {
            std::unique_ptr<State[]>& chunk = m_chunks[size_t(step / kChunk)];
            if (!chunk) {
                chunk = std::make_unique<State[]>(size_t(kChunk));
                m_held += kChunk;
            }
            chunk[size_t(step % kChunk)] = states[size_t(step - from)];
        }
        m_ready.store(stable, std::memory_order_release);
        if (forGood)
            m_end.store(stable, std::memory_order_release);
    }

    const State& stateAt(qint64 step) const { return m_chunks[size_t(step / kChunk)][size_t(step % kChunk)]; }

    // The state after each step, in pieces taken as the steps are gathered
    // (a range read by two formulas costs what they read, not every row
    // below it). The list of pieces is sized once, for every step the lines
    // hold, so gathering never moves what other threads read.
    static constexpr qint64 kChunk = 4096;
    mutable std::vector<std::unique_ptr<State[]>> m_chunks;
    mutable qint64 m_held = 0; // states the pieces hold
};
