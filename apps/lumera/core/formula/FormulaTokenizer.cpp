#include "formula/FormulaTokenizer.h"

#include "model/LumeraDocument.h"
#include "formatkit/NumberText.h"

#include <QChar>
#include <limits>
#include <optional>
#include <unordered_set>
#include <vector>

namespace {

struct NameHash {
    using is_transparent = void;
    size_t operator()(QStringView name) const { return qHash(name); }
};
struct NameEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return a == b; }
};

// Sheet names recur from formula to formula: each thread hands out the names
// it met before as one shared string, so a million formulas naming two
// hundred sheets hold two hundred strings, not a million.
QString sharedSheetName(QStringView name) {
    constexpr size_t kMaxNames = 4096;
    thread_local std::unordered_set<QString, NameHash, NameEqual> names;
    if (const auto found = names.find(name); found != names.end())
        return *found;
    if (names.size() >= kMaxNames)
        names.clear();
    return *names.insert(name.toString()).first;
}

bool isSpace(char32_t c) {
    return QChar::isSpace(c);
}
bool isDigitLike(char32_t c) {
    return c >= '0' && c <= '9' ? true : (c > 0x7f && QChar::isNumber(c));
}
bool isLetter(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return QChar::isLetter(c);
}
// A defined name may start or go on with a backslash (\Tax), as the names dialog allows.
bool isIdentifierStart(char32_t c) {
    return isLetter(c) || c == '$' || c == '_' || c == '\\';
}
bool isIdentifierPart(char32_t c) {
    return isIdentifierStart(c) || isDigitLike(c) || c == '.' || (c > 0x7f && QChar::isMark(c));
}
bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}
bool isAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

QString upperCased(QStringView text) {
    QString out(text.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u > 0x7f)
            return text.toString().toUpper();
        d[i] = QChar(u >= u'a' && u <= u'z' ? char16_t(u - 32) : u);
    }
    return out;
}

