#include "io/ods/OdsNumberStyle.h"

#include "formatkit/XmlText.h"

#include <algorithm>

namespace OdsNumberStyle {

namespace {

// ---- Reading: number style -> format code ----

QString attribute(const Part& part, const char* name) {
    return part.attributes.value(QString::fromLatin1(name));
}

int count(const Part& part, const char* name, int fallback = 0) {
    bool ok = false;
    const int n = attribute(part, name).toInt(&ok);
    return ok ? std::clamp(n, 0, 30) : fallback;
}

bool isLong(const Part& part) {
    return attribute(part, "style") == u"long";
}

// digits := integer-digits ("." decimals)?
QString numberDigits(const Part& part) {
    const int minInteger = count(part, "min-integer-digits", 1);
    const int decimals = count(part, "decimal-places");
    const int minDecimals = std::min(count(part, "min-decimal-places", decimals), decimals);
    QString code;
    if (attribute(part, "grouping") == u"true")
        code = minInteger > 1 ? QStringLiteral("#,") + QString(minInteger, u'0') : QStringLiteral("#,##0");
    else
        code = minInteger > 0 ? QString(minInteger, u'0') : QStringLiteral("#");
    if (decimals > 0)
        code += u'.' + QString(minDecimals, u'0') + QString(decimals - minDecimals, u'#');
    return code;
}

QString quoted(const QString& text) {
    QString out = QStringLiteral("\"");
    for (QChar c : text)
        out += c == u'"' ? QStringLiteral("\"\\\"\"") : QString(c);
    return out + u'"';
}

// A literal of the style: separators of dates, and the percent sign, signs,
// parentheses and blanks of numbers stand as they are; anything else is
// quoted so it is never read as a code character.
QString literal(const QString& text, bool dateStyle) {
    if (text.isEmpty())
        return {};
    const QString bare = dateStyle ? QStringLiteral(" -/:.,") : QStringLiteral(" %-+()");
    for (QChar c : text)
        if (!bare.contains(c))
            return quoted(text);
    return text;
}

// ---- Writing: format code -> number style ----

enum class TokenKind {
    Literal,
    Year,
    Month,
    Day,
    Weekday,
    Hour,
    Minute,
    Second,
    AmPm,
    Digits,
    Percent,
    Currency,
    Text
};

struct Token {
    Token(TokenKind k, QString t = {}, int n = 0, bool e = false)
        : kind(k), text(std::move(t)), length(n), elapsed(e) {}
    TokenKind kind;
    QString text; // literal text, currency symbol, or the digits' code
    int length = 0;
    bool elapsed = false;
    int decimals = 0; // seconds' fraction
};

bool isPlaceholder(QChar c) {
    return c == u'0' || c == u'#' || c == u'?';
}

// The first section of a code, split into the tokens a number style has.
QList<Token> tokenize(QStringView code) {
    QList<Token> tokens;
    const auto addLiteral = [&](const QString& text) {
        if (!tokens.isEmpty() && tokens.last().kind == TokenKind::Literal)
            tokens.last().text += text;
        else
            tokens.append({TokenKind::Literal, text});
    };
    qsizetype i = 0;
    while (i < code.size()) {
        const QChar c = code[i];
        const QChar lower = c.toLower();
        if (c == u';')
            break;
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            addLiteral(code.mid(i + 1, (end < 0 ? code.size() : end) - i - 1).toString());
            i = end < 0 ? code.size() : end + 1;
        } else if (c == u'\\' && i + 1 < code.size()) {
            addLiteral(code[i + 1]);
            i += 2;
        } else if (c == u'_' && i + 1 < code.size()) {
            addLiteral(QStringLiteral(" "));
            i += 2;
        } else if (c == u'*' && i + 1 < code.size()) {
            i += 2;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            if (end < 0)
                return {};
            const QStringView inside = code.mid(i + 1, end - i - 1);
            if (inside.startsWith(u'$')) {
                QStringView symbol = inside.mid(1);
                if (const qsizetype dash = symbol.indexOf(u'-'); dash >= 0)
                    symbol = symbol.left(dash);
                if (!symbol.isEmpty())
                    tokens.append({TokenKind::Currency, symbol.toString()});
            } else if (!inside.isEmpty() && (inside[0].toLower() == u'h' || inside[0].toLower() == u'm' ||
                                             inside[0].toLower() == u's')) {
                const QChar letter = inside[0].toLower();
                tokens.append({letter == u'h'   ? TokenKind::Hour
                               : letter == u'm' ? TokenKind::Minute
                                                : TokenKind::Second,
                               {},
                               int(inside.size()),
                               true});
            }
            i = end + 1;
        } else if (code.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0) {
            tokens.append(Token(TokenKind::AmPm));
            i += 5;
        } else if (code.mid(i, 3).compare(u"A/P", Qt::CaseInsensitive) == 0) {
            tokens.append(Token(TokenKind::AmPm));
            i += 3;
        } else if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's') {
            qsizetype j = i;
            while (j < code.size() && code[j].toLower() == lower)
                ++j;
            const int n = int(j - i);
            TokenKind kind = TokenKind::Year;
            if (lower == u'm')
                kind = TokenKind::Month;
            else if (lower == u'd')
                kind = n >= 3 ? TokenKind::Weekday : TokenKind::Day;
            else if (lower == u'h')
                kind = TokenKind::Hour;
            else if (lower == u's')
                kind = TokenKind::Second;
            Token t{kind, {}, n};
            if (kind == TokenKind::Second && j + 1 < code.size() && code[j] == u'.' && code[j + 1] == u'0') {
                ++j;
                while (j < code.size() && code[j] == u'0')
                    ++j, ++t.decimals;
            }
            tokens.append(t);
            i = j;
        } else if (isPlaceholder(c) || (c == u'.' && i + 1 < code.size() && isPlaceholder(code[i + 1]))) {
            QString digits;
            while (i < code.size()) {
                const QChar d = code[i];
                const bool joins = (d == u'.' || d == u',' || d == u'/') && i + 1 < code.size() &&
                                   isPlaceholder(code[i + 1]);
                if (isPlaceholder(d) || joins) {
                    digits += d;
                    ++i;
                } else if ((d == u'E' || d == u'e') && i + 1 < code.size() &&
                           (code[i + 1] == u'+' || code[i + 1] == u'-')) {
                    digits += QStringLiteral("E+");
                    i += 2;
                } else if (d == u' ' && i + 1 < code.size() && code[i + 1] == u'?') {
                    digits += d; // "# ?/?"
                    ++i;
                } else {
                    break;
                }
            }
            tokens.append({TokenKind::Digits, digits});
        } else if (c == u'%') {
            tokens.append(Token(TokenKind::Percent));
            ++i;
        } else if (c == u'@') {
            tokens.append(Token(TokenKind::Text));
            ++i;
        } else if (c == u'$') {
            tokens.append({TokenKind::Currency, QStringLiteral("$")});
            ++i;
        } else {
            addLiteral(c);
            ++i;
        }
    }
    // "m" is minutes after hours or before seconds.
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind != TokenKind::Month || tokens[k].length > 2)
            continue;
        TokenKind before = TokenKind::Literal, after = TokenKind::Literal;
        for (qsizetype b = k - 1; b >= 0 && before == TokenKind::Literal; --b)
            before = tokens[b].kind;
        for (qsizetype a = k + 1; a < tokens.size() && after == TokenKind::Literal; ++a)
            after = tokens[a].kind;
        if (before == TokenKind::Hour || after == TokenKind::Second)
            tokens[k].kind = TokenKind::Minute;
    }
    return tokens;
}

