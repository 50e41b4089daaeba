#include "model/CellTextFormatter.h"

#include "model/Cell.h"
#include "model/CellFormat.h"
#include "formatkit/NumberText.h"

#include <QDate>
#include <QList>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace {

// Serial 2958466 is 1 January 10000, past what a date format can show.
constexpr double kLastSerial = 2958466.0;
// Codes read and kept per formatter before the cache starts afresh.
constexpr qsizetype kMaxCachedCodes = 1024;

struct DateToken {
    enum class Kind {
        Literal,
        Year,
        MonthNumber,
        MonthShort,
        MonthLong,
        MonthNarrow,
        Day,
        WeekdayShort,
        WeekdayLong,
        Hour12,
        Hour24,
        Minute,
        Second,
        SecondFraction, // digits of a second after "ss."
        ElapsedHours,   // "[h]": hours counted past a day
        ElapsedMinutes, // "[mm]"
        ElapsedSeconds, // "[ss]"
        AmPm,           // "AM/PM": the locale's marker
        AmPmLetter      // "A/P" or "a/p": its first letter, in the case written
    };
    Kind kind = Kind::Literal;
    int width = 1; // digits shown at least (year: 2 means the last two digits)
    QString text;  // literal text
};

} // namespace

struct CellTextFormatter::Marks {
    QString decimal;
    QString group;
    QString minus;
    QString percent;
    QString am;
    QString pm;
    std::array<QString, 12> monthShort;
    std::array<QString, 12> monthLong;
    std::array<QString, 7> dayShort; // Monday first
    std::array<QString, 7> dayLong;
};

// One section of a code, read once into what each form needs.
struct CellTextFormatter::Section {
    // Which forms the section's own text selects (quoted literals are never code).
    bool hasDollar = false;
    bool hasPercent = false;
    bool looksLikeDate = false;
    bool isFraction = false;
    bool isScientific = false;
    bool hasDigitPlaceholder = false;
    bool isGeneral = false; // "General": the number as it shows without a format
    bool isText = false;    // "@": the section for texts
    bool isEmpty = true;
    // A negative section that writes its own "-" or parentheses: they are its
    // sign, among the literals, and no minus is added.
    bool writesSign = false;

    // Number layout.
    bool grouping = false;
    bool hasDot = false;
    int minFraction = 0;
    int maxFraction = 0;

    // Currency.
    QString currencySymbol;
    enum class SymbolPlace { None, Before, After } symbolPlace = SymbolPlace::None;
    bool blankBeforeTrailingSymbol = false;
    bool hasParenthesis = false;

    int percentDecimals = 0;
    int maxDenominator = 9;

    // Scientific.
    int mantissaDecimals = 2;
    int exponentDigits = 1;
    int exponentStep = 1; // 3 for "##0.0E+0": the exponent a multiple of the mantissa's whole digits
    bool exponentAlwaysSigned = false;
    QChar exponentLetter = u'E';

    // Quoted literals around the number (and a negative section's sign).
    QString prefix;
    QString suffix;
    bool hasLiterals = false;

    QList<DateToken> dateTokens;
    QString source; // a text section's own code
};

struct CellTextFormatter::Code {
    QList<Section> sections; // the sections for numbers: positive, negative, zero
    std::optional<Section> text;
};

namespace {

using Section = CellTextFormatter::Section;
using Marks = CellTextFormatter::Marks;

// Splits a code at ";" outside quotes and backslash escapes.
QList<QStringView> splitSections(QStringView code) {
    QList<QStringView> out;
    qsizetype start = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'\\')
            ++i;
        else if (!quoted && c == u';') {
            out.append(code.mid(start, i - start));
            start = i + 1;
        }
    }
    out.append(code.mid(start));
    return out;
}

// The section without its quoted literals (an unclosed quote runs to the end).
QString withoutQuotedText(QStringView section) {
    QString out;
    out.reserve(section.size());
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"') {
            const qsizetype close = section.indexOf(u'"', i + 1);
            if (close < 0)
                break;
            i = close;
        } else if (c == u'\\' && i + 1 < section.size()) {
            out += c;
            out += section[++i];
        } else {
            out += c;
        }
    }
    return out;
}

