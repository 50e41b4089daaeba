/*
 * Translates between OpenDocument number styles and format codes in both directions, with a
 * section's list of tokens as the meeting point. For reading, formatCode feeds the parts of one
 * style to a Builder, and withSections then joins in the codes of the styles it maps to. For
 * writing, xml splits a code into sections, gives those beside the main one styles of their own,
 * and styleXml chooses element and writer for each. The two directions mirror each other's
 * conventions, so a change in one usually needs its counterpart. shows stands apart: it classes a
 * code by its first section and remembers the answers per thread.
 */
#include "io/ods/OdsNumberStyle.h"

#include "formatkit/NumberText.h"
#include "formatkit/XmlText.h"
#include "model/NumberFormatTokens.h"

#include <algorithm>

namespace OdsNumberStyle {

namespace {

using Tokens = NumberFormatTokens;
using Token = Tokens::Token;
using Kind = Token::Kind;
using Section = Tokens::Section;
using Condition = Tokens::Condition;

// ---- Reading: number style -> tokens -> format code ----

QString attribute(const Part& part, const char* name) {
    return part.attributes.value(QString::fromLatin1(name));
}

// Locales of codes ("[$-409]", "[$€-407]") by their number, and the language
// and country OpenDocument names them by; a locale not listed (the system's
// "F400", say) is not written, as it changes nothing shown.
struct Locale {
    const char* id;
    const char* language;
    const char* country;
};
// The ids are upper case without leading zeros, the shape localeOf brings its key to; an entry
// written otherwise would not be found.
constexpr Locale kLocales[] = {
    {"409", "en", "US"},  {"809", "en", "GB"},  {"C09", "en", "AU"},  {"1009", "en", "CA"}, {"407", "de", "DE"},
    {"C07", "de", "AT"},  {"807", "de", "CH"},  {"40C", "fr", "FR"},  {"80C", "fr", "BE"},  {"100C", "fr", "CH"},
    {"C0C", "fr", "CA"},  {"410", "it", "IT"},  {"C0A", "es", "ES"},  {"80A", "es", "MX"},  {"411", "ja", "JP"},
    {"412", "ko", "KR"},  {"804", "zh", "CN"},  {"404", "zh", "TW"},  {"419", "ru", "RU"},  {"416", "pt", "BR"},
    {"816", "pt", "PT"},  {"413", "nl", "NL"},  {"813", "nl", "BE"},  {"41D", "sv", "SE"},  {"406", "da", "DK"},
    {"414", "nb", "NO"},  {"40B", "fi", "FI"},  {"415", "pl", "PL"},  {"405", "cs", "CZ"},  {"40E", "hu", "HU"},
    {"41F", "tr", "TR"},  {"408", "el", "GR"},  {"40D", "he", "IL"},  {"401", "ar", "SA"},  {"41E", "th", "TH"},
};

const Locale* localeOf(const QString& id) {
    QString key = id.toUpper();
    // "0409" becomes "409" to match the table. The last character is kept, so an id of zeros does
    // not turn into an empty one.
    while (key.size() > 1 && key.startsWith(u'0'))
        key.remove(0, 1);
    for (const Locale& l : kLocales)
        if (key == QLatin1String(l.id))
            return &l;
    return nullptr;
}

// A locale's language and country as attributes; nothing for one not listed.
QByteArray localeAttributes(const QString& id) {
    const Locale* l = localeOf(id);
    if (!l)
        return {};
    return QByteArray(R"( number:language=")") + l->language + R"(" number:country=")" + l->country + '"';
}

// The locale of an element's language and country; empty for one not listed.
QString localeIdOf(const Part& part) {
    // Both language and country must match an entry exactly. A language alone gives no locale.
    const QString language = part.attributes.value(QStringLiteral("language"));
    const QString country = part.attributes.value(QStringLiteral("country"));
    for (const Locale& l : kLocales)
        if (language == QLatin1String(l.language) && country == QLatin1String(l.country))
            return QString::fromLatin1(l.id);
    return {};
}

bool has(const Part& part, const char* name) {
    return part.attributes.contains(QString::fromLatin1(name));
}

// A missing or unreadable attribute gives the fallback, while a number that can be read is brought
// into 0 to `most`. Sizes from a file thus stay bounded before they are used to create tokens.
int count(const Part& part, const char* name, int fallback = 0, int most = Tokens::kMaxDecimals) {
    const std::optional<qint64> n = NumberText::parseInteger(attribute(part, name));
    return n ? int(std::clamp<qint64>(*n, 0, most)) : fallback;
}

bool isLong(const Part& part) {
    return attribute(part, "style") == u"long";
}

// Recognises the tokens readFraction makes for a fixed denominator's digits other than zero.
bool isDigitLiteral(const Token& t) {
    return t.kind == Kind::Literal && t.text.size() == 1 && t.text.front().isDigit();
}

// Builds a section's tokens as the tokenizer would read them from a code.
struct Builder {
    Section section;