// The whole text is a decimal literal that failed to read only because it is
// out of the double range ("1E999").
bool isDecimalLiteral(QStringView s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && isAsciiDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && isAsciiDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && isAsciiDigit(s[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    return i == n;
}

Token simple(Token::Kind kind, qsizetype begin, qsizetype end, const QString& text = {}) {
    Token t;
    t.kind = kind;
    t.text = text;
    t.begin = begin;
    t.end = end;
    return t;
}

// Whether `token` ends an operand, so a sign after it is an operator.
bool endsOperand(const Token* token, QStringView text) {
    if (!token)
        return false;
    switch (token->kind) {
    case Token::Kind::FunctionName: // a bare name, not a call
        return token->end >= text.size() || text[token->end] != u'(';
    case Token::Kind::Number:
    case Token::Kind::String:
    case Token::Kind::Bool:
    case Token::Kind::CellRef:
    case Token::Kind::SheetCellRef:
    case Token::Kind::RParen:
    case Token::Kind::Percent:
    case Token::Kind::RefError:
    case Token::Kind::ErrorLiteral:
    case Token::Kind::RBrace:
        return true;
    default:
        return false;
    }
}

bool endsOperand(const QList<Token>& tokens, QStringView text) {
    return endsOperand(tokens.isEmpty() ? nullptr : &tokens.last(), text);
}

// Where tokens show for certain that their text nests deeper than a parser
// may go: open parentheses, a run of signs (each but a binary one nests
// the rest) or of "%" (each wraps what it follows), a chain of "^" between
// operands at one depth (right-associative: each nests the rest).
class NestingWatch {
public:
    explicit NestingWatch(int most) : m_most(most) { m_chains.push_back(0); }

    // Takes the next token, after `previous`; false once past the most.
    bool take(const Token& t, const Token* previous, QStringView text) {
        const bool sign = t.kind == Token::Kind::Op && (t.text == u"+" || t.text == u"-");
        m_signs = sign && !endsOperand(previous, text) ? m_signs + 1 : 0;
        m_percents = t.kind == Token::Kind::Percent ? m_percents + 1 : 0;
        switch (t.kind) {
        case Token::Kind::LParen:
            m_chains.push_back(0);
            break;
        case Token::Kind::RParen:
            if (m_chains.size() > 1)
                m_chains.pop_back();
            break;
        case Token::Kind::Number:
        case Token::Kind::String:
        case Token::Kind::Bool:
        case Token::Kind::CellRef:
        case Token::Kind::SheetCellRef:
        case Token::Kind::FunctionName:
        case Token::Kind::RefError:
        case Token::Kind::ErrorLiteral:
            break; // operands between the links of a chain
        default:
            m_chains.back() = t.kind == Token::Kind::Op && t.text == u"^" ? m_chains.back() + 1 : 0;
        }
        return qsizetype(m_chains.size()) - 1 <= m_most && m_signs <= m_most && m_percents <= m_most &&
               m_chains.back() <= m_most;
    }

private:
    int m_most;
    int m_signs = 0;
    int m_percents = 0;
    std::vector<int> m_chains; // "^" in a row at each depth of parentheses
};

// Whether blanks between these two tokens intersect them: the one before
// ends an operand that may name cells (a reference, a name, a closing
// parenthesis), the one after starts one (a reference, a name or call, an
// opening parenthesis). A name before "(" is a call, as the parser reads it.
bool intersects(const Token& before, const Token& after, QStringView text) {
    const bool bareName =
        before.kind == Token::Kind::FunctionName && (before.end >= text.size() || text[before.end] != u'(');
    const bool ends = before.isReference() || before.kind == Token::Kind::RParen ||
                      before.kind == Token::Kind::RefError || bareName;
    const bool starts = after.isReference() || after.kind == Token::Kind::FunctionName ||
                        after.kind == Token::Kind::RefError ||
                        (after.kind == Token::Kind::LParen && before.kind != Token::Kind::FunctionName);
    return ends && starts;
}

bool isBlank(QStringView text) {
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return !text.isEmpty();
}

// TRUE and FALSE before or after ":" name no sheet; names that read as
// cells do when "!" follows ("Q1:Q4!B5", as the other programs read it).
bool isLogicalWord(QStringView name) {
    return name.compare(u"TRUE", Qt::CaseInsensitive) == 0 || name.compare(u"FALSE", Qt::CaseInsensitive) == 0;
}

} // namespace

char32_t FormulaTokenizer::current() const {
    if (m_pos >= m_text.size())
        return 0xFFFFFFFF;
    const QChar c = m_text[m_pos];
    return c.isSurrogate() ? peek(0) : c.unicode();
}

char32_t FormulaTokenizer::peek(qsizetype ahead) const {
    qsizetype pos = m_pos;
    for (;;) {
        if (pos >= m_text.size())
            return 0xFFFFFFFF;
        const QChar c = m_text[pos];
        char32_t code = c.unicode();
        qsizetype width = 1;
        if (c.isHighSurrogate() && pos + 1 < m_text.size() && m_text[pos + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, m_text[pos + 1]);
            width = 2;
        }
        if (ahead == 0)
            return code;
        --ahead;
        pos += width;
    }
}

void FormulaTokenizer::advance() {
    if (atEnd())
        return;
    if (!m_text[m_pos].isSurrogate()) {
        ++m_pos;
        return;
    }
    if (m_text[m_pos].isHighSurrogate() && m_pos + 1 < m_text.size() && m_text[m_pos + 1].isLowSurrogate())
        m_pos += 2;
    else
        m_pos += 1;
}

QString FormulaTokenizer::nestedTooDeeply() {
    return QStringLiteral("Formula is nested too deeply");
}

QList<Token> FormulaTokenizer::tokenize(int maxNesting) {
    QList<Token> tokens;
    tokens.reserve(std::min<qsizetype>(m_text.size() / 2 + 2, 256));
    std::optional<NestingWatch> watch;
    if (maxNesting > 0)
        watch.emplace(maxNesting);
    qsizetype watched = 0;
    while (!atEnd()) {
        for (; watch && watched < tokens.size(); ++watched) {
            if (!watch->take(tokens[watched], watched > 0 ? &tokens[watched - 1] : nullptr, m_text)) {
                tokens.append(
                    simple(Token::Kind::Invalid, tokens[watched].begin, m_text.size(), nestedTooDeeply()));
                return tokens;
            }
        }
        const char32_t c = current();
        const qsizetype begin = m_pos;
        if (isSpace(c)) {
            advance();
        } else if ((c == '$' || (c < 0x80 && isLetter(c)) || (c >= '0' && c <= '9')) &&
                   readWholeLines(tokens, {}, begin)) {
            // "B:B", "$A:$C", "1:1"
        } else if (c == '"') {
            tokens.append(readString());
        } else if (isDigitLike(c) && sheetNameAhead()) {
            // "2020Q1!A1": a sheet name that starts with digits.
            readIdentifierToken(tokens);
        } else if (isDigitLike(c) || (c == '.' && isDigitLike(peek(1)))) {
            tokens.append(readNumber());
        } else if (c == '[' && readBookSheet(tokens)) {
            // "[1]Sheet1!A1": a sheet of another workbook.
        } else if (c == '+' || c == '-') {
            const char32_t next = peek(1);
            if (!endsOperand(tokens, m_text) && (isDigitLike(next) || next == '.') && !sheetNameAhead(1)) {
                tokens.append(readNumber());
            } else {
                advance();
                tokens.append(simple(Token::Kind::Op, begin, m_pos,
                                     c == '+' ? QStringLiteral("+") : QStringLiteral("-")));
            }
        } else if (c == '*' || c == '/' || c == '^' || c == '&' || c == '=') {
            advance();
            tokens.append(simple(Token::Kind::Op, begin, m_pos, QString(QChar(char16_t(c)))));
        } else if (c == '<') {
            advance();
            QString op = QStringLiteral("<");
            if (current() == '=') {
                advance();
                op = QStringLiteral("<=");
            } else if (current() == '>') {
                advance();
                op = QStringLiteral("<>");
            }
            tokens.append(simple(Token::Kind::Op, begin, m_pos, op));
        } else if (c == '>') {
            advance();
            QString op = QStringLiteral(">");
            if (current() == '=') {
                advance();
                op = QStringLiteral(">=");
            }
            tokens.append(simple(Token::Kind::Op, begin, m_pos, op));
        } else if (c == '(' || c == ')' || c == ',' || c == ':' || c == '%' || c == '{' || c == '}' ||
                   c == ';') {
            advance();
            const Token::Kind kind = c == '('   ? Token::Kind::LParen
                                     : c == ')' ? Token::Kind::RParen
                                     : c == ',' ? Token::Kind::Comma
                                     : c == ':' ? Token::Kind::Colon
                                     : c == '{' ? Token::Kind::LBrace
                                     : c == '}' ? Token::Kind::RBrace
                                     : c == ';' ? Token::Kind::Semicolon
                                                : Token::Kind::Percent;
            tokens.append(simple(kind, begin, m_pos));
        } else if (c == '\'') {
            readQuotedSheet(tokens);
        } else if (isIdentifierStart(c)) {
            readIdentifierToken(tokens);
        } else if (c == '#' && (readRefError(tokens) || readErrorLiteral(tokens))) {
            // "#REF!", also where a reference was deleted; "#N/A" and the other error constants.
        } else {
            // A character the grammar does not know ("A1#", "A1?+1") is never
            // passed over: the formula would mean something else than typed.
            advance();
            const QString shown = QChar::isPrint(c) ? u'"' + m_text.mid(begin, m_pos - begin).toString() + u'"'
                                                    : QStringLiteral("U+%1").arg(quint32(c), 4, 16, QChar(u'0')).toUpper();
            tokens.append(simple(Token::Kind::Invalid, begin, m_pos, QStringLiteral("Unexpected character ") + shown));
        }
    }
    markIntersections(tokens);
    return tokens;
}

void FormulaTokenizer::markIntersections(QList<Token>& tokens) const {
    // Whether blanks alone stand between token i and the one before, and intersect them.
    const auto meets = [&](qsizetype i) {
        const Token& before = tokens[i - 1];
        return tokens[i].begin > before.end && intersects(before, tokens[i], m_text) &&
               isBlank(m_text.mid(before.end, tokens[i].begin - before.end));
    };
    qsizetype found = 0;
    for (qsizetype i = 1; i < tokens.size(); ++i)
        found += meets(i) ? 1 : 0;
    if (found == 0)
        return;
    QList<Token> out;
    out.reserve(tokens.size() + found);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (i > 0 && meets(i))
            out.append(simple(Token::Kind::Intersect, tokens[i - 1].end, tokens[i].begin));
        out.append(tokens[i]);
    }
    tokens = std::move(out);
}

