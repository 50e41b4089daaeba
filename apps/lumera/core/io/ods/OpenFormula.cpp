#include "io/ods/OpenFormula.h"

#include "formatkit/NumberText.h"
#include "formula/FormulaAdjuster.h"
#include "formula/FormulaTokenizer.h"
#include "formula/functions/FunctionLibrary.h"
#include "io/xlsx/XlsxFormulaText.h"
#include "model/GridLimits.h"
#include "model/LumeraDocument.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace OpenFormula {

namespace {

bool isIdentifierStart(QChar c) {
    return c.isLetter() || c == u'_' || c == u'$';
}

bool isIdentifierChar(QChar c) {
    return c.isLetter() || c.isNumber() || c == u'$' || c == u'_' || c == u'.';
}

qsizetype identifierEnd(QStringView t, qsizetype i) {
    while (i < t.size() && isIdentifierChar(t[i]))
        ++i;
    return i;
}

bool isBoolWord(QStringView word) {
    return (word.size() == 4 && word.compare(u"TRUE", Qt::CaseInsensitive) == 0) ||
           (word.size() == 5 && word.compare(u"FALSE", Qt::CaseInsensitive) == 0);
}

// The engine form toEngine() writes, its characters put in place: a formula
// is written in many short pieces, each a copy here.
class EngineText {
public:
    explicit EngineText(qsizetype expected)
        : m_text(std::max<qsizetype>(expected, 16), Qt::Uninitialized), m_at(m_text.data()),
          m_end(m_at + m_text.size()) {}

    EngineText& operator+=(QChar c) {
        if (m_at == m_end)
            grow(1);
        *m_at++ = c;
        return *this;
    }
    EngineText& operator+=(QStringView s) {
        if (m_end - m_at < s.size())
            grow(s.size());
        std::copy(s.begin(), s.end(), m_at);
        m_at += s.size();
        return *this;
    }
    QString take() {
        m_text.truncate(m_at - m_text.constData());
        return std::move(m_text);
    }

private:
    void grow(qsizetype more) {
        const qsizetype used = m_at - m_text.constData();
        m_text.resize(std::max(used + more, 2 * m_text.size()));
        m_at = m_text.data() + used;
        m_end = m_text.data() + m_text.size();
    }

