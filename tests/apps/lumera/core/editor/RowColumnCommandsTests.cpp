#include "EditorFixture.h"
#include "editor/RowColumnShift.h"
#include "io/DocumentIO.h"

#include <gtest/gtest.h>

namespace {

using Axis = RowColumnShift::Axis;

// A workbook of "Data" (A1:A3 = 1, 2, 3; B5 = SUM(A1:A3); a merge and a
// comment) and "Other", whose A1 reads Data!A2.
LumeraDocument dataWorkbook() {
    Sheet data = LumeraDocument::newSheet(QStringLiteral("Data"), 10, 6);
    for (int r = 0; r < 3; ++r)
        data.cellPtr(r, 0)->setValue(QString::number(r + 1));
    data.cellPtr(4, 1)->setFormula(QStringLiteral("SUM(A1:A3)"));
    data.mergedRegions.append({2, 6, 3, 7}); // C7:D8
    data.cellComments.insert(Sheet::commentKey(3, 8), QStringLiteral("note")); // D9
    Sheet other = LumeraDocument::newSheet(QStringLiteral("Other"), 10, 6);
    other.cellPtr(0, 0)->setFormula(QStringLiteral("Data!A2"));
    return LumeraDocument({data, other});
}

struct Editor : EditorFixture {
    explicit Editor(LumeraDocument doc = dataWorkbook()) : EditorFixture(std::move(doc)) {
        editor.values().recalculateAllFormulas(false);
    }
    const Cell& cell(const char* ref, int sheetIndex = 0) const {
        const CellAddress a = addressOf(ref);
        return sheet(sheetIndex).cellAt(a.row, a.col);
    }
    QString formula(const char* ref, int sheetIndex = 0) const { return cell(ref, sheetIndex).formula(); }
    QString shown(const char* ref, int sheetIndex = 0) const { return cell(ref, sheetIndex).displayValue(); }
    void select(const char* ref) { state().selection.selectedCell = addressOf(ref); }
    RowColumnCommands& commands() { return editor.rowsAndColumns(); }
};

TEST(RowColumnCommands, InsertAndDeleteRowMoveReferencesOnEverySheetAndUndoExactly) {
    Editor f;
    const LumeraDocument original = f.doc();
    f.select("A1");
    f.commands().insertRowAbove();
    EXPECT_EQ(f.formula("B6"), QStringLiteral("SUM(A2:A4)"));
    EXPECT_EQ(f.shown("B6"), QStringLiteral("6"));
    EXPECT_EQ(f.formula("A1", 1), QStringLiteral("Data!A3"));
    EXPECT_EQ(f.shown("A1", 1), QStringLiteral("2"));
    EXPECT_TRUE(f.cell("A1").isEmpty());
    EXPECT_EQ(f.sheet().rowCount(), 11);
    EXPECT_EQ(f.sheet().mergedRegions, QList<MergedRegion>({{2, 7, 3, 8}}));
    EXPECT_EQ(f.sheet().cellComments.keys(), QStringList{Sheet::commentKey(3, 9)});
    EXPECT_EQ(f.state().selection.selectedCell(), addressOf("A1"));
    const LumeraDocument inserted = f.doc();

    f.select("A3"); // the 2 that Other!A1 reads
    f.commands().deleteSelectedRow();
    EXPECT_EQ(f.formula("A1", 1), QStringLiteral("#REF!"));
    EXPECT_EQ(f.shown("A1", 1), QStringLiteral("#REF!"));
    EXPECT_EQ(f.formula("B5"), QStringLiteral("SUM(A2:A3)"));
    EXPECT_EQ(f.shown("B5"), QStringLiteral("4"));
    EXPECT_EQ(f.sheet().rowCount(), 10);

    ASSERT_EQ(f.undo.steps.size(), 2u);
    EXPECT_EQ(f.undo.steps[0]->actionName(), QStringLiteral("Insert Row"));
    EXPECT_EQ(f.undo.steps[1]->actionName(), QStringLiteral("Delete Row"));
    f.undo.undo();
    EXPECT_EQ(f.sheet().rowCount(), inserted.sheets[0].rowCount());
    EXPECT_EQ(f.formula("B6"), QStringLiteral("SUM(A2:A4)"));
    EXPECT_EQ(f.formula("A1", 1), QStringLiteral("Data!A3"));
    EXPECT_EQ(f.shown("A1", 1), QStringLiteral("2"));
    f.undo.undo();
    EXPECT_EQ(f.formula("B5"), QStringLiteral("SUM(A1:A3)"));
    EXPECT_EQ(f.shown("B5"), QStringLiteral("6"));
    EXPECT_EQ(f.formula("A1", 1), QStringLiteral("Data!A2"));
    EXPECT_EQ(f.sheet().mergedRegions, original.sheets[0].mergedRegions);
    EXPECT_EQ(f.sheet().cellComments, original.sheets[0].cellComments);
    EXPECT_EQ(f.sheet().rowCount(), 10);
    // The kept calculator follows the restored grid.
    f.editor.values().setCellValue(addressOf("A2"), QStringLiteral("20"));
    EXPECT_EQ(f.shown("B5"), QStringLiteral("24"));
    EXPECT_EQ(f.shown("A1", 1), QStringLiteral("20"));
}

TEST(RowColumnShift, ReferencesFollowTheirCells) {
    struct Case {
        Axis axis;
        bool insert;
        const char* formula;
        const char* expected; // "" for unchanged
    };
    // Rows or columns at index 2 (row 3, column C), one at a time.
    const Case cases[] = {
        {Axis::Rows, true, "A1+A2", ""},
        {Axis::Rows, true, "A3*$A$3", "A4*$A$4"},
        {Axis::Rows, true, "SUM(A1:A5)", "SUM(A1:A6)"},
        {Axis::Rows, true, "SUM(A3:A5)", "SUM(A4:A6)"},
        {Axis::Rows, true, "SUM(A5:A3)", "SUM(A6:A4)"},
        {Axis::Rows, true, "SUM(A:A)+SUM(3:5)", "SUM(A:A)+SUM(4:6)"},
        {Axis::Rows, true, "Data!A3+other!A3+\"A3\"", "Data!A4+other!A3+\"A3\""},
        {Axis::Rows, true, "'data'!B7", "'data'!B8"},
        {Axis::Rows, false, "A3", "#REF!"},
        {Axis::Rows, false, "A4+A2", "A3+A2"},
        {Axis::Rows, false, "SUM(A1:A5)", "SUM(A1:A4)"},
        {Axis::Rows, false, "SUM(A3:A5)", "SUM(A3:A4)"},
        {Axis::Rows, false, "SUM(A1:A3)", "SUM(A1:A2)"},
        {Axis::Rows, false, "SUM(A3:B3)", "SUM(#REF!)"},
        {Axis::Rows, false, "SUM(C:C)", ""},
        {Axis::Columns, true, "B1+C1", "B1+D1"},
        {Axis::Columns, true, "SUM(A1:C1)+SUM(1:1)", "SUM(A1:D1)+SUM(1:1)"},
        {Axis::Columns, false, "C1", "#REF!"},
        {Axis::Columns, false, "SUM(B:D)", "SUM(B:C)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const RowColumnShift shift{c.axis, 2, 1, c.insert};
        const auto out = shift.formula(QString::fromUtf8(c.formula), QStringLiteral("Data"), true);
        EXPECT_EQ(out.value_or(QString()), QString::fromUtf8(c.expected));
    }
    // A reference pushed past the last row is gone; a range is cut there.
    const RowColumnShift atEnd{Axis::Rows, 5, 1, true};
    EXPECT_EQ(atEnd.formula(QStringLiteral("A1048576+SUM(A6:A1048576)"), QStringLiteral("S"), true),
              QStringLiteral("#REF!+SUM(A7:A1048576)"));
    // A name read relative to the cell using it keeps the references with a
    // part along the axis without "$": the cells using it move themselves.
    const RowColumnShift rows{Axis::Rows, 2, 1, true};
    EXPECT_EQ(rows.formula(QStringLiteral("A5+$A$5+Data!B$5+SUM(C5:D$9)"), QStringLiteral("Data"), true, true),
              QStringLiteral("A5+$A$6+Data!B$6+SUM(C5:D$9)"));
    const RowColumnShift columns{Axis::Columns, 0, 1, true};
    EXPECT_EQ(columns.formula(QStringLiteral("$A1+B1"), QStringLiteral("Data"), true, true),
              QStringLiteral("$B1+B1"));
}

TEST(RowColumnCommands, SheetRecordsAndEditorRecordsMoveAndDeletedOnesGo) {
    Sheet s = LumeraDocument::newSheet(QStringLiteral("S"), 20, 8);
    ConditionalFormatRule rule;
    rule.startCol = 0, rule.startRow = 2, rule.endCol = 1, rule.endRow = 5; // A3:B6
    s.conditionalFormats.append(rule);
    DataValidationRule valid;
    valid.startCol = 3, valid.startRow = 1, valid.endCol = 3, valid.endRow = 1; // D2 only
    s.dataValidations.append(valid);
    Sparkline line;
    line.dataStartCol = 0, line.dataStartRow = 3, line.dataEndCol = 4, line.dataEndRow = 3; // A4:E4
    line.locationCol = 5, line.locationRow = 3;
    s.sparklines.append(line);
    EmbeddedChart chart;
    chart.dataStartRow = 0, chart.dataEndRow = 9, chart.anchorRow = 12;
    s.charts.append(chart);
    OutlineGroup group;
    group.startRow = 4, group.endRow = 8, group.summaryRow = 9;
    s.outlineGroups.append(group);
    s.rowHeights = {{1, 30.0}, {6, 40.0}};
    s.columnWidths = {{2, 12.0}};
    s.columnFormats.insert(2, CellFormat::defaultFormat());
    s.hiddenRows = {1, 7};
    s.hiddenColumns = {2};
    NamedRange name;
    name.name = QStringLiteral("Block");
    name.sheetName = QStringLiteral("s");
    name.startRow = 3, name.endRow = 6; // A4:A7
    LumeraDocument doc({s});
    doc.namedRanges.append(name);
    Editor f(doc);
    f.state().view.hiddenRows = QSet<int>{1, 7};
    f.state().view.hiddenColumns = QSet<int>{2};
    f.state().view.autoFilterValues = QMap<int, QSet<QString>>{{3, {QStringLiteral("x")}}};
    f.state().view.cellComments = QHash<CellAddress, QString>{{addressOf("D4"), QStringLiteral("c")}};
    f.state().view.rowHeights = QMap<int, double>{{6, 40.0}};

    f.select("H4"); // row 4
    f.commands().insertRowAbove();
    const Sheet& t = f.sheet();
    EXPECT_EQ(t.conditionalFormats[0].startRow, 2); // grows: the row went inside
    EXPECT_EQ(t.conditionalFormats[0].endRow, 6);
    EXPECT_EQ(t.dataValidations[0].startRow, 1);
    EXPECT_EQ(t.sparklines[0].dataStartRow, 4);
    EXPECT_EQ(t.sparklines[0].locationRow, 4);
    EXPECT_EQ(t.charts[0].dataEndRow, 10);
    EXPECT_EQ(t.charts[0].anchorRow, 13);
    EXPECT_EQ(t.outlineGroups[0].startRow, 5);
    EXPECT_EQ(t.outlineGroups[0].summaryRow, 10);
    EXPECT_EQ(t.rowHeights, (QMap<int, double>{{1, 30.0}, {7, 40.0}}));
    EXPECT_EQ(t.hiddenRows, (QSet<int>{1, 8}));
    EXPECT_EQ(t.hiddenColumns, ColumnRuns<bool>({2}));
    EXPECT_EQ(f.doc().namedRanges[0].startRow, 4);
    EXPECT_EQ(f.doc().namedRanges[0].endRow, 7);
    EXPECT_EQ(f.state().view.hiddenRows(), (QSet<int>{1, 8}));
    EXPECT_EQ(f.state().view.rowHeights(), (QMap<int, double>{{7, 40.0}}));
    EXPECT_EQ(f.state().view.cellComments().keys(), QList<CellAddress>{addressOf("D5")});

    // The sparkline's row goes, and with it the sparkline; the validation of
    // a deleted column goes, the filter and hidden column left of it stay.
    f.select("A5");
    f.commands().deleteSelectedRow();
    EXPECT_TRUE(f.sheet().sparklines.isEmpty());
    EXPECT_TRUE(f.state().view.cellComments().isEmpty());
    f.select("D1");
    f.commands().deleteSelectedColumn();
    EXPECT_TRUE(f.sheet().dataValidations.isEmpty());
    EXPECT_TRUE(f.state().view.autoFilterValues().isEmpty());
    EXPECT_EQ(f.state().view.hiddenColumns(), QSet<int>{2});
    EXPECT_EQ(f.sheet().columnWidths, (ColumnRuns<double>{{2, 12.0}}));
    f.select("A1");
    f.commands().insertColumnLeft();
    EXPECT_EQ(f.state().view.hiddenColumns(), QSet<int>{3});
    EXPECT_EQ(f.sheet().columnWidths, (ColumnRuns<double>{{3, 12.0}}));
    EXPECT_EQ(f.sheet().columnFormats.toMap().keys(), QList<int>{3});

    // Undo walks every step back, the editor's own records included.
    while (f.undo.undo()) {
    }
    EXPECT_EQ(f.sheet().sparklines.size(), 1);
    EXPECT_EQ(f.sheet().conditionalFormats[0].endRow, 5);
    EXPECT_EQ(f.doc().namedRanges[0].startRow, 3);
    EXPECT_EQ(f.state().view.hiddenRows(), (QSet<int>{1, 7}));
    EXPECT_EQ(f.state().view.autoFilterValues().keys(), QList<int>{3});
    EXPECT_EQ(f.state().view.cellComments().keys(), QList<CellAddress>{addressOf("D4")});
}

TEST(RowColumnCommands, EdgesOfTheGridAndProtection) {
    Editor f(LumeraDocument({LumeraDocument::newSheet(QStringLiteral("S"), 3, 1)}));
    f.select("A1");
    f.commands().deleteSelectedColumn(); // the only column stays
    EXPECT_EQ(f.sheet().columnCount(), 1);
    f.select("A3");
    f.commands().deleteSelectedRow(); // the last row: the current cell moves up
    EXPECT_EQ(f.sheet().rowCount(), 2);
    EXPECT_EQ(f.state().selection.selectedCell(), addressOf("A2"));
    f.select("C9"); // outside the grid: taken at its edge
    f.commands().deleteSelectedRow();
    EXPECT_EQ(f.sheet().rowCount(), 1);
    EXPECT_EQ(f.state().selection.selectedCell(), addressOf("A1"));
    f.commands().deleteSelectedRow();
    EXPECT_EQ(f.sheet().rowCount(), 1);

    f.binding.modify([](LumeraDocument& d) { d.sheets[0].isProtected = true; });
    const size_t steps = f.undo.steps.size();
    f.commands().insertRowAbove(); // default cells are locked
    f.commands().insertColumnLeft();
    EXPECT_EQ(f.sheet().rowCount(), 1);
    EXPECT_EQ(f.sheet().columnCount(), 1);
    EXPECT_EQ(f.undo.steps.size(), steps);
    f.binding.modify([](LumeraDocument& d) { d.sheets[0].protectionOptions.allowInsertRows = true; });
    f.commands().insertRowAbove();
    f.commands().insertColumnLeft();
    EXPECT_EQ(f.sheet().rowCount(), 2);
    EXPECT_EQ(f.sheet().columnCount(), 1);
    // Unlocked cells need no option.
    f.binding.modify([](LumeraDocument& d) {
        d.sheets[0].cellPtr(0, 0)->editFormat([](CellFormat& fmt) { fmt.isLocked = false; });
        d.sheets[0].cellPtr(1, 0)->editFormat([](CellFormat& fmt) { fmt.isLocked = false; });
    });
    f.commands().deleteSelectedRow();
    EXPECT_EQ(f.sheet().rowCount(), 1);
}

} // namespace

// Two sheets that read across each other and across every edit below: a
// filled column, absolute and running references, ranges that grow and shrink,
// whole columns, positions, names, a cycle, a formula that does not parse.
LumeraDocument crossReadingWorkbook() {
    Sheet data = LumeraDocument::newSheet(QStringLiteral("Data"), 30, 8);
    const auto put = [](Sheet& s, int row, int col, const QString& formula) { s.cellPtr(row, col)->setFormula(formula); };
    for (int r = 0; r < 30; ++r) {
        const QString n = QString::number(r + 1);
        data.cellPtr(r, 0)->setValue(QString::number((r * 7) % 11 + 1));
        put(data, r, 1, QStringLiteral("A%1*2").arg(n));
        put(data, r, 2, QStringLiteral("$A$1+A%1").arg(n));
        put(data, r, 3, QStringLiteral("SUM($A$1:A%1)").arg(n));
        put(data, r, 5, QStringLiteral("Other!A%1+B%1").arg(n));
    }
    const char* column[] = {
        "SUM(A5:A20)", "ROWS(A5:A20)", "ROW()", "ROW(A10)", "COUNTBLANK(A3:A25)", "SUM(A:A)",
        "INDEX(A1:A30,5)", "VLOOKUP(7,A1:B30,2,FALSE)", "SUM(Total)*Rate", "Data!A7+E1", "E12+1", "E11+1",
        "SUM(", "COUNT(3:3)", "SUM(A2:C2)", "MATCH(5,A1:A30,0)", "COLUMN()", "SUM(B1:B30)-SUM(C1:D30)",
        "E1+E2+E3", "IF(A1>3,SUM(A1:A3),Other!B2)"};
    for (int r = 0; r < int(std::size(column)); ++r)
        put(data, r, 4, QString::fromUtf8(column[r]));
    Sheet other = LumeraDocument::newSheet(QStringLiteral("Other"), 30, 6);
    for (int r = 0; r < 30; ++r) {
        const QString n = QString::number(r + 1);
        other.cellPtr(r, 0)->setValue(QString::number(r % 5));
        put(other, r, 1, QStringLiteral("Data!A%1+1").arg(n));
        put(other, r, 2, QStringLiteral("SUM(Data!A1:A%1)").arg(n));
        put(other, r, 3, QStringLiteral("Data!$B$5+Data!E%1").arg(n));
        put(other, r, 4, QStringLiteral("COUNT(Data!A:A)+SUM(Data!B3:C12)"));
    }
    LumeraDocument doc({data, other});
    NamedRange total;
    total.name = QStringLiteral("Total");
    total.sheetName = QStringLiteral("Data");
    total.workbookScope = true;
    total.startRow = 0, total.endRow = 9; // Data!A1:A10
    NamedRange rate;
    rate.name = QStringLiteral("Rate");
    rate.formula = QStringLiteral("Data!$A$2*2");
    rate.workbookScope = true;
    doc.namedRanges = {total, rate};
    return doc;
}

TEST(RowColumnCommands, MovedCalculationEqualsAFullRecalculationAfterEveryEditUndoRedoAndCommit) {
    struct Case {
        int sheet;
        Axis axis;
        int at;
        bool insert;
    };
    // Top, middle and end of each axis, each edit in turn on what the last left.
    const Case cases[] = {
        {0, Axis::Rows, 0, true},     {0, Axis::Rows, 0, false},    {0, Axis::Rows, 9, true},
        {0, Axis::Rows, 4, false},    {0, Axis::Rows, 11, false},   {0, Axis::Rows, 29, true},
        {0, Axis::Rows, 29, false},   {0, Axis::Columns, 0, true},  {0, Axis::Columns, 0, false},
        {0, Axis::Columns, 2, true},  {0, Axis::Columns, 1, false}, {0, Axis::Columns, 7, false},
        {1, Axis::Rows, 0, true},     {1, Axis::Rows, 3, false},    {1, Axis::Columns, 0, false},
        {0, Axis::Rows, 0, false},    {0, Axis::Columns, 0, false},
    };
    Editor f(crossReadingWorkbook());
    expectFullRecalculation(f.doc(), QStringLiteral("opened"));
    int step = 0;
    for (const Case& c : cases) {
        const QString what = QStringLiteral("edit %1: %2 %3 at %4 on sheet %5")
                                 .arg(step++)
                                 .arg(c.insert ? "insert" : "delete", c.axis == Axis::Rows ? "row" : "column")
                                 .arg(c.at)
                                 .arg(c.sheet);
        f.state().selection.activeSheetIndex = c.sheet;
        const QList<Sheet> before = f.doc().sheets;
        f.commands().edit(RowColumnShift{c.axis, c.at, 1, c.insert});
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), what));
        ASSERT_TRUE(f.undo.undo());
        for (int s = 0; s < before.size(); ++s)
            EXPECT_EQ(f.sheet(s).rowCount(), before[s].rowCount());
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), what + QStringLiteral(", undone")));
        ASSERT_TRUE(f.undo.redo());
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), what + QStringLiteral(", redone")));
        // The calculators' indexes follow the edit: a commit after it reaches
        // every formula that reads the cell.
        f.editor.values().setCellValue(CellAddress{0, 1}, QString::number(step * 3));
        f.state().selection.activeSheetIndex = 1 - c.sheet;
        f.editor.values().setCellValue(CellAddress{0, 2}, QString::number(step));
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), what + QStringLiteral(", then committed")));
    }
}

