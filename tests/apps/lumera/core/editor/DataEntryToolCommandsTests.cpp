#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace {

struct Tools : EditorFixture {
    Tools() : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Data"), 30, 6)})) {}
    void rows(const QList<QStringList>& texts) {
        for (int r = 0; r < texts.size(); ++r)
            for (int c = 0; c < texts[r].size(); ++c)
                editor.values().setCellValue({c, r}, texts[r][c]);
    }
    void select(const char* anchor, const char* end = nullptr) {
        auto action = state().action();
        state().selection.selectedCell = addressOf(anchor);
        state().selection.selectionEnd = end ? OptionalAddress(addressOf(end)) : std::nullopt;
    }
    QString shown(int row, int col) const { return sheet().cellAt(row, col).displayValue(); }
    DataToolState& tools() { return state().dataTools; }
    DataToolCommands& run() { return editor.dataTools(); }
    void protect() {
        binding.modify([&](LumeraDocument& d) { d.sheets[0].isProtected = true; });
    }
    // Runs `body` and expects one undo step that marks the document edited.
    template <typename F> void expectOneStep(F body) {
        const quint64 generation = binding.editGeneration();
        const size_t steps = undo.steps.size();
        body();
        EXPECT_GT(binding.editGeneration(), generation);
        EXPECT_EQ(undo.steps.size(), steps + 1);
    }
};

TEST(DataEntryToolCommands, SubtotalsAreOneUndoStep) {
    Tools f;
    f.rows({{"Region", "Sales"}, {"East", "10"}, {"West", "5"}, {"East", "20"}});
    {
        auto action = f.state().action();
        f.tools().stSubtotalCols = QSet<int>{1};
    }
    EXPECT_EQ(f.run().subtotalColumnCount(), 2);
    EXPECT_EQ(f.run().subtotalColumnName(1), u"Sales");
    f.expectOneStep([&] { EXPECT_TRUE(f.run().performSubtotals()); });
    EXPECT_EQ(f.shown(3, 0), u"East SUM");
    EXPECT_EQ(f.shown(6, 1), u"35.00");
    EXPECT_EQ(f.sheet().outlineGroups.size(), 2);
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.shown(2, 0), u"West");
    EXPECT_EQ(f.shown(3, 0), u"East");
    EXPECT_TRUE(f.sheet().outlineGroups.isEmpty());
    EXPECT_EQ(f.shown(4, 0), u"");

    f.protect();
    EXPECT_FALSE(f.run().performSubtotals());
    EXPECT_FALSE(f.tools().stMessage().isEmpty());
    EXPECT_EQ(f.shown(3, 0), u"East");
}

TEST(DataEntryToolCommands, TextToColumnsFromTheTopOfAnUpwardSelection) {
    Tools f;
    f.rows({{"a,b,c"}, {"d, e"}, {"f"}, {"g,h"}, {"i,j"}, {"k,l"}, {"m,n"}});
    f.select("A7", "A1");
    f.run().textToColumnsOnAppear();
    // The preview starts at the anchor's row.
    ASSERT_EQ(f.tools().ttcPreviewRows().size(), 1);
    EXPECT_EQ(f.tools().ttcPreviewRows().front(), (QStringList{"m", "n"}));
    f.expectOneStep([&] { EXPECT_TRUE(f.run().performTextToColumns()); });
    EXPECT_EQ(f.shown(0, 2), u"c");
    EXPECT_EQ(f.shown(1, 1), u"e");
    EXPECT_EQ(f.shown(6, 1), u"n");
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.shown(0, 0), u"a,b,c");

    // A custom delimiter is the typed one.
    f.rows({{"x|y"}});
    f.select("A1");
    {
        auto action = f.state().action();
        f.tools().ttcDelimiter = QStringLiteral("CUSTOM");
        f.tools().ttcCustomDelimiter = QStringLiteral("|");
    }
    f.run().updateTextToColumnsPreview();
    EXPECT_EQ(f.tools().ttcPreviewRows().front(), (QStringList{"x", "y"}));
    EXPECT_TRUE(f.run().performTextToColumns());
    EXPECT_EQ(f.shown(0, 1), u"y");

    f.protect();
    f.rows({});
    EXPECT_FALSE(f.run().performTextToColumns());
    EXPECT_FALSE(f.tools().ttcMessage().isEmpty());
}

