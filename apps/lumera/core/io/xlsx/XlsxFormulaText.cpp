#include "io/xlsx/XlsxFormulaText.h"

#include "formula/FormulaAdjuster.h"
#include "formula/FormulaTokenizer.h"

#include <QSet>

#include <algorithm>

namespace XlsxFormulaText {

namespace {

// Functions newer than the file format's first edition: other programs read
// them only under the "_xlfn." prefix (FILTER and SORT under "_xlfn._xlws.").
// The hyperbolic and other complex functions of IM and the .INTL working-day
// functions are not among them: written so, other programs show #NAME?.
const QSet<QString>& newerFunctions() {
    static const QSet<QString> names = [] {
        const char* list[] = {
            "ACOT",
            "ACOTH",
            "AGGREGATE",
            "ANCHORARRAY",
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
            "ENCODEURL",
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
            "GROUPBY",
            "HSTACK",
            "HYPGEOM.DIST",
            "IFNA",
            "IFS",
            "IMAGE",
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
            "NORM.DIST",
            "NORM.INV",
            "NORM.S.DIST",
            "NORM.S.INV",
            "NUMBERVALUE",
            "PDURATION",
            "PERCENTILE.EXC",
            "PERCENTILE.INC",
            "PERCENTOF",
            "PERCENTRANK.EXC",
            "PERCENTRANK.INC",
            "PERMUTATIONA",
            "PHI",
            "PIVOTBY",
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
            "STOCKHISTORY",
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
            "TRIMRANGE",
            "UNICHAR",
            "UNICODE",
            "UNIQUE",
            "VALUETOTEXT",
            "VAR.P",
            "VAR.S",
            "VSTACK",
            "WEBSERVICE",
            "WEIBULL.DIST",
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

// LibreOffice's own functions it writes in this format under the prefix, in
// their namespace (ORG.OPENOFFICE.EASTERSUNDAY); those of its date add-in it
// writes and reads without one.
bool isPrefixedOtherProgramFunction(QStringView upperName) {
    constexpr QStringView spaces[] = {u"ORG.OPENOFFICE.", u"ORG.LIBREOFFICE."};
    constexpr QStringView addIn[] = {u"DAYSINMONTH", u"DAYSINYEAR", u"ISLEAPYEAR", u"MONTHS",
                                     u"ROT13",       u"WEEKS",      u"WEEKSINYEAR", u"YEARS"};
    for (QStringView space : spaces)
        if (upperName.size() > space.size() && upperName.startsWith(space))
            return std::find(std::begin(addIn), std::end(addIn), upperName.mid(space.size())) == std::end(addIn);
    return false;
}

} // namespace

const char* prefixFor(QStringView upperName) {
    if (upperName == u"FILTER" || upperName == u"SORT")
        return "_xlfn._xlws.";
    return newerFunctions().contains(upperName.toString()) || isPrefixedOtherProgramFunction(upperName) ? "_xlfn."
                                                                                                           : nullptr;
}

// Each run of references joined by "~" is one union.
QString withUnions(QStringView formula) {
    if (!formula.contains(u'~'))
        return formula.toString();
    QList<Token> tokens = FormulaTokenizer(formula).tokenize();
    // The engine knows no "~": it stands between tokens, as the gap read below.
    tokens.removeIf([&](const Token& t) {
        return t.kind == Token::Kind::Invalid && formula.mid(t.begin, t.end - t.begin) == u"~";
    });
    const auto operand = [&](qsizetype i) {
        const Token::Kind k = tokens[i].kind;
        return tokens[i].isReference() || k == Token::Kind::Colon || k == Token::Kind::FunctionName ||
               k == Token::Kind::RefError;
    };
    // The text between token i and the next: blanks, or "~" with blanks.
    const auto gapIsUnion = [&](qsizetype i) {
        const QStringView gap = formula.mid(tokens[i].end, tokens[i + 1].begin - tokens[i].end).trimmed();
        return gap == u"~";
    };
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        if (!operand(i) || !gapIsUnion(i) || !operand(i + 1))
            continue;
        // A union from the operand that ends at token i: back to its first token.
        qsizetype first = i;
        while (first > 0 && operand(first - 1) && tokens[first - 1].end == tokens[first].begin)
            --first;
        out += formula.mid(copied, tokens[first].begin - copied);
        qsizetype last = i + 1;
        QString areas = formula.mid(tokens[first].begin, tokens[i].end - tokens[first].begin).toString();
        areas += u',';
        qsizetype from = tokens[i + 1].begin;
        for (;;) {
            while (last + 1 < tokens.size() && operand(last + 1) && tokens[last + 1].begin == tokens[last].end)
                ++last;
            areas += formula.mid(from, tokens[last].end - from);
            if (last + 1 < tokens.size() && gapIsUnion(last) && operand(last + 1)) {
                areas += u',';
                from = tokens[last + 1].begin;
                ++last;
                continue;
            }
            break;
        }
        // Parentheses of its own already around it ("SUM((A1~B1))") hold it as they are.
        const bool enclosed = first > 0 && tokens[first - 1].kind == Token::Kind::LParen &&
                              !(first > 1 && tokens[first - 2].kind == Token::Kind::FunctionName &&
                                tokens[first - 2].end == tokens[first - 1].begin) &&
                              last + 1 < tokens.size() && tokens[last + 1].kind == Token::Kind::RParen;
        out += enclosed ? areas : u'(' + areas + u')';
        copied = tokens[last].end;
        i = last;
    }
    if (copied == 0)
        return formula.toString();
    out += formula.mid(copied);
    return out;
}

namespace {

// Whether a sheet qualifier written without quotes starts with a digit:
// the run of name characters before a "!" does.
bool hasDigitSheetName(QStringView formula) {
    for (qsizetype bang = formula.indexOf(u'!'); bang > 0; bang = formula.indexOf(u'!', bang + 1)) {
        qsizetype i = bang;
        while (i > 0 && (formula[i - 1].isLetterOrNumber() || formula[i - 1] == u'_' || formula[i - 1] == u'.'))
            --i;
        if (i < bang && formula[i].isDigit() && (i == 0 || (formula[i - 1] != u'\'' && formula[i - 1] != u']')))
            return true;
    }
    return false;
}

// The token closing the call whose "(" is tokens[open], and whether the call
// holds exactly one argument (something, and no "," outside nested calls and
// array constants); none when the call is not closed.
std::optional<std::pair<qsizetype, bool>> callEnd(const QList<Token>& tokens, qsizetype open) {
    int depth = 0;
    bool comma = false;
    for (qsizetype i = open; i < tokens.size(); ++i) {
        switch (tokens[i].kind) {
        case Token::Kind::LParen:
        case Token::Kind::LBrace:
            ++depth;
            break;
        case Token::Kind::RParen:
        case Token::Kind::RBrace:
            if (--depth == 0)
                return std::pair(i, !comma && i > open + 1);
            break;
        case Token::Kind::Comma:
            comma = comma || depth == 1;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

// The comma before the mode of FLOOR or CEILING called at `k` with three
// arguments (the OpenDocument form), and whether that mode is the literal 1;
// none for any other call.
struct RoundingMode {
    qsizetype comma;
    bool one;
};
std::optional<RoundingMode> roundingMode(const QList<Token>& tokens, qsizetype k) {
    const QString& name = tokens[k].text;
    if (name.compare(u"FLOOR", Qt::CaseInsensitive) != 0 && name.compare(u"CEILING", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    int depth = 0;
    QList<qsizetype> commas;
    for (qsizetype i = k + 1; i < tokens.size(); ++i) {
        const Token::Kind kind = tokens[i].kind;
        if (kind == Token::Kind::LParen || kind == Token::Kind::LBrace) {
            ++depth;
        } else if ((kind == Token::Kind::RParen || kind == Token::Kind::RBrace) && --depth == 0) {
            if (commas.size() != 2)
                return std::nullopt;
            const qsizetype c = commas[1];
            const bool one = i == c + 2 && tokens[c + 1].kind == Token::Kind::Number && tokens[c + 1].number == 1;
            return RoundingMode{c, one};
        } else if (kind == Token::Kind::Comma && depth == 1) {
            commas.append(i);
        }
    }
    return std::nullopt;
}

// The tokens that name what LET or LAMBDA binds (their names where bound and
// where read, up to the call's end), in ascending order: this format writes
// them under the "_xlpm." prefix.
QList<qsizetype> boundNames(const QList<Token>& tokens, QStringView formula) {
    const auto bare = [&](qsizetype i) {
        const Token& t = tokens[i];
        return t.kind == Token::Kind::FunctionName && !t.text.contains(u'!') && !t.text.startsWith(u"_XLPM.") &&
               (t.end >= formula.size() || formula[t.end] != u'(');
    };
    QList<qsizetype> out;
    for (qsizetype k = 0; k + 1 < tokens.size(); ++k) {
        const Token& t = tokens[k];
        const bool let = t.text == u"LET", lambda = t.text == u"LAMBDA";
        if (t.kind != Token::Kind::FunctionName || (!let && !lambda) || tokens[k + 1].kind != Token::Kind::LParen)
            continue;
        const auto end = callEnd(tokens, k + 1);
        if (!end)
            continue;
        // The names: LET's first, third ... arguments before its last,
        // LAMBDA's arguments before its last, each a name alone.
        QList<std::pair<QString, qsizetype>> names; // the name, and the token where it is bound
        int depth = 0, arg = 0;
        qsizetype argStart = k + 2;
        for (qsizetype i = k + 1; i <= end->first; ++i) {
            const Token::Kind kind = tokens[i].kind;
            if (kind == Token::Kind::LParen || kind == Token::Kind::LBrace)
                ++depth;
            else if (kind == Token::Kind::RParen || kind == Token::Kind::RBrace)
                --depth;
            const bool closes = (kind == Token::Kind::Comma && depth == 1) || i == end->first;
            if (!closes)
                continue;
            if (kind == Token::Kind::Comma && i - argStart == 1 && bare(argStart) && (lambda || arg % 2 == 0))
                names.append({tokens[argStart].text, argStart});
            ++arg;
            argStart = i + 1;
        }
        for (qsizetype i = k + 2; i < end->first; ++i) {
            if (!bare(i))
                continue;
            for (const auto& [name, at] : std::as_const(names)) {
                if (at <= i && tokens[i].text == name) {
                    out.append(i);
                    break;
                }
            }
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

QString toFile(QStringView formula, const XlsxSheetNames& names) {
    if (formula.startsWith(u'='))
        formula = formula.mid(1);
    if (formula.contains(u'~')) {
        const QString united = withUnions(formula);
        if (united != formula)
            return toFile(united, names);
    }
    // Without calls or sheet qualifiers nothing changes; a range of sheets
    // with a quoted name is written in this format's form. IF with a
    // condition alone (as OpenDocument files hold it) takes TRUE as its
    // then-value, which the format's programs require and compute alike.
    if (!formula.contains(u'(') && !formula.contains(u'.') && !formula.contains(u"':") &&
        !formula.contains(QLatin1String("#REF!"), Qt::CaseInsensitive) &&
        !formula.contains(u":'") && ((!names.anyRenamed() && !hasDigitSheetName(formula)) || !formula.contains(u'!')))
        return formula.toString();
    // Only function names and sheet qualifiers change; everything between
    // them is copied as written.
    const QList<Token> tokens = FormulaTokenizer(formula).tokenize();
    QString out;
    out.reserve(formula.size() + 8);
    qsizetype copied = 0;
    QList<qsizetype> thenValues; // where ",TRUE" goes, ascending
    const QList<qsizetype> bound = boundNames(tokens, formula);
    qsizetype nextBound = 0;
    QList<qsizetype> droppedModes; // the commas before a mode of 1 left out, ascending
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (!droppedModes.isEmpty() && droppedModes.front() == k) {
            out += formula.mid(copied, t.begin - copied);
            copied = tokens[k + 1].end;
            droppedModes.removeFirst();
            ++k;
            continue;
        }
        if (t.kind == Token::Kind::FunctionName && t.text.compare(u"IF", Qt::CaseInsensitive) == 0 && k + 1 < tokens.size() &&
            tokens[k + 1].kind == Token::Kind::LParen) {
            if (const auto end = callEnd(tokens, k + 1); end && end->second)
                thenValues.insert(std::lower_bound(thenValues.begin(), thenValues.end(), tokens[end->first].begin),
                                  tokens[end->first].begin);
        }
        // The then-values due before this token, as each call's ")" comes.
        while (!thenValues.isEmpty() && thenValues.front() <= t.begin) {
            out += formula.mid(copied, thenValues.front() - copied);
            out += QStringLiteral(",TRUE");
            copied = thenValues.front();
            thenValues.removeFirst();
        }
        if (nextBound < bound.size() && bound[nextBound] == k) {
            ++nextBound;
            out += formula.mid(copied, t.begin - copied);
            out += QStringLiteral("_xlpm.");
            copied = t.begin;
            continue;
        }
        if (t.kind == Token::Kind::RefError) {
            // A deleted reference keeps what it named after "#REF!" for the
            // engine; other programs read the error alone.
            out += formula.mid(copied, t.begin - copied);
            out += QStringLiteral("#REF!");
            copied = t.end;
        } else if (t.kind == Token::Kind::FunctionName && t.end < formula.size() && formula[t.end] == u'(') {
            // A name in the OpenDocument form's namespace is written in this format's spelling.
            if (t.text.startsWith(u"COM.MICROSOFT.") && t.text.size() > 14) {
                out += formula.mid(copied, t.begin - copied);
                const QString name = t.text.mid(14);
                if (const char* prefix = prefixFor(name))
                    out += QLatin1String(prefix);
                out += formula.mid(t.begin + 14, t.end - t.begin - 14);
                copied = t.end;
            } else if (const auto mode = roundingMode(tokens, k)) {
                // This format's FLOOR and CEILING have no mode: with the mode
                // 1 they round alike where the signs agree, and their MATH
                // forms take any other, as LibreOffice writes them.
                if (mode->one) {
                    droppedModes.insert(std::lower_bound(droppedModes.begin(), droppedModes.end(), mode->comma),
                                        mode->comma);
                } else {
                    out += formula.mid(copied, t.begin - copied);
                    out += QStringLiteral("_xlfn.");
                    out += formula.mid(t.begin, t.end - t.begin);
                    out += QStringLiteral(".MATH");
                    copied = t.end;
                }
            } else if (const char* prefix = prefixFor(t.text)) {
                out += formula.mid(copied, t.begin - copied);
                out += QLatin1String(prefix);
                copied = t.begin;
            }
        } else if (t.kind == Token::Kind::FunctionName && !t.text.contains(u'!')) {
            // "Sheet2.NAME", the OpenDocument form of a sheet's name, as "Sheet2!NAME".
            const QStringView written = formula.mid(t.begin, t.end - t.begin);
            for (qsizetype dot = written.indexOf(u'.'); dot > 0; dot = written.indexOf(u'.', dot + 1)) {
                QStringView sheet = written.left(dot);
                if (sheet.startsWith(u'$'))
                    sheet = sheet.mid(1);
                if (!sheet.isEmpty() && names.contains(sheet)) {
                    out += formula.mid(copied, t.begin - copied);
                    out += XlsxSheetNames::quoted(sheet.toString()) + u'!' + written.mid(dot + 1).toString();
                    copied = t.end;
                    break;
                }
            }
        } else if (t.kind == Token::Kind::SheetCellRef && !t.lastSheet.isEmpty()) {
            // A range of sheets, quoted whole when either name needs it ('Jan 1:Mar 1'!B5).
            const qsizetype bang = formula.mid(t.begin, t.end - t.begin).lastIndexOf(u'!');
            out += formula.mid(copied, t.begin - copied);
            out += XlsxSheetNames::quotedSpan(names.renamed(t.text).value_or(t.text),
                                              names.renamed(t.lastSheet).value_or(t.lastSheet));
            copied = t.begin + bang;
        } else if (t.kind == Token::Kind::SheetCellRef) {
            // A renamed sheet is written by its new name; a name that starts
            // with digits (2020Q1!A1) is written quoted.
            const std::optional<QString> renamed = names.renamed(t.text);
            if (renamed || (formula[t.begin].isDigit() && t.begin >= copied)) {
                const qsizetype bang = formula.mid(t.begin, t.end - t.begin).lastIndexOf(u'!');
                if (bang >= 0) {
                    out += formula.mid(copied, t.begin - copied);
                    out += XlsxSheetNames::quoted(renamed.value_or(t.text));
                    copied = t.begin + bang;
                }
            }
        }
    }
    out += formula.mid(copied);
    return out;
}

QString sheetSpansFromFile(QStringView formula) {
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < formula.size(); ++i) {
        if (formula[i] == u'"') {
            // A string literal, doubled quotes inside.
            for (++i; i < formula.size(); ++i) {
                if (formula[i] == u'"' && (i + 1 >= formula.size() || formula[i + 1] != u'"'))
                    break;
                if (formula[i] == u'"')
                    ++i;
            }
            continue;
        }
        if (formula[i] != u'\'')
            continue;
        const qsizetype open = i;
        qsizetype colon = -1;
        for (++i; i < formula.size(); ++i) {
            if (formula[i] == u'\'') {
                if (i + 1 < formula.size() && formula[i + 1] == u'\'') {
                    ++i;
                    continue;
                }
                break;
            }
            if (formula[i] == u':' && colon < 0)
                colon = i;
        }
        if (colon < 0 || colon == open + 1 || colon + 1 >= i || i + 1 >= formula.size() ||
            formula[i + 1] != u'!')
            continue;
        // Each name quoted as the engine quotes it, only where it must be.
        const auto name = [&](qsizetype from, qsizetype to) {
            return formula.mid(from, to - from).toString().replace(QStringLiteral("''"), QStringLiteral("'"));
        };
        out += formula.mid(copied, open - copied);
        out += FormulaAdjuster::quotedSheetSpan(name(open + 1, colon), name(colon + 1, i));
        copied = i + 1;
    }
    if (copied == 0)
        return {};
    out += formula.mid(copied);
    return out;
}

QString fromFile(const QString& formula) {
    QString out = withoutPrefixes(formula);
    if (QString spans = sheetSpansFromFile(out); !spans.isNull())
        return spans;
    return out;
}

QString withoutPrefixes(QString formula) {
    if (!formula.contains(QLatin1String("_xl")))
        return formula;
    QString out;
    out.reserve(formula.size());
    bool inString = false;
    const qsizetype n = formula.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = formula[i];
        if (c == u'"')
            inString = !inString;
        if (!inString && c == u'_' &&
            (QStringView(formula).mid(i, 6) == QLatin1String("_xlfn.") ||
             QStringView(formula).mid(i, 6) == QLatin1String("_xlws.") ||
             QStringView(formula).mid(i, 6) == QLatin1String("_xlpm."))) {
            i += 5;
            continue;
        }
        out.append(c);
    }
    return out;
}

} // namespace XlsxFormulaText
