#include "Cell.h"

void Cell::setValue(const QString& raw) {
    if (!raw.isEmpty() && raw.front() == u'=') {
        m_content = CellValue();
        setFormula(raw.mid(1));
        return;
    }
    m_content = CellValue::fromEnteredText(raw);
}

QString Cell::formula() const {
    if (!hasFormula())
        return {};
    return m_form ? m_form->textAt(m_formRow, m_formCol) : m_formulaText;
}

void Cell::setFormula(const QString& f) {
    m_formulaText = f;
    m_form = SharedFormulaRef();
    m_flags |= HasFormula;
}

void Cell::setSharedFormula(SharedFormulaRef form, int row, int col) {
    if (!form) {
        clearFormula();
        return;
    }
    m_form = std::move(form);
    m_formRow = row;
    m_formCol = col;
    m_formulaText.clear();
    m_flags |= HasFormula;
}

void Cell::copyContentFrom(const Cell& other) {
    m_content = other.m_content;
    m_result = other.m_result;
    m_formulaText = other.m_formulaText;
    m_form = other.m_form;
    m_formRow = other.m_formRow;
    m_formCol = other.m_formCol;
    const quint8 taken = HasFormula | HasResult;
    m_flags = quint8((m_flags & ~taken) | (other.m_flags & taken));
}

void Cell::clearFormula() {
    m_formulaText.clear();
    m_form = SharedFormulaRef();
    m_flags &= ~HasFormula;
}
