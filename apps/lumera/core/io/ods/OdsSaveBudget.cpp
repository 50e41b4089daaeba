/*
 * Two sums are kept for one save: the characters that may still be written and the whole allowance
 * granted so far. Each credit raises both, while writing lowers only the first, so the failure
 * message can name the full allowance. Once a charge takes a remainder below zero the failure is
 * set, and every later charge returns false without counting.
 */
#include "io/ods/OdsSaveBudget.h"

#include <QLocale>

namespace {

QString millions(qint64 count) {
    return QLocale().toString(double(count) / 1e6, 'f', 1);
}

} // namespace

OdsSaveBudget::OdsSaveBudget(const LumeraDocument& document, QString format) : m_format(std::move(format)) {
    // The kept values of other workbooks are written as the workbook holds them.
    qint64 kept = 0;
    for (const ExternalBook& book : document.externalBooks)
        for (const Sheet& sheet : book.sheets)
            sheet.forEachStoredCell([&](int, int, const Cell& cell) {
                if (cell.kind() == CellKind::Text || cell.kind() == CellKind::Error)
                    kept += cell.value().size();
            });
    m_writtenLeft += kHeldShare * kept;
    m_allowed += kHeldShare * kept;
}

void OdsSaveBudget::creditHeld(const void* key, qint64 length) {
    // Short texts are within a cell's share: only long ones are looked up.
    if (!key || length <= kPerCell || m_credited.contains(key))
        return;
    m_credited.insert(key);
    m_writtenLeft += kHeldShare * length;
    m_allowed += kHeldShare * length;
}

bool OdsSaveBudget::chargeCell(qint64 textLength, const void* textKey, qint64 formulaLength,
                               const void* formulaKey) {
    if (m_failure)
        return false;
    // The credits come before the charge, so a cell is measured against the allowance it brings
    // itself. A text of 1000 characters adds 512 + 4 * 1000 and takes 1000 in the first cell that
    // writes it; each later cell with the same key adds 512 and takes 1000.
    m_writtenLeft += kPerCell;
    m_allowed += kPerCell;
    creditHeld(textKey, textLength);
    creditHeld(formulaKey, formulaLength);
    return chargeWritten(textLength + formulaLength);
}

bool OdsSaveBudget::chargeWritten(qint64 characters) {
    if (m_failure)
        return false;
    m_writtenLeft -= characters;
    if (m_writtenLeft < 0)
        m_failure = QStringLiteral("it would write more than %1 million characters of texts and formulas, "
                                   "the most a workbook of its cells and texts may write as %2.")
                        .arg(millions(m_allowed), m_format);
    return !m_failure;
}

bool OdsSaveBudget::chargeRuleRanges(qint64 count) {
    if (m_failure)
        return false;
    m_rangesLeft -= count;
    if (m_rangesLeft < 0)
        m_failure = QStringLiteral("its validation rules cover more than %L1 ranges, the most a save writes.")
                        .arg(kMostRuleRanges);
    return !m_failure;
}
