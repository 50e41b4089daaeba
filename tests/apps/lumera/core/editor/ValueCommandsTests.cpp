/*
 * Follows a cell entry through the editor: typed text is normalised by locale, stored as a formula
 * or a value, the formulas that read it are recalculated, and the edit becomes an undo step. The
 * tests build a small document, drive it through the Editor helper, and compare shown values along
 * with the document's changeCount, the binding's editGeneration and the undo steps. Commands that
 * are refused or change nothing have to leave those counters alone, whereas undo and redo raise
 * changeCount again. Two further cases send a workbook through the xlsx writer and reader, and
 * capture the log to look for cell text.
 */
#include "../io/XlsxFixture.h"
#include "EditorFixture.h"
#include "editor/TypedText.h"
#include "io/xlsx/XlsxReader.h"
#include "io/xlsx/XlsxWriter.h"
#include "support/QtPrinters.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>

namespace {

LumeraDocument docOf(int rows, int cols) {
    return LumeraDocument({LumeraDocument::newSheet(QStringLiteral("Sheet 1"), rows, cols)});
}

// The reference has to be a valid one, since the parse result is dereferenced at once. The address
// holds the column first, whereas cellAt and cellPtr take the row first.
CellAddress at(const char* ref) {
    const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
    return {p->col, p->row};
}

// Writes go to the active sheet, but reads take a sheet index that defaults to 0. A test that
// switches or moves sheets therefore has to pass the index it means.
struct Editor : EditorFixture {
    using EditorFixture::EditorFixture;
    void set(const char* ref, const char* text) {
        editor.values().setCellValue(at(ref), QString::fromUtf8(text));
    }
    const Cell& cell(const char* ref, int sheetIndex = 0) const {
        const CellAddress a = at(ref);
        return sheet(sheetIndex).cellAt(a.row, a.col);
    }
    QString shown(const char* ref, int sheetIndex = 0) const { return cell(ref, sheetIndex).displayValue(); }
    // The fill colour as the format bar sets it: on the selected cell.
    void fill(const CellAddress& cell, const std::optional<QString>& hex) {
        state().selection.selectedCell = cell;
        // Without this a selection end left by an earlier step would stretch the fill over a
        // range.
        state().selection.selectionEnd = std::nullopt;
        editor.formats().setFillColor(hex);
    }
};

TEST(TypedText, NumbersAreStoredInCLocaleFormAndEverythingElseAsTyped) {
    struct Case {
        const char* locale;
        const char* typed;
        const char* stored;
    };
    // Text that already reads as a C number stays as it is, so 1.234 is not taken as 1234 even in
    // German. Otherwise the locale's separators are converted and the digits kept: 2,0 becomes
    // 2.0, not 2. Surrounding spaces, inf, nan, hex and numbers too large for a double, such as
    // 1,5e400, stay as typed.
    const Case cases[] = {
        {"C", "1.5", "1.5"},
        {"C", "1e3", "1e3"},
        {"C", "12abc", "12abc"},
        {"de_DE", "1.5", "1.5"},
        {"de_DE", "1,5", "1.5"},
        {"de_DE", "2,0", "2.0"},
        {"de_DE", "1.234,5", "1234.5"},
        {"de_DE", "1.234", "1.234"},
        {"de_DE", "-0,25", "-0.25"},
        {"en_US", "1,234", "1234"},
        {"en_US", "1,000.0", "1000.0"},
        {"en_US", "12abc", "12abc"},
        {"en_US", "inf", "inf"},
        {"en_US", "nan", "nan"},
        {"en_US", "0x1A", "0x1A"},
        {"de_DE", "inf", "inf"},
        {"de_DE", "NaN", "NaN"},
        {"de_DE", "0x1A", "0x1A"},
        {"en_US", " 12", " 12"},
        {"en_US", "1,234 ", "1,234 "},
        {"en_US", "", ""},
        {"en_US", "1e999", "1e999"},
        {"de_DE", "1,5e400", "1,5e400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.typed);
        EXPECT_EQ(TypedText::storedValue(QString::fromUtf8(c.typed), QLocale(QString::fromUtf8(c.locale))),
                  QString::fromUtf8(c.stored));
    }
}

TEST(ValueCommit, FormulasValuesAndTextAreStoredAsTyped) {
    Editor f(docOf(10, 5));
    f.set("A1", "1");
    f.set("A2", "2");
    f.set("A3", "3");
    f.set("B1", "=SUM(A1:A3)");
    EXPECT_EQ(f.cell("B1").formula(), QStringLiteral("SUM(A1:A3)"));
    // A formula cell keeps its raw value empty; the 6 below is its computed result.
    EXPECT_TRUE(f.cell("B1").value().isEmpty());
    EXPECT_EQ(f.shown("B1"), QStringLiteral("6"));

    // "=" alone is no formula: the text typed stays.
    for (const char* typed : {"=", "=  "}) {
        f.set("B2", typed);
        EXPECT_FALSE(f.cell("B2").hasFormula()) << typed;
        EXPECT_EQ(f.cell("B2").value(), QString::fromUtf8(typed));
        EXPECT_EQ(f.shown("B2"), QString::fromUtf8(typed));
    }

    // The equals sign has to be the very first character, so a leading space makes this plain
    // text.
    f.set("B3", " =1");
    EXPECT_FALSE(f.cell("B3").hasFormula());
    EXPECT_EQ(f.cell("B3").value(), QStringLiteral(" =1"));
    EXPECT_EQ(f.shown("B3"), QStringLiteral(" =1"));

    // An empty entry removes the formula as well as its result.
    f.set("B1", "");
    EXPECT_FALSE(f.cell("B1").hasFormula());
    EXPECT_TRUE(f.cell("B1").value().isEmpty());
    EXPECT_TRUE(f.shown("B1").isEmpty());
}

TEST(ValueCommit, TheUsersLocaleReadsTypedNumbers) {
    Editor f(docOf(10, 5), QLocale(QLocale::German, QLocale::Germany));
    // Stored as 1.5, which A2 then doubles to 3; kept as the text 1,5 it would not be a C-locale
    // number.
    f.set("A1", "1,5");
    f.set("A2", "=A1*2");
    EXPECT_EQ(f.cell("A1").value(), QStringLiteral("1.5"));
    EXPECT_EQ(f.shown("A2"), QStringLiteral("3"));
}

TEST(ValueCommit, ACommitCountsOneEditRecalculatesDependentsAndNotifiesOnce) {
    Editor f(docOf(10, 5));
    f.set("A1", "2");
    f.set("B1", "=A1*10");
    f.set("C1", "=B1+1");
    const int count = f.doc().changeCount;
    const quint64 generation = f.binding.editGeneration();
    int notifications = 0;
    QObject::connect(&f.binding, &DocumentBinding::changed, [&] { ++notifications; });
    // B1 and C1 are recalculated too, to 50 and 51, yet the whole commit is one change, one
    // generation and one notification.
    f.set("A1", "5");
    EXPECT_EQ(f.doc().changeCount, count + 1);
    EXPECT_EQ(f.binding.editGeneration(), generation + 1);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(f.shown("C1"), QStringLiteral("51"));

    // The same plain value again changes nothing and leaves no step.
    const size_t steps = f.undo.steps.size();
    f.set("A1", "5");
    EXPECT_EQ(f.doc().changeCount, count + 1);
    EXPECT_EQ(f.undo.steps.size(), steps);
}

TEST(ValueCommit, ACommitBeyondTheGridGrowsIt) {
    Editor f(docOf(10, 5));
    f.set("A1", "4");
    // G30 lies outside the 10 by 5 grid at this point. The formula still has to pick up the value
    // once the commit below creates the cell, giving 4 + 6 = 10.
    f.set("A2", "=A1+G30");
    // Column 6, row 29 from zero is G30, so the grid needs 7 columns and 30 rows.
    f.editor.values().setCellValue(CellAddress{6, 29}, QStringLiteral("6"));
    EXPECT_EQ(f.sheet().columnCount(), 7);
    EXPECT_EQ(f.sheet().rowCount(), 30);
    EXPECT_EQ(f.shown("G30"), QStringLiteral("6"));
    EXPECT_EQ(f.shown("A2"), QStringLiteral("10"));
}

TEST(ValueCommit, ProtectedLockedCellsAreRefusedWithNothingChanged) {
    LumeraDocument doc = docOf(10, 5);
    doc.sheets[0].isProtected = true;
    // B2 becomes the one unlocked cell; the others keep the default lock, which takes effect
    // through the sheet's protection.
    doc.sheets[0].cellPtr(1, 1)->editFormat([](CellFormat& fmt) { fmt.isLocked = false; });
    Editor f(doc);
    const LumeraDocument before = f.doc();

    f.set("A1", "1");                                                         // locked
    f.editor.values().setCellValue(CellAddress{20, 40}, QStringLiteral("1")); // beyond the grid: locked
    f.fill(CellAddress{0, 0}, QStringLiteral("FF0000"));
    EXPECT_TRUE(f.cell("A1").value().isEmpty());
    EXPECT_FALSE(f.cell("A1").format().fillColor.has_value());
    EXPECT_EQ(f.sheet().rowCount(), before.sheets[0].rowCount());
    EXPECT_EQ(f.sheet().columnCount(), before.sheets[0].columnCount());
    EXPECT_EQ(f.doc().changeCount, before.changeCount);
    // The refused commands must not even mark the document as edited, so the generation is still
    // at its starting value.
    EXPECT_EQ(f.binding.editGeneration(), 0u);
    EXPECT_TRUE(f.undo.steps.empty());

    // Clearing a range with one locked cell is refused as a whole.
    f.set("B2", "7");
    EXPECT_EQ(f.cell("B2").value(), QStringLiteral("7"));
    // A2 is locked and B2 is not, so clearing just the permitted cell would lose the 7.
    f.state().selection.selectedCell = at("A2");
    f.state().selection.selectionEnd = at("B2");
    f.editor.values().clearContents();
    EXPECT_EQ(f.cell("B2").value(), QStringLiteral("7"));

    // Formatting options let fill colours through.
    f.binding.modify([](LumeraDocument& d) { d.sheets[0].protectionOptions.allowFormatCells = true; });
    // A1 is still locked; the sheet's option alone lets the format through.
    f.fill(CellAddress{0, 0}, QStringLiteral("FF0000"));
    EXPECT_EQ(f.cell("A1").format().fillColor, QStringLiteral("FF0000"));
}

TEST(ValueCommit, UndoRestoresTheCellWhereTheEditWasMadeAndRedoReapplies) {
    LumeraDocument doc = docOf(10, 5);
    doc.sheets.append(LumeraDocument::newSheet(QStringLiteral("Other"), 10, 5));
    Editor f(doc);
    f.set("A1", "2");
    f.set("A2", "=A1*3");
    // Replaces the value 2 by a formula, so the undo below has to bring back a plain value and
    // drop the formula.
    f.set("A1", "=10");
    EXPECT_EQ(f.shown("A2"), QStringLiteral("30"));
    const int count = f.doc().changeCount;

    // Switch sheets and move the edited sheet to the end.
    f.state().selection.activeSheetIndex = 1;
    f.binding.modify([](LumeraDocument& d) { d.sheets.move(0, 1); });
    ASSERT_TRUE(f.undo.undo());
    const int edited = 1;
    EXPECT_FALSE(f.cell("A1", edited).hasFormula());
    EXPECT_EQ(f.cell("A1", edited).value(), QStringLiteral("2"));
    EXPECT_EQ(f.shown("A1", edited), QStringLiteral("2"));
    EXPECT_EQ(f.shown("A2", edited), QStringLiteral("6")); // dependents at once
    EXPECT_TRUE(f.shown("A1", 0).isEmpty());
    // An undo is a change in its own right: the counter goes up and never back to its earlier
    // number.
    EXPECT_EQ(f.doc().changeCount, count + 1);

    ASSERT_TRUE(f.undo.redo());
    EXPECT_EQ(f.cell("A1", edited).formula(), QStringLiteral("10"));
    EXPECT_EQ(f.shown("A2", edited), QStringLiteral("30"));
    EXPECT_EQ(f.doc().changeCount, count + 2);

    // A deleted sheet's steps do nothing.
    f.binding.modify([](LumeraDocument& d) { d.sheets.removeAt(1); });
    const LumeraDocument left = f.doc();
    // The step is still used up, so undo reports true, but with its sheet gone there is nothing to
    // restore.
    EXPECT_TRUE(f.undo.undo());
    EXPECT_EQ(f.doc().changeCount, left.changeCount);
}

TEST(ValueCommit, CommitsAndTheirUndoReachFormulasOfOtherSheets) {
    LumeraDocument doc = docOf(5, 5);
    doc.sheets.append(LumeraDocument::newSheet(QStringLiteral("Totals"), 5, 5));
    doc.sheets[1].cellPtr(0, 0)->setFormula(QStringLiteral("'Sheet 1'!A1*2"));
    Editor f(doc);
    // Totals!A1 was put in directly and has no result yet. Passing false computes it without
    // counting an edit.
    f.editor.values().recalculateAllFormulas(false);
    f.set("A1", "21");
    EXPECT_EQ(f.shown("A1", 1), QStringLiteral("42"));
    f.undo.undo();
    // With A1 empty again the formula reads it as 0.
    EXPECT_EQ(f.shown("A1", 1), QStringLiteral("0"));
}

TEST(ValueCommit, ClearContentsIsOneUndoStep) {
    Editor f(docOf(10, 6));
    for (const char* ref : {"B2", "C3", "D4", "E5"})
        f.set(ref, "1");
    f.set("F1", "=SUM(B2:E5)");
    const size_t steps = f.undo.steps.size();
    const int count = f.doc().changeCount;
    // The selection runs backwards, from D4 up to B2, and has to cover the same block as B2:D4. E5
    // lies outside it and keeps its 1, which is why the sum drops from 4 to 1.
    f.state().selection.selectedCell = at("D4");
    f.state().selection.selectionEnd = at("B2");
    f.editor.values().clearContents();
    EXPECT_EQ(f.undo.steps.size(), steps + 1);
    EXPECT_EQ(f.doc().changeCount, count + 3 + 1); // three cells changed, one pass
    EXPECT_TRUE(f.shown("C3").isEmpty());
    EXPECT_EQ(f.shown("F1"), QStringLiteral("1"));

    f.undo.undo();
    for (const char* ref : {"B2", "C3", "D4"})
        EXPECT_EQ(f.shown(ref), QStringLiteral("1")) << ref;
    EXPECT_EQ(f.shown("F1"), QStringLiteral("4"));
}

// A block that formulas of its own sheet and of another read (cell by cell,
// through ranges, and a formula inside the block itself), cleared past the
// grid's edge: after the clear, its undo and its redo every value is what a
// full recalculation gives, and cells that were empty already are no change.
TEST(ValueCommit, ClearingABlockThatFormulasReadMatchesAFullRecalculation) {
    LumeraDocument doc = docOf(30, 6);
    doc.sheets.append(LumeraDocument::newSheet(QStringLiteral("Totals"), 5, 3));
    Sheet& data = doc.sheets[0];
    for (int r = 0; r < 30; ++r) {
        // Rows 3, 10, 17 and 24 from zero are skipped, which leaves A4, A11, A18 and A25 empty.
        if (r % 7 != 3) // a few empty cells inside the block
            data.cellPtr(r, 0)->setValue(QString::number(r + 1));
        // The trailing zero of 1.50 shows whether undo brings back the raw text or only an equal
        // number.
        data.cellPtr(r, 1)->setValue(r % 5 == 0 ? QStringLiteral("1.50") : QStringLiteral("x%1").arg(r));
        data.cellPtr(r, 3)->setFormula(QStringLiteral("A%1*2+LEN(B%1)").arg(r + 1));
    }
    data.cellPtr(4, 1)->setFormula(QStringLiteral("SUM(A1:A3)"));
    data.cellPtr(0, 4)->setFormula(QStringLiteral("SUM(A1:A30)+COUNTA(B5:B20)"));
    // The range goes on past row 30, the last row of the grid.
    data.cellPtr(1, 4)->setFormula(QStringLiteral("$A$10+COUNT(A25:A40)"));
    doc.sheets[1].cellPtr(0, 0)->setFormula(QStringLiteral("SUM('Sheet 1'!A1:B30)"));
    // Reads a formula cell and a cleared cell together. Before the clear D12 is 12*2 plus the
    // length of x11, so 27; afterwards it is 0.
    doc.sheets[1].cellPtr(1, 0)->setFormula(QStringLiteral("'Sheet 1'!D12&'Sheet 1'!A12"));
    data.cellPtr(11, 0)->editFormat([](CellFormat& fmt) { fmt.fillColor = QStringLiteral("FFCC00"); });
    data.cellPtr(6, 1)->setFormula(QStringLiteral("SEQUENCE(3,1)")); // blocked until B8:B9 are cleared
    Editor f(doc);
    f.editor.values().recalculateAllFormulas(false);
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("opened")));
    // The array needs B7:B9, but B8 and B9 hold x7 and x8, so B7 shows an error instead of the
    // sequence.
    EXPECT_TRUE(f.shown("B7").startsWith(u'#'));
    const int count = f.doc().changeCount;

