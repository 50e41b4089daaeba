#include "formatkit/NumberText.h"
#include "formula/CellResolver.h"
#include "formula/EvaluationBudget.h"
#include "formula/FormulaEvaluator.h"
#include "formula/FormulaLimits.h"
#include "formula/StringCache.h"
#include "formula/functions/FunctionArgs.h"
#include "formula/functions/FunctionFamilies.h"
#include "formula/functions/ValueFilters.h"
#include "model/CellTextFormatter.h"
#include "model/DecimalRounding.h"
#include "model/TextUnits.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Building, taking apart, searching, comparing and converting text. Lengths and
// positions count user-perceived characters, 1-based; matching is canonical
// and case-sensitive except in SEARCH; there are no wildcards. Texts longer
// than the engine's limit are #VALUE!, refused before they are built.

namespace {

using FormulaLimits::kMaxTextLength;

bool isAscii(QStringView s) {
    for (QChar c : s) {
        if (c.unicode() > 0x7f)
            return false;
    }
    return true;
}

// Canonically equivalent texts match alike: non-ASCII texts are searched in
// their composed forms.
QString matchable(const QString& s) {
    return isAscii(s) ? s : TextUnits::nfc(s);
}

// Characters [start, start + count) of the text, clipped to its end.
QString graphemeSlice(const QString& text, qint64 start, qint64 count) {
    const qsizetype from = TextUnits::graphemeOffset(text, qsizetype(std::min<qint64>(start, text.size())));
    const qint64 end =
        count >= std::numeric_limits<qint64>::max() - start ? text.size() + qint64(1) : start + count;
    const qsizetype to = TextUnits::graphemeOffset(text, qsizetype(std::min<qint64>(end, text.size())));
    return text.mid(from, to - from);
}

// A count argument, truncated; a default when missing; #VALUE! when not a
// number or negative; beyond the 64-bit range counts as the largest.
ArgResult<qint64> countArg(const FunctionArgs& a, int i, std::optional<qint64> fallback) {
    const auto n = a.number(i);
    if (!n) {
        // Only a missing count takes the default: LEFT("abc","") is #VALUE!.
        if (fallback && !a.has(i))
            return *fallback;
        return FormulaError::InvalidValue;
    }
    if (std::isnan(*n) || *n <= -1)
        return FormulaError::InvalidValue;
    return FunctionArgs::toInteger(*n).value_or(std::numeric_limits<qint64>::max());
}

// A 1-based position argument as a 0-based index; a position below 1 is #VALUE!.
ArgResult<qint64> positionArg(const FunctionArgs& a, int i, std::optional<qint64> fallback) {
    // The default stands for a position left out; one given that is no
    // number is an error.
    if (fallback && !a.has(i))
        return *fallback - 1;
    const auto n = a.number(i);
    if (!n)
        return FormulaError::InvalidValue;
    if (std::isnan(*n) || *n < 1)
        return FormulaError::InvalidValue;
    return FunctionArgs::toInteger(*n).value_or(std::numeric_limits<qint64>::max()) - 1;
}

// Joins texts, refusing to grow past the limit.
class Joiner {
public:
    // The separators go between the pieces in turn, the first again after
    // the last (TEXTJOIN's delimiters from a range or an array).
    explicit Joiner(QStringList separators = {}) : m_separators(std::move(separators)) {}
    bool add(const QString& piece) {
        const QString none;
        const QString& separator =
            m_first || m_separators.isEmpty() ? none : m_separators[m_pieces % m_separators.size()];
        if (m_text.size() + separator.size() + piece.size() > kMaxTextLength)
            return m_ok = false;
        if (!m_first)
            ++m_pieces;
        m_text += separator;
        m_text += piece;
        m_first = false;
        return true;
    }
    FormulaValue result() const {
        return m_ok ? FormulaValue(m_text) : FormulaValue(FormulaError::InvalidValue);
    }

private:
    QStringList m_separators;
    QString m_text;
    qsizetype m_pieces = 0; // separators written so far
    bool m_first = true;
    bool m_ok = true;
};

FormulaValue fnLen(FunctionArgs& a) {
    return qint64(TextUnits::graphemeCount(*a.text(0)));
}

FormulaValue fnUpper(FunctionArgs& a) {
    return a.text(0)->toUpper();
}

FormulaValue fnLower(FunctionArgs& a) {
    return a.text(0)->toLower();
}

// A word is a run of letters: its first letter takes its title case, the
// others lower case, whatever stands between words ("O'Neil", "Jean-Luc",
// "Abc1Def"). A combining mark belongs to the letter before it.
FormulaValue fnProper(FunctionArgs& a) {
    const QString text = *a.text(0);
    QString out;
    out.reserve(text.size());
    bool inWord = false;
    for (const char32_t c : text.toUcs4()) {
        const bool letter = QChar::isLetter(c);
        const char32_t mapped = !letter ? c : inWord ? QChar::toLower(c) : QChar::toTitleCase(c);
        out += QString::fromUcs4(&mapped, 1);
        if (!QChar::isMark(c))
            inWord = letter;
    }
    return out;
}

// Leading and trailing space separators and tabs; line breaks stay.
FormulaValue fnTrim(FunctionArgs& a) {
    return TextUnits::trimSpaces(*a.text(0)).toString();
}

FormulaValue fnClean(FunctionArgs& a) {
    QString text = *a.text(0);
    text.removeIf([](QChar c) { return c.unicode() < 32; });
    return text;
}

FormulaValue fnLeft(FunctionArgs& a) {
    const QString text = *a.text(0);
    const auto count = countArg(a, 1, 1);
    if (!count)
        return count.error();
    return graphemeSlice(text, 0, *count);
}

FormulaValue fnRight(FunctionArgs& a) {
    const QString text = *a.text(0);
    const auto count = countArg(a, 1, 1);
    if (!count)
        return count.error();
    const auto right = ValueFilters::rightCharacters(text, *count);
    if (!right)
        return right.error();
    return *right;
}

FormulaValue fnMid(FunctionArgs& a) {
    const auto text = a.text(0);
    if (!text)
        return FormulaError::InvalidValue;
    const auto start = positionArg(a, 1, std::nullopt);
    if (!start)
        return start.error();
    const auto count = countArg(a, 2, std::nullopt);
    if (!count)
        return count.error();
    return graphemeSlice(*text, *start, *count);
}

FormulaValue fnReplace(FunctionArgs& a) {
    const QString text = *a.text(0);
    const auto start = positionArg(a, 1, std::nullopt);
    if (!start)
        return start.error();
    const auto count = countArg(a, 2, std::nullopt);
    if (!count)
        return count.error();
    const auto replacement = a.text(3);
    if (!replacement)
        return FormulaError::InvalidValue;
    const qsizetype from = TextUnits::graphemeOffset(text, qsizetype(std::min<qint64>(*start, text.size())));
    const qsizetype to = from + graphemeSlice(text, *start, *count).size();
    if (text.size() - (to - from) + replacement->size() > kMaxTextLength)
        return FormulaError::InvalidValue;
    return text.left(from) + *replacement + text.mid(to);
}

FormulaValue fnSubstitute(FunctionArgs& a) {
    const QString text = matchable(*a.text(0));
    const auto oldText = a.text(1);
    const auto newText = oldText ? a.text(2) : std::nullopt;
    if (!newText)
        return FormulaError::InvalidValue;
    const QString needle = matchable(*oldText);
    // An instance given must be a number of at least 1 (truncated).
    std::optional<qint64> instance;
    if (a.has(3)) {
        const auto n = a.number(3);
        if (!n || !(*n >= 1))
            return FormulaError::InvalidValue;
        instance = FunctionArgs::toInteger(*n).value_or(std::numeric_limits<qint64>::max());
    }
    if (needle.isEmpty())
        return text;
    if (instance) {
        qsizetype at = -needle.size();
        for (qint64 seen = 0; seen < *instance; ++seen) {
            at = text.indexOf(needle, at + needle.size());
            if (at < 0)
                return text;
        }
        if (text.size() - needle.size() + newText->size() > kMaxTextLength)
            return FormulaError::InvalidValue;
        return text.left(at) + *newText + text.mid(at + needle.size());
    }
    qsizetype occurrences = 0;
    for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + needle.size()))
        ++occurrences;
    if (text.size() + occurrences * (newText->size() - needle.size()) > kMaxTextLength)
        return FormulaError::InvalidValue;
    QString out = text;
    out.replace(needle, *newText);
    return out;
}

