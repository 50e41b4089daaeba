#pragma once

#include "model/LumeraDocument.h"
#include "model/SheetRecords.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <climits>
#include <optional>
#include <vector>

// Data validations as OpenDocument spreadsheets hold them: a named
// table:content-validation whose condition reads, for example,
// `of:cell-content-is-whole-number() and cell-content-is-between(1,100)`,
// `of:cell-content-is-in-list("North";"South")`,
// `of:cell-content-text-length()<=5` or `of:is-true-formula([.B2]<=50)`, and
// cells naming it in table:content-validation-name.
namespace OdsValidations {

// The rule of a condition, its ranges left at 0; none for a condition the
// model has no kind for. No condition at all allows any value.
std::optional<ValidationType> typeOf(QStringView condition);
// The cell of a base cell address ("Sheet1.A2", "'My sheet'.$B$3"); its
// table is not read.
std::optional<CellPosition> baseCell(QStringView address);
// The condition of a rule's kind and bounds; empty when it has none to write
// (a number rule without bounds, an empty custom formula, any value).
QString conditionOf(const ValidationType& type);

// The rules over each row of a sheet, for a writer that asks of its rows in
// order: each row at or after the one asked before. The rules are sorted by
// their first row once; a row costs the rules that start or end by it.
class RowIndex {
public:
    explicit RowIndex(const QList<RuleRange>& rules);
    // The indexes into `rules` of those whose rows hold `row`, ascending.
    const QList<int>& at(int row);

private:
    const QList<RuleRange>& m_rules;
    std::vector<int> m_byStart; // indexes by first row
    size_t m_started = 0;       // of m_byStart, those begun by the row asked last
    QList<int> m_current;
    int m_nextEnd = INT_MAX; // the first row past the row asked last where a current rule ends
};

// Gathers the cells each validation names while a table is read, and makes
// one rule of each validation over the rectangles of them, the first met its
// first range.
class Collector {
public:
    // A validation of the file by name (its ranges are the cells naming it);
    // the relative references of its formulas are written from `base`, the
    // file's base cell, and the rule made reads them from its first range's
    // top-left cell. No base: they are written from that cell.
    void define(const QString& name, const DataValidationRule& rule,
                const std::optional<CellPosition>& base = std::nullopt) {
        m_defined.insert(name, {rule, base});
    }
    bool isDefined(const QString& name) const { return m_defined.contains(name); }
    // Rows top..top+rows-1, columns left..left+columns-1 name `name`.
    void cover(const QString& name, qint64 top, qint64 rows, qint64 left, qint64 columns);
    // The rules of the table read since the last call, in the order first met.
    QList<DataValidationRule> takeRules();

private:
    struct Block {
        QString name;
        qint64 top, bottom, left, right;
    };
    static QString openKey(const QString& name, qint64 left, qint64 right, qint64 nextRow);

    struct Defined {
        DataValidationRule rule;
        std::optional<CellPosition> base;
    };
    QHash<QString, Defined> m_defined;
    QList<Block> m_blocks;
    QHash<QString, qsizetype> m_open; // a block by the row below it, for lengthening
};

} // namespace OdsValidations
