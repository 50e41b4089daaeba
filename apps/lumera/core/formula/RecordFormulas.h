#pragma once

#include "model/LumeraDocument.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Every formula the workbook holds outside its cells, and the one way the
// commands that move, rename or delete cells or sheets rewrite them: the
// bounds of conditional rules, the formulas of rules kept as a file wrote
// them (their <formula> elements, in the file's form), validation formulas
// and list sources, and the formulas of defined names. Each formula is handed
// to the caller's rewrite with where it stands, so the rewrite reads it as it
// would read a cell's formula there.
namespace RecordFormulas {

// Where a formula stands: its sheet (-1 for a workbook name's), and the
// cells of its record. A rule's relative references are written from its
// range's top-left cell (row, col); a name's from its base, and then
// `readFromUser` is set: they read relative to the cell using the name.
struct Site {
    int sheet = -1;
    int row = 0;
    int col = 0;
    int lastRow = 0;
    int lastCol = 0;
    bool readFromUser = false;
};

// A formula text in, its rewritten text out, or none when it stays.
using Rewrite = std::function<std::optional<QString>(const QString& formula, const Site& site)>;
using PlainRewrite = std::function<std::optional<QString>(const QString& formula)>;

// The formulas of a rule's <formula> elements as they are written, and the
// element with each passed through `rewrite` (none when none changed).
QStringList keptFormulas(const QString& element);
std::optional<QString> withKeptFormulas(const QString& element, const PlainRewrite& rewrite);

// The formulas a rule holds, as written.
QStringList of(const ConditionalFormatRule& rule);
QStringList of(const DataValidationRule& rule);

// Passes each formula of one rule to `rewrite`; true when one changed.
bool rewrite(ConditionalFormatRule& rule, const PlainRewrite& rewrite);
bool rewrite(DataValidationRule& rule, const PlainRewrite& rewrite);

// Gives a rule `ranges` (at least one): its formulas' relative references,
// written from its first range's top-left cell, are rewritten to read the
// same cells from the new first range's (a rule whose first range a command
// deleted or cut apart).
void setRanges(ConditionalFormatRule& rule, const QList<RuleRange>& ranges);
void setRanges(DataValidationRule& rule, const QList<RuleRange>& ranges);

// Passes every formula of the rules of sheet `index` to `rewrite`; true when
// one changed.
bool rewriteRules(Sheet& sheet, int index, const Rewrite& rewrite);

// What rewriteAll() changed: the sheets whose rules it rewrote, and whether
// a name changed.
struct Result {
    QList<int> sheets;
    bool namesChanged = false;
};
// The rules of every sheet and the formulas of every name. A name whose
// formula loses a reference to the rewrite ("OFFSET(#REF!,0,0,3,1)") is
// "#REF!" as a whole, as a name of deleted cells read from a file is.
Result rewriteAll(QList<Sheet>& sheets, QList<NamedRange>& names, const Rewrite& rewrite);

} // namespace RecordFormulas