    // B7 is just above the block and survives the clear, so its array can then spill and put 3
    // into B9. Rows 31 to 40 do not exist in the grid.
    f.state().selection.selectedCell = at("A8");
    f.state().selection.selectionEnd = at("B40");
    f.editor.values().clearContents();
    EXPECT_TRUE(f.shown("A9").isEmpty());
    EXPECT_TRUE(f.shown("B30").isEmpty());
    EXPECT_EQ(f.shown("A7"), QStringLiteral("7"));
    EXPECT_EQ(f.shown("B9"), QStringLiteral("3"));
    EXPECT_EQ(f.cell("A12").format().fillColor, QStringLiteral("FFCC00")); // contents only
    // A8:B30 less the three empty cells of A, one change for the pass.
    EXPECT_EQ(f.doc().changeCount, count + 23 + 20 + 1);
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("cleared")));
    ASSERT_TRUE(f.undo.undo());
    // Row index 10 is a multiple of 5, so B11 held 1.50.
    EXPECT_EQ(f.cell("B11").value(), QStringLiteral("1.50"));
    EXPECT_EQ(f.cell("A12").value(), QStringLiteral("12"));
    EXPECT_EQ(f.cell("A12").format().fillColor, QStringLiteral("FFCC00"));
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("undone")));
    ASSERT_TRUE(f.undo.redo());
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("redone")));
}

