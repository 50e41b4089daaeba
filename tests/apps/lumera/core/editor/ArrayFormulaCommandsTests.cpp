#include "EditorFixture.h"
#include "FakeClipboard.h"
#include "io/DocumentIO.h"
#include "support/CoreApplication.h"

#include <functional>

#include <gtest/gtest.h>

// Array formulas as files hold them (XLSX t="array", ODS matrices) through
// every command that writes or moves cells: each is moved, copied or
// replaced whole, or the command refuses naming its range and writes nothing.

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// An array formula as a file gives it: the formula in its first cell with the
// range, the range's other cells marked as its results.
void putArray(Sheet& sheet, const QByteArray& at, const QByteArray& formula, int rows, int cols) {
    const CellAddress a = addressOf(at.constData());
    Cell* origin = sheet.cellPtr(a.row, a.col);
    origin->setFormula(QString::fromUtf8(formula));
    origin->setArrayRange(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (r || c)
                sheet.cellPtr(a.row + r, a.col + c)->setSpillResult(true);
}

// A table A1:C7 (n, name, twice) whose column C is one array of six rows,
// C2:C7 {=A2:A7*2}; beside it E2:E4 {=A2:A4*2} with its sum in E6, and
// G2:I4 {=A2:A4*{1,2,3}}.
LumeraDocument tableBook() {
    Sheet sheet = LumeraDocument::newSheet(s("S"), 30, 20);
    const char* names[] = {"c", "a", "d", "b", "e", "f"};
    const int numbers[] = {3, 1, 4, 1, 5, 9};
    sheet.cellPtr(0, 0)->setValue(s("n"));
    sheet.cellPtr(0, 1)->setValue(s("name"));
    sheet.cellPtr(0, 2)->setValue(s("twice"));
    for (int r = 0; r < 6; ++r) {
        sheet.cellPtr(r + 1, 0)->setValue(QString::number(numbers[r]));
        sheet.cellPtr(r + 1, 1)->setValue(s(names[r]));
    }
    putArray(sheet, "C2", "A2:A7*2", 6, 1);
    putArray(sheet, "E2", "A2:A4*2", 3, 1);
    sheet.cellPtr(5, 4)->setFormula(s("SUM(E2:E4)"));
    putArray(sheet, "G2", "A2:A4*{1,2,3}", 3, 3);
    return LumeraDocument({sheet});
}

// A window's editor over a workbook, with a clipboard of its own.
struct Editor : EditorFixture {
    explicit Editor(LumeraDocument doc = tableBook()) : EditorFixture(std::move(doc)) {
        editor.clipboard().setClipboard(&clip);
        editor.values().recalculateAllFormulas(false);
    }
    const Cell& cell(const QByteArray& ref) const {
        const CellAddress a = addressOf(ref.constData());
        return sheet().cellAt(a.row, a.col);
    }
    QString shown(const QByteArray& ref) const { return cell(ref).displayValue(); }
    QString formula(const QByteArray& ref) const { return cell(ref).formula(); }
    bool isArray(const QByteArray& ref, int rows, int cols) const {
        return cell(ref).hasFormula() && cell(ref).isArrayFormula() && cell(ref).arrayRows() == rows &&
               cell(ref).arrayColumns() == cols;
    }
    void set(const char* ref, const char* text) { editor.values().setCellValue(addressOf(ref), s(text)); }
    // Every message a command or a tool's dialog gave, joined.
    QString said() {
        const DataToolState& t = state().dataTools;
        const WhatIfState& w = state().whatIf;
        QStringList all{state().dialogs.commandRefusal(), t.rdResultMessage(), t.stMessage(), t.dcMessage(),
                        t.ttcMessage(), w.gsResult(), w.scenarioMessage()};
        all += state().macros.macroOutput().lines();
        all.removeAll(QString());
        return all.join(u'|');
    }

    FakeClipboard clip;
};

// What a saved file holds when read back: the array's first cell with its range.
void expectSavedArray(const LumeraDocument& doc, const char* at, const char* formula, int rows, int cols) {
    for (const auto& [type, file] : {std::pair(DocumentType::Xlsx, "t.xlsx"), std::pair(DocumentType::Ods, "t.ods")}) {
        SCOPED_TRACE(file);
        const Result<QByteArray> saved = DocumentIO::save(doc, type);
        ASSERT_TRUE(saved.ok());
        Result<LumeraDocument> back = DocumentIO::open(saved.value(), s(file), type);
        ASSERT_TRUE(back.ok());
        const CellAddress a = addressOf(at);
        const Cell& cell = back.value().sheets[0].cellAt(a.row, a.col);
        EXPECT_EQ(cell.formula(), s(formula));
        EXPECT_TRUE(cell.isArrayFormula());
        EXPECT_EQ(cell.arrayRows(), rows);
        EXPECT_EQ(cell.arrayColumns(), cols);
    }
}

TEST(ArrayFormulaCommands, CutAndPasteMovesTheWholeArrayAndUndoGivesBothEndsBack) {
    struct Case {
        const char* from;
        const char* to;
        const char* at;
        const char* formula; // what the moved array reads: the cells it read before
        int rows, cols;
        const char* last; // its last cell, and what it shows there
        const char* lastShown;
    };
    const Case cases[] = {
        {"E2", "E4", "P2", "A2:A4*2", 3, 1, "P4", "8"},
        {"G2", "I4", "K10", "A2:A4*{1,2,3}", 3, 3, "M12", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        Editor f;
        const LumeraDocument original = f.doc();
        f.select(c.from, c.to);
        f.editor.clipboard().cutCell();
        f.paste(c.at);
        EXPECT_TRUE(f.isArray(c.at, c.rows, c.cols));
        EXPECT_EQ(f.formula(c.at), s(c.formula));
        EXPECT_EQ(f.shown(c.last), s(c.lastShown));
        EXPECT_TRUE(f.cell(c.from).isEmpty());
        EXPECT_TRUE(f.said().isEmpty());
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), s("moved")));
        expectSavedArray(f.doc(), c.at, c.formula, c.rows, c.cols);
        const LumeraDocument moved = f.doc();

        while (f.undo.undo()) {
        }
        EXPECT_TRUE(f.isArray(c.from, c.rows, c.cols));
        EXPECT_EQ(f.shown("E6"), s("16"));
        EXPECT_TRUE(f.cell(c.at).isEmpty());
        EXPECT_EQ(f.sheet().cellAt(addressOf(c.last).row, addressOf(c.last).col).displayValue(), QString());
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), s("undone")));
        while (f.undo.redo()) {
        }
        EXPECT_TRUE(f.isArray(c.at, c.rows, c.cols));
        EXPECT_EQ(f.shown(c.last), s(c.lastShown));
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), s("redone")));
    }
}

