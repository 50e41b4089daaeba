#include "formatkit/NumberText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <string>

namespace NumberText {

namespace {

constexpr int kMaxDecimals = 40;

// literal := sign? (digits ('.' digits?)? | '.' digits) (('e'|'E') sign? digits)?
bool isDecimalLiteral(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t intDigits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
        ++i;
        ++intDigits;
    }
    size_t fracDigits = 0;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            ++i;
            ++fracDigits;
        }
    }
    if (intDigits + fracDigits == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    return i == n;
}

// A finite double's shortest round-trip decimal: digits (no leading zero but
// for zero itself) with the point after the first `point` of them.
struct Decimal {
    bool negative = false;
    std::string digits;
    int point = 0;
};

Decimal shortestDecimal(double value) {
    char buf[64];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view text(buf, size_t(ptr - buf));
    Decimal d;
    size_t i = 0;
    if (text[i] == '-') {
        d.negative = true;
        ++i;
    }
    const size_t e = text.find('e');
    for (; i < e; ++i)
        if (text[i] != '.')
            d.digits += text[i];
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
    d.point = exponent + 1;
    return d;
}

// Keeps the first `keep` digits, rounding the rest away with halves away from
// zero; a carry out of the first digit moves the point.
void roundDigits(Decimal& d, int keep) {
    if (keep >= int(d.digits.size()))
        return;
    const bool up = keep >= 0 && d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(std::max(keep, 0)));
    if (!up) {
        if (d.digits.empty()) {
            d.digits = "0";
            d.point = 1;
        }
        return;
    }
    size_t i = d.digits.size();
    while (i > 0 && d.digits[i - 1] == '9')
        d.digits[--i] = '0';
    if (i == 0) {
        d.digits.insert(d.digits.begin(), '1');
        ++d.point;
    } else {
        ++d.digits[i - 1];
    }
}

} // namespace

std::optional<double> parse(std::string_view s) {
    if (s.empty() || !isDecimalLiteral(s))
        return std::nullopt;
    // from_chars rejects a leading '+'.
    if (s.front() == '+')
        s.remove_prefix(1);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool reads(std::string_view s) {
    // An optional minus, digits and at most one point: far too few digits to
    // overflow, so the number is finite.
    constexpr size_t kPlainLongest = 32;
    if (!s.empty() && s.size() <= kPlainLongest) {
        size_t i = s.front() == '-' ? 1 : 0;
        bool digit = false;
        bool point = false;
        for (; i < s.size(); ++i) {
            if (s[i] >= '0' && s[i] <= '9')
                digit = true;
            else if (s[i] == '.' && !point)
                point = true;
            else
                break;
        }
        if (i == s.size() && digit)
            return true;
    }
    return parse(s).has_value();
}

std::optional<qint64> parseInteger(std::string_view s) {
    const bool plus = !s.empty() && s.front() == '+';
    if (plus)
        s.remove_prefix(1);
    const size_t firstDigit = (!plus && !s.empty() && s.front() == '-') ? 1 : 0;
    if (s.size() <= firstDigit || s[firstDigit] < '0' || s[firstDigit] > '9')
        return std::nullopt;
    qint64 value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size())
        return std::nullopt;
    return value;
}

std::optional<qint64> parseInteger(QStringView text) {
    if (text.size() > 64)
        return std::nullopt;
    char buf[64];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0x7f)
            return std::nullopt;
        buf[i] = char(c);
    }
    return parseInteger(std::string_view(buf, size_t(text.size())));
}

std::optional<double> parse(QStringView text) {
    const qsizetype n = text.size();
    if (n == 0 || n > 4096)
        return std::nullopt;
    char stackBuf[128];
    std::string heapBuf;
    char* buf = stackBuf;
    if (n >= qsizetype(sizeof stackBuf)) {
        heapBuf.resize(size_t(n));
        buf = heapBuf.data();
    }
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0x7f)
            return std::nullopt;
        buf[i] = char(c);
    }
    return parse(std::string_view(buf, size_t(n)));
}

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr quint64 kIntegerPowersOfTen[] = {1ull,
                                           10ull,
                                           100ull,
                                           1000ull,
                                           10000ull,
                                           100000ull,
                                           1000000ull,
                                           10000000ull,
                                           100000000ull,
                                           1000000000ull,
                                           10000000000ull,
                                           100000000000ull,
                                           1000000000000ull,
                                           10000000000000ull,
                                           100000000000000ull,
                                           1000000000000000ull,
                                           10000000000000000ull};

