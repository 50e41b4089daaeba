#include "io/ods/OpenFormula.h"

#include "formatkit/NumberText.h"
#include "formula/FormulaAdjuster.h"
#include "formula/FormulaTokenizer.h"
#include "formula/functions/FunctionLibrary.h"
#include "io/xlsx/XlsxFormulaText.h"
#include "model/LumeraDocument.h"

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
    return word.compare(u"TRUE", Qt::CaseInsensitive) == 0 ||
           word.compare(u"FALSE", Qt::CaseInsensitive) == 0;
}

// Copies the string literal that starts at t[i] (a double quote) and returns the
// index after it. A doubled quote stays inside; a missing closing quote runs to the end.
qsizetype copyStringLiteral(QStringView t, qsizetype i, QString& out) {
    out += t[i++];
    while (i < t.size()) {
        const QChar c = t[i++];
        out += c;
        if (c != u'"')
            continue;
        if (i < t.size() && t[i] == u'"') {
            out += t[i++];
            continue;
        }
        break;
    }
    return i;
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
constexpr QStringView kNamespaces[] = {u"COM.MICROSOFT.", u"ORG.OPENOFFICE.", u"ORG.LIBREOFFICE.",
                                       u"_XLFN._XLWS.", u"_XLFN."};

// Functions the file form keeps in the LEGACY namespace, beside its own ones
// of the same name and another meaning; other programs read them only so.
bool isLegacyInFile(QStringView upperName) {
    constexpr QStringView legacy[] = {u"CHIDIST", u"CHIINV",    u"CHITEST",  u"FDIST",
                                      u"FINV",    u"NORMSDIST", u"NORMSINV", u"TDIST"};
    return std::find(std::begin(legacy), std::end(legacy), upperName) != std::end(legacy);
}

// Functions newer than the file form's standard that other programs name in
// the COM.MICROSOFT namespace; the standard's own are written as they are.
bool isNamespacedInFile(QStringView upperName) {
    static const QSet<QString> standard = [] {
        QSet<QString> set;
        for (const char* n :
             {"ACOT",        "ACOTH",     "ARABIC",       "BASE",    "BITAND", "BITLSHIFT", "BITOR",
              "BITRSHIFT",   "BITXOR",    "COMBINA",      "COT",     "COTH",   "CSC",       "CSCH",
              "DAYS",        "DECIMAL",   "GAMMA",        "GAUSS",   "IFNA",   "ISFORMULA", "ISOWEEKNUM",
              "NUMBERVALUE", "PDURATION", "PERMUTATIONA", "PHI",     "RRI",    "SEC",       "SECH",
              "SHEET",       "SHEETS",    "UNICHAR",      "UNICODE", "XOR",    "IMCOSH",    "IMCOT",
              "IMCSC",       "IMCSCH",    "IMSEC",        "IMSECH",  "IMSINH", "IMTAN"})
            set.insert(QString::fromLatin1(n));
        return set;
    }();
    // The dynamic-array generation (SEQUENCE, XLOOKUP, LET ...) is written as it is.
    static const QSet<QString> plain = [] {
        QSet<QString> set;
        for (const char* n :
             {"ARRAYTOTEXT", "BYCOL",       "BYROW",     "CHOOSECOLS", "CHOOSEROWS", "DROP",    "EXPAND",
              "FIELDVALUE",  "FILTER",      "HSTACK",    "ISOMITTED",  "LAMBDA",     "LET",     "MAKEARRAY",
              "MAP",         "RANDARRAY",   "REDUCE",    "SCAN",       "SEQUENCE",   "SINGLE",  "SORT",
              "SORTBY",      "TAKE",        "TEXTAFTER", "TEXTBEFORE", "TEXTSPLIT",  "TOCOL",   "TOROW",
              "UNIQUE",      "VALUETOTEXT", "VSTACK",    "WRAPCOLS",   "WRAPROWS",   "XLOOKUP", "XMATCH"})
            set.insert(QString::fromLatin1(n));
        return set;
    }();
    const QString name = upperName.toString();
    return XlsxFormulaText::prefixFor(upperName) && !standard.contains(name) && !plain.contains(name);
}

// FLOOR and CEILING as the engine computes them: of a negative number and
// a negative step, FLOOR rounds toward zero and CEILING away from it. The
// file form's functions of these names do so with a mode other than 0, as
// other programs write them; without one they round the other way.
bool isExcelRounding(QStringView upperName) {
    return upperName == u"FLOOR" || upperName == u"CEILING";
}

// ---- File form to engine form ----

struct BracketPart {
    std::optional<QString> sheet;
    QString cell;
};

// part := '$'? (quoted-name | name)? '.' cell
std::optional<BracketPart> parseBracketPart(QStringView s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && s[i] == u'$')
        ++i;
    BracketPart part;
    if (i < n && s[i] == u'\'') {
        QString name;
        ++i;
        for (;;) {
            if (i >= n)
                return std::nullopt;
            if (s[i] == u'\'') {
                if (i + 1 < n && s[i + 1] == u'\'') {
                    name += u'\'';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            name += s[i++];
        }
        if (i >= n || s[i] != u'.')
            return std::nullopt;
        part.sheet = name;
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

QString engineSheetName(const QString& name) {
    bool bare = !name.isEmpty() && (name[0].isLetter() || name[0] == u'_') && !isBoolWord(name);
    for (QChar c : name)
        bare = bare && (c.isLetterOrNumber() || c == u'_');
    if (bare)
        return name;
    QString quoted = name;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// The engine form of the inside of "[...]", or none when it is no reference
// the engine can name.
std::optional<QString> bracketToEngine(QStringView inner) {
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
bool appendOwnSheetBracket(QStringView inner, QString& out) {
    if (!inner.startsWith(u'.') || inner.contains(u'\''))
        return false;
    const qsizetype colon = inner.indexOf(u':');
    const QStringView first = colon < 0 ? inner.mid(1) : inner.mid(1, colon - 1);
    if (!isBracketCell(first))
        return false;
    if (colon < 0) {
        out += first;
        return true;
    }
    const QStringView second = inner.mid(colon + 1);
    if (!second.startsWith(u'.') || second.contains(u':') || !isBracketCell(second.mid(1)))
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

// One end of a bracketed reference: ".A1", or "$Sheet.A1" when it names a
// sheet other than the one before it.
QString fileRefPart(const Token& t, const std::optional<QString>& inherited) {
    // A corner of a whole column writes its column alone (".X" of "[.X:.AA]"),
    // of a whole row its row alone, as other programs write and read them
    // whatever their sheets' size.
    const QString column = t.wholeRow ? QString()
                                      : (t.absCol ? QStringLiteral("$") : QString()) + LumeraDocument::columnLetter(t.col);
    const QString row = t.wholeColumn ? QString()
                                      : (t.absRow ? QStringLiteral("$") : QString()) + QString::number(t.row + 1);
    QString cell = u'.' + column + row;
    const auto sheet = sheetOf(t);
    if (sheet && sheet != inherited)
        return u'$' + fileSheetName(*sheet) + cell;
    return cell;
}

// The index after the quoted text or bracketed reference that starts at
// t[i], or i + 1 for any other character.
qsizetype skipQuoted(QStringView t, qsizetype i) {
    if (t[i] == u'"') {
        QString ignored;
        return copyStringLiteral(t, i, ignored);
    }
    if (t[i] == u'[') {
        const qsizetype close = closingBracket(t, i);
        return close < 0 ? t.size() : close + 1;
    }
    return i + 1;
}

// FLOOR and CEILING of the file form in the engine's functions: with the
// mode 1 they are the engine's FLOOR and CEILING; with another mode those
// of the MATH family, which round as the file form's do. None when the
// formula calls neither with three arguments.
std::optional<QString> roundingToEngine(QStringView t) {
    if (!t.contains(u"FLOOR", Qt::CaseInsensitive) && !t.contains(u"CEILING", Qt::CaseInsensitive))
        return std::nullopt;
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
        if (i >= t.size() || t[i] != u'(' ||
            (word.compare(u"FLOOR", Qt::CaseInsensitive) != 0 && word.compare(u"CEILING", Qt::CaseInsensitive) != 0))
            continue;
        // The separators of the call's own arguments, and its closing parenthesis.
        std::vector<qsizetype> separators;
        int depth = 0;
        qsizetype close = -1;
        for (qsizetype j = i; j < t.size() && close < 0;) {
            const QChar c = t[j];
            if (c == u'(' || c == u'{')
                ++depth;
            else if ((c == u')' || c == u'}') && --depth == 0)
                close = j;
            else if (c == u';' && depth == 1)
                separators.push_back(j);
            j = skipQuoted(t, j);
        }
        if (close < 0 || separators.size() != 2)
            continue;
        if (t.mid(separators[1] + 1, close - separators[1] - 1).trimmed() == u"1")
            edits.push_back({separators[1], close - separators[1], {}});
        else
            edits.push_back({end, 0, u".MATH"});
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

QString toEngine(QStringView formula) {
    const std::optional<QString> rounded = roundingToEngine(formula);
    const QStringView t = rounded ? QStringView(*rounded) : formula;
    QString out;
    out.reserve(t.size());
    int braceDepth = 0;
    qsizetype i = 0;
    while (i < t.size()) {
        const QChar c = t[i];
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
            const QStringView word = t.mid(i, end - i);
            i = end;
            // A function of this engine named in a namespace is that function.
            QStringView name = word;
            if (i < t.size() && t[i] == u'(') {
                const auto inSpace = [&](QStringView space) {
                    return word.size() > space.size() && word.startsWith(space, Qt::CaseInsensitive) &&
                           FunctionLibrary::find(word.mid(space.size()).toString().toUpper());
                };
                for (QStringView space : kNamespaces) {
                    if (inSpace(space)) {
                        name = word.mid(space.size());
                        break;
                    }
                }
                constexpr QStringView legacy = u"LEGACY.";
                if (inSpace(legacy) && isLegacyInFile(word.mid(legacy.size()).toString().toUpper()))
                    name = word.mid(legacy.size());
            }
            const bool called = i < t.size() && t[i] == u'(';
            // A bare word is a name: the file form brackets every reference.
            out += called || isBoolWord(word) ? name.toString() : nameToEngine(name);
            if (isBoolWord(word)) {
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
        }
    }
    // Unions ("[.A1:.A3]~[.C1]") in the engine's form, "(A1:A3,C1)".
    return out.contains(u'~') ? XlsxFormulaText::withUnions(out) : out;
}

namespace {

// A kept value as a constant of the engine's form; a blank reads as 0
// alone and as "" inside an array (which sums skip).
QString constantOf(const Cell& cell, bool inArray) {
    const CellValue v = cell.content();
    if (v.isNumber())
        return NumberText::format(v.numberValue());
    if (v.isBoolean())
        return v.booleanValue() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (v.isError())
        return v.textValue();
    if (v.isText() || inArray) {
        QString text = v.textValue();
        text.replace(u'"', QStringLiteral("\"\""));
        return u'"' + text + u'"';
    }
    return QStringLiteral("0");
}

} // namespace

std::optional<QString> withKeptValues(QStringView t, const QList<ExternalBook>& books) {
    if (!t.contains(u'['))
        return t.toString();
    const QList<Token> tokens = FormulaTokenizer(t).tokenize();
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.kind != Token::Kind::SheetCellRef || !ExternalBook::split(token.text))
            continue;
        const Sheet* sheet = ExternalBook::find(books, token.text);
        if (!sheet)
            return std::nullopt;
        Token end = token;
        qsizetype last = i;
        if (i + 2 < tokens.size() && tokens[i + 1].kind == Token::Kind::Colon && tokens[i + 2].isReference()) {
            end = tokens[i + 2];
            last = i + 2;
        }
        const int top = std::min(token.row, end.row), bottom = std::max(token.row, end.row);
        const int left = std::min(token.col, end.col), right = std::max(token.col, end.col);
        QString constant;
        if (last == i) {
            constant = constantOf(sheet->cellAt(top, left), false);
        } else {
            // Kept values cover a few cells: a whole column is cut at the last one kept.
            const int lastRow = std::min(bottom, std::max(sheet->rowCount() - 1, top));
            const int lastCol = std::min(right, std::max(sheet->columnCount() - 1, left));
            constant = u'{';
            for (int r = top; r <= lastRow; ++r) {
                for (int c = left; c <= lastCol; ++c) {
                    constant += constantOf(sheet->cellAt(r, c), true);
                    if (c < lastCol)
                        constant += u',';
                }
                if (r < lastRow)
                    constant += u';';
            }
            constant += u'}';
        }
        out += t.mid(copied, token.begin - copied);
        out += constant;
        copied = tokens[last].end;
        i = last;
    }
    if (copied == 0)
        return t.toString();
    out += t.mid(copied);
    return out;
}

QString fromEngine(QStringView t) {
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
    // FLOOR and CEILING of two arguments are written with the mode 1 (what
    // the engine computes for negative numbers), their arguments counted.
    enum class Opened : quint8 { Call, Group, Array, Rounding };
    std::vector<Opened> opened;
    std::vector<int> roundingArguments;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        bool closesRounding = false;
        switch (token.kind) {
        case Token::Kind::LParen:
            if (last && last->kind == Token::Kind::FunctionName && last->end == token.begin) {
                opened.push_back(isExcelRounding(last->text) ? Opened::Rounding : Opened::Call);
                if (opened.back() == Opened::Rounding)
                    roundingArguments.push_back(1);
            } else {
                opened.push_back(Opened::Group);
            }
            break;
        case Token::Kind::LBrace:
            opened.push_back(Opened::Array);
            break;
        case Token::Kind::Comma:
            if (!opened.empty() && opened.back() == Opened::Rounding)
                ++roundingArguments.back();
            break;
        case Token::Kind::RParen:
        case Token::Kind::RBrace:
            if (!opened.empty() && opened.back() == Opened::Rounding) {
                closesRounding = roundingArguments.back() == 2;
                roundingArguments.pop_back();
            }
            if (!opened.empty())
                opened.pop_back();
            break;
        default:
            break;
        }
        copyUntil(token.begin);
        if (closesRounding)
            out += QStringLiteral(";1");
        qsizetype end = token.end;
        switch (token.kind) {
        case Token::Kind::CellRef:
        case Token::Kind::SheetCellRef: {
            out += u'[' + fileRefPart(token, std::nullopt);
            const bool range = i + 2 < tokens.size() && tokens[i + 1].kind == Token::Kind::Colon &&
                               tokens[i + 1].begin == token.end && tokens[i + 2].isReference() &&
                               tokens[i + 2].begin == tokens[i + 1].end;
            if (!token.lastSheet.isEmpty()) {
                // A range of sheets: its first corner on the first sheet, its
                // last on the last ("[$Jan.B5:$Mar.C6]").
                Token last = range ? tokens[i + 2] : token;
                last.kind = Token::Kind::SheetCellRef;
                last.text = token.lastSheet;
                out += u':' + fileRefPart(last, std::nullopt);
            } else if (range) {
                out += u':' + fileRefPart(tokens[i + 2], sheetOf(token));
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
        case Token::Kind::Comma:
            out += opened.empty() || opened.back() == Opened::Group ? u'~' : u';';
            break;
        case Token::Kind::Semicolon: // between the rows of an array constant
            out += u'|';
            break;
        case Token::Kind::Bool:
            out += token.boolean ? QStringLiteral("TRUE()") : QStringLiteral("FALSE()");
            break;
        case Token::Kind::FunctionName: {
            if (token.end < t.size() && t[token.end] == u'(') {
                if (isNamespacedInFile(token.text))
                    out += QStringLiteral("COM.MICROSOFT.");
                else if (isLegacyInFile(token.text) && FunctionLibrary::find(token.text))
                    out += QStringLiteral("LEGACY.");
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