// What decides the digits: the code without bracketed blocks (currency, colours,
// conditions), "_x" padding, "*x" fill and backslash-escaped characters.
QString layoutText(QStringView code) {
    QString out;
    out.reserve(code.size());
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            if (close < 0)
                break;
            i = close;
        } else if (c == u'_' || c == u'*' || c == u'\\') {
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Quoted literals before the first digit placeholder go before the number, the
// rest after it. Unquoted text adds nothing, except a negative section's "-"
// and parentheses, which are its sign; a literal left open is dropped.
void readLiterals(QStringView section, bool negative, Section& s) {
    bool digitSeen = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"') {
            const qsizetype close = section.indexOf(u'"', i + 1);
            if (close < 0)
                return;
            (digitSeen ? s.suffix : s.prefix) += section.mid(i + 1, close - i - 1);
            s.hasLiterals = true;
            i = close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = section.indexOf(u']', i + 1);
            if (close < 0)
                return;
            i = close;
        } else if (c == u'#' || c == u'0' || c == u'.' || c == u',' || c == u'?') {
            digitSeen = true;
        } else if (section.mid(i, 7).compare(u"General", Qt::CaseInsensitive) == 0) {
            digitSeen = true;
            i += 6;
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size() &&
                   (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            ++i; // an exponent's sign
        } else if (negative && (c == u'-' || c == u'(' || c == u')')) {
            (digitSeen ? s.suffix : s.prefix) += c;
            s.hasLiterals = true;
            s.writesSign = true;
        }
    }
}

// Drops the keyword "General" (any case) from a section's code.
QString withoutGeneral(const QString& code, bool& found) {
    const qsizetype at = code.indexOf(u"general", 0, Qt::CaseInsensitive);
    found = at >= 0;
    return found ? QString(code).remove(at, 7) : code;
}

void readLayout(const QString& code, Section& s) {
    const QString layout = layoutText(code);
    s.grouping = layout.contains(u',');
    const qsizetype dot = layout.lastIndexOf(u'.');
    s.hasDot = dot >= 0;
    if (s.hasDot) {
        for (qsizetype i = dot + 1; i < layout.size(); ++i) {
            if (layout[i] == u'0') {
                ++s.minFraction;
                ++s.maxFraction;
            } else if (layout[i] == u'#') {
                ++s.maxFraction;
            }
        }
    }
}

// A "$" selects the currency form, except in a block naming only a locale
// ("[$-409]"), which date codes carry too.
bool hasCurrencyDollar(QStringView code) {
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (code[i] != u'$')
            continue;
        if (i > 0 && code[i - 1] == u'[' && i + 1 < code.size() && code[i + 1] == u'-' &&
            code.indexOf(u']', i) >= 0)
            continue;
        return true;
    }
    return false;
}

void readCurrency(const QString& code, Section& s) {
    s.currencySymbol = CellTextFormatter::extractCurrencySymbol(code).value_or(QStringLiteral("$"));
    // The symbol's marker: the first currency block or "$", whichever is first.
    qsizetype markerStart = -1;
    qsizetype markerEnd = -1;
    const qsizetype dollar = code.indexOf(u'$');
    const qsizetype block = code.indexOf(u"[$");
    const qsizetype blockClose = block >= 0 ? code.indexOf(u']', block) : -1;
    if (block >= 0 && blockClose >= 0 && block < dollar) {
        markerStart = block;
        markerEnd = blockClose + 1;
    } else if (dollar >= 0) {
        markerStart = dollar;
        markerEnd = dollar + 1;
    }
    if (markerStart < 0)
        return;
    bool digitsFollow = false;
    for (qsizetype i = markerEnd; i < code.size() && !digitsFollow; ++i)
        digitsFollow = code[i] == u'0' || code[i] == u'#';
    s.symbolPlace = digitsFollow ? Section::SymbolPlace::Before : Section::SymbolPlace::After;
    s.blankBeforeTrailingSymbol = markerStart > 0 && code[markerStart - 1] == u' ';
}

void readScientific(const QString& code, Section& s) {
    qsizetype marker = -1;
    for (qsizetype i = 0; i + 1 < code.size(); ++i) {
        if ((code[i] == u'E' || code[i] == u'e') && (code[i + 1] == u'+' || code[i + 1] == u'-')) {
            marker = i;
            break;
        }
    }
    if (marker < 0)
        return;
    s.exponentLetter = code[marker];
    s.exponentAlwaysSigned = code[marker + 1] == u'+';
    const qsizetype dot = code.indexOf(u'.');
    int whole = 0;
    for (qsizetype i = 0; i < (dot >= 0 && dot < marker ? dot : marker); ++i)
        if (code[i] == u'0' || code[i] == u'#')
            ++whole;
    s.exponentStep = std::clamp(whole, 1, 9);
    if (dot >= 0 && dot < marker) {
        s.mantissaDecimals = 0;
        for (qsizetype i = dot + 1; i < marker; ++i)
            if (code[i] == u'0' || code[i] == u'#')
                ++s.mantissaDecimals;
    }
    int digits = 0;
    for (qsizetype i = marker + 2; i < code.size() && (code[i] == u'0' || code[i] == u'#'); ++i)
        ++digits;
    s.exponentDigits = std::clamp(digits, 1, 9);
}