void appendAttribute(QByteArray& out, const char* name, const QString& value) {
    out += ' ';
    out += name;
    out += "=\"";
    XmlText::appendEscapedAttribute(out, value);
    out += '"';
}

void appendText(QByteArray& out, const QString& text) {
    if (text.isEmpty())
        return;
    out += "<number:text>";
    XmlText::appendEscaped(out, text);
    out += "</number:text>";
}

// number:number, number:scientific-number or number:fraction for a digits code.
void appendDigits(QByteArray& out, const QString& digits) {
    const qsizetype slash = digits.indexOf(u'/');
    if (slash >= 0) {
        const qsizetype space = digits.lastIndexOf(u' ', slash);
        const QString whole = space >= 0 ? digits.left(space) : QString();
        const QString numerator = digits.mid(space + 1, slash - space - 1);
        const QString denominator = digits.mid(slash + 1);
        out += "<number:fraction";
        appendAttribute(out, "number:min-integer-digits", QString::number(whole.count(u'0')));
        appendAttribute(out, "number:min-numerator-digits",
                        QString::number(std::max<qsizetype>(numerator.size(), 1)));
        appendAttribute(out, "number:min-denominator-digits",
                        QString::number(std::max<qsizetype>(denominator.size(), 1)));
        out += "/>";
        return;
    }
    const qsizetype exponent = digits.indexOf(u"E+");
    const QString mantissa = exponent >= 0 ? digits.left(exponent) : digits;
    const qsizetype dot = mantissa.indexOf(u'.');
    const QString integer = dot >= 0 ? mantissa.left(dot) : mantissa;
    const QString fraction = dot >= 0 ? mantissa.mid(dot + 1) : QString();
    const qsizetype decimals = fraction.count(u'0') + fraction.count(u'#') + fraction.count(u'?');
    out += exponent >= 0 ? "<number:scientific-number" : "<number:number";
    appendAttribute(out, "number:decimal-places", QString::number(decimals));
    if (exponent < 0)
        appendAttribute(out, "number:min-decimal-places", QString::number(fraction.count(u'0')));
    appendAttribute(out, "number:min-integer-digits", QString::number(integer.count(u'0')));
    if (integer.contains(u','))
        out += R"( number:grouping="true")";
    if (exponent >= 0)
        appendAttribute(out, "number:min-exponent-digits",
                        QString::number(std::max<qsizetype>(digits.mid(exponent + 2).count(u'0'), 1)));
    out += "/>";
}

} // namespace

