#include "formula/DependencyGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using Key = DependencyGraph::Key;
using Area = DependencyGraph::Area;

// A1-style keys for a few columns.
Key at(const char* ref) {
    return DependencyGraph::key(ref[0] - 'A', std::atoi(ref + 1) - 1);
}

} // namespace

TEST(DependencyGraph, OrdersPrecedentsFirst) {
    DependencyGraph g;
    g.setPrecedents(at("A1"), {at("B1"), at("C1")}, {});
    g.setPrecedents(at("B1"), {at("C1")}, {});
    const auto order = g.evaluationOrder();
    EXPECT_EQ(g.keysOf(*order), (QList<Key>{at("B1"), at("A1")}));
    EXPECT_TRUE(order->circular.isEmpty());

    // A1 feeding B1 and C1, B1 feeding C1: B1 before C1.
    DependencyGraph h;
    h.setPrecedents(at("C1"), {at("A1"), at("B1")}, {});
    h.setPrecedents(at("B1"), {at("A1")}, {});
    h.setPrecedents(at("A1"), {}, {});
    const auto ordered = h.keysOf(*h.evaluationOrder());
    EXPECT_LT(ordered.indexOf(at("B1")), ordered.indexOf(at("C1")));
    EXPECT_LT(ordered.indexOf(at("A1")), ordered.indexOf(at("B1")));
}

TEST(DependencyGraph, Cycles) {
    DependencyGraph self;
    self.setPrecedents(at("A1"), {}, {Area{0, 0, 0, 2}});
    EXPECT_EQ(self.evaluationOrder()->circular, QSet<Key>{at("A1")});

    DependencyGraph g;
    g.setPrecedents(at("A1"), {at("B1")}, {});
    g.setPrecedents(at("B1"), {at("A1")}, {});
    g.setPrecedents(at("C1"), {at("A1")}, {});
    g.setPrecedents(at("D1"), {at("E1")}, {});
    const auto order = g.evaluationOrder();
    EXPECT_EQ(order->circular, (QSet<Key>{at("A1"), at("B1"), at("C1")}));
    EXPECT_EQ(g.keysOf(*order), QList<Key>{at("D1")});

    // Within a subset, a precedent known to be circular makes its readers circular.
    const auto part = g.evaluationOrder({at("C1"), at("D1")}, {at("A1")});
    EXPECT_EQ(part.circular, QSet<Key>{at("C1")});
    EXPECT_EQ(g.keysOf(part), QList<Key>{at("D1")});
}

TEST(DependencyGraph, DependentsThroughCellsAreasAndClaims) {
    DependencyGraph g;
    g.setPrecedents(at("B1"), {at("A1")}, {});
    g.setPrecedents(at("C1"), {at("B1")}, {});
    EXPECT_EQ(g.reachableFrom({at("A1")}), (QList<Key>{at("A1"), at("B1"), at("C1")}));
    EXPECT_EQ(g.reachableFrom({at("C1")}), QList<Key>{at("C1")});

    g.setPrecedents(at("B1"), {}, {});
    EXPECT_TRUE(g.dependents(at("A1")).isEmpty());

    g.setPrecedents(at("D5"), {}, {Area{0, 0, 2, 9}});
    EXPECT_EQ(g.dependents(at("C10")), QList<Key>{at("D5")});
    EXPECT_TRUE(g.dependents(at("C11")).isEmpty());
    g.removeFormula(at("D5"));
    EXPECT_TRUE(g.dependents(at("C10")).isEmpty());

    // E2 reads a cell of A1's claimed area, so it is A1's dependent and comes after it.
    g.setPrecedents(at("A1"), {}, {});
    g.setPrecedents(at("E2"), {at("A3")}, {});
    g.setClaim(at("A1"), Area{0, 0, 0, 2});
    EXPECT_EQ(g.dependents(at("A1")), QList<Key>{at("E2")});
    EXPECT_EQ(g.claimsCovering(at("A2")), QList<Key>{at("A1")});
    const auto ordered = g.keysOf(*g.evaluationOrder());
    EXPECT_LT(ordered.indexOf(at("A1")), ordered.indexOf(at("E2")));
}

