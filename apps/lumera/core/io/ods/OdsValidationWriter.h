#pragma once

#include "io/ods/OdsSheetPlan.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Writes the data validations of an OpenDocument spreadsheet: every sheet's
// rules as named table:content-validation elements ("val1", "val2" ... in
// sheet order), and the name each cell of a table gives.
namespace OdsValidationWriter {

// The table:content-validations element of every sheet's rules; nothing
// when there are none. `tableNames` are the tables as written.
void write(QByteArray& out, const QList<OdsSheetPlan>& plans, const QStringList& tableNames);

// The validations of a row, by their number among those written; the first
// that holds a cell is the cell's.
struct RowValidations {
    QList<int> rules; // indexes into the sheet plan's validations
    int first = 0;    // the number of the plan's first validation, less one
    const OdsSheetPlan* plan = nullptr;
    bool operator==(const RowValidations& other) const { return rules == other.rules; }
    QString nameAt(int col) const {
        for (int i : rules) {
            const DataValidationRule& v = plan->validations[i];
            if (col >= v.startCol && col <= v.endCol)
                return QStringLiteral("val%1").arg(first + i + 1);
        }
        return {};
    }
};

} // namespace OdsValidationWriter