std::optional<QString> formatCode(QStringView styleKind, const QList<Part>& parts) {
    if (styleKind == u"text-style")
        return QStringLiteral("@");
    const bool dateStyle = styleKind == u"date-style" || styleKind == u"time-style";
    if (!dateStyle && styleKind != u"number-style" && styleKind != u"percentage-style" &&
        styleKind != u"currency-style")
        return std::nullopt;
    bool elapsed = false;
    QString code;
    bool any = false;
    bool general = false;
    for (const Part& p : parts) {
        const QString& e = p.element;
        if (e == u"time-style" || e == u"date-style") {
            elapsed = attribute(p, "truncate-on-overflow") == u"false";
        } else if (e == u"text") {
            code += literal(p.text, dateStyle);
        } else if (e == u"number" && !dateStyle) {
            // Digits without a count of decimals are the general format's.
            if (!p.attributes.contains(QStringLiteral("decimal-places")) &&
                attribute(p, "grouping") != u"true" && count(p, "min-integer-digits", 1) <= 1)
                general = true;
            code += numberDigits(p);
            any = true;
        } else if (e == u"scientific-number" && !dateStyle) {
            code += numberDigits(p) + QStringLiteral("E+") +
                    QString(std::max(count(p, "min-exponent-digits", 2), 1), u'0');
            any = true;
        } else if (e == u"fraction" && !dateStyle) {
            const int whole = count(p, "min-integer-digits");
            code += (whole > 0 ? QString(whole, u'0') : QStringLiteral("#")) + u' ' +
                    QString(std::max(count(p, "min-numerator-digits", 1), 1), u'?') + u'/' +
                    QString(std::max(count(p, "min-denominator-digits", 1), 1), u'?');
            any = true;
        } else if (e == u"currency-symbol") {
            code += QStringLiteral("[$") + (p.text.isEmpty() ? QStringLiteral("$") : p.text) + u']';
        } else if (dateStyle) {
            QString piece;
            if (e == u"year")
                piece = isLong(p) ? QStringLiteral("yyyy") : QStringLiteral("yy");
            else if (e == u"month")
                piece = attribute(p, "textual") == u"true"
                            ? (isLong(p) ? QStringLiteral("mmmm") : QStringLiteral("mmm"))
                            : (isLong(p) ? QStringLiteral("mm") : QStringLiteral("m"));
            else if (e == u"day")
                piece = isLong(p) ? QStringLiteral("dd") : QStringLiteral("d");
            else if (e == u"day-of-week")
                piece = isLong(p) ? QStringLiteral("dddd") : QStringLiteral("ddd");
            else if (e == u"hours")
                piece = isLong(p) ? QStringLiteral("hh") : QStringLiteral("h");
            else if (e == u"minutes")
                piece = isLong(p) ? QStringLiteral("mm") : QStringLiteral("m");
            else if (e == u"seconds") {
                piece = isLong(p) ? QStringLiteral("ss") : QStringLiteral("s");
                if (const int d = count(p, "decimal-places"); d > 0)
                    piece += u'.' + QString(d, u'0');
            } else if (e == u"am-pm")
                piece = QStringLiteral("AM/PM");
            if (e == u"hours" && elapsed)
                piece = u'[' + piece + u']';
            any = any || !piece.isEmpty();
            code += piece;
        }
    }
    // A style of text alone (the zero section of "0;-0;\"zero\"") shows its text.
    if ((!any && dateStyle) || code.isEmpty())
        return std::nullopt;
    // General digits alone are the general format; with other parts they are one digit at least.
    if (general && (code == u"0" || code == u"#"))
        return std::nullopt;
    return code;
}