    QString m_text;
    QChar* m_at;
    QChar* m_end;
};

// The index after the string literal that starts at t[i] (a double quote). A
// doubled quote stays inside; a missing closing quote runs to the end.
qsizetype stringLiteralEnd(QStringView t, qsizetype i) {
    for (++i; i < t.size();) {
        if (t[i++] != u'"')
            continue;
        if (i < t.size() && t[i] == u'"') {
            ++i;
            continue;
        }
        break;
    }
    return i;
}

// Copies the string literal that starts at t[i] and returns the index after it.
qsizetype copyStringLiteral(QStringView t, qsizetype i, EngineText& out) {
    const qsizetype end = stringLiteralEnd(t, i);
    out += t.mid(i, end - i);
    return end;
}

// The length of the error constant ("#REF!", "#N/A", "#SPILL!") that starts
// at t[i], or 0: its "!" is its own, not an operator.
qsizetype errorLiteralLength(QStringView t, qsizetype i) {
    qsizetype end = i + 1;
    while (end < t.size() && (t[end].isLetterOrNumber() || t[end] == u'/' || t[end] == u'_'))
        ++end;
    if (end == i + 1)
        return 0;
    if (end < t.size() && (t[end] == u'!' || t[end] == u'?'))
        ++end;
    return end - i;
}

// The cell part of a bracketed reference: a cell, a whole column ("A", "$A") or
// a whole row ("1", "$1").
bool isBracketCell(QStringView s) {
    if (FormulaTokenizer::parseCellRef(s))
        return true;
    QStringView body = s.startsWith(u'$') ? s.mid(1) : s;
    if (body.isEmpty())
        return false;
    bool letters = true;
    bool digits = true;
    for (QChar c : body) {
        letters = letters && c.unicode() < 128 && c.isLetter();
        digits = digits && c.unicode() >= u'0' && c.unicode() <= u'9';
    }
    return letters || digits;
}

// The namespaces other programs write function names in ("COM.MICROSOFT.CONCAT").
constexpr QStringView kNamespaces[] = {u"COM.MICROSOFT.", u"ORG.OPENOFFICE.", u"ORG.LIBREOFFICE.", u"ORG.GNUMERIC.",
                                       u"_XLFN._XLWS.", u"_XLFN."};

// The names a function is written under in the file form where they differ
// from the engine's (which are the XLSX format's, without its prefixes), as
// LibreOffice writes and reads them. It holds the functions the engine lacks
// too: a formula calling one keeps its value from the file, and another
// program computes it only under its own name. The standard's own functions
// (ACOT, DAYS, XOR ...) and the dynamic-array generation (SEQUENCE, XLOOKUP,
// LET ...) are written as they are.
struct FileName {
    QStringView engine;
    QStringView file;
};
constexpr FileName kFileNames[] = {
    // Older distributions, beside the standard's own of the same name.
    {u"CHIDIST", u"LEGACY.CHIDIST"}, {u"CHIINV", u"LEGACY.CHIINV"}, {u"CHITEST", u"LEGACY.CHITEST"},
    {u"FDIST", u"LEGACY.FDIST"}, {u"FINV", u"LEGACY.FINV"}, {u"NORMSDIST", u"LEGACY.NORMSDIST"},
    {u"NORMSINV", u"LEGACY.NORMSINV"}, {u"TDIST", u"LEGACY.TDIST"},
    // The standard's names for what the XLSX format names otherwise.
    {u"F.DIST", u"FDIST"}, {u"F.INV", u"FINV"}, {u"FORMULATEXT", u"FORMULA"}, {u"SKEW.P", u"SKEWP"},
    // Functions newer than the standard, in LibreOffice's namespace.
    {u"AGGREGATE", u"COM.MICROSOFT.AGGREGATE"}, {u"BETA.DIST", u"COM.MICROSOFT.BETA.DIST"},
    {u"BETA.INV", u"COM.MICROSOFT.BETA.INV"}, {u"BINOM.DIST", u"COM.MICROSOFT.BINOM.DIST"},
    {u"BINOM.INV", u"COM.MICROSOFT.BINOM.INV"}, {u"CEILING.MATH", u"COM.MICROSOFT.CEILING.MATH"},
    {u"CEILING.PRECISE", u"COM.MICROSOFT.CEILING.PRECISE"}, {u"CHISQ.DIST", u"COM.MICROSOFT.CHISQ.DIST"},
    {u"CHISQ.DIST.RT", u"COM.MICROSOFT.CHISQ.DIST.RT"}, {u"CHISQ.INV", u"COM.MICROSOFT.CHISQ.INV"},
    {u"CHISQ.INV.RT", u"COM.MICROSOFT.CHISQ.INV.RT"}, {u"CHISQ.TEST", u"COM.MICROSOFT.CHISQ.TEST"},
    {u"CONCAT", u"COM.MICROSOFT.CONCAT"}, {u"CONFIDENCE.NORM", u"COM.MICROSOFT.CONFIDENCE.NORM"},
    {u"CONFIDENCE.T", u"COM.MICROSOFT.CONFIDENCE.T"}, {u"COVARIANCE.P", u"COM.MICROSOFT.COVARIANCE.P"},
    {u"COVARIANCE.S", u"COM.MICROSOFT.COVARIANCE.S"}, {u"ENCODEURL", u"COM.MICROSOFT.ENCODEURL"},
    {u"ERF.PRECISE", u"COM.MICROSOFT.ERF.PRECISE"}, {u"ERFC.PRECISE", u"COM.MICROSOFT.ERFC.PRECISE"},
    {u"EXPON.DIST", u"COM.MICROSOFT.EXPON.DIST"}, {u"F.DIST.RT", u"COM.MICROSOFT.F.DIST.RT"},
    {u"F.INV.RT", u"COM.MICROSOFT.F.INV.RT"}, {u"F.TEST", u"COM.MICROSOFT.F.TEST"},
    {u"FILTERXML", u"COM.MICROSOFT.FILTERXML"}, {u"FLOOR.MATH", u"COM.MICROSOFT.FLOOR.MATH"},
    {u"FLOOR.PRECISE", u"COM.MICROSOFT.FLOOR.PRECISE"}, {u"FORECAST.ETS", u"COM.MICROSOFT.FORECAST.ETS"},
    {u"FORECAST.ETS.CONFINT", u"COM.MICROSOFT.FORECAST.ETS.CONFINT"},
    {u"FORECAST.ETS.SEASONALITY", u"COM.MICROSOFT.FORECAST.ETS.SEASONALITY"},
    {u"FORECAST.ETS.STAT", u"COM.MICROSOFT.FORECAST.ETS.STAT"}, {u"FORECAST.LINEAR", u"COM.MICROSOFT.FORECAST.LINEAR"},
    {u"GAMMA.DIST", u"COM.MICROSOFT.GAMMA.DIST"}, {u"GAMMA.INV", u"COM.MICROSOFT.GAMMA.INV"},
    {u"GAMMALN.PRECISE", u"COM.MICROSOFT.GAMMALN.PRECISE"}, {u"HYPGEOM.DIST", u"COM.MICROSOFT.HYPGEOM.DIST"},
    {u"IFS", u"COM.MICROSOFT.IFS"}, {u"ISO.CEILING", u"COM.MICROSOFT.ISO.CEILING"},
    {u"LOGNORM.DIST", u"COM.MICROSOFT.LOGNORM.DIST"}, {u"LOGNORM.INV", u"COM.MICROSOFT.LOGNORM.INV"},
    {u"MAXIFS", u"COM.MICROSOFT.MAXIFS"}, {u"MINIFS", u"COM.MICROSOFT.MINIFS"},
    {u"MODE.MULT", u"COM.MICROSOFT.MODE.MULT"}, {u"MODE.SNGL", u"COM.MICROSOFT.MODE.SNGL"},
    {u"NEGBINOM.DIST", u"COM.MICROSOFT.NEGBINOM.DIST"}, {u"NETWORKDAYS.INTL", u"COM.MICROSOFT.NETWORKDAYS.INTL"},
    {u"NORM.DIST", u"COM.MICROSOFT.NORM.DIST"}, {u"NORM.INV", u"COM.MICROSOFT.NORM.INV"},
    {u"NORM.S.DIST", u"COM.MICROSOFT.NORM.S.DIST"}, {u"NORM.S.INV", u"COM.MICROSOFT.NORM.S.INV"},
    {u"PERCENTILE.EXC", u"COM.MICROSOFT.PERCENTILE.EXC"}, {u"PERCENTILE.INC", u"COM.MICROSOFT.PERCENTILE.INC"},
    {u"PERCENTRANK.EXC", u"COM.MICROSOFT.PERCENTRANK.EXC"}, {u"PERCENTRANK.INC", u"COM.MICROSOFT.PERCENTRANK.INC"},
    {u"POISSON.DIST", u"COM.MICROSOFT.POISSON.DIST"}, {u"QUARTILE.EXC", u"COM.MICROSOFT.QUARTILE.EXC"},
    {u"QUARTILE.INC", u"COM.MICROSOFT.QUARTILE.INC"}, {u"RANK.AVG", u"COM.MICROSOFT.RANK.AVG"},
    {u"RANK.EQ", u"COM.MICROSOFT.RANK.EQ"}, {u"STDEV.P", u"COM.MICROSOFT.STDEV.P"},
    {u"STDEV.S", u"COM.MICROSOFT.STDEV.S"}, {u"SWITCH", u"COM.MICROSOFT.SWITCH"},
    {u"T.DIST", u"COM.MICROSOFT.T.DIST"}, {u"T.DIST.2T", u"COM.MICROSOFT.T.DIST.2T"},
    {u"T.DIST.RT", u"COM.MICROSOFT.T.DIST.RT"}, {u"T.INV", u"COM.MICROSOFT.T.INV"},
    {u"T.INV.2T", u"COM.MICROSOFT.T.INV.2T"}, {u"T.TEST", u"COM.MICROSOFT.T.TEST"},
    {u"TEXTJOIN", u"COM.MICROSOFT.TEXTJOIN"}, {u"VAR.P", u"COM.MICROSOFT.VAR.P"},
    {u"VAR.S", u"COM.MICROSOFT.VAR.S"}, {u"WEBSERVICE", u"COM.MICROSOFT.WEBSERVICE"},
    {u"WEIBULL.DIST", u"COM.MICROSOFT.WEIBULL.DIST"}, {u"WORKDAY.INTL", u"COM.MICROSOFT.WORKDAY.INTL"},
    {u"Z.TEST", u"COM.MICROSOFT.Z.TEST"},
};

// Engine to file: the file form's name of a function (upper case) where it differs.
std::optional<QStringView> fileFunctionName(QStringView upperName) {
    static const QHash<QStringView, QStringView> names = [] {
        QHash<QStringView, QStringView> map;
        for (const FileName& n : kFileNames)
            map.insert(n.engine, n.file);
        // LibreOffice's B, the standard's BINOM.DIST.RANGE (see engineRenamed()).
        map.insert(u"B", u"BINOM.DIST.RANGE");
        return map;
    }();
    const auto found = names.constFind(upperName);
    return found == names.cend() ? std::nullopt : std::optional(*found);
}

// The standard's names read as the engine's, and the argument their default
// needs written out where the engine's function has none (the standard's
// FDIST and CHISQDIST are cumulative unless told otherwise).
struct EngineName {
    QStringView name;
    qsizetype defaultedArguments = 0; // with this many arguments, ",TRUE" is added
};
std::optional<EngineName> engineRenamed(QStringView upperName) {
    static const QHash<QStringView, EngineName> names = [] {
        QHash<QStringView, EngineName> map;
        for (const FileName& n : kFileNames)
            if (!n.file.contains(u'.'))
                map.insert(n.file, {n.engine, 0});
        map[u"FDIST"].defaultedArguments = 3;
        map.insert(u"CHISQDIST", {u"CHISQ.DIST", 2});
        map.insert(u"CHISQINV", {u"CHISQ.INV", 0});
        // The engine lacks it; LibreOffice calls it B and reads only that
        // name from XLSX files, where it writes it so.
        map.insert(u"BINOM.DIST.RANGE", {u"B", 0});
        return map;
    }();
    const auto found = names.constFind(upperName);
    return found == names.cend() ? std::nullopt : std::optional(*found);
}

// File to engine: the engine's name of a function called `word` in the file
// (as written, but for a rename, which is in upper case), and how it was
// renamed; `word` as it is for a name the table and the namespaces leave alone.
// A name of the table and the XLSX format's prefixes lose their namespace
// whether the engine has the function or not; another namespace
// (ORG.OPENOFFICE.EASTERSUNDAY, COM.MICROSOFT.NOSUCH) only before a function
// of the engine.
std::pair<QString, std::optional<EngineName>> engineFunctionName(QStringView word) {
    static const QSet<QStringView> namespaced = [] {
        QSet<QStringView> set;
        for (const FileName& n : kFileNames)
            if (n.file.contains(u'.'))
                set.insert(n.file);
        return set;
    }();
    const QString upper = word.toString().toUpper();
    if (namespaced.contains(upper)) {
        const qsizetype dot = upper.startsWith(u"LEGACY.") ? 7 : 14; // after "LEGACY." or "COM.MICROSOFT."
        return {word.mid(dot).toString(), std::nullopt};
    }
    // A newer function of the XLSX format in LibreOffice's namespace, as
    // earlier saves wrote some (COM.MICROSOFT.FORMULATEXT).
    constexpr QStringView microsoft = u"COM.MICROSOFT.";
    if (upper.size() > microsoft.size() && upper.startsWith(microsoft) &&
        XlsxFormulaText::prefixFor(QStringView(upper).mid(microsoft.size())))
        return {word.mid(microsoft.size()).toString(), std::nullopt};
    // A program that lacks the function writes the XLSX name in lower case.
    for (QStringView space : {QStringView(u"_XLFN._XLWS."), QStringView(u"_XLFN.")}) {
        if (upper.size() > space.size() && upper.startsWith(space))
            return {upper.mid(space.size()), std::nullopt};
    }
    for (QStringView space : kNamespaces) {
        if (upper.size() > space.size() && upper.startsWith(space) &&
            FunctionLibrary::find(QStringView(upper).mid(space.size()).toString()))
            return {word.mid(space.size()).toString(), std::nullopt};
    }
    if (const auto renamed = engineRenamed(upper))
        return {renamed->name.toString(), renamed};
    return {word.toString(), std::nullopt};
}

// Whether the function `word`, called in the file, keeps its name in the
// engine: ASCII without a namespace's dot, and no name of the rename table.
// Most calls are such (SUM, IF, VLOOKUP): told without an upper-case copy.
bool keepsPlainName(QStringView word) {
    char16_t upper[16]; // longer than any name the table holds
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        if (c >= 128 || c == u'.')
            return false;
        if (i < qsizetype(std::size(upper)))
            upper[i] = c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
    }
    return word.size() > qsizetype(std::size(upper)) || !engineRenamed(QStringView(upper, word.size()));
}

