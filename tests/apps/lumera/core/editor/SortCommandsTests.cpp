#include "EditorFixture.h"
#include "model/TextUnits.h"
#include "formatkit/NumberText.h"
#include "formula/FormulaAdjuster.h"
#include "formula/FormulaValue.h"
#include "formula/WorkbookRecalc.h"

#include <QCollator>
#include <algorithm>
#include <numeric>
#include <random>

#include <gtest/gtest.h>

namespace {

struct Editor : EditorFixture {
    Editor() : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("S"), 20, 6)})) {}
    void set(const char* ref, const QString& text) { editor.values().setCellValue(addressOf(ref), text); }
    // Fills a column from row 1 with typed texts.
    void column(int col, const QStringList& texts) {
        for (int r = 0; r < texts.size(); ++r)
            editor.values().setCellValue({col, r}, texts[r]);
    }
    QStringList shownColumn(int col, int rows) const {
        QStringList out;
        for (int r = 0; r < rows; ++r)
            out.append(sheet().cellAt(r, col).displayValue());
        return out;
    }
    const Cell& cell(const char* ref) const {
        const CellAddress a = addressOf(ref);
        return sheet().cellAt(a.row, a.col);
    }
    void select(const char* ref) { state().selection.selectedCell = addressOf(ref); }
    SortCommands& sort() { return editor.sorting(); }
};

