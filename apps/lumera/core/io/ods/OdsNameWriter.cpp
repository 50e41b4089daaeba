/*
 * Writes the defined names of one scope, a sheet's or the workbook's, as a single block of named
 * expressions. write picks the names in scope, then gives each one of three forms: an expression
 * for a formula, an expression for a range on a sheet the workbook lacks, or a plain range.
 * hasSheet and tableFor match model sheet names to the written tables without regard to case, and
 * both the scope test and the addresses depend on them.
 */
#include "io/ods/OdsNameWriter.h"

#include "formula/FormulaAdjuster.h"
#include "io/ods/OdsLinkValues.h"
#include "io/ods/OdsXml.h"
#include "io/ods/OpenFormula.h"

#include <algorithm>

using OdsXml::appendAttribute;
using OdsXml::quotedTable;

void OdsNameWriter::write(QByteArray& out, const std::optional<QString>& table) const {
    // The list of names is held by reference, so it must outlive the writer.
    const QList<NamedRange>& names = m_names;
    if (names.isEmpty() || m_tableNames.isEmpty())
        return;
    const auto inScope = [&](const NamedRange& n) {
        const std::optional<QString> own = n.scope();
        if (!table) // a name of a sheet the workbook lacks goes with the workbook's
            return !own || !hasSheet(*own);
        return own && hasSheet(*own) && tableFor(own) == *table;
    };
    // A scope without names writes nothing at all, not an empty block.
    if (std::none_of(names.begin(), names.end(), inScope))
        return;
    out += "<table:named-expressions>";
    for (const NamedRange& n : names) {
        if (!inScope(n))
            continue;
        // A name without a sheet, or with one the workbook lacks, is based on the first table.
        const QString sheet = tableFor(n.sheetName);
        // Takes zero-based positions and writes absolute ones: column 2, row 4 gives ".$C$5".
        const auto cell = [](int col, int row) {
            return QStringLiteral(".$") + LumeraDocument::columnLetter(col) + QStringLiteral("$") +
                   QString::number(row + 1);
        };
        const QString base = quotedTable(sheet) + cell(0, 0);
        if (n.formula) {
            // A relative name is written from the nearest cell where its
            // references need not wrap around the sheet's edges, which not
            // every program reads.
            QString formula = *n.formula;
            QString from = base;
            if (n.base) {
                const auto [there, text] = FormulaAdjuster(formula).unwrappedBase(*n.base);
                formula = text;
                from = quotedTable(sheet) + cell(there.col, there.row);
            }
            // Other workbooks' cells are written as the values kept of them.
            if (ExternalBook::isRead(formula))
                formula = m_links ? m_links->nameFormula(formula) : QStringLiteral("#REF!");
            out += "<table:named-expression";
            appendAttribute(out, "table:name", OpenFormula::nameFromEngine(n.name));
            appendAttribute(out, "table:base-cell-address", from);
            appendAttribute(out, "table:expression", QStringLiteral("of:=") + OpenFormula::fromEngine(formula));
        } else if (n.sheetName && !hasSheet(*n.sheetName)) {
            // Cells of no sheet here are never another sheet's.
            const QString formula = m_links ? m_links->rangeNameFormula(n) : QStringLiteral("#REF!");
            out += "<table:named-expression";
            appendAttribute(out, "table:name", OpenFormula::nameFromEngine(n.name));
            appendAttribute(out, "table:base-cell-address", base);
            appendAttribute(out, "table:expression", QStringLiteral("of:=") + OpenFormula::fromEngine(formula));
        } else {
            out += "<table:named-range";
            appendAttribute(out, "table:name", OpenFormula::nameFromEngine(n.name));
            appendAttribute(out, "table:base-cell-address", base);
            // The second corner begins with its dot and repeats no table, which leaves both
            // corners on the same one.
            appendAttribute(out, "table:cell-range-address",
                            quotedTable(sheet) + cell(n.startCol, n.startRow) + u':' +
                                cell(n.endCol, n.endRow));
        }
        out += "/>";
    }
    out += "</table:named-expressions>";
}

bool OdsNameWriter::hasSheet(const QString& sheetName) const {
    return std::any_of(m_sheetNames.begin(), m_sheetNames.end(), [&](const QString& name) {
        return name.compare(sheetName, Qt::CaseInsensitive) == 0;
    });
}

// The position found in the sheet names is used in the table names, so the two lists must run in
// parallel. The fallback needs at least one table; write makes sure of that by returning early
// when there is none.
QString OdsNameWriter::tableFor(const std::optional<QString>& sheetName) const {
    if (sheetName) {
        for (qsizetype i = 0; i < m_sheetNames.size(); ++i) {
            if (m_sheetNames[i].compare(*sheetName, Qt::CaseInsensitive) == 0)
                return m_tableNames[i];
        }
    }
    return m_tableNames.first();
}
