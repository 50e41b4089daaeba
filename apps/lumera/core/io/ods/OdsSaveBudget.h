#pragma once

#include "formatkit/InputBudget.h"
#include "model/LumeraDocument.h"

#include <QString>
#include <optional>

// What one OpenDocument save may write, charged before it is built, from
// one allowance: that of the file the workbook was read from (InputBudget),
// less the cells that file made. The cells the save makes (kept values of
// other workbooks written as arrays) and the characters of the texts it
// writes (cell texts, formulas, kept values) are charged. A text written
// and dropped costs a character held for each kWrittenPerCharacter written,
// so a save may write the texts its workbook holds many times over, but not
// one long text into ten thousand cells. Past the allowance failure() says
// why, and the writers write no more texts.
class OdsSaveBudget {
public:
    static constexpr qint64 kWrittenPerCharacter = 4;

    explicit OdsSaveBudget(const LumeraDocument& document);
    OdsSaveBudget(const OdsSaveBudget&) = delete;
    OdsSaveBudget& operator=(const OdsSaveBudget&) = delete;

    // Charges `count` cells made; false once passed.
    bool chargeCells(qint64 count);
    // Charges characters written once and dropped; false once passed.
    bool chargeWritten(qint64 characters);
    // Charges characters held until the save ends; false once passed.
    bool chargeHeld(qint64 characters);

    bool passed() const { return m_failure.has_value(); }
    // Why the save cannot be written.
    const std::optional<QString>& failure() const { return m_failure; }

private:
    bool chargeCharacters(qint64 held);

    InputBudget m_budget;
    qint64 m_written = 0; // written characters not yet charged
    std::optional<QString> m_failure;
};
