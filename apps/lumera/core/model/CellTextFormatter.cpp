#include "model/CellTextFormatter.h"

#include "model/Cell.h"
#include "model/CellFormat.h"
#include "model/NumberFormatTokens.h"
#include "formatkit/NumberText.h"

#include <QDate>
#include <QList>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string_view>

namespace {

// Serial 2958466 is 1 January 10000, past what a date format can show.
constexpr double kLastSerial = 2958466.0;
// Serial -693593 is 1 January of the year 1, the first day a date format
// shows: 0 and the numbers below it are days counted back from 30 December
// 1899, as other programs show them.
constexpr double kFirstSerial = -693593.0;
// Codes read and kept per formatter before the cache starts afresh.
constexpr qsizetype kMaxCachedCodes = 1024;
// The longest text a cell holds: a code's "@" repeated shows no more.
constexpr qsizetype kMaxShownText = 32767;
// Past this a number has no whole part a fraction can show.
constexpr double kLargestFractionWhole = 9.0e18;

using Token = NumberFormatTokens::Token;
using TokenKind = Token::Kind;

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


// One section of a code, read once from its tokens into what its form needs.
struct CellTextFormatter::Section {
    enum class Form {
        Literals,   // text alone ("-" for zero); without any, the number as General shows it
        General,    // "General" among literals
        Number,     // digit placeholders, a point, grouping, scaling, percent signs
        Scientific, // a mantissa and "E+" exponent
        Fraction,   // "# ?/?", "?/?", "# ?/8"
        Date,       // date and time codes
    };
    // What each token does where the section is laid out.
    enum class Role : quint8 { Skip, Text, Percent, IntegerDigit, Point, FractionDigit, GeneralNumber };
    struct Part {
        Role role = Role::Skip;
        int index = 0; // a digit's place among the integer or the fraction placeholders
    };

    Form form = Form::Literals;
    bool isEmpty = true;
    bool quotedNothing = false; // holds "" alone: shows nothing
    bool isText = false; // holds "@": the section for texts
    std::optional<NumberFormatTokens::Condition> condition;
    std::optional<QString> colour; // six hexadecimal digits
    QList<Token> tokens;
    QList<Part> parts; // one per token

    // Number layout.
    int shift = 0; // powers of ten: two up for each "%", three down for each scaling ","
    bool grouping = false;
    int integerPlaceholders = 0;
    int minIntegerDigits = 0; // from the leftmost "0" of the integer part
    QString fractionPlaceholders;

    // Scientific and fraction forms: tokens before `numberStart` go before the
    // number, those from `numberEnd` after it.
    qsizetype numberStart = 0;
    qsizetype numberEnd = 0;

    // Scientific.
    int mantissaDecimals = 0;
    int exponentDigits = 1;
    int exponentStep = 1; // 3 for "##0.0E+0": the exponent a multiple of the mantissa's whole digits
    bool exponentAlwaysSigned = false;
    QChar exponentLetter = u'E';

    // Fraction: the whole part's placeholders end before `wholeEnd`; the
    // tokens from there to `numeratorStart` stand between whole and fraction.
    bool hasWhole = false;
    qsizetype wholeEnd = 0;
    qsizetype numeratorStart = 0;
    int maxDenominator = 9;
    int fixedDenominator = 0;

