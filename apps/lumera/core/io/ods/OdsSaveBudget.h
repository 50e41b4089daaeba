#pragma once

#include "model/LumeraDocument.h"

#include <QSet>
#include <QString>
#include <optional>

// What one OpenDocument save may write, charged before it is built. The
// format has no shared texts or formulas: a text or formula many cells show
// is written for each of them. The allowance follows what the workbook
// holds now, not the file it came from: a floor no ordinary workbook comes
// near, a share for each cell that holds something (a text or formula of a
// few hundred characters in every cell), and kHeldShare characters for each
// character of the long texts, formula shapes and kept values of other
// workbooks it holds (counted once, for the first cell that writes them). So
// a table or a model of a million cells is written, but not one text of a
// million characters into ten thousand cells. Past an allowance failure()
// says what was passed, and the writers write no more texts.
class OdsSaveBudget {
public:
    static constexpr qint64 kFloor = qint64(128) << 20; // characters any save may write
    static constexpr qint64 kPerCell = 512;             // more for each cell that holds something
    static constexpr qint64 kHeldShare = 4;             // more for each character held once
    static constexpr qint64 kMostRuleRanges = qint64(4) << 20; // ranges of validation rules the cells name

    // `format` names the file type in the message (an XLSX save charges the
    // formulas it writes whole, one for each cell, alike).
    explicit OdsSaveBudget(const LumeraDocument& document, QString format = QStringLiteral("ODS"));
    OdsSaveBudget(const OdsSaveBudget&) = delete;
    OdsSaveBudget& operator=(const OdsSaveBudget&) = delete;

    // Charges a cell written with its text of `textLength` characters and
    // its formula of `formulaLength`, the text held by the workbook at
    // `textKey` and the formula's shape at `formulaKey` (null for what it
    // does not hold as such: a number's text); false once passed.
    bool chargeCell(qint64 textLength, const void* textKey, qint64 formulaLength, const void* formulaKey);
    // Charges the ranges of validation rules, each a record the save builds
    // and names in its cells, as a cell it makes; false once passed.
    bool chargeRuleRanges(qint64 count);

    bool passed() const { return m_failure.has_value(); }
    // Why the save cannot be written.
    const std::optional<QString>& failure() const { return m_failure; }

private:
    // Charges characters written; false once passed.
    bool chargeWritten(qint64 characters);
    // Credits the characters at `key` the first time it is written.
    void creditHeld(const void* key, qint64 length);

    qint64 m_writtenLeft = kFloor;
    qint64 m_allowed = kFloor; // all the writing allowed so far, for the message
    qint64 m_rangesLeft = kMostRuleRanges;
    QSet<const void*> m_credited;
    QString m_format;
    std::optional<QString> m_failure;
};