void appendLiteral(QList<DateToken>& tokens, QStringView text) {
    if (!tokens.isEmpty() && tokens.last().kind == DateToken::Kind::Literal)
        tokens.last().text += text;
    else
        tokens.append({DateToken::Kind::Literal, 1, text.toString()});
}

bool isDateField(const DateToken& t) {
    return t.kind != DateToken::Kind::Literal && t.kind != DateToken::Kind::AmPm &&
           t.kind != DateToken::Kind::AmPmLetter;
}

// Date and time letters are read without regard to case. "m" and "mm" are
// minutes next to an hour before them or a second after them, else the month.
QList<DateToken> readDateTokens(QStringView section) {
    using Kind = DateToken::Kind;
    QList<DateToken> tokens;
    QList<qsizetype> monthOrMinute; // indexes of "m"/"mm" runs to resolve
    bool hasAmPm = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        const char16_t lower = c.toLower().unicode();
        if (c == u'"') {
            qsizetype close = section.indexOf(u'"', i + 1);
            if (close < 0)
                close = section.size();
            appendLiteral(tokens, section.mid(i + 1, close - i - 1));
            i = close;
        } else if (c == u'\\') {
            if (i + 1 < section.size())
                appendLiteral(tokens, section.mid(++i, 1));
        } else if (c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = section.indexOf(u']', i + 1);
            if (close < 0)
                break;
            // "[h]", "[mm]", "[ss]": time elapsed in that unit.
            const QStringView inner = section.mid(i + 1, close - i - 1);
            const char16_t unit = inner.isEmpty() ? 0 : inner.front().toLower().unicode();
            if ((unit == u'h' || unit == u'm' || unit == u's') &&
                std::all_of(inner.begin(), inner.end(), [unit](QChar x) { return x.toLower() == QChar(unit); }))
                tokens.append({unit == u'h'   ? Kind::ElapsedHours
                               : unit == u'm' ? Kind::ElapsedMinutes
                                              : Kind::ElapsedSeconds,
                               int(std::min<qsizetype>(inner.size(), 9)),
                               {}});
            i = close;
        } else if (section.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0) {
            tokens.append({Kind::AmPm, 1, {}});
            hasAmPm = true;
            i += 4;
        } else if (section.mid(i, 3).compare(u"A/P", Qt::CaseInsensitive) == 0) {
            tokens.append({Kind::AmPmLetter, c.isUpper() ? 1 : 0, {}});
            hasAmPm = true;
            i += 2;
        } else if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's') {
            qsizetype end = i + 1;
            while (end < section.size() && section[end].toLower().unicode() == lower)
                ++end;
            const int run = int(std::min<qsizetype>(end - i, 9));
            i = end - 1;
            switch (lower) {
            case u'y':
                tokens.append({Kind::Year, run, {}});
                break;
            case u'm':
                if (run <= 2)
                    monthOrMinute.append(tokens.size());
                tokens.append({run <= 2   ? Kind::MonthNumber
                               : run == 3 ? Kind::MonthShort
                               : run == 5 ? Kind::MonthNarrow
                                          : Kind::MonthLong,
                               std::min(run, 2),
                               {}});
                break;
            case u'd':
                tokens.append({run <= 2   ? Kind::Day
                               : run == 3 ? Kind::WeekdayShort
                                          : Kind::WeekdayLong,
                               std::min(run, 2),
                               {}});
                break;
            case u'h':
                tokens.append({Kind::Hour12, std::min(run, 2), {}});
                break;
            default:
                tokens.append({Kind::Second, std::min(run, 2), {}});
                // "ss.00": tenths, hundredths or thousandths of the second.
                if (end + 1 < section.size() && section[end] == u'.' && section[end + 1] == u'0') {
                    qsizetype last = end + 1;
                    while (last < section.size() && section[last] == u'0')
                        ++last;
                    tokens.append({Kind::SecondFraction, int(std::min<qsizetype>(last - end - 1, 3)), {}});
                    i = last - 1;
                }
                break;
            }
        } else {
            appendLiteral(tokens, section.mid(i, 1));
        }
    }
    for (qsizetype index : monthOrMinute) {
        bool minute = false;
        for (qsizetype j = index - 1; j >= 0; --j)
            if (isDateField(tokens[j])) {
                minute = tokens[j].kind == Kind::Hour12 || tokens[j].kind == Kind::ElapsedHours;
                break;
            }
        for (qsizetype j = index + 1; j < tokens.size() && !minute; ++j)
            if (isDateField(tokens[j])) {
                minute = tokens[j].kind == Kind::Second || tokens[j].kind == Kind::ElapsedSeconds;
                break;
            }
        if (minute)
            tokens[index].kind = Kind::Minute;
    }
    // "h" and "hh" are the 24-hour clock unless the code shows AM/PM.
    if (!hasAmPm)
        for (DateToken& t : tokens)
            if (t.kind == Kind::Hour12)
                t.kind = Kind::Hour24;
    return tokens;
}

