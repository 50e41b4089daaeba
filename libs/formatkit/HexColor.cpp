/*
 * Converts colour texts to 0xAARRGGBB numbers and back; normalized() chains both directions, so an
 * accepted alpha is dropped.
 */
#include "formatkit/HexColor.h"

namespace HexColor {

std::optional<quint32> parse(QStringView text, Accept accept) {
    if (text.startsWith(u'#'))
        text = text.mid(1);
    // Counted after the "#" is gone; at most eight digits of four bits fit the 32-bit value
    // exactly.
    const bool lengthOk = text.size() == 6 || (accept == Accept::SixOrEightAlpha && text.size() == 8);
    if (!lengthOk)
        return std::nullopt;
    quint32 value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        quint32 digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return std::nullopt;
        value = (value << 4) | digit;
    }
    if (text.size() == 6)
        value |= 0xFF000000u;
    return value;
}

std::optional<QString> normalized(QStringView text, Accept accept) {
    const auto argb = parse(text, accept);
    if (!argb)
        return std::nullopt;
    return toHex(*argb);
}

QString toHex(quint32 argb) {
    // Padding to six keeps leading zeros: 0xFF00000A is masked to 0xA and gives "00000A".
    return QStringLiteral("%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace HexColor
