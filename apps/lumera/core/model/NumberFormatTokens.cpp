/*
 * Turns a number format code into sections of tokens and back into text, and works out what
 * fraction and scientific sections ask for. Reading goes character by character and keeps going
 * after most faults, reporting the first one; when the tokens are complete, a second pass over
 * each section settles what depends on neighbours: whether commas group or scale, and whether "m"
 * means minutes or the month. Writing rebuilds colour, condition and tokens in a fixed order,
 * quoting literals where needed. The fraction and scientific readers work on finished tokens and
 * return token indexes, with end positions one past the last token.
 */
#include "model/NumberFormatTokens.h"

#include "formatkit/NumberText.h"

#include <algorithm>
#include <array>

namespace {

using Token = NumberFormatTokens::Token;
using Kind = Token::Kind;

bool startsWithWord(QStringView code, qsizetype at, QStringView word) {
    // Near the end of the code mid() returns fewer characters than the word has, so the comparison
    // fails without a bounds check.
    return code.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

bool isDateLetter(char16_t lower) {
    return lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's';
}

// "[Color9]" to "[Color56]" and numeral systems ("[DBNum1]"): blocks other
// programs read that change nothing shown here.
bool isPaletteOrNumerals(QStringView inner) {
    if (inner.startsWith(u"Color", Qt::CaseInsensitive)) {
        const auto n = NumberText::parseInteger(inner.mid(5));
        // The length limit allows two characters after "Color". Entries 1 to 8 do not get this far
        // from read(), which tries colourDigits() first.
        return n && *n >= 1 && *n <= 56 && inner.size() <= 7;
    }
    for (const QStringView system : {QStringView(u"DBNum"), QStringView(u"NatNum")})
        if (inner.startsWith(system, Qt::CaseInsensitive)) {
            const auto n = NumberText::parseInteger(inner.mid(system.size()));
            return n && *n >= 0 && *n <= 99;
        }
    return false;
}

} // namespace

// A NaN value meets NotEqual and none of the other operators, as comparisons with NaN go.
bool NumberFormatTokens::Condition::holds(double value) const {
    switch (op) {
    case Op::Less:
        return value < operand;
    case Op::LessEqual:
        return value <= operand;
    case Op::Greater:
        return value > operand;
    case Op::GreaterEqual:
        return value >= operand;
    case Op::Equal:
        return value == operand;
    case Op::NotEqual:
        return value != operand;
    }
    return false;
}

bool NumberFormatTokens::Condition::onlyNegative() const {
    // Zero decides the boundary cases: "<0" admits negative values only, while "<=0" also admits
    // zero and so does not count.
    return (op == Op::Less && operand <= 0) || (op == Op::LessEqual && operand < 0) ||
           (op == Op::Equal && operand < 0);
}

// condition := ("<" | "<=" | ">" | ">=" | "=" | "<>") number
std::optional<NumberFormatTokens::Condition> NumberFormatTokens::readCondition(QStringView inner) {
    using Op = Condition::Op;
    Op op;
    qsizetype length = 1;
    // The two-character operators are tried first; otherwise "<=5" would be taken as "<" with the
    // operand "=5".
    if (inner.startsWith(u"<="))
        op = Op::LessEqual, length = 2;
    else if (inner.startsWith(u">="))
        op = Op::GreaterEqual, length = 2;
    else if (inner.startsWith(u"<>"))
        op = Op::NotEqual, length = 2;
    else if (inner.startsWith(u'<'))
        op = Op::Less;
    else if (inner.startsWith(u'>'))
        op = Op::Greater;
    else if (inner.startsWith(u'='))
        op = Op::Equal;
    else
        return std::nullopt;
    const auto operand = NumberText::parse(inner.mid(length).trimmed());
    if (!operand)
        return std::nullopt;
    return Condition{op, *operand};
}

bool NumberFormatTokens::isElapsed(QStringView inner) {
    if (inner.isEmpty())
        return false;
    const QChar unit = inner.front().toLower();
    // One unit repeated in either case passes, such as "hh" or "Mm"; a mixture such as "hm" does
    // not.
    return (unit == u'h' || unit == u'm' || unit == u's') &&
           std::all_of(inner.begin(), inner.end(), [unit](QChar c) { return c.toLower() == unit; });
}

std::optional<QString> NumberFormatTokens::colourDigits(QStringView name) {
    struct Named {
        QStringView name;
        QStringView digits;
    };
    // The eight named colours, and the same eight as the first palette entries.
    static constexpr Named named[] = {
        {u"Black", u"000000"}, {u"White", u"ffffff"},   {u"Red", u"ff0000"},  {u"Green", u"00ff00"},
        {u"Blue", u"0000ff"},  {u"Yellow", u"ffff00"}, {u"Magenta", u"ff00ff"}, {u"Cyan", u"00ffff"},
    };
    for (const Named& n : named)
        if (name.compare(n.name, Qt::CaseInsensitive) == 0)
            return n.digits.toString();
    if (name.startsWith(u"Color", Qt::CaseInsensitive)) {
        const auto index = NumberText::parseInteger(name.mid(5));
        // Palette numbers start at one and the table at zero, so "Color3" gives the third entry,
        // Red. Higher numbers return nothing, which leaves them to isPaletteOrNumerals().
        if (index && *index >= 1 && *index <= 8)
            return named[*index - 1].digits.toString();
    }
    return std::nullopt;
}

std::optional<QString> NumberFormatTokens::colourName(QStringView digits) {
    static constexpr QStringView names[] = {u"Black", u"White",  u"Red",     u"Green",
                                            u"Blue",  u"Yellow", u"Magenta", u"Cyan"};
    for (const QStringView name : names)
        if (colourDigits(name)->compare(digits, Qt::CaseInsensitive) == 0)
            return name.toString();
    return std::nullopt;
}

namespace {

// What the commas of a number section do: one between integer placeholders
// groups, each one after the last placeholder or just before the point scales.
void readCommas(NumberFormatTokens::Section& s) {
    const QList<Token>& t = s.tokens;
    const qsizetype size = t.size();
    qsizetype point = -1, firstDigit = -1, lastDigit = -1, lastIntegerDigit = -1;
    // Finds the landmarks that the commas are judged against. Only the first decimal point counts,
    // and digits before it move lastIntegerDigit along.
    for (qsizetype i = 0; i < size; ++i) {
        if (t[i].kind == Kind::DecimalPoint && point < 0)
            point = i;
        if (t[i].kind == Kind::Digit) {
            if (firstDigit < 0)
                firstDigit = i;
            lastDigit = i;
            if (point < 0)
                lastIntegerDigit = i;
        }
    }
    int scale = 0;
    for (qsizetype i = 0; i < size;) {
        if (t[i].kind != Kind::Comma) {
            ++i;
            continue;
        }
        qsizetype next = i + 1; // past the run of commas
        while (next < size && t[next].kind == Kind::Comma)
            ++next;
        for (qsizetype c = i; c < next; ++c) {
            // In "#,##0.00," the first comma has placeholders on both sides before the point and
            // sets grouping, while the last follows the final placeholder and adds one to the
            // scale. In "0,,.0" the run ends at the point, so both commas scale. A comma before
            // the first placeholder, or between decimals, does neither.
            const bool digitBefore = firstDigit >= 0 && firstDigit < c;
            if (digitBefore && c < lastIntegerDigit)
                s.grouping = true;
            else if (digitBefore && (c > lastDigit || next == point))
                ++scale;
        }
        i = next;
    }
    s.scale = std::min(scale, 20);
}

bool isDateField(Kind kind) {
    return kind == Kind::DateCode || kind == Kind::Minutes || kind == Kind::Elapsed;
}

QChar unitOf(const Token& t) {
    return t.text.isEmpty() ? QChar() : t.text.front().toLower();
}

// "m" and "mm" are minutes next to an hour before them or a second after
// them (the nearest date or time field on each side), else the month.
void readMinutes(NumberFormatTokens::Section& s) {
    QList<Token>& t = s.tokens;
    // A forward pass notes whether the nearest field before each token is an hour, and the
    // backward pass adds the nearest field after it. In "yyyy-mm-dd hh:mm" the first "mm" stands
    // between a year and a day and stays the month; the second follows "hh" and becomes minutes.
    QList<bool> hourBefore(t.size(), false);
    bool hour = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        hourBefore[i] = hour;
        if (isDateField(t[i].kind))
            hour = unitOf(t[i]) == u'h';
    }
    bool second = false;
    for (qsizetype i = t.size() - 1; i >= 0; --i) {
        // Runs of three or more letters, such as "mmm", are left as date codes whatever stands
        // beside them. A bracketed "[mm]" is of kind Elapsed and is not changed either.
        const bool isRun = t[i].kind == Kind::DateCode && unitOf(t[i]) == u'm' && t[i].text.size() <= 2;
        if (isRun && (hourBefore[i] || second))
            t[i].kind = Kind::Minutes;
        if (isDateField(t[i].kind))
            second = unitOf(t[i]) == u's';
    }
}

// Characters that stand for themselves in a code without quotes; in a date
// or time section the separators ".", "," and "/" do too.
bool isBareLiteral(QChar c, bool dateSection) {
    // "0" is left out because read() would take it for a digit placeholder; 1 to 9 come back as
    // literals.
    return QStringView(u" -+():$!^&'~{}<>=").contains(c) || (c >= u'1' && c <= u'9') ||
           (dateSection && QStringView(u"./,").contains(c));
}

void appendLiteral(QString& out, const QString& text, bool dateSection) {
    // An empty text passes this test as well and adds nothing to the code.
    if (std::all_of(text.begin(), text.end(),
                    [dateSection](QChar c) { return isBareLiteral(c, dateSection); })) {
        out += text;
    } else if (text.size() == 1) {
        out += u'\\';
        out += text;
    } else {
        // Quoted, a quotation mark inside escaped between two quoted runs.
        const QStringList runs = text.split(u'"');
        // The text a"b becomes "a"\""b": two quoted runs with an escaped mark between them. Empty
        // runs are skipped, so a mark at either end leaves no empty pair of quotes behind.
        for (qsizetype i = 0; i < runs.size(); ++i) {
            if (i > 0)
                out += QStringLiteral("\\\"");
            if (!runs[i].isEmpty())
                out += u'"' + runs[i] + u'"';
        }
    }
}

} // namespace

