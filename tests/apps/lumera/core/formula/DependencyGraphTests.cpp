#include "formula/DependencyGraph.h"

#include <gtest/gtest.h>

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