// A ledger long enough for the calculator's indexes of large sheets: running
// totals from the first row and up to the row before, a whole-column sum,
// and a sheet reading the rows; with `spill`, a spill down over the rows too.
// The undo of a row deleted at the top, the middle and the end gives what a
// fresh calculation gives, and so does a value typed into the row it put
// back (what the formulas are attached to after the undo).
TEST(RowColumnCommands, UndoOfADeletedRowUnderLongRunningTotalsEqualsAFreshCalculation) {
    constexpr int kRows = 3000;
    const auto ledger = [](bool spill) {
        Sheet rows = LumeraDocument::newSheet(QStringLiteral("Rows"), kRows, 5);
        Sheet report = LumeraDocument::newSheet(QStringLiteral("Report"), kRows, 3);
        for (int r = 0; r < kRows; ++r) {
            const QString n = QString::number(r + 1);
            rows.cellPtr(r, 0)->setValue(QString::number(r % 7 + 1));
            rows.cellPtr(r, 1)->setFormula(QStringLiteral("SUM($A$1:A%1)").arg(n));
            if (r > 0)
                rows.cellPtr(r, 2)->setFormula(QStringLiteral("SUM($A$1:A%1)").arg(r));
            report.cellPtr(r, 0)->setFormula(QStringLiteral("Rows!B%1").arg(n));
            report.cellPtr(r, 1)->setFormula(QStringLiteral("SUM(Rows!$A$1:A%1)").arg(n));
        }
        rows.cellPtr(0, 3)->setFormula(QStringLiteral("SUM(A:A)"));
        if (spill)
            rows.cellPtr(0, 4)->setFormula(QStringLiteral("A1:A%1*2").arg(kRows));
        return LumeraDocument({rows, report});
    };
    for (const bool spill : {false, true}) {
        for (const int at : {0, kRows / 2, kRows - 1}) {
            const QString what = QStringLiteral("row %1 deleted%2").arg(at + 1).arg(spill ? ", a spill over it" : "");
            SCOPED_TRACE(what.toStdString());
            Editor f(ledger(spill));
            f.commands().edit(RowColumnShift{Axis::Rows, at, 1, false});
            ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), what));
            ASSERT_TRUE(f.undo.undo());
            ASSERT_EQ(f.sheet().rowCount(), kRows);
            ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), what + QStringLiteral(", undone")));
            f.editor.values().setCellValue(CellAddress{0, at}, QStringLiteral("100"));
            ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), what + QStringLiteral(", then typed into")));
        }
    }
}

