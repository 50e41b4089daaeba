#include "editor/ClipboardText.h"
#include "editor/CutMove.h"
#include "ClipboardFixture.h"
#include "model/RowFilter.h"

#include <tuple>

#include <gtest/gtest.h>

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// One window over a small sheet; `clip` may be shared with another.
struct Editor : ClipboardEditor {
    explicit Editor(FakeClipboard& clipboard, int rows = 10, int cols = 6) : ClipboardEditor(&clipboard, rows, cols) {}
    void unlock(const char* ref) {
        format(ref, [](CellFormat& f) { f.isLocked = false; });
    }
};

TEST(ClipboardText, ParsesPastedText) {
    using Rows = QList<QStringList>;
    struct Case {
        const char* text;
        Rows rows;
        bool single;
    };
    const Case cases[] = {
        {"a\r\nb", {{"a"}, {"b"}}, false},
        {"a\n\nb\n", {{"a"}, {"b"}}, false},
        {"\n\n", {}, false},
        {"", {}, false},
        {"  x  ", {{"  x  "}}, true},
        {"x\ty\n1\t\t3\n", {{"x", "y"}, {"1", "", "3"}}, false},
        {"a\t", {{"a", ""}}, false},
        {"\"x\ty\"\tz\n", {{"x\ty", "z"}}, false},
        {"\"line\none\"\n\"say \"\"hi\"\"\"\n", {{"line\none"}, {"say \"hi\""}}, false},
        {"\"\"\tb", {{"", "b"}}, false},
        {"\"open\tb\n", {{"\"open", "b"}}, false},
        {"\"a\"b\tc", {{"\"a\"b", "c"}}, false},
        {"a\rb", {{"a\rb"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ClipboardText::Parsed parsed = ClipboardText::parse(s(c.text));
        EXPECT_EQ(parsed.rows, c.rows);
        EXPECT_EQ(parsed.single, c.single);
    }
}

TEST(ClipboardCommands, CopyWritesTextAndHtml) {
    FakeClipboard clip;
    Editor f(clip);
    f.set("A1", "3");
    f.set("B1", "=A1*2");
    f.copy("B1");
    EXPECT_EQ(clip.text(), s("=A1*2"));
    EXPECT_FALSE(clip.forms().contains(s("text/html")));
    EXPECT_TRUE(f.state().clipboard.marchingAntsActive());

    f.copy("B1", "B1");
    EXPECT_EQ(clip.text(), s("=A1*2\n"));
    EXPECT_EQ(clip.data(s("text/html")), QByteArray("<table>\n<tr><td>=A1*2</td></tr>\n</table>"));

    f.set("A2", "a&b<c>");
    f.set("B2", "say \"hi\"");
    f.binding.modify([](LumeraDocument& d) { d.sheets[0].cellPtr(1, 2)->setText(s("x\ty")); });
    f.copy("A1", "C2");
    // Each line ends at its row's last cell that holds something.
    EXPECT_EQ(clip.text(), s("3\t=A1*2\na&b<c>\t\"say \"\"hi\"\"\"\t\"x\ty\"\n"));
    EXPECT_EQ(
        clip.data(s("text/html")),
        QByteArray("<table>\n<tr><td>3</td><td>=A1*2</td></tr>\n"
                   "<tr><td>a&amp;b&lt;c&gt;</td><td>say &quot;hi&quot;</td><td>x\ty</td></tr>\n</table>"));
    EXPECT_EQ(f.state().clipboard.copiedCellOrigin(), OptionalAddress(addressOf("A1")));
    EXPECT_EQ(f.state().clipboard.copiedCellEnd(), OptionalAddress(addressOf("C2")));

    // Another window (its own buffer empty) reads the same cells back.
    Editor other(clip);
    other.paste("B3");
    EXPECT_EQ(other.formula("C3"), s("A1*2")); // a formula pasted as text is typed, not moved
    EXPECT_EQ(other.shown("B4"), s("a&b<c>"));
    EXPECT_EQ(other.shown("C4"), s("say \"hi\""));
    EXPECT_EQ(other.shown("D4"), s("x\ty"));
}

TEST(ClipboardCommands, BufferPasteMovesFormulasAndGrowsTheGrid) {
    FakeClipboard clip;
    Editor f(clip, 4, 4);
    f.set("A1", "5");
    f.set("B1", "=A1+$A$1+A$1+$A1");
    f.set("B2", "=B1*2");
    f.binding.modify([](LumeraDocument& d) { d.sheets[0].cellPtr(0, 1)->editFormat([](CellFormat& c) { c.isBold = true; }); });
    f.copy("B1", "B2");
    f.paste("D2"); // one row down, two columns right
    EXPECT_EQ(f.formula("D2"), s("C2+$A$1+C$1+$A2"));
    EXPECT_EQ(f.formula("D3"), s("D2*2"));
    EXPECT_TRUE(f.cell("D2").isBold());
    EXPECT_EQ(f.sheet().rowCount(), 4);
    EXPECT_FALSE(f.state().clipboard.marchingAntsActive());
    EXPECT_EQ(f.state().clipboard.copiedCellEnd(), OptionalAddress());

    // Twice, past the grid's edge: moved from the same origin; grown to fit.
    f.paste("F4");
    EXPECT_EQ(f.formula("F4"), s("E4+$A$1+E$1+$A4"));
    EXPECT_EQ(f.formula("F5"), s("F4*2"));
    EXPECT_EQ(f.sheet().rowCount(), 5);
    EXPECT_EQ(f.sheet().columnCount(), 6);
    EXPECT_EQ(f.shown("F5"), s("10")); // recalculated: F4 = 0 + 5 + 0 + 0

    // Moved up and left, references leave the sheet.
    f.paste("A1");
    EXPECT_EQ(f.formula("A1"), s("#REF!+$A$1+#REF!+$A1"));
    EXPECT_EQ(f.state().selection.selectedCell(), OptionalAddress(addressOf("A1")));

    // Each paste is one step; undo puts back the cells it covered.
    f.undo.undo();
    EXPECT_EQ(f.shown("A1"), s("5"));
    EXPECT_EQ(f.formula("B1"), s("A1+$A$1+A$1+$A1"));
    EXPECT_EQ(f.shown("B2"), s("40"));
    EXPECT_EQ(f.undo.steps.back()->actionName(), s("Paste"));

    // Clipped at the grid's limits.
    f.state().selection.selectedCell = CellAddress{kMaxColumns - 1, kMaxRows - 1};
    f.editor.clipboard().pasteCell();
    EXPECT_EQ(f.sheet().rowCount(), kMaxRows);
    EXPECT_EQ(f.sheet().columnCount(), kMaxColumns);
    EXPECT_EQ(f.sheet().cellAt(kMaxRows - 1, kMaxColumns - 1).formula(), s("XFC1048576+$A$1+XFC$1+$A1048576"));
}

// A copy pasted on a selected range that holds it a whole number of times
// fills all of it, each formula moved as far as its copy lies from the cell
// it was copied from; the rows a filter hides take nothing; one undo step.
// A range that holds it no whole number of times takes it once.
TEST(ClipboardCommands, ACopyFillsASelectionThatHoldsItWholeTimes) {
    FakeClipboard clip;
    Editor f(clip, 12, 6);
    const char* regions[] = {"Region", "East", "West", "East", "East", "West"};
    for (int r = 0; r < 6; ++r) {
        f.editor.values().setCellValue(CellAddress{0, r}, s(regions[r]));
        f.editor.values().setCellValue(CellAddress{1, r}, QString::number(r * 10));
    }
    f.set("C2", "=B2*$F$1");
    f.set("F1", "2");
    f.copy("C2");
    f.select("C3", "C6");
    f.editor.clipboard().pasteCell();
    for (const auto& [ref, formula, shown] : {std::tuple{"C3", "B3*$F$1", "40"}, {"C4", "B4*$F$1", "60"},
                                             {"C5", "B5*$F$1", "80"}, {"C6", "B6*$F$1", "100"}}) {
        SCOPED_TRACE(ref);
        EXPECT_EQ(f.formula(ref), s(formula));
        EXPECT_EQ(f.shown(ref), s(shown));
    }
    EXPECT_EQ(f.undo.steps.back()->actionName(), s("Paste"));
    f.undo.undo();
    for (const char* ref : {"C3", "C4", "C5", "C6"})
        EXPECT_TRUE(f.cell(ref).isEmpty()) << ref;

    // Under a filter showing East only, West's rows keep what they hold.
    f.set("D3", "kept");
    {
        auto action = f.state().action();
        f.state().view.autoFilterEnabled = true;
        f.state().view.autoFilterSheetId = f.sheet().id;
        f.state().view.autoFilterValues = QMap<int, QSet<QString>>{{0, {RowFilter::keyOf(s("East"))}}};
    }
    f.copy("C2");
    f.select("C3", "D6");
    f.editor.clipboard().pasteCell();
    EXPECT_EQ(f.formula("C4"), s("B4*$F$1"));
    EXPECT_EQ(f.formula("D5"), s("C5*$F$1"));
    EXPECT_TRUE(f.cell("C3").isEmpty());
    EXPECT_EQ(f.shown("D3"), s("kept"));
    EXPECT_TRUE(f.cell("C6").isEmpty());
    f.undo.undo();
    {
        auto action = f.state().action();
        f.state().view.autoFilterEnabled = false;
    }

    // A block of two rows tiles four rows and two columns; three rows take it once.
    f.set("E1", "a");
    f.set("E2", "=E1&\"!\"");
    f.copy("E1", "E2");
    f.select("A8", "B11");
    f.editor.clipboard().pasteCell();
    EXPECT_EQ(f.shown("A8"), s("a"));
    EXPECT_EQ(f.formula("B9"), s("B8&\"!\""));
    EXPECT_EQ(f.shown("B11"), s("a!"));
    f.select("D8", "D10");
    f.editor.clipboard().pasteCell();
    EXPECT_EQ(f.shown("D8"), s("a"));
    EXPECT_EQ(f.shown("D9"), s("a!"));
    EXPECT_TRUE(f.cell("D10").isEmpty());

    // A protected sheet refuses the fill as a whole.
    f.copy("B2");
    f.protect();
    f.select("E8", "E10");
    f.editor.clipboard().pasteCell();
    EXPECT_TRUE(f.cell("E8").isEmpty());
}

TEST(ClipboardCommands, PasteTakesTheClipboardOnceAnotherProgramCopied) {
    FakeClipboard clip;
    Editor f(clip);
    f.set("A1", "=1+1");
    f.copy("A1");
    clip.setText(s("a\r\nb"));
    f.paste("C1");
    EXPECT_EQ(f.shown("C1"), s("a"));
    EXPECT_EQ(f.shown("C2"), s("b"));
    EXPECT_EQ(f.undo.steps.back()->actionName(), s("Paste"));

    clip.setText(s("  7  \n"));
    f.paste("D1");
    EXPECT_EQ(f.shown("D1"), s("7"));
    EXPECT_EQ(f.cell("D1").kind(), CellKind::Number);

    // In a grid, fields are taken as they are; blank lines make no row.
    clip.setText(s(" x \t=D1*2\n\n\ny\n"));
    f.paste("A5");
    EXPECT_EQ(f.shown("A5"), s(" x "));
    EXPECT_EQ(f.shown("B5"), s("14"));
    EXPECT_EQ(f.shown("A6"), s("y"));
    EXPECT_EQ(f.shown("A7"), s(""));
    f.undo.undo(); // the whole text paste at once
    EXPECT_EQ(f.shown("A5"), s(""));
    EXPECT_EQ(f.shown("A6"), s(""));

    clip.clear();
    f.paste("E1");
    EXPECT_EQ(f.shown("E1"), s(""));
}

// Text another program copied fills a selection as a copied cell or block does.
TEST(ClipboardCommands, TextFromAnotherProgramFillsASelectionThatHoldsItWholeTimes) {
    FakeClipboard clip;
    Editor f(clip);
    clip.setText(s(" 7 \n"));
    f.select("A1", "B3");
    f.editor.clipboard().pasteCell();
    for (const char* ref : {"A1", "B1", "A2", "B2", "A3", "B3"}) {
        EXPECT_EQ(f.shown(ref), s("7")) << ref;
        EXPECT_EQ(f.cell(ref).kind(), CellKind::Number) << ref;
    }
    f.undo.undo(); // one step
    for (const char* ref : {"A1", "B3"})
        EXPECT_TRUE(f.cell(ref).isEmpty()) << ref;

    // A block of two rows and two columns tiles four by four; three rows take it once.
    clip.setText(s("a\tb\nc\td\n"));
    f.select("C1", "F4");
    f.editor.clipboard().pasteCell();
    for (const auto& [ref, shown] : {std::pair{"C1", "a"}, {"D1", "b"}, {"E1", "a"}, {"F2", "d"}, {"C3", "a"},
                                     {"E4", "c"}, {"F4", "d"}}) {
        SCOPED_TRACE(ref);
        EXPECT_EQ(f.shown(ref), s(shown));
    }
    f.select("C6", "D8");
    f.editor.clipboard().pasteCell();
    EXPECT_EQ(f.shown("C6"), s("a"));
    EXPECT_EQ(f.shown("D7"), s("d"));
    EXPECT_TRUE(f.cell("C8").isEmpty());
}

TEST(ClipboardCommands, CutEmptiesKeepingFormatsAndPasteMovesTheCells) {
    FakeClipboard clip;
    Editor f(clip);
    f.set("A1", "4");
    f.set("A2", "=A1+1");
    f.binding.modify([](LumeraDocument& d) { d.sheets[0].cellPtr(0, 0)->editFormat([](CellFormat& c) { c.isItalic = true; }); });
    f.select("A1", "A2");
    f.editor.clipboard().cutCell();
    EXPECT_EQ(f.shown("A1"), s(""));
    EXPECT_FALSE(f.cell("A2").hasFormula());
    EXPECT_TRUE(f.cell("A1").format().isItalic);
    EXPECT_EQ(f.undo.steps.back()->actionName(), s("Cut"));
    f.paste("C3");
    EXPECT_EQ(f.shown("C3"), s("4"));
    EXPECT_TRUE(f.cell("C3").format().isItalic);
    EXPECT_EQ(f.formula("C4"), s("C3+1"));
    EXPECT_EQ(f.shown("C4"), s("5"));
    f.undo.undo();
    f.undo.undo();
    EXPECT_EQ(f.shown("A2"), s("5"));
    EXPECT_EQ(f.shown("C3"), s(""));
}

TEST(ClipboardCommands, SpilledCellsTravelAsTheirValues) {
    FakeClipboard clip;
    Editor f(clip);
    f.set("A1", "=SEQUENCE(3)");
    ASSERT_TRUE(f.cell("A2").isSpillResult());
    f.copy("A2", "A3");
    EXPECT_EQ(clip.text(), s("2\n3\n"));
    f.paste("C1");
    EXPECT_EQ(f.shown("C1"), s("2"));
    EXPECT_FALSE(f.cell("C1").isSpillResult());
    EXPECT_EQ(f.cell("C2").value(), s("3"));
}

TEST(ClipboardCommands, ProtectedSheetRefusesWholePastesAndCuts) {
    FakeClipboard clip;
    Editor f(clip);
    f.set("A1", "1");
    f.set("A2", "2");
    f.unlock("C1");
    f.unlock("C2");
    f.protect();
    f.copy("A1", "A2");
    const quint64 before = f.binding.editGeneration();
    f.paste("B1"); // B1:B2 locked
    f.paste("C2"); // C3 locked
    clip.setText(s("x\ny"));
    f.paste("C2");
    f.select("A1", "A2");
    f.editor.clipboard().cutCell();
    EXPECT_EQ(f.binding.editGeneration(), before);
    EXPECT_EQ(f.shown("C2"), s(""));
    EXPECT_EQ(f.shown("A1"), s("1"));

    f.paste("C1"); // every target unlocked: the clipboard's text
    EXPECT_EQ(f.shown("C1"), s("x"));
    EXPECT_EQ(f.shown("C2"), s("y"));
    f.copy("A1", "A2");
    f.paste("C1");
    EXPECT_EQ(f.shown("C2"), s("2"));
}

} // namespace

namespace {

TEST(ClipboardCommands, WholeColumnsOfALongSheetCopyAndPasteWhatTheyHold) {
    FakeClipboard clip;
    Editor f(clip, 300000, 4);
    f.set("A2", "1");
    f.set("B299999", "=A2+1");
    f.set("C5", "old");
    f.copy("A1", "B300000");
    EXPECT_TRUE(clip.text()->startsWith(s("\t\n1\n\t\n")));
    f.paste("C1");
    EXPECT_EQ(f.shown("C2"), s("1"));
    EXPECT_EQ(f.shown("C5"), s("")); // blanks paste as blanks
    EXPECT_EQ(f.formula("D299999"), s("C2+1"));
    EXPECT_EQ(f.shown("D299999"), s("2"));
    f.undo.undo();
    EXPECT_EQ(f.shown("C5"), s("old"));
    EXPECT_EQ(f.shown("C2"), s(""));
}

} // namespace

TEST(CutMove, ReferencesWhollyInsideTheBlockFollowIt) {
    CutMove move{s("Data"), QRect(QPoint(5, 0), QPoint(7, 2)), s("Data"), 5, 3}; // F1:H3 to I6
    struct Case {
        const char* formula;
        const char* on;
        const char* expected; // "" when nothing changes
    };
    const Case cases[] = {
        {"=F1+H3", "Data", "=I6+K8"},
        {"=SUM($F$1:G2)*2", "Data", "=SUM($I$6:J7)*2"},
        {"=SUM(F1:H4)", "Data", ""}, // only partly inside: the same cells
        {"=E1+\"F1\"", "Data", ""},
        {"=Data!F1", "Other", "=Data!I6"},
        {"=F1", "Other", ""}, // another sheet's F1
        {"=SUM(F:F)", "Data", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const std::optional<QString> out = move.rewritten(s(c.formula), s(c.on), s(c.on));
        EXPECT_EQ(out.value_or(QString()), s(c.expected));
    }
    // Moved to another sheet: references name where the cells are now.
    move.toSheet = s("Other");
    EXPECT_EQ(move.rewritten(s("=F1+A1"), s("Data"), s("Data")).value_or(QString()), s("=Other!I6+A1"));
    EXPECT_EQ(move.rewritten(s("=F1+A1"), s("Data"), s("Other")).value_or(QString()), s("=I6+Data!A1"));
}

TEST(ClipboardCommands, CutAndPasteKeepsFormulasElsewhereOnTheMovedCells) {
    FakeClipboard clip;
    Editor f(clip, 12, 12);
    f.set("F1", "1");
    f.set("H3", "2");
    f.set("A1", "=F1+H3");
    f.set("G2", "=F1*10");
    f.select("F1", "H3");
    f.editor.clipboard().cutCell();
    EXPECT_EQ(f.shown("A1"), s("0")); // the cut empties the cells
    f.paste("I6");
    EXPECT_EQ(f.formula("A1"), s("I6+K8"));
    EXPECT_EQ(f.shown("A1"), s("3"));
    EXPECT_EQ(f.formula("J7"), s("I6*10")); // moved with the block, still reading F1's cell
    EXPECT_EQ(f.shown("J7"), s("10"));
    f.undo.undo();
    EXPECT_EQ(f.formula("A1"), s("F1+H3"));
    EXPECT_EQ(f.shown("I6"), s(""));
    // A second paste of the same buffer is a copy.
    f.undo.redo();
    f.paste("A8");
    EXPECT_EQ(f.formula("A1"), s("I6+K8"));
}
