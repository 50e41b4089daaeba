/*
 * Handles how a file wants the criteria of functions such as COUNTIF understood. Reading stores
 * one of three modes: plain text, wildcards or regular expressions. After the sheets are loaded,
 * noteCriteria uses that mode to find formulas that call such a function and involve a text with
 * pattern characters, and reports them as read differently. Writing ignores the stored mode and
 * declares plain text, so a written file read again has nothing to report.
 */
#include "io/ods/OdsCalculationSettings.h"

#include "formula/FormulaAdjuster.h"
#include "formula/FormulaParser.h"
#include "formula/FormulaTokenizer.h"
#include "io/NotKept.h"
#include "io/ods/OdsAttributes.h"
#include "model/LumeraDocument.h"

#include <QHash>
#include <QSet>

namespace {

// The functions whose criteria, or exact lookups, follow the settings.
bool readsCriteria(const QString& upperName) {
    // Built once on first use and shared by later calls. Lookup is exact, so the name has to
    // arrive in upper case.
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const char* n : {"COUNTIF", "COUNTIFS", "SUMIF",  "SUMIFS", "AVERAGEIF", "AVERAGEIFS", "MAXIFS",
                              "MINIFS",  "MATCH",    "VLOOKUP", "HLOOKUP", "LOOKUP",  "SEARCH",     "DCOUNT",
                              "DCOUNTA", "DSUM",     "DAVERAGE", "DGET",  "DMAX",     "DMIN",       "DPRODUCT",
                              "DSTDEV",  "DSTDEVP",  "DVAR",   "DVARP"})
            set.insert(QString::fromLatin1(n));
        return set;
    }();
    return names.contains(upperName);
}

// A function name counts only when an opening bracket stands right at the token's end; the size
// check comes first because a name can be the last thing in the formula.
bool callsCriteria(const QList<Token>& tokens, QStringView formula) {
    for (const Token& t : tokens)
        if (t.kind == Token::Kind::FunctionName && t.end < formula.size() && formula[t.end] == u'(' &&
            readsCriteria(t.text))
            return true;
    return false;
}

// Whether the text holds a character the file's criteria read as a pattern.
bool isPattern(QStringView text, OdsCalculationSettings::Criteria criteria) {
    // The full stop counts only for regular expressions, so "a.b" is a pattern there but not with
    // wildcards, while "a*" is one in both.
    const QStringView special = criteria == OdsCalculationSettings::Criteria::Wildcards
                                    ? QStringView(u"*?~")
                                    : QStringView(u".[]()*+?{}|^$\\");
    for (QChar c : text)
        if (special.contains(c))
            return true;
    return false;
}

// Compares without regard to case and gives null when no sheet has the name, which callers must
// check.
const Sheet* sheetNamed(const QList<Sheet>& sheets, const QString& name) {
    for (const Sheet& s : sheets)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// Whether a text of the formula, literal or in a single cell it names, is a pattern.
bool hasPatternText(const QList<Token>& tokens, const QList<Sheet>& sheets, const Sheet& own,
                    OdsCalculationSettings::Criteria criteria) {
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind == Token::Kind::String && isPattern(t.text, criteria))
            return true;
        if (!t.isReference() || t.wholeColumn || t.wholeRow)
            continue;
        // A reference next to a colon is the end of a range and is not looked into. In
        // COUNTIF(A1:A9,B1) only B1 is examined, as the cell that may hold the criterion.
        const bool inRange = (i + 1 < tokens.size() && tokens[i + 1].kind == Token::Kind::Colon) ||
                             (i > 0 && tokens[i - 1].kind == Token::Kind::Colon);
        if (inRange)
            continue;
        const Sheet* sheet = t.kind == Token::Kind::SheetCellRef ? sheetNamed(sheets, t.text) : &own;
        // A formula may point beyond the sheet's used area, so the bounds are tested before the
        // cell is fetched.
        if (sheet && t.row < sheet->rowCount() && t.col < sheet->columnCount() &&
            isPattern(sheet->cellAt(t.row, t.col).text(), criteria))
            return true;
    }
    return false;
}

} // namespace

void OdsCalculationSettings::read(const OdsAttributes& a) {
    // Absent, regular expressions are on and wildcards off; wildcards win.
    if (a.value("use-wildcards") == std::optional<std::string_view>("true"))
        m_criteria = Criteria::Wildcards;
    else if (a.value("use-regular-expressions") == std::optional<std::string_view>("false"))
        m_criteria = Criteria::PlainText;
    else
        m_criteria = Criteria::RegularExpressions;
}

// Both pattern settings are written as "false", which read turns into PlainText. The null date is
// written only for the 1904 system; without it the format's default start date applies, so the
// element can close at once.
void OdsCalculationSettings::write(QByteArray& out, bool date1904) {
    out += R"(<table:calculation-settings table:case-sensitive="false")"
           R"( table:search-criteria-must-apply-to-whole-cell="true" table:automatic-find-labels="false")"
           R"( table:use-regular-expressions="false" table:use-wildcards="false" table:null-year="1900")";
    if (!date1904) {
        out += "/>";
        return;
    }
    out += R"(><table:null-date table:date-value="1904-01-01"/></table:calculation-settings>)";
}

void OdsCalculationSettings::noteCriteria(const QList<Sheet>& sheets, NotKept& notKept) const {
    if (m_criteria == Criteria::PlainText)
        return;
    // Only the first three cells are named, though all are counted: five hits give three names, an
    // ellipsis and a count of 5.
    constexpr int kNamed = 3;
    QStringList cells;
    qint64 count = 0;
    // A shape shared by many cells is asked once whether it calls such a function.
    QHash<const SharedFormula*, bool> shapes;
    for (const Sheet& sheet : sheets) {
        sheet.forEachStoredCell([&](int row, int col, const Cell& cell) {
            if (!cell.hasFormula())
                return;
            const SharedFormula* shape = cell.sharedFormula();
            const auto known = shape ? shapes.constFind(shape) : shapes.constEnd();
            // A shape known to call no such function ends the work here, before the formula's text
            // is built and split into tokens.
            if (known != shapes.constEnd() && !*known)
                return;
            const QString formula = cell.formula();
            // A formula nested too deep to be read computes nothing: its tokens stop there.
            const QList<Token> tokens = FormulaTokenizer(formula).tokenize(FormulaParser::kMaxNesting);
            // A shape found in the table at this point must have answered yes, since a no has
            // already returned. The pattern test still runs for each cell, because cells sharing a
            // shape can refer to different cells.
            const bool calls = known != shapes.constEnd() || callsCriteria(tokens, formula);
            // Inserting may invalidate the iterator, so this is its last use.
            if (shape && known == shapes.constEnd())
                shapes.insert(shape, calls);
            if (!calls || !hasPatternText(tokens, sheets, sheet, m_criteria))
                return;
            if (++count <= kNamed)
                cells.append(FormulaAdjuster::quotedSheetName(sheet.name) + u'!' +
                             LumeraDocument::cellLabel(col, row));
        });
    }
    if (count == 0)
        return;
    if (count > kNamed)
        cells.append(QStringLiteral("…"));
    const QString how = m_criteria == Criteria::Wildcards ? QStringLiteral("with wildcards")
                                                          : QStringLiteral("as regular expressions");
    const QString where = cells.join(QStringLiteral(", "));
    notKept.add(QStringLiteral("formula whose criteria the file reads %1 and Lumera as plain text (%2)").arg(how, where),
                QStringLiteral("formulas whose criteria the file reads %1 and Lumera as plain text (%2)").arg(how, where),
                count);
}