// `negative`: the section serves negative numbers.
Section readSection(QStringView text, bool negative) {
    Section s;
    s.isEmpty = text.isEmpty();
    const QString code = withoutGeneral(withoutQuotedText(text), s.isGeneral);
    s.isText = layoutText(code).contains(u'@');
    const QString lower = code.toLower();
    s.hasDollar = hasCurrencyDollar(code);
    s.hasParenthesis = code.contains(u'(');
    s.hasPercent = code.contains(u'%');
    s.looksLikeDate = lower.contains(u"yy") || lower.contains(u"dd") || lower.contains(u"mmm") ||
                      lower.contains(u"h:") || lower.contains(u":ss") ||
                      (lower.contains(u"mm") && !lower.contains(u'#'));
    s.isFraction = code.contains(u'?') && code.contains(u'/');
    s.isScientific = lower.contains(u"e+") || lower.contains(u"e-");
    s.hasDigitPlaceholder = code.contains(u'#') || code.contains(u'0');
    readLayout(code, s);
    if (s.hasDollar)
        readCurrency(code, s);
    s.percentDecimals = code.contains(u".00") ? 2 : code.contains(u".0") ? 1 : 0;
    s.maxDenominator = code.contains(u"?\?/??") ? 99 : 9;
    if (s.isScientific)
        readScientific(code, s);
    readLiterals(text, negative, s);
    if (s.isText)
        s.source = text.toString();
    s.dateTokens = readDateTokens(text);
    return s;
}

// C-locale digits from NumberText ("-1234.50") in the locale's marks, with
// trailing zeros past `minFraction` dropped and groups of three when asked.
QString localize(QStringView digits, bool grouping, int minFraction, const Marks& marks) {
    bool negative = digits.startsWith(u'-');
    if (negative)
        digits = digits.mid(1);
    const qsizetype dot = digits.indexOf(u'.');
    QStringView whole = dot < 0 ? digits : digits.left(dot);
    QStringView fraction = dot < 0 ? QStringView() : digits.mid(dot + 1);
    while (fraction.size() > minFraction && fraction.endsWith(u'0'))
        fraction.chop(1);
    if (negative) {
        bool allZero = true;
        for (QChar c : digits)
            if (c != u'0' && c != u'.')
                allZero = false;
        negative = !allZero;
    }
    QString out;
    out.reserve(whole.size() + whole.size() / 3 + fraction.size() + 4);
    if (negative)
        out += marks.minus;
    if (whole.isEmpty())
        out += u'0';
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (grouping && i > 0 && (whole.size() - i) % 3 == 0)
            out += marks.group;
        out += whole[i];
    }
    if (!fraction.isEmpty()) {
        out += marks.decimal;
        out += fraction;
    }
    return out;
}

// `shift`: powers of ten to multiply by first (2 for a percentage).
std::optional<QString> fixed(double value, bool grouping, int minFraction, int maxFraction, const Marks& marks,
                             int shift = 0) {
    const auto digits = NumberText::formatFixedShown(value, maxFraction, shift);
    if (!digits)
        return std::nullopt;
    return localize(*digits, grouping, minFraction, marks);
}

// A code other than none, the empty code, "General" and "@".
bool isCodeInForce(const std::optional<QString>& code) {
    return code && !code->isEmpty() && *code != u"General" && *code != u"@";
}

// A number without a format shows at most 15 significant digits: what a double
// holds past them ("0.30000000000000004") is binary noise. A text with fewer
// digits, or one that is no number, stays as it is.
QString generalText(const QString& value) {
    constexpr int kShownDigits = 15;
    if (value.size() <= kShownDigits)
        return value;
    int significant = 0;
    for (QChar c : value) {
        if (c == u'e' || c == u'E')
            break;
        if (c.isDigit() && (significant > 0 || c != u'0'))
            ++significant;
    }
    if (significant <= kShownDigits)
        return value;
    const auto number = NumberText::parse(value);
    const auto rounded = number ? NumberText::formatScientificShown(*number, kShownDigits - 1) : std::nullopt;
    const auto back = rounded ? NumberText::parse(*rounded) : std::nullopt;
    return back ? NumberText::format(*back) : value;
}

QString padded(qint64 number, int width) {
    return QString::number(number).rightJustified(width, u'0');
}

