/*
 * Exercises the data entry commands of the spreadsheet editor, from subtotals and text splitting
 * to validation rules, sparklines and number formats, on a one-sheet document. A test fills cells,
 * sets the selection, writes dialog fields into the shared tool state and then runs a command that
 * works from them. Results are checked in the sheet, in the message left in the tool state and in
 * the undo history. Order matters where a dialog is opened first: opening can load fields from the
 * selected cells, so the test's own values are written after it.
 */
#include "EditorFixture.h"
#include "editor/EntryValidation.h"

#include <gtest/gtest.h>

namespace {

// The unnamed namespace keeps this struct local to its source file, so another test source of the
// same program can define its own Tools without a clash.
struct Tools : EditorFixture {
    Tools() : EditorFixture(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Data"), 30, 6)})) {}
    // Fills the sheet from A1 to the right and down. An address here is column then row, while
    // cellAt and shown take row then column. Cells outside the given texts keep what they hold, so
    // a second call overwrites only part of the sheet.
    void rows(const QList<QStringList>& texts) {
        for (int r = 0; r < texts.size(); ++r)
            for (int c = 0; c < texts[r].size(); ++c)
                editor.values().setCellValue({c, r}, texts[r][c]);
    }
    // The anchor may lie below or to the right of the end, as in A7 to A1. Without an end the old
    // one is cleared, so a range from an earlier step does not carry over into a single-cell
    // selection.
    void select(const char* anchor, const char* end = nullptr) {
        // Held until the function returns, so both halves of the selection change within one
        // action. The tests do the same for tool fields in a block of their own, which closes
        // before the command runs.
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
        // Both counts are taken before the body runs because filling the sheet has already edited
        // the document; only the difference counts. A command that spread its work over two undo
        // steps would fail here even with the right cells.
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
    f.select("A2");
    // Only A2 is selected, yet both filled columns are offered, 0 and 1, and none of the empty
    // ones beside them.
    EXPECT_EQ(f.run().subtotalColumns(), (QList<int>{0, 1}));
    EXPECT_EQ(f.run().subtotalColumnName(1), u"Sales");
    f.expectOneStep([&] { EXPECT_TRUE(f.run().performSubtotals()); });
    // The two East rows are brought together first: header, East 10, East 20, East SUM, West 5,
    // West SUM, then the grand total in row index 6, which is 10 + 20 + 5 = 35. The two outline
    // groups match the two regions.
    EXPECT_EQ(f.shown(3, 0), u"East SUM");
    EXPECT_EQ(f.shown(6, 1), u"35");
    EXPECT_EQ(f.sheet().outlineGroups.size(), 2);
    ASSERT_TRUE(f.undo.undo());
    // One undo takes back the added rows, the outline groups and the regrouping, so West stands
    // between the two East rows again.
    EXPECT_EQ(f.shown(2, 0), u"West");
    EXPECT_EQ(f.shown(3, 0), u"East");
    EXPECT_TRUE(f.sheet().outlineGroups.isEmpty());
    EXPECT_EQ(f.shown(4, 0), u"");

    f.protect();
    EXPECT_FALSE(f.run().performSubtotals());
    EXPECT_FALSE(f.tools().stMessage().isEmpty());
    EXPECT_EQ(f.shown(3, 0), u"East");

    // With no column ticked there is nothing to total.
    {
        auto action = f.state().action();
        f.tools().stSubtotalCols = QSet<int>{};
    }
    // The sheet is still protected at this point, yet the message is about the missing column, so
    // that reason wins over protection.
    EXPECT_FALSE(f.run().performSubtotals());
    EXPECT_EQ(f.tools().stMessage(), u"Choose at least one column to subtotal.");
}

TEST(DataEntryToolCommands, TextToColumnsFromTheTopOfAnUpwardSelection) {
    Tools f;
    f.rows({{"a,b,c"}, {"d, e"}, {"f"}, {"g,h"}, {"i,j"}, {"k,l"}, {"m,n"}});
    f.select("A7", "A1");
    f.run().textToColumnsOnAppear();
    // The preview starts at the anchor's row.
    ASSERT_EQ(f.tools().ttcPreviewRows().size(), 1);
    // A preview built from the top of the block would start with a, b, c. Starting at the anchor
    // A7 leaves one row to show, while the split itself covers rows 1 to 7.
    EXPECT_EQ(f.tools().ttcPreviewRows().front(), (QStringList{"m", "n"}));
    f.expectOneStep([&] { EXPECT_TRUE(f.run().performTextToColumns()); });
    EXPECT_EQ(f.shown(0, 2), u"c");
    // The text was "d, e": the blank after the comma is dropped from the second part.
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
    // An empty custom delimiter is asked for, not taken as no split.
    {
        auto action = f.state().action();
        f.tools().ttcCustomDelimiter = QString();
    }
    EXPECT_FALSE(f.run().performTextToColumns());
    EXPECT_EQ(f.tools().ttcMessage(), u"Enter a custom delimiter.");
    {
        // Puts a usable delimiter back, so the refusal below has protection as its cause and not
        // the empty field.
        auto action = f.state().action();
        f.tools().ttcCustomDelimiter = QStringLiteral("|");
    }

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
    // Indexes count from zero, so C5 is column 2, row 4. A single cell gives a rule whose start
    // and end are equal.
    EXPECT_EQ(std::tuple(first.startCol, first.startRow, first.endCol, first.endRow), std::tuple(2, 4, 2, 4));
    EXPECT_EQ(first.validationType.kind, ValidationType::Kind::List);
    EXPECT_TRUE(first.showDropdown);

    f.select("D10", "B2");
    {
        auto action = f.state().action();
        f.tools().dvListValues = QStringLiteral("Red, Green,,Blue ,");
    }
    EXPECT_TRUE(f.run().applyDataValidation());
    ASSERT_EQ(f.sheet().dataValidations.size(), 1); // in place of C5's, which it covers
    const DataValidationRule& second = f.sheet().dataValidations.back();
    // D10 to B2 is stored with its corners in order: columns 1 to 3, rows 1 to 9.
    EXPECT_EQ(std::tuple(second.startCol, second.endCol, second.startRow, second.endRow), std::tuple(1, 3, 1, 9));
    // The typed list is cut at commas, blanks around an entry are trimmed and empty entries are
    // dropped, so five pieces give three values.
    EXPECT_EQ(second.validationType.listValues, (QStringList{"Red", "Green", "Blue"}));
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.sheet().dataValidations.size(), 1);

    // A bound that is typed but is neither a number nor a formula, or names
    // what the workbook lacks, is refused, not stored as none.
    const struct {
        const char* min;
        const char* message;
    } refused[] = {
        {"abc", "The minimum “=abc” gives #NAME? in B2."},
        {"=1+", "The minimum “=1+” is neither a number nor a formula: #ERROR: Unexpected end of formula."},
        {"=", "The minimum “=” is neither a number nor a formula: nothing follows “=”."},
    };
    // The selection is still D10 to B2, and the first message names B2, the top left cell of the
    // block. Text without an equals sign is read as a formula too: abc becomes =abc.
    for (const auto& r : refused) {
        {
            auto action = f.state().action();
            f.tools().dvType = QStringLiteral("wholeNumber");
            f.tools().dvMin = QString::fromUtf8(r.min);
        }
        EXPECT_FALSE(f.run().applyDataValidation());
        // The messages contain curly quotes, so they are compared as the UTF-8 bytes that
        // toStdString returns.
        EXPECT_EQ(f.tools().dvMessage().toStdString(), r.message);
        EXPECT_EQ(f.sheet().dataValidations.size(), 1);
    }

    f.protect();
    {
        auto action = f.state().action();
        // Clears the refused bound, so that protection is the reason left for the next refusal.
        f.tools().dvMin = QString();
    }
    EXPECT_FALSE(f.run().applyDataValidation());
    EXPECT_FALSE(f.tools().dvMessage().isEmpty());
    EXPECT_EQ(f.sheet().dataValidations.size(), 1);
}

// A rule given over part of another cuts it apart; the parts left around it
// read their rows' own cells as the whole rule did, and a date rule applied
// again keeps the bounds the dialog does not show.
TEST(DataEntryToolCommands, ARuleOverPartOfAnotherLeavesItsPartsReadingTheirOwnCells) {
    Tools f;
    f.rows({{"Qty", "Min"}, {"", "10"}, {"", "20"}, {"", "30"}, {"", "40"}});
    f.binding.modify([](LumeraDocument& d) {
        DataValidationRule rule;
        rule.validationType.kind = ValidationType::Kind::WholeNumber;
        // The formula is written for the rule's first row and its row number moves with the cell:
        // A2 reads B2, and A5 reads B5, which holds 40.
        rule.validationType.minFormula = QStringLiteral("$B2");
        rule.startRow = 1;
        rule.endRow = 4; // A2:A5
        DataValidationRule dates;
        dates.validationType.kind = ValidationType::Kind::Date;
        dates.validationType.minFormula = QStringLiteral("$C2");
        dates.validationType.after = std::nullopt;
        dates.validationType.before = QStringLiteral("2030-01-01");
        dates.startCol = dates.endCol = 3;
        dates.startRow = 1;
        dates.endRow = 4; // D2:D5
        d.sheets[0].dataValidations = {rule, dates};
    });
    f.select("A3");
    // Opening comes before the fields are written, because opening on other cells loads their rule
    // and would replace what was typed.
    f.run().dataValidationOnAppear();
    {
        auto action = f.state().action();
        f.tools().dvType = QStringLiteral("list");
        f.tools().dvListValues = QStringLiteral("x, y");
    }
    ASSERT_TRUE(f.run().applyDataValidation());
    QStringList parts;
    for (const DataValidationRule& r : f.sheet().dataValidations)
        if (r.validationType.kind == ValidationType::Kind::WholeNumber)
            parts << CellAddress{r.startCol, r.startRow}.label() + u' ' + r.validationType.minFormula;
    // Taking A3 out of A2:A5 leaves A2 and A4:A5. The lower part now starts two rows further down,
    // so its formula is rewritten from $B2 to $B4.
    EXPECT_EQ(parts, (QStringList{"A2 $B2", "A4 $B4"}));
    // A5 must still be measured against B5: 39 is below 40 and is reported, 40 itself passes. Had
    // the lower part kept $B2, A5 would read B3, which is 20, and 39 would pass.
    EXPECT_FALSE(EntryValidation::check(f.doc(), 0, {{addressOf("A5"), QStringLiteral("39")}}).isEmpty());
    EXPECT_TRUE(EntryValidation::check(f.doc(), 0, {{addressOf("A5"), QStringLiteral("40")}}).isEmpty());

    f.select("D4", "D5");
    f.run().dataValidationOnAppear();
    EXPECT_EQ(f.tools().dvType(), u"date");
    ASSERT_TRUE(f.run().applyDataValidation());
    const DataValidationRule& date = f.sheet().dataValidations.back();
    // The new rule starts at row 4, two below the old start, so $C2 becomes $C4. The upper date
    // has no row to follow and is carried over as it was.
    EXPECT_EQ(std::tuple(date.startRow, date.validationType.minFormula, date.validationType.before),
              std::tuple(3, QStringLiteral("$C4"), std::optional<QString>(QStringLiteral("2030-01-01"))));
}

TEST(DataEntryToolCommands, ValidationOpensOnTheRuleOfTheSelectedCells) {
    Tools f;
    f.select("B2", "C3");
    f.run().dataValidationOnAppear();
    {
        auto action = f.state().action();
        f.tools().dvType = QStringLiteral("decimal");
        f.tools().dvMin = QStringLiteral("1.5");
        f.tools().dvInputMessage = QStringLiteral("Between 1.5 and 9");
        f.tools().dvErrorStyle = QStringLiteral("Warning");
    }
    ASSERT_TRUE(f.run().applyDataValidation());

    // Other cells without a rule start from an empty one.
    f.select("E5");
    f.run().dataValidationOnAppear();
    EXPECT_EQ(f.tools().dvType(), u"list");
    EXPECT_EQ(f.tools().dvMin(), u"");
    EXPECT_EQ(f.tools().dvInputMessage(), u"");
    EXPECT_EQ(f.tools().dvErrorStyle(), u"Stop");
    {
        auto action = f.state().action();
        f.tools().dvListValues = QStringLiteral("typed, not applied");
    }
    // Opened again on the same cells, what was typed stays.
    f.run().dataValidationOnAppear();
    EXPECT_EQ(f.tools().dvListValues(), u"typed, not applied");

    // Cells under the rule show it.
    f.select("C3");
    f.run().dataValidationOnAppear();
    EXPECT_EQ(f.tools().dvType(), u"decimal");
    EXPECT_EQ(f.tools().dvMin(), u"1.5");
    // No maximum was typed, and it comes back as empty text and not as a number such as 0.
    EXPECT_EQ(f.tools().dvMax(), u"");
    EXPECT_EQ(f.tools().dvInputMessage(), u"Between 1.5 and 9");
    EXPECT_EQ(f.tools().dvErrorStyle(), u"Warning");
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
    // Lower-case a1:e1 is read like A1:E1: columns 0 to 4 of row 0. The sparkline itself goes to
    // the selected C2, column 2, row 1.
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
    struct Bad {
        const char* text;
        const char* message;
    };
    const Bad bad[] = {{"A1", "Enter the data range as two cells, like A1:E1."},
                       {"A1:B1:C1", "Enter the data range as two cells, like A1:E1."},
                       {":", "Enter the data range as two cells, like A1:E1."},
                       {"A:1", "Enter the data range as two cells, like A1:E1."},
                       {"", "Enter the data range as two cells, like A1:E1."},
                       {"Sheet2!A1:E1", "Sheet2!A1:E1 names a sheet. Use a reference on this sheet, like A1:E1."}};
    for (const Bad& b : bad) {
        {
            auto action = f.state().action();
            f.tools().sparklineDataRange = QString::fromLatin1(b.text);
        }
        EXPECT_FALSE(f.run().insertSparkline()) << b.text;
        EXPECT_EQ(f.tools().sparklineMessage(), QString::fromLatin1(b.message));
        // Two sparklines were inserted before this loop, and a refused text must not add a third.
        EXPECT_EQ(f.sheet().sparklines.size(), 2) << b.text;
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
    // A cell without a number format of its own opens on this default code.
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
    // An empty text inside the optional differs from no value at all. That is why reopening shows
    // an empty code and not the default #,##0.00 seen above.
    EXPECT_EQ(f.sheet().cellAt(0, 0).format().numberFormat, std::optional<QString>(QString()));
    f.run().customFormatOnAppear();
    EXPECT_EQ(f.tools().customFormatCode(), u"");

    f.protect();
    EXPECT_FALSE(f.run().applyCustomFormat());
    EXPECT_FALSE(f.tools().customFormatMessage().isEmpty());
}

} // namespace

// This test stands after the unnamed namespace, whose names stay visible in the rest of the source
// file, so Tools can still be used.
TEST(DataEntryToolCommands, ApplyingChangesTheRuleOfTheCellsAndAnyValueRemovesIt) {
    Tools f;
    // Goes through the dialog as a user would: select, open, fill in, apply. The bounds are 1 to
    // 10 in each call, so the rules differ only in cells, type and style.
    const auto apply = [&](const char* from, const char* to, const char* type, const char* style) {
        f.select(from, to);
        f.run().dataValidationOnAppear();
        {
            auto action = f.state().action();
            f.tools().dvType = QString::fromUtf8(type);
            f.tools().dvMin = QStringLiteral("1");
            f.tools().dvMax = QStringLiteral("10");
            f.tools().dvErrorStyle = QString::fromUtf8(style);
        }
        return f.run().applyDataValidation();
    };
    const auto rules = [&] {
        QStringList shown;
        // The order of the list is part of what is compared. A style other than Stop is printed as
        // Warning.
        for (const DataValidationRule& r : f.sheet().dataValidations)
            shown << LumeraDocument::cellLabel(r.startCol, r.startRow) + u':' +
                         LumeraDocument::cellLabel(r.endCol, r.endRow) + u' ' +
                         (r.errorStyle == ValidationErrorStyle::Stop ? QStringLiteral("Stop") : QStringLiteral("Warning"));
        return shown;
    };
    ASSERT_TRUE(apply("B2", "B5", "wholeNumber", "Stop"));
    ASSERT_TRUE(apply("B2", "B5", "wholeNumber", "Warning"));
    EXPECT_EQ(rules(), QStringList{"B2:B5 Warning"});
    // Typed past the bounds, the Warning rule is the one in force: kept without a question.
    EXPECT_TRUE(f.editor.values().enterValues({{addressOf("B3"), QStringLiteral("50")}}));
    // The dialog opens on the rule in force.
    f.select("B3");
    f.run().dataValidationOnAppear();
    EXPECT_EQ(f.tools().dvErrorStyle(), u"Warning");

    // Part of the cells: the rule around them stays.
    ASSERT_TRUE(apply("B3", "B3", "wholeNumber", "Stop"));
    // Cutting B3 out of B2:B5 leaves a piece above and a piece below, and the new rule comes last
    // in the list. The 50 already in B3 does not stop a Stop rule from being set there.
    EXPECT_EQ(rules(), (QStringList{"B2:B2 Warning", "B4:B5 Warning", "B3:B3 Stop"}));
    ASSERT_TRUE(apply("A1", "C3", "any", "Stop"));
    // A1:C3 covers the rules on B2 and B3 but not B4:B5. The type "any" clears the covered cells
    // and adds no rule of its own.
    EXPECT_EQ(rules(), QStringList{"B4:B5 Warning"});
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(rules().size(), 3);
}