// The column commands act on every selected column, from the menu and from a
// header clicked inside the selection; a header outside it acts on its own.
TEST(RowColumnCommands, ColumnCommandsTakeEverySelectedColumn) {
    Editor f;
    const auto selectColumns = [&](const char* from, const char* to) {
        auto action = f.state().action();
        f.state().selection.selectedCell = addressOf(from);
        f.state().selection.selectionEnd = addressOf(to);
    };
    f.editor.values().setCellValue(addressOf("E1"), QStringLiteral("e"));
    selectColumns("B1", "D10");
    f.commands().deleteSelectedColumn();
    EXPECT_EQ(f.sheet().columnCount(), 3);
    EXPECT_EQ(f.shown("B1"), QStringLiteral("e"));
    f.undo.undo();
    EXPECT_EQ(f.sheet().columnCount(), 6);
    EXPECT_EQ(f.shown("E1"), QStringLiteral("e"));

    selectColumns("D1", "B10"); // dragged right to left
    f.commands().insertColumnsAt(3);
    EXPECT_EQ(f.sheet().columnCount(), 9);
    EXPECT_EQ(f.shown("H1"), QStringLiteral("e"));
    EXPECT_EQ(f.shown("A2"), QStringLiteral("2"));
    f.undo.undo();
    f.commands().insertColumnsAt(5); // F, outside the selection
    EXPECT_EQ(f.sheet().columnCount(), 7);
    EXPECT_EQ(f.shown("E1"), QStringLiteral("e"));
    f.commands().deleteColumnsAt(0);
    EXPECT_EQ(f.shown("D1"), QStringLiteral("e"));
}

