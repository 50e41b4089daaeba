#include "formula/FormulaRuns.h"

SharedFormulaRef FormulaRuns::formFor(const QString& text, int row, int col) {
    if (col < 0 || row < 0 || text.isEmpty())
        return {};
    if (size_t(col) >= m_columns.size())
        m_columns.resize(size_t(col) + 1);
    Column& column = m_columns[size_t(col)];
    SharedFormulaRef form = shareOf(column, text, row, col);
    column.lastRow = row;
    column.lastForm = form;
    return form;
}

SharedFormulaRef FormulaRuns::formBelowLast(int row, int col) {
    if (col < 0 || row < 1 || size_t(col) >= m_columns.size())
        return {};
    Column& column = m_columns[size_t(col)];
    if (column.lastRow != row - 1 || !column.lastForm)
        return {};
    // The cell above was given the run's form: its text one row down is the
    // form's text here, so formFor() would give it too.
    column.lastRow = row;
    return column.lastForm;
}

SharedFormulaRef FormulaRuns::shareOf(Column& column, const QString& text, int row, int col) {
    if (column.form && column.form->hasTextAt(text, row, col))
        return column.form.ref();
    if (column.row >= 0 && column.row < row) {
        if (!column.tokens)
            column.tokens.emplace(column.text);
        if (column.tokens->shiftedEquals(row - column.row, 0, text)) {
            column.form = ParsedFormula::parse(column.text, column.row, col);
            column.tokens.reset();
            column.text.clear();
            column.row = -1;
            // Texts that do not parse keep their texts, and so does a form
            // that does not read back this text (none should).
            if (!column.form->ok()) {
                column.form.reset();
                return {};
            }
            return column.form->hasTextAt(text, row, col) ? column.form.ref() : SharedFormulaRef();
        }
    }
    column.text = text;
    column.row = row;
    column.tokens.reset();
    return {};
}
