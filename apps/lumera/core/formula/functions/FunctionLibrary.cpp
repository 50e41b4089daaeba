/*
 * Indexes the rows of the function families in one hash by name, built on the first lookup,
 * listing or registration and shared by them all. The hash holds views and pointers into the rows,
 * never copies, so the rows and their name text must outlive it.
 */
#include "formula/functions/FunctionLibrary.h"

#include "formula/functions/FunctionFamilies.h"

#include <QHash>

namespace {

using Table = QHash<QStringView, const BuiltinFunction*>;

Table buildTable() {
    const std::span<const BuiltinFunction> families[] = {
        mathFunctions(),     roundingFunctions(),     financialFunctions(),    statisticalFunctions(),
        criteriaFunctions(), distributionFunctions(), logicalFunctions(),      textFunctions(),
        dateFunctions(),     lookupFunctions(),       dynamicArrayFunctions(),
    };
    Table table;
    for (const auto& family : families) {
        for (const BuiltinFunction& row : family) {
            Q_ASSERT_X(!table.contains(row.name), "FunctionLibrary", "a function name is registered twice");
            table.insert(row.name, &row);
        }
    }
    return table;
}

Table& table() {
    static Table t = buildTable();
    return t;
}

} // namespace

// The match is exact, case included; an unknown name gives null.
const BuiltinFunction* FunctionLibrary::find(QStringView upperName) {
    return table().value(upperName, nullptr);
}

// In no particular order, since a hash holds them.
QList<const BuiltinFunction*> FunctionLibrary::all() {
    return table().values();
}

// A row whose name is already present replaces the earlier one, unlike in buildTable(), which
// asserts on duplicates.
void FunctionLibrary::registerFamily(std::span<const BuiltinFunction> rows) {
    for (const BuiltinFunction& row : rows)
        table().insert(row.name, &row);
}

// Minimum 1 reads "1+" with no upper limit, "1" with maximum 1 and "1-3" with maximum 3.
QString FunctionLibrary::expectedCount(const BuiltinFunction& f) {
    if (f.maxArgs == BuiltinFunction::kAnyCount)
        return QString::number(f.minArgs) + u'+';
    if (f.maxArgs == f.minArgs)
        return QString::number(f.minArgs);
    return QString::number(f.minArgs) + u'-' + QString::number(f.maxArgs);
}
