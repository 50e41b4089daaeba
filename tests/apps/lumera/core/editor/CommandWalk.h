#pragma once

// A seeded random walk of the editor's commands. A workbook made from the
// seed reads itself every way a formula can (spills of this and other sheets
// and spills of spills, INDIRECT of sheet names held in cells, names of
// ranges and of expressions, LET, ranges of sheets, whole columns, array
// formulas, conditional and validation rules with formula bounds); each step
// is one command on random cells, rows, columns and sheets, or an undo or
// redo of a few steps. After every step every value of every sheet equals a
// fresh calculation of a copy of the workbook, and undoing every step gives
// back the workbook the walk started from. A failing walk is cut down to the
// shortest sequence that still fails, printed as readable commands.
//
// Used by the editor's tests (a few hundred steps) and by a benchmark (many
// thousands); it needs no test framework.

#include "FakeClipboard.h"
#include "TestUndo.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorController.h"
#include "editor/Preferences.h"
#include "io/DocumentIO.h"
#include "io/SavedValue.h"
#include "formula/FormulaError.h"
#include "formula/WorkbookCalculator.h"
#include "tools/SolverConstraint.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

namespace walk {

// What a step does. Every command of the editor that changes cells, sheets,
// names or rules is here; Undo and Redo take back or do again 1 to 3 steps.
enum class Op {
    TypeValue, TypeFormula, Clear, ClearAll, CopyPaste, CutPaste, PasteValues, PasteFormulas, PasteFormats,
    FillDown, FillRight, AutoSum, InsertRows, DeleteRows, InsertColumns, DeleteColumns, SortAscending,
    SortDescending, SortByTwoKeys, Filter, RemoveDuplicates, Subtotals, TextToColumns, ReplaceAll, AddSheet,
    RenameSheet, DeleteSheet, DuplicateSheet, MoveSheet, AddName, EditName, RenameName, DeleteName, Merge, Bold,
    NumberFormat, ConditionalRule, RemoveRules, ValidationRule, GoalSeek, Macro, FillSeries, PivotTable,
    Consolidate, Scenario, Solver, Undo, Redo,
    // Of the grown walk: formulas of every kind the engine keeps apart, a
    // formula reading the same cell of another sheet (cycles through
    // sheets), and a save to XLSX and ODS opened again.
    TypeKind, TypeAcross, SaveAndOpen,
};

// The workbook a seed makes. The grown one (every walk now) adds what the
// engine keeps apart: a running total down Data, whole-column lookups,
// XLOOKUP returning a row, long texts, a name read through a spill, a cycle
// through two sheets; on some seeds Data holds thousands of rows, so that
// running totals, the indexes of stable ranges, the compact dependency
// records and evaluation on several threads all take part. The classic one
// is the workbook the sequences that once failed were found on.
struct Shape {
    bool grown = true;
    int dataRows = 8; // the rows of Data's list under its header
    // An array formula over rows of Data's list, as a file gives one: sorts,
    // subtotals, cuts and pastes move it whole or refuse.
    bool arrayInTable = false;
    static Shape classic() { return Shape{false, 8, false}; }
};
// Every fifth seed has 1,500, 2,500 or 3,500 rows of data; LUMERA_WALK_ARRAY_TABLES=1
// puts the array formula in Data's list.
inline Shape shapeOf(quint32 seed) {
    Shape shape;
    if (seed % 5 == 0)
        shape.dataRows = 1500 + int(seed / 5 % 3) * 1000;
    shape.arrayInTable = qEnvironmentVariableIntValue("LUMERA_WALK_ARRAY_TABLES") != 0;
    return shape;
}

// The commands a walk draws from, with how often (out of their sum).
struct Weighted {
    Op op;
    int weight;
};
inline const std::vector<Weighted>& commandTable() {
    static const std::vector<Weighted> table = {
        {Op::TypeValue, 10},     {Op::TypeFormula, 10},    {Op::Clear, 4},          {Op::ClearAll, 2},
        {Op::CopyPaste, 5},      {Op::CutPaste, 5},        {Op::PasteValues, 2},    {Op::PasteFormulas, 2},
        {Op::PasteFormats, 1},   {Op::FillDown, 3},        {Op::FillRight, 2},      {Op::AutoSum, 2},
        {Op::InsertRows, 5},     {Op::DeleteRows, 6},      {Op::InsertColumns, 4},  {Op::DeleteColumns, 5},
        {Op::SortAscending, 3},  {Op::SortDescending, 3},  {Op::SortByTwoKeys, 2},  {Op::Filter, 2},
        {Op::RemoveDuplicates, 2}, {Op::Subtotals, 2},     {Op::TextToColumns, 2},  {Op::ReplaceAll, 2},
        {Op::AddSheet, 1},       {Op::RenameSheet, 3},     {Op::DeleteSheet, 2},    {Op::DuplicateSheet, 2},
        {Op::MoveSheet, 2},      {Op::AddName, 2},         {Op::EditName, 2},       {Op::RenameName, 2},
        {Op::DeleteName, 1},     {Op::Merge, 1},           {Op::Bold, 1},           {Op::NumberFormat, 1},
        {Op::ConditionalRule, 2}, {Op::RemoveRules, 1},    {Op::ValidationRule, 1}, {Op::GoalSeek, 1},
        {Op::Macro, 1},          {Op::FillSeries, 2},      {Op::PivotTable, 1},     {Op::Consolidate, 1},
        {Op::Scenario, 2},       {Op::Solver, 1},          {Op::Undo, 12},          {Op::Redo, 6},
        {Op::TypeKind, 6},       {Op::TypeAcross, 3},      {Op::SaveAndOpen, 1},
    };
    return table;
}

// One step, drawn once: sheets are taken modulo the sheets there are when it
// runs, so a step still means something when earlier ones are dropped.
struct Step {
    Op op = Op::TypeValue;
    int sheet = 0, row = 0, col = 0, rows = 1, cols = 1;
    int toSheet = 0, toRow = 0, toCol = 0;
    int pick = 0; // which text, formula, name or count
};

// Texts a step types, and formulas in every way of reading cells.
inline const QStringList& typedValues() {
    static const QStringList values = {QStringLiteral("7"),     QStringLiteral("25"),  QStringLiteral("-3"),
                                       QStringLiteral("x"),     QStringLiteral("y"),   QStringLiteral("z"),
                                       QStringLiteral("12.5"),  QStringLiteral("TRUE"), QStringLiteral("a,b,4"),
                                       QStringLiteral("Data"),  QStringLiteral("Jan"), QStringLiteral("")};
    return values;
}
inline const QStringList& typedFormulas() {
    static const QStringList formulas = {
        QStringLiteral("=SUM(Data!B:B)"),
        QStringLiteral("=B2*2"),
        QStringLiteral("=A1&\"-\"&B1"),
        QStringLiteral("=SORT(Data!B2:B9,1,-1)"),
        QStringLiteral("=UNIQUE(Data!A2:A9)"),
        QStringLiteral("=FILTER(Data!B2:B9,Data!B2:B9>20)"),
        QStringLiteral("=SEQUENCE(3,2)"),
        QStringLiteral("=TRANSPOSE(Data!B2:B4)"),
        QStringLiteral("=Data!B2:B5*2"),
        QStringLiteral("=SORT(Summary!C1#)"),
        QStringLiteral("=SUM(Summary!A1#)"),
        QStringLiteral("=INDIRECT(Calc!A1&\"!B3\")"),
        QStringLiteral("=SUM(INDIRECT(\"Data!B2:B\"&ROW()))"),
        QStringLiteral("=LET(x,Data!B2,y,x*3,y+1)"),
        QStringLiteral("=SUM(Jan:Mar!B2)"),
        QStringLiteral("=SUM(Amounts)"),
        QStringLiteral("=Total+1"),
        QStringLiteral("=Twice*2"),
        QStringLiteral("=SUM(Dyn)"),
        QStringLiteral("=COUNTA(A:A)"),
        QStringLiteral("=VLOOKUP(\"y\",Data!A:C,2,FALSE)"),
        QStringLiteral("=SUMIF(Data!A:A,\"x\",Data!B:B)"),
        QStringLiteral("=SUBTOTAL(9,Data!B2:B9)"),
        QStringLiteral("=OFFSET(Data!B2,1,0)"),
        QStringLiteral("=IF(B1>20,\"hi\",\"lo\")"),
        QStringLiteral("=MAX(A1:B6)"),
        QStringLiteral("=ROW()+COLUMN()"),
        QStringLiteral("=COUNT(Summary!A:A)"),
        QStringLiteral("=Months*2+Rate"),
        QStringLiteral("=TotalX+SUM(AmountsX)"),
        QStringLiteral("=SUM(INDIRECT(\"Amounts\"))"),
        QStringLiteral("=Summary!Local+Pick"),
    };
    return formulas;
}

// Formulas of the kinds the engine keeps apart, typed by TypeKind: running
// totals (filled down they stay running), whole-column lookups, XLOOKUP
// returning a row, XMATCH, long texts and what reads them, a name read
// through a spill, spills of spills and of another sheet's spill.
inline const QStringList& kindFormulas() {
    static const QStringList formulas = {
        QStringLiteral("=SUM($B$1:B1)"),
        QStringLiteral("=SUM(Data!$B$2:B2)"),
        QStringLiteral("=XLOOKUP(\"z\",Data!A2:A9,Data!A2:C9,\"none\")"),
        QStringLiteral("=XLOOKUP(\"w\",Data!A:A,Data!B:B,-1)"),
        QStringLiteral("=XMATCH(MAX(Data!B:B),Data!B:B)"),
        QStringLiteral("=COUNTIF(Data!A:A,A1)+SUMIF(Data!A:A,\"z\",Data!D:D)"),
        QStringLiteral("=REPT(\"a long text \",800)&B1"),
        QStringLiteral("=LEN(Calc!D3)+COUNTIF(Calc!D:D,\"a long*\")"),
        QStringLiteral("=SUM(Spilled)+ROWS(Spilled)"),
        QStringLiteral("=INDEX(Spilled,2)"),
        QStringLiteral("=SORT(Calc!E1#,1,-1)"),
        QStringLiteral("=TRANSPOSE(Summary!A1#)"),
        QStringLiteral("=UNIQUE(Data!A:A)"),
        QStringLiteral("=Data!D2:D5+1"),
        QStringLiteral("=MAX(Data!D:D)-SUM(Data!B:B)"),
        QStringLiteral("=VLOOKUP(MAX(Data!B:B),Data!B:C,2,FALSE)"),
    };
    return formulas;
}

// A copy of the workbook with every formula's result and every spilled cell
// cleared, as a file without kept values gives it.
inline LumeraDocument withoutResults(const LumeraDocument& doc) {
    LumeraDocument out = doc;
    for (Sheet& sheet : out.sheets) {
        QList<std::pair<int, int>> cells;
        sheet.forEachStoredCell([&](int r, int c, const Cell& cell) {
            if (cell.hasFormula() || cell.isSpillResult())
                cells.append({r, c});
        });
        for (const auto& [r, c] : cells) {
            Cell* cell = sheet.cellPtr(r, c);
            if (!cell->hasFormula() && cell->isSpillResult()) {
                cell->clearValue();
                cell->setSpillResult(false);
            }
            // A file keeps an array formula's first value as its content: an
            // array calling a function the engine lacks would show it again.
            if (cell->hasFormula() && cell->isArrayFormula())
                cell->clearValue();
            cell->clearComputedValue();
        }
    }
    return out;
}

// What kind of cell a formula or a spill makes, with its range.
inline QString kindOf(const Cell& cell) {
    if (cell.hasFormula() && cell.isArrayFormula())
        return QStringLiteral("array %1x%2").arg(cell.arrayRows()).arg(cell.arrayColumns());
    if (cell.hasFormula())
        return QStringLiteral("formula");
    return cell.isSpillResult() ? QStringLiteral("spilled") : QStringLiteral("value");
}

// The first cell whose shown value or kind differs from a fresh calculation
// of a copy of the workbook from cleared results, told as "Sheet!A1
// (formula): shown, fresh".
inline std::optional<QString> firstDifferenceFromFresh(const LumeraDocument& doc) {
    LumeraDocument fresh = withoutResults(doc);
    WorkbookCalculator calculator;
    calculator.recalculateAll(fresh);
    for (int s = 0; s < doc.sheets.size(); ++s) {
        const Sheet& kept = doc.sheets[s];
        const Sheet& again = fresh.sheets[s];
        const int rows = std::max(kept.rowCount(), again.rowCount());
        const int cols = std::max(kept.columnCount(), again.columnCount());
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const Cell& cell = kept.cellAt(r, c);
                const Cell& other = again.cellAt(r, c);
                const QString shown = cell.displayValue();
                const QString computed = other.displayValue();
                // A spilled cell left blank stays its spill's, whichever way.
                const bool kindsDiffer = kindOf(cell) != kindOf(other) && !(shown.isEmpty() && computed.isEmpty());
                if (shown != computed || kindsDiffer)
                    return QStringLiteral("%1!%2 (%3) shows \"%4\" (%5), a fresh calculation \"%6\" (%7)")
                        .arg(kept.name, CellAddress{c, r}.label(),
                             cell.hasFormula() ? u'=' + cell.formula() : QStringLiteral("value"), shown.left(80),
                             kindOf(cell), computed.left(80), kindOf(other));
            }
        }
    }
    return std::nullopt;
}