// What FIND or SEARCH last answered on this thread for a long text.
struct LastSearch {
    QString haystack;
    QString needle;
    qint64 start = 0;
    FormulaValue answer;
};

// FIND and SEARCH: the 1-based position of the first occurrence at or after start.
// A long text that many cells share is searched once for a run of cells that
// ask the same.
template <Qt::CaseSensitivity Case> FormulaValue findText(FunctionArgs& a) {
    const QString needle = matchable(*a.text(0));
    const auto haystackText = a.text(1);
    if (!haystackText)
        return FormulaError::InvalidValue;
    const auto start = positionArg(a, 2, 1);
    if (!start)
        return start.error();
    if (needle.isEmpty())
        return FormulaError::InvalidValue;
    thread_local LastSearch last;
    const bool longText = haystackText->size() >= StringCache<int>::kLongText;
    if (longText) {
        if (TextUnits::sameStorage(last.haystack, *haystackText) && last.start == *start && last.needle == needle)
            return last.answer;
    }
    const QString haystack = matchable(*haystackText);
    const auto answer = [&]() -> FormulaValue {
        const qsizetype length = TextUnits::graphemeCount(haystack);
        if (*start >= length)
            return FormulaError::InvalidValue;
        const qsizetype from = TextUnits::graphemeOffset(haystack, qsizetype(*start));
        const qsizetype at = haystack.indexOf(needle, from, Case);
        if (at < 0)
            return FormulaError::InvalidValue;
        return qint64(*start) + 1 + qint64(TextUnits::graphemeCount(QStringView(haystack).mid(from, at - from)));
    }();
    if (longText)
        last = {*haystackText, needle, qint64(*start), answer};
    return answer;
}