    // Adding through here also clears the section's empty mark. Code that appends to the tokens
    // directly has to clear it itself, as formatCode does for a locale.
    void add(Kind kind, const QString& text) {
        section.tokens.append({kind, text});
        section.empty = false;
    }
    // Literal text, joined to the literal before it (never to a digit of a
    // fixed denominator, which must stay alone).
    void literal(const QString& text) {
        if (text.isEmpty())
            return;
        QList<Token>& t = section.tokens;
        if (!t.isEmpty() && t.last().kind == Kind::Literal && !isDigitLiteral(t.last()))
            t.last().text += text;
        else
            add(Kind::Literal, text);
    }
    void placeholders(QChar digit, int n) {
        for (int i = 0; i < n; ++i)
            add(Kind::Digit, QString(digit));
    }
    // `zeros` must not exceed `places`; the callers cap it. Four places with two zeros give
    // ".00##".
    void decimals(int places, int zeros) {
        if (places <= 0)
            return;
        add(Kind::DecimalPoint, QStringLiteral("."));
        placeholders(u'0', zeros);
        placeholders(u'#', places - zeros);
    }
};

// The thousands a display factor divides by ("1000000": 2), or 0.
int thousandsOf(const QString& factor) {
    // The factor must be a 1 followed by whole groups of three zeros. "1000" gives 1, while
    // "10000" has four zeros and gives 0, which means no scaling. The result is capped at 20,
    // which bounds the commas written for it.
    if (factor.size() < 4 || (factor.size() - 1) % 3 != 0 || !factor.startsWith(u'1'))
        return 0;
    for (qsizetype i = 1; i < factor.size(); ++i)
        if (factor[i] != u'0')
            return 0;
    return int(std::min<qsizetype>((factor.size() - 1) / 3, 20));
}

// number:number and the embedded texts that follow it: integer placeholders
// ("0" for each digit always shown), a grouping comma, the decimals and a
// comma for each thousand the display factor divides by. An embedded text
// stands left of the integer digit at its position, counted from the point.
void readNumber(Builder& b, const Part& p, const QList<std::pair<int, QString>>& embedded) {
    const bool grouping = attribute(p, "grouping") == u"true";
    const int scale = thousandsOf(attribute(p, "display-factor"));
    const int minInteger = count(p, "min-integer-digits", 1);
    // Digits without a count of decimals are the general format's.
    if (!has(p, "decimal-places") && !grouping && scale == 0 && minInteger <= 1 && embedded.isEmpty()) {
        b.add(Kind::General, QStringLiteral("General"));
        return;
    }
    const int places = count(p, "decimal-places");
    // Without a minimum of its own, each decimal place is one that is shown even when zero.
    const int zeros = std::min(count(p, "min-decimal-places", places), places);
    // The number of integer placeholders: at least one, one more than the highest embedded
    // position so that a digit stands left of the text, and at least four with grouping so that
    // the comma falls between digits. Grouping with one required digit gives "#,##0".
    int n = std::max(minInteger, 1);
    for (const auto& [position, text] : embedded)
        n = std::max(n, std::min(position, Tokens::kMaxDecimals) + 1);
    if (grouping)
        n = std::max(n, 4);
    // Goes from left to right with `position` counting down to 1 at the point. With one required
    // digit and "-" embedded at 3, there are four placeholders and the result is "#-##0".
    for (int k = 0; k < n; ++k) {
        const int position = n - k;
        for (const auto& [at, text] : embedded)
            if (at == position)
                b.literal(text);
        // Without digits always shown nor decimals, a zero shows no digit: "?".
        const bool blank = position == 1 && minInteger == 0 && places == 0;
        b.add(Kind::Digit, blank                    ? QStringLiteral("?")
                           : position <= minInteger ? QStringLiteral("0")
                                                    : QStringLiteral("#"));
        // A single comma after the leftmost placeholder stands for the grouping of the whole
        // number.
        if (grouping && k == 0)
            b.add(Kind::Comma, QStringLiteral(","));
    }
    // Position 0 lies right of the last integer digit, so the loop above has not placed these
    // texts.
    for (const auto& [at, text] : embedded)
        if (at <= 0)
            b.literal(text);
    b.decimals(places, zeros);
    // Commas for scaling come after the last placeholder: one decimal and a factor of 1000000 give
    // "0.0,,".
    for (int i = 0; i < scale; ++i)
        b.add(Kind::Comma, QStringLiteral(","));
}

void readScientific(Builder& b, const Part& p) {
    const int minInteger = count(p, "min-integer-digits", 1);
    const int interval = count(p, "exponent-interval", 1, 9);
    const int places = count(p, "decimal-places");
    // The exponent's interval is told by the count of integer placeholders. An interval of 3 with
    // one required digit and two decimals gives "##0.00E+00".
    const int n = std::max({interval, minInteger, 1});
    b.placeholders(u'#', n - minInteger);
    b.placeholders(u'0', minInteger);
    b.decimals(places, std::min(count(p, "min-decimal-places", places), places));
    // The sign is forced unless the style says otherwise, so a missing attribute reads as "E+".
    b.add(Kind::Exponent,
          attribute(p, "forced-exponent-sign") == u"false" ? QStringLiteral("E-") : QStringLiteral("E+"));
    b.placeholders(u'0', std::max(count(p, "min-exponent-digits", 2, 9), 1));
}

// [whole " "] numerator "/" (denominator value | denominator placeholders);
// a style without whole digits holds the whole in its numerator.
void readFraction(Builder& b, const Part& p) {
    // A whole part that needs no digit becomes "#", otherwise one "0" for each digit required.
    // styleXml counts those zeros when it writes the whole part back.
    if (has(p, "min-integer-digits")) {
        const int whole = count(p, "min-integer-digits");
        if (whole == 0)
            b.placeholders(u'#', 1);
        else
            b.placeholders(u'0', whole);
        b.literal(QStringLiteral(" "));
    }
    b.placeholders(u'?', std::max(count(p, "min-numerator-digits", 1, 9), 1));
    b.add(Kind::Slash, QStringLiteral("/"));
    if (const std::optional<qint64> fixed = NumberText::parseInteger(attribute(p, "denominator-value"));
        fixed && *fixed >= 1) {
        // Each digit becomes a token of its own: a zero is a placeholder, as "0" is in a code, and
        // the others are literals. A denominator of 100 gives the literal "1" and two
        // placeholders.
        for (const QChar d : QString::number(std::min<qint64>(*fixed, 1000000))) {
            if (d == u'0')
                b.add(Kind::Digit, QString(d));
            else
                b.add(Kind::Literal, QString(d));
        }
        return;
    }
    int digits = std::max(count(p, "min-denominator-digits", 1, 4), 1);
    if (const std::optional<qint64> largest = NumberText::parseInteger(attribute(p, "max-denominator-value"));
        largest && *largest >= 1)
        digits = int(std::min<qsizetype>(QString::number(*largest).size(), 4));
    b.placeholders(u'?', digits);
}

// A date or time element as its code letters; `elapsed` when the style lets
// its first unit run past a day ("[h]").
void readDatePart(Builder& b, const Part& p, bool& elapsed) {
    const QString& e = p.element;
    const bool isLongPart = isLong(p);
    // The first of hours, minutes or seconds takes the elapsed form and clears the flag, which
    // belongs to the caller, so later units are ordinary. Hours and long minutes in such a style
    // give an elapsed "h" and a plain "mm".
    const auto unit = [&](Kind kind, const QString& letters) {
        if (elapsed) {
            b.add(Kind::Elapsed, letters);
            elapsed = false;
        } else {
            b.add(kind, letters);
        }
    };
    if (e == u"year") {
        b.add(Kind::DateCode, isLongPart ? QStringLiteral("yyyy") : QStringLiteral("yy"));
    } else if (e == u"month") {
        const bool textual = attribute(p, "textual") == u"true";
        // The count of letters carries both properties: "m" and "mm" are the month's number, "mmm"
        // and "mmmm" its short and long name.
        b.add(Kind::DateCode, QString(textual ? (isLongPart ? 4 : 3) : (isLongPart ? 2 : 1), u'm'));
    } else if (e == u"day") {
        b.add(Kind::DateCode, isLongPart ? QStringLiteral("dd") : QStringLiteral("d"));
    } else if (e == u"day-of-week") {
        b.add(Kind::DateCode, isLongPart ? QStringLiteral("dddd") : QStringLiteral("ddd"));
    } else if (e == u"hours") {
        unit(Kind::DateCode, isLongPart ? QStringLiteral("hh") : QStringLiteral("h"));
    } else if (e == u"minutes") {
        // The letters are chosen while `elapsed` still holds its old value, as they are worked out
        // before `unit` runs. Elapsed minutes therefore get two letters even when the style is not
        // long; seconds do the same.
        unit(Kind::Minutes, isLongPart || elapsed ? QStringLiteral("mm") : QStringLiteral("m"));
    } else if (e == u"seconds") {
        unit(Kind::DateCode, isLongPart || elapsed ? QStringLiteral("ss") : QStringLiteral("s"));
        // The same count is passed twice, so each decimal of the seconds is a "0", which is what
        // writeDate looks for on the way back.
        b.decimals(count(p, "decimal-places"), count(p, "decimal-places"));
    } else if (e == u"am-pm") {
        b.add(Kind::AmPm, QStringLiteral("AM/PM"));
    }
}

bool hasKind(const Section& s, std::initializer_list<Kind> kinds) {
    return std::any_of(s.tokens.begin(), s.tokens.end(), [&](const Token& t) {
        return std::find(kinds.begin(), kinds.end(), t.kind) != kinds.end();
    });
}

// "value()>=100" as a code's condition; none for any other kind of condition.
std::optional<Condition> conditionOf(QString text) {
    // Spaces go first so that the prefix can be compared and cut at its seven characters. "value()
    // != 5" becomes "<>5", the spelling of codes; conditionText makes the opposite change.
    text.remove(u' ');
    if (!text.startsWith(QStringLiteral("value()")))
        return std::nullopt;
    text = text.mid(7)
               .replace(QStringLiteral("!="), QStringLiteral("<>"))
               .replace(QStringLiteral("=="), QStringLiteral("="));
    return Tokens::readCondition(text);
}

// Recognises the plain comparisons with zero that xml writes for sections without a condition of
// their own. Any other operand makes the condition a real one.
bool isCondition(const std::optional<Condition>& c, Condition::Op op) {
    return c && c->op == op && c->operand == 0;
}

// ---- Writing: format code -> tokens -> number style ----

void appendAttribute(QByteArray& out, const char* name, const QString& value) {
    out += ' ';
    out += name;
    out += "=\"";
    XmlText::appendEscapedAttribute(out, value);
    out += '"';
}

// Elements of one style, texts next to each other joined into one.
struct StyleWriter {
    // Text is held back in pendingText until an element or the final flush, which keeps the order
    // and makes neighbouring texts one. Whoever uses the writer has to call flush before reading
    // `out`, or text at the end is lost.
    QByteArray out;
    QString pendingText;
    bool any = false; // an element was written