Token FormulaTokenizer::readString() {
    const qsizetype begin = m_pos;
    ++m_pos; // the opening quote
    QString text;
    for (;;) {
        if (atEnd())
            return simple(Token::Kind::Invalid, begin, m_pos, QStringLiteral("Unterminated text"));
        if (m_text[m_pos] == u'"') {
            ++m_pos;
            if (atEnd() || m_text[m_pos] != u'"')
                break;
            text.append(u'"'); // a doubled quote
            ++m_pos;
            continue;
        }
        const qsizetype runStart = m_pos;
        while (!atEnd() && m_text[m_pos] != u'"')
            ++m_pos;
        text.append(m_text.mid(runStart, m_pos - runStart));
    }
    return simple(Token::Kind::String, begin, m_pos, text);
}

Token FormulaTokenizer::readNumber() {
    const qsizetype begin = m_pos;
    if (current() == '+' || current() == '-')
        advance();
    while (!atEnd() && (isDigitLike(current()) || current() == '.'))
        advance();
    if (current() == 'e' || current() == 'E') {
        advance();
        if (current() == '+' || current() == '-')
            advance();
        while (!atEnd() && isDigitLike(current()))
            advance();
    }
    const QStringView literal = m_text.mid(begin, m_pos - begin);
    Token t = simple(Token::Kind::Number, begin, m_pos);
    if (auto n = NumberText::parse(literal)) {
        t.number = *n;
    } else if (isDecimalLiteral(literal)) {
        // Beyond the double range: the literal evaluates to #NUM!.
        t.number = literal.startsWith(u'-') ? -std::numeric_limits<double>::infinity()
                                            : std::numeric_limits<double>::infinity();
    } else {
        t.kind = Token::Kind::Invalid;
        t.text = QStringLiteral("Invalid number");
    }
    return t;
}

