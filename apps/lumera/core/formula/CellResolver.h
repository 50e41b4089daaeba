#pragma once

#include "formula/CellRange.h"
#include "formula/EvaluationBudget.h"
#include "formula/FormulaValue.h"
#include "formula/RangeMemo.h"
#include "formula/ValueView.h"
#include "model/Sheet.h"

#include <QList>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

class InputBudget;

// How the evaluator and the function library read the workbook. A reference
// without a sheet reads the sheet being calculated (as recalculated so far); a
// reference with a sheet reads that sheet (any case) as it stood when the
// calculation was set up. SheetCalculator implements it over a workbook; tests
// use a small fake.
class CellResolver {
public:
    virtual ~CellResolver() = default;

    // Turns true when the calculation evaluating through this resolver is
    // asked to stop (EvaluationBudget::passed()); none: never asked.
    virtual const std::atomic<bool>* stopFlag() const { return nullptr; }
    // Called now and then while a formula evaluated through this resolver on
    // the thread that may show progress runs long (none: nothing to call).
    virtual const std::function<void()>* poll() const { return nullptr; }

    // One cell, as FormulaValue::fromCell reads it. An unknown sheet or a
    // negative position gives #REF!; a position beyond the stored cells is
    // blank (empty).
    virtual FormulaValue cellValue(const CellRef& ref) const = 0;

    // Whether the cell holds a formula or a value an array formula gave it.
    virtual bool holdsFormula(const CellRef&) const { return false; }

    // One value per position of the range (normalised bounds), row by row,
    // appended to `out`; positions beyond the stored cells are empty. An
    // unknown sheet appends nothing.
    virtual void appendValues(const CellRange& range, QList<FormulaValue>& out) const = 0;

    // Hands each value appendValues() would append to `visit`, in the same
    // order, as a view valid during that call only; returns how many there
    // were. Resolvers that can read their cells in place do so without
    // building a value per cell.
    using ValueVisitor = std::function<void(const ValueView&)>;
    virtual qsizetype visitValues(const CellRange& range, const ValueVisitor& visit) const {
        QList<FormulaValue> values;
        appendValues(range, values);
        for (const FormulaValue& v : values)
            visit(ValueView(v));
        return values.size();
    }

    // The numbers of the range's cells (FormulaValue::numberFromCell), row by
    // row: blank cells, texts and errors add nothing. Only stored cells are
    // visited, so a huge range costs what the sheet holds. An unknown sheet
    // appends nothing.
    virtual void appendNumbers(const CellRange& range, QList<double>& out) const = 0;

    // The first error among the range's cells, row by row; #REF! for a range
    // on an unknown sheet; none when it holds no error. Resolvers that can
    // look at their cells directly do it without building values.
    virtual std::optional<FormulaError> firstError(const CellRange& range) const {
        const CellRef corner{std::max(range.left(), 0), std::max(range.top(), 0), range.sheet()};
        if (const FormulaValue v = cellValue(corner); v.isError())
            return v.errorValue();
        const std::optional<CellRange> stored = clipToStored(range);
        if (!stored)
            return std::nullopt;
        QList<FormulaValue> values;
        appendValues(*stored, values);
        for (const FormulaValue& v : values) {
            if (v.isError())
                return v.errorValue();
        }
        return std::nullopt;
    }

    // The part of the range that lies within the stored cells of its sheet;
    // none when they do not meet or the sheet is unknown.
    virtual std::optional<CellRange> clipToStored(const CellRange& range) const = 0;

    // How many rows the sheet stores (every cell past them is blank); none
    // for an unknown sheet.
    virtual std::optional<int> storedRows(const QString& sheet) const {
        const CellRange whole{CellRef{0, 0, sheet}, CellRef{kMaxColumns - 1, kMaxRows - 1, sheet}};
        if (const std::optional<CellRange> stored = clipToStored(whole))
            return stored->bottom() + 1;
        const FormulaValue corner = cellValue(CellRef{0, 0, sheet});
        if (corner.isError() && corner.errorValue().kind() == FormulaError::InvalidReference)
            return std::nullopt;
        return 0;
    }

    // The sheets from `first` to `last` (any case, either way round) in the
    // workbook's order, by their names; none when either is unknown.
    virtual QStringList sheetsBetween(const QString& first, const QString& last) const {
        Q_UNUSED(first);
        Q_UNUSED(last);
        return {};
    }

    // The range of a defined name, compared without regard to case; a name
    // scoped to the sheet being calculated hides a workbook-level one. The
    // range denotes cells of the sheet being calculated (no sheet name).
    virtual std::optional<CellRange> resolveNamedRange(const QString& name) const = 0;
    // The formula text (no "=") of a defined name that stands for a constant or
    // an expression rather than a range ("0.2", "Data!$A$1*2"), with the same
    // scoping; none for range names and unknown names.
    virtual std::optional<QString> namedFormula(const QString&) const { return std::nullopt; }
    // Where that formula was written when its relative references read
    // relative to the cell using the name; none for other names.
    virtual std::optional<NameBase> namedFormulaBase(const QString&) const { return std::nullopt; }

    // The cell whose formula is being evaluated (no sheet name), for ROW() and
    // COLUMN() without arguments; none when evaluating outside a cell.
    virtual std::optional<CellRef> formulaCell() const { return std::nullopt; }

    // A function that computes the reference it reads as it runs (INDIRECT)
    // tells which cells it is about to read, so that its formula is evaluated
    // after them from then on. Resolvers that keep no order ignore it.
    virtual void noteComputedReference(const CellRange&) const {}

    // Whether the workbook counts dates from 1 January 1904 rather than from
    // 30 December 1899.
    virtual bool date1904() const { return false; }

    // Where functions keep data derived from stable ranges; none when the
    // resolver keeps nothing between calls.
    virtual RangeMemo* rangeMemo() const { return nullptr; }
    // Whether no cell of the range can change until the memo is next cleared:
    // every position holds a plain value (no formula, no spilled result, not
    // blank) or lies past the stored rows (which only a spill can reach, and
    // a spill that grows the grid clears the memo). Only asked when
    // rangeMemo() is set.
    virtual bool isStable(const CellRange&) const { return false; }
    // Whether the cells of a range the formula being evaluated names are
    // final for the rest of this pass of the calculation, though they may
    // have changed earlier in it (formulas, blanks): formulas are evaluated
    // after everything they name, and nothing later in the pass (a spill, a
    // cycle's mark) writes them. Data kept from such cells lasts the pass.
    virtual bool isFinal(const CellRange&) const { return false; }
    // Whether every cell of the range on the sheet being calculated is blank
    // (no value, no formula) and stays so for the rest of this pass: nothing
    // in it spills. Data kept from such cells lasts the pass, as isFinal's.
    virtual bool isFinalBlank(const CellRange&) const { return false; }
};