TEST(DependencyGraph, SharedAreasAreKeptOnce) {
    DependencyGraph g;
    for (int i = 0; i < 1000; ++i)
        g.setPrecedents(DependencyGraph::key(30, i), {}, {Area{0, 0, 25, 9999}});
    EXPECT_EQ(g.dependents(DependencyGraph::key(25, 9999)).size(), 1000);
    EXPECT_TRUE(g.dependents(DependencyGraph::key(26, 0)).isEmpty());
    // Areas wider than one index block and areas touching one cell.
    g.setPrecedents(DependencyGraph::key(40, 0), {}, {Area{0, 5, 16383, 5}});
    EXPECT_EQ(g.dependents(DependencyGraph::key(16000, 5)), QList<Key>{DependencyGraph::key(40, 0)});
    EXPECT_EQ(g.evaluationOrder()->ordered.size(), 1001u);
}

TEST(DependencyGraph, OrderIsKeptUntilTheGraphChanges) {
    DependencyGraph g;
    g.setPrecedents(at("B1"), {at("C2")}, {});
    g.setPrecedents(at("A1"), {}, {});
    const auto first = g.evaluationOrder();
    EXPECT_EQ(g.evaluationOrder(), first);
    g.removeClaim(at("A1")); // there was none
    EXPECT_EQ(g.evaluationOrder(), first);
    EXPECT_EQ(g.keysOf(*g.evaluationOrder(false)), (QList<Key>{at("B1"), at("A1")}));

    // Each kind of change orders again.
    g.setPrecedents(at("A1"), {at("B1")}, {});
    g.setPrecedents(at("B1"), {at("A1")}, {});
    EXPECT_EQ(g.evaluationOrder()->circular, (QSet<Key>{at("A1"), at("B1")}));
    g.removeFormula(at("A1"));
    EXPECT_EQ(g.keysOf(*g.evaluationOrder()), QList<Key>{at("B1")});
    g.setPrecedents(at("B1"), {at("C2")}, {});
    g.setPrecedents(at("C1"), {}, {});
    EXPECT_EQ(g.keysOf(*g.evaluationOrder()), (QList<Key>{at("B1"), at("C1")}));
    g.setClaim(at("C1"), Area{2, 0, 2, 2}); // its result covers C2, which B1 reads
    EXPECT_EQ(g.keysOf(*g.evaluationOrder()), (QList<Key>{at("C1"), at("B1")}));
    g.removeClaim(at("C1"));
    EXPECT_EQ(g.keysOf(*g.evaluationOrder()), (QList<Key>{at("B1"), at("C1")}));
}