// Whether toEngine() copies the character as it is and gives it no meaning:
// an ASCII character that starts no name, literal, reference or error, and
// separates nothing.
bool passesAsWritten(char16_t c) {
    constexpr std::u16string_view kMeaningful = u"\"[#!'_${};|";
    return c < 128 && !(c >= u'a' && c <= u'z') && !(c >= u'A' && c <= u'Z') &&
           kMeaningful.find(c) == std::u16string_view::npos;
}

// ---- File form to engine form ----

struct BracketPart {
    std::optional<QString> sheet;
    QString cell;
};

// The name quoted at s[i] (a quote inside doubled), and the index after
// its closing quote; none when it is not closed.
std::optional<std::pair<QString, qsizetype>> quotedName(QStringView s, qsizetype i) {
    QString name;
    for (++i;;) {
        if (i >= s.size())
            return std::nullopt;
        if (s[i] == u'\'') {
            if (i + 1 < s.size() && s[i + 1] == u'\'') {
                name += u'\'';
                i += 2;
                continue;
            }
            return std::pair(name, i + 1);
        }
        name += s[i++];
    }
}

// The one colon between a range's corners, outside quotes: -1 when there
// is none, none when there are more.
std::optional<qsizetype> rangeColon(QStringView inner) {
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == u'\'')
            quoted = !quoted;
        else if (inner[i] == u':' && !quoted) {
            if (colon >= 0)
                return std::nullopt;
            colon = i;
        }
    }
    return colon;
}

// part := '$'? (quoted-name | name)? '.' cell
std::optional<BracketPart> parseBracketPart(QStringView s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && s[i] == u'$')
        ++i;
    BracketPart part;
    if (i < n && s[i] == u'\'') {
        const auto quoted = quotedName(s, i);
        if (!quoted)
            return std::nullopt;
        i = quoted->second;
        if (i >= n || s[i] != u'.')
            return std::nullopt;
        part.sheet = quoted->first;
        ++i;
    } else {
        const qsizetype dot = s.indexOf(u'.', i);
        if (dot < 0)
            return std::nullopt;
        if (dot > i)
            part.sheet = s.mid(i, dot - i).toString();
        else if (i > 0)
            return std::nullopt;
        i = dot + 1;
    }
    const QStringView cell = s.mid(i);
    if (!isBracketCell(cell))
        return std::nullopt;
    part.cell = cell.toString();
    return part;
}

// A sheet's name as the engine writes it, quoted only where it must be.
QString engineSheetName(const QString& name) { return FormulaAdjuster::quotedSheetName(name); }

// The engine form of the inside of "[...]", or none when it is no reference
// the engine can name.
std::optional<QString> bracketToEngine(QStringView inner) {
    const std::optional<qsizetype> found = rangeColon(inner);
    if (!found)
        return std::nullopt;
    const qsizetype colon = *found;
    const auto first = parseBracketPart(colon < 0 ? inner : inner.left(colon));
    if (!first)
        return std::nullopt;
    QString out = first->sheet ? engineSheetName(*first->sheet) + u'!' + first->cell : first->cell;
    if (colon < 0)
        return out;
    const auto second = parseBracketPart(inner.mid(colon + 1));
    if (!second)
        return std::nullopt;
    // Two sheets: the same cells of every sheet from the first to the second.
    if (first->sheet && second->sheet && first->sheet->compare(*second->sheet, Qt::CaseInsensitive) != 0) {
        out = FormulaAdjuster::quotedSheetSpan(*first->sheet, *second->sheet) + u'!' + first->cell;
        // One cell is written once; whole columns and rows ("B:B") twice.
        if (first->cell.compare(second->cell, Qt::CaseInsensitive) != 0 || !FormulaTokenizer::parseCellRef(first->cell))
            out += u':' + second->cell;
        return out;
    }
    out += u':';
    if (second->sheet && second->sheet != first->sheet)
        out += engineSheetName(*second->sheet) + u'!';
    out += second->cell;
    return out;
}

// A list of areas in one bracket ("$Sheet1.$A$1:.$A$2;$Sheet1.$B$1", as a
// named range's address holds them) as their union, joined by "~"; none
// unless every area reads.
std::optional<QString> bracketAreasToEngine(QStringView inner) {
    QStringList areas;
    bool quoted = false;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= inner.size(); ++i) {
        if (i < inner.size() && inner[i] == u'\'')
            quoted = !quoted;
        if (i < inner.size() && (quoted || inner[i] != u';'))
            continue;
        const auto area = bracketToEngine(inner.mid(from, i - from).trimmed());
        if (!area)
            return std::nullopt;
        areas.append(*area);
        from = i + 1;
    }
    if (areas.size() < 2)
        return std::nullopt;
    return areas.join(u'~');
}