// The first difference between two workbooks in what a command keeps: the
// sheets in order, each cell's content or formula and its kind and range,
// rules and their ranges, merged areas and names; shown values too when
// `values`. Empty when they hold the same.
// How two workbooks are compared: as an undo gives one back, or as a file
// keeps it (its results as kept, or calculated again). A file's comparison
// forgives only what its format cannot hold, each named where it is forgiven.
enum class Compare { Kept, Saved, SavedAndCalculated };
inline std::optional<QString> firstDifference(const LumeraDocument& a, const LumeraDocument& b, bool values,
                                              Compare how = Compare::Kept,
                                              DocumentType format = DocumentType::Xlsx) {
    const bool savedErrors = how != Compare::Kept;
    const bool ods = savedErrors && format == DocumentType::Ods;
    // Format limit: an error the format has no code for ("#CIRC!"; "#SPILL!"
    // in ODS) is saved as the code other programs read, on both sides alike.
    const auto code = [&](const QString& text) {
        return ods ? SavedValue::standardErrorCode(text) : SavedValue::xlsxErrorCode(text);
    };
    const auto shown = [&](const Cell& cell) {
        const QString text = cell.displayValue();
        return savedErrors && text.startsWith(u'#') && cell.shownValue().kind() == Cell::Kind::Error ? code(text)
                                                                                                      : text;
    };
    if (a.sheets.size() != b.sheets.size())
        return QStringLiteral("%1 sheets, not %2").arg(a.sheets.size()).arg(b.sheets.size());
    // Format limit: ODS writes an error value as the formula of its code
    // alone, and such a formula reads back as the value.
    const auto loneError = [&](const Cell& cell) {
        if (!ods || !cell.hasFormula())
            return false;
        const QString formula = cell.formula();
        const auto error = FormulaError::fromDisplayText(formula);
        return error && error->description() == formula;
    };
    // A sheet's name quoted where it need not be ('Mar2'!A1, as typed) and
    // as the engine quotes it are one formula: a save may write either.
    static const QRegularExpression quotedPlain(QStringLiteral("'([A-Za-z_][A-Za-z0-9_.]*)'(?=[!:])"));
    // Format limit: ODS has one form for a range of sheets whose two ends
    // are one sheet (Jan2:Jan2!B1) and for that sheet alone (Jan2!B1).
    static const QRegularExpression oneSheetRange(QStringLiteral("(?<![A-Za-z0-9_.'])([A-Za-z_][A-Za-z0-9_.]*):\\1!"));
    // Format limit: ODS writes a row typed with leading zeros (B02) as its
    // number (B2), the form other programs read.
    static const QRegularExpression zeroRow(QStringLiteral("(?<![A-Za-z0-9_.])(\\$?[A-Za-z]{1,3}\\$?)0+(?=[1-9])"));
    const auto unquoted = [&](QString text) {
        if (ods)
            text.replace(zeroRow, QStringLiteral("\\1"));
        if (savedErrors && text.contains(u'\''))
            text.replace(quotedPlain, QStringLiteral("\\1"));
        if (ods && text.contains(u':'))
            text.replace(oneSheetRange, QStringLiteral("\\1!"));
        return text;
    };
    const auto cellText = [&](const Cell& cell) {
        if (cell.hasFormula())
            return loneError(cell) ? code(cell.formula()) : unquoted(u'=' + cell.formula());
        if (cell.isSpillResult())
            return QString();
        return savedErrors && cell.kind() == Cell::Kind::Error ? code(cell.content().text()) : cell.content().text();
    };
    for (int s = 0; s < a.sheets.size(); ++s) {
        const Sheet& x = a.sheets[s];
        const Sheet& y = b.sheets[s];
        if (x.name != y.name)
            return QStringLiteral("sheet %1 is %2").arg(s + 1).arg(x.name + QStringLiteral(", not ") + y.name);
        const int rows = std::max(x.rowCount(), y.rowCount());
        const int cols = std::max(x.columnCount(), y.columnCount());
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const Cell& p = x.cellAt(r, c);
                const Cell& q = y.cellAt(r, c);
                const QString label = x.name + u'!' + CellAddress{c, r}.label();
                // Format limit: a reference to a deleted sheet is saved as
                // "#REF!" alone, the one form both formats hold.
                const bool lostSheet = savedErrors && cellText(p).contains(QStringLiteral("#REF!"));
                if (cellText(p) != cellText(q) && !lostSheet)
                    return QStringLiteral("%1 holds \"%2\", not \"%3\"").arg(label, cellText(p).left(80), cellText(q).left(80));
                const bool blank = p.displayValue().isEmpty() && q.displayValue().isEmpty();
                // Format limit: ODS has no dynamic array, and saves a spill
                // as the matrix formula of its result's size.
                const bool savedSpill = ods && kindOf(p) == QStringLiteral("formula") && q.isArrayFormula();
                if (kindOf(p) != kindOf(q) && !blank && !savedSpill && !loneError(p))
                    return QStringLiteral("%1 (%2) is %3 showing \"%4\", not %5 showing \"%6\"")
                        .arg(label, cellText(p), kindOf(p), p.displayValue().left(80), kindOf(q),
                             q.displayValue().left(80));
                // Not a format limit: a function the engine does not have
                // gives its unknown-function error before any argument is
                // read (OFFSET(#REF!$B$2,...) is "#NAME? (OFFSET)"), where the
                // file's "#REF!" alone reads as #REF!.
                const bool deletedSheetError = savedErrors && q.displayValue() == QStringLiteral("#REF!") &&
                                               p.shownValue().kind() == Cell::Kind::Error;
                if (values && shown(p) != shown(q) && !deletedSheetError)
                    return QStringLiteral("%1 (%2) shows \"%3\", not \"%4\"")
                        .arg(label, cellText(p), shown(p).left(80), shown(q).left(80));
            }
        }
        const auto rules = [&](const Sheet& sheet) {
            QStringList out;
            // Not a format limit: the ODS writer does not write conditional
            // rules yet (the save names them among what it drops, and asks).
            for (const ConditionalFormatRule& rule : ods ? QList<ConditionalFormatRule>() : sheet.conditionalFormats)
                out << QStringLiteral("rule %1:%2 %3 %4 %5")
                           .arg(CellAddress{rule.startCol, rule.startRow}.label(),
                                CellAddress{rule.endCol, rule.endRow}.label(), rule.ruleType.formula1,
                                rule.ruleType.formula2)
                           .arg(int(rule.ruleType.kind));
            for (const DataValidationRule& rule : sheet.dataValidations)
                out << QStringLiteral("validation %1:%2 %3 %4 %5")
                           .arg(CellAddress{rule.startCol, rule.startRow}.label(),
                                CellAddress{rule.endCol, rule.endRow}.label(), rule.validationType.minFormula,
                                rule.validationType.maxFormula)
                           .arg(int(rule.validationType.kind));
            for (const MergedRegion& m : sheet.mergedRegions)
                out << QStringLiteral("merged %1:%2")
                           .arg(CellAddress{m.startCol, m.startRow}.label(), CellAddress{m.endCol, m.endRow}.label());
            // Format limit: ODS names a validation on each cell, so the
            // rules come back in the order of their cells.
            if (ods)
                out.sort();
            return out;
        };
        // Format limit: a reference to a deleted sheet is "#REF!" alone.
        const auto savedText = [&](QStringList list) {
            static const QRegularExpression lostCells(QStringLiteral("#REF!(\\$?[A-Z]+\\$?[0-9]+(:\\$?[A-Z]+\\$?[0-9]+)?|\\$?[A-Z]+:\\$?[A-Z]+|\\$?[0-9]+:\\$?[0-9]+)"));
            if (savedErrors)
                list.replaceInStrings(lostCells, QStringLiteral("#REF!"));
            return list;
        };
        if (const QStringList p = savedText(rules(x)).replaceInStrings(quotedPlain, QStringLiteral("\\1")),
            q = savedText(rules(y)).replaceInStrings(quotedPlain, QStringLiteral("\\1"));
            p != q)
            return QStringLiteral("%1's rules are \"%2\", not \"%3\"").arg(x.name, p.join(u';'), q.join(u';'));
    }
    const auto names = [&](const LumeraDocument& d) {
        QStringList out;
        for (const NamedRange& n : d.namedRanges) {
            if (!savedErrors) {
                out << QStringLiteral("%1 %2 %3:%4 %5")
                           .arg(n.name, n.sheetName.value_or(QString()), CellAddress{n.startCol, n.startRow}.label(),
                                CellAddress{n.endCol, n.endRow}.label(), n.formula.value_or(QString()));
                continue;
            }
            // Format limit: a file holds what a name refers to as text, so a
            // range and the formula naming it are one; one naming a deleted
            // sheet is "#REF!" alone.
            QString refersTo = n.formula.value_or(
                QStringLiteral("%1!$%2$%3:$%4$%5")
                    .arg(n.sheetName.value_or(QString()), LumeraDocument::columnLetter(n.startCol))
                    .arg(n.startRow + 1)
                    .arg(LumeraDocument::columnLetter(n.endCol))
                    .arg(n.endRow + 1));
            if (!n.formula && n.startCol == n.endCol && n.startRow == n.endRow)
                refersTo = refersTo.section(u':', 0, 0);
            if (refersTo.contains(QStringLiteral("#REF!"))) {
                out << n.name;
                continue;
            }
            out << QStringLiteral("%1 %2 %3").arg(n.name, n.scope().value_or(QString()), refersTo.remove(u'\''));
        }
        out.sort();
        return out;
    };
    if (const QStringList p = names(a), q = names(b); p != q)
        return QStringLiteral("the names are \"%1\", not \"%2\"").arg(p.join(u';'), q.join(u';'));
    return std::nullopt;
}