// `epochShift`: days from 30 December 1899 to the workbook's day 0.
QString formatDate(double serial, const Section& s, const Marks& marks, qint64 epochShift) {
    using Kind = DateToken::Kind;
    // The time is rounded to the finest digit shown: a second, or the
    // fraction digits of "ss.0".
    int fractionDigits = 0;
    for (const DateToken& t : s.dateTokens)
        if (t.kind == Kind::SecondFraction)
            fractionDigits = std::max(fractionDigits, t.width);
    const qint64 perSecond = qint64(std::pow(10, fractionDigits));
    const qint64 perDay = 86400 * perSecond;
    double days = std::floor(serial);
    qint64 ticks = qint64(std::round((serial - days) * double(perDay)));
    if (ticks >= perDay) {
        days += 1;
        ticks -= perDay;
    }
    const QDate date = QDate(1899, 12, 30).addDays(qint64(days) + epochShift);
    const qint64 secs = ticks / perSecond;
    const int hour = int(secs / 3600);
    const int minute = int(secs / 60 % 60);
    const int second = int(secs % 60);
    const qint64 elapsedSeconds = qint64(days) * 86400 + secs;
    QString out;
    for (const DateToken& t : s.dateTokens) {
        switch (t.kind) {
        case Kind::Literal:
            out += t.text;
            break;
        case Kind::Year:
            out += t.width == 2 ? padded(date.year() % 100, 2) : padded(date.year(), t.width);
            break;
        case Kind::MonthNumber:
            out += padded(date.month(), t.width);
            break;
        case Kind::MonthShort:
            out += marks.monthShort[size_t(date.month() - 1)];
            break;
        case Kind::MonthLong:
            out += marks.monthLong[size_t(date.month() - 1)];
            break;
        case Kind::MonthNarrow:
            out += marks.monthLong[size_t(date.month() - 1)].left(1);
            break;
        case Kind::Day:
            out += padded(date.day(), t.width);
            break;
        case Kind::WeekdayShort:
            out += marks.dayShort[size_t(date.dayOfWeek() - 1)];
            break;
        case Kind::WeekdayLong:
            out += marks.dayLong[size_t(date.dayOfWeek() - 1)];
            break;
        case Kind::Hour12:
            out += padded(hour % 12 == 0 ? 12 : hour % 12, t.width);
            break;
        case Kind::Hour24:
            out += padded(hour, t.width);
            break;
        case Kind::Minute:
            out += padded(minute, t.width);
            break;
        case Kind::Second:
            out += padded(second, t.width);
            break;
        case Kind::SecondFraction:
            out += marks.decimal + padded(ticks % perSecond, fractionDigits).left(t.width);
            break;
        case Kind::ElapsedHours:
            out += padded(elapsedSeconds / 3600, t.width);
            break;
        case Kind::ElapsedMinutes:
            out += padded(elapsedSeconds / 60, t.width);
            break;
        case Kind::ElapsedSeconds:
            out += padded(elapsedSeconds, t.width);
            break;
        case Kind::AmPm:
            out += hour < 12 ? marks.am : marks.pm;
            break;
        case Kind::AmPmLetter: {
            const QString letter = (hour < 12 ? marks.am : marks.pm).left(1);
            out += t.width == 1 ? letter.toUpper() : letter.toLower();
            break;
        }
        }
    }
    return out;
}

// The whole part and the nearest fraction with a denominator up to the limit;
// ties keep the smaller denominator.
std::optional<QString> formatFraction(double value, const Section& s, const Marks& marks) {
    if (!(std::fabs(value) < 9.0e18))
        return std::nullopt;
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    const double whole = std::trunc(magnitude);
    const double fraction = magnitude - whole;
    const qint64 wholeDigits = qint64(whole);
    if (fraction == 0)
        return (negative && wholeDigits != 0 ? marks.minus : QString()) + QString::number(wholeDigits);
    qint64 bestNumerator = 0;
    int bestDenominator = 1;
    double bestError = fraction;
    for (int d = 1; d <= s.maxDenominator; ++d) {
        const double n = std::round(fraction * d);
        const double error = std::fabs(fraction - n / d);
        if (error < bestError) {
            bestError = error;
            bestNumerator = qint64(n);
            bestDenominator = d;
        }
    }
    QString out;
    if (negative && (wholeDigits != 0 || bestNumerator != 0))
        out += marks.minus;
    if (wholeDigits != 0)
        out += QString::number(wholeDigits) + u' ';
    out += QString::number(bestNumerator) + u'/' + QString::number(bestDenominator);
    return out;
}