namespace {

using SharedCell = DependencyGraph::SharedCell;

// The cells a shared list names from `formula`, as a caller listing them one
// formula at a time would (off the sheet: not named).
QList<Key> placed(const std::vector<SharedCell>& cells, Key formula) {
    QList<Key> out;
    for (const SharedCell& c : cells) {
        const qint64 col = c.absCol ? c.col : DependencyGraph::colOf(formula) + qint64(c.col);
        const qint64 row = c.absRow ? c.row : DependencyGraph::rowOf(formula) + qint64(c.row);
        if (col >= 0 && row >= 0 && col < kMaxColumns && row < kMaxRows)
            out.append(DependencyGraph::key(int(col), int(row)));
    }
    return out;
}

QList<Key> sorted(QList<Key> keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Everything a caller can ask of a graph, asked of both; each difference names the question.
void expectSameAnswers(const DependencyGraph& perCell, const DependencyGraph& shared, const QList<Key>& probes,
                       const std::vector<Key>& block) {
    ASSERT_EQ(sorted(perCell.formulaCells()), sorted(shared.formulaCells()));
    for (bool byLevel : {true, false}) {
        const auto a = perCell.evaluationOrder(byLevel), b = shared.evaluationOrder(byLevel);
        EXPECT_EQ(perCell.keysOf(*a), shared.keysOf(*b)) << "order, by level " << byLevel;
        EXPECT_EQ(a->levelEnds, b->levelEnds);
        EXPECT_EQ(a->circular, b->circular);
    }
    for (Key k : probes) {
        ASSERT_EQ(perCell.dependents(k), shared.dependents(k))
            << "dependents of " << DependencyGraph::colOf(k) << "," << DependencyGraph::rowOf(k);
    }
    const QList<Key> starts(block.begin(), block.end());
    EXPECT_EQ(perCell.dependentsOfAny(starts), shared.dependentsOfAny(starts));
    const QList<Key> reach = perCell.reachableFrom(starts);
    EXPECT_EQ(reach, shared.reachableFrom(starts));
    const QSet<Key> circular{starts.isEmpty() ? Key(0) : starts.front()};
    const auto a = perCell.evaluationOrder(reach, circular), b = shared.evaluationOrder(reach, circular);
    EXPECT_EQ(perCell.keysOf(a), shared.keysOf(b)) << "order of a subset";
    EXPECT_EQ(a.circular, b.circular);
}

} // namespace

// Formulas given their cells as one list shared by a form answer every
// question as formulas given their own lists, through edits, row and column
// inserts and deletes and their undoing, with the indexes for dependents
// built before the edits (checked after each) or only at the end.
TEST(DependencyGraph, SharedCellListsAnswerAsListsOfEachFormula) {
    // Forms as a column of formulas holds them: offsets, absolute parts,
    // repeats that coincide, cells off the top of the sheet, none at all.
    const std::vector<std::vector<SharedCell>> forms = {
        {{-2, 0, false, false}, {-1, 0, false, false}},        // =C5*D5 in E
        {{0, -1, false, false}, {-1, 0, false, false}},        // a running total
        {{0, 0, true, true}, {1, 2, false, true}, {0, 3, false, false}},
        {{2, -1, true, false}, {-1, 0, false, false}, {-1, 0, false, false}, {0, 0, true, false}},
        {{0, 1, false, false}},                                // reads below: cycles with the total
        {{0, kMaxRows - 1, false, true}, {0, 1, false, false}},
        {},
    };
    std::mt19937 random(20261213);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    constexpr int kCols = 10, kRows = 40;
    const auto anyCell = [&] {
        // Now and then the sheet's last row, where offsets below fall off.
        return DependencyGraph::key(pick(kCols), pick(12) == 0 ? kMaxRows - 1 - pick(2) : pick(kRows));
    };
    QList<Key> probes;
    for (int c = 0; c <= kCols + 3; ++c) {
        for (int r = 0; r <= kRows + 6; ++r)
            probes.append(DependencyGraph::key(c, r));
        probes.append(DependencyGraph::key(c, kMaxRows - 1));
        probes.append(DependencyGraph::key(c, kMaxRows - 2));
    }

    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        DependencyGraph early[2], late[2]; // [0] lists per formula, [1] shared lists
        std::vector<int> ids[2];
        for (DependencyGraph* g : {&early[1], &late[1]}) {
            std::vector<int>& out = ids[g == &early[1] ? 0 : 1];
            for (const auto& form : forms)
                out.push_back(g->sharedCells(form));
        }
        EXPECT_EQ(ids[0], ids[1]);
        EXPECT_EQ(early[1].sharedCells(forms[0]), ids[0][0]) << "an equal list gets the same id";
        early[0].buildIndexes();
        early[1].buildIndexes();
        std::vector<GridShift> undo;
        // Each pair names the same formulas to attach again.
        const auto moveAll = [&](const GridShift& shift, bool formulaCells) {
            QList<Key> again[4];
            int i = 0;
            for (DependencyGraph* g : {&early[0], &early[1], &late[0], &late[1]})
                again[i++] = sorted(g->move(shift, formulaCells, true));
            EXPECT_EQ(again[0], again[1]);
            EXPECT_EQ(again[2], again[3]);
        };
        for (int step = 0; step < 120; ++step) {
            SCOPED_TRACE(step);
            const int what = pick(20);
            if (what < 11) {
                const Key k = anyCell();
                const int f = pick(int(forms.size()));
                QList<Area> areas;
                if (pick(4) == 0) {
                    const int c = DependencyGraph::colOf(k), r = DependencyGraph::rowOf(k);
                    areas.append(pick(2) ? Area{0, 0, 1, 9} : Area{std::max(0, c - 2), std::max(0, r - 3), c, r});
                }
                for (int g = 0; g < 2; ++g) {
                    early[0].setPrecedents(k, placed(forms[size_t(f)], k), areas);
                    early[1].setSharedPrecedents(k, ids[0][size_t(f)], areas);
                    late[0].setPrecedents(k, placed(forms[size_t(f)], k), areas);
                    late[1].setSharedPrecedents(k, ids[1][size_t(f)], areas);
                    if (pick(3))
                        break; // mostly once; else attached again over itself
                }
            } else if (what < 14) {
                const Key k = anyCell();
                for (DependencyGraph* g : {&early[0], &early[1], &late[0], &late[1]})
                    g->removeFormula(k);
            } else if (what < 16 && !undo.empty()) {
                moveAll(undo.back(), true);
                undo.pop_back();
            } else {
                const bool rows = pick(3) != 0;
                const GridShift shift{rows ? GridShift::Axis::Rows : GridShift::Axis::Columns,
                                      pick(rows ? kRows : kCols), 1 + pick(3), pick(2) == 0};
                // A sheet read by another moves only what is named.
                const bool formulaCells = pick(5) != 0;
                moveAll(shift, formulaCells);
                if (formulaCells)
                    undo.push_back(shift.inverse());
            }
            std::vector<Key> block;
            const int c = pick(kCols), r = pick(kRows);
            for (int dc = 0; dc < 2; ++dc)
                for (int dr = 0; dr < 1 + pick(4); ++dr)
                    block.push_back(DependencyGraph::key(c + dc, r + dr));
            expectSameAnswers(early[0], early[1], probes, block);
            if (::testing::Test::HasFatalFailure())
                return;
        }
        expectSameAnswers(late[0], late[1], probes, {anyCell()});
        // Attached over and over, each formula with another form: the pools
        // fill with dropped lists and are compacted.
        // Against a graph given only the last of them.
        DependencyGraph fresh;
        for (int again = 0; again < 40; ++again) {
            for (Key k : early[0].formulaCells()) {
                const size_t f = size_t(pick(int(forms.size())));
                const QList<Area> areas =
                    again % 3 ? QList<Area>{Area{0, DependencyGraph::rowOf(k) % 7, 2, 9}} : QList<Area>{};
                early[0].setPrecedents(k, placed(forms[f], k), areas);
                early[1].setSharedPrecedents(k, ids[0][f], areas);
                if (again == 39)
                    fresh.setPrecedents(k, placed(forms[f], k), areas);
            }
        }
        expectSameAnswers(early[0], early[1], probes, {anyCell()});
        expectSameAnswers(fresh, early[1], probes, {anyCell()});
    }
}

