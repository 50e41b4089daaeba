#include "io/ods/OdsSaveBudget.h"

OdsSaveBudget::OdsSaveBudget(const LumeraDocument& document) : m_budget(document.inputBytes) {
    m_budget.charge(InputBudget::Kind::Cells, document.inputCells);
}

bool OdsSaveBudget::chargeCells(qint64 count) {
    if (!m_failure && !m_budget.charge(InputBudget::Kind::Cells, count))
        m_failure = QStringLiteral("the values its formulas read of other workbooks would make more cells "
                                   "than a workbook of its size can hold.");
    return !m_failure;
}

bool OdsSaveBudget::chargeWritten(qint64 characters) {
    m_written += characters;
    const qint64 held = m_written / kWrittenPerCharacter;
    m_written -= held * kWrittenPerCharacter;
    return chargeCharacters(held);
}

bool OdsSaveBudget::chargeHeld(qint64 characters) {
    return chargeCharacters(characters);
}

bool OdsSaveBudget::chargeCharacters(qint64 held) {
    if (!m_failure && !m_budget.charge(InputBudget::Kind::Characters, held))
        m_failure = QStringLiteral("it would write more text than a workbook of its size can hold "
                                   "(a long text repeated in many cells or formulas).");
    return !m_failure;
}
