/*
 * Stores calculated results in the cells of one sheet, remembering the last grid block and
 * recently used interned texts between calls. A caller gets the cell from cell() and hands it to
 * write(), which stores the value by type and, when there is a budget, settles the characters of
 * long texts first. The writer holds a reference to each interned text it keeps, and forget(),
 * also run on destruction, gives them back.
 */
#include "formula/ResultWriter.h"

#include "model/TextUnits.h"

Cell* ResultWriter::cell(int row, int col) {
    const int index = row / CellGrid::kRowsPerBlock;
    // A copy of the grid written since hands out blocks of its own.
    if (index != m_blockIndex || m_storage != m_sheet->cellStorageKey()) {
        m_block = m_sheet->resultBlock(index);
        // A missing block is remembered as -1, which no row gives, so the next call asks the sheet
        // again.
        m_blockIndex = m_block ? index : -1;
        // Read again after resultBlock(), so that a storage change made by that call is the one
        // remembered.
        m_storage = m_sheet->cellStorageKey();
    }
    return m_block ? m_block->storedCell(row % CellGrid::kRowsPerBlock, col) : nullptr;
}

bool ResultWriter::write(Cell& cell, const FormulaValue& value, bool unlessShown) {
    Q_ASSERT(!value.isArray());
    // A blank is compared as the number 0 because that is what it is stored as below.
    if (unlessShown && cell.hasComputedValue() && !cell.resultIsDisplayText() &&
        cell.result() == (value.isEmpty() ? CellValue::number(0) : value.toCellValue()))
        return false;
    // A long text result given way to gives its characters back.
    if (m_budget && !value.isText())
        if (const qsizetype before = cell.resultTextLength(); before >= TextUnits::kLongText)
            m_budget->refund(InputBudget::Kind::Characters, before);
    switch (value.type()) {
    case FormulaValue::Type::Empty:
        cell.setResult(CellKind::Number, 0.0);
        break;
    case FormulaValue::Type::Number:
        cell.setResult(CellKind::Number, value.numberValue());
        break;
    case FormulaValue::Type::Bool:
        cell.setResult(CellKind::Boolean, value.boolValue() ? 1.0 : 0.0);
        break;
    case FormulaValue::Type::Text:
        // The charge comes before setResult(), as it needs the length of the result still in the
        // cell.
        if (m_budget && !chargeText(cell, value)) {
            cell.setResult(CellKind::Error, internedError(FormulaError(FormulaError::InvalidNumber)));
            break;
        }
        cell.setResult(CellKind::Text, interned(value.textValue()));
        break;
    case FormulaValue::Type::Error:
        // Null means the error's text carries details of its own, so it is stored from the value
        // instead.
        if (const InternedText* text = internedError(value.errorValue()))
            cell.setResult(CellKind::Error, text);
        else
            cell.setResult(value.toCellValue());
        break;
    default:
        cell.setResult(value.toCellValue());
        break;
    }
    return true;
}

bool ResultWriter::chargeText(const Cell& cell, const FormulaValue& value) {
    const qsizetype length = value.textValue().size();
    const qsizetype before = cell.resultTextLength();
    // Only the difference is charged, and texts below the long limit count as 0. When both are
    // long, 70,000 characters over 50,000 charge 20,000, and the reverse refunds 20,000.
    const qint64 more = qint64(length >= TextUnits::kLongText ? length : 0) -
                        qint64(before >= TextUnits::kLongText ? before : 0);
    if (more <= 0) {
        m_budget->refund(InputBudget::Kind::Characters, -more);
        return true;
    }
    if (m_budget->charge(InputBudget::Kind::Characters, more))
        return true;
    // The refused amount is handed back, since the text will not be stored.
    m_budget->refund(InputBudget::Kind::Characters, more);
    if (m_progress)
        m_progress->requestStop(
            QStringLiteral("The formulas' results would hold more than %L1 characters of long texts, the most "
                           "this workbook's cells may hold.")
                .arg(InputBudget::allowance(InputBudget::Kind::Characters, m_budget->inputBytes())));
    return false;
}

const InternedText* ResultWriter::interned(const QString& text) {
    for (const KeptText& kept : m_texts) {
        // An unused slot has an empty text but no interned one; without the first test an empty
        // result would match it and return null.
        if (kept.interned && kept.text == text)
            return kept.interned;
    }
    // Slots are reused in turn, so with four of them the fifth different text replaces the first.
    // A hit does not change that order.
    KeptText& slot = m_texts[m_nextText++ % kKeptTexts];
    InternedText::release(slot.interned);
    slot.text = text;
    slot.interned = InternedText::intern(text);
    return slot.interned;
}

const InternedText* ResultWriter::internedError(const FormulaError& error) {
    // The kind's enum value is used as the index, so this relies on the fixed-text kinds lying
    // from DivisionByZero to Spill.
    const FormulaError::Kind kind = error.kind();
    // The kinds before these carry details in their texts.
    if (kind < FormulaError::DivisionByZero || size_t(kind) >= m_errors.size())
        return nullptr;
    const InternedText*& text = m_errors[size_t(kind)];
    if (!text)
        text = InternedText::intern(error.description());
    return text;
}

void ResultWriter::forget() {
    m_blockIndex = -1;
    m_block = nullptr;
    m_storage = nullptr;
    for (KeptText& kept : m_texts) {
        InternedText::release(kept.interned);
        kept = KeptText{};
    }
    // Each pointer is set to null as it is released, so a second forget() does not release a text
    // twice.
    for (const InternedText*& text : m_errors)
        InternedText::release(std::exchange(text, nullptr));
}