    QList<DateToken> dateTokens;
    bool showsDate = false;    // a year, month or day among them: else a time alone
    bool showsElapsed = false; // "[h]", "[mm]" or "[ss]" among them
};

struct CellTextFormatter::Code {
    QList<Section> sections; // the sections for numbers: positive, negative, zero
    std::optional<Section> text;
    bool hasConditions = false;
};

namespace {

using Section = CellTextFormatter::Section;
using Marks = CellTextFormatter::Marks;
using Form = Section::Form;
using Role = Section::Role;

void appendLiteral(QList<DateToken>& tokens, QStringView text) {
    if (!tokens.isEmpty() && tokens.last().kind == DateToken::Kind::Literal)
        tokens.last().text += text;
    else
        tokens.append({DateToken::Kind::Literal, 1, text.toString()});
}

// Date and time letters are read without regard to case; the tokens tell the
// minutes from the month.
QList<DateToken> readDateTokens(const QList<Token>& codeTokens) {
    using Kind = DateToken::Kind;
    QList<DateToken> tokens;
    bool hasAmPm = false;
    for (qsizetype i = 0; i < codeTokens.size(); ++i) {
        const Token& token = codeTokens[i];
        switch (token.kind) {
        case TokenKind::Literal:
        case TokenKind::Digit:
        case TokenKind::Comma:
        case TokenKind::Percent:
        case TokenKind::Slash:
        case TokenKind::Currency:
        case TokenKind::Exponent:
        case TokenKind::General:
            appendLiteral(tokens, token.text);
            break;
        case TokenKind::DecimalPoint: {
            // "ss.00": tenths, hundredths or thousandths of the second.
            qsizetype last = i + 1;
            while (last < codeTokens.size() && codeTokens[last].kind == TokenKind::Digit &&
                   codeTokens[last].text == u"0")
                ++last;
            if (last > i + 1 && !tokens.isEmpty() && tokens.last().kind == Kind::Second) {
                tokens.append({Kind::SecondFraction, int(std::min<qsizetype>(last - i - 1, 3)), {}});
                i = last - 1;
            } else {
                appendLiteral(tokens, token.text);
            }
            break;
        }
        case TokenKind::TextValue:
        case TokenKind::Space:
        case TokenKind::Fill:
            break;
        case TokenKind::Elapsed: {
            // "[h]", "[mm]", "[ss]": time elapsed in that unit.
            const char16_t unit = token.text.front().toLower().unicode();
            tokens.append({unit == u'h'   ? Kind::ElapsedHours
                           : unit == u'm' ? Kind::ElapsedMinutes
                                          : Kind::ElapsedSeconds,
                           int(std::min<qsizetype>(token.text.size(), 9)),
                           {}});
            break;
        }
        case TokenKind::AmPm:
            if (token.text.size() == 5)
                tokens.append({Kind::AmPm, 1, {}});
            else
                tokens.append({Kind::AmPmLetter, token.text.front().isUpper() ? 1 : 0, {}});
            hasAmPm = true;
            break;
        case TokenKind::Minutes:
            tokens.append({Kind::Minute, int(std::min<qsizetype>(token.text.size(), 2)), {}});
            break;
        case TokenKind::DateCode: {
            const char16_t lower = token.text.front().toLower().unicode();
            const int run = int(std::min<qsizetype>(token.text.size(), 9));
            switch (lower) {
            case u'y':
                tokens.append({Kind::Year, run, {}});
                break;
            case u'm':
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
                break;
            }
            break;
        }
        }
    }
    // "h" and "hh" are the 24-hour clock unless the code shows AM/PM.
    if (!hasAmPm)
        for (DateToken& t : tokens)
            if (t.kind == Kind::Hour12)
                t.kind = Kind::Hour24;
    return tokens;
}


bool hasKind(const QList<Token>& tokens, TokenKind kind) {
    return std::any_of(tokens.begin(), tokens.end(), [kind](const Token& t) { return t.kind == kind; });
}

// What a token shows as it stands outside the number itself.
Role plainRole(const Token& t) {
    switch (t.kind) {
    case TokenKind::Literal:
    case TokenKind::Slash:
    case TokenKind::Currency:
    case TokenKind::Exponent:
    case TokenKind::DecimalPoint:
        return Role::Text;
    case TokenKind::Percent:
        return Role::Percent;
    case TokenKind::General:
        return Role::GeneralNumber;
    default:
        return Role::Skip;
    }
}

void setPlainRoles(Section& s, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to; ++i)
        s.parts[i].role = plainRole(s.tokens[i]);
}

// Digits fill the placeholders before the point from the right, the first
// taking any the number has beyond them; a "0" shows a digit the number lacks.
// The commas group or scale as the tokens say; a "%" shows the number a
// hundredfold. Past kMaxDecimals placeholders after the point show nothing.
void readNumberLayout(Section& s, const NumberFormatTokens::Section& read) {
    const QList<Token>& t = s.tokens;
    const qsizetype size = t.size();
    qsizetype point = -1;
    for (qsizetype i = 0; i < size && point < 0; ++i)
        if (t[i].kind == TokenKind::DecimalPoint)
            point = i;
    setPlainRoles(s, 0, size);
    int shift = -3 * read.scale;
    s.grouping = read.grouping;
    for (qsizetype i = 0; i < size; ++i) {
        const Token& token = t[i];
        Section::Part& part = s.parts[i];
        if (token.kind == TokenKind::Digit) {
            if (point < 0 || i < point) {
                part = {Role::IntegerDigit, s.integerPlaceholders++};
                if (token.text == u"0" && s.minIntegerDigits == 0)
                    s.minIntegerDigits = -1 - part.index; // settled below, once the count is known
            } else if (s.fractionPlaceholders.size() < NumberFormatTokens::kMaxDecimals) {
                part = {Role::FractionDigit, int(s.fractionPlaceholders.size())};
                s.fractionPlaceholders += token.text.front();
            } else {
                part.role = Role::Skip;
            }
        } else if (i == point) {
            part.role = Role::Point;
        } else if (token.kind == TokenKind::Percent) {
            shift += 2;
        } else if (token.kind == TokenKind::Comma || token.kind == TokenKind::General) {
            part.role = Role::Skip;
        }
    }
    if (s.minIntegerDigits < 0)
        s.minIntegerDigits = s.integerPlaceholders + 1 + s.minIntegerDigits;
    s.minIntegerDigits = std::min(s.minIntegerDigits, 255);
    s.shift = std::clamp(shift, -60, 60);
}

// mantissa "E+" exponent: the literals around it stand before and after.
bool readScientific(Section& s, const NumberFormatTokens::Section& read) {
    const std::optional<NumberFormatTokens::Scientific> sci = NumberFormatTokens::scientific(read);
    if (!sci)
        return false;
    const QList<Token>& t = s.tokens;
    s.form = Form::Scientific;
    s.mantissaDecimals = sci->decimals;
    s.exponentStep = std::clamp(sci->wholePlaceholders, 1, 9);
    s.exponentDigits = sci->exponentDigits;
    s.exponentLetter = t[sci->exponent].text.front();
    s.exponentAlwaysSigned = t[sci->exponent].text.back() == u'+';
    s.numberStart = sci->numberStart;
    s.numberEnd = sci->end;
    setPlainRoles(s, 0, sci->numberStart);
    setPlainRoles(s, sci->end, t.size());
    return true;
}

// [whole placeholders, literals] numerator placeholders "/" (placeholders | a
// fixed denominator): without whole placeholders the fraction holds the whole.
bool readFraction(Section& s, const NumberFormatTokens::Section& read) {
    const std::optional<NumberFormatTokens::Fraction> f = NumberFormatTokens::fraction(read);
    if (!f)
        return false;
    s.form = Form::Fraction;
    s.fixedDenominator = f->fixedDenominator;
    int limit = 1;
    for (int i = 0; i < f->denominatorDigits; ++i)
        limit *= 10;
    s.maxDenominator = limit - 1;
    s.hasWhole = f->hasWhole;
    s.numberStart = f->numberStart;
    s.wholeEnd = f->wholeEnd;
    s.numeratorStart = f->numeratorStart;
    s.numberEnd = f->end;
    setPlainRoles(s, 0, s.numberStart);
    setPlainRoles(s, s.wholeEnd, s.numeratorStart);
    setPlainRoles(s, s.numberEnd, s.tokens.size());
    return true;
}

Section readSection(const NumberFormatTokens::Section& read) {
    Section s;
    s.isEmpty = read.empty;
    s.quotedNothing = read.quotedNothing;
    s.condition = read.condition;
    if (!read.colour.isEmpty())
        s.colour = NumberFormatTokens::colourDigits(read.colour);
    s.tokens = read.tokens;
    s.parts.resize(s.tokens.size());
    s.isText = hasKind(s.tokens, TokenKind::TextValue);
    if (hasKind(s.tokens, TokenKind::DateCode) || hasKind(s.tokens, TokenKind::Minutes) ||
        hasKind(s.tokens, TokenKind::Elapsed) || hasKind(s.tokens, TokenKind::AmPm)) {
        s.form = Form::Date;
        s.dateTokens = readDateTokens(s.tokens);
        using Kind = DateToken::Kind;
        for (const DateToken& t : s.dateTokens) {
            s.showsDate = s.showsDate || t.kind == Kind::Year || t.kind == Kind::MonthNumber ||
                          t.kind == Kind::MonthShort || t.kind == Kind::MonthLong ||
                          t.kind == Kind::MonthNarrow || t.kind == Kind::Day ||
                          t.kind == Kind::WeekdayShort || t.kind == Kind::WeekdayLong;
            s.showsElapsed = s.showsElapsed || t.kind == Kind::ElapsedHours ||
                             t.kind == Kind::ElapsedMinutes || t.kind == Kind::ElapsedSeconds;
        }
    } else if (readScientific(s, read) || readFraction(s, read)) {
    } else if (hasKind(s.tokens, TokenKind::Digit)) {
        s.form = Form::Number;
        readNumberLayout(s, read);
    } else {
        s.form = hasKind(s.tokens, TokenKind::General) ? Form::General : Form::Literals;
        setPlainRoles(s, 0, s.tokens.size());
    }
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



// A code other than none, the empty code, "General" and "@".
bool isCodeInForce(const std::optional<QString>& code) {
    return code && !code->isEmpty() && *code != u"General" && *code != u"@";
}

// A plain decimal text ("-1234.5", "0.001") of at most 15 significant digits
// and no trailing zero after its point: General shows it as it stands.
bool isShortPlainDecimal(std::string_view text) {
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    int significant = 0;
    bool point = false;
    for (const char c : text) {
        if (c == '.')
            point = true;
        else if (c < '0' || c > '9')
            return false;
        else if (significant > 0 || c != '0')
            ++significant;
    }
    return significant <= 15 && !(point && text.back() == '0');
}

QString generalNumber(double value) {
    char buf[NumberText::kFormatBufferSize];
    const std::string_view canonical = NumberText::formatInto(value, buf);
    const double magnitude = std::fabs(value);
    if (!std::isfinite(value) || value == 0 ||
        (magnitude >= 1e-4 && magnitude < 1e15 && isShortPlainDecimal(canonical)))
        return QString::fromLatin1(canonical.data(), qsizetype(canonical.size()));
    // A whole number below 2^53 is exact: all its digits show
    // (1000000000000000, not 1E+15).
    if (magnitude < 9007199254740992.0 && std::trunc(value) == value)
        return QString::number(qint64(value));
    // Fifteen significant digits, rounded halves away from zero: "-1.23456789012346e+17".
    const std::optional<QString> scientific = NumberText::formatScientificShown(value, 14);
    if (!scientific)
        return QString::fromLatin1(canonical.data(), qsizetype(canonical.size()));
    const QStringView text(*scientific);
    const bool negative = text.startsWith(u'-');
    const qsizetype e = text.indexOf(u'e');
    QString digits = text.mid(negative ? 1 : 0, e - (negative ? 1 : 0)).toString().remove(u'.');
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    const int exponent = text.mid(e + 1).toInt();
    QString out = negative ? QStringLiteral("-") : QString();
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            out += QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
        } else {
            out += QStringView(digits).left(exponent + 1);
            if (digits.size() > exponent + 1)
                out += u'.' + digits.mid(exponent + 1);
            else
                out += QString(exponent + 1 - digits.size(), u'0');
        }
        return out;
    }
    out += digits.front();
    if (digits.size() > 1)
        out += u'.' + digits.mid(1);
    out += exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
    out += QString::number(std::abs(exponent)).rightJustified(2, u'0');
    return out;
}

