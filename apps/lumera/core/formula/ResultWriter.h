#pragma once

#include "formatkit/InputBudget.h"
#include "formula/CalculationProgress.h"
#include "formula/FormulaValue.h"
#include "model/Sheet.h"

#include <array>

// Writes formulas' results into their cells of one sheet. The grid block of
// the last cell written is kept, so a run of results down a column looks
// the block up once rather than once per cell; a text result equal to one
// of the last few met (a column of "high" and "low") is stored as the
// interned text found then, and an error of a fixed text as the one found
// for its kind, without looking either up in the shared pool again. Blocks are handed out by Sheet::resultBlock, which keeps what
// is known of their filled rows: a formula cell holds something whatever its
// result.
//
// A writer belongs to one thread. The block it keeps stays valid while the
// grid is written through it alone or through calls that keep its blocks in
// place (storing cells, growing the grid): call forget() after any other
// change of the sheet (rows moved, sheet replaced).
class ResultWriter {
public:
    explicit ResultWriter(Sheet& sheet) : m_sheet(&sheet) {}
    // Long text results (TextUnits::kLongText characters or more) are charged
    // to the characters of `budget`, the workbook's, and what a result
    // replaces given back: what the cells hold together is bounded like
    // what a file may hold. A result past it is written as the array-limit
    // error and `progress`, when given, asked to stop with a message naming
    // the figure.
    ResultWriter(Sheet& sheet, InputBudget* budget, CalculationProgress* progress)
        : m_sheet(&sheet), m_budget(budget), m_progress(progress) {}
    ~ResultWriter() { forget(); }
    ResultWriter(const ResultWriter&) = delete;
    ResultWriter& operator=(const ResultWriter&) = delete;

    // The stored cell at (row, col) for writing its result, or null where no
    // cell is stored (a formula cell always is).
    Cell* cell(int row, int col);
    // Makes `value` (a single value: a blank reads 0) the result of `cell`.
    // With `unlessShown`, a cell that shows that typed result already (not
    // given as display text) is left as it is. True when the cell was written.
    bool write(Cell& cell, const FormulaValue& value, bool unlessShown);
    // Drops the block and the texts kept.
    void forget();

private:
    // The interned text equal to `text`, from the last few strings met.
    const InternedText* interned(const QString& text);
    const InternedText* internedError(const FormulaError& error);

    // Charges the long text `value` writes over `cell`'s result; false
    // (and the request stopped) past the budget.
    bool chargeText(const Cell& cell, const FormulaValue& value);

    Sheet* m_sheet;
    InputBudget* m_budget = nullptr;
    CalculationProgress* m_progress = nullptr;
    int m_blockIndex = -1;
    CellGrid::Block* m_block = nullptr;
    const void* m_storage = nullptr; // the sheet's storage m_block belongs to

    struct KeptText {
        QString text;
        const InternedText* interned = nullptr;
    };
    static constexpr size_t kKeptTexts = 4;
    std::array<KeptText, kKeptTexts> m_texts;
    size_t m_nextText = 0;
    // The fixed texts of errors, by kind (the kinds with details have none).
    std::array<const InternedText*, FormulaError::Spill + 1> m_errors{};
};
