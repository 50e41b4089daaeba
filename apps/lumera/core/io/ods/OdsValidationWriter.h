#pragma once

#include "io/ods/OdsSheetPlan.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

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
    QList<int> rules; // indexes into the sheet plan's validation areas, ascending
    int first = 0;    // the number of the plan's first validation, less one
    const OdsSheetPlan* plan = nullptr;
    bool operator==(const RowValidations& other) const { return rules == other.rules; }
};

// The validation name each column of a row gives, in runs of columns of one
// name, worked out once from the rules' column ends: a row of thousands of
// rules costs what its rules do, not its columns times its rules.
class RowRuns {
public:
    RowRuns() = default;
    explicit RowRuns(const RowValidations& row);

    struct Run {
        int end = 0;  // one past the run's last column
        QString name; // empty: no validation
    };
    // The run that holds column `col`.
    const Run& at(int col) const;

private:
    std::vector<Run> m_runs; // in column order; the last reaches past every column
};

} // namespace OdsValidationWriter
