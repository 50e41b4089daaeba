#include "formatkit/NumberText.h"

#include <algorithm>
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

std::string_view formatInto(double value, char (&buf)[kFormatBufferSize]) {
    if (!std::isfinite(value))
        return "#NUM!";
    if (value == 0)
        return "0";
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        return std::string_view(buf, size_t(ptr - buf));
    }
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string_view(buf, size_t(ptr - buf));
}

bool isCanonical(std::string_view text, double value) {
    char buf[kFormatBufferSize];
    return formatInto(value, buf) == text;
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

} // namespace NumberText