// What undoing everything must give back: sheets in order with their cells'
// contents, formulas and shown values, the names and every sheet's rules.
inline QStringList workbookText(const LumeraDocument& doc) {
    QStringList out;
    for (const Sheet& sheet : doc.sheets) {
        out << QStringLiteral("sheet %1").arg(sheet.name);
        sheet.forEachStoredCell([&](int r, int c, const Cell& cell) {
            if (cell.kind() == Cell::Kind::Empty && !cell.hasFormula() && cell.displayValue().isEmpty())
                return;
            const QString array = cell.isArrayFormula()
                                      ? QStringLiteral(" {%1x%2}").arg(cell.arrayRows()).arg(cell.arrayColumns())
                                      : QString();
            out << QStringLiteral("%1!%2 %3%4 | %5")
                       .arg(sheet.name, CellAddress{c, r}.label(),
                            cell.hasFormula() ? u'=' + cell.formula() : cell.content().text(), array,
                            cell.displayValue());
        });
        for (const ConditionalFormatRule& rule : sheet.conditionalFormats)
            out << QStringLiteral("%1 rule %2:%3 %4 %5 %6 %7")
                       .arg(sheet.name, CellAddress{rule.startCol, rule.startRow}.label(),
                            CellAddress{rule.endCol, rule.endRow}.label(), rule.ruleType.formula1,
                            rule.ruleType.formula2)
                       .arg(int(rule.ruleType.kind))
                       .arg(rule.ruleType.value1);
        for (const DataValidationRule& rule : sheet.dataValidations)
            out << QStringLiteral("%1 validation %2:%3 %4 %5 %6")
                       .arg(sheet.name, CellAddress{rule.startCol, rule.startRow}.label(),
                            CellAddress{rule.endCol, rule.endRow}.label(), rule.validationType.minFormula,
                            rule.validationType.maxFormula)
                       .arg(int(rule.validationType.kind));
        for (const MergedRegion& m : sheet.mergedRegions)
            out << QStringLiteral("%1 merged %2:%3")
                       .arg(sheet.name, CellAddress{m.startCol, m.startRow}.label(),
                            CellAddress{m.endCol, m.endRow}.label());
    }
    for (const NamedRange& name : doc.namedRanges)
        out << QStringLiteral("name %1 %2 %3:%4 %5")
                   .arg(name.name, name.sheetName.value_or(QString()), CellAddress{name.startCol, name.startRow}.label(),
                        CellAddress{name.endCol, name.endRow}.label(), name.formula.value_or(QString()));
    return out;
}

// The workbook a walk starts from, an editor over it as a window holds one,
// and the commands of the steps.
class Book {
public:
    explicit Book(quint32 seed, const Shape& shape)
        : m_settings(m_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat),
          m_binding(workbook(seed, shape)), m_editor(m_binding, &m_undo, &m_preferences, QLocale::c()) {
        m_editor.clipboard().setClipboard(&m_clip);
        m_editor.macros().setLimits(std::chrono::minutes(10), qint64(1) << 30);
        // The editor's calculators start from the workbook as opened.
        m_binding.modify([&](LumeraDocument& d) { m_editor.context().calculators.recalculateAll(d); });
    }

    const LumeraDocument& doc() const { return m_binding.document(); }
    EditorController& editor() { return m_editor; }
    TestUndo& undoStack() { return m_undo; }