// What a commit compares: the raw text, the formula and the shown text. Cells
// already holding what is typed are no change; an equal number kept with
// another text, or shown another way, is one.
TEST(ValueCommit, ACommitOverTheSameContentChangesNothing) {
    struct Case {
        const char* held;
        const char* typed;
        bool changes;
    };
    // Numbers are compared by their text, so 2.0 over 2 is a change. A formula typed again counts
    // as a change even when it is the same, unlike a plain value.
    const Case cases[] = {
        {"", "", false},        {"2", "2", false},   {"2", "2.0", true},      {"2.0", "2.0", false},
        {"2.0", "2", true},     {"0", "0", false},   {"0", "-0", true},       {"abc", "abc", false},
        {"abc", "", true},      {"", "0", true},     {"1e3", "1000", true},   {"TRUE", "TRUE", false},
        {"=1+1", "=1+1", true}, {"=1+1", "2", true}, {"-1.5", "-1.5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held) + " <- " + c.typed);
        Editor f(docOf(3, 3));
        f.set("A1", c.held);
        const int count = f.doc().changeCount;
        f.set("A1", c.typed);
        EXPECT_EQ(f.doc().changeCount - count, c.changes ? 1 : 0);
        // A formula leaves the raw value empty; anything else is kept exactly as typed.
        EXPECT_EQ(f.cell("A1").value(), QString::fromUtf8(c.typed[0] == '=' ? "" : c.typed));
    }
}

TEST(ValueCommit, FillColourIsSetRemovedAndUndone) {
    Editor f(docOf(4, 4));
    f.fill(at("B2"), QStringLiteral("FFCC00"));
    EXPECT_EQ(f.cell("B2").format().fillColor, QStringLiteral("FFCC00"));
    EXPECT_EQ(f.doc().changeCount, 1);
    f.fill(at("B2"), std::nullopt);
    EXPECT_FALSE(f.cell("B2").format().fillColor.has_value());
    f.undo.undo();
    EXPECT_EQ(f.cell("B2").format().fillColor, QStringLiteral("FFCC00"));
    // Setting, removing and undoing count one change each.
    EXPECT_EQ(f.doc().changeCount, 3);

}

TEST(ValueCommit, CommandsDoNothingWithTheSheetIndexOutOfRange) {
    Editor f(docOf(4, 4));
    // The document has a single sheet, so index 2 points at nothing. The fill helper moves only
    // the selected cell and leaves this index as it is.
    f.state().selection.activeSheetIndex = 2;
    f.set("A1", "1");
    f.editor.values().clearContents();
    f.fill(at("A1"), QStringLiteral("FFCC00"));
    f.editor.values().recalculateAllFormulas();
    EXPECT_EQ(f.doc().changeCount, 0);
    EXPECT_EQ(f.binding.editGeneration(), 0u);
    EXPECT_TRUE(f.shown("A1").isEmpty());
}

TEST(ValueCommit, TheFirstRecalculationIsNoEdit) {
    LumeraDocument doc = docOf(4, 4);
    doc.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("2"));
    doc.sheets[0].cellPtr(0, 1)->setFormula(QStringLiteral("A1+1"));
    Editor f(doc);
    // Filling in results after opening must not make an untouched document look edited, hence
    // false.
    f.editor.values().recalculateAllFormulas(false);
    EXPECT_EQ(f.shown("B1"), QStringLiteral("3"));
    EXPECT_EQ(f.binding.editGeneration(), 0u);
    EXPECT_EQ(f.doc().changeCount, 0);
}