template <bool Before> FormulaValue textAround(FunctionArgs& a) {
    const QString text = matchable(*a.text(0));
    const auto delimiter = a.text(1);
    if (!delimiter)
        return FormulaError::InvalidValue;
    const QString needle = matchable(*delimiter);
    const qsizetype at = text.indexOf(needle);
    if (at < 0)
        return a.has(2) ? a.value(2) : FormulaValue(FormulaError::NotAvailable);
    return Before ? text.left(at) : text.mid(at + needle.size());
}

FormulaValue fnTextSplit(FunctionArgs& a) {
    const QString text = *a.text(0);
    const auto columnDelimiter = a.text(1);
    if (!columnDelimiter)
        return FormulaError::InvalidValue;
    const QString rowDelimiter = a.count() >= 3 ? *a.text(2) : QString();
    // The pieces are counted before any is made: a long text of short pieces
    // asks for an array past the cap, ragged rows padded to the widest.
    const auto pieces = [](QStringView of, const QString& delimiter) {
        return delimiter.isEmpty() ? qint64(1) : qint64(of.count(delimiter)) + 1;
    };
    const qint64 rowCount = pieces(text, rowDelimiter);
    if (rowCount > FormulaLimits::kMaxBuiltElements)
        return a.evaluator().tooLarge();
    QStringList rows{text};
    if (!rowDelimiter.isEmpty())
        rows = text.split(rowDelimiter, Qt::KeepEmptyParts);
    qint64 width = 0;
    for (const QString& row : std::as_const(rows))
        width = std::max(width, pieces(row, *columnDelimiter));
    if (width > FormulaLimits::kMaxBuiltElements / rowCount)
        return a.evaluator().tooLarge();
    return FormulaValue::array(ValueFilters::splitIntoCells(rows, *columnDelimiter));
}

