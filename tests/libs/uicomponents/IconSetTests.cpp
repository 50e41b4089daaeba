#include "uicomponents/IconSet.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// The colours a pixmap shows, ignoring how opaque each pixel is.
bool shows(const QPixmap& pixmap, QRgb color) {
    const QImage image = pixmap.toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255 && (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF))
                return true;
    return false;
}

} // namespace

TEST(IconSet, TintedSymbolsAreDrawnOncePerSizeAndColour) {
    const QPixmap red = IconSet::tinted(QStringLiteral("magnifyingglass"), 16, Qt::red, 2.0);
    EXPECT_EQ(red.deviceIndependentSize(), QSizeF(16, 16));
    EXPECT_EQ(red.size(), QSize(32, 32));
    EXPECT_TRUE(shows(red, qRgb(255, 0, 0)));
    // Asked again (as a control does on each paint): the same pixmap.
    EXPECT_EQ(IconSet::tinted(QStringLiteral("magnifyingglass"), 16, Qt::red, 2.0).cacheKey(),
              red.cacheKey());

    const QPixmap blue = IconSet::tinted(QStringLiteral("magnifyingglass"), 16, Qt::blue, 2.0);
    EXPECT_NE(blue.cacheKey(), red.cacheKey());
    EXPECT_TRUE(shows(blue, qRgb(0, 0, 255)));
    EXPECT_FALSE(shows(blue, qRgb(255, 0, 0)));
    EXPECT_EQ(IconSet::tinted(QStringLiteral("magnifyingglass"), 12, Qt::red, 2.0).size(), QSize(24, 24));

    // An unknown symbol: a clear square of the size asked for, and a null icon.
    const QPixmap unknown = IconSet::tinted(QStringLiteral("no.such.symbol"), 16, Qt::red);
    EXPECT_EQ(unknown.size(), QSize(16, 16));
    EXPECT_FALSE(shows(unknown, qRgb(255, 0, 0)));
    EXPECT_TRUE(IconSet::icon(QStringLiteral("no.such.symbol")).isNull());
    EXPECT_FALSE(IconSet::icon(QStringLiteral("bold")).isNull());
}