// Rows of one-row arrays, {=A2*2} and {=A2*{1,2,3}}, moved as a block.
TEST(ArrayFormulaCommands, ATableOfOneRowArraysMovesWhole) {
    Sheet sheet = LumeraDocument::newSheet(s("S"), 20, 10);
    for (int r = 1; r <= 3; ++r) {
        const QByteArray row = QByteArray::number(r + 1);
        sheet.cellPtr(r, 0)->setValue(QString::number(r * 10));
        putArray(sheet, "B" + row, "A" + row + "*2", 1, 1);
        putArray(sheet, "C" + row, "A" + row + "*{1,2,3}", 1, 3);
    }
    Editor f(LumeraDocument({sheet}));
    f.select("A2", "E4");
    f.editor.clipboard().cutCell();
    f.paste("A11");
    for (int r = 11; r <= 13; ++r) {
        const QByteArray row = QByteArray::number(r);
        EXPECT_TRUE(f.isArray("B" + row, 1, 1));
        EXPECT_TRUE(f.isArray("C" + row, 1, 3));
        EXPECT_EQ(f.formula("C" + row), QString::fromUtf8("A" + row + "*{1,2,3}"));
    }
    EXPECT_EQ(f.shown("E13"), s("90"));
    EXPECT_EQ(f.shown("B11"), s("20"));
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), s("moved")));
}