// CONCAT joins every value of its arguments, ranges whole.
FormulaValue fnConcat(FunctionArgs& a) {
    Joiner joined;
    for (int i = 0; i < a.count(); ++i) {
        for (const FormulaValue& v : a.values(i)) {
            if (v.isError())
                return v;
            if (!joined.add(v.asText()))
                return FormulaError::InvalidValue;
        }
    }
    return joined.result();
}

// CONCATENATE joins single values: a range gives its cell in the formula's
// row, as other programs read it (CONCAT reads it whole).
FormulaValue fnConcatenate(FunctionArgs& a) {
    Joiner joined;
    for (int i = 0; i < a.count(); ++i) {
        if (!joined.add(*a.text(i)))
            return FormulaError::InvalidValue;
    }
    return joined.result();
}

// The delimiters are a range's cells or an array's elements, used in turn.
FormulaValue fnTextJoin(FunctionArgs& a) {
    // Delimiters are read from one sheet: cells of several are #VALUE!, as
    // other programs answer.
    if (const auto cells = a.areas(0); cells && FunctionArgs::spansSheets(*cells))
        return FormulaError::InvalidValue;
    QStringList delimiters;
    for (const FormulaValue& d : a.values(0)) {
        if (d.isError())
            return d;
        delimiters << d.asText();
    }
    Joiner joined(delimiters);
    const auto ignore = a.boolean(1);
    const bool ignoreEmpty = ignore && *ignore;
    for (int i = 2; i < a.count(); ++i) {
        for (const FormulaValue& v : a.values(i)) {
            if (v.isError())
                return v;
            const QString piece = v.asText();
            if (ignoreEmpty && piece.isEmpty())
                continue;
            if (!joined.add(piece))
                return FormulaError::InvalidValue;
        }
    }
    return joined.result();
}

FormulaValue fnArrayToText(FunctionArgs& a) {
    Joiner joined({QStringLiteral(", ")});
    for (const FormulaValue& v : a.values(0)) {
        if (!joined.add(v.asText()))
            return FormulaError::InvalidValue;
    }
    return joined.result();
}

// Errors are shown as their text, not passed on.
FormulaValue fnValueToText(FunctionArgs& a) {
    return a.value(0).asText();
}

FormulaValue fnRept(FunctionArgs& a) {
    const QString text = *a.text(0);
    const auto times = a.number(1);
    if (!times)
        return FormulaError::InvalidValue;
    if (!(*times >= 1) || text.isEmpty())
        return QString();
    if (*times * double(text.size()) > double(kMaxTextLength))
        return FormulaError::InvalidValue;
    if (EvaluationBudget::passed())
        return FormulaError::InvalidNumber;
    return text.repeated(qsizetype(*times));
}

FormulaValue fnExact(FunctionArgs& a) {
    const QString first = *a.text(0);
    const auto second = a.text(1);
    if (!second)
        return FormulaError::InvalidValue;
    return FormulaValue::boolean(TextUnits::canonicalEquals(first, *second));
}

// The number rounded as ROUND rounds it (halves away from zero, negative
// decimals to tens, hundreds, ...), written with max(decimals, 0) decimals,
// no grouping.
QString fixedDigits(double value, qint64 decimals) {
    const double rounded = DecimalRounding::roundHalfAway(value, double(std::clamp<qint64>(decimals, -400, 400)));
    return NumberText::formatFixed(rounded, int(std::clamp<qint64>(decimals, 0, 40))).value_or(QString());
}