TEST(SortCommands, QuickSortOrdersNumbersBeforeTextsAndGuessesTheHeader) {
    struct Case {
        QStringList column;
        bool ascending;
        QStringList expected;
    };
    const Case cases[] = {
        {{"word", "30", "4", "100"}, true, {"word", "4", "30", "100"}},
        {{"word", "30", "4", "100"}, false, {"word", "100", "30", "4"}},
        {{"10", "1a", "9"}, true, {"9", "10", "1a"}},
        {{"10", "1a", "9"}, false, {"1a", "10", "9"}},
        {{"1e3", "2", "-3"}, true, {"-3", "2", "1e3"}},
        // Words only: no header; case is ignored and ties keep their order.
        {{"b", "A", "c", "B"}, true, {"A", "b", "B", "c"}},
        {{"b", "A", "c", "B"}, false, {"c", "b", "B", "A"}},
        {{"2", "x", "1"}, true, {"1", "2", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column.join(u' ').toStdString() + (c.ascending ? " up" : " down"));
        Editor f;
        f.column(0, c.column);
        f.column(1, QStringList{"r1", "r2", "r3", "r4"}.mid(0, c.column.size()));
        f.select("A2");
        f.sort().sortColumn(c.ascending);
        EXPECT_EQ(f.shownColumn(0, int(c.column.size())), c.expected);
        // Whole rows move: column B follows its key.
        for (int r = 0; r < c.column.size(); ++r)
            EXPECT_EQ(f.shownColumn(1, 4)[r], QStringLiteral("r%1").arg(c.column.indexOf(c.expected[r]) + 1));
    }
}

TEST(SortCommands, FormulasMoveWithTheirRowsAndOneUndoStepRestores) {
    Editor f;
    f.column(0, {"Value", "=B2*2", "=B3*2", "=B4*2", "=B5*2"});
    f.column(1, {"", "4", "3", "2", "1"});
    f.binding.modify([](LumeraDocument& d) {
        d.sheets[0].cellComments.insert(Sheet::commentKey(0, 4), "low");
        d.sheets[0].hiddenRows = {4}; // hidden with its row, as its height would be
        // The drop-down of row 5 goes with the row, like its comment.
        DataValidationRule list;
        list.startCol = list.endCol = 1;
        list.startRow = list.endRow = 4;
        d.sheets[0].dataValidations.append(list);
    });
    f.state().view.cellComments = QHash<CellAddress, QString>{{addressOf("A5"), QStringLiteral("low")}};
    const LumeraDocument before = f.doc();
    const size_t steps = f.undo.steps.size();
    f.select("A1");
    f.sort().sortColumn(true);
    EXPECT_EQ(f.shownColumn(0, 5), (QStringList{"Value", "2", "4", "6", "8"}));
    EXPECT_EQ(f.cell("A2").formula(), QStringLiteral("B2*2"));
    EXPECT_EQ(f.cell("A5").formula(), QStringLiteral("B5*2"));
    EXPECT_EQ(f.sheet().cellComments.keys(), QStringList{Sheet::commentKey(0, 1)});
    EXPECT_EQ(f.sheet().hiddenRows, QSet<int>{1});
    ASSERT_EQ(f.sheet().dataValidations.size(), 1);
    EXPECT_EQ(f.sheet().dataValidations[0].startRow, 1);
    EXPECT_EQ(f.state().view.cellComments().keys(), QList<CellAddress>{addressOf("A2")});
    ASSERT_EQ(f.undo.steps.size(), steps + 1);
    EXPECT_EQ(f.undo.steps.back()->actionName(), QStringLiteral("Sort"));
    // The kept calculator follows the sorted grid.
    f.set("B2", "10");
    EXPECT_EQ(f.cell("A2").displayValue(), QStringLiteral("20"));
    f.undo.undo();
    f.undo.undo();
    EXPECT_EQ(f.shownColumn(0, 5), (QStringList{"Value", "8", "6", "4", "2"}));
    EXPECT_EQ(f.cell("A5").formula(), QStringLiteral("B5*2"));
    EXPECT_EQ(f.sheet().cellComments, before.sheets[0].cellComments);
    EXPECT_EQ(f.state().view.cellComments().keys(), QList<CellAddress>{addressOf("A5")});

    // One data row: nothing to sort, no step.
    Editor one;
    one.column(0, {"h", "1"});
    one.select("A1");
    const size_t oneSteps = one.undo.steps.size();
    one.sort().sortColumn(false);
    EXPECT_EQ(one.undo.steps.size(), oneSteps);
}

// Awkward keys (accents, case, digits, blanks, errors, numbers spelt two
// ways) sort as the collator compares them, two by two: numbers by value
// first, texts in the user's collation with case folded, ties in their order.
TEST(SortCommands, KeysSortAsTheCollatorComparesThem) {
    const QStringList keys{"é",  "e",    "E",   "f",  "",     "#N/A", "10",  "9",    "1.0",  "1",      "Zebra",
                           "a2", "a10",  "A2",  "ß",  "ss",   "Ä",    "-5",  "1e1",  "x y",  "x-y",    "=1/0",
                           "Été", "ete", "ÉTÉ", "z",  "ø",    "o",    "0.5", "text", "Text", "#DIV/0!"};
    const QCollator collator = TextUnits::collator();
    const auto before = [&](const QString& a, const QString& b) {
        const auto na = NumberText::parse(QStringView(a));
        const auto nb = NumberText::parse(QStringView(b));
        if (na || nb)
            return na && nb ? *na < *nb : bool(na);
        return collator.compare(a.toCaseFolded(), b.toCaseFolded()) < 0;
    };
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "up" : "down");
        Editor f;
        f.binding.modify([](LumeraDocument& d) { d.sheets[0].resize(40, 3); });
        QList<int> rows(keys.size());
        std::iota(rows.begin(), rows.end(), 0);
        for (int r = 0; r < keys.size(); ++r) {
            f.editor.values().setCellValue({0, r}, keys[r]);
            f.editor.values().setCellValue({1, r}, QString::number(r));
        }
        // Keys are what the cells show; an error ("=1/0") follows every text,
        // and an empty cell goes last either way.
        const QStringList shown = f.shownColumn(0, int(keys.size()));
        const auto isError = [&](int r) { return FormulaValue::fromCell(f.sheet().cellAt(r, 0)).isError(); };
        const auto rowBefore = [&](int a, int b) {
            if (isError(a) || isError(b))
                return !isError(a);
            return before(shown[a], shown[b]);
        };
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            if (shown[a].isEmpty() != shown[b].isEmpty())
                return shown[b].isEmpty();
            return ascending ? rowBefore(a, b) : rowBefore(b, a);
        });
        QStringList expected;
        for (const int r : rows)
            expected.append(QString::number(r));
        f.sort().sortRows(0, int(keys.size()) - 1, {SortKey{0, ascending}}, false);
        EXPECT_EQ(f.shownColumn(1, int(keys.size())), expected);
    }
}