    // Runs one step; returns what it did, as a user would say it.
    QString run(const Step& step) {
        const int sheets = int(doc().sheets.size());
        const int s = step.sheet % sheets;
        on(s);
        const QString where = doc().sheets[s].name + u'!';
        const CellAddress at{step.col, step.row};
        const CellAddress end{step.col + step.cols - 1, step.row + step.rows - 1};
        const QString range = where + at.label() + (step.rows * step.cols > 1 ? u':' + end.label() : QString());
        EditorController& e = m_editor;
        switch (step.op) {
        case Op::TypeValue: {
            const QString text = typedValues()[step.pick % typedValues().size()];
            e.values().setCellValue(at, text);
            return QStringLiteral("type \"%1\" in %2%3").arg(text, where, at.label());
        }
        case Op::TypeFormula:
        case Op::TypeKind: {
            const QStringList& list = step.op == Op::TypeFormula ? typedFormulas() : kindFormulas();
            const QString text = list[step.pick % list.size()];
            e.values().setCellValue(at, text);
            return QStringLiteral("type %1 in %2%3").arg(text, where, at.label());
        }
        case Op::TypeAcross: {
            // The same cell of another sheet, in I1:J3 where nothing else
            // writes: two such steps make a cycle through two sheets, and more
            // a cycle through several; one of three adds 1 (a cycle that
            // never settles), one of three reads a range that takes the cell in.
            const CellAddress cell{8 + step.col % 2, step.row % 3};
            const int t = step.toSheet % sheets == s ? (s + 1) % sheets : step.toSheet % sheets;
            const QString other = quoted(doc().sheets[t].name) + u'!';
            const QString text = step.pick % 3 == 0   ? QStringLiteral("=%1%2+1").arg(other, cell.label())
                                 : step.pick % 3 == 1 ? QStringLiteral("=%1%2").arg(other, cell.label())
                                                      : QStringLiteral("=SUM(%1I1:J3)").arg(other);
            e.values().setCellValue(cell, text);
            return QStringLiteral("type %1 in %2%3").arg(text, where, cell.label());
        }
        case Op::SaveAndOpen:
            // A check rather than a command: the walk compares what opens.
            return QStringLiteral("save as XLSX and ODS and open each");
        case Op::Clear:
            select(at, end);
            e.values().clearContents();
            return QStringLiteral("clear %1").arg(range);
        case Op::ClearAll:
            select(at, end);
            e.formats().clearAll();
            return QStringLiteral("clear all of %1").arg(range);
        case Op::CopyPaste:
        case Op::CutPaste:
        case Op::PasteValues:
        case Op::PasteFormulas:
        case Op::PasteFormats: {
            const int t = step.toSheet % sheets;
            const CellAddress to{step.toCol, step.toRow};
            if (step.op == Op::CopyPaste && step.pick % 5 == 4) {
                // Another program's text: tab-separated values and formulas.
                static const char* texts[] = {"5\t6\n7\t=A1*2", "x\t=SUM(B:B)\n\t3", "12.5\n=Total\n-1"};
                const QString text = QString::fromUtf8(texts[step.pick % 3]);
                m_clip.setText(text);
                on(t);
                select(to, to);
                e.clipboard().pasteCell();
                return QStringLiteral("paste the text \"%1\" at %2!%3")
                    .arg(QString(text).replace(u'\t', QStringLiteral("\\t")).replace(u'\n', QStringLiteral("\\n")),
                         doc().sheets[t].name, to.label());
            }
            select(at, end);
            step.op == Op::CutPaste ? e.clipboard().cutCell() : e.clipboard().copyCell();
            on(t);
            // A copy pasted on a larger block is laid out over it as tiles.
            const CellAddress toEnd =
                step.op == Op::CopyPaste && step.pick % 5 == 3 ? CellAddress{to.col + 1, to.row + 3} : to;
            select(to, toEnd);
            const QString target =
                doc().sheets[t].name + u'!' + to.label() + (toEnd == to ? QString() : u':' + toEnd.label());
            switch (step.op) {
            case Op::PasteValues:
                e.pasteSpecial().pasteSpecial(PasteSpecialMode::Values);
                return QStringLiteral("copy %1, paste special values at %2").arg(range, target);
            case Op::PasteFormulas:
                e.pasteSpecial().pasteSpecial(PasteSpecialMode::Formulas);
                return QStringLiteral("copy %1, paste special formulas at %2").arg(range, target);
            case Op::PasteFormats:
                e.pasteSpecial().pasteSpecial(PasteSpecialMode::Formatting);
                return QStringLiteral("copy %1, paste special formats at %2").arg(range, target);
            default:
                e.clipboard().pasteCell();
                return QStringLiteral("%1 %2, paste at %3")
                    .arg(step.op == Op::CutPaste ? QStringLiteral("cut") : QStringLiteral("copy"), range, target);
            }
        }
        case Op::FillDown:
            select(at, end);
            e.fills().fillDown();
            return QStringLiteral("fill down %1").arg(range);
        case Op::FillRight:
            select(at, end);
            e.fills().fillRight();
            return QStringLiteral("fill right %1").arg(range);
        case Op::AutoSum:
            select(at, at);
            e.fills().insertAutoSum();
            return QStringLiteral("AutoSum at %1%2").arg(where, at.label());
        case Op::InsertRows:
            select(at, end);
            e.rowsAndColumns().insertRowAbove();
            return QStringLiteral("insert rows above %1").arg(range);
        case Op::DeleteRows:
            select(at, end);
            e.rowsAndColumns().deleteSelectedRow();
            return QStringLiteral("delete the rows of %1").arg(range);
        case Op::InsertColumns:
            select(at, end);
            e.rowsAndColumns().insertColumnLeft();
            return QStringLiteral("insert columns left of %1").arg(range);
        case Op::DeleteColumns:
            select(at, end);
            e.rowsAndColumns().deleteSelectedColumn();
            return QStringLiteral("delete the columns of %1").arg(range);
        case Op::SortAscending:
        case Op::SortDescending:
            select(at, at);
            e.sorting().sortColumn(step.op == Op::SortAscending);
            return QStringLiteral("sort %1 at %2%3")
                .arg(step.op == Op::SortAscending ? QStringLiteral("ascending") : QStringLiteral("descending"), where,
                     at.label());
        case Op::SortByTwoKeys: {
            select(at, at);
            e.sorting().multiSortOnAppear();
            {
                auto action = e.state().action();
                e.state().sort.sortKey1Col = step.pick % 3;
                e.state().sort.sortKey2Col = (step.pick + 1) % 3;
                e.state().sort.sortKey2Asc = step.pick % 2 == 0;
            }
            e.sorting().performMultiSort();
            return QStringLiteral("sort by columns %1 and %2 at %3%4")
                .arg(step.pick % 3 + 1)
                .arg((step.pick + 1) % 3 + 1)
                .arg(where, at.label());
        }
        case Op::Filter: {
            // The filter is no step of its own: what reads hidden rows follows it.
            select(at, at);
            if (!e.state().view.autoFilterEnabled())
                e.panes().toggleAutoFilter();
            const QString value = typedValues()[step.pick % 6];
            e.filters().toggleFilterValue(step.col, value);
            return QStringLiteral("filter out \"%1\" in column %2 at %3%4")
                .arg(value)
                .arg(step.col + 1)
                .arg(where, at.label());
        }
        case Op::RemoveDuplicates: {
            select(at, at);
            e.dataTools().removeDuplicatesOnAppear();
            {
                auto action = e.state().action();
                e.state().dataTools.rdSelectedColumns = QSet<int>{step.pick % 3};
            }
            e.dataTools().performRemoveDuplicates();
            return QStringLiteral("remove duplicates of column %1 at %2%3")
                .arg(step.pick % 3 + 1)
                .arg(where, at.label());
        }
        case Op::Subtotals: {
            select(at, at);
            e.dataTools().subtotalsOnAppear();
            {
                auto action = e.state().action();
                e.state().dataTools.stGroupByCol = step.pick % 2;
                e.state().dataTools.stSubtotalCols = QSet<int>{1 + step.pick % 2};
            }
            e.dataTools().performSubtotals();
            return QStringLiteral("subtotals by column %1 at %2%3").arg(step.pick % 2 + 1).arg(where, at.label());
        }
        case Op::TextToColumns: {
            // The delimiter picker's comma, semicolon and space, or a typed one
            // with runs taken as one.
            static const char* delimiters[][2] = {{",", ""}, {";", ""}, {" ", ""}, {"CUSTOM", "b"}};
            const auto& delimiter = delimiters[step.pick % 4];
            select(at, end);
            e.dataTools().textToColumnsOnAppear();
            {
                auto action = e.state().action();
                e.state().dataTools.ttcDelimiter = QString::fromUtf8(delimiter[0]);
                e.state().dataTools.ttcCustomDelimiter = QString::fromUtf8(delimiter[1]);
                e.state().dataTools.ttcConsecutiveAsOne = step.pick % 3 == 0;
            }
            e.dataTools().performTextToColumns();
            return QStringLiteral("text to columns on %1 by \"%2\"")
                .arg(range, QString::fromUtf8(step.pick % 4 == 3 ? delimiter[1] : delimiter[0]));
        }
        case Op::ReplaceAll: {
            static const char* pairs[][2] = {{"2", "3"}, {"x", "w"}, {"Data", "Jan"}, {"B", "C"}, {"1", ""}};
            const auto& pair = pairs[step.pick % 5];
            {
                auto action = e.state().action();
                e.state().find.findText = QString::fromUtf8(pair[0]);
                e.state().find.replaceText = QString::fromUtf8(pair[1]);
                e.state().find.findSearchFormulas = step.pick % 2 == 0;
            }
            select(at, at);
            e.find().performFind();
            e.find().replaceAllMatches();
            return QStringLiteral("replace all \"%1\" by \"%2\" on %3")
                .arg(QString::fromUtf8(pair[0]), QString::fromUtf8(pair[1]), doc().sheets[s].name);
        }
        case Op::AddSheet:
            e.sheetTabs().addNewSheet();
            return QStringLiteral("add a sheet");
        case Op::RenameSheet: {
            static const char* names[] = {"Data", "Jan", "Mar", "Sums", "List", "Feb"};
            const QString name = QString::fromUtf8(names[step.pick % 6]) + (step.pick % 4 == 0 ? QString() : QStringLiteral("2"));
            const QString old = doc().sheets[s].name;
            e.sheetTabs().renameSheet(doc().sheets[s].id, name);
            return QStringLiteral("rename %1 to %2").arg(old, name);
        }
        case Op::DeleteSheet: {
            const QString old = doc().sheets[s].name;
            e.sheetTabs().deleteSheet(doc().sheets[s].id);
            return QStringLiteral("delete sheet %1").arg(old);
        }
        case Op::DuplicateSheet:
            e.sheetTabs().duplicateSheet(doc().sheets[s].id);
            return QStringLiteral("duplicate sheet %1").arg(doc().sheets[s].name);
        case Op::MoveSheet: {
            const QString old = doc().sheets[s].name;
            e.sheetTabs().moveSheet(doc().sheets[s].id, step.toSheet % sheets);
            return QStringLiteral("move sheet %1 to place %2").arg(old).arg(step.toSheet % sheets + 1);
        }
        case Op::AddName: {
            static const char* names[][2] = {{"Extra", "Data!$B$2:$B$4"}, {"Rate", "=Jan!$B$2/10"},
                                             {"Amounts", "Data!$C$2:$C$9"}, {"Cols", "Data!$A:$B"}};
            const auto& name = names[step.pick % 4];
            e.dataTools().nameManagerOnAppear();
            nameManager(QString::fromUtf8(name[0]), QString::fromUtf8(name[1]));
            return QStringLiteral("add the name %1 for %2").arg(QString::fromUtf8(name[0]), QString::fromUtf8(name[1]));
        }
        case Op::EditName:
        case Op::RenameName:
        case Op::DeleteName: {
            const QList<NamedRange>& names = doc().namedRanges;
            if (names.isEmpty())
                return QStringLiteral("(no name to change)");
            const NamedRange name = names[step.pick % names.size()];
            if (step.op == Op::DeleteName) {
                e.dataTools().deleteNamedRange(name.id);
                return QStringLiteral("delete the name %1").arg(name.name);
            }
            e.dataTools().editNamedRange(name.id);
            if (step.op == Op::RenameName) {
                // Back and forth, so formulas reading either name come and go.
                const QString renamed =
                    name.name.endsWith(u'X') ? name.name.chopped(1) : name.name + QStringLiteral("X");
                nameManager(renamed, e.state().dataTools.nmRefersTo());
                return QStringLiteral("rename the name %1 to %2").arg(name.name, renamed);
            }
            static const char* refersTo[] = {"Data!$B$3:$B$6", "=SUM(Data!$B:$B)/4", "Jan!$B$1:$B$3", "Calc!$A$1"};
            const QString text = QString::fromUtf8(refersTo[step.pick % 4]);
            nameManager(name.name, text);
            return QStringLiteral("make the name %1 refer to %2").arg(name.name, text);
        }
        case Op::Merge:
            select(at, end);
            e.formats().toggleMergeCells();
            return QStringLiteral("merge or unmerge %1").arg(range);
        case Op::Bold:
            select(at, end);
            e.formats().toggleBold();
            return QStringLiteral("bold %1").arg(range);
        case Op::NumberFormat:
            select(at, end);
            e.formats().setNumberFormatCode(step.pick % 2 ? QStringLiteral("0.00") : QStringLiteral("0%"));
            return QStringLiteral("number format of %1").arg(range);
        case Op::ConditionalRule: {
            static const char* bounds[] = {"=Data!$B$3", "20", "=SUM(Jan:Mar!$B$1)", "=Total/10"};
            select(at, end);
            {
                auto action = e.state().action();
                e.state().conditionalFormat.cfRuleType = QStringLiteral("greaterThan");
                e.state().conditionalFormat.cfValue1 = QString::fromUtf8(bounds[step.pick % 4]);
            }
            e.conditionalFormats().applyConditionalFormatRule();
            return QStringLiteral("highlight %1 above %2").arg(range, QString::fromUtf8(bounds[step.pick % 4]));
        }
        case Op::RemoveRules:
            e.conditionalFormats().clearRules();
            return QStringLiteral("remove the rules of %1").arg(doc().sheets[s].name);
        case Op::ValidationRule: {
            select(at, end);
            e.dataTools().dataValidationOnAppear();
            {
                auto action = e.state().action();
                e.state().dataTools.dvType = QStringLiteral("decimal");
                e.state().dataTools.dvMin = QStringLiteral("=-Data!$B$2*100");
                e.state().dataTools.dvMax = QStringLiteral("=SUM(Data!$B:$B)*10");
            }
            e.dataTools().applyDataValidation();
            return QStringLiteral("allow decimals on %1").arg(range);
        }
        case Op::GoalSeek: {
            {
                auto action = e.state().action();
                e.state().whatIf.gsTargetCell = QStringLiteral("C2");
                e.state().whatIf.gsTargetValue = QString::number(10 + step.pick % 50);
                e.state().whatIf.gsChangingCell = QStringLiteral("B2");
            }
            e.whatIf().performGoalSeek();
            return QStringLiteral("goal seek %1C2 to %2 by B2").arg(where).arg(10 + step.pick % 50);
        }
        case Op::Macro: {
            const QString script = QStringLiteral("setRef('%1', %2); recalculate();").arg(at.label()).arg(step.pick);
            {
                auto action = e.state().action();
                e.state().macros.macroScript = script;
            }
            e.macros().executeMacro();
            return QStringLiteral("run the macro %1 on %2").arg(script, doc().sheets[s].name);
        }
        case Op::FillSeries: {
            // The fill handle dragged down or right by 1 to 4 cells: a series
            // of numbers, copies of texts and formulas moved along.
            select(at, end);
            const int by = 1 + step.pick % 4;
            const CellAddress to =
                step.pick % 2 ? CellAddress{end.col, end.row + by} : CellAddress{end.col + by, end.row};
            e.fillHandle().fillTo(to);
            return QStringLiteral("drag the fill handle of %1 to %2").arg(range, to.label());
        }
        case Op::PivotTable: {
            select(at, at);
            e.dataTools().pivotTableOnAppear();
            {
                auto action = e.state().action();
                e.state().dataTools.ptRowField = step.pick % 3;
                e.state().dataTools.ptColField = (step.pick + 1) % 3;
                e.state().dataTools.ptValueField = (step.pick + 2) % 3;
            }
            const QString source = e.state().dataTools.ptSourceRange();
            e.dataTools().createPivotTable();
            return QStringLiteral("pivot table of %1%2 (fields %3)").arg(where, source).arg(step.pick % 3);
        }
        case Op::Consolidate: {
            static const char* functions[] = {"SUM", "AVERAGE", "COUNT", "MAX"};
            const QString function = QString::fromUtf8(functions[step.pick % 4]);
            const CellAddress to{step.toCol, step.toRow};
            {
                auto action = e.state().action();
                e.state().dataTools.dcFunction = function;
                e.state().dataTools.dcRanges = QStringList{QStringLiteral("A1:B4"), QStringLiteral("B5:C8")};
                e.state().dataTools.dcDestination = to.label();
            }
            e.dataTools().performConsolidation();
            return QStringLiteral("consolidate A1:B4 and B5:C8 by %1 into %2%3").arg(function, where, to.label());
        }
        case Op::Scenario: {
            // Keep what B2:B3 hold now as a scenario, or show a kept one, or
            // put back what the last shown replaced.
            const QList<Scenario>& kept = doc().scenarios;
            if (step.pick % 3 == 1 && e.whatIf().hasOriginalValues()) {
                e.whatIf().restoreOriginalValues();
                return QStringLiteral("restore the values a scenario replaced");
            }
            if (step.pick % 3 == 2 && !kept.isEmpty()) {
                const Scenario& shown = kept[step.pick % kept.size()];
                e.whatIf().applyScenario(shown.id);
                return QStringLiteral("show the scenario %1 on %2").arg(shown.name, doc().sheets[s].name);
            }
            const QString name = QStringLiteral("S%1").arg(step.pick);
            {
                auto action = e.state().action();
                e.state().whatIf.scenarioName = name;
                e.state().whatIf.scenarioChangingCells = QStringLiteral("B2:B3");
            }
            e.whatIf().saveScenario();
            return QStringLiteral("keep %1B2:B3 as the scenario %2").arg(where, name);
        }
        case Op::Solver: {
            const QString bound = QString::number(5 + step.pick % 40);
            {
                auto action = e.state().action();
                e.state().whatIf.solverObjectiveCell = QStringLiteral("C2");
                e.state().whatIf.solverObjectiveGoal = step.pick % 2 ? QStringLiteral("max") : QStringLiteral("min");
                e.state().whatIf.solverVariableCells = QStringLiteral("B2");
                SolverConstraint limit;
                limit.cellRef = QStringLiteral("B2");
                limit.op = step.pick % 2 ? QStringLiteral("<=") : QStringLiteral(">=");
                limit.value = bound;
                e.state().whatIf.solverConstraints = QList<SolverConstraint>{limit};
            }
            e.whatIf().runSolver();
            return QStringLiteral("solve %1C2 to its %2 by B2 %3 %4")
                .arg(where, step.pick % 2 ? QStringLiteral("max") : QStringLiteral("min"),
                     step.pick % 2 ? QStringLiteral("<=") : QStringLiteral(">="), bound);
        }
        case Op::Undo:
        case Op::Redo: {
            int n = 0;
            for (int k = 0; k < 1 + step.pick % 3; ++k)
                n += step.op == Op::Undo ? m_undo.undo() : m_undo.redo();
            return QStringLiteral("%1 %2").arg(step.op == Op::Undo ? QStringLiteral("undo") : QStringLiteral("redo")).arg(n);
        }
        }
        return {};
    }

