#include "EditorFixture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

CellAddress at(const char* ref) {
    return addressOf(ref);
}

struct Editor : EditorFixture {
    Editor() : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 10, 5)})) {}
    void select(const char* anchor, const char* end = nullptr) {
        auto action = state().action();
        state().selection.selectedCell = at(anchor);
        state().selection.selectionEnd = end ? OptionalAddress(at(end)) : std::nullopt;
    }
    void set(const char* ref, const char* text) { editor.values().setCellValue(at(ref), QString::fromUtf8(text)); }
};

} // namespace

TEST(SelectionStats, FiguresOfTheRangeAndOfOneCell) {
    Editor e;
    e.set("A1", "4");
    e.set("A2", "=A1*2");
    e.set("A3", "=1/0");
    e.set("B1", "text");
    e.set("B2", "-2");
    e.select("A1", "E20"); // past the stored cells
    SelectionStats s = e.editor.selectionStats();
    EXPECT_EQ(s.count, 3);
    EXPECT_EQ(s.sum, 10.0);
    EXPECT_EQ(s.average, 10.0 / 3);
    EXPECT_EQ(s.min, -2.0);
    EXPECT_EQ(s.max, 8.0);

    e.select("A2");
    s = e.editor.selectionStats();
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.sum, 8.0);
    EXPECT_EQ(s.min, 8.0);

    e.select("B1");
    s = e.editor.selectionStats();
    EXPECT_EQ(s.count, 0);
    EXPECT_FALSE(s.sum || s.average || s.min || s.max);
}

// The status bar adds as SUM does: a balance paid off in parts is 0.
TEST(SelectionStats, SumsAsTheDecimalsShow) {
    Editor e;
    e.set("A1", "1826.66");
    e.set("A2", "-1768.61");
    e.set("A3", "-58.05");
    e.set("B1", "0.1");
    e.set("B2", "0.2");
    e.set("B3", "-0.3");
    e.select("A1", "A3");
    EXPECT_EQ(e.editor.selectionStats().sum, 0.0);
    e.select("B1", "B3");
    EXPECT_EQ(e.editor.selectionStats().sum, 0.0);
    EXPECT_EQ(e.editor.selectionStats().average, 0.0);
}

// The figures are those SUM, COUNT, COUNTA, MIN and MAX give over the same
// cells: typed numbers count by their values, texts that read like numbers
// ("12,50", "5%", "$1,000", "0%" as texts) count as texts only.
TEST(SelectionStats, CountAsTheFormulasDo) {
    Editor e;
    const char* entries[] = {"'12,50", "'5%",  "'$1,000", "10",    "5%",  "1.50", "=\"7\"", "ok",
                             "=\"a\"&1", "=2*3", "x",       "=\"\"", "-0", "1e3"};
    for (int i = 0; i < int(std::size(entries)); ++i)
        e.set(LumeraDocument::cellLabel(i % 4, i / 4).toLatin1().constData(), entries[i]);
    e.set("E1", "=SUM(A1:D4)");
    e.set("E2", "=COUNT(A1:D4)");
    e.set("E3", "=COUNTA(A1:D4)");
    e.set("E4", "=MAX(A1:D4)");
    e.select("A1", "D4");
    const SelectionStats s = e.editor.selectionStats();
    const auto number = [&](const char* ref) { return e.sheet().cellAt(at(ref).row, at(ref).col).shownValue().numberValue(); };
    EXPECT_EQ(s.sum, number("E1"));
    EXPECT_EQ(s.count, int(number("E2")));
    EXPECT_EQ(s.countA, int(number("E3")));
    EXPECT_EQ(s.max, number("E4"));
    EXPECT_EQ(s.count, 5); // 10, 1.50, =2*3, -0, 1e3 (a typed "5%" is a text)
    EXPECT_EQ(s.min, -0.0);
}