// The shortest text of a value that is not whole, 0.001 or more in
// magnitude, when it has few decimals: the fewest decimals k for which an
// integer n reads back as the value (n / 10^k, both exact doubles, is the
// correctly rounded quotient a reader of "n e-k" gets). The search stops, and
// nothing is returned, once 10^k times the value's spacing reaches a quarter:
// until then at most one n can read back, and it is the nearest integer to
// value * 10^k, so the first k found is the shortest text and no other text
// of that length is closer. Such a text is never longer written plainly than
// with an exponent, which is the form the general path prefers on a tie.
std::string_view formatFewDecimals(double value, char* buf) {
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-3))
        return {};
    // The gap between the value and the next double: the power of two 52
    // binary places below its leading bit.
    const double spacing =
        std::bit_cast<double>((std::bit_cast<quint64>(magnitude) & 0x7FF0000000000000ull) - (52ull << 52));
    for (int k = 1; k < int(std::size(kIntegerPowersOfTen)); ++k) {
        const double scale = kPowersOfTen[k];
        if (spacing * scale >= 0.25)
            return {};
        const double scaled = magnitude * scale;
        quint64 n = quint64(scaled);
        if (scaled - double(n) >= 0.5)
            ++n;
        if (double(n) / scale != magnitude)
            continue;
        const quint64 unit = kIntegerPowersOfTen[k];
        const quint64 whole = n / unit;
        quint64 fraction = n % unit;
        // Below 1 the text starts "0." and at most two zeros: past them the
        // form with an exponent is shorter.
        if (whole == 0 && fraction * 1000 < unit)
            return {};
        char* p = buf;
        if (value < 0)
            *p++ = '-';
        p = std::to_chars(p, buf + kFormatBufferSize, whole).ptr;
        *p++ = '.';
        for (char* digit = p + k - 1; digit >= p; --digit) {
            *digit = char('0' + fraction % 10);
            fraction /= 10;
        }
        p += k;
        return std::string_view(buf, size_t(p - buf));
    }
    return {};
}

} // namespace

std::string_view formatInto(double value, char (&buf)[kFormatBufferSize]) {
    if (!std::isfinite(value))
        return "#NUM!";
    if (value == 0)
        return "0";
    if (std::fabs(value) < 1e15) {
        const auto whole = static_cast<long long>(value);
        if (double(whole) == value)
            return std::string_view(buf, size_t(std::to_chars(buf, buf + sizeof buf, whole).ptr - buf));
    }
    if (const std::string_view text = formatFewDecimals(value, buf); !text.empty())
        return text;
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string_view(buf, size_t(ptr - buf));
}

namespace {

// Whether `text` is the canonical text of the number it reads as, told from the text
// alone when it is a plain decimal of at most 15 significant digits (at most
// 15 digits read back as themselves, so the shortest text that reads back is
// those digits) of magnitude 0.001 or more (written in full, not with an
// exponent): no "+", no leading zero but a lone one before the point, no
// trailing zero after it. Nothing when the text is of another shape.
std::optional<bool> plainDecimalIsCanonical(std::string_view text) {
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const size_t intStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    const size_t intDigits = i - intStart;
    if (intDigits == 0 || intDigits > 15)
        return std::nullopt;
    const bool leadingZero = text[intStart] == '0';
    if (i == text.size()) // a whole number: "0" and digits without a leading zero
        return leadingZero ? intDigits == 1 && intStart == 0 : true;
    if (text[i] != '.' || (leadingZero && intDigits > 1))
        return std::nullopt;
    const size_t fracStart = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    const size_t fracDigits = i - fracStart;
    if (i != text.size() || fracDigits == 0)
        return std::nullopt;
    if (text.back() == '0')
        return false; // "2.50" reads as 2.5
    // Below 0.001 the shortest text may take an exponent ("1e-04"); above it
    // the plain one is as short or shorter, and wins a tie.
    size_t zeros = 0;
    while (leadingZero && zeros < fracDigits && text[fracStart + zeros] == '0')
        ++zeros;
    if (zeros > 2)
        return std::nullopt;
    return (leadingZero ? fracDigits - zeros : intDigits + fracDigits) <= 15 ? std::optional(true) : std::nullopt;
}

} // namespace

bool isCanonical(std::string_view text, double value) {
    if (const std::optional<bool> plain = plainDecimalIsCanonical(text))
        return *plain;
    char buf[kFormatBufferSize];
    return formatInto(value, buf) == text;
}