namespace {

// What a graph of formulas naming cells and areas must answer, kept as plain
// lists: the formulas that name a cell, what a cell reaches, which formulas
// are on or behind a cycle.
struct PlainGraph {
    struct Formula {
        QList<Key> cells;
        QList<Area> areas;
    };
    QHash<Key, Formula> formulas;

    bool names(const Formula& f, Key cell) const {
        const int c = DependencyGraph::colOf(cell), r = DependencyGraph::rowOf(cell);
        return f.cells.contains(cell) ||
               std::any_of(f.areas.begin(), f.areas.end(), [&](const Area& a) { return a.contains(c, r); });
    }
    QList<Key> dependents(Key cell) const {
        QList<Key> out;
        for (auto it = formulas.cbegin(); it != formulas.cend(); ++it)
            if (names(*it, cell))
                out.append(it.key());
        return sorted(out);
    }
    // `from` names no formula's readers but its own: readers(k) lists them.
    template <typename Readers> static QSet<Key> reach(Key from, Readers&& readers) {
        QSet<Key> seen;
        QList<Key> todo = readers(from);
        while (!todo.isEmpty()) {
            const Key k = todo.takeLast();
            if (!seen.contains(k)) {
                seen.insert(k);
                todo += readers(k);
            }
        }
        return seen;
    }
    QSet<Key> reach(Key from) const {
        return reach(from, [&](Key k) { return dependents(k); });
    }
    QSet<Key> circular() const {
        QHash<Key, QList<Key>> readers;
        for (auto it = formulas.cbegin(); it != formulas.cend(); ++it)
            readers.insert(it.key(), dependents(it.key()));
        const auto readersOf = [&](Key k) { return readers.value(k); };
        QSet<Key> out;
        for (auto it = formulas.cbegin(); it != formulas.cend(); ++it) {
            const QSet<Key> reached = reach(it.key(), readersOf);
            if (reached.contains(it.key()))
                out += reached;
        }
        return out;
    }
    // The edit applied as the graph documents it: formulas and named cells
    // move or go, areas keep what is left of their span.
    void move(const GridShift& shift) {
        const bool rows = shift.axis == GridShift::Axis::Rows;
        QHash<Key, Formula> out;
        for (auto it = formulas.cbegin(); it != formulas.cend(); ++it) {
            const auto to = DependencyGraph::moved(shift, it.key());
            if (!to)
                continue;
            Formula f;
            for (Key c : it->cells)
                if (const auto m = DependencyGraph::moved(shift, c))
                    f.cells.append(*m);
            for (Area a : it->areas) {
                int& first = rows ? a.top : a.left;
                int& last = rows ? a.bottom : a.right;
                if (const auto span = shift.span(first, last)) {
                    std::tie(first, last) = *span;
                    f.areas.append(a);
                }
            }
            out.insert(*to, f);
        }
        formulas = out;
    }
};

} // namespace