    void text(const QString& t) { pendingText += t; }
    void flush() {
        if (pendingText.isEmpty())
            return;
        out += "<number:text>";
        XmlText::appendEscaped(out, pendingText);
        out += "</number:text>";
        pendingText.clear();
        any = true;
    }
    void element(const QByteArray& xml) {
        flush();
        out += xml;
        any = true;
    }
};

QByteArray longStyle(bool on) {
    return on ? QByteArrayLiteral(R"( number:style="long")") : QByteArray();
}

// A token outside the number itself, as the style shows it: commas and
// placeholders there show nothing.
void writePlain(StyleWriter& w, const Token& t) {
    switch (t.kind) {
    case Kind::Literal:
    case Kind::Slash:
    case Kind::DecimalPoint:
    case Kind::Exponent:
    case Kind::DateCode:
    case Kind::Minutes:
        w.text(t.text);
        break;
    case Kind::Comma:
    case Kind::Digit:
        break;
    case Kind::Percent:
        w.text(QStringLiteral("%"));
        break;
    case Kind::Space:
        w.text(QStringLiteral(" "));
        break;
    case Kind::Fill: {
        QByteArray fill = "<number:fill-character>";
        XmlText::appendEscaped(fill, t.text);
        w.element(fill + "</number:fill-character>");
        break;
    }
    case Kind::Currency: {
        // A locale without a symbol shows nothing: the style names it.
        if (t.text.isEmpty())
            break;
        QByteArray symbol = "<number:currency-symbol" + localeAttributes(t.locale) + '>';
        XmlText::appendEscaped(symbol, t.text);
        w.element(symbol + "</number:currency-symbol>");
        break;
    }
    case Kind::TextValue:
        w.element("<number:text-content/>");
        break;
    case Kind::General:
        // The count of decimals is left out on purpose: readNumber takes an element without it as
        // General.
        w.element(R"(<number:number number:min-integer-digits="1"/>)");
        break;
    // These do not get here from a section with time fields, since writeDate deals with both kinds
    // before it passes other tokens on.
    case Kind::Elapsed:
    case Kind::AmPm:
        break;
    }
}

void writePlain(StyleWriter& w, const Section& s, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to; ++i)
        writePlain(w, s.tokens[i]);
}

void writeDate(StyleWriter& w, const Section& s) {
    const QList<Token>& t = s.tokens;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const Token& token = t[i];
        // The length of the run of letters selects the form: "d" and "dd" are the day's number,
        // "ddd" and "dddd" the weekday's name.
        const int run = int(token.text.size());
        const QChar unit = token.text.isEmpty() ? QChar() : token.text.front().toLower();
        if (token.kind == Kind::DateCode || token.kind == Kind::Minutes || token.kind == Kind::Elapsed) {
            const bool elapsed = token.kind == Kind::Elapsed;
            // Minutes outside the elapsed form have a token kind of their own, so a plain "m"
            // below is a month. An elapsed one has to be told apart here, or it would be written
            // as a month.
            if (token.kind == Kind::Minutes || (elapsed && unit == u'm')) {
                w.element("<number:minutes" + longStyle(run >= 2) + "/>");
            } else if (unit == u'y') {
                w.element("<number:year" + longStyle(run >= 3) + "/>");
            } else if (unit == u'm') {
                w.element("<number:month" + longStyle(run == 2 || run >= 4) +
                          (run >= 3 ? QByteArrayLiteral(R"( number:textual="true")") : QByteArray()) + "/>");
            } else if (unit == u'd') {
                w.element(run >= 3 ? "<number:day-of-week" + longStyle(run >= 4) + "/>"
                                   : "<number:day" + longStyle(run == 2) + "/>");
            } else if (unit == u'h') {
                w.element("<number:hours" + longStyle(run >= 2) + "/>");
            } else if (unit == u's') {
                // "ss.00": hundredths of the second.
                int places = 0;
                // The decimal point and its zeros belong to the seconds element. `i` is moved to
                // the last zero, so "ss.00" is consumed whole and the digits are not written again
                // as text. Without a zero after the point nothing is skipped, and the point goes
                // out as text.
                if (i + 2 < t.size() && t[i + 1].kind == Kind::DecimalPoint && t[i + 2].kind == Kind::Digit) {
                    qsizetype j = i + 2;
                    while (j < t.size() && t[j].kind == Kind::Digit && t[j].text == u"0")
                        ++j, ++places;
                    if (places > 0)
                        i = j - 1;
                }
                QByteArray seconds = "<number:seconds" + longStyle(run >= 2);
                // At most nine places are written, though the zeros beyond them have been skipped
                // as well.
                if (places > 0)
                    seconds += R"( number:decimal-places=")" + QByteArray::number(std::min(places, 9)) + '"';
                w.element(seconds + "/>");
            }
        } else if (token.kind == Kind::AmPm) {
            w.element("<number:am-pm/>");
        } else if (token.kind == Kind::Comma || token.kind == Kind::Digit) {
            w.text(token.text); // separators and digits of a date stand as they are
        } else if (token.kind != Kind::TextValue && token.kind != Kind::General && token.kind != Kind::Fill) {
            writePlain(w, token);
        }
    }
}