TEST(ArrayFormulaCommands, CopiesOfAWholeArrayPasteAsArraysOfItsSize) {
    Editor f;
    f.set("A20", "10");
    f.set("A21", "20");
    f.set("A22", "30");
    // Pasted: the same array read from where it lands, as a copy moves references.
    f.copy("E2", "E4");
    f.paste("E20");
    EXPECT_TRUE(f.isArray("E20", 3, 1));
    EXPECT_EQ(f.formula("E20"), s("A20:A22*2"));
    EXPECT_EQ(f.shown("E22"), s("60"));
    EXPECT_TRUE(f.isArray("E2", 3, 1)); // the source stays
    // Formulas only: the same.
    f.pasteSpecial("F19", PasteSpecialMode::Formulas);
    EXPECT_TRUE(f.isArray("F19", 3, 1));
    EXPECT_EQ(f.formula("F19"), s("B19:B21*2"));
    // An array of one cell is whole too.
    Sheet one = f.sheet();
    putArray(one, "K1", "SUM(A2:A4*A2:A4)", 1, 1);
    f.binding.modify([&](LumeraDocument& d) { d.sheets[0] = one; });
    f.editor.values().recalculateAllFormulas();
    f.copy("K1");
    f.paste("K2");
    EXPECT_TRUE(f.isArray("K2", 1, 1));
    EXPECT_EQ(f.shown("K2"), s("18"));
    // A part copies as values, its formula as a plain one.
    f.copy("E3", "E4");
    f.paste("R1");
    EXPECT_EQ(f.shown("R2"), s("8"));
    EXPECT_FALSE(f.cell("R2").hasFormula());
    EXPECT_FALSE(f.cell("R1").isSpillResult());
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), s("pasted")));
    expectSavedArray(f.doc(), "E20", "A20:A22*2", 3, 1);
}