// Formats as a cell with that number format would show the number.
FormulaValue fnText(FunctionArgs& a) {
    const auto value = a.number(0);
    if (!value)
        return FormulaError::InvalidValue;
    const auto format = a.text(1);
    if (!format)
        return FormulaError::InvalidValue;
    // An empty format shows nothing (not the General form).
    if (format->isEmpty())
        return QString();
    return CellTextFormatter::formatCellText(NumberText::format(*value), 0, *format, a.resolver().date1904());
}

// "-1234567.89" -> "-1,234,567.89".
QString grouped(const QString& digits) {
    const bool negative = digits.startsWith(u'-');
    const qsizetype point = digits.indexOf(u'.');
    const QString whole =
        digits.mid(negative ? 1 : 0, (point < 0 ? digits.size() : point) - (negative ? 1 : 0));
    QString out;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += u',';
        out += whole[i];
    }
    return (negative ? QStringLiteral("-") : QString()) + out + (point < 0 ? QString() : digits.mid(point));
}

FormulaValue fnFixed(FunctionArgs& a) {
    const auto value = a.number(0);
    if (!value)
        return FormulaError::InvalidValue;
    // Decimals left empty are the default 2, as omitted.
    const auto decimals = a.given(1) ? a.integer(1, 2) : ArgResult<qint64>(2);
    if (!decimals)
        return decimals.error();
    const bool grouping = a.number(2, 0) == 0;
    const QString digits = fixedDigits(*value, *decimals);
    return grouping ? grouped(digits) : digits;
}

FormulaValue fnDollar(FunctionArgs& a) {
    const auto value = a.number(0);
    if (!value)
        return FormulaError::InvalidValue;
    const auto decimals = a.integer(1, 2);
    if (!decimals)
        return decimals.error();
    const QString amount = u'$' + fixedDigits(std::fabs(*value), *decimals);
    // A negative amount that rounds to nothing is no debt: "$0", not "($0)".
    const bool negative = *value < 0 && DecimalRounding::roundHalfAway(*value, double(std::clamp<qint64>(*decimals, -400, 400))) != 0;
    return negative ? u'(' + amount + u')' : amount;
}

FormulaValue fnValue(FunctionArgs& a) {
    const FormulaValue v = a.value(0);
    if (v.isError())
        return v;
    // A blank cell, alone or as an element, is 0 (the empty text is no number).
    if (v.isEmpty())
        return 0.0;
    // A logical value is already a value: it stays itself, as in other programs.
    if (v.isBool())
        return v;
    const auto n = NumberText::parse(v.description());
    if (!n)
        return FormulaError::InvalidValue;
    return *n;
}

// Blanks anywhere are ignored and each percent sign at the end divides by
// 100, as the function is defined ("1 000" is 1000, "5%%" is 0.0005).
FormulaValue fnNumberValue(FunctionArgs& a) {
    QString text = *a.text(0);
    const QString decimal = a.has(1) ? *a.text(1) : QStringLiteral(".");
    // Groups are read by the separator given, or by "," where neither
    // separator is given: a decimal separator given alone reads no groups
    // (NUMBERVALUE("5,",".") is #VALUE!), as other programs read it.
    const QString group = a.has(2) ? *a.text(2) : a.has(1) ? QString() : QStringLiteral(",");
    text.removeIf([](QChar c) { return c.isSpace(); });
    int percents = 0;
    while (text.endsWith(u'%')) {
        text.chop(1);
        ++percents;
    }
    // Group separators stand before the decimal separator only.
    const qsizetype point = decimal.isEmpty() ? -1 : text.indexOf(decimal);
    if (!group.isEmpty()) {
        if (point >= 0 && text.indexOf(group, point + decimal.size()) >= 0)
            return FormulaError::InvalidValue;
        QString whole = point >= 0 ? text.left(point) : text;
        whole.remove(group);
        text = point >= 0 ? whole + text.mid(point) : whole;
    }
    // A point that separates nothing is no number ("1." with a decimal comma).
    if (decimal != u"." && text.contains(u'.'))
        return FormulaError::InvalidValue;
    if (!decimal.isEmpty())
        text.replace(decimal, QStringLiteral("."));
    auto n = NumberText::parse(text);
    if (!n)
        return FormulaError::InvalidValue;
    return *n / std::pow(10.0, 2 * percents);
}