// Placeholders and what stands among them as number:number: literals between
// integer placeholders are embedded at their position, counted from the point.
void writeNumber(StyleWriter& w, const Section& s) {
    // Needs at least one placeholder in the section, since `first` and `last` index the tokens;
    // styleXml calls this for sections with digits.
    const QList<Token>& t = s.tokens;
    qsizetype first = -1, last = -1, point = -1;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t[i].kind == Kind::Digit) {
            if (first < 0)
                first = i;
            last = i;
        }
    for (qsizetype i = 0; i < t.size() && point < 0; ++i)
        if (t[i].kind == Kind::DecimalPoint)
            point = i;
    // The point belongs to the number even at its edge, as in ".00" or "0.". Left outside the
    // range, it would be written as plain text.
    if (point >= 0 && point < first)
        first = point;
    if (point > last && point >= 0)
        last = point;
    int integers = 0, minInteger = 0, places = 0, zeros = 0;
    QList<std::pair<int, QString>> embedded; // text, and the integer placeholders before it
    QString after;                           // what stands among the decimals, shown after them
    for (qsizetype i = first; i <= last; ++i) {
        const Token& token = t[i];
        const bool integer = point < 0 || i < point;
        if (token.kind == Kind::Digit) {
            if (integer) {
                ++integers;
                // Keeps the place of the first "0" as a negative number, because how many digits
                // follow is not known yet. Later placeholders leave it alone.
                if (token.text == u"0" && minInteger == 0)
                    minInteger = -integers; // settled once the count is known
            } else if (places < Tokens::kMaxDecimals) {
                // Placeholders beyond the limit are dropped, so the counts written are ones that
                // `count` accepts when reading.
                ++places;
                zeros += token.text == u"0" ? 1 : 0;
            }
        } else if (token.kind == Kind::Literal || token.kind == Kind::Space || token.kind == Kind::Currency ||
                   token.kind == Kind::Slash) {
            const QString text = token.kind == Kind::Space ? QStringLiteral(" ") : token.text;
            // Texts with no placeholder between them share one position and are joined into one
            // embedded text.
            if (integer && !embedded.isEmpty() && embedded.last().first == integers)
                embedded.last().second += text;
            else if (integer)
                embedded.append({integers, text});
            else
                after += text;
        }
    }
    // From the first "0" to the point each digit is required. "#,##0" has its first "0" as the
    // fourth of four, so 4 + 1 - 4 gives 1; "0000" has it first, so 4 + 1 - 1 gives 4.
    if (minInteger < 0)
        minInteger = integers + 1 + minInteger;
    writePlain(w, s, 0, first);
    QByteArray number = "<number:number";
    appendAttribute(number, "number:decimal-places", QString::number(places));
    appendAttribute(number, "number:min-decimal-places", QString::number(zeros));
    appendAttribute(number, "number:min-integer-digits", QString::number(std::min(minInteger, 255)));
    if (s.grouping)
        number += R"( number:grouping="true")";
    // Three zeros for each thousand: a scale of 2 gives "1000000", which thousandsOf turns back
    // into 2.
    if (s.scale > 0)
        appendAttribute(number, "number:display-factor", u'1' + QString(3 * s.scale, u'0'));
    if (embedded.isEmpty()) {
        w.element(number + "/>");
    } else {
        number += '>';
        for (const auto& [before, text] : embedded) {
            number += "<number:embedded-text";
            // Positions count from the point while `before` counts from the left. In "000-00" the
            // text follows three of five placeholders, so its position is 2.
            appendAttribute(number, "number:position", QString::number(integers - before));
            number += '>';
            XmlText::appendEscaped(number, text);
            number += "</number:embedded-text>";
        }
        w.element(number + "</number:number>");
    }
    w.text(after);
    // Scaling commas behind the last digit fall in this part, where writePlain drops them; the
    // display factor already tells of them.
    writePlain(w, s, last + 1, t.size());
}