std::optional<QString> formatScientific(double value, const Section& s, const Marks& marks) {
    const auto exponentOf = [](const QString& text) { return QStringView(text).mid(text.indexOf(u'e') + 1).toInt(); };
    // With a step of three the exponent is a multiple of three and the
    // mantissa keeps as many more digits before its point ("12.3E+3").
    int shift = 0;
    auto text = NumberText::formatScientificShown(value, s.mantissaDecimals);
    if (!text)
        return std::nullopt;
    if (s.exponentStep > 1 && value != 0) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int e = exponentOf(*text);
            shift = e - int(std::floor(double(e) / s.exponentStep)) * s.exponentStep;
            text = NumberText::formatScientificShown(value, s.mantissaDecimals + shift);
            if (!text)
                return std::nullopt;
            if (exponentOf(*text) == e)
                break;
        }
    }
    const qsizetype e = text->indexOf(u'e');
    const int exponent = exponentOf(*text) - shift;
    QString mantissa = text->left(e);
    if (shift > 0) {
        const qsizetype dot = mantissa.indexOf(u'.');
        mantissa.remove(dot, 1);
        if (dot + shift < mantissa.size())
            mantissa.insert(dot + shift, u'.');
    }
    QString out = localize(mantissa, false, s.mantissaDecimals, marks);
    out += s.exponentLetter;
    if (exponent < 0)
        out += u'-';
    else if (s.exponentAlwaysSigned)
        out += u'+';
    out += padded(std::abs(exponent), s.exponentDigits);
    return out;
}

Marks marksOf(const QLocale& locale) {
    Marks m;
    m.decimal = locale.decimalPoint();
    m.group = locale.groupSeparator();
    m.minus = locale.negativeSign();
    m.percent = locale.percent();
    m.am = locale.amText();
    m.pm = locale.pmText();
    for (int i = 0; i < 12; ++i) {
        m.monthShort[size_t(i)] = locale.monthName(i + 1, QLocale::ShortFormat);
        m.monthLong[size_t(i)] = locale.monthName(i + 1, QLocale::LongFormat);
    }
    for (int i = 0; i < 7; ++i) {
        m.dayShort[size_t(i)] = locale.dayName(i + 1, QLocale::ShortFormat);
        m.dayLong[size_t(i)] = locale.dayName(i + 1, QLocale::LongFormat);
    }
    return m;
}

} // namespace

CellTextFormatter::CellTextFormatter(const QLocale& locale)
    : m_locale(locale), m_marks(std::make_unique<const Marks>(marksOf(locale))) {}

CellTextFormatter::~CellTextFormatter() = default;

const CellTextFormatter::Code& CellTextFormatter::codeFor(const QString& code) const {
    const auto found = m_codes.constFind(code);
    if (found != m_codes.constEnd())
        return **found;
    if (m_codes.size() >= kMaxCachedCodes)
        m_codes.clear();
    auto parsed = std::make_shared<Code>();
    QList<QStringView> sections = splitSections(code);
    // The fourth section is for texts; so is a last section that holds "@".
    if (sections.size() > 4)
        sections.resize(4);
    if (sections.size() == 4 || readSection(sections.last(), false).isText) {
        parsed->text = readSection(sections.last(), false);
        sections.removeLast();
    }
    for (qsizetype i = 0; i < sections.size(); ++i)
        parsed->sections.append(readSection(sections[i], i == 1));
    if (parsed->sections.isEmpty())
        parsed->sections.append(Section());
    return **m_codes.insert(code, std::move(parsed));
}