QList<NumberFormatTokens::Section> NumberFormatTokens::read(QStringView whole,
                                                            std::optional<Problem>* problem) {
    QList<Section> sections(1);
    const auto fault = [problem](Problem::Kind kind, QString text = QString()) {
        // The first fault wins, and a problem already present in the caller's optional is left
        // alone. A null pointer just turns reporting off.
        if (problem && !*problem)
            *problem = Problem{kind, std::move(text)};
    };
    if (whole.size() > kMaxCodeLength)
        fault(Problem::Kind::TooLong);
    // An overlong code is still read, but only its first kMaxCodeLength characters.
    const QStringView code = whole.first(std::min(whole.size(), kMaxCodeLength));
    bool closed = false; // the current section ended early (a bracket left open)
    const auto add = [&sections](Kind kind, QString text) {
        sections.last().tokens.append({kind, std::move(text)});
    };
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u';') {
            // A fourth separator would open a fifth section, so reading stops there and the four
            // sections already read are returned.
            if (sections.size() == 4) {
                fault(Problem::Kind::TooManySections);
                break;
            }
            sections.append(Section());
            closed = false;
            continue;
        }
        Section& section = sections.last();
        // Any character other than ";" makes the section non-empty, even one that leaves no token,
        // such as a colour block.
        section.empty = false;
        if (closed)
            continue;
        const char16_t lower = c.toLower().unicode();
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            if (close < 0) {
                // The rest of the code is the open literal: no section follows.
                fault(Problem::Kind::OpenQuote);
                break;
            }
            if (close > i + 1)
                add(Kind::Literal, code.mid(i + 1, close - i - 1).toString());
            else
                section.quotedNothing = true;
            // The loop's own increment then steps over the closing mark. Jumping to it also keeps
            // a ";" inside the quotes from splitting the section.
            i = close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            if (i + 1 >= code.size()) {
                fault(Problem::Kind::NothingAfter, QString(c));
                continue;
            }
            // The next character is consumed here whatever it is, so "\;" is a literal semicolon
            // and not a section break.
            ++i;
            add(c == u'\\' ? Kind::Literal : c == u'_' ? Kind::Space : Kind::Fill, QString(code[i]));
        } else if (c == u'[') {
            // A bracket ends at "]"; one that meets ";" or the end first is open.
            qsizetype close = i + 1;
            while (close < code.size() && code[close] != u']' && code[close] != u';')
                ++close;
            if (close == code.size() || code[close] == u';') {
                fault(Problem::Kind::OpenBracket);
                closed = true;
                // One step back, so that the loop meets the ";" next and opens the following
                // section as usual.
                i = close - 1;
                continue;
            }
            const QStringView inner = code.mid(i + 1, close - i - 1);
            i = close;
            if (inner.startsWith(u'$')) {
                QStringView symbol = inner.mid(1);
                QStringView locale;
                // The first dash divides symbol from locale: "[$kr-41D]" gives the symbol "kr" and
                // the locale "41D". Without a dash the locale stays empty.
                const qsizetype dash = symbol.indexOf(u'-');
                if (dash >= 0) {
                    locale = symbol.mid(dash + 1);
                    symbol = symbol.left(dash);
                }
                add(Kind::Currency, symbol.toString());
                sections.last().tokens.last().locale = locale.toString();
            } else if (auto condition = readCondition(inner)) {
                // Conditions and colours are stored on the section and not as tokens, so a later
                // block of the same sort replaces an earlier one.
                section.condition = condition;
            } else if (isElapsed(inner)) {
                add(Kind::Elapsed, inner.toString());
            } else if (colourDigits(inner)) {
                section.colour = inner.toString();
            } else if (!isPaletteOrNumerals(inner)) {
                // Palette and numeral blocks that are recognised leave neither a token nor a
                // fault, so code() does not write them back.
                fault(Problem::Kind::UnknownBracket, inner.toString());
            }
        } else if (c == u']') {
            fault(Problem::Kind::StrayBracket);
            continue;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            add(Kind::Digit, QString(c));
        } else if (c == u'.') {
            add(Kind::DecimalPoint, QString(c));
        } else if (c == u',') {
            add(Kind::Comma, QString(c));
        } else if (c == u'%') {
            add(Kind::Percent, QString(c));
        } else if (c == u'/') {
            add(Kind::Slash, QString(c));
        } else if (c == u'@') {
            add(Kind::TextValue, QString(c));
        } else if (lower == u'g' && startsWithWord(code, i, u"General")) {
            add(Kind::General, code.mid(i, 7).toString());
            // Six, not seven, because the loop adds the last step; the other multi-character
            // tokens advance in the same way.
            i += 6;
        } else if (lower == u'a' && startsWithWord(code, i, u"AM/PM")) {
            add(Kind::AmPm, code.mid(i, 5).toString());
            i += 4;
        } else if (lower == u'a' && startsWithWord(code, i, u"A/P")) {
            add(Kind::AmPm, code.mid(i, 3).toString());
            i += 2;
        } else if (lower == u'e' && i + 1 < code.size() && (code[i + 1] == u'+' || code[i + 1] == u'-')) {
            // "E" marks an exponent only together with its sign. Without one it falls through to
            // the last branch and becomes a literal, reported as an unknown letter.
            add(Kind::Exponent, code.mid(i, 2).toString());
            ++i;
        } else if (isDateLetter(lower)) {
            // A run of one letter, in either case, becomes a single token, since its length
            // carries meaning: readMinutes() looks at it to tell "mm" from "mmm".
            qsizetype end = i + 1;
            while (end < code.size() && code[end].toLower().unicode() == lower)
                ++end;
            add(Kind::DateCode, code.mid(i, end - i).toString());
            i = end - 1;
        } else {
            if (c.isLetter())
                fault(Problem::Kind::UnknownLetter, QString(c));
            add(Kind::Literal, QString(c));
        }
    }
    // Both passes look ahead as well as back, so they wait until the token lists are complete.
    for (Section& section : sections) {
        readCommas(section);
        readMinutes(section);
    }
    return sections;
}