// Areas many formulas share, areas only one reads, running totals (each area
// a row larger than the one above it, formulas inside them) and formulas
// naming several areas: every question answered as the plain lists answer
// it, through attaching again, removing, row and column edits and their
// undoing, with the indexes built early or on the first question.
TEST(DependencyGraph, AreasAnswerAsPlainListsThroughEdits) {
    std::mt19937 random(117);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    constexpr int kCols = 6, kRows = 150;
    const std::vector<Area> shared = {{0, 0, 0, 99}, {0, 0, 2, 20}, {3, 10, 5, 140}, {1, 5, 1, 5}};
    const auto anyArea = [&](Key k) -> Area {
        const int c = DependencyGraph::colOf(k), r = DependencyGraph::rowOf(k);
        switch (pick(4)) {
        case 0:
            return shared[size_t(pick(int(shared.size())))];
        case 1: // a running total of the column beside, or of its own column above
            return pick(2) ? Area{std::max(0, c - 1), 0, std::max(0, c - 1), r} : Area{c, 0, c, std::max(0, r - 1)};
        case 2:
            return Area{0, r, kCols - 1, r};
        default:
            return Area{pick(kCols), pick(kRows), kCols - 1, kRows - 1};
        }
    };
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        PlainGraph plain;
        DependencyGraph g;
        if (round % 2)
            g.buildIndexes();
        std::vector<GridShift> undo;
        const auto attach = [&](Key k) {
            const PlainGraph::Formula& f = plain.formulas[k];
            g.setPrecedents(k, f.cells, f.areas);
        };
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE(step);
            const int what = pick(20);
            const Key k = DependencyGraph::key(pick(kCols), pick(kRows));
            if (what < 13) {
                PlainGraph::Formula f;
                for (int n = pick(3); n > 0; --n)
                    f.cells.append(DependencyGraph::key(pick(kCols), pick(kRows)));
                for (int n = pick(what < 4 ? 4 : 2) + (what < 10); n > 0; --n)
                    f.areas.append(anyArea(k));
                plain.formulas.insert(k, f);
                attach(k);
            } else if (what < 16) {
                plain.formulas.remove(k);
                g.removeFormula(k);
            } else {
                GridShift shift;
                if (what < 18 || undo.empty()) {
                    const bool rows = pick(3) != 0;
                    shift = GridShift{rows ? GridShift::Axis::Rows : GridShift::Axis::Columns,
                                      pick(rows ? kRows : kCols), 1 + pick(3), pick(2) == 0};
                    undo.push_back(shift.inverse());
                } else {
                    shift = undo.back();
                    undo.pop_back();
                }
                plain.move(shift);
                for (Key again : g.move(shift, true, true))
                    attach(again);
            }
            if (step % 20 != 19)
                continue;
            for (int c = 0; c <= kCols; ++c) {
                for (int r = 0; r <= kRows + 2; r += 1 + pick(3)) {
                    ASSERT_EQ(g.dependents(DependencyGraph::key(c, r)), plain.dependents(DependencyGraph::key(c, r)))
                        << "dependents of " << c << "," << r;
                }
            }
            const auto order = g.evaluationOrder();
            const QSet<Key> circular = plain.circular();
            ASSERT_EQ(order->circular, circular);
            // Each formula after every formula it names.
            const QList<Key> ordered = g.keysOf(*order);
            ASSERT_EQ(ordered.size() + circular.size(), plain.formulas.size());
            QHash<Key, qsizetype> position;
            for (qsizetype i = 0; i < ordered.size(); ++i)
                position.insert(ordered[i], i);
            for (qsizetype i = 0; i < ordered.size(); ++i) {
                for (Key reader : plain.dependents(ordered[i])) {
                    if (position.contains(reader)) {
                        ASSERT_LT(i, position.value(reader));
                    }
                }
            }
            const Key start = DependencyGraph::key(pick(kCols), pick(kRows));
            const QList<Key> reach = g.reachableFrom({start});
            ASSERT_EQ(QSet<Key>(reach.begin() + 1, reach.end()) - QSet<Key>{start},
                      plain.reach(start) - QSet<Key>{start});
        }
    }
}