QString CellTextFormatter::format(const QString& value, qint64 numberFormatId,
                                  const std::optional<QString>& numberFormat, bool date1904) const {
    const bool codeInForce = isCodeInForce(numberFormat);
    if (!codeInForce && numberFormatId == 0)
        return generalText(value);
    const std::optional<double> number = NumberText::parse(value);
    if (!number)
        return value;
    const double v = *number;

    // A built-in identifier without a code of its own formats by its built-in code.
    static const Code noCode{{Section()}, std::nullopt};
    const QString* builtIn = nullptr;
    if (!codeInForce) {
        const QMap<int, QString>& builtIns = CellFormat::builtInNumberFormats();
        const auto found = builtIns.constFind(int(std::clamp<qint64>(numberFormatId, 0, INT_MAX)));
        if (found != builtIns.constEnd() && *found != u"General" && *found != u"@")
            builtIn = &*found;
    }
    const Code& code = codeInForce ? codeFor(*numberFormat) : builtIn ? codeFor(*builtIn) : noCode;
    const bool hasCode = codeInForce || builtIn;
    const qsizetype count = code.sections.size();
    qsizetype index = 0;
    if (count >= 3 && v == 0)
        index = 2;
    else if (count >= 2 && v < 0)
        index = 1;
    const Section& s = code.sections[index];
    const bool negativeSection = index == 1;
    const double shown = negativeSection ? std::fabs(v) : v;
    const Marks& marks = *m_marks;
    const qint64 id = numberFormatId;
    // A negative section adds a minus unless it writes its own sign.
    const QString sign = negativeSection && !s.writesSign ? marks.minus : QString();
    const auto withLiterals = [&s](const QString& number) { return s.prefix + number + s.suffix; };

    // An empty section of a code with several shows nothing.
    if (count >= 2 && s.isEmpty)
        return QString();

    if (id == 44 || s.hasDollar) {
        int minFraction = s.minFraction;
        int maxFraction = s.maxFraction;
        if (minFraction == 0 && maxFraction == 0 && !s.hasDot)
            minFraction = maxFraction = 2;
        const QString separator = s.blankBeforeTrailingSymbol ? QStringLiteral(" ") : QString();
        const QString symbol = s.hasDollar ? s.currencySymbol : QStringLiteral("$");
        const bool after = s.symbolPlace == Section::SymbolPlace::After;
        // One section with a parenthesis and the symbol not before the digits:
        // a negative value shows in parentheses.
        if (s.symbolPlace != Section::SymbolPlace::Before && count == 1 && s.hasParenthesis && v < 0) {
            const QString digits =
                fixed(std::fabs(v), s.grouping, minFraction, maxFraction, marks).value_or(value);
            return after ? u'(' + digits + separator + symbol + u')' : u'(' + symbol + digits + u')';
        }
        const QString digits = fixed(shown, s.grouping, minFraction, maxFraction, marks).value_or(value);
        return withLiterals(after ? sign + digits + separator + symbol : sign + symbol + digits);
    }

    if (id == 9 || id == 10 || s.hasPercent) {
        const auto digits = fixed(shown, true, s.percentDecimals, s.percentDecimals, marks, 2);
        return digits ? withLiterals(*digits + marks.percent) : generalText(value);
    }

    const bool builtinDate = id >= 14 && id <= 22;
    if (builtinDate || (hasCode && s.looksLikeDate)) {
        // 1904 workbooks count 1 January 1904 as day 0 (1462 days after 1899's).
        const qint64 epochShift = date1904 ? 1462 : 0;
        if (!((date1904 ? v >= 0 : v > 0) && v + double(epochShift) < kLastSerial))
            return generalText(value);
        const Section& date =
            builtinDate && s.isEmpty ? codeFor(CellFormat::builtInNumberFormats().value(int(id))).sections.front() : s;
        return formatDate(v, date, marks, epochShift);
    }

    if (s.isFraction) {
        const auto fraction = formatFraction(shown, s, marks);
        return fraction ? withLiterals(*fraction) : generalText(value);
    }

    if (s.isScientific) {
        const auto scientific = formatScientific(shown, s, marks);
        return scientific ? withLiterals(*scientific) : generalText(value);
    }

    if ((id >= 1 && id <= 4) || s.hasDigitPlaceholder) {
        const auto digits = fixed(shown, s.grouping, s.minFraction, s.maxFraction, marks);
        return digits ? withLiterals(sign + *digits) : generalText(value);
    }

    if (s.isGeneral)
        return withLiterals(sign + generalText(negativeSection ? NumberText::format(shown) : value));
    // A section of literals alone ("-" for zero) shows them.
    if (s.hasLiterals)
        return s.prefix + s.suffix;
    return generalText(value);
}

QString CellTextFormatter::formatText(const QString& text, const std::optional<QString>& numberFormat) const {
    if (!numberFormat || numberFormat->isEmpty() || *numberFormat == u"@")
        return text;
    const Code& code = codeFor(*numberFormat);
    if (!code.text)
        return text;
    const Section& s = *code.text;
    if (s.isEmpty)
        return QString();
    // "@" stands for the text; quoted literals around it are shown.
    QString out;
    const QString section = s.source;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"') {
            const qsizetype close = section.indexOf(u'"', i + 1);
            if (close < 0)
                break;
            out += QStringView(section).mid(i + 1, close - i - 1);
            i = close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = section.indexOf(u']', i + 1);
            if (close < 0)
                break;
            i = close;
        } else if (c == u'@') {
            out += text;
        }
    }
    return out;
}

QString CellTextFormatter::cellText(const Cell& cell, bool date1904) const {
    const CellFormat& format = cell.format();
    return cellText(cell, format.numberFormatId, format.numberFormat, date1904);
}

QString CellTextFormatter::cellText(const Cell& cell, qint64 numberFormatId,
                                    const std::optional<QString>& numberFormat, bool date1904) const {
    const QString shown = cell.displayValue();
    // A text shows as it stands without a format, and through the text section
    // of a code; one that reads as a number is formatted as one under a code.
    // Booleans and errors show as they are.
    if (cell.shownValue().isText()) {
        if (!NumberText::parse(shown))
            return formatText(shown, numberFormat);
        if (!isCodeInForce(numberFormat) && numberFormatId == 0)
            return shown;
    }
    return format(shown, numberFormatId, numberFormat, date1904);
}

bool CellTextFormatter::showsDateOrTime(qint64 numberFormatId, const std::optional<QString>& numberFormat) const {
    if (!isCodeInForce(numberFormat))
        return numberFormatId >= 14 && numberFormatId <= 22;
    // The first section decides, as format() does for a positive number.
    const Section& s = codeFor(*numberFormat).sections.front();
    return numberFormatId != 44 && !s.hasDollar && !s.hasPercent && s.looksLikeDate;
}