QString NumberFormatTokens::Condition::text() const {
    static constexpr QStringView ops[] = {u"<", u"<=", u">", u">=", u"=", u"<>"};
    // The operator's value is the index, so this table must keep the order in which Op declares
    // its values.
    return ops[int(op)].toString() + NumberText::format(operand);
}

QString NumberFormatTokens::code(const QList<Section>& sections) {
    QString out;
    for (qsizetype s = 0; s < sections.size(); ++s) {
        const Section& section = sections[s];
        if (s > 0)
            out += u';';
        if (!section.colour.isEmpty())
            out += u'[' + section.colour + u']';
        if (section.condition)
            out += u'[' + section.condition->text() + u']';
        // Settled before any token is written, because it decides whether ".", "," and "/" in a
        // literal can stand without quotes.
        const bool dateSection =
            std::any_of(section.tokens.begin(), section.tokens.end(),
                        [](const Token& t) { return isDateField(t.kind) || t.kind == Kind::AmPm; });
        for (const Token& t : section.tokens) {
            switch (t.kind) {
            case Kind::Literal:
                appendLiteral(out, t.text, dateSection);
                break;
            // read() ends a block at "]", treats ";" as leaving it open and splits at the first
            // dash, so a symbol containing one of these would not come back whole.
            case Kind::Currency:
                // A symbol a block cannot hold is written as a literal.
                if (t.text.contains(u']') || t.text.contains(u'-') || t.text.contains(u';'))
                    appendLiteral(out, t.text, dateSection);
                else if (!t.locale.isEmpty() && !t.locale.contains(u']') && !t.locale.contains(u';'))
                    out += QStringLiteral("[$") + t.text + u'-' + t.locale + u']';
                else
                    out += QStringLiteral("[$") + t.text + u']';
                break;
            case Kind::Space:
                out += u'_' + t.text;
                break;
            case Kind::Fill:
                out += u'*' + t.text;
                break;
            case Kind::Elapsed:
                out += u'[' + t.text + u']';
                break;
            default:
                // The remaining kinds keep their own spelling as text, such as "AM/PM" or "E+",
                // and go out unchanged.
                out += t.text;
                break;
            }
        }
        // A section that shows nothing on purpose, not one left empty.
        if (section.quotedNothing && section.tokens.isEmpty())
            out += QStringLiteral("\"\"");
    }
    return out;
}