TEST(DataEntryToolCommands, ValidationRuleOverTheSelectedBlock) {
    Tools f;
    f.select("C5");
    f.expectOneStep([&] { EXPECT_TRUE(f.run().applyDataValidation()); });
    ASSERT_EQ(f.sheet().dataValidations.size(), 1);
    const DataValidationRule& first = f.sheet().dataValidations.front();
    EXPECT_EQ(std::tuple(first.startCol, first.startRow, first.endCol, first.endRow), std::tuple(2, 4, 2, 4));
    EXPECT_EQ(first.validationType.kind, ValidationType::Kind::List);
    EXPECT_TRUE(first.showDropdown);

    f.select("D10", "B2");
    {
        auto action = f.state().action();
        f.tools().dvListValues = QStringLiteral("Red, Green,,Blue ,");
    }
    EXPECT_TRUE(f.run().applyDataValidation());
    ASSERT_EQ(f.sheet().dataValidations.size(), 2);
    const DataValidationRule& second = f.sheet().dataValidations.back();
    EXPECT_EQ(std::tuple(second.startCol, second.endCol, second.startRow, second.endRow), std::tuple(1, 3, 1, 9));
    EXPECT_EQ(second.validationType.listValues, (QStringList{"Red", "Green", "Blue"}));
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.sheet().dataValidations.size(), 1);

    f.protect();
    EXPECT_FALSE(f.run().applyDataValidation());
    EXPECT_FALSE(f.tools().dvMessage().isEmpty());
    EXPECT_EQ(f.sheet().dataValidations.size(), 1);
}

TEST(DataEntryToolCommands, SparklineAtTheSelectedCell) {
    Tools f;
    EXPECT_EQ(f.tools().sparklineType(), SparklineType::Line);
    EXPECT_EQ(f.tools().sparklineColor(), u"4285F4");
    f.select("C2");
    {
        auto action = f.state().action();
        f.tools().sparklineDataRange = QStringLiteral("a1:e1");
    }
    f.expectOneStep([&] { EXPECT_TRUE(f.run().insertSparkline()); });
    ASSERT_EQ(f.sheet().sparklines.size(), 1);
    const Sparkline& s = f.sheet().sparklines.front();
    EXPECT_EQ(std::tuple(s.dataStartCol, s.dataStartRow, s.dataEndCol, s.dataEndRow), std::tuple(0, 0, 4, 0));
    EXPECT_EQ(std::tuple(s.locationCol, s.locationRow), std::tuple(2, 1));
    EXPECT_EQ(s.lineWidth, 1.5);

    // Reversed corners are kept as typed; what does not read inserts nothing.
    {
        auto action = f.state().action();
        f.tools().sparklineDataRange = QStringLiteral("E1:A1");
    }
    EXPECT_TRUE(f.run().insertSparkline());
    EXPECT_EQ(f.sheet().sparklines.back().dataStartCol, 4);
    for (const char* bad : {"A1", "A1:B1:C1", ":", "A:1", ""}) {
        {
            auto action = f.state().action();
            f.tools().sparklineDataRange = QString::fromLatin1(bad);
        }
        EXPECT_TRUE(f.run().insertSparkline());
        EXPECT_EQ(f.sheet().sparklines.size(), 2) << bad;
    }
    // Opening over a range selection prefills it in order.
    f.select("C3", "A1");
    f.run().sparklineOnAppear();
    EXPECT_EQ(f.tools().sparklineDataRange(), u"A1:C3");
}

TEST(DataEntryToolCommands, CustomFormatOpensPreviewsAndApplies) {
    Tools f;
    {
        auto action = f.state().action();
        f.state().selection.selectedCell = std::nullopt;
    }
    f.run().customFormatOnAppear();
    EXPECT_EQ(f.tools().customFormatCode(), u"");
    EXPECT_EQ(f.tools().selectedFormatCategory(), u"Number");
    EXPECT_EQ(f.run().customFormatPreview(), u"No cell selected");

    f.rows({{"0.123"}});
    f.select("A1");
    f.run().customFormatOnAppear();
    EXPECT_EQ(f.tools().customFormatCode(), u"#,##0.00");
    {
        auto action = f.state().action();
        f.tools().customFormatCode = QStringLiteral("0.0%");
    }
    EXPECT_EQ(f.run().customFormatPreview(), u"12.3%");
    f.expectOneStep([&] { EXPECT_TRUE(f.run().applyCustomFormat()); });
    EXPECT_EQ(f.sheet().cellAt(0, 0).format().numberFormat, u"0.0%");

    // An empty code is stored as a present, empty format and reopens empty.
    {
        auto action = f.state().action();
        f.tools().customFormatCode = QString();
    }
    EXPECT_TRUE(f.run().applyCustomFormat());
    EXPECT_EQ(f.sheet().cellAt(0, 0).format().numberFormat, std::optional<QString>(QString()));
    f.run().customFormatOnAppear();
    EXPECT_EQ(f.tools().customFormatCode(), u"");

    f.protect();
    EXPECT_FALSE(f.run().applyCustomFormat());
    EXPECT_FALSE(f.tools().customFormatMessage().isEmpty());
}

} // namespace