    // Turns a filter off: a filter is no undo step, so the walk's end takes it
    // away before it undoes everything.
    void clearFilter() {
        if (m_editor.state().view.autoFilterEnabled())
            m_editor.panes().toggleAutoFilter();
    }

private:
    static QString quoted(const QString& name) {
        const bool plain = std::all_of(name.cbegin(), name.cend(), [](QChar ch) { return ch.isLetterOrNumber(); }) &&
                           !name.isEmpty() && name[0].isLetter();
        return plain ? name : u'\'' + QString(name).replace(QStringLiteral("'"), QStringLiteral("''")) + u'\'';
    }
    void on(int sheet) {
        auto action = m_editor.state().action();
        m_editor.state().selection.activeSheetIndex = sheet;
    }
    void select(const CellAddress& from, const CellAddress& to) {
        auto action = m_editor.state().action();
        m_editor.state().selection.selectedCell = from;
        m_editor.state().selection.selectionEnd = from == to ? OptionalAddress() : OptionalAddress(to);
    }
    void nameManager(const QString& name, const QString& refersTo) {
        {
            auto action = m_editor.state().action();
            m_editor.state().dataTools.nmName = name;
            m_editor.state().dataTools.nmRefersTo = refersTo;
        }
        m_editor.dataTools().saveNamedRange();
    }

