#pragma once

#include "io/NotKept.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class OOXMLArchive;

// A sheet's tables (list objects): Lumera keeps their cells but not the
// tables themselves, and reads the structured references of formulas
// (SUM(Table1[Qty]), Table1[[#This Row],[Price]]) as the cells they mean.
namespace XlsxTables {

struct Table {
    QString name;
    QString sheetName;
    int top = 0, left = 0, bottom = 0, right = 0; // zero-based, inclusive
    int headerRows = 1;
    int totalsRows = 0;
    QStringList columns;
};

// The tables of the worksheet part `sheetPath`; a table part that cannot be
// read is named in `notKept`.
QList<Table> read(const OOXMLArchive& archive, const QString& sheetPath, const QString& sheetName,
                  NotKept& notKept);

// The tables of a workbook by their names in lower case (names are unique
// without regard to case; the first of a name is kept).
using ByName = QHash<QString, Table>;
ByName byName(const QList<Table>& tables);

// `formula` (no "="), standing in row `row` and column `col` of sheet
// `sheetName`, with each structured reference to one of `tables` written as
// the cells it means; none when it holds none. A specifier without a table's
// name ("[Qty]") means the table the formula stands in; a column of -1 stands
// in none. A reference to no part of its table (a column it lacks, the totals
// of a table without them) becomes #REF!.
std::optional<QString> resolve(const QString& formula, const ByName& tables, const QString& sheetName, int row,
                               int col = -1);

} // namespace XlsxTables