FormulaValue fnChar(FunctionArgs& a) {
    const auto n = a.number(0);
    if (!n || !(*n >= 1 && *n <= 255))
        return FormulaError::InvalidValue;
    return QString(QChar(char16_t(*n)));
}

FormulaValue fnCode(FunctionArgs& a) {
    const QString text = *a.text(0);
    if (text.isEmpty())
        return FormulaError::InvalidValue;
    if (text.startsWith(u"\r\n"))
        return 10;
    const char16_t c = text[0].unicode();
    const bool single = text.size() == 1 || TextUnits::graphemeOffset(text, 1) == 1;
    return c < 128 && single ? int(c) : 0;
}

constexpr int kAny = BuiltinFunction::kAnyCount;

constexpr BuiltinFunction kTextFunctions[] = {
    {u"LEN", 1, 1, overElements<fnLen>, u"v"},
    {u"UPPER", 1, 1, overElements<fnUpper>, u"v"},
    {u"LOWER", 1, 1, overElements<fnLower>, u"v"},
    {u"PROPER", 1, 1, overElements<fnProper>, u"v"},
    {u"TRIM", 1, 1, overElements<fnTrim>, u"v"},
    {u"CLEAN", 1, 1, overElements<fnClean>, u"v"},
    {u"LEFT", 1, 2, overElements<fnLeft>, u"v"},
    {u"RIGHT", 1, 2, overElements<fnRight>, u"v"},
    {u"MID", 3, 3, overElements<fnMid>, u"v"},
    {u"REPLACE", 4, 4, overElements<fnReplace>, u"v"},
    {u"SUBSTITUTE", 3, 4, overElements<fnSubstitute>, u"v"},
    {u"FIND", 2, 3, overElements<findText<Qt::CaseSensitive>>, u"v"},
    {u"SEARCH", 2, 3, overElements<findText<Qt::CaseInsensitive>>, u"v"},
    {u"TEXTBEFORE", 2, 3, overElements<textAround<true>>, u"v"},
    {u"TEXTAFTER", 2, 3, overElements<textAround<false>>, u"v"},
    {u"TEXTSPLIT", 2, 3, fnTextSplit, u"v"},
    {u"CONCATENATE", 0, kAny, overElements<fnConcatenate>, u"v"},
    {u"CONCAT", 0, kAny, fnConcat, u"r"},
    {u"TEXTJOIN", 3, kAny, overElementsAt<fnTextJoin, argumentsAt({1})>, u"rvr"},
    {u"ARRAYTOTEXT", 1, kAny, fnArrayToText, u"av"},
    {u"VALUETOTEXT", 1, kAny, overElements<fnValueToText>, u"v"},
    {u"REPT", 2, 2, overElements<fnRept>, u"v"},
    {u"EXACT", 2, 2, overElements<fnExact>, u"v"},
    {u"TEXT", 2, 2, overElements<fnText>, u"v"},
    {u"FIXED", 1, 3, overElements<fnFixed>, u"v"},
    {u"DOLLAR", 1, 2, overElements<fnDollar>, u"v"},
    {u"VALUE", 1, 1, overElements<fnValue>, u"v"},
    {u"NUMBERVALUE", 1, 3, overElements<fnNumberValue>, u"v"},
    {u"CHAR", 1, 1, overElements<fnChar>, u"v"},
    {u"CODE", 1, 1, overElements<fnCode>, u"v"},
};

} // namespace

std::span<const BuiltinFunction> textFunctions() {
    return kTextFunctions;
}