// A reference on the formula's own sheet (".A1", ".$A$1:.B2"), by far the most
// common: appends what bracketToEngine() gives for it without building its
// parts; false (nothing appended) for any other.
bool appendOwnSheetBracket(QStringView inner, EngineText& out) {
    if (!inner.startsWith(u'.'))
        return false;
    // One look for the colon between the corners, a second one and quotes.
    qsizetype colon = -1;
    for (qsizetype k = 1; k < inner.size(); ++k) {
        const char16_t c = inner[k].unicode();
        if (c == u'\'' || (c == u':' && colon >= 0))
            return false;
        if (c == u':')
            colon = k;
    }
    const QStringView first = colon < 0 ? inner.mid(1) : inner.mid(1, colon - 1);
    if (!isBracketCell(first))
        return false;
    if (colon < 0) {
        out += first;
        return true;
    }
    const QStringView second = inner.mid(colon + 1);
    if (!second.startsWith(u'.') || !isBracketCell(second.mid(1)))
        return false;
    out += first;
    out += u':';
    out += second.mid(1);
    return true;
}

// The index of the "]" that closes the reference opened at t[open], skipping
// quoted sheet names; -1 when there is none.
qsizetype closingBracket(QStringView t, qsizetype open) {
    bool quoted = false;
    for (qsizetype i = open + 1; i < t.size(); ++i) {
        if (t[i] == u'\'')
            quoted = !quoted;
        else if (t[i] == u']' && !quoted)
            return i;
    }
    return -1;
}

// "TRUE()" or "FALSE()" at t[i], with blanks allowed between the parentheses:
// the index after the ")" or -1.
qsizetype emptyCallEnd(QStringView t, qsizetype i) {
    if (i >= t.size() || t[i] != u'(')
        return -1;
    ++i;
    while (i < t.size() && t[i].isSpace())
        ++i;
    return i < t.size() && t[i] == u')' ? i + 1 : -1;
}

// The index of the "." after a quoted sheet name at t[i] that a name follows
// ('My Sheet'.TOTAL), or -1.
qsizetype quotedSheetNameEnd(QStringView t, qsizetype i) {
    for (++i; i < t.size(); ++i) {
        if (t[i] != u'\'')
            continue;
        if (i + 1 < t.size() && t[i + 1] == u'\'') {
            ++i;
            continue;
        }
        const qsizetype dot = i + 1;
        return dot + 1 < t.size() && t[dot] == u'.' && isIdentifierStart(t[dot + 1]) ? dot : -1;
    }
    return -1;
}

// ---- Engine form to file form ----