// A name whose formula loses a reference to a deleted row reads #REF! as a
// whole: at once, in a fresh calculation and once saved and opened again
// alike; a name that only shrinks keeps computing; the undo gives the name
// back.
TEST(RowColumnCommands, ANameThatLosesAReferenceReadsRefAtOnceAndAfterSaving) {
    LumeraDocument doc = dataWorkbook();
    const auto name = [&](const char* text, const char* formula) {
        NamedRange n;
        n.name = QString::fromUtf8(text);
        n.formula = QString::fromUtf8(formula);
        n.workbookScope = true;
        doc.namedRanges.append(n);
    };
    name("Dyn", "OFFSET(Data!$A$2,0,0,2,1)");
    name("Near", "Data!$A$2*10");
    name("Kept", "SUM(Data!$A$1:$A$3)");
    doc.sheets[1].cellPtr(0, 1)->setFormula(QStringLiteral("SUM(Dyn)"));
    doc.sheets[1].cellPtr(1, 1)->setFormula(QStringLiteral("Near+1"));
    doc.sheets[1].cellPtr(2, 1)->setFormula(QStringLiteral("Kept"));
    Editor f(std::move(doc));
    ASSERT_EQ(f.shown("B2", 1), u"21");
    ASSERT_EQ(f.shown("B3", 1), u"6");
    const QList<NamedRange> names = f.doc().namedRanges;

    f.select("A2");
    f.commands().deleteSelectedRow();
    EXPECT_EQ(f.doc().namedRanges[0].formula, QStringLiteral("#REF!"));
    EXPECT_EQ(f.doc().namedRanges[1].formula, QStringLiteral("#REF!"));
    EXPECT_EQ(f.doc().namedRanges[2].formula, QStringLiteral("SUM(Data!$A$1:$A$2)"));
    EXPECT_EQ(f.shown("B1", 1), u"#REF!");
    EXPECT_EQ(f.shown("B2", 1), u"#REF!");
    EXPECT_EQ(f.shown("B3", 1), u"4");
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("deleted")));
    for (const auto& [type, file] : {std::pair(DocumentType::Xlsx, "t.xlsx"), std::pair(DocumentType::Ods, "t.ods")}) {
        SCOPED_TRACE(file);
        const Result<QByteArray> saved = DocumentIO::save(f.doc(), type);
        ASSERT_TRUE(saved.ok());
        Result<LumeraDocument> back = DocumentIO::open(saved.value(), QString::fromLatin1(file), type);
        ASSERT_TRUE(back.ok());
        LumeraDocument opened = back.take();
        WorkbookCalculator().recalculateAll(opened);
        for (const char* ref : {"B1", "B2", "B3"}) {
            const CellAddress a = addressOf(ref);
            EXPECT_EQ(opened.sheets[1].cellAt(a.row, a.col).displayValue(), f.shown(ref, 1)) << ref;
        }
    }

    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.doc().namedRanges, names);
    EXPECT_EQ(f.shown("B2", 1), u"21");
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("undone")));
}

