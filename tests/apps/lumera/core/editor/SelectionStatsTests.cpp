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

TEST(SelectionStats, NumericText) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"$1,234.50", 1234.5}, {"12%", 12.0},       {"-3e2", -300.0},      {".5", 0.5},
        {"(5)", std::nullopt}, {"1 234", std::nullopt}, {"€5", std::nullopt}, {"TRUE", std::nullopt},
        {"5 ", std::nullopt},  {" 5", std::nullopt},    {"inf", std::nullopt}, {"nan", std::nullopt},
        {"0x1A", std::nullopt}, {"1e999", std::nullopt}, {"", std::nullopt},  {"$,%", std::nullopt},
        {"#DIV/0!", std::nullopt}, {"1e", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SelectionStats::numericValue(QString::fromUtf8(c.text)), c.value);
    }
}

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

// Numbers are read from the typed cells, texts from what they show: the
// figures are those of the shown texts, whatever the cell holds.
TEST(SelectionStats, TypedNumbersCountAsTheirShownTexts) {
    Editor e;
    const char* entries[] = {"1.50", "1e3", "-0", "$1,234.50", "TRUE", "=1/0", "=\"12%\"", "=2^1100",
                             "x",    "=-3", "'7", "=A1*4",     "1e-3", "",     "=\"\"",    "-2.5e2"};
    for (int i = 0; i < int(std::size(entries)); ++i)
        e.editor.values().setCellValue(CellAddress{i % 4, i / 4}, QString::fromUtf8(entries[i]));
    e.select("A1", "D4");
    const SelectionStats s = e.editor.selectionStats();
    int count = 0;
    double sum = 0;
    std::optional<double> low;
    for (int i = 0; i < int(std::size(entries)); ++i) {
        const auto v = SelectionStats::numericValue(e.sheet().cellAt(i / 4, i % 4).displayValue());
        if (!v)
            continue;
        ++count;
        sum += *v;
        low = low ? std::min(*low, *v) : *v;
    }
    EXPECT_EQ(count, 9);
    EXPECT_EQ(s.count, count);
    EXPECT_EQ(s.sum, sum);
    EXPECT_EQ(s.min, low);
}