QString fileSheetName(const QString& name) {
    bool bare = !name.isEmpty();
    for (QChar c : name)
        bare = bare && (c.isLetterOrNumber() || c == u'_');
    if (bare)
        return name;
    QString quoted = name;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

std::optional<QString> sheetOf(const Token& t) {
    return t.kind == Token::Kind::SheetCellRef ? std::optional<QString>(t.text) : std::nullopt;
}

// One end of a bracketed reference appended to `out`: ".A1", or
// "$Sheet.A1" when it names a sheet other than the one before it; where its
// column and row are written is added to `corners` when given.
void appendFileRefPart(QString& out, const Token& t, const std::optional<QString>& inherited,
                       std::vector<Corner>* corners) {
    const auto sheet = sheetOf(t);
    if (sheet && sheet != inherited)
        out += u'$' + fileSheetName(*sheet);
    out += u'.';
    // A corner of a whole column writes its column alone (".X" of "[.X:.AA]"),
    // of a whole row its row alone, as other programs write and read them
    // whatever their sheets' size.
    const qsizetype begin = out.size();
    if (!t.wholeRow) {
        if (t.absCol)
            out += u'$';
        out += LumeraDocument::columnLetter(t.col);
    }
    if (!t.wholeColumn) {
        if (t.absRow)
            out += u'$';
        out += QString::number(t.row + 1);
    }
    if (corners)
        corners->push_back(Corner{begin, out.size(), t.col, t.row, t.absCol, t.absRow, !t.wholeRow, !t.wholeColumn});
}

// The index after the quoted text or bracketed reference that starts at
// t[i], or i + 1 for any other character.
qsizetype skipQuoted(QStringView t, qsizetype i) {
    if (t[i] == u'"')
        return stringLiteralEnd(t, i);
    if (t[i] == u'[') {
        const qsizetype close = closingBracket(t, i);
        return close < 0 ? t.size() : close + 1;
    }
    return i + 1;
}

// The separators of the arguments of the call whose "(" is at t[open], and
// its closing parenthesis; none when it is not closed.
struct CallShape {
    std::vector<qsizetype> separators;
    qsizetype close = -1;
};
std::optional<CallShape> callShape(QStringView t, qsizetype open) {
    CallShape shape;
    int depth = 0;
    for (qsizetype j = open; j < t.size();) {
        const QChar c = t[j];
        if (c == u'(' || c == u'{') {
            ++depth;
        } else if ((c == u')' || c == u'}') && --depth == 0) {
            shape.close = j;
            return shape;
        } else if (c == u';' && depth == 1) {
            shape.separators.push_back(j);
        }
        j = skipQuoted(t, j);
    }
    return std::nullopt;
}

bool isRoundingName(QStringView word) {
    return word.compare(u"FLOOR", Qt::CaseInsensitive) == 0 || word.compare(u"CEILING", Qt::CaseInsensitive) == 0;
}

// The arguments of "NAME(...)" when the text is exactly that call; none otherwise.
std::optional<QStringView> argumentsOfCall(QStringView t, QStringView name) {
    if (t.size() <= name.size() + 1 || !t.startsWith(name, Qt::CaseInsensitive) || t[name.size()] != u'(')
        return std::nullopt;
    const auto shape = callShape(t, name.size());
    if (!shape || shape->close != t.size() - 1)
        return std::nullopt;
    return t.mid(name.size() + 1, shape->close - name.size() - 1);
}

// Whether `t` names FLOOR or CEILING in any case. Most formulas name
// neither: told at a glance, in one look, as a search that ignores case
// costs more than the rest of the conversion. (No character outside ASCII
// folds to a letter of either.)
bool mentionsRounding(QStringView t) {
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode() | 0x20;
        const QLatin1StringView word = c == u'f' ? QLatin1StringView("FLOOR")
                                       : c == u'c' ? QLatin1StringView("CEILING")
                                                   : QLatin1StringView();
        // The second letter rules out most before the whole word is compared.
        if (!word.isEmpty() && i + word.size() <= t.size() &&
            (t[i + 1].unicode() | 0x20) == (word[1].unicode() | 0x20) &&
            t.mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The forms the writer gives FLOOR(x;s) and CEILING(x;s) for other programs,
// "IFERROR(COM.MICROSOFT.FLOOR(x;s);FLOOR(x;s;1))", and FLOOR.MATH(x;s) and
// CEILING.MATH(x;s), "IFERROR(FLOOR(x;s);COM.MICROSOFT.FLOOR.MATH(x;s))",
// back in the one call each stands for. None when the formula holds neither.
std::optional<QString> roundingFallbacksCollapsed(QStringView formula) {
    if (!formula.contains(u"IFERROR", Qt::CaseInsensitive))
        return std::nullopt;
    QString t = formula.toString();
    bool changed = false;
    constexpr QStringView space = u"COM.MICROSOFT.";
    const auto calledName = [](QStringView call) { return call.left(std::max<qsizetype>(call.indexOf(u'('), 0)); };
    for (qsizetype i = 0; i < t.size();) {
        if (!isIdentifierStart(t[i])) {
            i = skipQuoted(t, i);
            continue;
        }
        const qsizetype start = i;
        i = identifierEnd(t, i);
        if (i >= t.size() || t[i] != u'(' || QStringView(t).mid(start, i - start).compare(u"IFERROR", Qt::CaseInsensitive) != 0)
            continue;
        const auto shape = callShape(t, i);
        if (!shape || shape->separators.size() != 1)
            continue;
        const qsizetype sep = shape->separators[0];
        const QStringView first = QStringView(t).mid(i + 1, sep - i - 1).trimmed();
        const QStringView second = QStringView(t).mid(sep + 1, shape->close - sep - 1).trimmed();
        QString kept;
        if (first.startsWith(space, Qt::CaseInsensitive)) {
            const QStringView name = calledName(first.mid(space.size()));
            const auto inner = argumentsOfCall(first.mid(space.size()), name);
            const auto withMode = argumentsOfCall(second, name);
            if (isRoundingName(name) && inner && withMode && *withMode == inner->toString() + QStringLiteral(";1"))
                kept = first.toString();
        } else if (second.startsWith(space, Qt::CaseInsensitive)) {
            const QStringView name = calledName(first);
            const QStringView mathName = calledName(second.mid(space.size()));
            const auto inner = argumentsOfCall(first, name);
            const auto math = argumentsOfCall(second.mid(space.size()), mathName);
            if (isRoundingName(name) && mathName.compare(name.toString() + QStringLiteral(".MATH"), Qt::CaseInsensitive) == 0 &&
                inner && math && *inner == *math)
                kept = second.toString();
        }
        if (kept.isEmpty())
            continue;
        t.replace(start, shape->close + 1 - start, kept);
        changed = true;
        i = start; // the arguments may hold the form again
    }
    return changed ? std::optional<QString>(t) : std::nullopt;
}

// Whether `t` is a negative number written as such ("-0.05", "- 1").
bool isNegativeLiteral(QStringView t) {
    const QList<Token> tokens = FormulaTokenizer(t).tokenize();
    return (tokens.size() == 1 && tokens[0].kind == Token::Kind::Number && tokens[0].number < 0) ||
           (tokens.size() == 2 && tokens[0].kind == Token::Kind::Op && tokens[0].text == u"-" &&
            tokens[1].kind == Token::Kind::Number && tokens[1].number > 0);
}

// FLOOR and CEILING of the file form in the engine's functions. With a step
// they are the engine's calls with a mode (none written reads as 0), which
// round as the file form's do for every sign; the mode 1 beside a literal
// negative step, the writer's own form of the engine's call without one,
// is that call. With one argument they are those of the MATH family, which
// round to a whole number as the file form's do. None when the formula calls
// neither.
std::optional<QString> roundingToEngine(QStringView t) {
    struct Edit {
        qsizetype at;
        qsizetype removed;
        QStringView inserted;
    };
    std::vector<Edit> edits;
    for (qsizetype i = 0; i < t.size();) {
        if (!isIdentifierStart(t[i])) {
            i = skipQuoted(t, i);
            continue;
        }
        const qsizetype end = identifierEnd(t, i);
        const QStringView word = t.mid(i, end - i);
        i = end;
        if (i >= t.size() || t[i] != u'(' || !isRoundingName(word))
            continue;
        const auto shape = callShape(t, i);
        if (!shape || shape->separators.size() > 2 || t.mid(i + 1, shape->close - i - 1).trimmed().isEmpty())
            continue;
        if (shape->separators.empty()) {
            edits.push_back({end, 0, u".MATH"});
        } else if (shape->separators.size() == 1) {
            edits.push_back({shape->close, 0, u";0"});
        } else {
            const qsizetype stepAt = shape->separators[0], modeAt = shape->separators[1];
            if (t.mid(modeAt + 1, shape->close - modeAt - 1).trimmed() == u"1" &&
                isNegativeLiteral(t.mid(stepAt + 1, modeAt - stepAt - 1)))
                edits.push_back({modeAt, shape->close - modeAt, {}});
        }
    }
    if (edits.empty())
        return std::nullopt;
    QString out = t.toString();
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
    for (const Edit& e : edits)
        out.replace(e.at, e.removed, e.inserted.toString());
    return out;
}

} // namespace

namespace {

// One corner of an own-sheet reference at s[at]: "$"? letters "$"? digits;
// where its row's digits begin and end, and its row (from 1). Its column is
// read by checked(): the corners of the formula above are the same text.
struct BracketCorner {
    std::size_t lettersBegin = 0;
    std::size_t rowBegin = 0;
    std::size_t end = 0;
    bool absRow = false;
    qint64 row = 0;
};

std::optional<BracketCorner> bracketCorner(std::string_view s, std::size_t at) {
    BracketCorner corner;
    std::size_t i = at;
    if (i < s.size() && s[i] == '$')
        ++i;
    corner.lettersBegin = i;
    while (i < s.size() && s[i] >= 'A' && s[i] <= 'Z')
        ++i;
    if (i == corner.lettersBegin || i - corner.lettersBegin > 3)
        return std::nullopt;
    corner.absRow = i < s.size() && s[i] == '$';
    corner.rowBegin = i + (corner.absRow ? 1 : 0);
    i = corner.rowBegin;
    // Rows are written without leading zeros, so that one row more is one text.
    if (i >= s.size() || s[i] < '1' || s[i] > '9')
        return std::nullopt;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        corner.row = corner.row * 10 + (s[i] - '0');
        if (corner.row > kMaxRows)
            return std::nullopt;
    }
    corner.end = i;
    return corner;
}

// Whether the corner's column is one of the sheet's (rows were checked as read).
bool checked(std::string_view s, const BracketCorner& corner) {
    char16_t letters[3];
    const std::size_t count = corner.rowBegin - (corner.absRow ? 1 : 0) - corner.lettersBegin;
    for (std::size_t k = 0; k < count; ++k)
        letters[k] = char16_t(s[corner.lettersBegin + k]);
    return LumeraDocument::columnIndex(QStringView(letters, qsizetype(count))) >= 0;
}

// The corners of the own-sheet reference whose "[" is s[at] ("[.A1]" or
// "[.A1:.B2]"), and the index after its "]"; none for any other bracket.
struct OwnSheetBracket {
    BracketCorner corners[2];
    int count = 0;
    std::size_t end = 0;
};

std::optional<OwnSheetBracket> ownSheetBracket(std::string_view s, std::size_t at) {
    OwnSheetBracket bracket;
    std::size_t i = at + 1;
    for (;;) {
        if (i >= s.size() || s[i] != '.')
            return std::nullopt;
        const auto corner = bracketCorner(s, i + 1);
        if (!corner)
            return std::nullopt;
        bracket.corners[bracket.count++] = *corner;
        i = corner->end;
        if (i < s.size() && s[i] == ']') {
            bracket.end = i + 1;
            return bracket;
        }
        if (bracket.count == 2 || i >= s.size() || s[i] != ':')
            return std::nullopt;
        ++i;
    }
}

// The index after the string literal whose opening quote is s[at] ("" inside
// stands for a quote); none when it does not end.
std::optional<std::size_t> stringEnd(std::string_view s, std::size_t at) {
    for (std::size_t i = at + 1; i < s.size(); ++i) {
        if (s[i] != '"')
            continue;
        if (i + 1 < s.size() && s[i + 1] == '"')
            ++i;
        else
            return i + 1;
    }
    return std::nullopt;
}

} // namespace

bool readsOneRowBelow(std::string_view above, std::string_view below) {
    // Rounding calls are rewritten before their translation: a text that
    // names one anywhere is left to it.
    const auto mentions = [&above](std::size_t at, std::string_view word) {
        if (above.size() - at < word.size())
            return false;
        for (std::size_t k = 1; k < word.size(); ++k)
            if (char(above[at + k] | 0x20) != word[k])
                return false;
        return true;
    };
    const auto namesRounding = [&](std::size_t at) {
        const char lower = char(above[at] | 0x20);
        return (lower == 'f' && mentions(at, "floor")) || (lower == 'c' && mentions(at, "ceiling"));
    };
    std::size_t i = 0, j = 0;
    while (i < above.size() && j < below.size()) {
        const char c = above[i];
        if (c != below[j])
            return false;
        if (c == '\'')
            return false; // a quoted name: left to the translation
        if (c == '"') {
            const auto end = stringEnd(above, i);
            if (!end || below.substr(j, *end - i) != above.substr(i, *end - i))
                return false;
            for (std::size_t k = i; k < *end; ++k)
                if (namesRounding(k))
                    return false;
            j += *end - i;
            i = *end;
            continue;
        }
        if (c != '[') {
            if (namesRounding(i))
                return false;
            ++i;
            ++j;
            continue;
        }
        const auto a = ownSheetBracket(above, i);
        const auto b = ownSheetBracket(below, j);
        if (!a || !b || a->count != b->count)
            return false;
        std::size_t fromA = i, fromB = j;
        for (int k = 0; k < a->count; ++k) {
            const BracketCorner& x = a->corners[k];
            const BracketCorner& y = b->corners[k];
            // All before the row's digits is the same text; an absolute row
            // stays, a relative one is one more.
            if (above.substr(fromA, x.rowBegin - fromA) != below.substr(fromB, y.rowBegin - fromB) ||
                x.absRow != y.absRow)
                return false;
            if (x.absRow ? above.substr(x.rowBegin, x.end - x.rowBegin) != below.substr(y.rowBegin, y.end - y.rowBegin)
                         : y.row != x.row + 1)
                return false;
            if (!checked(below, y))
                return false;
            fromA = x.end;
            fromB = y.end;
        }
        // The "]" (and nothing else) follows the last corner in both.
        i = a->end;
        j = b->end;
    }
    return i == above.size() && j == below.size();
}

QString toEngine(QStringView formula) {
    // Both forms of rounding call FLOOR or CEILING; what is collapsed is a
    // part of the formula.
    const bool rounds = mentionsRounding(formula);
    const std::optional<QString> collapsed = rounds ? roundingFallbacksCollapsed(formula) : std::nullopt;
    const QStringView plain = collapsed ? QStringView(*collapsed) : formula;
    const std::optional<QString> rounded = rounds ? roundingToEngine(plain) : std::nullopt;
    const QStringView t = rounded ? QStringView(*rounded) : plain;
    EngineText out(t.size());
    int braceDepth = 0;
    qsizetype i = 0;
    std::vector<qsizetype> defaulted; // the ")" of calls whose default argument is written out, ascending
    while (i < t.size()) {
        const QChar c = t[i];
        if (!defaulted.empty() && defaulted.front() == i) {
            out += QStringLiteral(",TRUE");
            defaulted.erase(defaulted.begin());
        }
        if (c == u'"') {
            i = copyStringLiteral(t, i, out);
        } else if (c == u'[') {
            const qsizetype close = closingBracket(t, i);
            if (close < 0) {
                out += t.mid(i);
                break;
            }
            const QStringView inner = t.mid(i + 1, close - i - 1);
            if (appendOwnSheetBracket(inner, out)) {
                i = close + 1;
                continue;
            }
            if (const auto ref = bracketToEngine(inner))
                out += *ref;
            else if (const auto areas = bracketAreasToEngine(inner))
                out += *areas;
            else if (inner.contains(u"#REF!"))
                out += QStringLiteral("#REF!");
            else
                out += t.mid(i, close - i + 1);
            i = close + 1;
        } else if (const qsizetype error = c == u'#' ? errorLiteralLength(t, i) : 0) {
            out += t.mid(i, error);
            i += error;
        } else if (c == u'!') {
            // The intersection of the operands on either side, which the
            // engine writes as a blank between them.
            out += u' ';
            ++i;
        } else if (c == u'\'' && quotedSheetNameEnd(t, i) > 0) {
            // 'My Sheet'.NAME: a name of that sheet.
            const qsizetype dot = quotedSheetNameEnd(t, i);
            out += t.mid(i, dot - i);
            out += u'!';
            i = dot + 1;
        } else if (isIdentifierStart(c)) {
            const qsizetype end = identifierEnd(t, i);
            QStringView word = t.mid(i, end - i);
            i = end;
            // A name LET or LAMBDA binds, as the XLSX form marks it.
            if (word.size() > 6 && word.startsWith(u"_xlpm.", Qt::CaseInsensitive))
                word = word.mid(6);
            const bool called = i < t.size() && t[i] == u'(';
            const bool boolWord = isBoolWord(word);
            if (called && keepsPlainName(word)) {
                out += word;
            } else if (called) {
                const auto [engineName, renamed] = engineFunctionName(word);
                out += engineName;
                if (renamed && renamed->defaultedArguments > 0) {
                    const auto shape = callShape(t, i);
                    if (shape && qsizetype(shape->separators.size()) + 1 == renamed->defaultedArguments)
                        defaulted.insert(std::upper_bound(defaulted.begin(), defaulted.end(), shape->close),
                                         shape->close);
                }
            } else {
                // A bare word is a name: the file form brackets every reference.
                out += boolWord ? word.toString() : nameToEngine(word);
            }
            if (boolWord) {
                const qsizetype callEnd = emptyCallEnd(t, i);
                if (callEnd >= 0)
                    i = callEnd;
            }
        } else {
            if (c == u'{')
                ++braceDepth;
            else if (c == u'}' && braceDepth > 0)
                --braceDepth;
            if (c == u';')
                out += u',';
            else if (c == u'|' && braceDepth > 0)
                out += u';';
            else
                out += c;
            ++i;
            // What follows as written, up to the next character of meaning, is copied at once.
            const qsizetype stop = defaulted.empty() ? t.size() : std::min(t.size(), defaulted.front());
            qsizetype plainEnd = i;
            while (plainEnd < stop && passesAsWritten(t[plainEnd].unicode()))
                ++plainEnd;
            out += t.mid(i, plainEnd - i);
            i = plainEnd;
        }
    }
    // Unions ("[.A1:.A3]~[.C1]") in the engine's form, "(A1:A3,C1)".
    QString text = out.take();
    return text.contains(u'~') ? XlsxFormulaText::withUnions(text) : text;
}

namespace {

// "'address'#" at the start of `s`: the address and the length of the prefix.
std::optional<std::pair<QString, qsizetype>> documentPrefix(QStringView s) {
    if (!s.startsWith(u'\''))
        return std::nullopt;
    const auto address = quotedName(s, 0);
    if (!address || address->first.isEmpty() || address->second >= s.size() || s[address->second] != u'#')
        return std::nullopt;
    return std::pair(address->first, address->second + 1);
}

// other := document part (':' document? part)?, where document := "'" address
// "'#": the reference in the engine's form, the sheet named as the book's.
std::optional<QString> otherDocumentToEngine(QStringView inner,
                                             const std::function<int(const QString&)>& bookOf) {
    const auto document = documentPrefix(inner);
    const std::optional<qsizetype> found = rangeColon(inner);
    if (!document || !found)
        return std::nullopt;
    const qsizetype colon = *found;
    const qsizetype firstEnd = colon < 0 ? inner.size() : colon;
    const auto first = parseBracketPart(inner.mid(document->second, firstEnd - document->second));
    if (!first || !first->sheet)
        return std::nullopt;
    std::optional<BracketPart> second;
    if (colon >= 0) {
        QStringView rest = inner.mid(colon + 1);
        if (const auto again = documentPrefix(rest)) {
            if (again->first != document->first)
                return std::nullopt;
            rest = rest.mid(again->second);
        }
        second = parseBracketPart(rest);
        if (!second || (second->sheet && second->sheet->compare(*first->sheet, Qt::CaseInsensitive) != 0))
            return std::nullopt;
    }
    const int book = bookOf(document->first);
    if (book < 1)
        return std::nullopt;
    QString out = FormulaAdjuster::quotedSheetName(ExternalBook::qualified(book, *first->sheet)) + u'!' + first->cell;
    if (second)
        out += u':' + second->cell;
    return out;
}

} // namespace

std::optional<QString> otherDocumentsToEngine(QStringView t, const std::function<int(const QString&)>& bookOf) {
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < t.size();) {
        if (t[i] != u'[' || i + 1 >= t.size() || t[i + 1] != u'\'') {
            i = t[i] == u'"' ? skipQuoted(t, i) : i + 1;
            continue;
        }
        const qsizetype close = closingBracket(t, i);
        if (close < 0)
            break;
        if (const auto reference = otherDocumentToEngine(t.mid(i + 1, close - i - 1), bookOf)) {
            out += t.mid(copied, i - copied);
            out += *reference;
            copied = close + 1;
        }
        i = close + 1;
    }
    if (copied == 0)
        return std::nullopt;
    out += t.mid(copied);
    return out;
}