// A formula's result, the empty text included, is what the cells that read it
// see after a commit, never the value the file had cached, and what is saved.
TEST(ValueCommit, FormulasReadAnEmptyResultNotTheCachedValue) {
    XlsxFixture file;
    // The cached values in the file agree with A3 being 2. Setting A3 to 1 turns B3 into empty
    // text, and any formula still reading the cached 5 would then give itself away, for example D3
    // with 15 instead of 10.
    file.sheet(
        "<sheetData><row r=\"3\"><c r=\"A3\"><v>2</v></c><c r=\"B3\"><f>IF(A3=1,\"\",5)</f><v>5</v></c>"
        "<c r=\"C3\" t=\"str\"><f>B3&amp;\"|\"</f><v>5|</v></c><c r=\"D3\"><f>SUM(B3,10)</f><v>15</v></c>"
        "<c r=\"E3\"><f>B3</f><v>5</v></c></row></sheetData>");
    Result<LumeraDocument> doc = XlsxReader::read(file.build());
    ASSERT_TRUE(doc.ok());
    Editor f(doc.take());
    f.editor.values().recalculateAllFormulas(false);
    // The list is taken by value because takeFirst uses it up; the order is B3, C3, D3, E3.
    const auto expectRow = [&](const LumeraDocument& d, QStringList values) {
        for (const char* ref : {"B3", "C3", "D3", "E3"}) {
            const CellAddress a = at(ref);
            EXPECT_EQ(d.sheets[0].cellAt(a.row, a.col).displayValue(), values.takeFirst()) << ref;
        }
    };
    expectRow(f.doc(), {"5", "5|", "15", "5"});
    f.set("A3", "1");
    expectRow(f.doc(), {"", "|", "10", ""});
    Result<QByteArray> saved = XlsxWriter::write(f.doc());
    ASSERT_TRUE(saved.ok());
    Result<LumeraDocument> back = XlsxReader::read(saved.value());
    ASSERT_TRUE(back.ok());
    // The document read back is not recalculated here, so these are the results as they were
    // saved.
    expectRow(back.value(), {"", "|", "10", ""});
    f.undo.undo();
    expectRow(f.doc(), {"5", "5|", "15", "5"});
}