// The style named `name` showing `s`, with `maps` before its end.
// `textSection`: the section texts show through (a code's fourth), a text
// style whatever it holds, as other programs read such a code's main style.
QByteArray styleXml(const QString& name, const Section& s, const QByteArray& maps, bool isVolatile,
                    bool textSection = false) {
    const bool timeFields = hasKind(s, {Kind::DateCode, Kind::Minutes, Kind::Elapsed, Kind::AmPm});
    const bool dateFields = std::any_of(s.tokens.begin(), s.tokens.end(), [](const Token& t) {
        const QChar unit = t.text.isEmpty() ? QChar() : t.text.front().toLower();
        return t.kind == Kind::DateCode && (unit == u'y' || unit == u'm' || unit == u'd');
    });
    const std::optional<Tokens::Scientific> scientific = Tokens::scientific(s);
    const std::optional<Tokens::Fraction> fraction = Tokens::fraction(s);
    const bool digits = hasKind(s, {Kind::Digit});
    // The order of the tests settles mixed sections: date and time fields come first, then text,
    // percentage and currency. The last two need digits as well, so a section with a percent sign
    // and no placeholder remains a number style with the sign as text.
    const char* element = "number:number-style";
    if (timeFields)
        element = dateFields ? "number:date-style" : "number:time-style";
    else if (textSection || hasKind(s, {Kind::TextValue}))
        element = "number:text-style";
    else if (digits && hasKind(s, {Kind::Percent}))
        element = "number:percentage-style";
    else if (digits && std::any_of(s.tokens.begin(), s.tokens.end(),
                                   [](const Token& t) { return t.kind == Kind::Currency && !t.text.isEmpty(); }))
        element = "number:currency-style";
    // The locale a code names without a symbol ("[$-409]") is the style's.
    QByteArray locale;
    // The first locale without a symbol is taken. Tokens that do have a symbol keep their locale
    // on their own element, in writePlain.
    for (const Token& t : s.tokens)
        if (t.kind == Kind::Currency && t.text.isEmpty() && !t.locale.isEmpty()) {
            locale = localeAttributes(t.locale);
            break;
        }

    StyleWriter w;
    w.out = "<";
    w.out += element;
    appendAttribute(w.out, "style:name", name);
    if (isVolatile)
        w.out += R"( style:volatile="true")";
    w.out += locale;
    // Tells readers that hours may run past a day; formatCode looks for this attribute to restore
    // the elapsed unit.
    if (timeFields && hasKind(s, {Kind::Elapsed}))
        w.out += R"( number:truncate-on-overflow="false")";
    w.out += '>';
    if (const std::optional<QString> colour = Tokens::colourDigits(s.colour); colour && !s.colour.isEmpty())
        w.out += R"(<style:text-properties fo:color="#)" + colour->toLatin1() + R"("/>)";
    // Scientific numbers and fractions hold digit placeholders too, so they have to be tried
    // before the plain number. Date and time come before all of these because their seconds may
    // have decimals.
    if (timeFields) {
        writeDate(w, s);
    } else if (scientific) {
        writePlain(w, s, 0, scientific->numberStart);
        QByteArray number = "<number:scientific-number";
        appendAttribute(number, "number:decimal-places", QString::number(scientific->decimals));
        appendAttribute(number, "number:min-decimal-places", QString::number(scientific->minDecimals));
        appendAttribute(number, "number:min-integer-digits",
                        QString::number(std::max(scientific->minWholeDigits, 1)));
        appendAttribute(number, "number:min-exponent-digits", QString::number(scientific->exponentDigits));
        // The interval comes from the integer placeholders, the reverse of readScientific:
        // "##0.00E+00" has three and gives 3.
        appendAttribute(number, "number:exponent-interval",
                        QString::number(std::clamp(scientific->wholePlaceholders, 1, 9)));
        number += s.tokens[scientific->exponent].text.endsWith(u'+')
                      ? R"( number:forced-exponent-sign="true")"
                      : R"( number:forced-exponent-sign="false")";
        w.element(number + "/>");
        writePlain(w, s, scientific->end, s.tokens.size());
    } else if (fraction) { // a fraction holds no exponent
        writePlain(w, s, 0, fraction->numberStart);
        QByteArray number = "<number:fraction";
        // The attribute is left out when there is no whole part. Its absence is what makes
        // readFraction leave the whole in the numerator.
        if (fraction->hasWhole) {
            int whole = 0;
            for (qsizetype i = fraction->numberStart; i < fraction->wholeEnd; ++i)
                whole += s.tokens[i].kind == Kind::Digit && s.tokens[i].text == u"0" ? 1 : 0;
            appendAttribute(number, "number:min-integer-digits", QString::number(whole));
        }
        appendAttribute(number, "number:min-numerator-digits", QString::number(fraction->numeratorDigits));
        if (fraction->fixedDenominator > 0) {
            appendAttribute(number, "number:denominator-value", QString::number(fraction->fixedDenominator));
        } else {
            appendAttribute(number, "number:min-denominator-digits",
                            QString::number(fraction->denominatorDigits));
            // Two denominator digits are written as a largest value of "99", whose length
            // readFraction turns back into two placeholders.
            appendAttribute(number, "number:max-denominator-value",
                            QString(fraction->denominatorDigits, u'9'));
        }
        w.element(number + "/>");
        writePlain(w, s, fraction->end, s.tokens.size());
    } else if (digits) {
        writeNumber(w, s);
    } else {
        writePlain(w, s, 0, s.tokens.size());
    }
    w.flush();
    // The empty text keeps a section that shows nothing apart from a missing one; formatCode reads
    // it back as quotedNothing.
    if (!w.any)
        w.out += "<number:text/>"; // a section that shows nothing
    w.out += maps;
    w.out += "</";
    w.out += element;
    w.out += '>';
    return w.out;
}

