/*
 * Holds the fixed lists behind a number format picker and renders a cell under a chosen code. A
 * category name leads to its codes, and a code with a cell leads to the preview text. The lists
 * are function-local statics, built on first use and not changed after, so callers get references
 * that stay valid between calls.
 */
#include "tools/NumberFormatPresets.h"

#include "model/Cell.h"
#include "model/CellTextFormatter.h"

#include <QHash>

namespace NumberFormatPresets {

const QStringList& categories() {
    static const QStringList names = {
        QStringLiteral("Number"),     QStringLiteral("Currency"), QStringLiteral("Accounting"),
        QStringLiteral("Date"),       QStringLiteral("Time"),     QStringLiteral("Percentage"),
        QStringLiteral("Fraction"),   QStringLiteral("Scientific"), QStringLiteral("Text"),
        QStringLiteral("Custom"),
    };
    return names;
}

const QStringList& presets(const QString& category) {
    // clang-format off
    static const QHash<QString, QStringList> table = {
        {QStringLiteral("Number"), {"0", "0.00", "#,##0", "#,##0.00", "#,##0.00;(#,##0.00)"}},
        {QStringLiteral("Currency"), {"$#,##0.00", "$#,##0", QString::fromUtf8("[$€-407]#,##0.00"),
            QString::fromUtf8("[$€-407]#,##0"), QString::fromUtf8("[$£-809]#,##0.00"), QString::fromUtf8("[$£-809]#,##0"),
            QString::fromUtf8("[$¥-804]#,##0"), "[$PLN] #,##0.00", "[$CHF-807] #,##0.00", "[$kr-41D] #,##0.00",
            "[$R$-416] #,##0.00", QString::fromUtf8("#,##0.00 [$€-407]"), QString::fromUtf8("#,##0.00 [$zł-415]"),
            "$#,##0.00;($#,##0.00)"}},
        {QStringLiteral("Accounting"), {"_($* #,##0.00_)", "_($* #,##0_)", QString::fromUtf8("_([$€-407]* #,##0.00_)"),
            QString::fromUtf8("_([$£-809]* #,##0.00_)")}},
        {QStringLiteral("Date"), {"m/d/yyyy", "d-mmm-yy", "d-mmm", "mmm-yy", "mm/dd/yyyy", "yyyy-mm-dd"}},
        {QStringLiteral("Time"), {"h:mm AM/PM", "h:mm:ss AM/PM", "h:mm", "h:mm:ss"}},
        {QStringLiteral("Percentage"), {"0%", "0.00%"}},
        {QStringLiteral("Fraction"), {"# ?/?", "# ?\?/??"}},
        {QStringLiteral("Scientific"), {"0.00E+00", "##0.0E+0"}},
        {QStringLiteral("Text"), {"@"}},
    };
    // clang-format on
    static const QStringList custom = {QStringLiteral("0"), QStringLiteral("0.00"), QStringLiteral("#,##0.00"),
                                       QStringLiteral("General")};
    const auto it = table.constFind(category);
    return it == table.constEnd() ? custom : *it;
}

QString preview(const Cell& cell, const QString& code) {
    const QString shown = cell.displayValue();
    // Tested on the cell's own text before the code applies, so literal text in a code cannot make
    // a blank cell look filled.
    if (shown.isEmpty())
        return QStringLiteral("(empty)");
    return CellTextFormatter::current().cellText(cell, 0, code);
}

} // namespace NumberFormatPresets
