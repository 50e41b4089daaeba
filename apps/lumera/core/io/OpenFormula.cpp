/*
 * Rewrites formulas between the OpenDocument form, such as "SUM([.A1:.B2];TRUE())", and the engine
 * form, "SUM(A1:B2,TRUE)". Each direction is a single scan from left to right that recognises
 * strings, references, words and separators without parsing the expression. Neither direction
 * reports errors: text that is not understood is copied as it stands. Both expect the formula
 * without its leading prefix or equals sign, and keep no state between calls.
 */
#include "OpenFormula.h"

#include "LumeraDocument.h"

#include <optional>

namespace OpenFormula {

namespace {

// The dollar sign is included so that "$A$1" is read as a single word from its first character.
bool isIdentifierStart(QChar c) {
    return c.isLetter() || c == u'_' || c == u'$';
}

// The point keeps function names such as "NORM.S.DIST" in one piece.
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
        // In "a""b" the two inner quotes are both copied and the scan goes on; only a quote
        // without a second one behind it ends the literal.
        if (i < t.size() && t[i] == u'"') {
            out += t[i++];
            continue;
        }
        break;
    }
    return i;
}

// cell := '$'? letters '$'? digits, the column at most XFD and the row 1 to 1,048,576.
bool isCellReference(QStringView s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && s[i] == u'$')
        ++i;
    const qsizetype lettersStart = i;
    // Limited to ASCII, because isLetter() alone also accepts letters of other scripts, which name
    // no column.
    while (i < n && s[i].unicode() < 128 && s[i].isLetter())
        ++i;
    if (i == lettersStart || LumeraDocument::columnIndex(s.mid(lettersStart, i - lettersStart)) < 0)
        return false;
    if (i < n && s[i] == u'$')
        ++i;
    if (i == n)
        return false;
    qint64 row = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        row = row * 10 + (c - u'0');
        // Tested after each digit, so a long run of digits is refused early and the number cannot
        // overflow.
        if (row > kMaxRows)
            return false;
    }
    // Refuses row 0, as in "A0".
    return row >= 1;
}