// Whether a formula reads an area, walked from both ends, answers as the reach
// of the area's readers does: through cells, areas and claims, blocked claims
// linking nothing, cycles included.
TEST(DependencyGraph, ReadsAnswersAsTheReachOfTheAreasReaders) {
    std::mt19937 random(118);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    constexpr int kCols = 8, kRows = 60;
    const auto anyArea = [&] {
        const int left = pick(kCols), top = pick(kRows);
        return Area{left, top, std::min(kCols - 1, left + pick(3)), std::min(kRows - 1, top + pick(12))};
    };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        DependencyGraph g;
        QList<Key> formulas;
        for (int n = 0; n < 30 + 20 * round; ++n) {
            const Key k = DependencyGraph::key(pick(kCols), pick(kRows));
            QList<Key> cells;
            QList<Area> areas;
            for (int i = pick(3); i > 0; --i)
                cells.append(DependencyGraph::key(pick(kCols), pick(kRows)));
            for (int i = pick(2); i > 0; --i)
                areas.append(anyArea());
            g.setPrecedents(k, cells, areas);
            formulas.append(k);
            if (pick(4) == 0) {
                const int c = DependencyGraph::colOf(k), r = DependencyGraph::rowOf(k);
                g.setClaim(k, Area{c, r, std::min(kCols - 1, c + pick(3)), std::min(kRows - 1, r + pick(5))},
                           pick(3) == 0);
            }
        }
        for (int q = 0; q < 200; ++q) {
            const Key k = formulas[pick(int(formulas.size()))];
            const Area area = anyArea();
            SCOPED_TRACE(QStringLiteral("%1,%2 reads %3,%4:%5,%6")
                             .arg(DependencyGraph::colOf(k)).arg(DependencyGraph::rowOf(k))
                             .arg(area.left).arg(area.top).arg(area.right).arg(area.bottom).toStdString());
            ASSERT_EQ(g.reads(k, area), g.reachableFrom(g.readersOf(area)).contains(k));
        }
    }
}