bool isDateCode(const QString& code) {
    bool date = false;
    for (const Token& t : tokenize(code)) {
        if (t.kind == TokenKind::Digits)
            return false;
        date = date || (t.kind >= TokenKind::Year && t.kind <= TokenKind::AmPm);
    }
    return date;
}

namespace {

// The style of a code's first section.
std::optional<QByteArray> sectionXml(const QString& name, const QString& code) {
    if (code.isEmpty() || code.compare(u"General", Qt::CaseInsensitive) == 0)
        return std::nullopt;
    const QList<Token> tokens = tokenize(code);
    bool date = false, time = false, digits = false, percent = false, currency = false, text = false,
         elapsed = false;
    for (const Token& t : tokens) {
        date = date || t.kind == TokenKind::Year || t.kind == TokenKind::Month || t.kind == TokenKind::Day ||
               t.kind == TokenKind::Weekday;
        time = time || t.kind == TokenKind::Hour || t.kind == TokenKind::Minute ||
               t.kind == TokenKind::Second || t.kind == TokenKind::AmPm;
        elapsed = elapsed || t.elapsed;
        digits = digits || t.kind == TokenKind::Digits;
        percent = percent || t.kind == TokenKind::Percent;
        currency = currency || t.kind == TokenKind::Currency;
        text = text || t.kind == TokenKind::Text;
    }
    const char* element = nullptr;
    if ((date || time) && !digits)
        element = date ? "number:date-style" : "number:time-style";
    else if (text && !digits)
        element = "number:text-style";
    else if (digits)
        element = percent    ? "number:percentage-style"
                  : currency ? "number:currency-style"
                             : "number:number-style";
    else if (!tokens.isEmpty() && std::all_of(tokens.cbegin(), tokens.cend(),
                                              [](const Token& t) { return t.kind == TokenKind::Literal; }))
        element = "number:number-style"; // text alone, as a zero section shows
    if (!element)
        return std::nullopt;

    QByteArray out = "<";
    out += element;
    appendAttribute(out, "style:name", name);
    if (elapsed && !date)
        out += R"( number:truncate-on-overflow="false")";
    out += '>';
    const auto style = [](const Token& t, int longFrom) {
        return t.length >= longFrom ? QByteArrayLiteral(R"( number:style="long")") : QByteArray();
    };
    for (const Token& t : tokens) {
        switch (t.kind) {
        case TokenKind::Literal:
            appendText(out, t.text);
            break;
        case TokenKind::Year:
            out += "<number:year" + style(t, 3) + "/>";
            break;
        case TokenKind::Month:
            out += "<number:month" + style(t, t.length >= 3 ? 4 : 2) +
                   (t.length >= 3 ? QByteArrayLiteral(R"( number:textual="true")") : QByteArray()) + "/>";
            break;
        case TokenKind::Day:
            out += "<number:day" + style(t, 2) + "/>";
            break;
        case TokenKind::Weekday:
            out += "<number:day-of-week" + style(t, 4) + "/>";
            break;
        case TokenKind::Hour:
            out += "<number:hours" + style(t, 2) + "/>";
            break;
        case TokenKind::Minute:
            out += "<number:minutes" + style(t, 2) + "/>";
            break;
        case TokenKind::Second:
            out += "<number:seconds" + style(t, 2);
            if (t.decimals > 0)
                appendAttribute(out, "number:decimal-places", QString::number(t.decimals));
            out += "/>";
            break;
        case TokenKind::AmPm:
            out += "<number:am-pm/>";
            break;
        case TokenKind::Digits:
            appendDigits(out, t.text);
            break;
        case TokenKind::Percent:
            appendText(out, QStringLiteral("%"));
            break;
        case TokenKind::Currency:
            out += "<number:currency-symbol>";
            XmlText::appendEscaped(out, t.text);
            out += "</number:currency-symbol>";
            break;
        case TokenKind::Text:
            out += "<number:text-content/>";
            break;
        }
    }
    out += "</";
    out += element;
    out += '>';
    return out;
}

// The sections of a code, split at ";" outside quotes, escapes and brackets.
QStringList sections(const QString& code) {
    QStringList out;
    qsizetype start = 0;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\\')
            ++i;
        else if (c == u'[')
            ++bracket;
        else if (c == u']')
            bracket = std::max(0, bracket - 1);
        else if (c == u';' && bracket == 0) {
            out.append(code.mid(start, i - start));
            start = i + 1;
        }
    }
    out.append(code.mid(start));
    return out;
}