std::optional<Reading> read(std::string_view text) {
    // A plain decimal of at most 15 digits ("-1234.5"): its digits as a whole
    // number below 2^53 and ten to the power of its decimals are exact
    // doubles, so their quotient is the correctly rounded value, as parse()
    // reads it.
    const size_t n = text.size();
    const bool negative = n > 0 && text[0] == '-';
    size_t i = negative ? 1 : 0;
    const size_t intStart = i;
    // At most 17 characters: the digits cannot overflow.
    const size_t end = std::min<size_t>(n, 17);
    quint64 digits = 0;
    for (; i < end && unsigned(text[i] - '0') < 10; ++i)
        digits = digits * 10 + unsigned(text[i] - '0');
    const size_t intDigits = i - intStart;
    const bool point = i < end && text[i] == '.';
    size_t fracDigits = 0;
    if (point) {
        const size_t fracStart = ++i;
        for (; i < end && unsigned(text[i] - '0') < 10; ++i)
            digits = digits * 10 + unsigned(text[i] - '0');
        fracDigits = i - fracStart;
    }
    if (i != n || intDigits == 0 || intDigits + fracDigits > 15 || (point && fracDigits == 0)) {
        const std::optional<double> value = parse(text);
        if (!value)
            return std::nullopt;
        return Reading{*value, isCanonical(text, *value)};
    }
    const double magnitude = double(digits) / kPowersOfTen[fracDigits];
    const double value = negative ? -magnitude : magnitude;
    return Reading{value, isCanonical(text, value)};
}

QString format(double value) {
    char buf[kFormatBufferSize];
    const std::string_view text = formatInto(value, buf);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

std::optional<QString> formatFixed(double value, int decimals) {
    if (!std::isfinite(value))
        return std::nullopt;
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    char buf[400];
    // Below 2^53 the exact expansion is short; above it every double is whole
    // and its exact digits past the seventeenth are binary noise.
    if (std::fabs(value) < 9007199254740992.0) {
        const auto [ptr, ec] =
            std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
        if (ec != std::errc())
            return std::nullopt;
        return QString::fromLatin1(buf, ptr - buf);
    }
    // The shortest digits that read back, then zeros.
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (ec != std::errc())
        return std::nullopt;
    const std::string_view text(buf, size_t(ptr - buf));
    const size_t ePos = text.find('e');
    std::string_view mantissa = text.substr(0, ePos);
    int exponent = 0;
    std::from_chars(text.data() + ePos + 1 + (text[ePos + 1] == '+'), text.data() + text.size(), exponent);
    QString out;
    out.reserve(exponent + decimals + 4);
    if (mantissa.front() == '-') {
        out += u'-';
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    digits.resize(size_t(std::max<int>(int(digits.size()), exponent + 1)), '0');
    out += QLatin1StringView(digits.data(), qsizetype(digits.size()));
    if (decimals > 0)
        out += u'.' + QString(decimals, u'0');
    return out;
}

std::optional<QString> formatScientific(double value, int decimals) {
    if (!std::isfinite(value))
        return std::nullopt;
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    char buf[128];
    const auto [ptr, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, decimals);
    if (ec != std::errc())
        return std::nullopt;
    return QString::fromLatin1(buf, ptr - buf);
}

std::optional<QString> formatFixedShown(double value, int decimals, int shift) {
    if (!std::isfinite(value))
        return std::nullopt;
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    Decimal d = shortestDecimal(value);
    if (d.digits != "0")
        d.point += shift;
    roundDigits(d, d.point + decimals);
    std::string out;
    if (d.negative)
        out += '-';
    const int size = int(d.digits.size());
    if (d.point <= 0 || d.digits == "0")
        out += '0';
    else
        for (int i = 0; i < d.point; ++i)
            out += i < size ? d.digits[size_t(i)] : '0';
    if (decimals > 0) {
        out += '.';
        for (int i = d.point; i < d.point + decimals; ++i)
            out += i >= 0 && i < size && d.digits != "0" ? d.digits[size_t(i)] : '0';
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

std::optional<QString> formatScientificShown(double value, int decimals) {
    if (!std::isfinite(value))
        return std::nullopt;
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    Decimal d = shortestDecimal(value);
    roundDigits(d, decimals + 1);
    d.digits.resize(size_t(decimals + 1), '0');
    std::string out;
    if (d.negative)
        out += '-';
    out += d.digits[0];
    if (decimals > 0) {
        out += '.';
        out.append(d.digits, 1);
    }
    const int exponent = d.digits[0] == '0' ? 0 : d.point - 1;
    char buf[16];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, std::abs(exponent));
    out += exponent < 0 ? "e-" : "e+";
    if (ptr - buf < 2)
        out += '0';
    out.append(buf, ptr);
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace NumberText