// Logical values and errors are not texts: they follow the texts in the
// order of comparisons, errors last, whatever their spelling.
TEST(SortCommands, LogicalValuesAndErrorsFollowTheTexts) {
    const QStringList keys{"b", "TRUE", "=1/0", "2", "FALSE", "a", "=NA()", "10", "zz"};
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "up" : "down");
        Editor f;
        f.column(0, keys);
        f.sort().sortRows(0, int(keys.size()) - 1, {SortKey{0, ascending}}, false);
        const QStringList up{"2", "10", "a", "b", "zz", "FALSE", "TRUE", "#DIV/0!", "#N/A"};
        const QStringList down{"#DIV/0!", "#N/A", "TRUE", "FALSE", "zz", "b", "a", "10", "2"};
        EXPECT_EQ(f.shownColumn(0, int(keys.size())), ascending ? up : down);
    }
}

// Formulas sharing a parsed form, of every kind of reference, move with their
// rows exactly as their texts moved one by one would: the same formula texts,
// and the values a fresh calculation of those texts gives.
TEST(SortCommands, SharedFormulasMoveAsTheirTextsWould) {
    const QStringList shapes{"B%1*2",          "b%1+$B$1",        "SUM(B$1:B%1)",   "B%2-B%1",      "Other!A%1+B%1",
                             "SUM(B:B)-B%1",   "$B%1&\"B%1\"",  "B%3",            "IF(B%1>5,B%2,0)", "'Other'!$A$2*b%1",
                             "COUNT(B%1:C%3)", "B1+B%1",          "a%1"};
    LumeraDocument doc({LumeraDocument::newSheet(QStringLiteral("S"), 60, 4),
                        LumeraDocument::newSheet(QStringLiteral("Other"), 60, 2)});
    std::mt19937 random(5);
    const int rows = 52;
    for (int r = 0; r < rows; ++r) {
        Sheet& s = doc.sheets[0];
        s.cellPtr(r, 0)->setValue(QString::number(random() % 20));
        s.cellPtr(r, 1)->setValue(QString::number(r % 7));
        // Row 1 has no row above to read; the last rows read below the sorted ones.
        const QString shape = shapes[r % shapes.size()];
        s.cellPtr(r, 2)->setFormula(shape.arg(r + 1).arg(std::max(r, 1)).arg(r + 3));
        doc.sheets[1].cellPtr(r, 0)->setValue(QString::number(r * 10));
    }
    Editor f;
    f.binding.modify([&](LumeraDocument& d) { d = doc; });
    f.editor.values().recalculateAllFormulas(false);
    ASSERT_NE(f.sheet().cellAt(20, 2).sharedFormula(), nullptr);
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "up" : "down");
        // Each row's formula as moving its text would give it, found by the row's B value and key.
        QList<QPair<QString, QString>> before; // key+B -> formula, in row order
        for (int r = 0; r < rows; ++r)
            before.append({f.sheet().cellAt(r, 0).displayValue(), f.sheet().cellAt(r, 2).formula()});
        const QStringList keysBefore = f.shownColumn(0, rows);
        QList<int> rowsInOrder(rows);
        std::iota(rowsInOrder.begin(), rowsInOrder.end(), 0);
        std::stable_sort(rowsInOrder.begin(), rowsInOrder.end(), [&](int a, int b) {
            const double x = keysBefore[a].toDouble(), y = keysBefore[b].toDouble();
            return ascending ? x < y : y < x;
        });
        f.sort().sortRows(0, rows - 1, {SortKey{0, ascending}}, false);
        LumeraDocument fresh = f.doc();
        for (int i = 0; i < rows; ++i) {
            SCOPED_TRACE(i);
            const int from = rowsInOrder[i];
            const QString expected = FormulaAdjuster::adjustReferences(before[from].second, i - from, 0);
            EXPECT_EQ(f.sheet().cellAt(i, 2).formula(), expected);
            fresh.sheets[0].cellPtr(i, 2)->setFormula(expected);
        }
        WorkbookRecalc::recalculateAll(fresh);
        EXPECT_EQ(f.shownColumn(2, rows), [&] {
            QStringList out;
            for (int r = 0; r < rows; ++r)
                out.append(fresh.sheets[0].cellAt(r, 2).displayValue());
            return out;
        }());
    }
}