std::optional<NumberFormatTokens::Fraction> NumberFormatTokens::fraction(const Section& section) {
    const QList<Token>& t = section.tokens;
    qsizetype slash = -1;
    // Only a slash directly after a digit placeholder makes a fraction, so the slashes of
    // "d/m/yyyy" do not count.
    for (qsizetype i = 1; i < t.size() && slash < 0; ++i)
        if (t[i].kind == Kind::Slash && t[i - 1].kind == Kind::Digit)
            slash = i;
    if (slash < 0)
        return std::nullopt;
    Fraction f;
    f.slash = slash;
    qsizetype numerator = slash;
    while (numerator > 0 && t[numerator - 1].kind == Kind::Digit)
        --numerator;
    f.numeratorStart = numerator;
    f.numeratorDigits = int(std::min<qsizetype>(slash - numerator, 9));
    QString denominator;
    qsizetype end = slash + 1;
    for (; end < t.size(); ++end) {
        const Token& d = t[end];
        // read() stores 1 to 9 as literals but "0" as a placeholder, so both kinds are accepted to
        // gather a denominator such as "100" in one piece.
        const bool literalDigit = d.kind == Kind::Literal && d.text.size() == 1 && d.text.front().isDigit();
        if (d.kind != Kind::Digit && !literalDigit)
            break;
        denominator += d.text.front();
    }
    if (denominator.isEmpty())
        return std::nullopt;
    f.end = end;
    if (denominator.front() >= u'1' && denominator.front() <= u'9') {
        qsizetype digits = 1;
        while (digits < denominator.size() && denominator[digits].isDigit())
            ++digits;
        f.fixedDenominator = int(std::min<qint64>(
            NumberText::parseInteger(QStringView(denominator).left(digits)).value_or(1), 1000000));
    } else {
        f.denominatorDigits = int(std::min<qsizetype>(denominator.size(), 4));
    }
    qsizetype firstWhole = -1;
    // Placeholders left of the numerator form the whole part. wholeEnd ends just after the last of
    // them, so a literal before the numerator, such as the space in "# ?/?", lies outside it.
    for (qsizetype i = 0; i < numerator; ++i)
        if (t[i].kind == Kind::Digit) {
            if (firstWhole < 0)
                firstWhole = i;
            f.wholeEnd = i + 1;
        }
    f.hasWhole = firstWhole >= 0;
    f.numberStart = f.hasWhole ? firstWhole : numerator;
    if (!f.hasWhole)
        f.wholeEnd = numerator;
    return f;
}