    // The seed's workbook: Data holds a list (item, amount, twice the amount);
    // Jan to Mar a few figures; Summary spills SORT, UNIQUE, FILTER,
    // TRANSPOSE and SEQUENCE of Data and of its own spills and sums them; Calc
    // reads Data through INDIRECT of a sheet named in a cell, LET, whole
    // columns, a range of sheets, names of ranges and of expressions (over a
    // range of sheets, through INDIRECT, a sheet's own name, one not defined
    // until a step adds it, names read only in a branch an IF may skip), an
    // array formula and Summary's sum; Data reads Calc back; Data's amounts
    // carry a conditional rule and a validation rule with formula bounds.
    static LumeraDocument workbook(quint32 seed, const Shape& shape) {
        std::mt19937 random(seed);
        const auto below = [&](int n) { return int(random() % quint32(n)); };
        QList<Sheet> sheets;
        for (const char* name : {"Data", "Jan", "Feb", "Mar", "Summary", "Calc"})
            sheets.append(LumeraDocument::newSheet(QString::fromUtf8(name), sheets.isEmpty() ? std::max(12, shape.dataRows + 4) : 12, 8));
        LumeraDocument d(sheets);
        const auto put = [&](int sheet, const char* ref, const QString& text) {
            const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
            Cell* cell = d.sheets[sheet].cellPtr(p->row, p->col);
            text.startsWith(u'=') ? cell->setFormula(text.mid(1)) : cell->setValue(text);
            return cell;
        };
        put(0, "A1", QStringLiteral("Item"));
        put(0, "B1", QStringLiteral("Amt"));
        put(0, "C1", QStringLiteral("Twice"));
        const char* items[] = {"x", "y", "z", "w"};
        for (int r = 2; r <= shape.dataRows + 1; ++r) {
            const QByteArray row = QByteArray::number(r);
            put(0, "A" + row, QString::fromUtf8(items[below(4)]));
            put(0, "B" + row, QString::number(1 + below(60)));
            put(0, "C" + row, QStringLiteral("=B%1*2").arg(r));
            if (shape.grown)
                put(0, "D" + row, QStringLiteral("=SUM($B$2:B%1)").arg(r));
        }
        if (shape.grown)
            put(0, "D1", QStringLiteral("Running"));
        put(0, "E1", QStringLiteral("=Calc!A5+1"));
        for (int month = 1; month <= 3; ++month)
            for (const char* ref : {"B1", "B2", "B3"})
                put(month, ref, QString::number(below(20)));
        const char* summary[][2] = {
            {"A1", "=SORT(Data!B2:B9,1,-1)"},  {"B1", "=SUM(A1:A12)"},
            {"C1", "=UNIQUE(Data!A2:A9)"},     {"D1", "=FILTER(Data!B2:B9,Data!B2:B9>25,\"none\")"},
            {"E1", "=TRANSPOSE(Data!B2:B4)"},  {"E3", "=SEQUENCE(2,1,Jan!B1)"},
            {"F3", "=SORT(C1#,1,-1)"},         {"G3", "=COUNTA(C1#)+SUM(A1#)"},
            {"H1", "=COUNT(A:A)+COUNTA(C:C)"},
        };
        for (const auto& [ref, text] : summary)
            put(4, ref, QString::fromUtf8(text));
        const char* calc[][2] = {
            {"A1", "Data"},
            {"A2", "=SUM(INDIRECT(A1&\"!B2:B9\"))"},
            {"A3", "=LET(s,SUM(Data!B:B),n,COUNT(Data!B:B),s/n)"},
            {"A4", "=SUM(Jan:Mar!B1)"},
            {"A5", "=Summary!B1*2"},
            {"A6", "=SUM(Amounts)"},
            {"A7", "=Total"},
            {"A8", "=SUM(Dyn)"},
            {"A9", "=COUNTIF(Data!A:A,\"x\")+SUMIF(Data!A:A,\"y\",Data!C:C)"},
            {"A10", "=SUBTOTAL(9,Data!B2:B9)"},
            {"A11", "=Twice+MAX(Summary!A:A)"},
            {"B1", "=SUM(C1:C3)"},
            {"B2", "=MAX(Amounts)"},
            {"B3", "=IF(Jan!B2>9,Twice,0)+IF(Jan!B3>9,Total,0)"},
            {"B4", "=SUM(INDIRECT(\"Amounts\"))"},
            {"B5", "=Months"},
            {"B6", "=Pick"},
            {"B7", "=Rate*2"},
            {"B8", "=Summary!Local+1"},
        };
        for (const auto& [ref, text] : calc)
            put(5, ref, QString::fromUtf8(text));
        // An array formula as a file holds one: its cell with its range, and the flagged cells of the range.
        put(5, "C1", QStringLiteral("=Data!B2:B4*10"))->setArrayRange(3, 1);
        for (const char* ref : {"C2", "C3"})
            put(5, ref, QString())->setSpillResult(true);
        const auto name = [&](const char* n, const char* formula) {
            NamedRange r;
            r.name = QString::fromUtf8(n);
            r.formula = QString::fromUtf8(formula);
            r.workbookScope = true;
            d.namedRanges.append(r);
        };
        NamedRange amounts;
        amounts.name = QStringLiteral("Amounts");
        amounts.sheetName = QStringLiteral("Data");
        amounts.workbookScope = true;
        amounts.startCol = amounts.endCol = 1;
        amounts.startRow = 1, amounts.endRow = 8; // Data!B2:B9
        d.namedRanges.append(amounts);
        name("Total", "Summary!$B$1");
        name("Twice", "Data!$B$2*2");
        name("Dyn", "OFFSET(Data!$B$2,0,0,COUNTA(Data!$B:$B)-1,1)");
        name("Months", "SUM(Jan:Mar!$B$2)");
        name("Pick", "INDIRECT(Calc!$A$1&\"!$B$4\")");
        // Summary's own name, read there as Local and elsewhere as Summary!Local.
        NamedRange local;
        local.name = QStringLiteral("Local");
        local.sheetName = QStringLiteral("Summary");
        local.formula = QStringLiteral("Summary!$B$1/2");
        d.namedRanges.append(local);
        if (shape.grown) {
            const char* grown[][2] = {
                {"D1", "=XLOOKUP(\"w\",Data!A:A,Data!B:B,\"none\")"},
                {"D2", "=XMATCH(MAX(Data!B:B),Data!B:B)+MAX(Data!D:D)"},
                {"D3", "=REPT(\"a long text \",1500)&COUNT(Data!D:D)"},
                {"D4", "=LEN(D3)+SUM(Spilled)"},
                {"E1", "=XLOOKUP(\"z\",Data!A2:A9,Data!A2:C9,\"none\")"},
            };
            for (const auto& [ref, text] : grown)
                put(5, ref, QString::fromUtf8(text));
            // A cycle through two sheets, and a reader behind it.
            put(1, "D1", QStringLiteral("=Feb!D1"));
            put(2, "D1", QStringLiteral("=Jan!D1+Jan!B1"));
            put(3, "D1", QStringLiteral("=IFERROR(Jan!D1,5)"));
            name("Spilled", "Summary!$A$1#");
            if (shape.arrayInTable) {
                // An array formula over rows of Data's list, as a file gives it.
                put(0, "E2", QStringLiteral("=B2:B7*2"))->setArrayRange(6, 1);
                for (int r = 3; r <= 7; ++r)
                    put(0, QByteArray("E") + QByteArray::number(r), QString())->setSpillResult(true);
            }
        }
        ConditionalFormatRule rule;
        rule.ruleType = ConditionalRuleType::plain(ConditionalRuleType::Kind::GreaterThan);
        rule.ruleType.formula1 = QStringLiteral("Calc!$A$3");
        rule.startCol = rule.endCol = 1;
        rule.startRow = 1, rule.endRow = 8;
        d.sheets[0].conditionalFormats.append(rule);
        DataValidationRule valid;
        valid.validationType.kind = ValidationType::Kind::Decimal;
        valid.validationType.minFormula = QStringLiteral("-Jan!$B$1*1000-1000");
        valid.validationType.maxFormula = QStringLiteral("SUM(Data!$B:$B)*100+1000");
        valid.startCol = valid.endCol = 1;
        valid.startRow = 1, valid.endRow = 8;
        valid.errorStyle = ValidationErrorStyle::Warning;
        d.sheets[0].dataValidations.append(valid);
        return d;
    }