// Whether the characters from `ahead` characters on form a name followed by
// "!": a sheet name, whatever it starts with, or the first of a range of
// sheets ("2020Q1:2020Q4!A1").
bool FormulaTokenizer::sheetNameAhead(qsizetype ahead) const {
    qsizetype pos = m_pos;
    for (; ahead > 0 && pos < m_text.size(); --ahead)
        ++pos;
    const qsizetype start = pos;
    while (pos < m_text.size() && isIdentifierPart(m_text[pos].unicode()))
        ++pos;
    if (pos > start && pos < m_text.size() && m_text[pos] == u':') {
        const qsizetype second = ++pos;
        while (pos < m_text.size() && isIdentifierPart(m_text[pos].unicode()))
            ++pos;
        if (pos == second)
            return false;
    }
    return pos > start && pos < m_text.size() && m_text[pos] == u'!';
}

// After the first sheet of a range of sheets, at ":": the last sheet's name
// (plain or quoted) when a "!" follows it, with everything up to that "!"
// read; none, with nothing read, otherwise.
std::optional<QString> FormulaTokenizer::readLastSheet() {
    if (current() != ':')
        return std::nullopt;
    qsizetype pos = m_pos + 1;
    QString name;
    if (pos < m_text.size() && m_text[pos] == u'\'') {
        for (++pos;; ++pos) {
            if (pos >= m_text.size())
                return std::nullopt;
            if (m_text[pos] == u'\'') {
                if (pos + 1 < m_text.size() && m_text[pos + 1] == u'\'') {
                    name.append(u'\'');
                    ++pos;
                    continue;
                }
                ++pos;
                break;
            }
            name.append(m_text[pos]);
        }
    } else {
        const qsizetype start = pos;
        while (pos < m_text.size() && isIdentifierPart(m_text[pos].unicode()))
            ++pos;
        name = m_text.mid(start, pos - start).toString();
        if (isLogicalWord(name))
            return std::nullopt;
    }
    if (name.isEmpty() || pos >= m_text.size() || m_text[pos] != u'!')
        return std::nullopt;
    m_pos = pos + 1;
    return name;
}