namespace {

// FLOOR(x,s) and CEILING(x,s) in forms both other programs compute as the
// engine does, for numbers and steps of either sign. The file form's own
// functions round a negative number like the engine with the mode 1, but
// refuse a number and a step of different signs; LibreOffice computes the
// engine's rounding under COM.MICROSOFT.FLOOR, which Gnumeric lacks: there
// the IFERROR falls back to the mode form, which it reads as its own FLOOR.
// A literal negative step takes the mode form alone, exact in both.
// FLOOR.MATH(x) is the file form's FLOOR(x) exactly; with a step (and a
// mode) it is the file form's FLOOR wherever that gives a number (the signs
// agree), and LibreOffice's COM.MICROSOFT.FLOOR.MATH where it refuses; the
// same holds for CEILING. None when the formula holds none of these calls.
std::optional<QString> roundingForFile(QStringView t) {
    if (!t.contains(u"FLOOR", Qt::CaseInsensitive) && !t.contains(u"CEILING", Qt::CaseInsensitive))
        return std::nullopt;
    const QList<Token> tokens = FormulaTokenizer(t).tokenize();
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        const Token& name = tokens[i];
        const bool plain = name.text == u"FLOOR" || name.text == u"CEILING";
        const bool math = name.text == u"FLOOR.MATH" || name.text == u"CEILING.MATH";
        if (name.kind != Token::Kind::FunctionName || (!plain && !math) || tokens[i + 1].kind != Token::Kind::LParen ||
            tokens[i + 1].begin != name.end)
            continue;
        std::vector<qsizetype> commas;
        qsizetype close = -1;
        int depth = 0;
        for (qsizetype j = i + 1; j < tokens.size() && close < 0; ++j) {
            const Token::Kind k = tokens[j].kind;
            if (k == Token::Kind::LParen || k == Token::Kind::LBrace)
                ++depth;
            else if ((k == Token::Kind::RParen || k == Token::Kind::RBrace) && --depth == 0)
                close = j;
            else if (k == Token::Kind::Comma && depth == 1)
                commas.push_back(j);
        }
        if (close < 0 || (plain && commas.size() != 1) || (math && commas.size() > 2))
            continue;
        // The arguments, each in this form itself, joined again.
        QStringList arguments;
        qsizetype from = tokens[i + 1].end;
        commas.push_back(close);
        for (const qsizetype comma : commas) {
            const QStringView argument = t.mid(from, tokens[comma].begin - from);
            arguments.append(roundingForFile(argument).value_or(argument.toString()));
            from = tokens[comma].end;
        }
        const QString joined = arguments.join(u',');
        const QString called = t.mid(name.begin, name.end - name.begin).toString();
        out += t.mid(copied, name.begin - copied);
        copied = tokens[close].end;
        i = close;
        if (math) {
            const QString fileName = called.chopped(5); // without ".MATH"
            if (arguments.size() == 1)
                out += fileName + u'(' + joined + u')';
            else
                out += QStringLiteral("IFERROR(") + fileName + u'(' + joined + QStringLiteral("),") + called + u'(' +
                       joined + QStringLiteral("))");
            continue;
        }
        const QString withMode = called + u'(' + joined + QStringLiteral(",1)");
        if (isNegativeLiteral(arguments[1]))
            out += withMode;
        else
            out += QStringLiteral("IFERROR(COM.MICROSOFT.") + called + u'(' + joined + QStringLiteral("),") + withMode +
                   u')';
    }
    if (copied == 0)
        return std::nullopt;
    out += t.mid(copied);
    return out;
}

} // namespace

