#include "formula/ExternalReads.h"

#include <gtest/gtest.h>

namespace {

using Key = ExternalReads::Key;
using Area = ExternalReads::Area;

// A1-style keys for a few columns.
Key at(const char* ref) {
    return DependencyGraph::key(ref[0] - 'A', std::atoi(ref + 1) - 1);
}

// Every reader of every cell of A1:D12 on each sheet, as one text to compare.
QString everyReader(const ExternalReads& reads) {
    QString out;
    for (const char* sheet : {"one", "two", "three"}) {
        for (int col = 0; col < 4; ++col) {
            for (int row = 0; row < 12; ++row) {
                for (Key k : reads.readersOf(QString::fromLatin1(sheet), {DependencyGraph::key(col, row)}))
                    out += QStringLiteral("%1:%2,%3<-%4,%5 ").arg(sheet).arg(col).arg(row)
                               .arg(DependencyGraph::colOf(k)).arg(DependencyGraph::rowOf(k));
            }
        }
    }
    return out;
}

} // namespace

TEST(ExternalReads, FindsTheReadersOfCellsAndAreasOfEachSheet) {
    ExternalReads reads;
    reads.set(at("A1"), {{"one", at("B2")}, {"two", at("B2")}}, {});
    reads.set(at("A2"), {}, {{"one", Area{0, 0, 1, 4}}});
    reads.set(at("A3"), {{"two", at("C1")}}, {});
    EXPECT_EQ(reads.sheets(), (QStringList{"one", "two"}));
    EXPECT_EQ(reads.readersOf("one", {at("B2")}), (QList<Key>{at("A1"), at("A2")}));
    EXPECT_EQ(reads.readersOf("one", {at("A5")}), QList<Key>{at("A2")});
    EXPECT_EQ(reads.readersOf("two", {at("B2"), at("C1")}), (QList<Key>{at("A1"), at("A3")}));
    EXPECT_EQ(reads.readersOf("two"), (QList<Key>{at("A1"), at("A3")}));
    EXPECT_TRUE(reads.readersOf("three", {at("B2")}).isEmpty());

    // Replaced and removed once the index is built: it follows.
    reads.set(at("A1"), {{"three", at("B2")}}, {});
    reads.remove(at("A3"));
    EXPECT_EQ(reads.sheets(), (QStringList{"one", "three"}));
    EXPECT_EQ(reads.readersOf("one", {at("B2")}), QList<Key>{at("A2")});
    EXPECT_TRUE(reads.readersOf("two", {at("B2"), at("C1")}).isEmpty());
    EXPECT_EQ(reads.readersOf("three", {at("B2")}), QList<Key>{at("A1")});
}

// The same edits on reads whose indexes were built first and on reads that
// build them only when asked after: both answer alike, and as written out.
TEST(ExternalReads, IndexesBuiltEarlyOrLateFollowEveryEditAlike) {
    ExternalReads early, late;
    const auto both = [&](const auto& edit) {
        edit(early);
        edit(late);
    };
    both([](ExternalReads& r) {
        r.set(at("A1"), {{"one", at("B2")}, {"two", at("B2")}}, {});
        r.set(at("A2"), {}, {{"one", Area{0, 0, 1, 4}}});
        r.set(at("A3"), {{"two", at("C6")}, {"two", at("C6")}}, {{"three", Area{2, 2, 3, 9}}});
        r.set(at("B7"), {{"one", at("D10")}}, {});
    });
    early.buildIndexes();
    const QString first = everyReader(early);
    EXPECT_EQ(first, everyReader(late));
    EXPECT_TRUE(first.contains(QStringLiteral("two:2,5<-0,2 "))) << first.toStdString();

    // Two rows inserted above row 3 of this sheet: the formulas below move.
    both([](ExternalReads& r) { r.moveFormulas(GridShift{GridShift::Axis::Rows, 2, 2, true}); });
    EXPECT_EQ(early.readersOf("three", {at("C3")}), QList<Key>{at("A5")});
    EXPECT_EQ(everyReader(early), everyReader(late));

    // Row 2 of "one" deleted: B2 is gone (its reader is attached again), the
    // area A1:B5 shrinks (cut) and D10 moves up.
    QList<Key> againEarly, againLate;
    againEarly = early.moveReads("one", GridShift{GridShift::Axis::Rows, 1, 1, false});
    againLate = late.moveReads("one", GridShift{GridShift::Axis::Rows, 1, 1, false});
    EXPECT_EQ(againEarly, (QList<Key>{at("A1"), at("A2")}));
    EXPECT_EQ(againLate, againEarly);
    EXPECT_EQ(early.readersOf("one", {at("D9")}), QList<Key>{at("B9")});
    EXPECT_EQ(early.readersOf("one", {at("B4")}), QList<Key>{at("A2")});
    EXPECT_TRUE(early.readersOf("one", {at("B5")}).isEmpty());
    EXPECT_EQ(everyReader(early), everyReader(late));

    // A column of "three" inserted before C: the area moves right; deleting
    // the formula rows drops them from every sheet's readers.
    both([](ExternalReads& r) {
        r.moveReads("three", GridShift{GridShift::Axis::Columns, 2, 1, true});
        r.moveFormulas(GridShift{GridShift::Axis::Rows, 0, 5, false});
    });
    EXPECT_EQ(early.readersOf("one", {at("D9")}), QList<Key>{at("B4")});
    EXPECT_TRUE(early.readersOf("three", {at("D3")}).isEmpty());
    EXPECT_EQ(early.sheets(), QStringList{"one"});
    EXPECT_EQ(everyReader(early), everyReader(late));
}