const CellTextFormatter& CellTextFormatter::current() {
    thread_local std::unique_ptr<CellTextFormatter> formatter;
    const QLocale locale;
    if (!formatter || formatter->locale() != locale)
        formatter = std::make_unique<CellTextFormatter>(locale);
    return *formatter;
}

QString CellTextFormatter::formatCellText(const QString& value, qint64 numberFormatId,
                                          const std::optional<QString>& numberFormat, bool date1904) {
    return current().format(value, numberFormatId, numberFormat, date1904);
}

namespace {

// bracket := colour | "Color" 1-56 | condition | elapsed time | "$" currency | numeral system
bool isKnownBracket(QStringView inner) {
    static const char16_t* const colours[] = {u"Black", u"Blue",    u"Cyan",  u"Green",
                                              u"Magenta", u"Red", u"White", u"Yellow"};
    for (const char16_t* colour : colours)
        if (inner.compare(QStringView(colour), Qt::CaseInsensitive) == 0)
            return true;
    if (inner.startsWith(u"Color", Qt::CaseInsensitive)) {
        const auto n = NumberText::parseInteger(inner.mid(5));
        return n && *n >= 1 && *n <= 56 && inner.size() <= 7;
    }
    if (inner.startsWith(u'$'))
        return true;
    if (!inner.isEmpty() && (inner.front() == u'<' || inner.front() == u'>' || inner.front() == u'=')) {
        qsizetype i = 1;
        if (i < inner.size() && (inner[i] == u'=' || inner[i] == u'>'))
            ++i;
        return bool(NumberText::parse(inner.mid(i).trimmed()));
    }
    if (!inner.isEmpty()) {
        const QChar unit = inner.front().toLower();
        if ((unit == u'h' || unit == u'm' || unit == u's') &&
            std::all_of(inner.begin(), inner.end(), [unit](QChar c) { return c.toLower() == unit; }))
            return true;
    }
    for (const char16_t* system : {u"DBNum", u"NatNum"})
        if (inner.startsWith(QStringView(system), Qt::CaseInsensitive)) {
            const auto n = NumberText::parseInteger(inner.mid(QStringView(system).size()));
            return n && *n >= 0 && *n <= 99;
        }
    return false;
}

} // namespace

std::optional<QString> CellTextFormatter::codeProblem(QStringView code) {
    if (code.isEmpty() || code == u"General" || code == u"@")
        return std::nullopt;
    int sections = 1;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        const char16_t lower = c.toLower().unicode();
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            if (close < 0)
                return QStringLiteral("A quotation mark is not closed: put literal text between two \" marks.");
            i = close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            if (i + 1 >= code.size())
                return QStringLiteral("“%1” at the end needs a character after it.").arg(c);
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            if (close < 0)
                return QStringLiteral("A “[” is not closed by a “]”.");
            const QStringView inner = code.mid(i + 1, close - i - 1);
            if (!isKnownBracket(inner))
                return QStringLiteral("“[%1]” is not a colour, a condition, an elapsed time or a currency.")
                    .arg(inner.left(40));
            i = close;
        } else if (c == u']') {
            return QStringLiteral("A “]” has no “[” before it.");
        } else if (c == u';') {
            if (++sections > 4)
                return QStringLiteral("A code has at most four sections separated by “;”.");
        } else if (code.mid(i, 7).compare(u"General", Qt::CaseInsensitive) == 0) {
            i += 6;
        } else if (code.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0) {
            i += 4;
        } else if (code.mid(i, 3).compare(u"A/P", Qt::CaseInsensitive) == 0) {
            i += 2;
        } else if ((lower == u'e') && i + 1 < code.size() && (code[i + 1] == u'+' || code[i + 1] == u'-')) {
            ++i;
        } else if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's') {
            continue;
        } else if (c.isLetter()) {
            return QStringLiteral("“%1” is not part of a format code: put literal text between \" marks.").arg(c);
        }
    }
    return std::nullopt;
}

std::optional<QString> CellTextFormatter::extractCurrencySymbol(QStringView code) {
    const qsizetype block = code.indexOf(u"[$");
    const qsizetype close = block >= 0 ? code.indexOf(u']', block + 2) : -1;
    if (close >= 0) {
        QStringView symbol = code.mid(block + 2, close - block - 2);
        const qsizetype dash = symbol.indexOf(u'-');
        if (dash >= 0)
            symbol = symbol.left(dash);
        return symbol.isEmpty() ? QStringLiteral("$") : symbol.toString();
    }
    if (code.contains(u'$'))
        return QStringLiteral("$");
    return std::nullopt;
}
