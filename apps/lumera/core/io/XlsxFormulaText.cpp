/*
 * Rewrites a formula into the form stored in the file: without the leading "=", with newer
 * functions prefixed and with renamed sheets under their new names. toFile() makes one pass from
 * left to right: the character at i chooses the kind of token, j runs to its end, the token is
 * written out and i moves to j. Strings, bracketed references and error literals are copied as
 * whole tokens, so that words inside them are not taken for functions or sheets. prefixFor()
 * settles the prefix from a fixed set of names, and XlsxSheetNames settles the sheets.
 */
#include "XlsxFormulaText.h"

#include <QHash>
#include <QSet>

namespace XlsxFormulaText {

namespace {

// Functions newer than the file format's first edition: other programs read
// them only under the "_xlfn." prefix (FILTER and SORT under "_xlfn._xlws.").
const QSet<QString>& newerFunctions() {
    // Filled on the first call and only read afterwards; C++ runs the initializer of a local
    // static once even when several threads arrive together.
    static const QSet<QString> names = [] {
        const char* list[] = {
            "ACOT",
            "ACOTH",
            "AGGREGATE",
            "ARABIC",
            "ARRAYTOTEXT",
            "BASE",
            "BETA.DIST",
            "BETA.INV",
            "BINOM.DIST",
            "BINOM.DIST.RANGE",
            "BINOM.INV",
            "BITAND",
            "BITLSHIFT",
            "BITOR",
            "BITRSHIFT",
            "BITXOR",
            "BYCOL",
            "BYROW",
            "CEILING.MATH",
            "CEILING.PRECISE",
            "CHISQ.DIST",
            "CHISQ.DIST.RT",
            "CHISQ.INV",
            "CHISQ.INV.RT",
            "CHISQ.TEST",
            "CHOOSECOLS",
            "CHOOSEROWS",
            "COMBINA",
            "CONCAT",
            "CONFIDENCE.NORM",
            "CONFIDENCE.T",
            "COT",
            "COTH",
            "COVARIANCE.P",
            "COVARIANCE.S",
            "CSC",
            "CSCH",
            "DAYS",
            "DECIMAL",
            "DROP",
            "ERF.PRECISE",
            "ERFC.PRECISE",
            "EXPAND",
            "EXPON.DIST",
            "F.DIST",
            "F.DIST.RT",
            "F.INV",
            "F.INV.RT",
            "F.TEST",
            "FIELDVALUE",
            "FILTERXML",
            "FLOOR.MATH",
            "FLOOR.PRECISE",
            "FORECAST.ETS",
            "FORECAST.ETS.CONFINT",
            "FORECAST.ETS.SEASONALITY",
            "FORECAST.ETS.STAT",
            "FORECAST.LINEAR",
            "FORMULATEXT",
            "GAMMA",
            "GAMMA.DIST",
            "GAMMA.INV",
            "GAMMALN.PRECISE",
            "GAUSS",
            "HSTACK",
            "HYPGEOM.DIST",
            "IFNA",
            "IFS",
            "IMCOSH",
            "IMCOT",
            "IMCSC",
            "IMCSCH",
            "IMSEC",
            "IMSECH",
            "IMSINH",
            "IMTAN",
            "ISFORMULA",
            "ISOMITTED",
            "ISOWEEKNUM",
            "LAMBDA",
            "LET",
            "LOGNORM.DIST",
            "LOGNORM.INV",
            "MAKEARRAY",
            "MAP",
            "MAXIFS",
            "MINIFS",
            "MODE.MULT",
            "MODE.SNGL",
            "MUNIT",
            "NEGBINOM.DIST",
            "NETWORKDAYS.INTL",
            "NORM.DIST",
            "NORM.INV",
            "NORM.S.DIST",
            "NORM.S.INV",
            "NUMBERVALUE",
            "PDURATION",
            "PERCENTILE.EXC",
            "PERCENTILE.INC",
            "PERCENTRANK.EXC",
            "PERCENTRANK.INC",
            "PERMUTATIONA",
            "PHI",
            "POISSON.DIST",
            "QUARTILE.EXC",
            "QUARTILE.INC",
            "RANDARRAY",
            "RANK.AVG",
            "RANK.EQ",
            "REDUCE",
            "RRI",
            "SCAN",
            "SEC",
            "SECH",
            "SEQUENCE",
            "SHEET",
            "SHEETS",
            "SINGLE",
            "SKEW.P",
            "SORTBY",
            "STDEV.P",
            "STDEV.S",
            "SWITCH",
            "T.DIST",
            "T.DIST.2T",
            "T.DIST.RT",
            "T.INV",
            "T.INV.2T",
            "T.TEST",
            "TAKE",
            "TEXTAFTER",
            "TEXTBEFORE",
            "TEXTJOIN",
            "TEXTSPLIT",
            "TOCOL",
            "TOROW",
            "UNICHAR",
            "UNICODE",
            "UNIQUE",
            "VALUETOTEXT",
            "VAR.P",
            "VAR.S",
            "VSTACK",
            "WEIBULL.DIST",
            "WORKDAY.INTL",
            "WRAPCOLS",
            "WRAPROWS",
            "XLOOKUP",
            "XMATCH",
            "XOR",
            "Z.TEST",
        };
        QSet<QString> set;
        for (const char* n : list)
            set.insert(QString::fromLatin1(n));
        return set;
    }();
    return names;
}

// A digit or a dot cannot begin a name, though isNameChar() lets both continue one. Text starting
// with a digit goes to the number branch of toFile() instead.
bool isNameStart(QChar c) {
    return c.isLetter() || c == u'_' || c == u'\\';
}

// The dot belongs to names, so that STDEV.S or FORECAST.ETS.STAT is read as one token and found in
// the set.
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\';
}

} // namespace