    QTemporaryDir m_dir;
    QSettings m_settings;
    Preferences m_preferences{&m_settings};
    DocumentBinding m_binding;
    TestUndo m_undo;
    FakeClipboard m_clip;
    EditorController m_editor;
};

// Draws `count` steps from `seed`: cells within the sheets' first rows and
// columns (a little past what they hold), ranges up to 3 by 3.
inline std::vector<Step> drawSteps(quint32 seed, int count) {
    const int rows = shapeOf(seed).dataRows + 4;
    std::mt19937 random(seed ^ 0x5eedu);
    const auto below = [&](int n) { return int(random() % quint32(n)); };
    int total = 0;
    for (const Weighted& w : commandTable())
        total += w.weight;
    std::vector<Step> steps;
    steps.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        Step s;
        int roll = below(total);
        for (const Weighted& w : commandTable()) {
            if (roll < w.weight) {
                s.op = w.op;
                break;
            }
            roll -= w.weight;
        }
        s.sheet = below(8);
        s.row = below(12);
        s.col = below(8);
        s.rows = 1 + (below(3) == 0 ? below(3) : 0);
        s.cols = 1 + (below(3) == 0 ? below(3) : 0);
        s.toSheet = below(8);
        s.toRow = below(12);
        s.toCol = below(8);
        s.pick = below(1000);
        // On a long workbook one step in four is anywhere down its rows.
        if (rows > 12 && below(4) == 0) {
            s.row = below(rows);
            s.toRow = below(rows);
        }
        steps.push_back(s);
    }
    return steps;
}

// How a walk ended: the step it failed at (-1 once every step was right, the
// count of steps when the undo of everything failed) and why.
struct Outcome {
    int failedAt = -1;
    QString why;
    QStringList said; // each step as it was done
    qint64 commands = 0; // steps that changed the undo stack
    bool failed() const { return !why.isEmpty(); }
};

// What a save as XLSX and as ODS, opened again, changes: the first
// difference in what a command keeps or in shown values, as opened and after
// a fresh calculation of what opened. Empty when both keep all.
inline std::optional<QString> lostBySaving(const LumeraDocument& doc) {
    for (const DocumentType type : {DocumentType::Xlsx, DocumentType::Ods}) {
        const QString format = type == DocumentType::Xlsx ? QStringLiteral("XLSX") : QStringLiteral("ODS");
        const Result<QByteArray> bytes = DocumentIO::save(doc, type);
        if (!bytes)
            return format + QStringLiteral(" was not written: ") + bytes.error().userMessage();
        const Result<LumeraDocument> opened =
            DocumentIO::open(bytes.value(), QStringLiteral("walk.") + format.toLower(), type);
        if (!opened)
            return format + QStringLiteral(" did not open: ") + opened.error().userMessage();
        if (const auto lost = firstDifference(doc, opened.value(), true, Compare::Saved, type))
            return QStringLiteral("after a save as %1: %2").arg(format, *lost);
        LumeraDocument again = withoutResults(opened.value());
        WorkbookCalculator().recalculateAll(again);
        if (const auto wrong = firstDifference(doc, again, true, Compare::SavedAndCalculated, type))
            return QStringLiteral("after a save as %1 and a fresh calculation: %2").arg(format, *wrong);
    }
    return std::nullopt;
}

// An array formula a copy or a cut takes whole, and where its paste puts it.
struct CopiedArray {
    int row, col; // of its cell, from the copied block's corner
    QString kind;
};
inline std::vector<CopiedArray> copiedArrays(const LumeraDocument& doc, const Step& step) {
    const bool plainPaste = step.op == Op::CutPaste || (step.op == Op::CopyPaste && step.pick % 5 < 3);
    if (!plainPaste)
        return {};
    const Sheet& sheet = doc.sheets[step.sheet % doc.sheets.size()];
    const QRect block(step.col, step.row, step.cols, step.rows);
    std::vector<CopiedArray> out;
    sheet.forEachStoredCell([&](int r, int c, const Cell& cell) {
        if (cell.hasFormula() && cell.isArrayFormula() &&
            block.contains(QRect(c, r, cell.arrayColumns(), cell.arrayRows())))
            out.push_back({r - step.row, c - step.col, kindOf(cell)});
    });
    return out;
}
// The first array formula copied whole that its paste did not make an
// array formula of the same size.
inline std::optional<QString> arrayNotPasted(const LumeraDocument& doc, const Step& step,
                                             const std::vector<CopiedArray>& arrays) {
    const Sheet& sheet = doc.sheets[step.toSheet % doc.sheets.size()];
    for (const CopiedArray& a : arrays) {
        const Cell& pasted = sheet.cellAt(step.toRow + a.row, step.toCol + a.col);
        if (kindOf(pasted) != a.kind)
            return QStringLiteral("%1!%2 (%3) is %4 where the copied cell was %5")
                .arg(sheet.name, CellAddress{step.toCol + a.col, step.toRow + a.row}.label(),
                     pasted.hasFormula() ? u'=' + pasted.formula() : QStringLiteral("value"), kindOf(pasted), a.kind);
    }
    return std::nullopt;
}

// The kinds of the workbook's array formulas ("array 6x1"), each once.
inline QSet<QString> arrayKinds(const LumeraDocument& doc) {
    QSet<QString> out;
    for (const Sheet& sheet : doc.sheets) {
        sheet.forEachStoredCell([&](int, int, const Cell& cell) {
            if (cell.hasFormula() && cell.isArrayFormula())
                out.insert(kindOf(cell));
        });
    }
    return out;
}
// A command that moves rows or columns and writes no formula of its own
// moves an array formula whole or refuses: the first array after it of a
// size no array had before (one stretched or shrunk by rows inserted or
// deleted inside it).
inline std::optional<QString> arrayCutApart(const LumeraDocument& doc, Op op, const QSet<QString>& before) {
    const bool moves = op == Op::SortAscending || op == Op::SortDescending || op == Op::SortByTwoKeys ||
                       op == Op::InsertRows || op == Op::DeleteRows || op == Op::InsertColumns ||
                       op == Op::DeleteColumns || op == Op::Subtotals || op == Op::RemoveDuplicates;
    if (!moves)
        return std::nullopt;
    std::optional<QString> out;
    for (const Sheet& sheet : doc.sheets) {
        sheet.forEachStoredCell([&](int r, int c, const Cell& cell) {
            if (!out && cell.hasFormula() && cell.isArrayFormula() && !before.contains(kindOf(cell)))
                out = QStringLiteral("%1!%2 is %3, a size no array formula had before the command")
                          .arg(sheet.name, CellAddress{c, r}.label(), kindOf(cell));
        });
    }
    return out;
}

