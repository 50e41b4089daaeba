#include "EditorFixture.h"
#include "editor/DialogText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

CellAddress at(const char* ref) {
    return addressOf(ref);
}

struct Editor : EditorFixture {
    Editor() : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 10, 5)})) {}

    FindCommands& find() { return editor.find(); }
    void set(const char* ref, const char* text) { editor.values().setCellValue(at(ref), QString::fromUtf8(text)); }
    const Cell& cell(const char* ref) const { return sheet().cellAt(at(ref).row, at(ref).col); }
    void search(const char* text, bool formulas = false, bool matchCase = false, bool entire = false) {
        {
            auto action = state().action();
            state().find.findText = QString::fromUtf8(text);
            state().find.findSearchFormulas = formulas;
            state().find.findMatchCase = matchCase;
            state().find.findMatchEntireCell = entire;
        }
        find().performFind();
    }
    QStringList matches() {
        QStringList out;
        for (const CellAddress& a : state().find.findMatches())
            out << a.label();
        return out;
    }
    void replaceWith(const char* text) {
        auto action = state().action();
        state().find.replaceText = QString::fromUtf8(text);
    }
};

} // namespace

TEST(Find, MatchesBySwitches) {
    Editor e;
    e.set("A1", "=SUM(B1:B3)");
    e.set("B1", "TOTAL");
    e.set("C2", "Total due");
    e.set("A3", "caf\u00e9");
    struct Case {
        const char* text;
        bool formulas, matchCase, entire;
        QStringList expected;
    };
    const Case cases[] = {
        {"SUM", true, false, false, {"A1"}},
        {"=SUM", true, false, false, {}},
        {"SUM", false, false, false, {}},
        {"total", false, false, true, {"B1"}},
        {"total", false, false, false, {"B1", "C2"}},
        {"Total", false, true, false, {"C2"}},
        {"cafe\u0301", false, false, false, {"A3"}}, // decomposed form of the stored text
        {"B.", false, false, false, {}},              // plain text, not a pattern
        {"TOTAL DUE", false, false, true, {"C2"}},
        {"tota", false, false, true, {}},
        {"CAFÉ", false, false, false, {"A3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e.search(c.text, c.formulas, c.matchCase, c.entire);
        EXPECT_EQ(e.matches(), c.expected);
    }
}

TEST(Find, StepsWrapAndAnEmptyTextKeepsTheSelection) {
    Editor e;
    for (const char* ref : {"A1", "B2", "C3"})
        e.set(ref, "x");
    e.search("x");
    EXPECT_EQ(e.state().selection.selectedCell(), at("A1"));
    e.find().findPrevious();
    EXPECT_EQ(e.state().selection.selectedCell(), at("C3"));
    e.find().findNext();
    EXPECT_EQ(e.state().selection.selectedCell(), at("A1"));
    e.find().findNext();
    e.search("");
    EXPECT_TRUE(e.matches().isEmpty());
    EXPECT_EQ(e.state().selection.selectedCell(), at("B2"));
    EXPECT_EQ(e.state().find.findMatchIndex(), 1);
}

TEST(Replace, InFormulasOnlyWhenFormulasAreSearched) {
    Editor e;
    e.set("A1", "4");
    e.set("A2", "6");
    e.set("B1", "1");
    e.set("C1", "=SUM(A1:A2)");
    e.search("A1", true);
    e.replaceWith("B1");
    e.find().replaceCurrentMatch();
    EXPECT_EQ(e.cell("C1").formula(), "SUM(B1:A2)");
    EXPECT_EQ(e.cell("C1").displayValue(), "11"); // B1:A2 spans A1:B2

    e.search("11");
    EXPECT_EQ(e.matches(), QStringList{"C1"});
    e.replaceWith("8");
    e.find().replaceAllMatches();
    EXPECT_EQ(e.cell("C1").formula(), "SUM(B1:A2)");
    EXPECT_EQ(e.cell("C1").displayValue(), "11"); // B1:A2 spans A1:B2
}

// Replace All counts each cell it replaced in, once however many times the
// text stands in it, also where the text comes out as it was; a formula
// matched by its result is not replaced and not counted.
TEST(Replace, AllCountsEveryCellReplacedIn) {
    Editor e;
    e.set("A1", "east");
    e.set("A2", "East");
    e.set("A3", "EAST by east");
    e.set("A4", "=\"east\"");
    e.search("east");
    EXPECT_EQ(e.matches(), QStringList({"A1", "A2", "A3", "A4"}));
    e.replaceWith("East");
    EXPECT_EQ(e.find().replaceAllMatches(), 3);
    EXPECT_EQ(e.cell("A3").displayValue(), u"East by East");
    EXPECT_EQ(e.cell("A4").formula(), u"\"east\"");
    e.search("nowhere");
    EXPECT_EQ(e.find().replaceAllMatches(), 0);
}

TEST(Replace, AllIsOneUndoStepAndTheMatchesFollow) {
    Editor e;
    e.set("A1", "red apple");
    e.set("A2", "RED");
    e.set("A3", "tired");
    const size_t steps = e.undo.steps.size();
    e.search("red");
    e.replaceWith("blue");
    e.find().replaceAllMatches();
    EXPECT_EQ(e.cell("A1").displayValue(), "blue apple");
    EXPECT_EQ(e.cell("A2").displayValue(), "blue");
    EXPECT_EQ(e.cell("A3").displayValue(), "tiblue");
    EXPECT_EQ(e.undo.steps.size(), steps + 1);
    EXPECT_TRUE(e.matches().isEmpty());

    e.search("blue");
    ASSERT_TRUE(e.undo.undo());
    EXPECT_EQ(e.cell("A1").displayValue(), "red apple");
    EXPECT_EQ(e.cell("A3").displayValue(), "tired");
    EXPECT_TRUE(e.matches().isEmpty()); // searched again after the undo
}

TEST(Replace, ARecheckSkipsACellThatNoLongerMatches) {
    Editor e;
    e.set("A1", "abc");
    e.search("abc");
    e.set("A1", "xyz");
    e.replaceWith("q");
    e.find().replaceCurrentMatch();
    EXPECT_EQ(e.cell("A1").displayValue(), "xyz");
}

TEST(Find, AnEditKeepsTheCurrentMatchAndTheSelection) {
    Editor e;
    e.set("A1", "pear");
    e.set("A3", "pear");
    e.set("A5", "pear");
    e.search("pear");
    e.find().findNext(); // A3 current
    e.state().selection.selectedCell = at("C9");
    e.set("A1", "plum"); // the list shrinks in front of the current match
    EXPECT_EQ(e.matches(), (QStringList{"A3", "A5"}));
    EXPECT_EQ(e.state().find.findMatchIndex(), 0);
    e.set("A2", "pear"); // and grows in front of it
    EXPECT_EQ(e.matches(), (QStringList{"A2", "A3", "A5"}));
    EXPECT_EQ(e.state().find.findMatchIndex(), 1);
    EXPECT_EQ(e.state().selection.selectedCell(), at("C9"));
}

TEST(Find, MatchesOfALongSheetComeInRowOrder) {
    EditorFixture e(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Long"), 9000, 3)}));
    for (const char* ref : {"C8999", "A12", "B4100", "A4100", "C2049"})
        e.editor.values().setCellValue(addressOf(ref), QStringLiteral("needle"));
    e.state().find.findText = QStringLiteral("NEEDLE");
    e.editor.find().performFind();
    QStringList found;
    for (const CellAddress& a : e.state().find.findMatches())
        found << a.label();
    EXPECT_EQ(found, (QStringList{"A12", "C2049", "A4100", "B4100", "C8999"}));
}

// With several cells selected the search and Replace All keep to them, and go
// on doing so while the current match lies inside them; the range stays
// selected with each match as its current cell. Cells on rows the grid does
// not show are no matches and are never replaced.
TEST(Find, KeepsToTheSelectionAndToShownCells) {
    Editor e;
    for (const char* ref : {"A1", "A2", "B2", "A3", "A5", "C5"})
        e.set(ref, "pear");
    {
        auto action = e.state().action();
        e.state().selection.selectedCell = at("A2");
        e.state().selection.selectionEnd = at("B5");
        e.state().view.hiddenRows = QSet<int>{2}; // row 3
    }
    e.search("pear");
    EXPECT_EQ(e.matches(), QStringList({"A2", "B2", "A5"}));
    const SelectionState& selection = e.state().selection;
    const auto current = [&] {
        const std::optional<SelectionRange> r = e.editor.access().selectionRange();
        EXPECT_TRUE(r && r->minCol == 0 && r->maxCol == 1 && r->minRow == 1 && r->maxRow == 4);
        return selection.selectedCell()->label();
    };
    EXPECT_EQ(current(), u"A2");
    e.find().findNext();
    EXPECT_EQ(current(), u"B2");
    e.find().findNext();
    EXPECT_EQ(current(), u"A5"); // a corner of the range
    e.find().findNext();
    EXPECT_EQ(current(), u"A2"); // round inside the range
    e.find().findPrevious();
    EXPECT_EQ(current(), u"A5");
    e.find().findPrevious();
    EXPECT_EQ(current(), u"B2");
    // Replace changes the current match alone; the range is searched again, its first match current.
    e.replaceWith("fig");
    e.find().replaceCurrentMatch();
    EXPECT_EQ(e.cell("B2").displayValue(), u"fig");
    EXPECT_EQ(e.matches(), QStringList({"A2", "A5"}));
    EXPECT_EQ(current(), u"A2");
    ASSERT_TRUE(e.undo.undo());
    e.search("pea"); // typed on in the bar: still the same cells
    EXPECT_EQ(e.matches(), QStringList({"A2", "B2", "A5"}));
    e.replaceWith("plum");
    e.find().replaceAllMatches();
    for (const char* ref : {"A2", "B2", "A5"})
        EXPECT_EQ(e.cell(ref).displayValue(), QStringLiteral("plumr")) << ref;
    for (const char* ref : {"A1", "A3", "C5"})
        EXPECT_EQ(e.cell(ref).displayValue(), QStringLiteral("pear")) << ref;
    EXPECT_EQ(DialogText::replacedCount(3, true), u"3 cells replaced in the selection");
    EXPECT_EQ(DialogText::replacedCount(1), u"1 cell replaced");

    // One cell outside the range: the whole sheet again, hidden row aside.
    {
        auto action = e.state().action();
        e.state().selection.selectedCell = at("E9");
        e.state().selection.selectionEnd = std::nullopt;
    }
    e.search("pear");
    EXPECT_EQ(e.matches(), QStringList({"A1", "C5"}));
    EXPECT_TRUE(e.state().find.findScope().isNull());
}