// The colour a section names ("[Red]"), as the six digits of its text colour.
std::optional<QString> sectionColour(QStringView section) {
    static const std::pair<QStringView, QStringView> colours[] = {
        {u"[red]", u"ff0000"},   {u"[blue]", u"0000ff"},   {u"[green]", u"00ff00"},   {u"[black]", u"000000"},
        {u"[white]", u"ffffff"}, {u"[yellow]", u"ffff00"}, {u"[magenta]", u"ff00ff"}, {u"[cyan]", u"00ffff"},
    };
    for (const auto& [name, hex] : colours)
        if (section.contains(name, Qt::CaseInsensitive))
            return hex.toString();
    return std::nullopt;
}

// A section's style, its colour as text properties.
std::optional<QByteArray> colouredSectionXml(const QString& name, const QString& section,
                                             const QByteArray& maps = {}) {
    std::optional<QByteArray> out = sectionXml(name, section);
    if (!out)
        return out;
    const qsizetype open = out->indexOf('>') + 1;
    if (const auto colour = sectionColour(section))
        out->insert(open, R"(<style:text-properties fo:color="#)" + colour->toLatin1() + R"("/>)");
    out->insert(out->lastIndexOf("</"), maps);
    return out;
}

} // namespace

std::optional<QByteArray> xml(const QString& name, const QString& code) {
    const QStringList parts = sections(code);
    if (parts.size() < 2 || parts[1].trimmed().isEmpty())
        return colouredSectionXml(name, parts.front());
    // The first section for values of at least zero (above zero when a third
    // section shows zero), the second for values below zero, shown without
    // their sign; the main style is the last section, the others its maps.
    const QString positive = name + QStringLiteral("P0");
    const QString negative = name + QStringLiteral("P1");
    const auto map = [](const char* condition, const QString& style) {
        QByteArray out = R"(<style:map style:condition=")";
        out += condition;
        out += R"(" style:apply-style-name=")";
        XmlText::appendEscapedAttribute(out, style);
        return out + "\"/>";
    };
    const std::optional<QByteArray> first = colouredSectionXml(positive, parts[0]);
    if (!first)
        return colouredSectionXml(name, parts.front());
    if (parts.size() == 2 || parts[2].trimmed().isEmpty()) {
        const auto main = colouredSectionXml(name, parts[1], map("value()&gt;=0", positive));
        return main ? std::optional<QByteArray>(*first + *main) : first;
    }
    const std::optional<QByteArray> second = colouredSectionXml(negative, parts[1]);
    const auto main = colouredSectionXml(
        name, parts[2], map("value()&gt;0", positive) + (second ? map("value()&lt;0", negative) : ""));
    if (!main)
        return colouredSectionXml(name, parts.front());
    return *first + second.value_or(QByteArray()) + *main;
}

QString withSections(const QString& code, const QList<Part>& parts,
                     const std::function<std::optional<QString>(const QString&)>& codeOf) {
    static const std::pair<QStringView, QStringView> colours[] = {
        {u"#ff0000", u"[Red]"},     {u"#0000ff", u"[Blue]"},  {u"#00ff00", u"[Green]"},
        {u"#000000", u"[Black]"},   {u"#ffffff", u"[White]"}, {u"#ffff00", u"[Yellow]"},
        {u"#ff00ff", u"[Magenta]"}, {u"#00ffff", u"[Cyan]"},
    };
    QString own = code;
    std::optional<QString> positive, negative;
    for (const Part& part : parts) {
        if (part.element == u"text-properties") {
            const QString colour = attribute(part, "color").toLower();
            for (const auto& [hex, name] : colours)
                if (colour == hex)
                    own.prepend(name);
        } else if (part.element == u"map") {
            const QString condition = QString(attribute(part, "condition")).remove(u' ');
            const std::optional<QString> mapped = codeOf(attribute(part, "apply-style-name"));
            if (!mapped)
                continue;
            if (condition == u"value()>=0" || condition == u"value()>0")
                positive = mapped;
            else if (condition == u"value()<0")
                negative = mapped;
        }
    }
    if (positive && negative)
        return *positive + u';' + *negative + u';' + own;
    if (positive)
        return *positive + u';' + own;
    if (negative)
        return own + u';' + *negative;
    return own;
}

} // namespace OdsNumberStyle