// Collects what the editor logs while it is switched on.
struct LogCapture {
    LogCapture() {
        QLoggingCategory::setFilterRules(QStringLiteral("lumera.*.debug=true"));
        s_lines = {};
        // Qt takes a plain function pointer as the handler, so the lambda can capture nothing and
        // has to write to a static list. The previous handler is kept for the destructor to put
        // back.
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { s_lines << text; });
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // Shared by all instances and emptied by each constructor, so only one capture can be active
    // at a time.
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

TEST(ValueCommit, NoCellTextIsLogged) {
    LumeraDocument doc = docOf(4, 4);
    doc.sheets[0].isProtected = true;
    doc.sheets[0].cellPtr(0, 0)->editFormat([](CellFormat& fmt) { fmt.isLocked = false; });
    Editor f(doc, QLocale(QLocale::German, QLocale::Germany));
    LogCapture log;
    // In German this is not a number, so it is stored as text. The entries that follow cover a
    // number, a formula and a refusal on the locked B1.
    f.set("A1", "secret,5");
    f.set("A1", "1,5");
    f.set("A1", "=\"secretformula\"");
    f.set("B1", "secret refused");
    f.fill(at("A1"), QStringLiteral("ABCDEF"));
    f.undo.undo();
    f.undo.undo();
    f.undo.redo();
    // Without any captured line the checks below would pass without having looked at anything.
    EXPECT_FALSE(log.s_lines.isEmpty());
    for (const QString& line : std::as_const(log.s_lines)) {
        EXPECT_FALSE(line.contains(QStringLiteral("secret"))) << line.toStdString();
        // The number is searched for both as typed and in its stored form, since either would
        // reveal the cell's content.
        EXPECT_FALSE(line.contains(QStringLiteral("1,5")) || line.contains(QStringLiteral("1.5")))
            << line.toStdString();
    }
}

} // namespace