// The reference after "Sheet!" (or "First:Last!"): whole lines or a cell; a
// name in a sheet's scope only after a single sheet.
void FormulaTokenizer::readQualified(QList<Token>& tokens, const QString& sheet, const QString& lastSheet,
                                     qsizetype begin) {
    const qsizetype first = tokens.size();
    if (!readWholeLines(tokens, sheet, begin))
        tokens.append(sheetReference(sheet, begin));
    if (lastSheet.isEmpty() || lastSheet.compare(sheet, Qt::CaseInsensitive) == 0)
        return;
    Token& t = tokens[first];
    if (t.kind == Token::Kind::SheetCellRef)
        t.lastSheet = sharedSheetName(lastSheet);
    else
        t = simple(Token::Kind::Invalid, t.begin, t.end, QStringLiteral("Invalid reference"));
}

// book := '[' digits ']' name '!' reference, a sheet of the workbook the
// file lists under that number; read as the sheet "[1]Sheet1". False, with
// nothing consumed, for any other "[".
bool FormulaTokenizer::readBookSheet(QList<Token>& tokens) {
    const qsizetype begin = m_pos;
    qsizetype pos = m_pos + 1;
    while (pos < m_text.size() && isAsciiDigit(m_text[pos]))
        ++pos;
    if (pos == begin + 1 || pos - begin > 6 || pos >= m_text.size() || m_text[pos] != u']')
        return false;
    ++pos;
    const qsizetype nameStart = pos;
    while (pos < m_text.size() && isIdentifierPart(m_text[pos].unicode()))
        ++pos;
    if (pos == nameStart || pos >= m_text.size() || m_text[pos] != u'!')
        return false;
    const QString sheet = sharedSheetName(m_text.mid(begin, pos - begin));
    m_pos = pos + 1;
    if (!readWholeLines(tokens, sheet, begin))
        tokens.append(sheetReference(sheet, begin));
    return true;
}

QStringView FormulaTokenizer::readIdentifier() {
    const qsizetype begin = m_pos;
    while (!atEnd() && isIdentifierPart(current()))
        advance();
    return m_text.mid(begin, m_pos - begin);
}

void FormulaTokenizer::readIdentifierToken(QList<Token>& tokens) {
    const qsizetype begin = m_pos;
    const QStringView id = readIdentifier();
    if (current() == '!') {
        advance();
        readQualified(tokens, sharedSheetName(id), {}, begin);
        return;
    }
    if (current() == ':' && !isLogicalWord(id)) {
        const qsizetype colon = m_pos;
        if (const std::optional<QString> last = readLastSheet()) {
            // "A1:Data!B2" keeps its corners; "Q1:Q4!B5" names sheets.
            if (!parseCellRef(id) || parseCellRef(*last)) {
                readQualified(tokens, sharedSheetName(id), *last, begin);
                return;
            }
            m_pos = colon;
        }
    }
    if (current() == '(') {
        tokens.append(simple(Token::Kind::FunctionName, begin, m_pos, upperCased(id)));
        return;
    }
    if (id.compare(u"TRUE", Qt::CaseInsensitive) == 0 || id.compare(u"FALSE", Qt::CaseInsensitive) == 0) {
        Token t = simple(Token::Kind::Bool, begin, m_pos);
        t.boolean = id.size() == 4;
        tokens.append(t);
        return;
    }
    if (auto ref = parseCellRef(id)) {
        ref->begin = begin;
        ref->end = m_pos;
        tokens.append(*ref);
        return;
    }
    tokens.append(simple(Token::Kind::FunctionName, begin, m_pos, upperCased(id)));
}

