/*
 * Checks pasting only formulas, values or formats from a copied range. Each test fills and formats
 * cells, copies a range, pastes it at a target cell in one mode, and reads contents, shown text
 * and formats back. The rules for undo, the sheet's edge and protected sheets are covered too.
 */
#include "ClipboardFixture.h"

#include <gtest/gtest.h>

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Six rows and five columns make E6 the last cell, which the test of pasting at the edge relies
// on.
struct Editor : ClipboardEditor {
    Editor() : ClipboardEditor(nullptr, 6, 5) {}
};

TEST(PasteSpecialCommands, ValuesAndFormulas) {
    Editor f;
    f.set("A1", "2");
    f.set("A2", "3");
    f.set("A3", "=SUM(A1:A2)+$A$1");
    f.set("C1", "7");
    f.set("C2", "8");
    f.set("E3", "=1/0");
    f.format("C3", [](CellFormat& c) { c.isBold = true; });
    f.copy("A3", "A3");

    f.pasteSpecial("C3", PasteSpecialMode::Formulas);
    // Pasting two columns to the right moves the relative A1:A2 to C1:C2 and leaves $A$1 alone, so
    // the result is 7 + 8 + 2 = 17.
    EXPECT_EQ(f.cell("C3").formula(), s("SUM(C1:C2)+$A$1"));
    EXPECT_EQ(f.shown("C3"), s("17"));
    EXPECT_TRUE(f.cell("C3").isBold()); // formats untouched

    f.pasteSpecial("D3", PasteSpecialMode::Values);
    EXPECT_FALSE(f.cell("D3").hasFormula());
    // 2 + 3 + 2 from the source cell; the formula is not worked out again at D3.
    EXPECT_EQ(f.shown("D3"), s("7")); // the result at copy time
    EXPECT_EQ(f.cell("D3").kind(), CellKind::Number);

    // A plain value over a formula leaves the value alone.
    f.copy("A1", "A1");
    f.pasteSpecial("E3", PasteSpecialMode::Formulas);
    EXPECT_FALSE(f.cell("E3").hasFormula());
    EXPECT_EQ(f.shown("E3"), s("2"));

    // One undo step, named.
    f.undo.undo();
    EXPECT_EQ(f.shown("E3"), s("#DIV/0!"));
    // After an undo, done is the index of the step just taken back.
    EXPECT_EQ(f.undo.steps[f.undo.done]->actionName(), s("Paste Special"));
}

TEST(PasteSpecialCommands, FormattingKeepsBordersWrapAndLockAndStaysInsideTheSheet) {
    Editor f;
    f.set("A1", "1");
    f.format("A1", [](CellFormat& c) {
        c.isBold = true;
        c.fillColor = s("FF0000");
        c.numberFormat = s("$#,##0.00");
        c.numberFormatId = 44;
        c.borderBottom = true;
    });
    f.set("E6", "x");
    f.format("E6", [](CellFormat& c) {
        c.borderTop = true;
        c.wrapText = true;
    });
    f.copy("A1", "B2");
    // A block of two by two at E6 would reach F7; only the part on E6 is applied and the sheet
    // does not grow.
    f.pasteSpecial("E6", PasteSpecialMode::Formatting);
    const CellFormat& e6 = f.cell("E6").format();
    EXPECT_TRUE(e6.isBold);
    EXPECT_EQ(e6.fillColor, s("FF0000"));
    EXPECT_EQ(e6.numberFormatId, 44);
    // The target keeps its own top border and does not take the bottom border of A1.
    EXPECT_TRUE(e6.borderTop);
    EXPECT_FALSE(e6.borderBottom);
    EXPECT_TRUE(e6.wrapText);
    EXPECT_EQ(f.shown("E6"), s("x"));
    EXPECT_EQ(f.sheet().rowCount(), 6);
    EXPECT_EQ(f.sheet().columnCount(), 5);

    // Nothing copied yet in a new window: nothing happens, whatever the clipboard holds.
    Editor g;
    g.clip.setText(s("1\t2"));
    g.pasteSpecial("A1", PasteSpecialMode::Values);
    EXPECT_TRUE(g.undo.steps.empty());
    EXPECT_EQ(g.shown("A1"), s(""));
}

TEST(PasteSpecialCommands, ProtectedSheetRefusesUnlessFormattingIsAllowed) {
    Editor f;
    f.set("A1", "1");
    f.format("A1", [](CellFormat& c) { c.isItalic = true; });
    // The copied A1:B1 lands on C1:D1. C1 is unlocked but D1 is not, and one locked cell is enough
    // to refuse the whole paste.
    f.format("C1", [](CellFormat& c) { c.isLocked = false; });
    f.copy("A1", "B1");
    f.binding.modify([](LumeraDocument& d) { d.sheets[0].isProtected = true; });
    const quint64 generation = f.binding.editGeneration();
    f.pasteSpecial("C1", PasteSpecialMode::Values); // D1 locked
    f.pasteSpecial("C1", PasteSpecialMode::Formatting);
    EXPECT_EQ(f.binding.editGeneration(), generation);
    EXPECT_EQ(f.shown("C1"), s(""));
    EXPECT_FALSE(f.cell("C1").format().isItalic);
    f.binding.modify([](LumeraDocument& d) { d.sheets[0].protectionOptions.allowFormatCells = true; });
    f.pasteSpecial("C1", PasteSpecialMode::Formatting);
    EXPECT_TRUE(f.cell("C1").format().isItalic);
    // C1 takes the italics but keeps its own unlocked state.
    EXPECT_FALSE(f.cell("C1").format().isLocked);
    // Permission to format does not extend to contents, so this paste is still refused.
    f.pasteSpecial("C1", PasteSpecialMode::Values);
    EXPECT_EQ(f.shown("C1"), s(""));
}

} // namespace