TEST(SortCommands, MultiKeySortUsesEachKeyInTurn) {
    Editor f;
    f.column(0, {"Name", "b", "a", "B", "c", "d"});
    f.column(1, {"Team", "1", "2", "1", "1.0", ""});
    f.column(2, {"Score", "5", "9", "7", "6", "3"});
    f.set("D6", "=\"\""); // a row whose only other content is a formula showing nothing
    SortState& s = f.state().sort;
    s.sortKey1Col = 1;
    s.sortKey1Asc = true;
    s.sortKey2Col = -1;
    s.sortKey3Col = 2;
    s.sortKey3Asc = false;
    f.sort().performMultiSort();
    // "1" and "1.0" tie as numbers, so Score decides, high to low; the empty
    // team is a text and goes after the numbers.
    EXPECT_EQ(f.shownColumn(0, 6), (QStringList{"Name", "B", "c", "b", "a", "d"}));

    // Names that differ in case go to the next key unless case-sensitive.
    Editor g;
    g.column(0, {"b", "B", "a"});
    g.column(1, {"1", "2", "3"});
    SortState& t = g.state().sort;
    t.sortHasHeader = false;
    t.sortKey1Col = 0;
    t.sortKey2Col = 1;
    t.sortKey2Asc = false;
    g.sort().performMultiSort();
    EXPECT_EQ(g.shownColumn(0, 3), (QStringList{"a", "B", "b"}));
    // Case-sensitive, case decides (the collation's order of cases) and the
    // second key is never asked.
    t.sortCaseSensitive = true;
    g.sort().performMultiSort();
    const QStringList cased = g.shownColumn(0, 3);
    EXPECT_EQ(cased[0], QStringLiteral("a"));
    t.sortKey2Asc = true;
    g.sort().performMultiSort();
    EXPECT_EQ(g.shownColumn(0, 3), cased);
}

TEST(SortCommands, ProtectedSheetRefusesUnlessSortingIsAllowed) {
    Editor f;
    f.column(0, {"3", "1", "2"});
    f.binding.modify([](LumeraDocument& d) { d.sheets[0].isProtected = true; });
    f.select("A1");
    f.sort().sortColumn(true);
    EXPECT_EQ(f.shownColumn(0, 3), (QStringList{"3", "1", "2"}));
    f.state().sort.sortHasHeader = false;
    f.sort().performMultiSort();
    EXPECT_EQ(f.shownColumn(0, 3), (QStringList{"3", "1", "2"}));
    EXPECT_TRUE(f.sort().multiSortBlocker().has_value());
    f.binding.modify([](LumeraDocument& d) { d.sheets[0].protectionOptions.allowSort = true; });
    EXPECT_FALSE(f.sort().multiSortBlocker().has_value());
    f.sort().sortColumn(true);
    EXPECT_EQ(f.shownColumn(0, 3), (QStringList{"1", "2", "3"}));
}

} // namespace

TEST(SortCommands, MergedCellsMoveAsBlocksOrRefuseTheSort) {
    Editor e;
    e.column(0, {"c", "", "a", "", "b", ""});
    e.column(1, {"3", "33", "1", "11", "2", "22"});
    const auto merge = [&](int top, int bottom) {
        e.binding.modify([&](LumeraDocument& d) { d.sheets[0].mergedRegions.append(MergedRegion{0, top, 0, bottom}); });
    };
    merge(0, 1);
    merge(2, 3);
    merge(4, 5);
    // Whole merged blocks of one height move together.
    e.sort().sortRows(0, 5, {SortKey{0, true}}, false);
    EXPECT_EQ(e.shownColumn(1, 6), (QStringList{"1", "11", "2", "22", "3", "33"}));
    EXPECT_EQ(e.sheet().mergedRegions.size(), 3);
    for (const MergedRegion& m : e.sheet().mergedRegions)
        EXPECT_EQ(m.endRow - m.startRow, 1);
    EXPECT_TRUE(e.state().dialogs.commandRefusal().isEmpty());

    // Rows that cut through a merge: refused with a reason, nothing moves.
    const QStringList before = e.shownColumn(1, 6);
    e.sort().sortRows(1, 5, {SortKey{1, false}}, false);
    EXPECT_EQ(e.shownColumn(1, 6), before);
    EXPECT_TRUE(e.state().dialogs.commandRefusal().contains(QStringLiteral("merged cells")));
}