// The name must be in upper case already, since the comparison is exact. FILTER and SORT are not
// in the set and get their longer prefix here. nullptr means the name is written without a prefix;
// the other results are literals, which the caller does not free.
const char* prefixFor(QStringView upperName) {
    if (upperName == u"FILTER" || upperName == u"SORT")
        return "_xlfn._xlws.";
    return newerFunctions().contains(upperName.toString()) ? "_xlfn." : nullptr;
}

// For example "=ifna(A1,0)" becomes "_xlfn.ifna(A1,0)": the name is looked up in upper case but
// written as typed.
QString toFile(QStringView formula, const XlsxSheetNames& names) {
    if (formula.startsWith(u'='))
        formula = formula.mid(1);
    QString out;
    out.reserve(formula.size() + 8);
    const qsizetype n = formula.size();
    qsizetype i = 0;
    // Every branch must leave i at least one character further on, or the loop would not end.
    while (i < n) {
        const QChar c = formula[i];
        if (c == u'"') {
            // string literal, "" inside
            qsizetype j = i + 1;
            while (j < n) {
                if (formula[j] == u'"') {
                    // A doubled quote stands for a quote inside the string, so both are skipped
                    // and the string goes on. One that is never closed runs to the end of the
                    // formula and is copied as it is.
                    if (j + 1 < n && formula[j + 1] == u'"') {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            out += formula.mid(i, j - i);
            i = j;
        } else if (c == u'\'') {
            // quoted sheet name, '' inside
            QString name;
            // `name` gathers the sheet name without its quoting, 'It''s' giving It's, because the
            // lookup needs the plain name.
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (formula[j] == u'\'') {
                    if (j + 1 < n && formula[j + 1] == u'\'') {
                        name += u'\'';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                name += formula[j++];
            }
            std::optional<QString> renamed;
            // Quoted text is a sheet name only when it is closed and "!" follows. The "!" is not
            // consumed here; the last branch copies it on the next turn.
            if (closed && j < n && formula[j] == u'!')
                renamed = names.renamed(name);
            // Without a new name the original characters are copied, doubled quotes included,
            // rather than being rebuilt from `name`.
            out += renamed ? XlsxSheetNames::quoted(*renamed) : formula.mid(i, j - i).toString();
            i = j;
        } else if (c == u'[') {
            // structured reference: copied whole, nested brackets included
            int depth = 0;
            // Begins on the opening bracket so that it is counted. In [[#All],[Qty]] the depth
            // goes 1, 2, 1, 2, 1, 0, and the copy ends at the last bracket; stopping at the first
            // "]" would expose the rest to the other branches.
            qsizetype j = i;
            while (j < n) {
                if (formula[j] == u'[')
                    ++depth;
                else if (formula[j] == u']' && --depth == 0) {
                    ++j;
                    break;
                }
                ++j;
            }
            out += formula.mid(i, j - i);
            i = j;
        } else if (c == u'#') {
            // error literal such as #REF! or #N/A
            qsizetype j = i + 1;
            // The slash is needed for #N/A and, with the digit, for #DIV/0!. The closing "!" or
            // "?" is taken just below, so the literal leaves in one piece.
            while (j < n && (formula[j].isLetterOrNumber() || formula[j] == u'/' || formula[j] == u'_'))
                ++j;
            if (j < n && (formula[j] == u'!' || formula[j] == u'?'))
                ++j;
            out += formula.mid(i, j - i);
            i = j;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && formula[i + 1].isDigit())) {
            qsizetype j = i;
            while (j < n && (formula[j].isDigit() || formula[j] == u'.'))
                ++j;
            if (j < n && (formula[j] == u'e' || formula[j] == u'E')) {
                // The exponent is accepted only if a digit follows the optional sign: 1E+5 is one
                // number. Otherwise j stays before the "e", so that the sign in 1e+A1 remains an
                // operator.
                qsizetype k = j + 1;
                if (k < n && (formula[k] == u'+' || formula[k] == u'-'))
                    ++k;
                if (k < n && formula[k].isDigit()) {
                    j = k;
                    while (j < n && formula[j].isDigit())
                        ++j;
                }
            }
            // digits followed by name characters and "!" form a sheet name
            if (j < n && isNameChar(formula[j]))
                while (j < n && isNameChar(formula[j]))
                    ++j;
            // The token may be a number or a sheet name such as 2024 or 2024Q1; it is looked up as
            // a sheet only when "!" comes next.
            const QStringView token = formula.mid(i, j - i);
            std::optional<QString> renamed;
            if (j < n && formula[j] == u'!')
                renamed = names.renamed(token.toString());
            out += renamed ? XlsxSheetNames::quoted(*renamed) : token.toString();
            i = j;
        } else if (isNameStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(formula[j]))
                ++j;
            const QStringView token = formula.mid(i, j - i);
            // The character after the name decides what it is: "!" makes it a sheet and "(" a
            // function. A new sheet name is written through quoted(), as it may need quotes the
            // old one did without.
            if (j < n && formula[j] == u'!') {
                const std::optional<QString> renamed = names.renamed(token.toString());
                out += renamed ? XlsxSheetNames::quoted(*renamed) : token.toString();
            } else if (j < n && formula[j] == u'(') {
                // A name that already has its prefix, such as _xlfn.IFNA, is read as one token, is
                // not in the set and so is not prefixed twice.
                const QString upper = token.toString().toUpper();
                if (const char* prefix = prefixFor(upper))
                    out += QLatin1String(prefix);
                out += token;
            } else {
                // Cell references, defined names and words such as TRUE pass unchanged.
                out += token;
            }
            i = j;
        } else {
            // Operators, separators, blanks, "$" and the "!" after a sheet name are copied one at
            // a time.
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace XlsxFormulaText