// After "Sheet!": a cell reference, or a name in that sheet's scope, which
// reads as the name token "Sheet!NAME".
Token FormulaTokenizer::sheetReference(const QString& sheet, qsizetype begin) {
    const QStringView id = readIdentifier();
    auto ref = parseCellRef(id);
    if (!ref && !sheet.isEmpty() && !id.isEmpty() && isIdentifierStart(id.front().unicode()) &&
        current() != '(' && current() != '!')
        return simple(Token::Kind::FunctionName, begin, m_pos, sheet + u'!' + upperCased(id));
    if (!ref || sheet.isEmpty())
        return simple(Token::Kind::Invalid, begin, m_pos, QStringLiteral("Invalid reference"));
    ref->kind = Token::Kind::SheetCellRef;
    ref->text = sheet;
    ref->begin = begin;
    ref->end = m_pos;
    return *ref;
}

void FormulaTokenizer::readQuotedSheet(QList<Token>& tokens) {
    const qsizetype begin = m_pos;
    ++m_pos; // the apostrophe
    // A doubled apostrophe stands for one inside the name ('It''s').
    QString name;
    for (;;) {
        if (atEnd()) {
            tokens.append(
                simple(Token::Kind::Invalid, begin, m_pos, QStringLiteral("Unterminated sheet name")));
            return;
        }
        if (m_text[m_pos] == u'\'') {
            ++m_pos;
            if (atEnd() || m_text[m_pos] != u'\'')
                break;
        }
        name.append(m_text[m_pos]);
        ++m_pos;
    }
    // 'Jan 1':'Mar 1'!B5 names a range of sheets.
    if (const std::optional<QString> last = readLastSheet()) {
        readQualified(tokens, sharedSheetName(name), *last, begin);
        return;
    }
    if (current() != '!') {
        tokens.append(simple(Token::Kind::Invalid, begin, m_pos, QStringLiteral("Invalid reference")));
        return;
    }
    advance();
    readQualified(tokens, sharedSheetName(name), {}, begin);
}

bool FormulaTokenizer::readRefError(QList<Token>& tokens) {
    const QStringView rest = m_text.mid(m_pos);
    if (!rest.startsWith(u"#REF!", Qt::CaseInsensitive))
        return false;
    const qsizetype begin = m_pos;
    m_pos += 5;
    // The reference text that followed a deleted sheet's name goes with it:
    // a cell, a range of cells ("#REF!B2:B4") or of whole lines ("#REF!I:I"),
    // a spill's cells ("#REF!A1#").
    QList<Token> lines;
    if (!readWholeLines(lines, QString(), m_pos)) {
        const auto cell = [this] {
            const qsizetype save = m_pos;
            if (!atEnd() && isIdentifierStart(current())) {
                const QStringView id = readIdentifier();
                if (parseCellRef(id) && current() != '(' && current() != '!')
                    return true;
            }
            m_pos = save;
            return false;
        };
        const bool read = cell();
        if (read && current() == ':') {
            const qsizetype colon = m_pos;
            advance();
            if (!cell())
                m_pos = colon;
        } else if (read && current() == '#') {
            // A spill's cells on a deleted sheet ("#REF!A1#") are as gone as the cell.
            advance();
        }
    }
    tokens.append(simple(Token::Kind::RefError, begin, m_pos));
    return true;
}

// error := '#DIV/0!' | '#VALUE!' | '#NAME?' | '#NUM!' | '#N/A' | '#NULL!' | '#SPILL!'
// in any case; "#REF!" is read by readRefError.
bool FormulaTokenizer::readErrorLiteral(QList<Token>& tokens) {
    static constexpr QStringView kLiterals[] = {u"#DIV/0!", u"#VALUE!", u"#NAME?", u"#NUM!",
                                                u"#N/A",    u"#NULL!",  u"#SPILL!"};
    const QStringView rest = m_text.mid(m_pos);
    for (QStringView literal : kLiterals) {
        if (!rest.startsWith(literal, Qt::CaseInsensitive))
            continue;
        const qsizetype begin = m_pos;
        m_pos += literal.size();
        tokens.append(simple(Token::Kind::ErrorLiteral, begin, m_pos, literal.toString()));
        return true;
    }
    return false;
}