// A number without a format shows at most 15 significant digits (what a
// double holds past them, "0.30000000000000004", is binary noise), without
// trailing zeros, and with an exponent below 0.0001 ("1E-07") and from 1E+15
// up, but for a whole number below 2^53, which shows all its digits
// ("1000000000000001"), however its text was typed or stored. A text that is no number
// stays as it is.
QString generalText(const QString& value) {
    const std::optional<double> number = NumberText::parse(value);
    return number ? generalNumber(*number) : value;
}

QString padded(qint64 number, int width) {
    return QString::number(number).rightJustified(width, u'0');
}


// The digits of a second a section's time is rounded to: none, or the
// fraction digits of "ss.0".
int secondFractionDigits(const Section& s) {
    int digits = 0;
    for (const DateToken& t : s.dateTokens)
        if (t.kind == DateToken::Kind::SecondFraction)
            digits = std::max(digits, t.width);
    return digits;
}

// `epochShift`: days from 30 December 1899 to the workbook's day 0.
QString formatDate(double serial, const Section& s, const Marks& marks, qint64 epochShift) {
    using Kind = DateToken::Kind;
    // The time is rounded to the finest digit shown: a second, or the
    // fraction digits of "ss.0".
    const int fractionDigits = secondFractionDigits(s);
    const qint64 perSecond = qint64(std::pow(10, fractionDigits));
    const qint64 perDay = 86400 * perSecond;
    double days = std::floor(serial);
    qint64 ticks = qint64(std::round((serial - days) * double(perDay)));
    if (ticks >= perDay) {
        days += 1;
        ticks -= perDay;
    }
    // The day and the time elapsed only where they are shown: a time of day
    // is shown for any number.
    const QDate date = s.showsDate ? QDate(1899, 12, 30).addDays(qint64(days) + epochShift) : QDate();
    const qint64 secs = ticks / perSecond;
    const int hour = int(secs / 3600);
    const int minute = int(secs / 60 % 60);
    const int second = int(secs % 60);
    const qint64 elapsedSeconds = s.showsElapsed ? qint64(days) * 86400 + secs : 0;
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


bool hasNonZeroDigit(QStringView digits) {
    return std::any_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
}

void appendGrouped(QString& out, QStringView digits, qsizetype from, qsizetype to, bool grouping,
                   const Marks& marks) {
    for (qsizetype j = std::max<qsizetype>(from, 0); j <= to; ++j) {
        out += digits[j];
        const qsizetype right = digits.size() - 1 - j;
        if (grouping && right > 0 && right % 3 == 0)
            out += marks.group;
    }
}

// Tokens of `s` from `from` to `to` that show as they stand.
void appendPlain(QString& out, const Section& s, qsizetype from, qsizetype to, const Marks& marks) {
    for (qsizetype i = from; i < to; ++i) {
        if (s.parts[i].role == Role::Text)
            out += s.tokens[i].text;
        else if (s.parts[i].role == Role::Percent)
            out += marks.percent;
    }
}

// `magnitude` laid out in the section's placeholders; `nonZero` tells whether
// any digit shown is not a zero (a minus sign goes only before such a number).
std::optional<QString> formatNumber(double magnitude, const Section& s, const Marks& marks, bool& nonZero) {
    const auto digits = NumberText::formatFixedShown(magnitude, int(s.fractionPlaceholders.size()), s.shift);
    if (!digits)
        return std::nullopt;
    const QStringView text(*digits);
    const qsizetype dot = text.indexOf(u'.');
    QStringView whole = dot < 0 ? text : text.left(dot);
    const QStringView fraction = dot < 0 ? QStringView() : text.mid(dot + 1);
    if (whole == u"0")
        whole = QStringView();
    nonZero = hasNonZeroDigit(whole) || hasNonZeroDigit(fraction);
    // A whole part of 0 shows only where a "0" asks for it: "#.00" shows 0.11
    // as ".11".
    const qsizetype integerSize = std::max<qsizetype>(whole.size(), s.minIntegerDigits);
    QString integer(integerSize - whole.size(), u'0');
    integer += whole;
    qsizetype shownFraction = 0;
    const qsizetype places = std::min(s.fractionPlaceholders.size(), fraction.size());
    for (qsizetype k = 0; k < places; ++k)
        if (fraction[k] != u'0' || s.fractionPlaceholders[k] == u'0')
            shownFraction = k + 1;

    QString out;
    out.reserve(integerSize + integerSize / 3 + shownFraction + 8);
    const qsizetype placeholders = s.integerPlaceholders;
    for (qsizetype i = 0; i < s.tokens.size(); ++i) {
        const Section::Part part = s.parts[i];
        switch (part.role) {
        case Role::Text:
            out += s.tokens[i].text;
            break;
        case Role::Percent:
            out += marks.percent;
            break;
        case Role::IntegerDigit: {
            const qsizetype to = integerSize - placeholders + part.index;
            appendGrouped(out, integer, part.index == 0 ? 0 : to, to, s.grouping, marks);
            break;
        }
        case Role::Point:
            if (placeholders == 0)
                appendGrouped(out, integer, 0, integerSize - 1, s.grouping, marks);
            if (shownFraction > 0)
                out += marks.decimal;
            break;
        case Role::FractionDigit:
            if (part.index < shownFraction)
                out += fraction[part.index];
            break;
        case Role::Skip:
        case Role::GeneralNumber:
            break;
        }
    }
    return out;
}

qint64 roundedHalfAway(double value) {
    return qint64(std::round(value));
}

// The whole part and the nearest fraction with a denominator up to the limit
// (ties keep the smaller denominator), or over the fixed denominator.
std::optional<QString> formatFraction(double magnitude, const Section& s, const Marks& marks, bool& nonZero) {
    if (!(magnitude < kLargestFractionWhole))
        return std::nullopt;
    const double whole = s.hasWhole ? std::trunc(magnitude) : 0;
    const double fraction = magnitude - whole;
    qint64 wholeDigits = qint64(whole);
    qint64 numerator = 0;
    qint64 denominator = 1;
    bool wholeAlone = s.hasWhole && fraction == 0;
    if (s.fixedDenominator > 0) {
        // Eighths of 1.97 are 2: the whole number, with no fraction.
        denominator = s.fixedDenominator;
        numerator = roundedHalfAway(fraction * double(denominator));
    } else if (fraction != 0) {
        double bestError = s.hasWhole ? fraction : std::fabs(fraction - double(roundedHalfAway(fraction)));
        numerator = s.hasWhole ? 0 : roundedHalfAway(fraction);
        for (int d = 2 - int(s.hasWhole); d <= s.maxDenominator; ++d) {
            const double n = std::round(fraction * d);
            const double error = std::fabs(fraction - n / d);
            if (error < bestError) {
                bestError = error;
                numerator = qint64(n);
                denominator = d;
            }
        }
    }
    // A fraction that rounds to a whole one (0.97 in ninths) carries into
    // the whole number; one that rounds to nothing leaves it alone.
    if (s.hasWhole && numerator != 0 && numerator == denominator) {
        ++wholeDigits;
        numerator = 0;
    }
    wholeAlone = wholeAlone || (s.hasWhole && numerator == 0);
    nonZero = wholeDigits != 0 || numerator != 0;
    qsizetype slash = s.numeratorStart;
    while (slash < s.numberEnd && s.tokens[slash].kind != TokenKind::Slash)
        ++slash;
    // Digits in the placeholders [from, to): a "?" with no digit is a blank,
    // a "0" a zero, a "#" nothing; the digits stand right (a numerator) or
    // left (a denominator) of the padding.
    const auto placed = [&](const QString& digits, qsizetype from, qsizetype to, bool right) {
        const qsizetype missing = (to - from) - digits.size();
        QString pad;
        for (qsizetype i = 0; i < missing; ++i) {
            const QChar p = s.tokens[right ? from + i : to - missing + i].text.front();
            if (p == u'?')
                pad += u' ';
            else if (p == u'0')
                pad += u'0';
        }
        return right ? pad + digits : digits + pad;
    };
    bool wholeZero = false; // a "0" among the whole part's placeholders
    for (qsizetype i = s.numberStart; s.hasWhole && i < s.wholeEnd; ++i)
        wholeZero = wholeZero || (s.tokens[i].kind == TokenKind::Digit && s.tokens[i].text == u"0");
    QString out;
    appendPlain(out, s, 0, s.numberStart, marks);
    if (wholeAlone || wholeDigits != 0 || wholeZero)
        out += QString::number(wholeDigits);
    bool blanks = false; // a "?" in the fraction's placeholders
    for (qsizetype i = s.numeratorStart; i < s.numberEnd; ++i)
        blanks = blanks || (s.tokens[i].kind == TokenKind::Digit && s.tokens[i].text == u"?");
    if (wholeAlone && blanks) {
        // The fraction's room stays blank, so whole numbers line up with
        // the fractions of a column.
        QString between;
        appendPlain(between, s, s.wholeEnd, s.numeratorStart, marks);
        const qsizetype denominatorRoom = s.fixedDenominator > 0 ? 0 : s.numberEnd - slash - 1;
        out += QString(between.size() + (slash - s.numeratorStart) + 1 + denominatorRoom, u' ');
    } else if (!wholeAlone) {
        appendPlain(out, s, s.wholeEnd, s.numeratorStart, marks);
        out += placed(QString::number(numerator), s.numeratorStart, slash, true) + u'/';
        out += s.fixedDenominator > 0 ? QString::number(denominator)
                                      : placed(QString::number(denominator), slash + 1, s.numberEnd, false);
    }
    appendPlain(out, s, s.numberEnd, s.tokens.size(), marks);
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
    // Cells of one format share its code's text: the last one read is known
    // by that text's place, without hashing a code however long.
    if (m_lastCode && code.constData() == m_lastCodeText.constData() && code.size() == m_lastCodeText.size())
        return *m_lastCode;
    // Only the code's first characters are read, so they are its key.
    const QString key = code.left(NumberFormatTokens::kMaxCodeLength);
    auto found = m_codes.constFind(key);
    if (found == m_codes.constEnd()) {
        if (m_codes.size() >= kMaxCachedCodes)
            m_codes.clear();
        auto parsed = std::make_shared<Code>();
        QList<NumberFormatTokens::Section> sections = NumberFormatTokens::read(key);
        // The fourth section is for texts; so is a last section that holds "@".
        if (sections.size() == 4 || hasKind(sections.last().tokens, TokenKind::TextValue))
            parsed->text = readSection(sections.takeLast());
        for (const NumberFormatTokens::Section& section : std::as_const(sections)) {
            parsed->hasConditions = parsed->hasConditions || section.condition.has_value();
            parsed->sections.append(readSection(section));
            // A code cut short may have lost what followed its empty text.
            if (code.size() > key.size())
                parsed->sections.last().quotedNothing = false;
        }
        if (parsed->sections.isEmpty())
            parsed->sections.append(Section());
        found = m_codes.insert(key, std::move(parsed));
    }
    m_lastCodeText = code;
    m_lastCode = *found;
    return *m_lastCode;
}

const CellTextFormatter::Code* CellTextFormatter::codeOf(qint64 numberFormatId,
                                                          const std::optional<QString>& numberFormat) const {
    if (isCodeInForce(numberFormat))
        return &codeFor(*numberFormat);
    // A built-in identifier without a code of its own formats by its built-in code.
    const QMap<int, QString>& builtIns = CellFormat::builtInNumberFormats();
    const auto found = builtIns.constFind(int(std::clamp<qint64>(numberFormatId, 0, INT_MAX)));
    if (found != builtIns.constEnd() && *found != u"General" && *found != u"@")
        return &codeFor(*found);
    return nullptr;
}

// Without conditions: zero through the third section when there is one,
// negative numbers through the second, the rest through the first. With
// conditions, the first section whose condition holds; a second section
// without one takes what the first refuses (only the negative numbers when a
// third follows, which takes the rest); no section that applies: General.
// `minus`: the number needs a minus sign before it. A section chosen for
// negative numbers (the second, or a first whose condition only negative
// numbers meet, as "[<0]") writes its own sign or none.
const CellTextFormatter::Section* CellTextFormatter::sectionFor(const Code& code, double value, bool& minus) {
    const QList<Section>& sections = code.sections;
    const qsizetype count = sections.size();
    minus = value < 0;
    if (!code.hasConditions) {
        if (count >= 3 && value == 0)
            return &sections[2];
        if (count >= 2 && value < 0) {
            minus = false;
            return &sections[1];
        }
        return &sections[0];
    }
    const Section& first = sections[0];
    if (first.condition && first.condition->holds(value)) {
        if (first.condition->onlyNegative())
            minus = false;
        return &first;
    }
    if (count >= 2) {
        const Section& second = sections[1];
        const bool takes =
            second.condition ? second.condition->holds(value) : first.condition && (count == 2 || value < 0);
        if (takes) {
            minus = false;
            return &second;
        }
    }
    if (count >= 3)
        return &sections[2];
    return first.condition ? nullptr : &first;
}

QString CellTextFormatter::generalNumberText(double value) {
    return generalNumber(value);
}

QString CellTextFormatter::format(const QString& value, qint64 numberFormatId,
                                  const std::optional<QString>& numberFormat, bool date1904) const {
    if (numberFormatId == 0 && !isCodeInForce(numberFormat))
        return generalText(value);
    const std::optional<double> number = NumberText::parse(value);
    if (!number)
        return value;
    const double v = *number;
    const Code* code = codeOf(numberFormatId, numberFormat);
    if (!code)
        return generalText(value);
    bool minus = false;
    const Section* chosen = sectionFor(*code, v, minus);
    if (!chosen)
        return generalText(value);
    const Section& s = *chosen;
    // An empty section of a code with several shows nothing.
    if (code->sections.size() >= 2 && s.isEmpty)
        return QString();
    const Marks& marks = *m_marks;
    const double magnitude = std::fabs(v);
    bool nonZero = magnitude != 0;
    std::optional<QString> shown;
    switch (s.form) {
    case Form::Date: {
        // A section for negative numbers shows the magnitude.
        const double serial = v < 0 && !minus ? magnitude : v;
        if (!s.showsDate && !s.showsElapsed)
            return formatDate(serial, s, marks, 0); // a time of day, of any number
        if (!s.showsDate) {
            // Time elapsed: before zero with a minus sign, once it is a
            // second (or the fraction shown) or more, even where the units
            // shown are larger ("-0" hours for a minute).
            if (!(std::fabs(serial) < kLastSerial))
                return generalText(value);
            const QString elapsed = formatDate(std::fabs(serial), s, marks, 0);
            const double ticks = std::fabs(serial) * 86400.0 * std::pow(10, secondFractionDigits(s));
            return serial < 0 && std::round(ticks) > 0 ? marks.minus + elapsed : elapsed;
        }
        // 1904 workbooks count 1 January 1904 as day 0 (1462 days after 1899's).
        const qint64 epochShift = date1904 ? 1462 : 0;
        if (!(serial + double(epochShift) >= kFirstSerial && serial + double(epochShift) < kLastSerial))
            return generalText(value);
        return formatDate(serial, s, marks, epochShift);
    }
    case Form::Number:
        shown = formatNumber(magnitude, s, marks, nonZero);
        break;
    case Form::Fraction:
        shown = formatFraction(magnitude, s, marks, nonZero);
        break;
    case Form::Scientific:
        if (const auto scientific = formatScientific(magnitude, s, marks)) {
            shown.emplace();
            appendPlain(*shown, s, 0, s.numberStart, marks);
            *shown += *scientific;
            appendPlain(*shown, s, s.numberEnd, s.tokens.size(), marks);
        }
        break;
    case Form::General: {
        const QString number = generalText(v < 0 ? NumberText::format(magnitude) : value);
        shown.emplace();
        for (qsizetype i = 0; i < s.tokens.size(); ++i) {
            if (s.parts[i].role == Role::GeneralNumber)
                *shown += number;
            else
                appendPlain(*shown, s, i, i + 1, marks);
        }
        break;
    }
    case Form::Literals: {
        // A section of literals alone ("-" for zero) shows them, without a
        // sign; one of an empty text ("" to hide negatives) shows nothing.
        QString literals;
        appendPlain(literals, s, 0, s.tokens.size(), marks);
        return literals.isEmpty() && !s.quotedNothing ? generalText(value) : literals;
    }
    }
    if (!shown)
        return generalText(value);
    return minus && nonZero ? marks.minus + *shown : *shown;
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
    // "@" stands for the text; literals around it are shown. A code may name
    // the text many times: what is shown stops at what a cell can show (the
    // text once, or a cell's longest text), however long the text.
    const qsizetype room = std::max(text.size(), kMaxShownText);
    QString out;
    for (qsizetype i = 0; i < s.tokens.size() && out.size() < room; ++i) {
        if (s.tokens[i].kind == TokenKind::TextValue)
            out += QStringView(text).first(std::min(text.size(), room - out.size()));
        else
            appendPlain(out, s, i, i + 1, *m_marks);
    }
    if (out.size() > room)
        out.truncate(room);
    return out;
}

std::optional<QString> CellTextFormatter::colour(const QString& value, qint64 numberFormatId,
                                                 const std::optional<QString>& numberFormat) const {
    const Code* code = codeOf(numberFormatId, numberFormat);
    if (!code)
        return std::nullopt;
    const std::optional<double> number = NumberText::parse(value);
    if (!number)
        return code->text ? code->text->colour : std::nullopt;
    bool minus = false;
    const Section* s = sectionFor(*code, *number, minus);
    return s ? s->colour : std::nullopt;
}

std::optional<QString> CellTextFormatter::cellColour(const Cell& cell) const {
    const CellFormat& format = cell.format();
    if (format.numberFormatId == 0 && !isCodeInForce(format.numberFormat))
        return std::nullopt;
    const CellValue shown = cell.shownValue();
    // A text takes the text section's colour; booleans and errors keep theirs.
    if (shown.isText()) {
        const Code* code = isCodeInForce(format.numberFormat) ? &codeFor(*format.numberFormat) : nullptr;
        return code && code->text ? code->text->colour : std::nullopt;
    }
    if (!shown.isNumber())
        return std::nullopt;
    return colour(cell.displayValue(), format.numberFormatId, format.numberFormat);
}

QString CellTextFormatter::cellText(const Cell& cell, bool date1904) const {
    const CellFormat& format = cell.format();
    return cellText(cell, format.numberFormatId, format.numberFormat, date1904);
}

QString CellTextFormatter::cellText(const Cell& cell, qint64 numberFormatId,
                                    const std::optional<QString>& numberFormat, bool date1904) const {
    const QString shown = cell.displayValue();
    // A text is a text even when it is made of digits: it shows as it stands,
    // or through the text section of a code. Booleans and errors show as they
    // are.
    if (cell.shownValue().isText())
        return formatText(shown, numberFormat);
    return format(shown, numberFormatId, numberFormat, date1904);
}

bool CellTextFormatter::showsDateOrTime(qint64 numberFormatId, const std::optional<QString>& numberFormat) const {
    // The first section decides, as format() does for a positive number.
    const Code* code = codeOf(numberFormatId, numberFormat);
    return code && code->sections.front().form == Form::Date;
}

bool CellTextFormatter::showsPercent(qint64 numberFormatId, const std::optional<QString>& numberFormat) const {
    const Code* code = codeOf(numberFormatId, numberFormat);
    if (!code)
        return false;
    const Section& s = code->sections.front();
    return s.form == Form::Number && std::any_of(s.parts.begin(), s.parts.end(), [](const Section::Part& p) {
               return p.role == Section::Role::Percent;
           });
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

std::optional<QString> CellTextFormatter::codeProblem(QStringView code) {
    if (code.isEmpty() || code == u"General" || code == u"@")
        return std::nullopt;
    using Kind = NumberFormatTokens::Problem::Kind;
    std::optional<NumberFormatTokens::Problem> problem;
    NumberFormatTokens::read(code, &problem);
    if (!problem)
        return std::nullopt;
    switch (problem->kind) {
    case Kind::OpenQuote:
        return QStringLiteral("A quotation mark is not closed: put literal text between two \" marks.");
    case Kind::OpenBracket:
        return QStringLiteral("A “[” is not closed by a “]”.");
    case Kind::StrayBracket:
        return QStringLiteral("A “]” has no “[” before it.");
    case Kind::NothingAfter:
        return QStringLiteral("“%1” at the end needs a character after it.").arg(problem->text);
    case Kind::UnknownBracket:
        return QStringLiteral("“[%1]” is not a colour, a condition, an elapsed time or a currency.")
            .arg(problem->text.left(40));
    case Kind::UnknownLetter:
        return QStringLiteral("“%1” is not part of a format code: put literal text between \" marks.")
            .arg(problem->text);
    case Kind::TooManySections:
        return QStringLiteral("A code has at most four sections separated by “;”.");
    case Kind::TooLong:
        return QStringLiteral("A code has at most %1 characters.").arg(NumberFormatTokens::kMaxCodeLength);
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