std::optional<std::pair<QString, QString>> otherDocumentTable(QStringView tableName) {
    const auto document = documentPrefix(tableName);
    if (!document)
        return std::nullopt;
    QStringView sheet = tableName.mid(document->second);
    if (sheet.startsWith(u'$'))
        sheet = sheet.mid(1);
    if (sheet.startsWith(u'\'')) {
        const auto quoted = quotedName(sheet, 0);
        if (!quoted || quoted->second != sheet.size())
            return std::nullopt;
        return std::pair(document->first, quoted->first);
    }
    if (sheet.isEmpty())
        return std::nullopt;
    return std::pair(document->first, sheet.toString());
}

QString fromEngine(QStringView formula) {
    return fromEngine(formula, nullptr);
}

namespace {
constexpr QStringView kUnparsedCall = u"ORG.GNUMERIC.ERROR(";
}

QString unparsedFromEngine(QStringView text) {
    if (text.startsWith(u'='))
        text = text.mid(1);
    QString out = kUnparsedCall.toString() + u'"';
    for (QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    return out + QStringLiteral("\")");
}

bool mayBeUnparsed(std::string_view formula) {
    constexpr std::string_view call = "ORG.GNUMERIC.ERROR(";
    return formula.size() > call.size() &&
           QLatin1StringView(formula.data(), qsizetype(call.size())).compare(QLatin1StringView(call.data(), qsizetype(call.size())), Qt::CaseInsensitive) == 0;
}

std::optional<QString> unparsedToEngine(QStringView formula) {
    // The call alone, its one argument a string literal.
    if (!formula.startsWith(kUnparsedCall, Qt::CaseInsensitive) || !formula.endsWith(QStringLiteral("\")")))
        return std::nullopt;
    const qsizetype open = kUnparsedCall.size();
    if (formula.size() < open + 3 || formula[open] != u'"' || stringLiteralEnd(formula, open) != formula.size() - 1)
        return std::nullopt;
    QString text = formula.mid(open + 1, formula.size() - open - 3).toString();
    text.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return text;
}

QString fromEngine(QStringView formula, std::vector<Corner>* corners) {
    const std::optional<QString> rounded = roundingForFile(formula);
    const QStringView t = rounded ? QStringView(*rounded) : formula;
    const QList<Token> tokens = FormulaTokenizer(t).tokenize();
    QString out;
    out.reserve(t.size() + t.size() / 2);
    int braceDepth = 0;
    qsizetype pos = 0;
    // Text between tokens (blanks, braces, what the tokenizer skips) is kept;
    // inside an inline array ";" separates rows.
    auto copyUntil = [&](qsizetype end) {
        for (; pos < end; ++pos) {
            const QChar c = t[pos];
            if (c == u'{')
                ++braceDepth;
            else if (c == u'}' && braceDepth > 0)
                --braceDepth;
            out += c == u';' && braceDepth > 0 ? QChar(u'|') : c;
        }
    };
    const Token* last = nullptr; // the token written last (of a range, its last corner)
    // What each open parenthesis or brace opened: a call's arguments are
    // separated by ";", the areas of a union (a comma in parentheses of
    // their own, or at the top level) by "~".
    enum class Opened : quint8 { Call, Group, Array };
    std::vector<Opened> opened;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        switch (token.kind) {
        case Token::Kind::LParen:
            opened.push_back(last && last->kind == Token::Kind::FunctionName && last->end == token.begin
                                 ? Opened::Call
                                 : Opened::Group);
            break;
        case Token::Kind::LBrace:
            opened.push_back(Opened::Array);
            break;
        case Token::Kind::RParen:
        case Token::Kind::RBrace:
            if (!opened.empty())
                opened.pop_back();
            break;
        default:
            break;
        }
        copyUntil(token.begin);
        qsizetype end = token.end;
        switch (token.kind) {
        case Token::Kind::CellRef:
        case Token::Kind::SheetCellRef: {
            out += u'[';
            appendFileRefPart(out, token, std::nullopt, corners);
            const bool range = i + 2 < tokens.size() && tokens[i + 1].kind == Token::Kind::Colon &&
                               tokens[i + 1].begin == token.end && tokens[i + 2].isReference() &&
                               tokens[i + 2].begin == tokens[i + 1].end;
            if (!token.lastSheet.isEmpty()) {
                // A range of sheets: its first corner on the first sheet, its
                // last on the last ("[$Jan.B5:$Mar.C6]").
                Token last = range ? tokens[i + 2] : token;
                last.kind = Token::Kind::SheetCellRef;
                last.text = token.lastSheet;
                out += u':';
                appendFileRefPart(out, last, std::nullopt, corners);
            } else if (range) {
                out += u':';
                appendFileRefPart(out, tokens[i + 2], sheetOf(token), corners);
            }
            if (range) {
                end = tokens[i + 2].end;
                i += 2;
            }
            out += u']';
            break;
        }
        case Token::Kind::Intersect: // blanks between two operands
            out += u'!';
            break;
        case Token::Kind::RefError:
            // A deleted reference, in the form other programs write and read.
            out += token.end - token.begin > 5 ? QStringLiteral("[#REF!]") : QStringLiteral("#REF!");
            break;
        case Token::Kind::Comma:
            out += opened.empty() || opened.back() == Opened::Group ? u'~' : u';';
            break;
        case Token::Kind::Semicolon: // between the rows of an array constant
            out += u'|';
            break;
        case Token::Kind::Bool:
            // A constant of an inline array is written bare: LibreOffice
            // reads a call there as #N/A.
            if (!opened.empty() && opened.back() == Opened::Array)
                out += token.boolean ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            else
                out += token.boolean ? QStringLiteral("TRUE()") : QStringLiteral("FALSE()");
            break;
        case Token::Kind::FunctionName: {
            // A function under the file form's name for it, whether the
            // engine has it or not.
            if (token.end < t.size() && t[token.end] == u'(') {
                if (const auto fileName = fileFunctionName(token.text)) {
                    out += *fileName;
                    break;
                }
            }
            // A sheet's name "Sheet2!NAME" is "Sheet2.NAME" in the file form.
            QString written = t.mid(token.begin, token.end - token.begin).toString();
            if (token.text.contains(u'!'))
                written[written.lastIndexOf(u'!')] = u'.';
            if (token.end >= t.size() || t[token.end] != u'(') {
                const qsizetype dot = written.lastIndexOf(u'.') + 1;
                written = written.left(dot) + nameFromEngine(QStringView(written).mid(dot));
            }
            out += written;
            break;
        }
        default:
            out += t.mid(token.begin, token.end - token.begin);
            break;
        }
        pos = end;
        last = &tokens[i];
    }
    copyUntil(t.size());
    return out;
}

