/*
 * Turns name elements into the model's named ranges, and rewrites sheet-qualified names inside
 * formulas to the engine's spelling. read tries to hold a range as plain corners through
 * readRangeAddress and falls back to setFormula for whatever corners cannot express. The
 * qualifiedNamesToEngine pair is a separate step that needs the names already read, since a dotted
 * word may itself be a name of the workbook.
 */
#include "io/ods/OdsNames.h"

#include "formula/FormulaAdjuster.h"
#include "formula/FormulaTokenizer.h"
#include "io/ods/OpenFormula.h"

#include <QHash>

namespace OdsNames {

// A name inside a table belongs to that table's sheet.
std::optional<NamedRange> read(bool range, const OdsAttributes& a, const std::optional<QString>& table) {
    NamedRange n;
    n.name = OpenFormula::nameToEngine(a.text("name"));
    if (n.name.isEmpty())
        return std::nullopt;
    const QString base = a.text("base-cell-address");
    if (range) {
        const QString address = a.text("cell-range-address");
        // The address is put in brackets so that it can be translated as a reference within a
        // formula. This text is needed both for the test of relative parts and for each fallback
        // below.
        const QString formula = OpenFormula::toEngine(u'[' + address + u']');
        const bool relative = !base.isEmpty() && FormulaAdjuster(formula).hasRelativeParts();
        // readRangeAddress has to run first, because the branches below use the sheet it stores in
        // the name. A relative range has its corners filled in here too, and setFormula then
        // clears them.
        if (!readRangeAddress(address, n) || relative) {
            setFormula(n, formula, base);
            n.sheetName = table;
        } else if (!table) {
            n.workbookScope = true; // the workbook's name, its range on a sheet
        } else if (n.sheetName->compare(*table, Qt::CaseInsensitive) != 0) {
            // A sheet's name for cells of another sheet: only a formula says that.
            setFormula(n, formula, base);
            n.sheetName = table;
        }
    } else {
        const QString expressionText = a.text("expression");
        const QStringView expression(expressionText);
        QString text = expressionText;
        // The longest prefix is tried first: with "of:" ahead of "of:=", the text "of:=1+2" would
        // keep its equals sign.
        for (QStringView prefix : {u"of:=", u"of:", u"="}) {
            if (expression.startsWith(prefix)) {
                text = expression.mid(prefix.size()).toString();
                break;
            }
        }
        setFormula(n, OpenFormula::toEngine(text), base);
        n.sheetName = table;
    }
    return n;
}

// References without a sheet stay so: they read the sheet using the name, as
// in other programs.
void setFormula(NamedRange& n, const QString& formula, const QString& baseAddress) {
    n.formula = formula;
    n.startCol = n.startRow = n.endCol = n.endRow = 0;
    NamedRange base;
    // The base is kept just when it can matter: the address must be readable and the formula must
    // have relative parts. Otherwise the name stays without one.
    if (!baseAddress.isEmpty() && readRangeAddress(baseAddress, base) && FormulaAdjuster(formula).hasRelativeParts())
        n.base = NameBase{base.startCol, base.startRow};
}

// The corners are written as they are read, so after a false result they may hold partial values,
// while the sheet name is set on success alone. A caller that goes on with the same name has to
// reset the corners, as setFormula does.
bool readRangeAddress(const QString& address, NamedRange& n) {
    QString sheet;
    // Both corners share `sheet`: a second corner that names no table keeps the first one's.
    const auto corner = [&](QStringView part, int& col, int& row) {
        const qsizetype dot = part.lastIndexOf(u'.');
        // The last dot is the one that parts table and cell, as a quoted table name may hold dots
        // itself. Without a dot the whole part is the cell, which is accepted once a sheet is
        // known.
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
        // The letters in front are the column and the rest is the row: "AB12" gives the column of
        // "AB" and row 11, counted from zero.
        while (digits < ref.size() && ref[digits].isLetter())
            ++digits;
        // A whole column ("$E") or row ("$3") is an end of a range of them:
        // -1 stands for the part it leaves out.
        col = digits == 0 ? -1 : LumeraDocument::columnIndex(QStringView(ref).left(digits));
        if (digits == ref.size()) {
            row = -1;
            return col >= 0;
        }
        bool ok = false;
        row = ref.mid(digits).toInt(&ok) - 1;
        return (col >= 0 || digits == 0) && ok && row >= 0 && row < kMaxRows;
    };
    // The colon between corners lies outside quotes.
    qsizetype colon = -1;
    // A doubled quote inside a quoted name flips this twice and so leaves it as it was.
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
        if (n.startCol < 0 || n.startRow < 0)
            return false;
    } else if (!corner(text.mid(colon + 1), n.endCol, n.endRow)) {
        return false;
    }
    // Whole columns ("$Data.$E:.$E") span every row, whole rows every column.
    if (n.startRow < 0 && n.endRow < 0 && n.startCol >= 0 && n.endCol >= 0) {
        n.startRow = 0;
        n.endRow = kMaxRows - 1;
    } else if (n.startCol < 0 && n.endCol < 0 && n.startRow >= 0 && n.endRow >= 0) {
        n.startCol = 0;
        n.endCol = kMaxColumns - 1;
    } else if (n.startCol < 0 || n.startRow < 0 || n.endCol < 0 || n.endRow < 0) {
        return false;
    }
    if (sheet.isEmpty())
        return false;
    n.sheetName = sheet;
    return true;
}

