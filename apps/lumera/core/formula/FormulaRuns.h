#pragma once

#include "formula/FormulaAdjuster.h"
#include "formula/ParsedFormula.h"

#include <QString>
#include <optional>
#include <vector>

// Finds, as a reader meets formulas written out one by one, the runs down a
// column whose formulas differ only by where they stand (=C2*D2, =C3*D3, ...)
// and gives every cell of a run after its first one parsed form, read at the
// cell's own position, whose text there is exactly the cell's text. A column
// of a million such formulas then holds one form instead of a million texts;
// the first cell of each run keeps its text. A candidate is only tokenized;
// a form is parsed once a second cell of its shape turns up, so a column of
// formulas that all differ costs one tokenizing each and keeps its texts.
// One object per reader (or per piece of rows read on one thread).
class FormulaRuns {
public:
    // The form the formula `text` of the cell at (row, col) shares with the
    // formulas read above it in its column, or null: the cell keeps its text.
    // Cells must come down each column in order.
    SharedFormulaRef formFor(const QString& text, int row, int col);
    // The form of a cell whose text is known to be that of the cell above it
    // one row down, without the text: the form the cell above was given, when
    // it was the last asked for in its column and given one. Null where that
    // does not tell: the caller asks formFor() with the cell's text.
    SharedFormulaRef formBelowLast(int row, int col);

private:
    struct Column {
        ParsedFormulaPtr form; // of the current run
        // The last formula that started no run, as a candidate for the next one.
        QString text;
        int row = -1;
        std::optional<FormulaAdjuster> tokens; // of `text`, made when first compared
        int lastRow = -1;          // the last cell asked for
        SharedFormulaRef lastForm; // and the form it was given
    };
    static SharedFormulaRef shareOf(Column& column, const QString& text, int row, int col);

    std::vector<Column> m_columns;
};
