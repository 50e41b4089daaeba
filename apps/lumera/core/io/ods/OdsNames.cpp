#include "io/ods/OdsNames.h"

#include "formula/FormulaAdjuster.h"
#include "io/ods/OpenFormula.h"

#include <algorithm>

namespace OdsNames {

// A name inside a table belongs to that table's sheet.
std::optional<NamedRange> read(bool range, const OdsAttributes& a, const std::optional<QString>& table) {
    NamedRange n;
    n.name = a.text("name");
    if (n.name.isEmpty())
        return std::nullopt;
    if (range) {
        const QString address = a.text("cell-range-address");
        if (!readRangeAddress(address, n)) {
            n.formula = OpenFormula::toEngine(u'[' + address + u']');
            n.sheetName = table;
        } else if (!table) {
            n.workbookScope = true; // the workbook's name, its range on a sheet
        } else if (n.sheetName->compare(*table, Qt::CaseInsensitive) != 0) {
            // A sheet's name for cells of another sheet: only a formula says that.
            n.formula = OpenFormula::toEngine(u'[' + address + u']');
            n.sheetName = table;
        }
    } else {
        const QString expressionText = a.text("expression");
        const QStringView expression(expressionText);
        QString text = expressionText;
        for (QStringView prefix : {u"of:=", u"of:", u"="}) {
            if (expression.startsWith(prefix)) {
                text = expression.mid(prefix.size()).toString();
                break;
            }
        }
        n.formula = absoluteFromBase(OpenFormula::toEngine(text), a.text("base-cell-address"));
        n.sheetName = table;
    }
    return n;
}

// A name's formula reads the same cells wherever it is used: references the
// file writes relative to the name's base cell are the cells they name there,
// made absolute and put on the base cell's sheet, as other programs read
// them from a saved workbook (A1+B1 based at Sheet1.C1 is
// Sheet1!$A$1+Sheet1!$B$1).
QString absoluteFromBase(const QString& formula, const QString& baseAddress) {
    NamedRange base;
    if (baseAddress.isEmpty() || !readRangeAddress(baseAddress, base) || !base.sheetName)
        return formula;
    const FormulaAdjuster adjuster(formula);
    const QList<FormulaAdjuster::Reference> references = adjuster.references();
    const bool relative = std::any_of(references.begin(), references.end(), [](const auto& r) {
        return r.sheet.isEmpty() || !r.start.absCol || !r.start.absRow || !r.end.absCol || !r.end.absRow;
    });
    if (!relative)
        return formula;
    return adjuster.rewritten([&](const FormulaAdjuster::Reference& r) {
        FormulaAdjuster::Reference out = r;
        if (out.sheet.isEmpty())
            out.sheet = *base.sheetName;
        for (FormulaAdjuster::Corner* corner : {&out.start, &out.end})
            corner->absCol = corner->absRow = true;
        return std::optional(out);
    });
}

bool readRangeAddress(const QString& address, NamedRange& n) {
    QString sheet;
    const auto corner = [&](QStringView part, int& col, int& row) {
        const qsizetype dot = part.lastIndexOf(u'.');
        if (dot < 0 && sheet.isEmpty())
            return false;
        QStringView table = part.left(std::max<qsizetype>(dot, 0));
        if (table.startsWith(u'$'))
            table = table.mid(1);
        if (table.size() >= 2 && table.startsWith(u'\'') && table.endsWith(u'\''))
            sheet =
                table.mid(1, table.size() - 2).toString().replace(QStringLiteral("''"), QStringLiteral("'"));
        else if (table.contains(u' ') || table.contains(u'.') || table.contains(u'$'))
            return false; // a list of ranges, or no table name
        else if (!table.isEmpty())
            sheet = table.toString();
        QString ref = part.mid(dot + 1).toString();
        ref.remove(u'$');
        qsizetype digits = 0;
        while (digits < ref.size() && ref[digits].isLetter())
            ++digits;
        col = LumeraDocument::columnIndex(QStringView(ref).left(digits));
        bool ok = false;
        row = ref.mid(digits).toInt(&ok) - 1;
        return col >= 0 && ok && row >= 0 && row < kMaxRows;
    };
    // The colon between corners lies outside quotes.
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < address.size(); ++i) {
        if (address[i] == u'\'')
            quoted = !quoted;
        else if (address[i] == u':' && !quoted)
            colon = colon < 0 ? i : -2;
    }
    if (colon == -2)
        return false;
    const QStringView text(address);
    if (!corner(colon < 0 ? text : text.left(colon), n.startCol, n.startRow))
        return false;
    if (colon < 0) {
        n.endCol = n.startCol;
        n.endRow = n.startRow;
    } else if (!corner(text.mid(colon + 1), n.endCol, n.endRow)) {
        return false;
    }
    if (sheet.isEmpty())
        return false;
    n.sheetName = sheet;
    return true;
}

} // namespace OdsNames