std::optional<QString> qualifiedNamesToEngine(const QString& formula, const QSet<QString>& names) {
    if (!formula.contains(u'.'))
        return std::nullopt;
    QString out;
    qsizetype copied = 0;
    // Names are looked for among the function-name tokens, and one followed by "(" is a call and
    // stays. In "1+Summary.Local" the text up to the word is copied, then "Summary!Local" is
    // added; `copied` marks how far the source is used up, and zero at the end means nothing was
    // rewritten.
    for (const Token& t : FormulaTokenizer(formula).tokenize()) {
        if (t.kind != Token::Kind::FunctionName || (t.end < formula.size() && formula[t.end] == u'('))
            continue;
        const QStringView word = QStringView(formula).mid(t.begin, t.end - t.begin);
        const qsizetype dot = word.indexOf(u'.');
        if (dot <= 0 || dot + 1 >= word.size())
            continue;
        if (names.contains(word.toString().toCaseFolded()))
            continue;
        const QString sheet = word.left(dot).toString();
        out += QStringView(formula).mid(copied, t.begin - copied);
        out += FormulaAdjuster::quotedSheetName(sheet) + u'!' + word.mid(dot + 1).toString();
        copied = t.end;
    }
    if (copied == 0)
        return std::nullopt;
    out += QStringView(formula).mid(copied);
    return out;
}

void qualifiedNamesToEngine(QList<Sheet>& sheets, const QList<NamedRange>& names) {
    QSet<QString> all;
    for (const NamedRange& n : names)
        all.insert(n.name.toCaseFolded());
    // A form many cells share names the same names in each: it is read once.
    QHash<const SharedFormula*, bool> formsWithout;
    for (Sheet& sheet : sheets) {
        QList<std::pair<std::pair<int, int>, QString>> rewritten;
        sheet.forEachStoredCell([&](int r, int c, const Cell& cell) {
            if (!cell.hasFormula())
                return;
            const SharedFormula* form = cell.sharedFormula();
            // Only forms found to hold no such names are remembered. One that does hold some is
            // read again in each of its cells, since the text to write back is the cell's own.
            if (form && formsWithout.value(form))
                return;
            std::optional<QString> text = qualifiedNamesToEngine(cell.formula(), all);
            if (form && !text)
                formsWithout.insert(form, true);
            if (text)
                rewritten.append({{r, c}, std::move(*text)});
        });
        // Rewriting waits until the walk over the sheet is done, so the cells being visited do not
        // change under it.
        for (const auto& [at, text] : std::as_const(rewritten))
            sheet.cellPtr(at.first, at.second)->rewriteFormula(text);
    }
}

} // namespace OdsNames