// The cell part of a bracketed reference: a cell, a whole column ("A", "$A") or
// a whole row ("1", "$1").
bool isBracketCell(QStringView s) {
    if (isCellReference(s))
        return true;
    QStringView body = s.startsWith(u'$') ? s.mid(1) : s;
    // Needed because both flags below start as true, so an empty text or a lone "$" would
    // otherwise pass.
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

// ---- File form to engine form ----

struct BracketPart {
    std::optional<QString> sheet;
    QString cell;
};

// part := '$'? (quoted-name | name)? '.' cell
std::optional<BracketPart> parseBracketPart(QStringView s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    // The dollar sign before a sheet name only marks the sheet as fixed; it is dropped, as the
    // engine form built here does not carry it.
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
                // A doubled apostrophe stands for one inside the name, so 'It''s' is stored as
                // It's.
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
        // "$Sheet1.A1" gives the sheet "Sheet1" and ".A1" gives none, while "$.A1" is refused. An
        // unquoted name ends at its first point, so a name that contains one has to be quoted.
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
    // A name stays bare only if it could not be mistaken for something else: it may not start with
    // a digit or read as TRUE or FALSE. The empty test comes first because name[0] needs a
    // character.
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
        // A doubled apostrophe flips the flag twice and so leaves it unchanged. A colon inside a
        // quoted sheet name is therefore not taken for the range sign.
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
    out += u':';
    // The sheet is repeated only when it differs: "$Sheet1.A1:$Sheet1.B2" becomes "Sheet1!A1:B2".
    if (second->sheet && second->sheet != first->sheet)
        out += engineSheetName(*second->sheet) + u'!';
    out += second->cell;
    return out;
}

// The index of the "]" that closes the reference opened at t[open], skipping
// quoted sheet names; -1 when there is none.
qsizetype closingBracket(QStringView t, qsizetype open) {
    bool quoted = false;
    for (qsizetype i = open + 1; i < t.size(); ++i) {
        // Quotes are followed so that a bracket in a sheet name, as in ['a]b'.A1], does not end
        // the reference early.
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

// ---- Engine form to file form ----

struct EngineRef {
    std::optional<QString> sheet;
    QString cell;
    qsizetype end = 0;
};

// ref := ("'" name "'" | identifier) "!" cell | cell, where cell is an
// identifier that reads as a cell reference and is not a function name.
std::optional<EngineRef> readEngineRef(QStringView t, qsizetype i) {
    const qsizetype n = t.size();
    if (i >= n)
        return std::nullopt;
    EngineRef ref;
    qsizetype cellStart = i;
    if (t[i] == u'\'') {
        const qsizetype close = t.indexOf(u'\'', i + 1);
        if (close < 0 || close + 1 >= n || t[close + 1] != u'!')
            return std::nullopt;
        ref.sheet = t.mid(i + 1, close - i - 1).toString();
        cellStart = close + 2;
    } else if (isIdentifierStart(t[i])) {
        const qsizetype end = identifierEnd(t, i);
        const QStringView word = t.mid(i, end - i);
        // The logical words are turned away before the sheet test, so they are not taken as
        // unquoted sheet names either.
        if (isBoolWord(word))
            return std::nullopt;
        if (end < n && t[end] == u'!') {
            ref.sheet = word.toString();
            cellStart = end + 1;
        }
    } else {
        return std::nullopt;
    }
    const qsizetype cellEnd = identifierEnd(t, cellStart);
    const QStringView cell = t.mid(cellStart, cellEnd - cellStart);
    if (!isCellReference(cell))
        return std::nullopt;
    // A function name can look like a cell: LOG10 is also column LOG, row 10. The parenthesis
    // behind it settles that it is a call.
    if (!ref.sheet && cellEnd < n && (t[cellEnd] == u'(' || t[cellEnd] == u'!'))
        return std::nullopt;
    ref.cell = cell.toString().toUpper();
    ref.end = cellEnd;
    return ref;
}

QString fileSheetName(const QString& name) {
    // Looser than engineSheetName(): a leading digit or the word TRUE may stay bare.
    bool bare = !name.isEmpty();
    for (QChar c : name)
        bare = bare && (c.isLetterOrNumber() || c == u'_');
    if (bare)
        return name;
    QString quoted = name;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

QString fileRefPart(const EngineRef& ref, const std::optional<QString>& inherited) {
    // The second end of a range passes the first one's sheet as inherited and leaves it out when
    // they agree: "Sheet1!A1:B2" becomes "[$Sheet1.A1:.B2]".
    if (ref.sheet && ref.sheet != inherited)
        return u'$' + fileSheetName(*ref.sheet) + u'.' + ref.cell;
    return u'.' + ref.cell;
}

// number := (digit | '.')+ (('e' | 'E') ('+' | '-')? digit*)?
qsizetype numberEnd(QStringView t, qsizetype i) {
    const qsizetype n = t.size();
    while (i < n && (t[i].isNumber() || t[i] == u'.'))
        ++i;
    // The exponent belongs to the number. Without this step the "E5" of "1E5" would be read as a
    // cell and put in brackets.
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        while (i < n && t[i].isNumber())
            ++i;
    }
    return i;
}

} // namespace

QString toEngine(QStringView t) {
    QString out;
    out.reserve(t.size());
    int braceDepth = 0;
    qsizetype i = 0;
    while (i < t.size()) {
        const QChar c = t[i];
        // Strings are taken first, so that brackets, semicolons and words inside quotes stay
        // untouched.
        if (c == u'"') {
            i = copyStringLiteral(t, i, out);
        } else if (c == u'[') {
            const qsizetype close = closingBracket(t, i);
            // Without a closing bracket the rest cannot be split reliably, so it is copied whole
            // and the scan ends.
            if (close < 0) {
                out += t.mid(i);
                break;
            }
            const QStringView inner = t.mid(i + 1, close - i - 1);
            // A reference that cannot be read becomes "#REF!" if it holds that error, as
            // "[.#REF!]" does; otherwise it is kept with its brackets.
            if (const auto ref = bracketToEngine(inner))
                out += *ref;
            else if (inner.contains(u"#REF!"))
                out += QStringLiteral("#REF!");
            else
                out += t.mid(i, close - i + 1);
            i = close + 1;
        } else if (isIdentifierStart(c)) {
            const qsizetype end = identifierEnd(t, i);
            const QStringView word = t.mid(i, end - i);
            out += word;
            i = end;
            if (isBoolWord(word)) {
                // Skips the empty parentheses, so "TRUE()" becomes "TRUE". With anything between
                // them the result is -1 and they are copied as usual.
                const qsizetype callEnd = emptyCallEnd(t, i);
                if (callEnd >= 0)
                    i = callEnd;
            }
        } else {
            // The depth tells array rows from other uses of the bar: "{1;2|3;4}" becomes
            // "{1,2;3,4}", while a bar outside braces is kept. A stray closing brace does not push
            // the depth below zero.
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
    return out;
}

QString fromEngine(QStringView t) {
    QString out;
    // Brackets, points and "()" make the result longer than the input, so half as much again is
    // reserved.
    out.reserve(t.size() + t.size() / 2);
    int braceDepth = 0;
    qsizetype i = 0;
    const qsizetype n = t.size();
    while (i < n) {
        const QChar c = t[i];
        if (c == u'"') {
            i = copyStringLiteral(t, i, out);
            continue;
        }
        // Numbers are copied before words are looked for, which keeps an exponent from starting a
        // word. A point counts only with a digit behind it, as in ".5".
        if (c.isNumber() || (c == u'.' && i + 1 < n && t[i + 1].isNumber())) {
            const qsizetype end = numberEnd(t, i);
            out += t.mid(i, end - i);
            i = end;
            continue;
        }
        if (c == u'\'' || isIdentifierStart(c)) {
            if (const auto first = readEngineRef(t, i)) {
                std::optional<EngineRef> second;
                // If no reference follows the colon, only the first one goes into brackets, and
                // the scan resumes at the colon, which is then copied like any other character.
                if (first->end < n && t[first->end] == u':')
                    second = readEngineRef(t, first->end + 1);
                out += u'[' + fileRefPart(*first, std::nullopt);
                if (second)
                    out += u':' + fileRefPart(*second, first->sheet);
                out += u']';
                i = second ? second->end : first->end;
                continue;
            }
            if (c == u'\'') {
                // A quoted name that is no reference: kept as written.
                const qsizetype close = t.indexOf(u'\'', i + 1);
                const qsizetype end = close < 0 ? n : close + 1;
                out += t.mid(i, end - i);
                i = end;
                continue;
            }
            const qsizetype end = identifierEnd(t, i);
            const QStringView word = t.mid(i, end - i);
            // "true" becomes "TRUE()". A word that already has a parenthesis behind it is copied
            // as it is, so the call is not doubled.
            if (isBoolWord(word) && (end >= n || t[end] != u'(')) {
                out += word.toString().toUpper() + QStringLiteral("()");
            } else {
                out += word;
            }
            i = end;
            continue;
        }
        if (c == u'{')
            ++braceDepth;
        else if (c == u'}' && braceDepth > 0)
            --braceDepth;
        // The reverse of toEngine(): "{1,2;3,4}" becomes "{1;2|3;4}". A semicolon outside braces
        // separates no array rows and is copied.
        if (c == u',')
            out += u';';
        else if (c == u';' && braceDepth > 0)
            out += u'|';
        else
            out += c;
        ++i;
    }
    return out;
}

} // namespace OpenFormula