// Every command that would change part of E2:E4 (or of the table's C2:C7)
// refuses with the one message naming the range and leaves the workbook
// as it was.
TEST(ArrayFormulaCommands, CommandsThatWouldChangePartOfAnArrayRefuseNamingIt) {
    ensureCoreApplication(); // macros run in a script engine
    using Action = std::function<void(Editor&)>;
    struct Case {
        const char* what;
        Action action;
        const char* range;
    };
    const auto typeAt = [](const char* at, const char* text) {
        return [=](Editor& f) { f.editor.values().commitEdit(addressOf(at), s(text)); };
    };
    const auto selected = [](const char* from, const char* to, std::function<void(Editor&)> then) {
        return [=](Editor& f) {
            f.select(from, to);
            then(f);
        };
    };
    const Case cases[] = {
        {"a value typed in a result", typeAt("E3", "7"), "E2:E4"},
        {"a formula typed in a result", typeAt("E4", "=1"), "E2:E4"},
        {"a value typed in its first cell", typeAt("E2", "7"), "E2:E4"},
        {"Delete on a result", selected("E3", nullptr, [](Editor& f) { f.editor.values().clearContents(); }),
         "E2:E4"},
        {"Delete on part", selected("E1", "E3", [](Editor& f) { f.editor.values().clearContents(); }), "E2:E4"},
        {"Clear All on part", selected("E3", "F9", [](Editor& f) { f.editor.formats().clearAll(); }), "E2:E4"},
        {"cut of part", selected("E2", "E3", [](Editor& f) { f.editor.clipboard().cutCell(); }), "E2:E4"},
        {"paste over part",
         [](Editor& f) {
             f.set("P1", "1");
             f.copy("P1");
             f.paste("E3");
         },
         "E2:E4"},
        {"paste of a block over part",
         [](Editor& f) {
             f.copy("A1", "B2");
             f.paste("D3");
         },
         "E2:E4"},
        {"paste values over part",
         [](Editor& f) {
             f.copy("A1");
             f.pasteSpecial("E4", PasteSpecialMode::Values);
         },
         "E2:E4"},
        {"pasted text over part",
         [](Editor& f) {
             f.clip.setText(s("x\ny"));
             f.paste("E4");
         },
         "E2:E4"},
        {"Fill Down into part", selected("E1", "E3", [](Editor& f) { f.editor.fills().fillDown(); }), "E2:E4"},
        {"the fill handle into part",
         selected("E1", nullptr, [](Editor& f) { f.editor.fillHandle().fillTo(addressOf("E3")); }), "E2:E4"},
        {"Replace All in results",
         [](Editor& f) {
             {
                 auto action = f.state().action();
                 f.state().find.findText = s("8");
                 f.state().find.replaceText = s("9");
                 f.state().find.findSearchFormulas = false;
             }
             f.select("E1", "E9");
             f.editor.find().performFind();
             f.editor.find().replaceAllMatches();
         },
         "E2:E4"},
        {"a row inserted inside", selected("A3", nullptr, [](Editor& f) { f.editor.rowsAndColumns().insertRowAbove(); }),
         "C2:C7"},
        {"one of its rows deleted",
         selected("E4", nullptr, [](Editor& f) { f.editor.rowsAndColumns().deleteSelectedRow(); }), "C2:C7"},
        {"a column inserted inside",
         selected("H9", nullptr, [](Editor& f) { f.editor.rowsAndColumns().insertColumnLeft(); }), "G2:I4"},
        {"one of its columns deleted",
         selected("I1", nullptr, [](Editor& f) { f.editor.rowsAndColumns().deleteSelectedColumn(); }), "G2:I4"},
        {"a sort key inside", selected("C3", nullptr, [](Editor& f) { f.editor.sorting().sortColumn(true); }),
         "C2:C7"},
        {"a sort block's edge inside",
         [](Editor& f) { f.editor.sorting().sortRows(1, 3, {SortKey{0, true}}, false, 0, 2); }, "C2:C7"},
        {"Subtotals",
         selected("A1", nullptr,
                  [](Editor& f) {
                      f.editor.dataTools().subtotalsOnAppear();
                      {
                          auto action = f.state().action();
                          f.state().dataTools.stGroupByCol = 1;
                          f.state().dataTools.stSubtotalCols = QSet<int>{0};
                      }
                      f.editor.dataTools().performSubtotals();
                  }),
         "C2:C7"},
        {"Remove Duplicates deleting one of its rows",
         selected("A1", nullptr,
                  [](Editor& f) {
                      f.editor.dataTools().removeDuplicatesOnAppear();
                      {
                          auto action = f.state().action();
                          f.state().dataTools.rdSelectedColumns = QSet<int>{0};
                      }
                      f.editor.dataTools().performRemoveDuplicates();
                  }),
         "C2:C7"},
        {"Goal Seek changing a result",
         [](Editor& f) {
             {
                 auto action = f.state().action();
                 f.state().whatIf.gsTargetCell = s("E6");
                 f.state().whatIf.gsTargetValue = s("30");
                 f.state().whatIf.gsChangingCell = s("E3");
             }
             f.editor.whatIf().performGoalSeek();
         },
         "E2:E4"},
        {"Consolidate into part",
         [](Editor& f) {
             {
                 auto action = f.state().action();
                 f.state().dataTools.dcFunction = s("SUM");
                 f.state().dataTools.dcRanges = QStringList{s("A2:A3"), s("A4:A5")};
                 f.state().dataTools.dcDestination = s("E4");
             }
             f.editor.dataTools().performConsolidation();
         },
         "E2:E4"},
        {"Text to Columns into part",
         [](Editor& f) {
             f.set("D3", "1,2");
             f.select("D3");
             f.editor.dataTools().textToColumnsOnAppear();
             f.editor.dataTools().performTextToColumns();
         },
         "E2:E4"},
        {"a macro writing a result",
         [](Editor& f) {
             {
                 auto action = f.state().action();
                 f.state().macros.macroScript = s("setRef('E3', 5);");
             }
             f.editor.macros().executeMacro();
         },
         "E2:E4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor f;
        c.action(f);
        const QString message = s("You can't change part of an array (%1).").arg(s(c.range));
        EXPECT_TRUE(f.said().contains(message)) << f.said().toStdString();
        EXPECT_TRUE(f.isArray("E2", 3, 1));
        EXPECT_TRUE(f.isArray("C2", 6, 1));
        EXPECT_TRUE(f.isArray("G2", 3, 3));
        EXPECT_EQ(f.shown("E4"), s("8"));
        EXPECT_EQ(f.shown("I4"), s("12"));
        EXPECT_EQ(f.shown("C7"), s("18"));
    }
}

// What changes an array whole goes through: its formula typed in its first
// cell (the array keeps its range), all of it cleared, rows inserted above
// it or all its rows deleted.
TEST(ArrayFormulaCommands, CommandsOnAWholeArrayChangeIt) {
    Editor f;
    EXPECT_TRUE(f.editor.values().commitEdit(addressOf("E2"), s("=A2:A4*10")));
    EXPECT_TRUE(f.isArray("E2", 3, 1));
    EXPECT_EQ(f.shown("E4"), s("40"));
    EXPECT_EQ(f.shown("E6"), s("80"));
    f.select("G2", "I4");
    f.editor.values().clearContents();
    EXPECT_TRUE(f.cell("G2").isEmpty());
    EXPECT_TRUE(f.cell("I4").isEmpty());
    f.select("A1");
    f.editor.rowsAndColumns().insertRowAbove();
    EXPECT_TRUE(f.isArray("E3", 3, 1));
    EXPECT_EQ(f.formula("E3"), s("A3:A5*10"));
    f.select("A3", "A8");
    f.editor.rowsAndColumns().deleteSelectedRow();
    EXPECT_FALSE(f.cell("E3").hasFormula());
    EXPECT_TRUE(f.said().isEmpty()) << f.said().toStdString();
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), s("changed")));
    while (f.undo.undo()) {
    }
    EXPECT_TRUE(f.isArray("E2", 3, 1));
    EXPECT_TRUE(f.isArray("G2", 3, 3));
    EXPECT_EQ(f.formula("E2"), s("A2:A4*2"));
    EXPECT_EQ(f.shown("I4"), s("12"));
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), s("undone")));
}

