/*
 * Reads palette texts as colours, falling back to the standard blue.
 */
#include "charts/ChartColor.h"

#include "formatkit/HexColor.h"

std::optional<quint32> chartColorFromHex(QStringView text) {
    return HexColor::parse(text.trimmed(), HexColor::Accept::SixDigits);
}

quint32 chartPaletteColor(const QStringList& palette, qsizetype index) {
    // An empty palette would make the modulo divide by zero; a negative index would stay negative.
    if (palette.isEmpty() || index < 0)
        return kChartStandardBlue;
    return chartColorFromHex(palette[index % palette.size()]).value_or(kChartStandardBlue);
}