QByteArray mapXml(const QString& condition, const QString& style) {
    QByteArray out = R"(<style:map style:condition="value())";
    XmlText::appendEscapedAttribute(out, condition);
    out += R"(" style:apply-style-name=")";
    XmlText::appendEscapedAttribute(out, style);
    return out + "\"/>";
}

QString conditionText(const std::optional<Condition>& own, const char* fallback) {
    // The fallback is the comparison a section has by its place in the code. An own condition
    // replaces it, with "<>" spelled "!=" as a style's condition wants it.
    if (!own)
        return QString::fromLatin1(fallback);
    QString text = own->text();
    return text.startsWith(QStringLiteral("<>")) ? QStringLiteral("!=") + text.mid(2) : text;
}

} // namespace

std::optional<QString> formatCode(QStringView styleKind, const QList<Part>& parts) {
    const bool dateStyle = styleKind == u"date-style" || styleKind == u"time-style";
    const bool textStyle = styleKind == u"text-style";
    const bool percentStyle = styleKind == u"percentage-style";
    if (!dateStyle && !textStyle && !percentStyle && styleKind != u"number-style" &&
        styleKind != u"currency-style")
        return std::nullopt;
    Builder b;
    bool elapsed = false;
    bool hasMaps = false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        const QString& e = p.element;
        // The first part stands for the style element itself: its attributes are read, and it adds
        // no field of its own.
        if (i == 0) {
            elapsed = dateStyle && attribute(p, "truncate-on-overflow") == u"false";
            if (const QString locale = localeIdOf(p); !locale.isEmpty()) {
                // The locale travels as a currency token without a symbol, the form in which
                // styleXml looks for it when writing.
                b.section.tokens.append({Kind::Currency, QString(), locale});
                b.section.empty = false;
            }
        } else if (e == u"map") {
            hasMaps = true;
        } else if (e == u"text-properties") {
            // The colour is looked up without its "#". One that has no name in codes leaves the
            // section uncoloured.
            QString colour = attribute(p, "color");
            if (const std::optional<QString> name = Tokens::colourName(colour.remove(u'#')))
                b.section.colour = *name;
        } else if (e == u"text") {
            // In a percentage style a percent sign is the percent; elsewhere
            // a character. An empty text is a section that shows nothing
            // (LibreOffice's form of a code's "").
            if (p.text.isEmpty() && !textStyle) {
                b.section.quotedNothing = true;
                b.section.empty = false;
            } else if (percentStyle && p.text.contains(u'%')) {
                // Each cut stands for one percent sign: "a%b" gives the literal "a", the percent
                // and the literal "b". A lone "%" gives two empty pieces, which `literal` ignores.
                const QStringList pieces = p.text.split(u'%');
                for (qsizetype k = 0; k < pieces.size(); ++k) {
                    if (k > 0)
                        b.add(Kind::Percent, QStringLiteral("%"));
                    b.literal(pieces[k]);
                }
            } else {
                b.literal(p.text);
            }
        } else if (e == u"text-content") {
            b.add(Kind::TextValue, QStringLiteral("@"));
        } else if (textStyle) {
            // A text style takes just its texts and the cell's text; numbers and other fields in
            // it are passed over.
            continue;
        } else if (e == u"number" && !dateStyle) {
            QList<std::pair<int, QString>> embedded;
            // The embedded texts follow their number as parts of the same list, so they are
            // gathered by looking ahead. The outer loop meets them again afterwards, and no branch
            // acts on them.
            for (qsizetype j = i + 1; j < parts.size() && parts[j].element == u"embedded-text"; ++j)
                embedded.append({count(parts[j], "position", 0, 255), parts[j].text});
            readNumber(b, p, embedded);
        } else if (e == u"scientific-number" && !dateStyle) {
            readScientific(b, p);
        } else if (e == u"fraction" && !dateStyle) {
            readFraction(b, p);
        } else if (e == u"currency-symbol") {
            // A missing symbol becomes "$", since a currency token with empty text would mean a
            // locale alone.
            b.add(Kind::Currency, p.text.isEmpty() ? QStringLiteral("$") : p.text);
            b.section.tokens.last().locale = localeIdOf(p);
        } else if (e == u"fill-character") {
            b.add(Kind::Fill, p.text.isEmpty() ? QStringLiteral(" ") : p.text.left(1));
        } else if (dateStyle) {
            readDatePart(b, p, elapsed);
        }
    }
    const Section& s = b.section;
    if (textStyle)
        return s.tokens.isEmpty() ? QStringLiteral("@") : Tokens::code({s});
    // A date style without a date or time field says nothing of its own,
    // unless maps lean on it.
    const bool fields = hasKind(s, {Kind::DateCode, Kind::Minutes, Kind::Elapsed, Kind::AmPm});
    if (dateStyle && !fields && !hasMaps)
        return std::nullopt;
    return Tokens::code({s});
}