// The table's column C is one array over its six rows: a sort by another
// column moves the rows beside it and leaves the array over its range, as a
// fresh calculation of the sorted table reads it; arrays of one row move
// with their rows.
TEST(ArrayFormulaCommands, ASortKeepsAnArrayOfSeveralRowsOverItsRange) {
    LumeraDocument book = tableBook();
    Sheet& sheet = book.sheets[0];
    // E:I hold nothing here: the sort's block is the table with its one-row arrays in D.
    for (int r = 0; r < 10; ++r)
        for (int c = 4; c < 9; ++c)
            sheet.setCell(r, c, Cell());
    for (int r = 1; r <= 6; ++r) {
        const QByteArray row = QByteArray::number(r + 1);
        putArray(sheet, "D" + row, "A" + row + "+100", 1, 1);
    }
    Editor f(std::move(book));
    f.select("A2");
    f.editor.sorting().sortColumn(true);
    EXPECT_TRUE(f.said().isEmpty()) << f.said().toStdString();
    QStringList shown;
    for (const char* ref : {"A2", "B2", "C2", "D2", "A7", "B7", "C7", "D7"})
        shown << f.shown(ref);
    EXPECT_EQ(shown, QStringList({"1", "a", "2", "101", "9", "f", "18", "109"}));
    EXPECT_TRUE(f.isArray("C2", 6, 1));
    EXPECT_EQ(f.formula("C2"), s("A2:A7*2"));
    EXPECT_TRUE(f.isArray("D7", 1, 1));
    EXPECT_EQ(f.formula("D7"), s("A7+100"));
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), s("sorted")));
    expectSavedArray(f.doc(), "C2", "A2:A7*2", 6, 1);
    f.undo.undo();
    EXPECT_EQ(f.shown("A2"), s("3"));
    EXPECT_EQ(f.shown("C7"), s("18"));
    EXPECT_TRUE(f.isArray("C2", 6, 1));
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), s("undone")));
}

// Rows compare by what they show: a formula's cell and an array's results
// as the numbers they show, never as the empty texts they hold.
TEST(ArrayFormulaCommands, RemoveDuplicatesComparesWhatCellsShow) {
    Sheet sheet = LumeraDocument::newSheet(s("S"), 20, 10);
    sheet.cellPtr(0, 0)->setValue(s("n"));
    sheet.cellPtr(0, 1)->setValue(s("a"));
    sheet.cellPtr(0, 2)->setValue(s("b"));
    sheet.cellPtr(0, 3)->setValue(s("c"));
    // Row 2: an array of one row showing 1, 2, 3; row 3 the same typed;
    // rows 4 and 5 formulas of different results.
    sheet.cellPtr(1, 0)->setValue(s("1"));
    putArray(sheet, "B2", "A2*{1,2,3}", 1, 3);
    sheet.cellPtr(2, 0)->setValue(s("1"));
    for (int c = 1; c <= 3; ++c)
        sheet.cellPtr(2, c)->setValue(QString::number(c));
    sheet.cellPtr(3, 0)->setValue(s("2"));
    sheet.cellPtr(3, 1)->setFormula(s("A4*2"));
    sheet.cellPtr(4, 0)->setValue(s("2"));
    sheet.cellPtr(4, 1)->setFormula(s("A5*3"));
    Editor f(LumeraDocument({sheet}));
    f.select("A1");
    f.editor.dataTools().removeDuplicatesOnAppear();
    {
        auto action = f.state().action();
        f.state().dataTools.rdSelectedColumns = QSet<int>{1, 2, 3};
    }
    f.editor.dataTools().performRemoveDuplicates();
    EXPECT_EQ(f.state().dataTools.rdResultMessage(), s("1 duplicate row(s) removed, 3 unique row(s) remain."));
    EXPECT_TRUE(f.isArray("B2", 1, 3));
    EXPECT_EQ(f.shown("B3"), s("4"));
    EXPECT_EQ(f.shown("B4"), s("6"));
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), s("removed")));
}

} // namespace