// An array formula's range is its cell's own and moves whole: an edit
// before it carries it along; rows inserted inside it or some of its rows
// deleted would cut it, and are refused naming it. Each undo gives it back
// exactly, and its cells show what a fresh calculation shows.
TEST(RowColumnCommands, AnArrayFormulasRangeMovesWholeAndUndoGivesItBack) {
    Sheet data = LumeraDocument::newSheet(QStringLiteral("Data"), 10, 6);
    for (int r = 0; r < 3; ++r)
        data.cellPtr(r, 0)->setValue(QString::number(r + 1));
    // As a file gives it: the formula with its range, the range's cells marked.
    data.cellPtr(0, 2)->setFormula(QStringLiteral("A1:A3*10"));
    data.cellPtr(0, 2)->setArrayRange(3, 1);
    for (int r = 1; r < 3; ++r)
        data.cellPtr(r, 2)->setSpillResult(true);
    Editor f(LumeraDocument({data}));
    EXPECT_EQ(f.shown("C3"), QStringLiteral("30"));
    struct Case {
        const char* select;
        void (RowColumnCommands::*edit)();
        const char* anchor;
        int rows;
        int columns;
        const char* last; // the range's last cell and what it shows
        const char* lastShown;
        const char* refusal; // none: the edit is made
    };
    const Case cases[] = {
        {"A2", &RowColumnCommands::insertRowAbove, "C1", 3, 1, "C3", "30", "You can't change part of an array (C1:C3)."},
        {"A3", &RowColumnCommands::deleteSelectedRow, "C1", 3, 1, "C3", "30",
         "You can't change part of an array (C1:C3)."},
        {"A1", &RowColumnCommands::insertRowAbove, "C2", 3, 1, "C4", "30", nullptr},   // above: carried down
        {"A1", &RowColumnCommands::insertColumnLeft, "D2", 3, 1, "D4", "30", nullptr}, // before: carried right
        {"A1", &RowColumnCommands::deleteSelectedRow, "D1", 3, 1, "D3", "30", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        f.select(c.select);
        const quint64 generation = f.binding.editGeneration();
        (f.commands().*c.edit)();
        EXPECT_EQ(f.binding.editGeneration() == generation, c.refusal != nullptr);
        EXPECT_EQ(f.state().dialogs.commandRefusal(), QString::fromUtf8(c.refusal ? c.refusal : ""));
        {
            auto action = f.state().action();
            f.state().dialogs.commandRefusal = QString();
        }
        EXPECT_TRUE(f.cell(c.anchor).isArrayFormula());
        EXPECT_EQ(f.cell(c.anchor).arrayRows(), c.rows);
        EXPECT_EQ(f.cell(c.anchor).arrayColumns(), c.columns);
        EXPECT_EQ(f.shown(c.last), QString::fromUtf8(c.lastShown));
        ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QString::fromUtf8(c.anchor)));
    }
    while (f.undo.undo()) {
    }
    EXPECT_TRUE(f.cell("C1").isArrayFormula());
    EXPECT_EQ(f.cell("C1").arrayRows(), 3);
    EXPECT_EQ(f.cell("C1").formula(), QStringLiteral("A1:A3*10"));
    EXPECT_EQ(f.shown("C2"), QStringLiteral("20"));
    ASSERT_NO_FATAL_FAILURE(expectFullRecalculation(f.doc(), QStringLiteral("undone")));
}