// Adds the mapped styles to a style's own code as sections. `codeOf` gives the code for a style's
// name; a map whose style has none, or whose condition cannot be read, is left out. Just the first
// section of each code is used, and without usable maps the code is returned unchanged.
QString withSections(const QString& code, const QList<Part>& parts,
                     const std::function<std::optional<QString>(const QString&)>& codeOf) {
    struct Mapped {
        std::optional<Condition> condition;
        Section section;
    };
    QList<Mapped> maps;
    for (const Part& part : parts) {
        if (part.element != u"map")
            continue;
        const std::optional<Condition> condition = conditionOf(attribute(part, "condition"));
        const std::optional<QString> mapped = codeOf(attribute(part, "apply-style-name"));
        if (condition && mapped)
            maps.append({condition, Tokens::read(*mapped).front()});
    }
    if (maps.isEmpty())
        return code;
    const Section own = Tokens::read(code).front();
    using Op = Condition::Op;
    QList<Section> sections;
    // The maps written for the sections of a code without conditions.
    if (maps.size() == 1 && isCondition(maps[0].condition, Op::GreaterEqual)) {
        sections = {maps[0].section, own};
    } else if (maps.size() == 2 && isCondition(maps[0].condition, Op::Greater) &&
               isCondition(maps[1].condition, Op::Less)) {
        sections = {maps[0].section, maps[1].section, own};
    } else if (maps.size() == 3 && isCondition(maps[0].condition, Op::Greater) &&
               isCondition(maps[1].condition, Op::Less) && isCondition(maps[2].condition, Op::Equal)) {
        sections = {maps[0].section, maps[1].section, maps[2].section, own};
    } else {
        // Other maps keep their conditions. At most three are taken, which with the style's own
        // section last makes no more than four.
        for (qsizetype i = 0; i < std::min<qsizetype>(maps.size(), 3); ++i) {
            Section s = maps[i].section;
            s.condition = maps[i].condition;
            sections.append(s);
        }
        sections.append(own);
    }
    for (Section& s : sections)
        s.empty = s.empty && s.tokens.isEmpty();
    return Tokens::code(sections);
}