namespace {

// Whether the text is one of the engine's cells past the 1,024 columns of the
// narrowest sheets the file form is written for: there it is a name, within
// them a cell (older files write "A1+1" without brackets).
bool isFarCell(QStringView text) {
    constexpr int kFileColumns = 1024;
    const auto cell = FormulaTokenizer::parseCellRef(text);
    return cell && cell->col >= kFileColumns;
}

} // namespace

QString nameToEngine(QStringView fileName) {
    return isFarCell(fileName) ? u'_' + fileName.toString() : fileName.toString();
}

QString nameFromEngine(QStringView engineName) {
    if (engineName.startsWith(u'_') && isFarCell(engineName.mid(1)))
        return engineName.mid(1).toString();
    return engineName.toString();
}

std::optional<QString> standardErrorOf(QStringView text) {
    if (text.size() != 7 || !text.startsWith(u"Err:"))
        return std::nullopt;
    bool ok = false;
    const int code = text.sliced(4).toInt(&ok);
    if (!ok || code < 501 || code > 540)
        return std::nullopt;
    switch (code) {
    case 502: // invalid argument
    case 503: // invalid floating-point operation
    case 523: // no convergence
        return QStringLiteral("#NUM!");
    case 524: // invalid reference
        return QStringLiteral("#REF!");
    case 525: // invalid name
        return QStringLiteral("#NAME?");
    case 532: // division by zero
        return QStringLiteral("#DIV/0!");
    default: // syntax, parameter list and internal errors
        return QStringLiteral("#VALUE!");
    }
}

} // namespace OpenFormula