// An array formula's range holds its results only: the first cell of one
// that holds a value or a formula of its own (a command wrote part of it).
inline std::optional<QString> arrayPartWritten(const LumeraDocument& doc) {
    std::optional<QString> out;
    for (const Sheet& sheet : doc.sheets) {
        sheet.forEachStoredCell([&](int r, int c, const Cell& cell) {
            if (out || !cell.hasFormula() || !cell.isArrayFormula())
                return;
            const int bottom = std::min(r + cell.arrayRows(), sheet.rowCount()) - 1;
            const int right = std::min(c + cell.arrayColumns(), sheet.columnCount()) - 1;
            sheet.forEachStoredCellIn(r, c, bottom, right, [&](int row, int col, const Cell& part) {
                if (!out && (row != r || col != c) && (part.hasFormula() || !part.content().isEmpty()))
                    out = QStringLiteral("%1!%2 holds %3 inside the array formula of %4:%5")
                              .arg(sheet.name, CellAddress{col, row}.label(),
                                   part.hasFormula() ? u'=' + part.formula() : part.content().text(),
                                   CellAddress{c, r}.label(), CellAddress{right, bottom}.label());
            });
        });
    }
    return out;
}

// Plays `steps` on a new workbook of `seed`, checking after every step, then
// undoes everything and compares with the start. After every step each value
// and each cell's kind equals a fresh calculation from cleared results; each
// undo or redo gives back the workbook as it stood when the undo stack last
// held as many steps; a save step keeps everything through both formats; an
// array formula a copy or a cut takes whole is pasted as one of its size,
// one a command moving rows or columns reaches moves whole, and no command
// leaves a value or formula of its own inside an array formula's range.
inline Outcome play(quint32 seed, const std::vector<Step>& steps, const Shape& shape) {
    Outcome out;
    Book book(seed, shape);
    const QStringList start = workbookText(book.doc());
    if (const auto wrong = firstDifferenceFromFresh(book.doc())) {
        out.failedAt = 0;
        out.why = QStringLiteral("the workbook as made: ") + *wrong;
        return out;
    }
    // The workbook after each step of the undo stack (a filter, no step,
    // changes none of what is compared); none between two steps of one walk
    // step (a cut, then its paste).
    std::vector<std::optional<LumeraDocument>> kept{book.doc()};
    for (size_t i = 0; i < steps.size(); ++i) {
        const size_t before = book.undoStack().done;
        const std::vector<CopiedArray> arrays = copiedArrays(book.doc(), steps[i]);
        const QSet<QString> arraysBefore = arrayKinds(book.doc());
        out.said << book.run(steps[i]);
        const size_t done = book.undoStack().done;
        out.commands += done != before;
        const auto fail = [&](const QString& why) {
            out.failedAt = int(i);
            out.why = why;
            return out;
        };
        // The paste was done (a cut is a step of its own before it).
        if (done == before + (steps[i].op == Op::CutPaste ? 2 : 1)) {
            if (const auto lost = arrayNotPasted(book.doc(), steps[i], arrays))
                return fail(*lost);
        }
        if (done != before) {
            if (const auto cut = arrayCutApart(book.doc(), steps[i].op, arraysBefore))
                return fail(*cut);
            if (const auto written = arrayPartWritten(book.doc()))
                return fail(*written);
        }
        if (const auto wrong = firstDifferenceFromFresh(book.doc()))
            return fail(*wrong);
        if (steps[i].op == Op::Undo || steps[i].op == Op::Redo) {
            if (done < kept.size() && kept[done]) {
                if (const auto differs = firstDifference(book.doc(), *kept[done], false))
                    return fail(QStringLiteral("the %1 gives back a workbook unlike the one before: %2")
                                    .arg(steps[i].op == Op::Undo ? QStringLiteral("undo") : QStringLiteral("redo"),
                                         *differs));
            }
        } else if (done != before) {
            // The steps undone before it are gone, and the states between
            // two steps of this one (a cut, then its paste) are not known.
            kept.resize(std::min(kept.size(), before + 1));
            kept.resize(done);
            kept.push_back(book.doc());
        } else if (done < kept.size()) {
            kept[done] = book.doc();
        }
        if (steps[i].op == Op::SaveAndOpen && qEnvironmentVariable("LUMERA_WALK_SAVES") != QStringLiteral("0")) {
            if (const auto lost = lostBySaving(book.doc()))
                return fail(*lost);
        }
    }
    book.clearFilter();
    while (book.undoStack().undo()) {
        if (const auto wrong = firstDifferenceFromFresh(book.doc())) {
            out.failedAt = int(steps.size());
            out.why = QStringLiteral("undoing everything: ") + *wrong;
            return out;
        }
    }
    const QStringList end = workbookText(book.doc());
    if (end != start) {
        qsizetype k = 0;
        while (k < start.size() && k < end.size() && start[k] == end[k])
            ++k;
        out.failedAt = int(steps.size());
        out.why = QStringLiteral("undoing everything gives back \"%1\" where the start held \"%2\"")
                      .arg(k < end.size() ? end[k] : QStringLiteral("nothing"),
                           k < start.size() ? start[k] : QStringLiteral("nothing"));
    }
    return out;
}
inline Outcome play(quint32 seed, const std::vector<Step>& steps) { return play(seed, steps, shapeOf(seed)); }

// The cell a failure names ("Sheet!A1"), or all of its text.
inline QString failingCell(const QString& why) {
    const qsizetype end = why.indexOf(QStringLiteral(" ("));
    return end < 0 ? why : why.left(end);
}

// The shortest sequence found that still fails: cut at the failing step,
// then steps dropped, in halves down to one at a time, while it fails (at
// the same cell when `sameCell`, so that a shorter sequence failing another
// way does not take the fault's place).
inline std::vector<Step> shrink(quint32 seed, std::vector<Step> steps, const Outcome& failed, bool sameCell = false) {
    if (failed.failedAt >= 0 && failed.failedAt < int(steps.size()))
        steps.resize(size_t(failed.failedAt) + 1);
    for (size_t chunk = std::max<size_t>(steps.size() / 2, 1); chunk >= 1; chunk /= 2) {
        for (size_t from = 0; from < steps.size();) {
            std::vector<Step> fewer = steps;
            fewer.erase(fewer.begin() + qsizetype(from), fewer.begin() + qsizetype(std::min(from + chunk, fewer.size())));
            const Outcome o = play(seed, fewer);
            if (!fewer.empty() && o.failed() && (!sameCell || failingCell(o.why) == failingCell(failed.why))) {
                if (o.failedAt >= 0 && o.failedAt < int(fewer.size()))
                    fewer.resize(size_t(o.failedAt) + 1);
                steps = std::move(fewer);
            } else {
                from += chunk;
            }
        }
        if (chunk == 1)
            break;
    }
    return steps;
}

// A failing walk told for a person: the seed, why, and the shortest steps.
inline QString report(quint32 seed, const std::vector<Step>& steps, const Outcome& failed, bool sameCell = false) {
    const std::vector<Step> shortest = shrink(seed, steps, failed, sameCell);
    const Outcome again = play(seed, shortest);
    QString text = QStringLiteral("seed %1 fails at step %2 of %3: %4\nshortest sequence (%5 steps):\n")
                       .arg(seed)
                       .arg(failed.failedAt + 1)
                       .arg(steps.size())
                       .arg(failed.why)
                       .arg(shortest.size());
    // Each step also as its fields (the command's place in Op first), to be
    // written down as a case of its own.
    for (qsizetype i = 0; i < again.said.size(); ++i) {
        const Step& s = shortest[size_t(i)];
        text += QStringLiteral("  %1. %2   [op %3, sheet %4, row %5, col %6, rows %7, cols %8, to %9:%10:%11, pick %12]\n")
                    .arg(i + 1)
                    .arg(again.said[i])
                    .arg(int(s.op))
                    .arg(s.sheet)
                    .arg(s.row)
                    .arg(s.col)
                    .arg(s.rows)
                    .arg(s.cols)
                    .arg(s.toSheet)
                    .arg(s.toRow)
                    .arg(s.toCol)
                    .arg(s.pick);
    }
    text += QStringLiteral("then: %1\n").arg(again.why);
    return text;
}

} // namespace walk
