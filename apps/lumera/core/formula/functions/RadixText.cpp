/*
 * Converts whole numbers to and from text in a radix and Roman numerals. Reading a radix is strict
 * and fails on any stray character or overflow, while reading Roman letters accepts everything.
 * The functions are independent of each other and keep no state.
 */
#include "formula/functions/RadixText.h"

#include <QChar>
#include <limits>

namespace {

int digitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'Z')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 10;
    // Above every allowed radix, so the caller's single range test also rejects characters that
    // are no digit.
    return 99;
}

int romanValue(QChar c) {
    switch (c.toUpper().unicode()) {
    case u'I':
        return 1;
    case u'V':
        return 5;
    case u'X':
        return 10;
    case u'L':
        return 50;
    case u'C':
        return 100;
    case u'D':
        return 500;
    case u'M':
        return 1000;
    default:
        return 0;
    }
}

} // namespace

namespace RadixText {

QString toRadix(qint64 value, int radix, qint64 minLength) {
    Q_ASSERT(radix >= 2 && radix <= 36);
    QString text = QString::number(value, radix).toUpper();
    // The zeros go before the sign: -5 in radix 2 at length 6 is 00-101.
    if (minLength > text.size())
        text.prepend(QString(minLength - text.size(), u'0'));
    return text;
}

std::optional<qint64> fromRadix(QStringView text, int radix) {
    Q_ASSERT(radix >= 2 && radix <= 36);
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the most negative value fits.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i]);
        if (digit >= radix)
            return std::nullopt;
        // For -12 in radix 10, value goes 0, -1, -10, -12.
        if (__builtin_mul_overflow(value, qint64(radix), &value) ||
            __builtin_sub_overflow(value, digit, &value))
            return std::nullopt;
    }
    if (negative)
        return value;
    // Plus 2^63 has no positive qint64, and negating this value would overflow.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

QString toRoman(int value) {
    static constexpr struct {
        int value;
        const char16_t* symbol;
    } kPairs[] = {{1000, u"M"}, {900, u"CM"}, {500, u"D"}, {400, u"CD"}, {100, u"C"}, {90, u"XC"}, {50, u"L"},
                  {40, u"XL"},  {10, u"X"},   {9, u"IX"},  {5, u"V"},    {4, u"IV"},  {1, u"I"}};
    QString text;
    // Needs the pairs in descending order: 1994 takes M, CM, XC, IV.
    for (const auto& pair : kPairs) {
        while (value >= pair.value) {
            text += QStringView(pair.symbol);
            value -= pair.value;
        }
    }
    return text;
}

qint64 fromRoman(QStringView text) {
    qint64 total = 0;
    int right = 0;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const int v = romanValue(text[i]);
        // XIV adds 5, subtracts 1 and adds 10, giving 14. Equal letters are added, as in II.
        total += v >= right ? v : -v;
        right = v;
    }
    return total;
}

} // namespace RadixText
