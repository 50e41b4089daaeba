#pragma once

#include "formula/FormulaValue.h"
#include "model/SheetRecords.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class LumeraDocument;
class SheetCalculator;

// The formulas a validation rule holds: a list's source (its one item naming
// cells, "Lists!$A$1:$A$3" or "$A$1:$A$5", or a formula, "=Choices"), a
// custom rule's formula, and bounds given as formulas ("Settings!$B$1").
// Their relative references are written from the rule's top-left cell and
// read at the cell entered. Commands that move or rename what formulas read
// (row and column edits, renaming and deleting sheets) pass them through the
// same reference rewriter as the cells' formulas, so a rule reads the cells
// it read before.
namespace ValidationFormulas {

// A list's source as written (a leading "=" kept); none for a list of
// literal items and for the other kinds.
std::optional<QString> listSource(const ValidationType& type);

// The formulas `rule` holds, as written.
QStringList of(const DataValidationRule& rule);

// A formula text in, its rewritten text out, or none when it stays.
using Rewrite = std::function<std::optional<QString>(const QString&)>;

// Passes each formula of `rule` to `rewrite` and keeps what comes back;
// true when one changed.
bool rewrite(DataValidationRule& rule, const Rewrite& rewrite);

// A rule's formula (without "=") as it reads at (row, col) of the rule whose
// top-left cell is (anchorRow, anchorCol).
QString at(const QString& formula, int anchorRow, int anchorCol, int row, int col);

// Rewrites the formulas of `rule`, written from (fromRow, fromCol), to read
// the same cells from the rule's own top-left cell (a part of a rule cut
// apart, a rule a file writes from another base cell).
void writeFrom(DataValidationRule& rule, int fromRow, int fromCol);

// What a rule's formula (with or without "=") gives at (row, col) of sheet
// `sheetIndex`, its relative references read from there as they were written
// from (anchorRow, anchorCol). `elementWise` computes an expression over
// ranges element by element, as a list's source is read.
struct Value {
    FormulaValue value;
    QString written; // the formula as it reads at the cell, with "="
    QString problem; // a parse error's description, for a formula that does not parse
};
Value valueAt(const LumeraDocument& document, int sheetIndex, const QString& formula, int anchorRow,
              int anchorCol, int row, int col, bool elementWise = false);

// The same for many formulas read against cells that do not change meanwhile
// (the entries of one paste checked against their rules): one calculator
// serves them all, so a range they read again (a whole column a bound counts
// in) is read and indexed once, not once per entry.
class Reader {
public:
    Reader(const LumeraDocument& document, int sheetIndex);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    Value valueAt(const QString& formula, int anchorRow, int anchorCol, int row, int col, bool elementWise = false);

private:
    int m_sheetIndex;
    std::unique_ptr<SheetCalculator> m_cells;
};

} // namespace ValidationFormulas