std::optional<QByteArray> xml(const QString& name, const QString& code) {
    // General gets no style, and the caller is told so by an empty result.
    if (isGeneral(code))
        return std::nullopt;
    QList<Section> sections = Tokens::read(code);
    std::optional<Section> text;
    // The section for texts is the fourth, or the last one if it holds the cell's text, as in
    // "0.00;@". It is taken off here, so `sections` holds the number sections from now on.
    if (sections.size() == 4 || hasKind(sections.last(), {Kind::TextValue}))
        text = sections.takeLast();
    // A code that is all text section, such as "@", is a single text style without maps.
    if (sections.isEmpty())
        return styleXml(name, *text, {}, false, true);
    const QString prefix = name + u'P';
    QByteArray mapped;
    QByteArray maps;
    // Writes one section as a helper style named after the main one, "P" and an index, together
    // with the map that leads to it. The condition goes into the map and is removed from the
    // section.
    const auto map = [&](int index, const Section& s, const QString& condition) {
        Section bare = s;
        bare.condition.reset();
        mapped += styleXml(prefix + QString::number(index), bare, {}, true);
        maps += mapXml(condition, prefix + QString::number(index));
    };
    Section main;
    const qsizetype k = sections.size();
    const Section& first = sections[0];
    if (text) {
        // Numbers through the number sections, texts through the text section.
        main = *text;
        // One number section has to serve both signs: "0.00;@" gives a first style for ">=0" and a
        // second for "<0" with a minus put in front as text. With a condition of its own the
        // section gets that one map, and no style for negatives is added.
        if (k == 1) {
            map(0, first, conditionText(first.condition, ">=0"));
            if (!first.condition) {
                Section negative = first;
                negative.tokens.prepend({Kind::Literal, QStringLiteral("-")});
                map(1, negative, QStringLiteral("<0"));
            }
        } else {
            // What the first section covers depends on whether zero has a section of its own: with
            // two sections it takes ">=0", with three ">0", and zero goes to the third.
            map(0, first, conditionText(first.condition, k == 2 ? ">=0" : ">0"));
            map(1, sections[1], conditionText(sections[1].condition, "<0"));
            if (k == 3)
                map(2, sections[2], conditionText(sections[2].condition, "=0"));
        }
    } else if (k == 1) {
        if (!first.condition)
            return styleXml(name, first, {}, false);
        // Numbers the condition refuses show as General.
        map(0, first, conditionText(first.condition, ""));
        main.tokens = {{Kind::General, QStringLiteral("General")}};
    } else if (k == 2) {
        map(0, first, conditionText(first.condition, ">=0"));
        // When both sections have conditions, a number may meet neither, and General is the main
        // style for it. Without a second condition the second section takes whatever the first
        // refuses.
        if (sections[1].condition) {
            map(1, sections[1], conditionText(sections[1].condition, ""));
            main.tokens = {{Kind::General, QStringLiteral("General")}};
        } else {
            main = sections[1];
        }
    } else {
        map(0, first, conditionText(first.condition, ">0"));
        map(1, sections[1], conditionText(sections[1].condition, "<0"));
        // The third section needs no map: as the main style it shows what the two maps refuse,
        // which is zero when neither has a condition of its own.
        main = sections[2];
        main.condition.reset();
    }
    main.condition.reset();
    // The helper styles come before the main style whose maps name them.
    return mapped + styleXml(name, main, maps, false, text.has_value());
}

Shows shows(const QString& code) {
    // Cells of one format share its code's text: the last one asked is known
    // by that text's place; others by the code's first characters, all that is read.
    thread_local QString lastText;
    thread_local Shows lastShows = Shows::Number;
    thread_local QHash<QString, Shows> known;
    // Comparing addresses is enough because lastText shares the text it remembers: while it is
    // held, that memory cannot be given to another string. A copy of the text elsewhere in memory
    // merely misses here and is found in the table below.
    if (code.constData() == lastText.constData() && code.size() == lastText.size())
        return lastShows;
    const QString key = code.left(Tokens::kMaxCodeLength);
    auto found = known.constFind(key);
    if (found == known.constEnd()) {
        // The table is emptied as a whole at 1024 entries, which bounds its memory. `found` is set
        // anew by the insert that follows, so no iterator from before the clearing is used.
        if (known.size() >= 1024)
            known.clear();
        const Section first = Tokens::read(key).front();
        Shows result = Shows::Number;
        for (const Token& t : first.tokens) {
            const QChar unit = t.text.isEmpty() ? QChar() : t.text.front().toLower();
            // A date field wins over all others wherever it stands, a time field wins over a
            // percent sign, and a percent counts while nothing else is found. "hh:mm dd" is first
            // taken for a time and ends as a date.
            if (t.kind == Kind::DateCode && (unit == u'y' || unit == u'm' || unit == u'd'))
                result = Shows::Date;
            else if (result != Shows::Date && (t.kind == Kind::DateCode || t.kind == Kind::Minutes ||
                                               t.kind == Kind::Elapsed || t.kind == Kind::AmPm))
                result = Shows::Time;
            else if (result == Shows::Number && t.kind == Kind::Percent)
                result = Shows::Percent;
        }
        found = known.insert(key, result);
    }
    lastText = code;
    lastShows = *found;
    return lastShows;
}

} // namespace OdsNumberStyle