// whole := '$'? letters ':' '$'? letters | '$'? digits ':' '$'? digits, not
// followed by more of an identifier. Appends the two corners and the colon; the
// first corner spans from `begin` (a sheet qualifier included).
bool FormulaTokenizer::readWholeLines(QList<Token>& tokens, const QString& sheet, qsizetype begin) {
    const QStringView rest = m_text.mid(m_pos);
    struct Part {
        bool absolute = false;
        int index = -1;
        qsizetype end = 0;
    };
    // One side at `from`: letters (columns) or digits (rows), as the first side chose.
    const auto side = [&](qsizetype from, bool letters) {
        Part p;
        qsizetype i = from;
        if (i < rest.size() && rest[i] == u'$') {
            p.absolute = true;
            ++i;
        }
        const qsizetype start = i;
        while (i < rest.size() && (letters ? isAsciiLetter(rest[i]) : isAsciiDigit(rest[i])))
            ++i;
        if (i == start || i - start > 7)
            return p;
        if (letters) {
            p.index = LumeraDocument::columnIndex(rest.mid(start, i - start));
        } else {
            const int row = rest.mid(start, i - start).toInt();
            p.index = row >= 1 && row <= kMaxRows ? row - 1 : -1;
        }
        p.end = i;
        return p;
    };
    qsizetype first = rest.startsWith(u'$') ? 1 : 0;
    if (first >= rest.size())
        return false;
    const bool letters = isAsciiLetter(rest[first]);
    if (!letters && !isAsciiDigit(rest[first]))
        return false;
    const Part a = side(0, letters);
    if (a.index < 0 || a.end >= rest.size() || rest[a.end] != u':')
        return false;
    const Part b = side(a.end + 1, letters);
    if (b.index < 0)
        return false;
    if (b.end < rest.size()) {
        const QChar next = rest[b.end];
        if (next == u'(' || next == u'!' || next == u'.' || next == u'$' || next == u'_' || next.isLetterOrNumber())
            return false;
    }
    Token start;
    start.kind = sheet.isEmpty() ? Token::Kind::CellRef : Token::Kind::SheetCellRef;
    start.text = sheet;
    Token end;
    end.kind = Token::Kind::CellRef;
    if (letters) {
        start.wholeColumn = end.wholeColumn = true;
        start.absCol = a.absolute;
        end.absCol = b.absolute;
        start.col = a.index;
        end.col = b.index;
        start.row = 0;
        end.row = kMaxRows - 1;
    } else {
        start.wholeRow = end.wholeRow = true;
        start.absRow = a.absolute;
        end.absRow = b.absolute;
        start.row = a.index;
        end.row = b.index;
        start.col = 0;
        end.col = kMaxColumns - 1;
    }
    start.begin = begin;
    start.end = m_pos + a.end;
    end.begin = m_pos + a.end + 1;
    end.end = m_pos + b.end;
    tokens.append(start);
    tokens.append(simple(Token::Kind::Colon, start.end, end.begin));
    tokens.append(end);
    m_pos += b.end;
    return true;
}

std::optional<Token> FormulaTokenizer::parseCellRef(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    Token t;
    t.kind = Token::Kind::CellRef;
    if (i < n && text[i] == u'$') {
        t.absCol = true;
        ++i;
    }
    const qsizetype lettersBegin = i;
    while (i < n && isAsciiLetter(text[i]))
        ++i;
    const qsizetype letterCount = i - lettersBegin;
    if (letterCount < 1 || letterCount > 3)
        return std::nullopt;
    const int col = LumeraDocument::columnIndex(text.mid(lettersBegin, letterCount));
    if (col < 0)
        return std::nullopt;
    if (i < n && text[i] == u'$') {
        t.absRow = true;
        ++i;
    }
    qint64 row = 0;
    qsizetype digits = 0;
    while (i < n && isAsciiDigit(text[i])) {
        row = row * 10 + (text[i].unicode() - u'0');
        ++digits;
        ++i;
        if (row > kMaxRows)
            return std::nullopt;
    }
    if (i != n || digits == 0 || row < 1)
        return std::nullopt;
    t.col = col;
    t.row = int(row - 1);
    return t;
}