std::optional<NumberFormatTokens::Scientific> NumberFormatTokens::scientific(const Section& section) {
    const QList<Token>& t = section.tokens;
    qsizetype firstDigit = -1;
    qsizetype marker = -1;
    // The marker counts only after a digit placeholder, so firstDigit is a valid index whenever a
    // marker is found.
    for (qsizetype i = 0; i < t.size() && marker < 0; ++i) {
        if (t[i].kind == Kind::Digit && firstDigit < 0)
            firstDigit = i;
        else if (t[i].kind == Kind::Exponent && firstDigit >= 0)
            marker = i;
    }
    if (marker < 0)
        return std::nullopt;
    Scientific s;
    s.numberStart = firstDigit;
    s.exponent = marker;
    bool point = false;
    for (qsizetype i = firstDigit; i < marker; ++i) {
        if (t[i].kind == Kind::DecimalPoint) {
            point = true;
        } else if (t[i].kind == Kind::Digit) {
            const bool zero = t[i].text == u"0";
            if (point) {
                // A "0" makes every decimal up to its own place required, while "#" and "?" leave
                // the minimum alone. "##0.0#E+0" gives three whole placeholders with one required,
                // and two decimals with one required.
                s.minDecimals = zero ? s.decimals + 1 : s.minDecimals;
                ++s.decimals;
            } else {
                s.minWholeDigits += zero ? 1 : 0;
                ++s.wholePlaceholders;
            }
        }
    }
    s.decimals = std::min(s.decimals, kMaxDecimals);
    // Follows the cap on decimals, so the minimum cannot exceed the reduced count.
    s.minDecimals = std::min(s.minDecimals, s.decimals);
    qsizetype end = marker + 1;
    while (end < t.size() && t[end].kind == Kind::Digit)
        ++end;
    s.end = end;
    // At least one exponent digit is asked for even when no placeholder follows the marker;
    // "0.00E+00" gives two.
    s.exponentDigits = std::clamp(int(end - marker - 1), 1, 9);
    return s;
}
