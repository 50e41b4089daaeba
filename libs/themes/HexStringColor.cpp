#include "themes/HexStringColor.h"

#include "formatkit/HexColor.h"

std::optional<QColor> colorFromHexString(QStringView text) {
    text = text.trimmed();
    if (text.startsWith(u'#'))
        text = text.mid(1);
    if (text.size() == 8 && text.startsWith(u"00"))
        text = text.mid(2);
    // The shared reader would take one more "#": a second one is no colour here.
    if ((text.size() != 6 && text.size() != 8) || text.startsWith(u'#'))
        return std::nullopt;
    const std::optional<quint32> argb = HexColor::parse(text, HexColor::Accept::SixOrEightAlpha);
    if (!argb)
        return std::nullopt;
    return QColor::fromRgba(*argb);
}
